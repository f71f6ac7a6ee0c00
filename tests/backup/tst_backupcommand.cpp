#include "BackupFolder.h"
#include "DatabaseAccess.h"
#include "Paths.h"
#include "Query.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QProcess>
#include <csignal>
#include <QtTest>

// "lumarel --backup" and "lumarel --restore" as a scheduled job runs them:
// no display, messages on standard error, the exit code saying how it went.
class TestBackupCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void backupIntoTheFolderRotatesItsOwnCopies();
    void backupIntoAGivenFile();
    void restoreReplacesAndKeepsTheOldFile();
    void checkLeavesTheProvenDatabase();
    void refusals_data();
    void refusals();
    void databaseInUse();
    void signalStopsTheCopy();
    void diskFullOrReadOnly_data();
    void diskFullOrReadOnly();
};

namespace {

struct Outcome
{
    int exitCode = -1;  // -1: crashed or did not end
    QString err;
};

// The data folder holds config.ini (one with the tests' user alone when the
// test wrote none); the database is the test's, reached as the test reaches it
// (its file, or through the server). A wrapper is a shell command that ends by
// running "$@".
Outcome lumarel(const QStringList &arguments, const QString &dataDir, const QString &connection, const QString &wrapper = QString())
{
    if (!QFile::exists(QDir(dataDir).filePath(QStringLiteral("config.ini"))) && !TestFiles::writeConfig(dataDir, {}))
        qFatal("cannot write config.ini in %s", qPrintable(dataDir));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILMARK_DIR"), dataDir);
    env.insert(QStringLiteral("QUILMARK_DATABASE"), connection);
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(display));
    p.setProcessEnvironment(env);
    if (wrapper.isEmpty())
        p.start(QStringLiteral(LUMAREL_BINARY), arguments);
    else
        p.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), wrapper, QStringLiteral("sh"), QStringLiteral(LUMAREL_BINARY)} + arguments);
    Outcome outcome;
    if (!p.waitForFinished(120000))
        p.kill();
    outcome.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = p.exitCode();
    return outcome;
}

DatabaseAccess access(const TestDatabase &t)
{
    return DatabaseAccess{t.connectionString(), TestDatabase::user(), TestDatabase::password(), 10};
}

void seed(TestDatabase &t)
{
    t.execute({QStringLiteral("insert into KIT values (1, 'Maleta Azul', 'Márcia', null)"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_FOTO) values (1, 'ANEL DOURADO Nº 1 CORAÇÃO', 'foto')")});
    t.db().close();
}

int kits(const DatabaseAccess &db) { return db.scalar(QStringLiteral("select count(*) from KIT")).toInt(); }

QStringList besideDatabase(const TestDatabase &t)
{
    QStringList names = TestFiles::entries(QFileInfo(t.file()).absolutePath());
    names.removeAll(QFileInfo(t.file()).fileName());
    return names;
}

// A database with a kit and a product, and a copy of it made by the command line.
QString seededCopy(TestDatabase &t, const QTemporaryDir &data)
{
    seed(t);
    const QString copy = data.filePath(QStringLiteral("copia.fbk"));
    const Outcome outcome = lumarel({QStringLiteral("--backup"), copy}, data.path(), t.connectionString());
    if (outcome.exitCode != 0)
        qFatal("the copy failed: %s", qPrintable(outcome.err));
    return copy;
}

// That copy, and a second kit added to the database after it.
QString copyThenAKitMore(TestDatabase &t, const QTemporaryDir &data)
{
    const QString copy = seededCopy(t, data);
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'Depois')"));
    t.db().close();
    return copy;
}

}  // namespace

void TestBackupCommand::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("the test server is not running (LUMAREL_TEST_SERVER_PORT)");
}

