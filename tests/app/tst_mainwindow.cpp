/*
 * Drives the login dialog and the main window with keys, clicks and timers, and checks what they
 * read from config.ini, which dialogs the menu items and toolbar buttons open, when the connection
 * is reconnected and pending work committed, and how database errors are reported. MessageRecorder
 * records message boxes and answers questions, and ReportRecorder collects the reports the list
 * items produce. ModalWatcher polls for the next modal dialog, lets a test inspect it, then closes
 * it so the dialog's exec() returns. The per-test reset of the termination counter and the cleanup
 * of config.ini keep data rows independent. Two sweeping checks run on every dialog reachable from
 * the "mnu" actions and the help picture: shared mnemonic letters, and what Enter presses.
 */
#include "ButtonPanelMnemonics.h"
#include "ClassicFonts.h"
#include "MessageRecorder.h"
#include "TFUntEtiqueta.h"
#include "TFUntLogin.h"
#include "TFrmPrincipal.h"
#include "Paths.h"
#include "PeriodReports.h"
#include "Query.h"
#include "QueryStatement.h"
#include "Schema.h"
#include "ReportRecorder.h"
#include "TestDatabase.h"
#include "UpperCaseLineEdit.h"
#include "Windows.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <sys/stat.h>

// The login window and the main window, driven as a person would.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function; everything it sets up, the data folder variable
    // included, stays in force for the whole process.
    void initTestCase();
    void init();
    void cleanup();

    void loginTypesUpperCaseAndEnterMovesOn();
    void loginWrongEntry_data();
    void loginWrongEntry();
    void loginCloseBox_data();
    void loginCloseBox();
    void loginSairEndsAtOnce();

    void printerPortFromIni_data();
    void printerPortFromIni();
    void serverTimeoutFromIni_data();
    void serverTimeoutFromIni();
    void loginShownOnceAtFirstActivation_data();
    void loginShownOnceAtFirstActivation();
    void exitAsksFirst();
    void resizeKeepsHelpPictureAtTheRight();
    void reconnectsAfterTheRightWindows_data();
    void reconnectsAfterTheRightWindows();
    void reconnectErrorIsShownAndWindowStaysUsable();
    void itemsOpenTheirWindows_data();
    void itemsOpenTheirWindows();
    void labelWindowTakesThePrinterPort();
    void unreachableDatabaseSaidOnce_data();
    void unreachableDatabaseSaidOnce();
    void helpPictureOpensFeedback();
    void listItemsShowTheirReports_data();
    void listItemsShowTheirReports();
    void programEndCommitsPendingWork();
    void earlierDatabaseIsBroughtUpToDateWhenOpened();
    void periodReportReadsItsDaysByIndexOnceCounted();
    void sharedLettersGoToTheButtonPanel();
    void enterPressesOnlyTheFocusedButton();

private:
    // Lives for the whole test case; each config.ini and database file the tests make is created
    // inside it.
    QTemporaryDir m_dataDir;
    // Counts calls of the login's termination hook; init puts it back to zero before each test
    // function and each data row.
    int m_terminations = 0;
};

void TestMainWindow::initTestCase()
{
    // Installed before any window is constructed, because every test below builds windows and the
    // main window's buttons depend on the panel mnemonics.
    ClassicFonts::install();
    ButtonPanelMnemonics::install();
    // Windows built afterwards look for config.ini in the temporary folder, which is why the tests
    // write m_dataDir/config.ini and expect TFrmPrincipal to read it.
    qputenv("QUILMARK_DIR", QFile::encodeName(m_dataDir.path()));
    // The callable returned by TFUntLogin::encerrar() is replaced by a counter, so a login that
    // would end the program only bumps m_terminations and the test run goes on.
    TFUntLogin::encerrar() = [this] { ++m_terminations; };
}

// Runs before each row too, so a count left over from an earlier row never leaks into a later
// comparison.
void TestMainWindow::init() { m_terminations = 0; }

void TestMainWindow::cleanup()
{
    // Removes config.ini when it is a file or a fifo; with a folder of that name this call fails
    // and the next line is needed.
    QFile::remove(m_dataDir.filePath(QStringLiteral("config.ini")));
    // For the "<folder>" row config.ini is an empty directory; rmdir fails harmlessly when the
    // path is a file or already gone, so both removals can always run.
    QDir().rmdir(m_dataDir.filePath(QStringLiteral("config.ini")));
}

// QVERIFY inside a void helper only returns from the helper when it fails, so the calling test
// records the failure but carries on.
static void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void TestMainWindow::loginTypesUpperCaseAndEnterMovesOn()
{
    TFUntLogin login;
    showActive(login);
    // The user field must hold the focus when the dialog first becomes active, with no click
    // needed.
    QCOMPARE(login.focusWidget(), login.EDTUsu);
    QTest::keyClicks(login.EDTUsu, QStringLiteral("zizi"));
    // Lowercase letters typed into the user field come out as capitals, so the typed text and the
    // stored text differ.
    QCOMPARE(login.EDTUsu->text(), QStringLiteral("ZIZI"));
    // Return in the user field moves focus to the password instead of confirming; the Enter key
    // below does the same from the password, so both keys count.
    QTest::keyClick(login.EDTUsu, Qt::Key_Return);
    QCOMPARE(login.focusWidget(), login.EDTSenha);
    QTest::keyClicks(login.EDTSenha, QStringLiteral("ziZi"));
    // The password field also forces capitals: mixed case typed turns into four uppercase letters,
    // shown as four asterisks.
    QCOMPARE(login.EDTSenha->text(), QStringLiteral("ZIZI"));
    QCOMPARE(login.EDTSenha->echoMode(), QLineEdit::Password);
    QCOMPARE(login.EDTSenha->displayText(), QStringLiteral("****"));
    // A blank title bar: an empty title would make the window system show the program's name.
    QVERIFY(!login.windowTitle().isEmpty());
    QCOMPARE(login.windowTitle().trimmed(), QString());
    QTest::keyClick(login.EDTSenha, Qt::Key_Enter);
    QCOMPARE(login.focusWidget(), login.BBConfirmar);
    QTest::keyClick(login.BBConfirmar, Qt::Key_Return);  // a further Enter confirms
    // Accepted is reached only through the focused confirm button; the hook count below shows that
    // confirming does not end the program.
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QVERIFY(!login.isVisible());
    QCOMPARE(m_terminations, 0);
}

