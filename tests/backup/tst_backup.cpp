#include "BackupError.h"
#include "BackupFolder.h"
#include "BackupHeader.h"
#include "BackupJob.h"
#include "JobControl.h"
#include "Paths.h"
#include "Query.h"
#include "Relay.h"
#include "RestoreCheck.h"
#include "RestoreJob.h"
#include "RowCounts.h"
#include "Schema.h"
#include "ServiceSession.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <unistd.h>

// Copies and restores through the engine's services, on real databases and
// real files; run once with the embedded engine and once through the server.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void roundTripBringsBackEveryRow();
    void damagedCopyIsRefused_data();
    void damagedCopyIsRefused();
    void restoreApartTakesTheCheckAsItEnds_data();
    void restoreApartTakesTheCheckAsItEnds();
    void restoreApartCancelledEndsTheCheck();
    void proofRefusesRowsOtherThanWritten();
    void copyLandsOnThisComputersDisk();
    void restoreReplacesTheFileAndKeepsTheOldOne();
    void restoreRefusedWhileAnotherConnectionIsOpen();
    void cancelRemovesThePartialFile();
    void folderThatCannotBeMadeIsSaid();
    void databaseInUseByAnotherProgram();
    void copyOfAnEarlierVersionRestores();
    void validationFindsADamagedDatabase();
    void serverThatStopsAnswering();

    void dueOnlyWhenTheNewestIsOlderThanTheInterval_data();
    void dueOnlyWhenTheNewestIsOlderThanTheInterval();
    void rotationKeepsTheNewestOfItsOwnNames();
    void settingsFromConfigIni_data();
    void settingsFromConfigIni();
    void verboseReportReadInPieces();

private:
    DatabaseAccess access(const TestDatabase &t) const;
    QTemporaryDir m_dataDir;
    QString m_folder;  // the copies of one test
};

namespace {

// Every table gets rows, accented text, dates and photos (bigger than one blob
// segment, and none); the word index of the products fills by its triggers.
// The movements refer to the first three products.
void fill(TestDatabase &t, int products = 12, int photoBytes = 150 * 1024)
{
    t.execute({QStringLiteral("insert into FORNECEDOR values (1, 'Álvaro Joias', '1133334444', 'Zé', 'São Paulo', 'SP', 'Sé')"),
               QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (2, 'Brilho & Cia')"),
               QStringLiteral("insert into KIT values (1, 'Maleta Azul', 'Márcia', '11999990000')"),
               QStringLiteral("insert into KIT values (2, 'Maleta Rosa', 'Conceição', null)")});
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("insert into PRODUTOS values (:c, :d, :b, :custo, :venda, :foto)"));
    QRandomGenerator random(18);
    for (int i = 1; i <= products; ++i) {
        QByteArray photo;
        if (i % 4 != 0) {
            photo.resize(photoBytes + i);
            random.fillRange(reinterpret_cast<quint32 *>(photo.data()), photo.size() / 4);
        }
        q.setParam(QStringLiteral("c"), i);
        q.setParam(QStringLiteral("d"), QStringLiteral("ANEL DOURADO Nº %1 CORAÇÃO").arg(i));
        q.setParam(QStringLiteral("b"), QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')));
        q.setParam(QStringLiteral("custo"), 1.1 * i);
        q.setParam(QStringLiteral("venda"), 2.35 * i);
        q.setParam(QStringLiteral("foto"), photo.isEmpty() ? QVariant() : QVariant(photo));
        q.exec();
    }
    t.tr().commit();
    t.execute({QStringLiteral("insert into COMPRAS values (1, '2026-01-02 10:30:00', 12.5, 1)"),
               QStringLiteral("insert into COMPRAS_PRO values (1, 1, 3, 1.1)"),
               QStringLiteral("insert into COMPRAS_PRO values (1, 2, 5, 2.2)"),
               QStringLiteral("insert into ABASTECER values (1, '2026-01-03 09:00:00', '2026-02-03 17:45:10', 1)"),
               QStringLiteral("insert into ABASTECER values (2, '2026-02-04 09:00:00', null, 2)"),
               QStringLiteral("insert into ABASTECER_PRO values (1, 1, 2, 2.35, 1)"),
               QStringLiteral("insert into ABASTECER_PRO values (2, 3, 4, 7.05, null)"),
               QStringLiteral("insert into SAIDA values (1, '2026-02-03 17:45:10', 2.35, 1)"),
               QStringLiteral("insert into SAIDA_PRO values (1, 1, 1, 2.35)")});
}

QStringList userTables(Database &db)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"));
    q.open();
    q.fetchAll();
    QStringList tables;
    for (int i = 0; i < q.rowCount(); ++i)
        tables << q.value(i, 0).toString();
    q.close();
    tr.commit();
    return tables;
}