// The default copy goes to the folder of copies under the program's name for
// it, and only the newest copies of that name stay; other files stay too.
void TestBackupCommand::backupIntoTheFolderRotatesItsOwnCopies()
{
    TestDatabase t;
    seed(t);
    QTemporaryDir data;
    QVERIFY(TestFiles::writeConfig(data.path(), "[backup]\npasta=guardadas\nmanter=2\n"));
    const QString folder = data.filePath(QStringLiteral("guardadas"));
    QDir().mkpath(folder);
    const BackupFolder copies(folder);
    const QString oldest = copies.fileFor(QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    const QString older = copies.fileFor(QDateTime(QDate(2025, 2, 1), QTime(8, 0)));
    for (const QString &f : {oldest, older, QDir(folder).filePath(QStringLiteral("minha-copia.fbk"))})
        QFile(f).open(QIODevice::WriteOnly);

    const QDateTime started = QDateTime::currentDateTime();
    const Outcome outcome = lumarel({QStringLiteral("--backup")}, data.path(), t.connectionString());
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    const BackupFolder::Copy made = copies.copies().first();
    QVERIFY2(qAbs(made.made.secsTo(started)) < 120, qPrintable(made.file));
    QCOMPARE(TestFiles::entries(folder), (QStringList{QFileInfo(older).fileName(), QFileInfo(made.file).fileName(), QStringLiteral("minha-copia.fbk")}));
    QVERIFY2(outcome.err.contains(QStringLiteral("Cópia de segurança feita e conferida.\nArquivo: ") + made.file), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("KIT: 1\n")), qPrintable(outcome.err));
}

void TestBackupCommand::backupIntoAGivenFile()
{
    TestDatabase t;
    seed(t);
    QTemporaryDir data;
    const QString file = data.filePath(QStringLiteral("fora/da/pasta.fbk"));
    const Outcome outcome = lumarel({QStringLiteral("--backup"), file}, data.path(), t.connectionString());
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(TestFiles::entries(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("pasta.fbk")});
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("copias"))));
}

void TestBackupCommand::restoreReplacesAndKeepsTheOldFile()
{
    TestDatabase t;
    QTemporaryDir data;
    const QString file = copyThenAKitMore(t, data);

    const Outcome outcome = lumarel({QStringLiteral("--restore"), file}, data.path(), t.connectionString());
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(kits(access(t)), 1);
    const QStringList beside = besideDatabase(t);
    QCOMPARE(beside.size(), 1);
    QVERIFY2(beside.first().startsWith(QLatin1String("LUMAREL-antes-")) && beside.first().endsWith(QLatin1String(".FDB")), qPrintable(beside.first()));
    const DatabaseLocation kept = access(t).location().sibling(beside.first());
    QVERIFY2(outcome.err.contains(QStringLiteral("O banco de dados anterior foi guardado em ") + kept.path()), qPrintable(outcome.err));
    QCOMPARE(kits(access(t).at(kept.connection())), 2);
}

void TestBackupCommand::refusals_data()
{
    // "<copia>": a copy of the database, "<cortada>" one cut short, "<danificada>"
    // one overwritten across its product's row, which brings down the engine
    // that restores it; "<texto>" a text file, "<novo>" a file that is not there.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("restore of a text file") << QStringList{"--restore", "<texto>"} << 4 << "não é uma cópia de segurança do Firebird";
    QTest::newRow("restore of a copy cut short") << QStringList{"--restore", "<cortada>"} << 4 << "está incompleta ou danificada";
    QTest::newRow("restore of a file that is not there") << QStringList{"--restore", "<nenhum>"} << 4 << "não é uma cópia de segurança";
    QTest::newRow("restore of a damaged copy") << QStringList{"--restore", "<danificada>"} << 4
                                               << "está danificada: o Firebird parou ao restaurá-la";
    QTest::newRow("restore without its file") << QStringList{"--restore"} << 2 << "--restore precisa do arquivo da cópia";
    QTest::newRow("check of a damaged copy") << QStringList{"--check-copy", "<danificada>", "<novo>"} << 4
                                             << "está danificada: o Firebird parou ao restaurá-la";
    QTest::newRow("check of a copy cut short") << QStringList{"--check-copy", "<cortada>", "<novo>"} << 4
                                               << "está incompleta ou danificada";
    QTest::newRow("check into a file that is there") << QStringList{"--check-copy", "<copia>", "<texto>"} << 1
                                                     << "já existe: a cópia só é restaurada num banco novo";
    QTest::newRow("check without its new database") << QStringList{"--check-copy", "<copia>"} << 2
                                                    << "--check-copy precisa do arquivo da cópia e do banco novo";
    QTest::newRow("backup with a stray word") << QStringList{"--backup", "a.fbk", "b.fbk"} << 2 << "argumento inesperado: b.fbk";
}