void TestMainWindow::loginWrongEntry_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "ZIZI" << "ZIZA";
    QTest::newRow("wrong user") << "ZOZO" << "ZIZI";
    QTest::newRow("empty fields") << "" << "";
    // A trailing blank in the user name must fail, so the comparison is done on the text exactly
    // as typed, without trimming.
    QTest::newRow("extra blank") << "ZIZI " << "ZIZI";
}

void TestMainWindow::loginWrongEntry()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    MessageRecorder messages;
    TFUntLogin login;
    showActive(login);
    login.EDTUsu->setText(user);
    login.EDTSenha->setText(password);
    login.EDTSenha->setFocus();
    // Clicked while the password still has focus, so the check that focus returns to the user
    // field below is a real move.
    QTest::mouseClick(login.BBConfirmar, Qt::LeftButton);
    // Exactly one information box per failed try, with a fixed text whatever was wrong.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário ou senha não conferem!")});
    QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Information);
    QVERIFY(login.isVisible());
    // Wrong entries are left as typed, not cleared, and focus goes back to the user field for a
    // new try.
    QCOMPARE(login.EDTUsu->text(), user);
    QCOMPARE(login.EDTSenha->text(), password);
    QCOMPARE(login.focusWidget(), login.EDTUsu);
    QCOMPARE(m_terminations, 0);
    // As many tries as wanted.
    login.EDTUsu->setText(QStringLiteral("ZIZI"));
    login.EDTSenha->setText(QStringLiteral("ZIZI"));
    QTest::mouseClick(login.BBConfirmar, Qt::LeftButton);
    QCOMPARE(login.result(), int(QDialog::Accepted));
}

void TestMainWindow::loginCloseBox_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("terminations");
    // The close box accepts silently when the entries match; when they do not, it calls the
    // termination hook once.
    QTest::newRow("right entries go on") << "ZIZI" << "ZIZI" << 0;
    QTest::newRow("wrong password ends") << "ZIZI" << "X" << 1;
    QTest::newRow("empty ends") << "" << "" << 1;
}

void TestMainWindow::loginCloseBox()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, terminations);
    MessageRecorder messages;
    TFUntLogin login;
    showActive(login);
    login.EDTUsu->setText(user);
    login.EDTSenha->setText(password);
    login.close();  // the close box
    QVERIFY(!login.isVisible());
    QCOMPARE(m_terminations, terminations);
    // Closing never shows a message, even when the entries are wrong and the program is ended.
    QVERIFY(messages.shown().isEmpty());
    // Escape is not a way out.
    TFUntLogin again;
    showActive(again);
    QTest::keyClick(&again, Qt::Key_Escape);
    // Escape, which would reject a plain QDialog, leaves this dialog open.
    QVERIFY(again.isVisible());
}

void TestMainWindow::loginSairEndsAtOnce()
{
    TFUntLogin login;
    showActive(login);
    login.EDTUsu->setText(QStringLiteral("ZIZI"));
    login.EDTSenha->setText(QStringLiteral("ZIZI"));
    // The exit button calls the termination hook once and hides the dialog without checking the
    // entries.
    QTest::mouseClick(login.BBSair, Qt::LeftButton);  // ends even with the right entries
    QCOMPARE(m_terminations, 1);
    QVERIFY(!login.isVisible());
}

void TestMainWindow::printerPortFromIni_data()
{
    QTest::addColumn<QString>("ini");  // "<fifo>" and "<folder>": config.ini is one of those
    QTest::addColumn<QString>("port");
    // A null string means no config.ini is written at all; the empty port column means "no printer
    // port".
    QTest::newRow("no file") << QString() << "";
    QTest::newRow("a pipe nobody writes to") << "<fifo>" << "";
    QTest::newRow("a folder") << "<folder>" << "";
    // Carriage-return line ends, a lowercase section and backslashes in the value are all
    // accepted, and the value is kept as written.
    QTest::newRow("share path kept verbatim") << "[config]\r\nimpressora=\\\\SERVIDOR\\ARGOX\r\n" << "\\\\SERVIDOR\\ARGOX";
    // An uppercase section, a capitalised key and blanks around '=' still match, and the value
    // comes back trimmed.
    QTest::newRow("device") << "[CONFIG]\nImpressora = /dev/usb/lp0\n" << "/dev/usb/lp0";
    // The key only counts inside the [config] section; the same key under another section is
    // ignored.
    QTest::newRow("other section") << "[email]\nimpressora=x\n" << "";
    QTest::newRow("no key") << "[config]\noutra=1\n" << "";
}