// Every row of every table, every column, blobs whole, as text that compares.
QStringList dump(const DatabaseAccess &access)
{
    const auto db = access.open();
    QStringList rows;
    Transaction tr(db.get());
    Query q(db.get(), &tr);
    for (const QString &table : userTables(*db)) {
        q.setSql(QStringLiteral("select * from %1").arg(table));
        q.open();
        q.fetchAll();
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList values{table};
            for (int c = 0; c < q.fieldCount(); ++c) {
                const QVariant v = q.value(r, c);
                if (v.isNull())
                    values << QStringLiteral("<null>");
                else if (v.typeId() == QMetaType::QByteArray)
                    values << QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha256).toHex())
                                  + QStringLiteral("/%1").arg(v.toByteArray().size());
                else if (v.typeId() == QMetaType::Double)
                    values << QString::number(v.toDouble(), 'g', 17);
                else if (v.typeId() == QMetaType::QDateTime)
                    values << v.toDateTime().toString(Qt::ISODateWithMs);
                else
                    values << v.toString();
            }
            rows << values.join(QLatin1Char('|'));
        }
        q.close();
    }
    tr.commit();
    db->close();
    rows.sort();
    return rows;
}

// What a job that must fail threw; nothing when it did not fail.
std::optional<BackupError> failure(const std::function<void()> &job)
{
    try {
        job();
    } catch (const BackupError &e) {
        return e;
    }
    return std::nullopt;
}

// A shell script that stands for the program in a restore made apart ($2 the
// copy, $3 the new database), for as long as it lives.
class StandIn
{
public:
    explicit StandIn(const QString &body) : m_before(qgetenv("LUMAREL_PROGRAM"))
    {
        QFile script(m_dir.filePath(QStringLiteral("lumarel")));
        if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body.toUtf8() + "\n") < 0)
            qFatal("cannot write %s", qPrintable(script.fileName()));
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("LUMAREL_PROGRAM", QFile::encodeName(script.fileName()));
    }
    ~StandIn() { qputenv("LUMAREL_PROGRAM", m_before); }
    // The new database it is given, a file here.
    QString made() const { return m_dir.filePath(QStringLiteral("NOVO.FDB")); }
    DatabaseAccess target() const { return DatabaseAccess{made(), TestDatabase::user(), TestDatabase::password()}; }

private:
    QTemporaryDir m_dir;
    QByteArray m_before;
};

BackupJob::Result makeCopy(const DatabaseAccess &access, const QString &file)
{
    JobControl control;
    BackupJob::Result result;
    if (const auto e = failure([&] { result = BackupJob(access).make(file, control); }))
        qFatal("the copy failed: %s", qPrintable(e->message()));
    return result;
}

// The files in a folder other than the database itself.
QStringList othersBeside(const QString &file)
{
    QStringList names = TestFiles::entries(QFileInfo(file).absolutePath());
    names.removeAll(QFileInfo(file).fileName());
    return names;
}

}  // namespace

void TestBackup::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("the test server is not running (LUMAREL_TEST_SERVER_PORT)");
    qputenv("QUILMARK_DIR", QFile::encodeName(m_dataDir.path()));
}

void TestBackup::init()
{
    m_folder = m_dataDir.filePath(QStringLiteral("copias-%1").arg(QTest::currentTestFunction()));
    QDir(m_folder).removeRecursively();
    QFile::remove(m_dataDir.filePath(QStringLiteral("config.ini")));
}

DatabaseAccess TestBackup::access(const TestDatabase &t) const
{
    return DatabaseAccess{t.connectionString(), TestDatabase::user(), TestDatabase::password(), 10};
}