// What cannot be done is refused with the reason and its own exit code; the
// database stays as it was and nothing is left beside it.
void TestBackupCommand::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    TestDatabase t;
    QTemporaryDir data;
    const QString copy = seededCopy(t, data);
    QFile whole(copy);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(data.filePath(QStringLiteral("cortada.fbk")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    const QByteArray textBytes = "Não é uma cópia.\n";
    QFile text(data.filePath(QStringLiteral("texto.fbk")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(textBytes);
    text.close();
    QVERIFY(whole.seek(0));
    QByteArray bytes = whole.readAll();
    const qsizetype row = bytes.indexOf("ANEL DOURADO Nº 1 ");
    QVERIFY(row > 64);
    bytes.replace(row - 64, 4096, QByteArray(4096, 'Z'));
    QFile damaged(data.filePath(QStringLiteral("danificada.fbk")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    for (QString &a : arguments)
        if (a.startsWith(QLatin1Char('<')))
            a = data.filePath(a.mid(1, a.size() - 2) + QStringLiteral(".fbk"));

    const Outcome outcome = lumarel(arguments, data.path(), t.connectionString());
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.err.contains(says), qPrintable(outcome.err));
    QCOMPARE(kits(access(t)), 1);
    QCOMPARE(besideDatabase(t), QStringList());
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("novo.fbk"))));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), textBytes);
}

// A check restores the copy into the new database named and leaves it there,
// proven; the database itself is not touched.
void TestBackupCommand::checkLeavesTheProvenDatabase()
{
    TestDatabase t;
    QTemporaryDir data;
    const QString copy = copyThenAKitMore(t, data);
    const QString proven = data.filePath(QStringLiteral("conferido.fdb"));

    const Outcome outcome = lumarel({QStringLiteral("--check-copy"), copy, proven}, data.path(), t.connectionString());
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("KIT: 1\n")), qPrintable(outcome.err));
    QCOMPARE(kits(access(t).at(proven)), 1);
    QCOMPARE(kits(access(t)), 2);
    QCOMPARE(besideDatabase(t), QStringList());
}

// A database in use is refused, saying so: another connection refuses a
// restore; with the embedded engine another program holding the file refuses
// a copy too. Nothing is touched.
void TestBackupCommand::databaseInUse()
{
    TestDatabase t;
    QTemporaryDir data;
    const QString copy = seededCopy(t, data);
    if (!TestDatabase::server().isEmpty()) {
        const auto desktopB = t.openOtherConnection();
        const Outcome outcome = lumarel({QStringLiteral("--restore"), copy}, data.path(), t.connectionString());
        QCOMPARE(outcome.exitCode, 3);
        QVERIFY2(outcome.err.contains(QStringLiteral("Há 1 outra conexão aberta com o banco de dados")), qPrintable(outcome.err));
    } else {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), Paths::databaseUser(), t.file()});
        QVERIFY(isql.waitForStarted());
        isql.write("select count(*) from KIT;\n");
        QVERIFY(isql.waitForReadyRead(20000));  // it has the file open
        for (const QStringList &arguments : {QStringList{QStringLiteral("--restore"), copy}, QStringList{QStringLiteral("--backup")}}) {
            const Outcome outcome = lumarel(arguments, data.path(), t.connectionString());
            QCOMPARE(outcome.exitCode, 3);
            QVERIFY2(outcome.err.contains(QStringLiteral("outro programa está usando o arquivo neste computador")), qPrintable(outcome.err));
        }
        isql.write("quit;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(20000));
        QCOMPARE(TestFiles::entries(data.filePath(QStringLiteral("copias"))), QStringList());
    }
    QCOMPARE(kits(access(t)), 1);
    QCOMPARE(besideDatabase(t), QStringList());
}