void TestMainWindow::printerPortFromIni()
{
    QFETCH(QString, ini);
    QFETCH(QString, port);
    const QString file = m_dataDir.filePath(QStringLiteral("config.ini"));
    if (ini == QLatin1String("<fifo>")) {
        // A named pipe with no writer: opening it for reading would block, so the constructor must
        // not read it that way.
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (ini == QLatin1String("<folder>")) {
        // A directory named config.ini cannot be read as a file and must simply give an empty
        // port.
        QVERIFY(QDir().mkdir(file));
    } else if (!ini.isNull()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    TFrmPrincipal w;  // never waits on the file
    QCOMPARE(w.pathimpressora, port);
    // The client name and user are fixed values set by the constructor, independent of config.ini.
    QCOMPARE(w.nomecliente, QStringLiteral("Ornavia"));
    QCOMPARE(w.usuario, QStringLiteral("ADMIN"));
    QVERIFY(!w.feitologin);
}

void TestMainWindow::serverTimeoutFromIni_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("seconds");
    // Ten seconds is the default when the file is missing, when the value is not a number and when
    // it is zero, so only a positive number overrides it.
    QTest::newRow("no file") << QString() << 10;
    QTest::newRow("given") << "[config]\r\nimpressora=COM1\r\ntempolimite=30\r\n" << 30;
    QTest::newRow("not a number") << "[config]\ntempolimite=dez\n" << 10;
    QTest::newRow("zero") << "[config]\ntempolimite=0\n" << 10;
}

void TestMainWindow::serverTimeoutFromIni()
{
    QFETCH(QString, ini);
    QFETCH(int, seconds);
    if (!ini.isNull()) {
        QFile f(m_dataDir.filePath(QStringLiteral("config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    TFrmPrincipal w;
    // The timeout is read in the constructor and handed to the DBJoias connection.
    QCOMPARE(w.DBJoias.timeout(), seconds);
}

// A config.ini that other users can read and that holds a password is said
// once, before the login, and the program goes on.
void TestMainWindow::loginShownOnceAtFirstActivation_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("exposed");
    QTest::newRow("no config.ini") << QByteArray() << false;
    QTest::newRow("a password others can read") << QByteArray("[email]\nsenha=correio\n") << true;
}

void TestMainWindow::loginShownOnceAtFirstActivation()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, exposed);
    if (!ini.isEmpty()) {
        QFile f(m_dataDir.filePath(QStringLiteral("config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        // Mode 0644: group and others can read a file that holds a password, which is the case the
        // warning is about.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    MessageRecorder messages;
    int logins = 0;
    // -1 can never equal a message count, so the comparison further down fails if no login was
    // ever answered.
    qsizetype saidBeforeLogin = -1;
    // Answers each login that appears with the right entries.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        // Only the active modal widget is looked at, so a dialog that is merely open behind
        // another one is not answered.
        auto *login = qobject_cast<TFUntLogin *>(QApplication::activeModalWidget());
        // The "answered" property stops later timer ticks from typing into the same dialog again
        // while it is closing.
        if (!login || !login->isVisible() || login->property("answered").toBool())
            return;
        login->setProperty("answered", true);
        ++logins;
        // Records how many messages had been shown when the login appeared; the test later
        // requires all of them, the warning included, to come before it.
        saidBeforeLogin = messages.shown().size();
        QTest::keyClicks(login->EDTUsu, QStringLiteral("zizi"));
        QTest::keyClicks(login->EDTSenha, QStringLiteral("zizi"));
        QTest::mouseClick(login->BBConfirmar, Qt::LeftButton);
    });
    // Started before TFrmPrincipal exists, so a login raised during construction or first
    // activation is also answered.
    answer.start(20);
    TFrmPrincipal w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Sistema para Gestão de Lumarel"));
    w.show();
    QTRY_VERIFY(w.feitologin);
    QTRY_COMPARE(logins, 1);
    // Another dialog takes activation and then gives it back; the main window's second activation
    // must not raise a second login.
    QDialog other;
    showActive(other);
    other.close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // A short pause, longer than the 20 ms answering timer, so a second login would have had time
    // to appear and be counted.
    QTest::qWait(100);
    QCOMPARE(logins, 1);
    QCOMPARE(m_terminations, 0);
    QVERIFY(w.isVisible());
    QCOMPARE(messages.shown().size(), exposed ? 1 : 0);
    QCOMPARE(saidBeforeLogin, messages.shown().size());
    if (exposed) {
        QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Warning);
        // The warning must give the exact chmod 600 command for the file in the data folder.
        QVERIFY2(messages.lastText().contains(QStringLiteral("chmod 600 ") + m_dataDir.filePath(QStringLiteral("config.ini"))),
                 qPrintable(messages.lastText()));
    }
}

void TestMainWindow::exitAsksFirst()
{
    MessageRecorder messages;
    TFrmPrincipal w;
    // Marked as logged in before the window is shown, as in the tests below that need no login
    // dialog.
    w.feitologin = true;
    showActive(w);
    auto *fechar = w.findChild<QAction *>(QStringLiteral("mnuFechar"));
    QVERIFY(fechar);
    QCOMPARE(fechar->text(), QStringLiteral("&Fechar Sistema"));
    // The menu item and the toolbar button both ask first; a No answer leaves the window open.
    messages.answerNext(false);
    fechar->trigger();
    QVERIFY(w.isVisible());
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Question);
    QCOMPARE(messages.shown().first().title, QStringLiteral("Confirmação"));
    QCOMPARE(messages.shown().first().text, QStringLiteral("Deseja Sair do Sistema?"));
    messages.answerNext(true);
    QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("TBSair")), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // The Yes answer through the toolbar button is the second question asked, so each way out asks
    // exactly once.
    QCOMPARE(messages.shown().size(), 2);
}

void TestMainWindow::resizeKeepsHelpPictureAtTheRight()
{
    TFrmPrincipal w;
    w.feitologin = true;
    // The help picture stays hidden until the window is shown and laid out.
    QVERIFY(w.ImgDuvidas->isHidden());
    showActive(w);
    for (const QSize size : {QSize(900, 600), QSize(1200, 700), QSize(640, 480)}) {
        // Clearing any maximized state first lets resize take effect on every size in the list.
        w.setWindowState(Qt::WindowNoState);
        w.resize(size);
        // Resizing is asynchronous on some window systems, so the width is polled until it
        // matches.
        QTRY_COMPARE(w.width(), size.width());
        // The x position follows the frame width, border included: with a frame 904 wide the
        // picture sits at 704 and, 180 wide, ends 20 pixels before the frame's right edge.
        QCOMPARE(w.ImgDuvidas->x(), w.frameGeometry().width() - 200);
        QCOMPARE(w.ImgDuvidas->y(), 80);
        QCOMPARE(w.ImgDuvidas->size(), QSize(180, 136));
        QVERIFY(w.ImgDuvidas->isVisible());
        QVERIFY(w.Imgfundos->isVisible());
        // The background picture fills the central widget exactly after each resize.
        QCOMPARE(w.Imgfundos->size(), w.centralWidget()->size());
    }
}

void TestMainWindow::reconnectsAfterTheRightWindows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    // Whether closing the item's window reconnects, which commits what the window left pending in
    // the shared transaction.
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("suppliers") << "mnuFornecedores" << "&Fornecedores" << true;
    QTest::newRow("kits") << "mnuVendedores" << "&Vendedores" << true;
    QTest::newRow("products") << "mnuProdutos" << "&Produtos" << true;
    QTest::newRow("purchases") << "mnuCompras" << "2 - C&ompras" << true;
    QTest::newRow("supply") << "mnuAbastecer" << "&Abastercer Vendedor" << true;
    QTest::newRow("settlement") << "mnuBaixar" << "&Baixar Vendas" << true;
    QTest::newRow("labels") << "mnuEtiquetas" << "&Etiquetas" << false;
    QTest::newRow("kit list") << "mnuRelMaletas" << "&Maletas" << false;
    QTest::newRow("supplier list") << "mnuRelFornecedores" << "&Fornecedores" << false;
    QTest::newRow("product list") << "mnuRelProdutos" << "&Produtos" << false;
    QTest::newRow("period reports") << "mnuRelMovimentacoes" << "&Movimentações" << true;
    QTest::newRow("kits' situation") << "mnuRelSituacao" << "&Situação das maletas" << true;
}