// A copy and its restore give back every row, column for column, blobs whole;
// the copy is the engine's backup format, which gbak restores too, and it is
// written only once proven, with the counts of every table.
void TestBackup::roundTripBringsBackEveryRow()
{
    TestDatabase t;
    fill(t);
    t.db().close();
    const QStringList before = dump(access(t));
    QVERIFY(before.size() > 30);

    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    const BackupJob::Result made = makeCopy(access(t), file);
    QCOMPARE(made.file, file);
    QCOMPARE(made.bytes, QFileInfo(file).size());
    QVERIFY(made.bytes > 9 * 150 * 1024);
    QCOMPARE(TestFiles::entries(m_folder), QStringList{file.section(QLatin1Char('/'), -1)});
    QCOMPARE(made.rows.rows(QStringLiteral("PRODUTOS")), 12);
    QCOMPARE(made.rows.rows(QStringLiteral("COMPRAS_PRO")), 2);
    QCOMPARE(made.rows.rows(QStringLiteral("SAIDA_PRO")), 1);
    QCOMPARE(made.rows.tables().size(), userTables(*access(t).open()).size());
    // The engine here reports the rows it wrote, and the restore holds as many;
    // a server gives no such report for a backup sent over the connection.
    if (TestDatabase::server().isEmpty())
        QCOMPARE(made.written.tables(), made.rows.tables());
    else
        QVERIFY(made.written.isEmpty());
    QVERIFY(BackupHeader::read(file).isBackup());
    QVERIFY(qAbs(BackupHeader::read(file).made().secsTo(QDateTime::currentDateTime())) < 120);

    // The program's restore of it, into a new file beside the database.
    JobControl control;
    const RestoreJob restore(access(t));
    const RestoreJob::Plan plan = restore.prepare(file, control);
    QCOMPARE(plan.rows.tables(), made.rows.tables());
    QCOMPARE(dump(access(t).at(plan.fresh)), before);
    restore.discard(plan);
    QCOMPARE(othersBeside(t.file()), QStringList());

    // gbak, the engine's own tool, restores it as well.
    const QString byGbak = m_dataDir.filePath(QStringLiteral("gbak.fdb"));
    QFile::remove(byGbak);
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), Paths::databaseUser(), file, byGbak});
    QVERIFY(gbak.waitForFinished(60000));
    QVERIFY2(gbak.exitCode() == 0, gbak.readAllStandardError().constData());
    QCOMPARE(dump(access(t).at(byGbak)), before);
    QFile::remove(byGbak);
}

void TestBackup::damagedCopyIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut in the middle") << "half";
    QTest::newRow("cut after its first record") << "header";
    QTest::newRow("bytes overwritten") << "overwritten";
    QTest::newRow("bytes overwritten across a row") << "row";
    QTest::newRow("a text file") << "text";
    QTest::newRow("an empty file") << "empty";
}

