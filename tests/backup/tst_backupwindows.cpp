#include "BackupActions.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "BackupJob.h"
#include "ClassicFonts.h"
#include "JobControl.h"
#include "MessageRecorder.h"
#include "Paths.h"
#include "Query.h"
#include "TFrmPrincipal.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "Windows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// The copies as the shop owner meets them: the "&Utilitários" menu, the window
// that shows a copy or a restore at work, the copy made on closing.
class TestBackupWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuJustBeforeFecharSistema();
    void copyFromTheMenuShowsItsProgressAndReport();
    void cancelFromTheWindowKeepsNothing();
    void copyOnClosingOnlyWhenDue_data();
    void copyOnClosingOnlyWhenDue();
    void copyOnClosingSkippedWithOneClick();
    void restoreFromTheMenu_data();
    void restoreFromTheMenu();
    // Last: once the program has been told to end, no event loop of it runs again.
    void programsEndStopsTheCopySilently();

private:
    QTemporaryDir m_data;
    QString m_folder;  // the folder of copies: "copias" in the data folder
    QString m_filled;  // the database every test starts from
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TFrmPrincipal> m_window;
    std::unique_ptr<MessageRecorder> m_messages;
    std::function<QString(QWidget *, const QString &)> m_chooser;  // the program's own
};

namespace {

// Watches for the window of a copy or restore while it is open: its title, the
// steps and percentages it showed, how often its bar was painted; and may
// press its button as soon as it shows.
class DialogWatcher : public QObject
{
public:
    enum class OnSight { Watch, PressStop, EndProgram };
    explicit DialogWatcher(OnSight onSight = OnSight::Watch) : m_onSight(onSight)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<BackupDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (dialog != m_seen) {
                m_seen = dialog;
                titles << dialog->windowTitle();
                stopCaptions << dialog->BBParar->text();
                dialog->PBProgresso->installEventFilter(this);
                if (m_onSight == OnSight::PressStop)
                    dialog->BBParar->click();
                else if (m_onSight == OnSight::EndProgram)
                    QCoreApplication::exit(128 + 15);  // as a SIGTERM does
            }
            if (!percents.contains(dialog->PBProgresso->value()))
                percents << dialog->PBProgresso->value();
            if (!steps.contains(dialog->LEtapa->text()))
                steps << dialog->LEtapa->text();
        });
        m_poll.start(2);
    }
    QStringList titles;
    QStringList stopCaptions;
    QList<int> percents;
    QStringList steps;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    OnSight m_onSight;
    QPointer<BackupDialog> m_seen;
    QTimer m_poll;
};

int kits(const Database &db) { return DatabaseAccess::of(db).scalar(QStringLiteral("select count(*) from KIT")).toInt(); }

}  // namespace

void TestBackupWindows::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("the test server is not running (LUMAREL_TEST_SERVER_PORT)");
    ClassicFonts::install();
    qputenv("QUILMARK_DIR", QFile::encodeName(m_data.path()));
    m_folder = m_data.filePath(QStringLiteral("copias"));
    m_chooser = BackupActions::chooseCopy();

    // Two kits and products with photos: a copy long enough to be watched.
    TestDatabase filled;
    Query q(&filled.db(), &filled.tr());
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_FOTO) values (:c, 'ANEL', :foto)"));
    for (int i = 1; i <= 24; ++i) {
        q.setParam(QStringLiteral("c"), i);
        q.setParam(QStringLiteral("foto"), QByteArray(256 * 1024, char('a' + i)));
        q.exec();
    }
    filled.tr().commit();
    filled.execute({QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'Azul')"),
                    QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'Rosa')")});
    filled.db().close();
    m_filled = m_data.filePath(QStringLiteral("cheio.fdb"));
    QVERIFY(QFile::copy(filled.file(), m_filled));
}

void TestBackupWindows::init()
{
    QDir(m_folder).removeRecursively();
    QVERIFY(TestFiles::writeConfig(m_data.path(), {}));  // the tests' user alone
    m_db = std::make_unique<TestDatabase>();
    // Each test starts from the same filled database, a copy of the file.
    QVERIFY(QFile::remove(m_db->file()));
    QVERIFY(QFile::copy(m_filled, m_db->file()));
    m_messages = std::make_unique<MessageRecorder>();
    m_window = std::make_unique<TFrmPrincipal>();
    m_window->feitologin = true;
    m_window->DBJoias.setConnectionString(m_db->connectionString());
    Windows::install(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestBackupWindows::cleanup()
{
    m_window.reset();
    m_messages.reset();
    m_db.reset();
    BackupActions::chooseCopy() = m_chooser;
}

void TestBackupWindows::menuJustBeforeFecharSistema()
{
    QStringList titles;
    for (QAction *a : m_window->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"1 - &Cadastros", "2 - C&ompras", "3 - Co&nsignações", "&Etiquetas", "&Relatórios", "&Utilitários",
                                  "&Fechar Sistema"}));
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("mnuUtilitarios"));
    QVERIFY(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->objectName() + QLatin1Char('=') + a->text();
    QCOMPARE(items, (QStringList{"mnuCopia=&Cópia de segurança", "mnuRestaurar=&Restaurar cópia"}));
    QVERIFY(!m_window->reconnectsAfter(QStringLiteral("mnuCopia")));
    QVERIFY(m_window->reconnectsAfter(QStringLiteral("mnuRestaurar")));
}