void TestMainWindow::reconnectsAfterTheRightWindows()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(bool, reconnect);
    TestDatabase t;
    TFrmPrincipal w;
    w.feitologin = true;
    // Only the connection string is set here; the first query opens the database.
    w.DBJoias.setConnectionString(t.connectionString());
    auto *item = w.findChild<QAction *>(action);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    // reconnectsAfter must give the same answer as the table for the item's object name.
    QCOMPARE(w.reconnectsAfter(action), reconnect);
    if (action == QLatin1String("mnuRelSituacao"))  // the last of the reports
        QCOMPARE(w.findChild<QMenu *>(QStringLiteral("mnuRelatorios"))->actions().last(), item);

    bool shown = false;
    // The factory replaces the real window with an empty dialog, so only the main window's
    // handling around it is tested.
    w.setWindowFactory(action, [&](TFrmPrincipal &p) {
        // The window works on the shared transaction and leaves work uncommitted.
        Query q(&p.DBJoias, &p.TransJoias);
        q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'PENDENTE')"));
        q.exec();
        auto *d = new QDialog;
        // A zero-delay timer fires only once the dialog's own event loop runs, so "shown" proves
        // the dialog was actually shown.
        QTimer::singleShot(0, d, [d, &shown] {
            shown = d->isVisible();
            d->accept();
        });
        return d;
    });
    QSignalSpy opened(&w.DBJoias, &Database::opened);
    item->trigger();
    QVERIFY(shown);
    // The window's own first query attached; the reconnection keeps the attachment.
    QCOMPARE(opened.count(), 1);
    QVERIFY(w.DBJoias.isOpen());
    // Without a reconnect the insert stays uncommitted and the transaction stays active.
    QCOMPARE(w.TransJoias.isActive(), !reconnect);  // reconnecting committed the pending work
    // A second connection sees the row only when it was committed: a count of 1 after a reconnect,
    // 0 otherwise.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from KIT")).toInt(), reconnect ? 1 : 0);
}

void TestMainWindow::reconnectErrorIsShownAndWindowStaysUsable()
{
    MessageRecorder messages;
    TFrmPrincipal w;
    w.feitologin = true;
    // A path to a file that does not exist, so the reconnection after the window closes fails.
    w.DBJoias.setConnectionString(m_dataDir.filePath(QStringLiteral("NAO-EXISTE.FDB")));
    showActive(w);
    w.setWindowFactory(QStringLiteral("mnuFornecedores"), [](TFrmPrincipal &) {
        auto *d = new QDialog;
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    w.findChild<QAction *>(QStringLiteral("mnuFornecedores"))->trigger();
    // One error box, naming the file, and the main window remains shown.
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY2(messages.lastText().contains(QStringLiteral("NAO-EXISTE.FDB")), qPrintable(messages.lastText()));
    QVERIFY(w.isVisible());
    // The failed connection must not create the database file as a side effect.
    QVERIFY(!QFile::exists(m_dataDir.filePath(QStringLiteral("NAO-EXISTE.FDB"))));
    // Items without a window yet do nothing at all.
    w.findChild<QAction *>(QStringLiteral("mnuEtiquetas"))->trigger();
    QCOMPARE(messages.shown().size(), 1);
}

// Hands the next modal window that opens to `look`, then closes it.
class ModalWatcher
{
public:
    // Polls every 10 ms and stops at the first visible modal dialog, so one watcher handles one
    // dialog; the timer is a member, so polling ends when the watcher is destroyed.
    explicit ModalWatcher(std::function<void(QDialog *)> look)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, look = std::move(look)] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            m_poll.stop();
            look(modal);
            // The close is queued so that `look` finishes first and the dialog's exec() ends from
            // its own event loop.
            QMetaObject::invokeMethod(modal, &QWidget::close, Qt::QueuedConnection);
        });
        m_poll.start(10);
    }

private:
    QTimer m_poll;
};