// A file that is no backup, or one cut short or damaged, is refused as such;
// the database stays as it was and nothing is left beside it.
void TestBackup::damagedCopyIsRefused()
{
    QFETCH(QString, damage);
    TestDatabase t;
    fill(t, 6);
    t.db().close();
    // One good copy serves every row.
    const QString good = m_dataDir.filePath(QStringLiteral("boa.fbk"));
    if (!QFile::exists(good))
        makeCopy(access(t), good);
    QDir().mkpath(m_folder);
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const qsizetype table = bytes.indexOf("FORNECEDOR");
    QVERIFY(table > 0);
    if (damage == QLatin1String("half"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("header"))
        bytes.truncate(120);
    else if (damage == QLatin1String("overwritten"))  // across the definition of a table, where the format has its marks
        bytes.replace(table, 4096, QByteArray(4096, 'Z'));
    else if (damage == QLatin1String("row"))
        bytes.replace(bytes.indexOf("ANEL DOURADO Nº 1 ") - 64, 4096, QByteArray(4096, 'Z'));
    else if (damage == QLatin1String("text"))
        bytes = "Cópia de segurança da loja\n";
    else
        bytes.clear();
    const QString bad = QDir(m_folder).filePath(QStringLiteral("ruim.fbk"));
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const QStringList before = dump(access(t));
    JobControl control;
    const auto e = failure([&] { RestoreJob(access(t)).prepare(bad, control); });
    QVERIFY2(e, "a damaged copy was taken");
    QCOMPARE(e->kind(), BackupError::Kind::NotACopy);
    QVERIFY2(e->message().contains(bad), qPrintable(e->message()));
    QCOMPARE(dump(access(t)), before);
    QCOMPARE(othersBeside(t.file()), QStringList());
}

// With a server the backup comes over the connection and is written here: a
// folder under /proc/self/cwd is this process's working folder, while for the
// server it would be the server's own.
// A copy whose restore does not hold the rows the backup reported writing is
// no proof: refused, and the database its test restore made is gone.
void TestBackup::proofRefusesRowsOtherThanWritten()
{
    TestDatabase t;
    fill(t);
    t.db().close();
    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    const BackupJob::Result made = makeCopy(access(t), file);
    // The backup's report, one product more than the copy holds.
    RowCounts written;
    for (auto [table, rows] : made.rows.tables().asKeyValueRange())
        written.read("gbak:    writing data for table " + table.toUtf8() + "\ngbak:"
                     + QByteArray::number(rows + (table == QLatin1String("PRODUTOS"))) + " records written\n");
    const DatabaseAccess target = access(t).at(access(t).location().sibling(QStringLiteral("LUMAREL-prova.FDB")).connection());
    JobControl control;
    const auto e = failure([&] { RestoreCheck::restore(file, target, written, control, 0, 100); });
    QVERIFY2(e, "a copy short of a row was taken as proven");
    QCOMPARE(e->kind(), BackupError::Kind::NotACopy);
    QVERIFY2(e->message().contains(QStringLiteral("não tem as mesmas linhas (PRODUTOS:")), qPrintable(e->message()));
    QCOMPARE(othersBeside(t.file()), QStringList());
    // The same copy, against the rows it does hold, is proven.
    QCOMPARE(RestoreCheck::restore(file, target, made.rows, control, 0, 100).tables(), made.rows.tables());
    RestoreCheck::remove(target);
}

void TestBackup::copyLandsOnThisComputersDisk()
{
    TestDatabase t;
    fill(t, 4);
    t.db().close();
    QTemporaryDir here;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here.path()));
    const QString file = QStringLiteral("/proc/self/cwd/copias/LUMAREL-2026-03-04-1815.fbk");
    const BackupJob::Result made = makeCopy(access(t), file);
    QVERIFY(QDir::setCurrent(previous));
    const QString landed = QDir(here.path()).filePath(QStringLiteral("copias/LUMAREL-2026-03-04-1815.fbk"));
    QVERIFY(QFileInfo::exists(landed));
    QCOMPARE(QFileInfo(landed).size(), made.bytes);
    QVERIFY(BackupHeader::read(landed).isBackup());
}