// SIGTERM (a scheduled job stopped, the computer shutting down) ends the copy
// at once with 128 plus the signal's number, leaving nothing in the folder.
void TestBackupCommand::signalStopsTheCopy()
{
    TestDatabase t;
    {
        // Photos enough for a copy that is still at work when the signal comes.
        Query q(&t.db(), &t.tr());
        q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_FOTO) values (:c, 'ANEL', :foto)"));
        for (int i = 1; i <= 80; ++i) {
            q.setParam(QStringLiteral("c"), i);
            q.setParam(QStringLiteral("foto"), QByteArray(512 * 1024, char('a' + i % 26)));
            q.exec();
        }
        t.tr().commit();
    }
    t.db().close();
    QTemporaryDir data;
    QVERIFY(TestFiles::writeConfig(data.path(), {}));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILMARK_DIR"), data.path());
    env.insert(QStringLiteral("QUILMARK_DATABASE"), t.connectionString());
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(LUMAREL_BINARY), {QStringLiteral("--backup")});
    QVERIFY(p.waitForReadyRead(60000));  // the copy has begun
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + SIGTERM);
    QVERIFY2(err.contains(QStringLiteral("lumarel: interrompido; nenhuma cópia foi guardada.")), qPrintable(err));
    QCOMPARE(TestFiles::entries(data.filePath(QStringLiteral("copias"))), QStringList());
}

void TestBackupCommand::diskFullOrReadOnly_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("says");
    QTest::newRow("full disk") << "size=16k" << "está cheio";
    QTest::newRow("read-only disk") << "ro" << "não permite gravar";
}

// The folder of copies on a disk that fills up, or that cannot be written (a
// small file system mounted there in a namespace of the program's own): the
// copy fails with the reason and leaves nothing there.
void TestBackupCommand::diskFullOrReadOnly()
{
    QFETCH(QString, mount);
    QFETCH(QString, says);
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("unshare cannot make a mount namespace here (util-linux, user namespaces)");
    TestDatabase t;
    {
        // A photo that does not fit on the small file system.
        Query q(&t.db(), &t.tr());
        q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_FOTO) values (1, 'ANEL', :foto)"));
        q.setParam(QStringLiteral("foto"), QByteArray(64 * 1024, 'x'));
        q.exec();
        t.tr().commit();
    }
    t.db().close();
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("copias"));
    QDir().mkpath(folder);
    // Inside the namespace: the small file system on the folder, the program,
    // then what the folder holds once it has ended. The engine's lock files
    // there are the program's own: the shared ones may belong to a user the
    // namespace does not know. Nothing else has the database open meanwhile.
    const QString inside = QStringLiteral("mount -t tmpfs -o %1 lumarel-teste \"%2\" && { FIREBIRD_LOCK=\"%3\" \"$@\"; rc=$?; "
                                          "echo \"restou:[$(ls -A \"%2\")]\" >&2; exit $rc; }")
                               .arg(mount, folder, data.filePath(QStringLiteral("trancas")));
    const Outcome outcome = lumarel({QStringLiteral("--backup")}, data.path(), t.connectionString(),
                                    QStringLiteral("exec unshare -rm sh -c '%1' sh \"$@\"").arg(inside));
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(says), qPrintable(outcome.err));
    QVERIFY2(outcome.err.endsWith(QStringLiteral("restou:[]\n")), qPrintable(outcome.err));
}

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_backupcommand.moc"