void TestMainWindow::itemsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("trigger");
    // The objectName the opened dialog must carry.
    QTest::addColumn<QString>("window");
    QTest::newRow("suppliers item") << "mnuFornecedores" << "TFCadFornecedores";
    QTest::newRow("kits item") << "mnuVendedores" << "TFCadVendedor";
    QTest::newRow("kits button") << "TBVendedores" << "TFCadVendedor";
    QTest::newRow("products item") << "mnuProdutos" << "TFCadProdutos";
    QTest::newRow("products button") << "TBProdutos" << "TFCadProdutos";
    QTest::newRow("purchases title") << "mnuCompras" << "TFUntCompra";
    QTest::newRow("supply item") << "mnuAbastecer" << "TFUntAbastecer";
    QTest::newRow("supply button") << "TBAbastercer" << "TFUntAbastecer";
    QTest::newRow("settlement item") << "mnuBaixar" << "TFUntBaixar";
    QTest::newRow("settlement button") << "TBBaixar" << "TFUntBaixar";
    QTest::newRow("labels item") << "mnuEtiquetas" << "TFUntEtiqueta";
    QTest::newRow("period reports item") << "mnuRelMovimentacoes" << "TFUntRelatorio";
    QTest::newRow("kits' situation item") << "mnuRelSituacao" << "TFSituacaoMaletas";
}