// A restore puts the copy in the database's place and keeps the database it
// replaced beside it, both sound databases.
void TestBackup::restoreReplacesTheFileAndKeepsTheOldOne()
{
    TestDatabase t;
    fill(t, 4);
    t.db().close();
    const QStringList copied = dump(access(t));
    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    makeCopy(access(t), file);
    t.execute({QStringLiteral("delete from SAIDA_PRO"), QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (3, 'Depois')")});
    t.db().close();
    const QStringList changed = dump(access(t));
    QVERIFY(changed != copied);

    JobControl control;
    const RestoreJob restore(access(t));
    const RestoreJob::Plan plan = restore.prepare(file, control);
    QCOMPARE(plan.made.date(), QDate::currentDate());
    QCOMPARE(plan.rows.rows(QStringLiteral("SAIDA_PRO")), 1);
    QCOMPARE(dump(access(t)), changed);  // untouched until replaced
    const QString kept = restore.replace(plan, control);

    QVERIFY2(QFileInfo(kept).fileName().startsWith(QLatin1String("LUMAREL-antes-")), qPrintable(kept));
    QVERIFY(kept.endsWith(QLatin1String(".FDB")));
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(t.file()).absolutePath());
    QCOMPARE(othersBeside(t.file()), QStringList{QFileInfo(kept).fileName()});
    QCOMPARE(dump(access(t)), copied);
    QCOMPARE(dump(access(t).at(DatabaseLocation(access(t).connection).sibling(QFileInfo(kept).fileName()).connection())), changed);
    // The restored database takes work as before.
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (9, 'Nova')"));
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from KIT")).toInt(), 3);
}

// Another connection (another desktop) refuses the restore, saying how many
// there are: before the copy is restored, and again before the database is
// replaced; the database stays as it was.
void TestBackup::restoreRefusedWhileAnotherConnectionIsOpen()
{
    TestDatabase t;
    fill(t, 4);
    t.db().close();
    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    makeCopy(access(t), file);
    const QStringList before = dump(access(t));
    JobControl control;
    const RestoreJob restore(access(t));
    {
        const auto desktopB = t.openOtherConnection();
        const auto desktopC = t.openOtherConnection();
        const auto e = failure([&] { restore.prepare(file, control); });
        QVERIFY2(e, "restored with others connected");
        QCOMPARE(e->kind(), BackupError::Kind::InUse);
        QVERIFY2(e->message().startsWith(QStringLiteral("Há 2 outras conexões abertas com o banco de dados")), qPrintable(e->message()));
        QCOMPARE(othersBeside(t.file()), QStringList());
    }
    const RestoreJob::Plan plan = restore.prepare(file, control);
    {
        const auto desktopB = t.openOtherConnection();
        const auto e = failure([&] { restore.replace(plan, control); });
        QVERIFY2(e, "replaced with another connected");
        QCOMPARE(e->kind(), BackupError::Kind::InUse);
        QVERIFY2(e->message().startsWith(QStringLiteral("Há 1 outra conexão aberta com o banco de dados")), qPrintable(e->message()));
    }
    // The refused replacement let the restored file go.
    QCOMPARE(othersBeside(t.file()), QStringList());
    QCOMPARE(dump(access(t)), before);
}

// Cancelling stops the engine's backup where it is: no copy, no partial file,
// no test restore, no backup left running; the database goes on as before.
void TestBackup::cancelRemovesThePartialFile()
{
    TestDatabase t;
    fill(t, 80, 512 * 1024);
    t.db().close();
    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    // Cancelled as a user does who sees the bar move: the copy under way.
    int furthest = 0;
    QElapsedTimer sinceCancel;
    JobControl *self = nullptr;
    JobControl control([&](int percent, const QString &) {
        furthest = std::max(furthest, percent);
        if (percent > 0 && !sinceCancel.isValid()) {
            sinceCancel.start();
            self->cancel();
        }
    });
    self = &control;
    const auto e = failure([&] { BackupJob(access(t)).make(file, control); });
    QVERIFY2(e, "the copy was not cancelled");
    QCOMPARE(e->kind(), BackupError::Kind::Cancelled);
    QVERIFY2(sinceCancel.isValid(), "the copy never got under way");
    const qint64 cancelled = sinceCancel.elapsed();
    QVERIFY2(furthest < 50, qPrintable(QString::number(furthest)));  // the test restore never began
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection "
                                                         "and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
                 .toInt(),
             0);

    // A copy can be made again; through a server, where a copy takes a while,
    // the cancelled one ended long before a whole copy would have (a cancel
    // that let the backup run on ends about when a whole copy does).
    JobControl whole([](int, const QString &) {});
    QElapsedTimer clock;
    clock.start();
    const auto again = failure([&] { BackupJob(access(t)).make(file, whole); });
    const qint64 copy = clock.elapsed();
    QVERIFY2(!again, qPrintable(again ? again->message() : QString()));
    qInfo("%lld ms from the cancel to the end, %lld ms a whole copy", cancelled, copy);
    if (!TestDatabase::server().isEmpty())
        QVERIFY2(cancelled * 2 < copy, qPrintable(QStringLiteral("%1 ms from the cancel to the end, %2 ms a whole copy").arg(cancelled).arg(copy)));
}

void TestBackup::folderThatCannotBeMadeIsSaid()
{
    TestDatabase t;
    t.db().close();
    const QString blocker = m_dataDir.filePath(QStringLiteral("um-arquivo"));
    QFile(blocker).open(QIODevice::WriteOnly);
    JobControl control;
    const auto e = failure([&] { BackupJob(access(t)).make(blocker + QStringLiteral("/copias/LUMAREL-2026-03-04-1815.fbk"), control); });
    QVERIFY2(e, "a copy into a file's folder");
    QCOMPARE(e->kind(), BackupError::Kind::Failed);
    QCOMPARE(e->message(), QStringLiteral("Não foi possível criar a pasta das cópias %1/copias.").arg(blocker));
}