// The copy runs while its window shows how far it got and keeps painting;
// then the report names the file, its size, the time and the rows of each table.
void TestBackupWindows::copyFromTheMenuShowsItsProgressAndReport()
{
    DialogWatcher watcher;
    m_window->findChild<QAction *>(QStringLiteral("mnuCopia"))->trigger();
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("Cópia de segurança")});
    QCOMPARE(watcher.stopCaptions, QStringList{QStringLiteral("&Cancelar")});
    QVERIFY2(watcher.percents.size() >= 3, qPrintable(QString::number(watcher.percents.size())));
    QVERIFY2(watcher.steps.contains(QStringLiteral("Restaurando a cópia para conferi-la")), qPrintable(watcher.steps.join(QLatin1Char('|'))));
    QVERIFY2(watcher.paints >= 3, qPrintable(QString::number(watcher.paints)));

    const QList<BackupFolder::Copy> copies = BackupFolder(m_folder).copies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(TestFiles::entries(m_folder), QStringList{QFileInfo(copies.first().file).fileName()});
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Information);
    const QString report = m_messages->lastText();
    QVERIFY2(report.startsWith(QStringLiteral("Cópia de segurança feita e conferida.\n\nArquivo: %1\nTamanho: ").arg(copies.first().file)),
             qPrintable(report));
    QVERIFY2(QRegularExpression(QStringLiteral("\nTamanho: \\d+,\\d MB\n")).match(report).hasMatch(), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("\nTempo: ")) && report.contains(QStringLiteral("\nKIT: 2\n"))
                 && report.contains(QStringLiteral("\nPRODUTOS: 24\n")),
             qPrintable(report));
}

void TestBackupWindows::cancelFromTheWindowKeepsNothing()
{
    DialogWatcher watcher(DialogWatcher::OnSight::PressStop);
    m_window->findChild<QAction *>(QStringLiteral("mnuCopia"))->trigger();
    QCOMPARE(watcher.titles.size(), 1);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A cópia de segurança foi cancelada; nada foi gravado.")});
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
}

// The program told to end while a copy runs: the copy stops, nothing is kept,
// and nothing more is said or asked, so that the program can end.
void TestBackupWindows::programsEndStopsTheCopySilently()
{
    DialogWatcher watcher(DialogWatcher::OnSight::EndProgram);
    m_window->findChild<QAction *>(QStringLiteral("mnuCopia"))->trigger();
    QCOMPARE(watcher.titles.size(), 1);
    QCOMPARE(m_messages->texts(), QStringList());
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
}

void TestBackupWindows::copyOnClosingOnlyWhenDue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("ageOfNewest");  // hours; -1 for none
    QTest::addColumn<bool>("used");         // the database was opened in this run
    QTest::addColumn<bool>("made");
    QTest::newRow("no copy yet") << QByteArray() << -1 << true << true;
    QTest::newRow("newest younger than the interval") << QByteArray("[backup]\nintervalo=3\n") << 2 << true << false;
    QTest::newRow("newest older than the interval") << QByteArray("[backup]\nintervalo=3\n") << 4 << true << true;
    QTest::newRow("a day by default") << QByteArray() << 25 << true << true;
    QTest::newRow("turned off") << QByteArray("[backup]\nintervalo=0\n") << -1 << true << false;
    QTest::newRow("database not opened") << QByteArray() << -1 << false << false;
}

// Closing the program makes the day's copy, with its window, only when the
// newest copy is older than the interval; a good copy needs no word.
void TestBackupWindows::copyOnClosingOnlyWhenDue()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, ageOfNewest);
    QFETCH(bool, used);
    QFETCH(bool, made);
    QVERIFY(TestFiles::writeConfig(m_data.path(), ini));
    QDir().mkpath(m_folder);
    if (ageOfNewest >= 0)
        QFile(BackupFolder(m_folder).fileFor(QDateTime::currentDateTime().addSecs(-3600LL * ageOfNewest))).open(QIODevice::WriteOnly);
    if (used)
        m_window->DBJoias.open();
    const int before = TestFiles::entries(m_folder).size();

    DialogWatcher watcher;
    m_messages->answerNext(true);
    m_window->findChild<QAction *>(QStringLiteral("mnuFechar"))->trigger();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Deseja Sair do Sistema?")});
    QCOMPARE(watcher.titles, made ? QStringList{QStringLiteral("Cópia de segurança diária")} : QStringList());
    QCOMPARE(TestFiles::entries(m_folder).size(), before + (made ? 1 : 0));
    if (made) {
        QCOMPARE(watcher.stopCaptions, QStringList{QStringLiteral("&Pular")});
        QVERIFY(qAbs(BackupFolder(m_folder).copies().first().made.secsTo(QDateTime::currentDateTime())) < 120);
    }
}