void TestMainWindow::itemsOpenTheirWindows()
{
    QFETCH(QString, trigger);
    QFETCH(QString, window);
    TestDatabase t;
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(t.connectionString());
    // After this, items open the dialogs named in the data rows rather than doing nothing.
    Windows::install(w);
    showActive(w);
    QString opened;
    ModalWatcher watcher([&](QDialog *modal) { opened = modal->objectName(); });
    // The trigger name is tried as an action first; a missing action falls back to the toolbar
    // button of that name.
    if (auto *action = w.findChild<QAction *>(trigger))
        action->trigger();
    else
        QTest::mouseClick(w.findChild<QToolButton *>(trigger), Qt::LeftButton);
    QCOMPARE(opened, window);
    // No modal widget left shows the watcher's close ended the dialog and the trigger returned.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::labelWindowTakesThePrinterPort()
{
    QFile ini(m_dataDir.filePath(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The labels dialog must receive exactly the port read from config.ini.
    ini.write("[config]\nimpressora=ARGOX\n");
    ini.close();
    TestDatabase t;
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(t.connectionString());
    Windows::install(w);
    showActive(w);
    QString port;
    ModalWatcher watcher([&](QDialog *modal) {
        // Any other modal that might appear is ignored, leaving the port empty and the comparison
        // failing.
        if (auto *labels = qobject_cast<TFUntEtiqueta *>(modal))
            port = labels->porta();
    });
    w.findChild<QAction *>(QStringLiteral("mnuEtiquetas"))->trigger();
    QCOMPARE(port, QStringLiteral("ARGOX"));
}

void TestMainWindow::unreachableDatabaseSaidOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Each reason text must appear in the message for its kind of failure.
    QTest::newRow("missing file") << "missing" << "o arquivo não existe";
    QTest::newRow("foreign file") << "foreign" << "o arquivo não é um banco de dados do Firebird, ou está danificado";
    QTest::newRow("another program on the file") << "taken" << "outro programa está usando o arquivo neste computador";
}

// A database that cannot be reached is said once, by the window that needs it,
// not shown as an empty list; the program stays usable.
void TestMainWindow::unreachableDatabaseSaidOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestDatabase t;
    QString path = t.file();
    QProcess other;  // another program holding the same embedded file
    if (kind == QLatin1String("missing")) {
        // A path in the data folder where no file exists.
        path = m_dataDir.filePath(QStringLiteral("SUMIU.FDB"));
    } else if (kind == QLatin1String("foreign")) {
        path = m_dataDir.filePath(QStringLiteral("FOTO.FDB"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 KiB of a single repeated byte, which is not a database file.
        f.write(QByteArray(64 * 1024, 'x'));
    } else {
        // The command-line tool attaches to the same embedded file, so the window cannot open it
        // while the tool runs.
        other.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        QVERIFY(other.waitForStarted());
        other.write("select count(*) from KIT;\n");
        // Waiting for the query's output makes sure the tool holds the file before the window
        // tries to open it.
        QVERIFY(other.waitForReadyRead(10000));
    }
    MessageRecorder messages;
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(path);
    Windows::install(w);
    showActive(w);
    int searches = 0;
    ModalWatcher watcher([&](QDialog *modal) {
        // Every key in the search opens the list again.
        auto *search = modal->findChild<QLineEdit *>(QStringLiteral("ELoc"));
        // Three keys mean three reloads of the list, yet only one message is expected below.
        for (const char *key : {"A", "N", "E"}) {
            QTest::keyClicks(search, QLatin1String(key));
            ++searches;
        }
    });
    w.findChild<QAction *>(QStringLiteral("mnuProdutos"))->trigger();
    QCOMPARE(searches, 3);
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Error);
    const QString text = messages.lastText();
    // The message starts with the path and the reason, then carries the database engine's own
    // text.
    QVERIFY2(text.startsWith(QStringLiteral("Não foi possível abrir o banco de dados %1: %2.").arg(path, reason)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Mensagem do Firebird:\n")), qPrintable(text));
    QVERIFY(w.isVisible());

    // Once the database is there, the next window works without a word.
    if (other.state() != QProcess::NotRunning) {
        other.write("quit;\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
    }
    // Pointing the same connection at the good file must let it open on the next window without
    // any message.
    w.DBJoias.setConnectionString(t.file());
    messages.clear();
    // The no-op watcher only closes the suppliers dialog so that the trigger returns.
    ModalWatcher again([](QDialog *) {});
    w.findChild<QAction *>(QStringLiteral("mnuFornecedores"))->trigger();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
    QVERIFY(w.DBJoias.isOpen());
}

void TestMainWindow::helpPictureOpensFeedback()
{
    TFrmPrincipal w;
    w.feitologin = true;
    Windows::install(w);
    showActive(w);
    QStringList fields;
    ModalWatcher watcher([&](QDialog *modal) {
        // The dialog's name comes first in the list, then the three fields in order.
        fields << modal->objectName();
        for (const char *name : {"ESistema", "ECliente", "EUser"})
            fields << modal->findChild<QLineEdit *>(QLatin1String(name))->text();
    });
    QTest::mouseClick(w.ImgDuvidas, Qt::LeftButton);
    // The feedback dialog arrives filled with the system name, the client name and the user from
    // the main window.
    QCOMPARE(fields, (QStringList{QStringLiteral("TFDuvidas"), QStringLiteral("Sistema Quilmark para Lumarel"),
                                  QStringLiteral("Ornavia"), QStringLiteral("ADMIN")}));
}

void TestMainWindow::listItemsShowTheirReports_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("kits") << "mnuRelMaletas" << "Relatório de maletas";
    QTest::newRow("suppliers") << "mnuRelFornecedores" << "Relatório de fornecedor";
    QTest::newRow("products") << "mnuRelProdutos" << "Relatório de produtos";
}

void TestMainWindow::listItemsShowTheirReports()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    TestDatabase t;
    // Captures the reports the list items produce, with their titles and pages.
    ReportRecorder viewer;
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(t.connectionString());
    Windows::install(w);
    QSignalSpy opened(&w.DBJoias, &Database::opened);
    w.findChild<QAction *>(action)->trigger();
    QCOMPARE(viewer.titles, QStringList{title});
    QCOMPARE(viewer.shown.first().pageCount(), 1);  // no rows: one blank page
    QCOMPARE(opened.count(), 1);    // connected by the list's query, not reconnected
    // The list's query stays open after the report has been produced.
    QVERIFY(w.listas.QRelatorio.isActive());
}

// The first opening of a database of an earlier version builds the word index
// of the product search, which its trigger then keeps.
void TestMainWindow::earlierDatabaseIsBroughtUpToDateWhenOpened()
{
    // A file of its own in the data folder, deleted at the end of the test.
    const QString file = m_dataDir.filePath(QStringLiteral("ANTIGO.FDB"));
    Database::create(file, TestDatabase::user(), TestDatabase::password());
    {
        Database old;
        old.setConnectionString(file);
        old.setCredentials(TestDatabase::user(), TestDatabase::password());
        Schema::createTables(old);
        Transaction tr(&old);
        Query q(&old, &tr);
        // A two-word description, which later gives two rows in the word index.
        q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (1, 'ANEL PRATA')"));
        q.exec();
        tr.commit();
        // createTables leaves the database at an earlier schema, which is what the window must
        // upgrade.
        QVERIFY(!Schema::isCurrent(old));
    }
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(file);
    Query q(&w.DBJoias, &w.TransJoias);
    q.setSql(QStringLiteral("select count(*) from PRODUTOS_PALAVRAS where PRO_CODIGO = 1"));
    q.open();  // the first query opens the database
    // Opening the database built the word index for the existing product: two words, two rows.
    QCOMPARE(q.value(0, 0).toInt(), 2);
    QVERIFY(Schema::isCurrent(w.DBJoias));
    // Inserted after the upgrade, so the trigger, not the upgrade, adds its words.
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (2, 'BRINCO PRATA')"));
    q.exec();
    q.setSql(QStringLiteral("select count(*) from PRODUTOS_PALAVRAS where PALAVRA = 'PRATA'"));
    q.open();
    // The shared word now has one row per product: one from the upgrade and one from the trigger.
    QCOMPARE(q.value(0, 0).toInt(), 2);
    w.TransJoias.commit();
    // Closed before removal, since the file is still attached.
    w.DBJoias.close();
    QFile::remove(file);
}

// Indexes made on empty tables have no statistics, and with them the engine
// read every purchase item for a purchases report of one day; the program has
// them counted: through a server when it opens the database, on the embedded
// engine when it closes. Either way the next opening reads the day by index.
void TestMainWindow::periodReportReadsItsDaysByIndexOnceCounted()
{
    TestDatabase t;
    // 20,000 purchases of 3 items over a year, as a few years of a shop's:
    // about as many as the engine then reads in the items' own order.
    t.execute({QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ACME')"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (1, 'ANEL')"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (2, 'BRINCO')"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (3, 'COLAR')")});
    QueryStatement::executeForNumber(
        t.db(), t.tr(),
        "EXECUTE BLOCK RETURNS (I INTEGER) AS BEGIN I = 1;"
        "  WHILE (I <= 20000) DO BEGIN"
        "    INSERT INTO COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO)"
        "      VALUES (:I, DATEADD(MOD(:I, 365) DAY TO CAST('2025-01-01' AS TIMESTAMP)), 40, 1);"
        "    INSERT INTO COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) SELECT :I, PRO_CODIGO, 1, 10 FROM PRODUTOS;"
        "    I = I + 1;"
        "  END "
        "  SUSPEND; "
        "END");
    // Committed so that the next attachment sees the rows.
    t.tr().commit();
    {
        // Opening and closing on the embedded engine is when the program counts the statistics;
        // this window exists only for that.
        TFrmPrincipal before;
        before.feitologin = true;
        before.DBJoias.setConnectionString(t.connectionString());
        before.DBJoias.open();
        before.close();
    }
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(t.connectionString());
    PeriodReports reports(&w.DBJoias, &w.TransJoias);
    // 1 March is 59 days after 1 January, so it matches I = 59 + 365k up to 20,000, k from 0 to
    // 54: 55 purchases, and 3 items each give 165 rows.
    const QDate day(2025, 3, 1);
    Query &purchases = reports.QCompra;
    reports.open(PeriodReports::Kind::Compras, day, day);  // the first query opens the database
    purchases.fetchAll();
    QCOMPARE(purchases.rowCount(), 165);  // the 55 purchases of that day of each year
    // What this attachment has read of the items, seen from a transaction of its own.
    Transaction look(&w.DBJoias);
    Query reads(&w.DBJoias, &look);
    // The monitoring tables give this attachment's sequential and indexed reads of the items
    // table.
    reads.setSql(QStringLiteral("select r.MON$RECORD_SEQ_READS, r.MON$RECORD_IDX_READS from MON$ATTACHMENTS a"
                                " join MON$TABLE_STATS s on s.MON$STAT_ID = a.MON$STAT_ID"
                                " join MON$RECORD_STATS r on r.MON$STAT_ID = s.MON$RECORD_STAT_ID"
                                " where a.MON$ATTACHMENT_ID = current_connection and s.MON$TABLE_NAME = 'COMPRAS_PRO'"));
    reads.open();
    QCOMPARE(reads.rowCount(), 1);
    QCOMPARE(reads.value(0, 0).toLongLong(), 0);  // none read in the table's order
    QCOMPARE(reads.value(0, 1).toLongLong(), 165);  // the day's, by their purchase's index
    // The monitoring snapshot is fixed for the transaction; committing ends it.
    look.commit();
}

void TestMainWindow::programEndCommitsPendingWork()
{
    TestDatabase t;
    ReportRecorder viewer;
    {
        TFrmPrincipal w;
        w.feitologin = true;
        Windows::install(w);
        w.DBJoias.setConnectionString(t.connectionString());
        Query q(&w.DBJoias, &w.TransJoias);  // a purchase window's save, not committed
        q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (9, 'AO SAIR')"));
        q.exec();
        w.listas.printKits(&w);  // with the list's query still open
        // The work is still pending when the window is destroyed at the end of the block.
        QVERIFY(w.TransJoias.isActive());
    }
    // Seen from another connection, the row exists, so destroying the main window committed the
    // pending insert.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO = 9")).toString(),
             QStringLiteral("AO SAIR"));
}

// What is wrong with the letters a window's buttons mark: every letter that two
// shown buttons mark must belong to exactly one button of the button panel, and
// Alt with it must press that button even while all of them are enabled.
static QStringList letterClashes(QWidget *window)
{
    // Keyed by the mnemonic's text, so the buttons that share a letter end up in one list.
    QMap<QString, QList<QAbstractButton *>> byLetter;
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // Taken from the '&' in the button's text; a text without one gives an empty sequence.
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        // Only buttons of this window itself count, shown or showable, and with a mnemonic;
        // buttons of child windows are left out.
        if (button->window() == window && button->isVisibleTo(window) && !key.isEmpty())
            byLetter[key.toString()].append(button);
    }
    QStringList problems;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        const QList<QAbstractButton *> &sharing = it.value();
        // A letter used by a single button cannot clash.
        if (sharing.size() < 2)
            continue;
        QStringList names;
        QList<QAbstractButton *> onPanel;
        for (QAbstractButton *button : sharing) {
            names << button->objectName();
            if (ButtonPanelMnemonics::onButtonPanel(button))
                onPanel << button;
        }
        const QString where = QStringLiteral("%1, %2 (%3)").arg(window->objectName(), it.key(), names.join(QLatin1Char(' ')));
        // Zero or several panel buttons among the sharers is a problem, and pressing is not tried.
        if (onPanel.size() != 1) {
            problems << where + QStringLiteral(": %1 of them on the button panel, one wanted").arg(onPanel.size());
            continue;
        }
        // All enabled at once; a pressed button's click is held back so that no handler runs.
        QList<bool> wasEnabled;
        QAbstractButton *pressed = nullptr;
        QList<QMetaObject::Connection> watches;
        for (QAbstractButton *button : sharing) {
            wasEnabled << button->isEnabled();
            button->setEnabled(true);
            // On press, the button's signals are blocked, so released and clicked reach no handler
            // and nothing is saved or deleted.
            watches << QObject::connect(button, &QAbstractButton::pressed, button, [&pressed, button] {
                pressed = button;
                button->blockSignals(true);
            });
        }
        window->activateWindow();
        // A window that does not activate is recorded, but the key is still sent.
        if (!QTest::qWaitForWindowActive(window))
            problems << where + QStringLiteral(": the window did not become active");
        // The mnemonic sequence already includes Alt, so it presses the letter as a person would.
        QTest::keySequence(window, QKeySequence(it.key()));
        // Waits up to one second for some button to go down and come back up.
        const bool released = QTest::qWaitFor([&] { return pressed && !pressed->isDown(); }, 1000);
        if (!released || pressed != onPanel.first())
            problems << where + QStringLiteral(": pressed %1").arg(pressed ? pressed->objectName() : QStringLiteral("none"));
        // Each sharer gets its signals unblocked and its former enabled state back, whichever one
        // was pressed.
        for (qsizetype i = 0; i < sharing.size(); ++i) {
            QObject::disconnect(watches[i]);
            sharing[i]->blockSignals(false);
            sharing[i]->setEnabled(wasEnabled[i]);
        }
    }
    return problems;
}

// Runs a check on every window the main window opens, through every menu item
// and the feedback picture, so a window wired in later is checked the day it is
// wired; returns what the check found, and which windows opened.
static QStringList checkEveryWindow(const std::function<QStringList(QDialog *)> &check, QStringList *opened)
{
    // A fresh database per sweep, with two rows in some tables.
    TestDatabase t;
    // Rows to move through: a navigator's buttons are enabled.
    t.execute({QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ALFA')"),
               QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (2, 'BETA')"),
               QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA ANA')"),
               QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'MALETA BIA')")});
    // Messages and reports are recorded, so items that show them do not stop the sweep.
    MessageRecorder messages;
    ReportRecorder viewer;
    TFrmPrincipal w;
    w.feitologin = true;
    w.DBJoias.setConnectionString(t.connectionString());
    Windows::install(w);
    showActive(w);
    QStringList problems;
    // Every dialog that opens is named in *opened, and its problems are added to the list.
    const auto look = [&](QDialog *window) {
        *opened << window->objectName();
        problems << check(window);
    };
    const auto actions = w.findChildren<QAction *>();
    for (QAction *action : actions) {
        // The exit item is skipped, since it would ask to close the main window.
        if (!action->objectName().startsWith(QLatin1String("mnu")) || action->objectName() == QLatin1String("mnuFechar"))
            continue;
        // A new watcher per action, destroyed at the end of the iteration, so an item that opens
        // no dialog leaves nothing behind for the next one.
        ModalWatcher watcher(look);
        action->trigger();
    }
    {
        // The help picture opens the feedback dialog, which no menu item does.
        ModalWatcher watcher(look);
        QTest::mouseClick(w.ImgDuvidas, Qt::LeftButton);
    }
    return problems;
}

void TestMainWindow::sharedLettersGoToTheButtonPanel()
{
    QStringList opened;
    QStringList problems = checkEveryWindow(letterClashes, &opened);
    // The login dialog is not reached from the main window, so it is checked directly.
    TFUntLogin login;
    showActive(login);
    problems << letterClashes(&login);

    // Each listed dialog must have opened, so a sweep that silently reaches fewer windows fails.
    for (const char *window : {"TFCadFornecedores", "TFCadVendedor", "TFCadProdutos", "TFUntCompra", "TFUntAbastecer",
                               "TFUntBaixar", "TFUntRelatorio", "TFSituacaoMaletas", "TFDuvidas"})
        QVERIFY2(opened.contains(QLatin1String(window)), qPrintable(opened.join(QLatin1Char(' '))));
    // All clashes are reported together, one per line.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Enter on a focused button presses that button, which shows its focus ring;
// Enter in any other control of a window presses no button (a default button
// would save, delete, settle or print by a slip). The buttons pressed are
// noted as "window/button".
static QStringList pressedByEnter;
// Enables every button and watches its press like letterClashes, then tries Enter first on each
// focusable button, then on every other focusable control.
static QStringList enterPressesOnlyTheFocused(QDialog *window)
{
    const auto buttons = window->findChildren<QAbstractButton *>();
    QAbstractButton *pressed = nullptr;
    QList<QMetaObject::Connection> watches;
    QList<bool> wasEnabled;
    for (QAbstractButton *button : buttons) {
        wasEnabled << button->isEnabled();
        button->setEnabled(true);
        watches << QObject::connect(button, &QAbstractButton::pressed, button, [&pressed, button] {
            pressed = button;
            button->blockSignals(true);  // its handler is held back
        });
    }
    // Releases the pressed button and unblocks it, so the next key starts from a clean state.
    const auto letGo = [&pressed] {
        if (pressed) {
            pressed->blockSignals(false);
            pressed->setDown(false);
        }
    };
    QStringList problems;
    window->activateWindow();
    // Waits with qWaitFor's default timeout for this exact window to be the active one.
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
        problems << window->objectName() + QStringLiteral(": the window did not become active");
    for (QAbstractButton *button : buttons) {
        // A navigator keeps the buttons that lead nowhere disabled.
        if (button->window() != window || !button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus)
            || (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button)))
            continue;
        // The focus ring is detected by comparing images of the button without and with focus;
        // identical pixels mean no visible focus.
        button->clearFocus();
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        if (button->grab().toImage() == unfocused)
            problems << QStringLiteral("%1: %2 shows no focus").arg(window->objectName(), button->objectName());
        pressed = nullptr;
        QTest::keyClick(button, Qt::Key_Return);
        // Lets the key events be processed before the press is checked.
        QTest::qWait(1);
        if (pressed == button)
            pressedByEnter << window->objectName() + QLatin1Char('/') + button->objectName();
        else
            problems << QStringLiteral("%1: Enter on %2 pressed %3")
                            .arg(window->objectName(), button->objectName(), pressed ? pressed->objectName() : QStringLiteral("nothing"));
        letGo();
    }
    // Every widget of the window; buttons were already checked above.
    const auto controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Controls with a focus proxy are skipped, since focus lands on the proxy, which is
        // checked on its own.
        if (control->window() != window || !control->isVisible() || !control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus)
            || qobject_cast<QAbstractButton *>(control) || control->focusProxy())
            continue;
        control->setFocus(Qt::TabFocusReason);
        pressed = nullptr;
        // setFocus may place focus on a child, so the key goes to whatever widget really holds the
        // focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : control, Qt::Key_Return);
        QTest::qWait(1);
        if (pressed)
            problems << QStringLiteral("%1: Enter in %2 pressed %3").arg(window->objectName(), control->objectName(), pressed->objectName());
        letGo();
    }
    // Every button's connection is removed, its signals unblocked and its former enabled state
    // restored.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QObject::disconnect(watches[i]);
        buttons[i]->blockSignals(false);
        buttons[i]->setEnabled(wasEnabled[i]);
    }
    return problems;
}