// With the embedded engine another program on this computer that has the file
// open keeps it to itself: the copy says so.
void TestBackup::databaseInUseByAnotherProgram()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("a server shares its databases");
    TestDatabase t;
    t.db().close();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), Paths::databaseUser(), t.file()});
    QVERIFY(isql.waitForStarted());
    isql.write("select count(*) from KIT;\n");
    QVERIFY(isql.waitForReadyRead(20000));  // it has the file open
    JobControl control;
    const auto e = failure([&] { BackupJob(access(t)).make(QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk")), control); });
    QVERIFY2(e, "copied a database another program holds");
    QCOMPARE(e->kind(), BackupError::Kind::InUse);
    QVERIFY2(e->message().contains(QStringLiteral("outro programa está usando o arquivo neste computador")), qPrintable(e->message()));
    isql.write("quit;\n");
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(20000));
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
}

// A copy made with gbak of a database as the business's first version had it
// (before the word index of the products) is restored as it is; the program
// brings it up to date when it opens it.
void TestBackup::copyOfAnEarlierVersionRestores()
{
    const QString earlier = m_dataDir.filePath(QStringLiteral("ANTIGO.FDB"));
    QFile::remove(earlier);
    Database::create(earlier, TestDatabase::user(), TestDatabase::password());
    {
        Database db;
        db.setConnectionString(earlier);
        db.setCredentials(TestDatabase::user(), TestDatabase::password());
        Schema::createTables(db);
        Transaction tr(&db);
        Query q(&db, &tr);
        q.setSql(QStringLiteral("insert into KIT values (7, 'Maleta Antiga', 'Dona Zélia', null)"));
        q.exec();
        tr.commit();
        db.close();
    }
    const QString copy = m_dataDir.filePath(QStringLiteral("antigo.fbk"));
    QFile::remove(copy);
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), Paths::databaseUser(), earlier, copy});
    QVERIFY(gbak.waitForFinished(60000));
    QVERIFY2(gbak.exitCode() == 0, gbak.readAllStandardError().constData());

    TestDatabase t;
    t.db().close();
    JobControl control;
    const RestoreJob restore(access(t));
    const RestoreJob::Plan plan = restore.prepare(copy, control);
    QCOMPARE(plan.rows.rows(QStringLiteral("KIT")), 1);
    QVERIFY(!plan.rows.tables().contains(QStringLiteral("PRODUTOS_PALAVRAS")));
    restore.replace(plan, control);
    QCOMPARE(access(t).scalar(QStringLiteral("select KIT_VENDEDOR from KIT where KIT_CODIGO = 7")).toString(), QStringLiteral("Dona Zélia"));
    QVERIFY(!Schema::isCurrent(t.db()));
}

// The engine's validation, as the proof runs it, finds a database whose data
// page was damaged on the disk.
void TestBackup::restoreApartTakesTheCheckAsItEnds_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("kind");  // BackupError::Kind, or -1 for a copy proven
    QTest::addColumn<QString>("says");
    const QString fails = QStringLiteral("echo 'Restaurando a cópia para conferi-la' >&2;"
                                         " printf 'lumarel: a cópia não passou na conferência.\\nA cópia está incompleta.\\n' >&2;");
    QTest::newRow("proven") << "touch \"$3\"; echo '40% Restaurando'; printf 'KIT: 2\\nPRODUTOS: 1.234.567\\n'" << -1 << "";
    QTest::newRow("killed by a signal") << "touch \"$3\"; kill -KILL $$" << int(BackupError::Kind::NotACopy)
                                        << "está danificada: o Firebird parou ao restaurá-la";
    QTest::newRow("no sound copy") << fails + " exit 4" << int(BackupError::Kind::NotACopy) << "A cópia está incompleta.";
    QTest::newRow("failed") << fails + " exit 1" << int(BackupError::Kind::Failed) << "A cópia está incompleta.";
    QTest::newRow("ended without its rows") << "touch \"$3\"" << int(BackupError::Kind::Failed) << "não disse as linhas do banco restaurado";
}

// How a restore made apart takes the process that checks the copy as it
// ends. A script stands for the program, to end as the program cannot be
// made to at will; the program itself is the check of the damaged copy above
// and of tst_backupcommand. Whatever went wrong, its new database is gone.
void TestBackup::restoreApartTakesTheCheckAsItEnds()
{
    QFETCH(QString, script);
    QFETCH(int, kind);
    QFETCH(QString, says);
    const StandIn program(script);
    QList<std::pair<int, QString>> reported;
    JobControl control([&](int percent, const QString &step) { reported.append({percent, step}); });
    const QString copy = m_dataDir.filePath(QStringLiteral("copia.fbk"));
    RowCounts counted;
    const auto e = failure([&] { counted = RestoreCheck::restoreApart(copy, program.target(), control, 20, 60); });
    if (kind < 0) {
        QVERIFY2(!e, qPrintable(e ? e->message() : QString()));
        QCOMPARE(reported, (QList<std::pair<int, QString>>{{36, QStringLiteral("Restaurando")}}));
        QCOMPARE(counted.tables(), (QMap<QString, qint64>{{QStringLiteral("KIT"), 2}, {QStringLiteral("PRODUTOS"), 1234567}}));
        QVERIFY(QFile::exists(program.made()));
        return;
    }
    QVERIFY2(e, "a check that did not prove the copy was taken");
    QCOMPARE(int(e->kind()), kind);
    // The process's own message, without its progress or the line it starts it with.
    QVERIFY2(e->message().contains(says) && !e->message().contains(QLatin1String("Restaurando"))
                 && !e->message().contains(QLatin1String("lumarel:")),
             qPrintable(e->message()));
    QVERIFY(!QFile::exists(program.made()));
}