void TestBackupWindows::copyOnClosingSkippedWithOneClick()
{
    m_window->DBJoias.open();
    DialogWatcher watcher(DialogWatcher::OnSight::PressStop);
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("Cópia de segurança diária")});
    QCOMPARE(m_messages->texts(), QStringList());
    QCOMPARE(TestFiles::entries(m_folder), QStringList());
}

void TestBackupWindows::restoreFromTheMenu_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("confirmed") << "sim";
    QTest::newRow("answered no") << "nao";
    QTest::newRow("another desktop connected") << "outro";
}

// One step: the copy chosen is proven, the user's word is asked naming its date
// and rows, the database is replaced and kept beside, and the program works on.
// Answering no, or another desktop being connected, leaves all as it was.
void TestBackupWindows::restoreFromTheMenu()
{
    QFETCH(QString, how);
    const QString copy = QDir(m_folder).filePath(QStringLiteral("LUMAREL-2026-03-04-1815.fbk"));
    JobControl control;
    BackupJob(DatabaseAccess::of(m_window->DBJoias)).make(copy, control);
    m_db->execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (3, 'Depois')"));
    m_db->db().close();
    QString offered;
    BackupActions::chooseCopy() = [&](QWidget *, const QString &folder) {
        offered = folder;
        return copy;
    };
    std::unique_ptr<Database> desktopB;
    if (how == QLatin1String("outro"))
        desktopB = m_db->openOtherConnection();
    m_messages->answerNext(how == QLatin1String("sim"));
    m_window->DBJoias.open();

    DialogWatcher watcher;
    m_window->findChild<QAction *>(QStringLiteral("mnuRestaurar"))->trigger();
    QCOMPARE(offered, m_folder);
    QVERIFY(m_window->DBJoias.isOpen());  // connected again, whatever happened
    const QStringList beside = [&] {
        QStringList names = TestFiles::entries(QFileInfo(m_db->file()).absolutePath());
        names.removeAll(QFileInfo(m_db->file()).fileName());
        return names;
    }();
    if (how == QLatin1String("outro")) {
        QCOMPARE(m_messages->shown().size(), 1);
        QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
        QVERIFY2(m_messages->lastText().startsWith(QStringLiteral("A cópia não foi restaurada; o banco de dados continua como estava.\n\n"
                                                                  "Há 1 outra conexão aberta com o banco de dados")),
                 qPrintable(m_messages->lastText()));
        QCOMPARE(kits(m_window->DBJoias), 3);
        QCOMPARE(beside, QStringList());
        return;
    }
    QCOMPARE(watcher.titles.first(), QStringLiteral("Restaurar cópia"));
    QVERIFY(m_messages->shown().size() >= 1);
    const MessageRecorder::Shown question = m_messages->shown().first();
    QCOMPARE(question.kind, MessageBoxes::Kind::Question);
    const QString made = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(question.text.startsWith(QStringLiteral("Restaurar a cópia de %1 ").arg(made)), qPrintable(question.text));
    QVERIFY2(question.text.contains(copy) && question.text.contains(QStringLiteral("\nKIT: 2\n"))
                 && question.text.contains(QStringLiteral("\nPRODUTOS: 24\n")),
             qPrintable(question.text));
    if (how == QLatin1String("nao")) {
        QCOMPARE(m_messages->shown().size(), 1);
        QCOMPARE(kits(m_window->DBJoias), 3);
        QCOMPARE(beside, QStringList());
        return;
    }
    QCOMPARE(watcher.titles, (QStringList{QStringLiteral("Restaurar cópia"), QStringLiteral("Restaurar cópia")}));
    QCOMPARE(m_messages->shown().size(), 2);
    QCOMPARE(kits(m_window->DBJoias), 2);
    QCOMPARE(beside.size(), 1);
    QVERIFY2(beside.first().startsWith(QLatin1String("LUMAREL-antes-")), qPrintable(beside.first()));
    QVERIFY2(m_messages->lastText().endsWith(QStringLiteral("restaurada.\n\nO banco de dados anterior foi guardado em %1.")
                                                 .arg(QDir(QFileInfo(m_db->file()).absolutePath()).filePath(beside.first()))),
             qPrintable(m_messages->lastText()));
}

QTEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