void TestMainWindow::enterPressesOnlyTheFocusedButton()
{
    QStringList opened;
    // The list is static, so it is cleared before each run of the sweep.
    pressedByEnter.clear();
    // Each dialog the sweep opens goes through the Enter check.
    const QStringList problems = checkEveryWindow(enterPressesOnlyTheFocused, &opened);
    for (const char *window : {"TFCadFornecedores", "TFCadVendedor", "TFCadProdutos", "TFUntCompra", "TFUntAbastecer",
                               "TFUntBaixar", "TFUntEtiqueta", "TFUntRelatorio", "TFDuvidas"})
        QVERIFY2(opened.contains(QLatin1String(window)), qPrintable(opened.join(QLatin1Char(' '))));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Among them the buttons beside the fields, a navigator's and the panels'.
    for (const char *button : {"TFUntCompra/BBConfPro", "TFUntCompra/BBNovo", "TFUntAbastecer/BBConfPro", "TFUntBaixar/BBConfPro",
                               "TFUntEtiqueta/BBConfPro", "TFCadFornecedores/Next", "TFCadProdutos/btnEscolherFoto",
                               "TFUntRelatorio/BBGerar", "TFDuvidas/BBEmail"})
        QVERIFY2(pressedByEnter.contains(QLatin1String(button)), button);
}

// Builds the application object the widgets need and runs the private slots, each with its data
// rows.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