// A cancel ends the check at once and takes away what it had made.
void TestBackup::restoreApartCancelledEndsTheCheck()
{
    const StandIn program(QStringLiteral("touch \"$3\"; echo '10% Restaurando'; exec sleep 30"));
    JobControl *self = nullptr;
    JobControl control([&](int, const QString &) { self->cancel(); });
    self = &control;
    QElapsedTimer clock;
    clock.start();
    const auto e = failure([&] {
        RestoreCheck::restoreApart(m_dataDir.filePath(QStringLiteral("copia.fbk")), program.target(), control, 0, 100);
    });
    QVERIFY2(e, "the check was not cancelled");
    QCOMPARE(e->kind(), BackupError::Kind::Cancelled);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFile::exists(program.made()));
}

void TestBackup::validationFindsADamagedDatabase()
{
    TestDatabase t;
    fill(t, 4);
    t.db().close();
    const auto session = access(t).services();
    session->validate(access(t).location().path());  // sound as made

    // The first record slots of the first data page of a table of the business
    // are overwritten (ODS 12: page type 5 at byte 0, relation number at byte
    // 20, slots of offset and length from byte 24).
    QFile file(t.file());
    QVERIFY(file.open(QIODevice::ReadWrite));
    constexpr int kPage = 8192;
    bool damaged = false;
    for (qint64 page = 0; !damaged && page * kPage < file.size(); ++page) {
        file.seek(page * kPage);
        const QByteArray header = file.read(24);
        const int relation = quint8(header[20]) | quint8(header[21]) << 8;
        if (header[0] == 5 && relation >= 128) {
            file.seek(page * kPage + 24);
            file.write(QByteArray(8, char(0xf7)));
            damaged = true;
        }
    }
    file.close();
    QVERIFY(damaged);
    QString said;
    try {
        session->validate(access(t).location().path());
    } catch (const DbError &e) {
        said = e.message();
    }
    QVERIFY2(said.contains(QLatin1String("validation error")), qPrintable(said));
}

// The server stops answering halfway: after the time limit the copy fails
// with the reason, and no file is left.
void TestBackup::serverThatStopsAnswering()
{
    const QString server = TestDatabase::server();
    if (server.isEmpty())
        QSKIP("the server tests run this (scripts/test starts the server)");
    TestDatabase t;
    fill(t, 40, 256 * 1024);
    t.db().close();
    Relay proxy(quint16(server.section(QLatin1Char('/'), 1).toUInt()), false);
    DatabaseAccess through = access(t).at(QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(t.file()));
    through.timeout = 2;
    int reports = 0;
    JobControl control([&](int, const QString &) {
        if (++reports == 3)
            proxy.freeze(true);
    });
    const QString file = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    QElapsedTimer clock;
    clock.start();
    const auto e = failure([&] { BackupJob(through).make(file, control); });
    QVERIFY2(e, "copied through a silent server");
    QCOMPARE(e->kind(), BackupError::Kind::Failed);
    QVERIFY2(e->message().contains(QStringLiteral("não respondeu em 2 segundos")), qPrintable(e->message()));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
}

void TestBackup::dueOnlyWhenTheNewestIsOlderThanTheInterval_data()
{
    QTest::addColumn<QStringList>("files");  // ages in hours, as copies' names; other names as they are
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("due");
    QTest::newRow("no copy yet") << QStringList() << 24 << true;
    QTest::newRow("newest younger") << QStringList{"30", "2"} << 3 << false;
    QTest::newRow("newest older") << QStringList{"30", "4"} << 3 << true;
    QTest::newRow("a day exactly") << QStringList{"24"} << 24 << true;
    QTest::newRow("turned off") << QStringList{"300"} << 0 << false;
    QTest::newRow("only files of other names") << QStringList{"LUMAREL-hoje.fbk", "copia.fbk.parcial"} << 24 << true;
}

void TestBackup::dueOnlyWhenTheNewestIsOlderThanTheInterval()
{
    QFETCH(QStringList, files);
    QFETCH(int, interval);
    QFETCH(bool, due);
    QDir().mkpath(m_folder);
    const BackupFolder folder(m_folder);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &f : files) {
        bool hours = false;
        const int age = f.toInt(&hours);
        QFile(hours ? folder.fileFor(now.addSecs(-3600LL * age)) : QDir(m_folder).filePath(f)).open(QIODevice::WriteOnly);
    }
    QCOMPARE(folder.isDue(now, interval), due);
}

// Only the newest N of the program's own names stay; nothing of any other name
// is touched, not even names close to its own.
void TestBackup::rotationKeepsTheNewestOfItsOwnNames()
{
    QDir().mkpath(m_folder);
    const BackupFolder folder(m_folder);
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    QStringList copies;
    for (int i = 0; i < 12; ++i) {
        copies << folder.fileFor(start.addDays(i));
        QFile(copies.last()).open(QIODevice::WriteOnly);
    }
    const QStringList others{"LUMAREL-2025-01-01-0800.fbk.parcial", "LUMAREL-antes-2025-01-01-080000.FDB", "lumarel-2025-01-01-0800.fbk",
                             "LUMAREL-2025-01-01-0800.FBK", "LUMAREL-2025-1-1-0800.fbk", "notas.txt", "LUMAREL.FDB"};
    for (const QString &o : others)
        QFile(QDir(m_folder).filePath(o)).open(QIODevice::WriteOnly);

    const QStringList deleted = folder.rotate(10);
    QCOMPARE(deleted, (QStringList{copies.at(1), copies.at(0)}));
    for (int i = 0; i < 12; ++i)
        QCOMPARE(QFile::exists(copies.at(i)), i >= 2);
    for (const QString &o : others)
        QVERIFY2(QFile::exists(QDir(m_folder).filePath(o)), qPrintable(o));
    QCOMPARE(folder.copies().first().file, copies.last());
}

void TestBackup::settingsFromConfigIni_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("folder");  // relative to the data folder
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("keep");
    QTest::newRow("none") << "" << "copias" << 24 << 10;
    QTest::newRow("all given") << "[backup]\npasta=guardadas/loja\nintervalo=12\nmanter=3\n" << "guardadas/loja" << 12 << 3;
    QTest::newRow("absolute folder, copies off") << "[backup]\npasta=/srv/copias\nintervalo=0\n" << "/srv/copias" << 0 << 10;
    QTest::newRow("nonsense") << "[backup]\npasta=\nintervalo=todo dia\nmanter=0\n" << "copias" << 24 << 10;
    QTest::newRow("negative") << "[Backup]\nintervalo=-5\nmanter=-1\n" << "copias" << 24 << 10;
}

void TestBackup::settingsFromConfigIni()
{
    QFETCH(QString, ini);
    QFETCH(QString, folder);
    QFETCH(int, interval);
    QFETCH(int, keep);
    QVERIFY(TestFiles::writeConfig(m_dataDir.path(), ini.toUtf8()));
    QCOMPARE(BackupFolder::configured().path(), QDir::cleanPath(QDir(m_dataDir.path()).absoluteFilePath(folder)));
    QCOMPARE(BackupFolder::intervalHours(), interval);
    QCOMPARE(BackupFolder::copiesToKeep(), keep);
}

// The engine's report arrives in pieces that end anywhere; the last count of a
// table is its whole.
void TestBackup::verboseReportReadInPieces()
{
    const QByteArray report = "gbak:    writing data for table PRODUTOS\n"
                              "gbak:20000 records written\n"
                              "gbak:100000 records written\n"
                              "gbak:    writing data for table KIT\n"
                              "gbak:0 records written\n"
                              "gbak:restoring data for table SAIDA_PRO \n"
                              "gbak:   1234567 records restored \n"
                              "gbak:writing triggers\n";
    for (int step : {1, 7, 1000}) {
        RowCounts counts;
        for (int i = 0; i < report.size(); i += step)
            counts.read(report.mid(i, step));
        QCOMPARE(counts.tables(), (QMap<QString, qint64>{{"PRODUTOS", 100000}, {"KIT", 0}, {"SAIDA_PRO", 1234567}}));
        QCOMPARE(counts.total(), 1334567);
    }
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
