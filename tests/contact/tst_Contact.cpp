/*
 * Drives the feedback window (TFDuvidas) and the sending window (TFEnviarMail) through Qt Test
 * against a local SmtpTestServer, checking layout, placeholder behaviour, progress steps,
 * delivered mail and failure texts. initTestCase points QUILMARK_DIR at a temporary directory, and
 * each test that needs settings rewrites config.ini there through writeConfig before building a
 * window. sendFromWindow fills and submits the feedback form, while runSendingWindow runs the
 * sending window modally and records every gauge step. Message boxes are collected by a
 * MessageRecorder and compared as text, and the server's JSON records show what was delivered.
 */
#include "MessageRecorder.h"
#include "SmtpTestServer.h"
#include "TFDuvidas.h"
#include "TFEnviarMail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Tls = SmtpTestServer::Tls;

namespace {

// The message box texts after a send; compared whole with recorder.texts(), so a changed word or
// line break fails every sending test.
const QString kSent = QStringLiteral("Seu e-mail foi enviado com Sucesso\nAgradecemos sua opinião, logo entraremos em contato");
const QString kNotSent = QStringLiteral("E-Mail não enviado !!!");

// Looks up a control by object name and aborts the whole run, not just the current test, when it
// is missing, so a renamed control stops the suite at once.
template<typename T>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// What the sending window went through: every gauge value and the label at each.
struct Progress
{
    // Every value the gauge took, in order, including repeats.
    QList<int> gauge;
    // The label text at the moment of each gauge value, one entry per entry in gauge.
    QStringList labels;
    // Wall time of the modal run, from exec until the window closes.
    qint64 elapsedMs = 0;
};

Progress runSendingWindow(TFEnviarMail &window)
{
    Progress progress;
    QProgressBar *gauge = child<QProgressBar>(&window, "Gauge1");
    QLabel *label = child<QLabel>(&window, "Label1");
    // Connected before exec so the very first step is recorded; the lambda reads the label at each
    // change, which is how labels.value(0) shows the text painted before the first step.
    QObject::connect(gauge, &QProgressBar::valueChanged, [&](int value) {
        progress.gauge << value;
        progress.labels << label->text();
    });
    // The window is the timer's context, so the shot is dropped if the window goes away first.
    QTimer::singleShot(30000, &window, &QDialog::reject);  // a hang fails on the time, not the suite
    QElapsedTimer clock;
    clock.start();
    // Blocks in a nested event loop until the window closes itself or the reject above fires after
    // 30 s.
    window.exec();
    progress.elapsedMs = clock.elapsed();
    return progress;
}

// A fixed-size dialog with the close box as its only title-bar button.
void checkFixedWithCloseBoxOnly(const QWidget &window)
{
    // Equal minimum and maximum sizes are what makes the dialog impossible to resize.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    // Neither the minimize/maximize nor the context-help hint may be set.
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
}

QStringList bodyLines(const QJsonObject &mail)
{
    // Split on '\n' alone, so a body ending in a line break yields a final empty string, which
    // sendsFeedback counts on.
    return mail.value("body").toString().split(QLatin1Char('\n'));
}

}  // namespace

class ContactTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendingWindowAtRest();
    void sendingWindowProgress_data();
    void sendingWindowProgress();
    void staysResponsiveWhileWaiting();
    void feedbackWindowAtStart();
    void feedbackWindowLayout();
    void placeholderRules_data();
    void placeholderRules();
    void deactivatingTheWindowIsNotLeavingTheMemo();
    void keysInTheMemo_data();
    void keysInTheMemo();
    void sendsFeedback_data();
    void sendsFeedback();
    void mailSettingsFromConfig_data();
    void mailSettingsFromConfig();
    void failureTexts_data();
    void failureTexts();

private:
    void writeConfig(const QStringList &emailLines);
    // Opens the feedback window as the main window does, picks the kind, writes
    // the memo (null: left untouched) and clicks "Enviar". A sent message resets
    // the form; one that was not sent stays as the user wrote it.
    void sendFromWindow(const char *kind, const QString &memo, bool sent, qint64 *elapsedMs = nullptr);

    // Holds config.ini for the whole run; each writeConfig overwrites the file from the previous
    // test.
    QTemporaryDir m_dataDir;
};

void ContactTest::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    // Set once, before any window is built, so each window created later sees the directory
    // writeConfig writes into.
    qputenv("QUILMARK_DIR", m_dataDir.path().toUtf8());
}

void ContactTest::writeConfig(const QStringList &emailLines)
{
    QFile file(m_dataDir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The [config] section is always written with CRLF line ends; only the [email] section varies.
    file.write("[config]\r\nimpressora=COM1\r\n");
    // An empty list leaves out the [email] section entirely, which is how "no email section" is
    // produced.
    if (!emailLines.isEmpty())
        file.write("[email]\r\n" + emailLines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

void ContactTest::sendFromWindow(const char *kind, const QString &memo, bool sent, qint64 *elapsedMs)
{
    TFDuvidas window;
    window.nomesistema = QStringLiteral("Sistema Quilmark para Lumarel");
    window.cliente = QStringLiteral("Ornavia");
    window.user = QStringLiteral("ADMIN");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRadioButton *choice = child<QRadioButton>(&window, kind);
    // Clicked at x = 8, vertically centred, so the click lands on the indicator and not only on
    // the caption.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));  // on the round mark
    QVERIFY(choice->isChecked());
    QPlainTextEdit *text = child<QPlainTextEdit>(&window, "Memo");
    // A null memo leaves the placeholder as the window set it; focus comes first so the focus-in
    // rule runs on the placeholder before the real text goes in, and the text is not altered when
    // focus leaves.
    if (!memo.isNull()) {
        text->setFocus();
        text->setPlainText(memo);
    }
    QElapsedTimer clock;
    clock.start();
    // The click runs the whole send, so the elapsed time below covers every attempt and the
    // outcome message box.
    QTest::mouseClick(child<QPushButton>(&window, "BBEmail"), Qt::LeftButton);
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    // A sent message resets the form: the first kind is checked again and the memo shows the
    // placeholder.
    if (sent) {
        QVERIFY(child<QRadioButton>(&window, "RBSugestao")->isChecked());
        QCOMPARE(text->toPlainText(), QStringLiteral("Digite aqui..."));
    } else {
        // On failure the chosen kind and the memo text stay, placeholder included when the memo
        // was untouched.
        QVERIFY(choice->isChecked());
        QCOMPARE(text->toPlainText(), memo.isNull() ? QStringLiteral("Digite aqui...") : memo);
    }
}

void ContactTest::sendingWindowAtRest()
{
    // Started only so connections() can prove nothing reached it.
    SmtpTestServer server;
    TFEnviarMail window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Enviando E-mail"));
    checkFixedWithCloseBoxOnly(window);
    QLabel *label = child<QLabel>(&window, "Label1");
    QCOMPARE(label->text(), QStringLiteral("Enviar E-Mail"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->backgroundRole(), QPalette::ToolTipBase);
    QProgressBar *gauge = child<QProgressBar>(&window, "Gauge1");
    QCOMPARE(gauge->value(), 0);
    QCOMPARE(gauge->maximum(), 100);
    QVERIFY(gauge->isTextVisible());
    QTimer *timer = child<QTimer>(&window, "Timer1");
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isActive());
    QVERIFY(!window.enviou);

    // The instance made at start-up stays hidden and sends nothing.
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.portText();
    window.ACBrMail->setSettings(settings);
    window.ACBrMail->setMessage({QStringLiteral("loja@lumarel.com.br"), {}, QStringLiteral("suporte@quilmark.com.br"),
                                 QStringLiteral("CRM Quilmark "), QStringLiteral("x")});
    // Gives any send started by setSettings or setMessage 200 ms to reach the server; zero
    // connections and a still gauge mean neither call sends on its own.
    QTest::qWait(200);
    QCOMPARE(server.connections(), 0);
    QCOMPARE(gauge->value(), 0);
}

void ContactTest::sendingWindowProgress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("rcptReply");
    // The exact order of gauge values, compared whole: an extra, missing or repeated step fails
    // the row. Successful rows end at 100, failed ones at 0.
    QTest::addColumn<QList<int>>("gauge");
    QTest::addColumn<bool>("sent");

    QTest::newRow("delivered") << "127.0.0.1" << QString() << QList<int>{1, 2, 3, 4, 5, 9, 10, 11, 100} << true;
    QTest::newRow("recipient refused") << "127.0.0.1" << "550 5.1.1 Mailbox unavailable"
                                       << QList<int>{1, 2, 3, 4, 5, 10, 12, 0} << false;
    // An empty host gives only two steps, with no connection attempted.
    QTest::newRow("no server configured") << QString() << QString() << QList<int>{12, 0} << false;
}

void ContactTest::sendingWindowProgress()
{
    QFETCH(QString, host);
    QFETCH(QString, rcptReply);
    QFETCH(QList<int>, gauge);
    QFETCH(bool, sent);

    // Fields in order: no TLS, no login, the RCPT reply to force, not silent.
    SmtpTestServer server({Tls::None, {}, rcptReply, false});
    TFEnviarMail window;
    // Starts from the window's own settings, so only host and port differ from its defaults.
    SmtpSettings settings = window.ACBrMail->settings();
    settings.host = host;
    settings.port = server.portText();
    window.ACBrMail->setSettings(settings);
    window.ACBrMail->setMessage({QStringLiteral("loja@lumarel.com.br"), QStringLiteral("Lumarel"),
                                 QStringLiteral("suporte@quilmark.com.br"), QStringLiteral("CRM Quilmark "),
                                 QStringLiteral("Olá\n")});
    const Progress progress = runSendingWindow(window);

    QCOMPARE(progress.gauge, gauge);
    // The text of the wait is painted before the first step.
    QCOMPARE(progress.labels.value(0), QStringLiteral("Enviando E-mail, Aguarde"));
    QCOMPARE(child<QLabel>(&window, "Label1")->text(),
             sent ? QStringLiteral("E-mail enviado com Sucesso !!!") : QStringLiteral("Falha no envio, E-Mail NÃO enviado !!!"));
    QCOMPARE(window.enviou, sent);
    QCOMPARE(server.messages().size(), sent ? 1 : 0);
    // The outcome stays on screen for one second, then the window closes itself.
    QVERIFY2(progress.elapsedMs >= 1000 && progress.elapsedMs < 5000, qPrintable(QString::number(progress.elapsedMs)));
    QVERIFY(!window.isVisible());
    // The timer must be stopped after closing, or it would keep firing on a hidden window.
    QVERIFY(!child<QTimer>(&window, "Timer1")->isActive());
}

void ContactTest::staysResponsiveWhileWaiting()
{
    // A silent server accepts connections but never answers, so each attempt ends only by the
    // one-second timeout set below.
    SmtpTestServer server({Tls::None, {}, {}, true});
    TFEnviarMail window;
    SmtpSettings settings = window.ACBrMail->settings();
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.portText();
    settings.timeoutSeconds = 1;
    window.ACBrMail->setSettings(settings);
    window.ACBrMail->setMessage({QStringLiteral("loja@lumarel.com.br"), {}, QStringLiteral("suporte@quilmark.com.br"),
                                 QStringLiteral("CRM Quilmark "), QStringLiteral("x")});
    // Ticks of a timer stand for the paint events the window lets through.
    int ticks = 0;
    // Stays -1 if the gauge never reaches SmtpSender::Failed, which then fails the tick check.
    int ticksWhileSending = -1;
    QTimer ticker;
    // Precise, so ticks track 100 ms steps closely enough to count against the send time.
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(child<QProgressBar>(&window, "Gauge1"), &QProgressBar::valueChanged, [&](int value) {
        // Records how many ticks had passed when the failure step arrived, that is, while the
        // three attempts ran.
        if (value == SmtpSender::Failed)
            ticksWhileSending = ticks;
    });
    ticker.start(100);
    const Progress progress = runSendingWindow(window);

    // Three connections mean three attempts before giving up.
    QCOMPARE(server.connections(), 3);
    // At most 7500 ms: two seconds for each of three attempts plus 1.5 s for the outcome display.
    QVERIFY2(progress.elapsedMs < 3 * 2000 + 1500, qPrintable(QString::number(progress.elapsedMs)));
    // Three attempts of a second: some thirty ticks, far more than the steps alone would allow.
    QVERIFY2(ticksWhileSending >= 15, qPrintable(QString::number(ticksWhileSending)));
}

void ContactTest::feedbackWindowAtStart()
{
    // No [email] section; only the visible form is checked here.
    writeConfig({});
    TFDuvidas window;
    // The window starts with all three fields empty; the values shown come from what is assigned
    // before show().
    QVERIFY(window.nomesistema.isEmpty() && window.cliente.isEmpty() && window.user.isEmpty());
    window.nomesistema = QStringLiteral("Sistema Quilmark para Lumarel");
    window.cliente = QStringLiteral("Ornavia");
    window.user = QStringLiteral("ADMIN");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A blank title bar: an empty title would make the window system show the program's name.
    QVERIFY(!window.windowTitle().isEmpty());
    // The title is made of blanks only: non-empty for the window system, empty once trimmed.
    QCOMPARE(window.windowTitle().trimmed(), QString());
    checkFixedWithCloseBoxOnly(window);
    QCOMPARE(window.font().family(), QStringLiteral("Arial"));
    QCOMPARE(window.font().pointSize(), 10);
    // Each entry pairs a read-only edit with its caption label and the text both should show.
    const struct
    {
        const char *edit;
        const char *label;
        QString caption;
        QString value;
    } fields[] = {
        {"ESistema", "Sistema", QStringLiteral("Sistema"), QStringLiteral("Sistema Quilmark para Lumarel")},
        {"ECliente", "Label1", QStringLiteral("Cliente"), QStringLiteral("Ornavia")},
        {"EUser", "Label2", QStringLiteral("Usuário"), QStringLiteral("ADMIN")},
        {"EData", "Label3", QStringLiteral("Data"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))},
    };
    for (const auto &field : fields) {
        QCOMPARE(child<QLabel>(&window, field.label)->text(), field.caption);
        QLineEdit *edit = child<QLineEdit>(&window, field.edit);
        QCOMPARE(edit->text(), field.value);
        // Disabled as well as read-only, so the fields can be neither edited nor focused.
        QVERIFY(!edit->isEnabled());
        QVERIFY(edit->isReadOnly());
    }
    const QStringList kinds{"RBSugestao", "RBDuvidas", "RBReclamacoes", "RBOutros"};
    const QStringList captions{QStringLiteral("Sugestões para Melhoria"), QStringLiteral("Dúvidas"),
                               QStringLiteral("Reclamações"), QStringLiteral("Outros")};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        QRadioButton *kind = child<QRadioButton>(&window, kinds.at(i).toLatin1().constData());
        QCOMPARE(kind->text(), captions.at(i));
        // Only the first kind starts checked.
        QCOMPARE(kind->isChecked(), i == 0);
    }
    QCOMPARE(child<QLabel>(&window, "Label4")->text(), QStringLiteral("Digite seu texto"));
    QPlainTextEdit *memo = child<QPlainTextEdit>(&window, "Memo");
    QCOMPARE(memo->toPlainText(), QStringLiteral("Digite aqui..."));
    QVERIFY(memo->font().italic());
    QCOMPARE(child<QPushButton>(&window, "BBEmail")->text(), QStringLiteral("Enviar"));
    // The & marks R as the button's mnemonic, so the stored text keeps it.
    QCOMPARE(child<QPushButton>(&window, "bbSair")->text(), QStringLiteral("Sai&r"));
    QLabel *banner = child<QLabel>(&window, "ImgDuvidas");
    QVERIFY(!banner->pixmap().isNull());
    // The banner shows a picture and a hand cursor over it.
    QCOMPARE(banner->cursor().shape(), Qt::PointingHandCursor);

    // Leaving through the exit button must hide the window.
    QTest::mouseClick(child<QPushButton>(&window, "bbSair"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// No two controls touch: labels stand apart from their fields, the buttons from
// each other and from the memo, the caption of the memo above it.
void ContactTest::feedbackWindowLayout()
{
    writeConfig({});
    TFDuvidas window;
    // A long user value shown in its field; the checks below must still find no two controls
    // touching.
    window.user = QStringLiteral("ADMINISTRADOR DO SISTEMA");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const char *names[] = {"ImgDuvidas", "Sistema", "ESistema", "Label1", "ECliente", "Label2", "EUser", "Label3",
                           "EData", "RBSugestao", "RBDuvidas", "RBReclamacoes", "RBOutros", "Label4", "Memo",
                           "BBEmail", "bbSair"};
    QList<QPair<QString, QRect>> placed;
    for (const char *name : names) {
        QWidget *control = child<QWidget>(&window, name);
        QVERIFY2(control->isVisible(), name);
        // Each rectangle is mapped into window coordinates so controls inside different containers
        // can be compared.
        placed.append({QLatin1String(name), QRect(control->mapTo(&window, QPoint(0, 0)), control->size())});
        // Every control must lie wholly inside the window's client area.
        QVERIFY2(window.rect().contains(placed.last().second), name);
    }
    // The texts fit their labels and buttons whole.
    for (const char *name : {"Sistema", "Label1", "Label2", "Label3", "Label4"}) {
        QLabel *caption = child<QLabel>(&window, name);
        // The text's pixel width must fit the label's contents, so no caption is clipped.
        QVERIFY2(caption->contentsRect().width() >= caption->fontMetrics().horizontalAdvance(caption->text()), name);
    }
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            // Both rectangles grow by 2 px on every side, so neighbours need four free pixels
            // between them: if one ends at x = 100 the next must begin at 105 or later, since 104
            // makes both reach 102 and overlap.
            const QRect a = placed[i].second.adjusted(-2, -2, 2, 2);
            QVERIFY2(!a.intersects(placed[j].second.adjusted(-2, -2, 2, 2)),
                     qPrintable(placed[i].first + QStringLiteral(" touches ") + placed[j].first));
        }
    }
    // Indexes follow the names array: 13 is Label4, 14 is Memo, 15 is BBEmail.
    const QRect caption = placed[13].second;
    const QRect memo = placed[14].second;
    // The caption sits above the memo with a gap of under 12 px.
    QVERIFY(caption.bottom() < memo.top() && memo.top() - caption.bottom() < 12);
    // The send button lies wholly below the memo.
    QVERIFY(placed[15].second.top() > memo.bottom());
}

void ContactTest::placeholderRules_data()
{
    QTest::addColumn<bool>("entering");  // else leaving
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    // Entering removes the placeholder only when the whole text, blanks aside, is the placeholder.
    QTest::newRow("entering: placeholder goes") << true << "Digite aqui..." << "";
    QTest::newRow("entering: placeholder amid blanks goes") << true << "  \nDigite aqui...  \n" << "";
    QTest::newRow("entering: text that begins with it stays") << true << "Digite aqui... e mais" << "Digite aqui... e mais";
    QTest::newRow("entering: a text stays") << true << "Minha dúvida" << "Minha dúvida";
    // Leaving adds the placeholder only when the text is empty or blank: nothing gives the
    // placeholder alone, blanks keep their text and get it on a new line after them.
    QTest::newRow("leaving empty: placeholder back") << false << "" << "Digite aqui...";
    QTest::newRow("leaving blanks: placeholder on a further line") << false << "   " << "   \nDigite aqui...";
    QTest::newRow("leaving blank lines: placeholder after them") << false << " \n\t\n" << " \n\t\nDigite aqui...";
    QTest::newRow("leaving a text: nothing changes") << false << "Minha dúvida" << "Minha dúvida";
}

void ContactTest::placeholderRules()
{
    QFETCH(bool, entering);
    QFETCH(QString, text);
    QFETCH(QString, after);

    writeConfig({});
    TFDuvidas window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit *memo = child<QPlainTextEdit>(&window, "Memo");
    QPushButton *send = child<QPushButton>(&window, "BBEmail");
    if (entering) {
        // Focus starts elsewhere and then moves into the memo, so exactly one focus-in reaches it
        // after the text is set.
        send->setFocus(Qt::TabFocusReason);
        memo->setPlainText(text);
        memo->setFocus(Qt::TabFocusReason);
    } else {
        // The text goes in while the memo has focus, then focus moves out, so only the leaving
        // rule applies.
        memo->setFocus(Qt::TabFocusReason);
        memo->setPlainText(text);
        send->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(memo->toPlainText(), after);
}

void ContactTest::deactivatingTheWindowIsNotLeavingTheMemo()
{
    writeConfig({});
    TFDuvidas window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit *memo = child<QPlainTextEdit>(&window, "Memo");
    // Focus is placed before the blank text so no entering rule changes it.
    memo->setFocus(Qt::MouseFocusReason);
    QVERIFY(memo->hasFocus());
    memo->setPlainText(QStringLiteral("  "));

    // A second top-level window takes activation, so the memo loses focus through deactivation and
    // not by moving to another control.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Blanks unchanged while the other window is active, and again after coming back: the
    // placeholder is added only when focus moves to another control inside the window.
    QCOMPARE(memo->toPlainText(), QStringLiteral("  "));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(memo->toPlainText(), QStringLiteral("  "));
}

void ContactTest::keysInTheMemo_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("focus");

    // Tab is not typed into the memo: it moves focus to the send button, so the leaving rule runs.
    QTest::newRow("Tab leaves blanks: placeholder back") << int(Qt::Key_Tab) << "  " << "  \nDigite aqui..." << "BBEmail";
    QTest::newRow("Tab leaves a text as it is") << int(Qt::Key_Tab) << "Minha dúvida" << "Minha dúvida" << "BBEmail";
    // Escape neither closes the window nor moves focus.
    QTest::newRow("Escape keeps the window and the text") << int(Qt::Key_Escape) << "Minha dúvida" << "Minha dúvida" << "Memo";
}

void ContactTest::keysInTheMemo()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(QString, focus);

    writeConfig({});
    TFDuvidas window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit *memo = child<QPlainTextEdit>(&window, "Memo");
    memo->setFocus(Qt::MouseFocusReason);
    memo->setPlainText(text);
    QTest::keyClick(memo, Qt::Key(key));

    // The window must still be shown after either key.
    QVERIFY(window.isVisible());
    QCOMPARE(memo->toPlainText(), after);
    QVERIFY(QApplication::focusWidget());
    // Compared by object name, matching the focus column.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void ContactTest::sendsFeedback_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("kindLine");
    QTest::addColumn<QString>("memo");  // null: untouched

    // A line starting with a dot must arrive intact, since SMTP treats a lone dot as the end of
    // the data; the trailing space and accented letters must also survive.
    const QString text = QStringLiteral("Gostaria de imprimir etiquetas maiores.\n.ponto no início\nAté logo, José ");
    QTest::newRow("suggestion") << QByteArray("RBSugestao") << "Sugestões para Melhoria" << text;
    QTest::newRow("question") << QByteArray("RBDuvidas") << "Dúvidas" << text;
    QTest::newRow("complaint") << QByteArray("RBReclamacoes") << "Reclamações" << text;
    QTest::newRow("other") << QByteArray("RBOutros") << "Outros" << text;
    // A null memo leaves the placeholder untouched, and the placeholder text is what gets sent.
    QTest::newRow("memo untouched: the placeholder goes") << QByteArray("RBDuvidas") << "Dúvidas" << QString();
}

void ContactTest::sendsFeedback()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, kindLine);
    QFETCH(QString, memo);

    SmtpTestServer server;
    writeConfig({QStringLiteral("host=127.0.0.1"), QStringLiteral("porta=") + server.portText(),
                 QStringLiteral("remetente=loja@lumarel.com.br"), QStringLiteral("nomeremetente=Lumarel Semijóias"),
                 QStringLiteral("suporte=atendimento@quilmark.com.br")});
    MessageRecorder recorder;
    // One second of slack either way so the stamp in the body, which has no milliseconds, can fall
    // inside the range.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    sendFromWindow(kind.constData(), memo, true);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(recorder.texts(), QStringList{kSent});
    // The success box must be informational.
    QCOMPARE(recorder.shown().first().kind, MessageBoxes::Kind::Information);
    const QList<QJsonObject> received = server.messages();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = received.first();
    QCOMPARE(mail.value("from_name").toString(), QStringLiteral("Lumarel Semijóias"));
    QCOMPARE(mail.value("from_address").toString(), QStringLiteral("loja@lumarel.com.br"));
    QCOMPARE(mail.value("mail_from").toString(), QStringLiteral("loja@lumarel.com.br"));
    // The envelope recipient and the To header are both checked, since one can be right while the
    // other is not.
    QCOMPARE(mail.value("rcpt_tos").toArray(), QJsonArray{QStringLiteral("atendimento@quilmark.com.br")});
    QCOMPARE(mail.value("headers").toObject().value("to").toString(), QStringLiteral("atendimento@quilmark.com.br"));
    QCOMPARE(mail.value("headers").toObject().value("subject").toString(), QStringLiteral("CRM Quilmark "));

    // The fixed opening lines of the body, the empty lines between them included, then the kind's
    // caption.
    QStringList expected{
        QStringLiteral("Mensagem Enviado do Sistema Quilmark "),
        QString(),
        QStringLiteral("Esta mensagem foi enviado pelo sistema de Gestão pertencente a: "),
        QStringLiteral("Cliente: Ornavia Usuário: ADMIN"),
        QStringLiteral("Módulo: Sistema Quilmark para Lumarel"),
        QString(),
        kindLine,
    };
    // The memo follows line by line, so each of its lines is compared on its own.
    expected << (memo.isNull() ? QStringLiteral("Digite aqui...") : memo).split(QLatin1Char('\n'));
    const QStringList lines = bodyLines(mail);
    // Two lines more than expected: the date line, then the empty string left by the final line
    // break.
    QCOMPARE(lines.size(), expected.size() + 2);  // the date line, then the final line break
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    const QDateTime stamp = QDateTime::fromString(lines.at(expected.size()), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // The lower bound drops the milliseconds of before, since the stamp has none: before at
    // 10:00:04.730 is compared as 10:00:04, so a stamp of 10:00:04 passes.
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(lines.at(expected.size())));
    QCOMPARE(lines.last(), QString());
}

void ContactTest::mailSettingsFromConfig_data()
{
    // The TLS mode is stored as int and cast back with Tls(tls) below.
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("serverLogin");
    // Host and port are prepended in mailSettingsFromConfig once the server's port is known.
    QTest::addColumn<QStringList>("config");  // host and port are added
    QTest::addColumn<QString>("recipient");

    QTest::newRow("STARTTLS with a user of its own, certificate trusted")
        << int(Tls::StartTls) << "contato:s3gredo"
        << QStringList{"remetente=loja@lumarel.com.br", "usuario=contato", "senha=s3gredo", "tls=S", "ssl=N",
                       "certificado=" + SmtpTestServer::certificateFile(), "suporte=atendimento@quilmark.com.br"}
        << "atendimento@quilmark.com.br";
    // With no usuario line the sender address logs in, and ssl's value is written in lower case
    // here.
    QTest::newRow("SSL, the sender address logs in, verification off")
        << int(Tls::Ssl) << "loja@lumarel.com.br:s3gredo"
        << QStringList{"remetente=loja@lumarel.com.br", "senha=s3gredo", "ssl=s", "verificarcertificado=N"}
        << "suporte@quilmark.com.br";
    // With no suporte line, or one that is only blanks, the mail goes to the built-in support
    // address.
    QTest::newRow("no support mailbox configured: ours")
        << int(Tls::None) << QString() << QStringList{"remetente=loja@lumarel.com.br"} << "suporte@quilmark.com.br";
    QTest::newRow("support mailbox left blank: ours")
        << int(Tls::None) << QString() << QStringList{"remetente=loja@lumarel.com.br", "suporte= "} << "suporte@quilmark.com.br";
}

void ContactTest::mailSettingsFromConfig()
{
    QFETCH(int, tls);
    QFETCH(QString, serverLogin);
    QFETCH(QStringList, config);
    QFETCH(QString, recipient);

    // The server accepts only the login in serverLogin; an empty one means no login is asked for.
    SmtpTestServer server({Tls(tls), serverLogin, {}, false});
    writeConfig(QStringList{QStringLiteral("host=127.0.0.1"), QStringLiteral("porta=") + server.portText()} + config);
    MessageRecorder recorder;
    sendFromWindow("RBOutros", QStringLiteral("Teste"), true);

    QCOMPARE(recorder.texts(), QStringList{kSent});
    // value(0) gives an empty object when nothing arrived, so the checks below fail instead of
    // crashing.
    const QJsonObject mail = server.messages().value(0);
    QCOMPARE(mail.value("tls").toBool(), tls != int(Tls::None));
    // The login the server saw must be the part before ':'; an empty serverLogin expects no login
    // at all.
    QCOMPARE(mail.value("login").toString(), serverLogin.section(QLatin1Char(':'), 0, 0));
    QCOMPARE(mail.value("rcpt_tos").toArray(), QJsonArray{recipient});
}

void ContactTest::failureTexts_data()
{
    QTest::addColumn<QStringList>("config");  // "PORT" stands for the test server's port
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("serverLogin");
    QTest::addColumn<QString>("rcptReply");
    QTest::addColumn<bool>("silent");

    const int none = int(Tls::None);
    // An empty list makes writeConfig omit the [email] section.
    QTest::newRow("no email section") << QStringList() << none << QString() << QString() << false;
    QTest::newRow("no host") << QStringList{"remetente=loja@lumarel.com.br", "porta=PORT"} << none << QString() << QString() << false;
    // closedPort is read when the table is built, so the port has nobody listening when the row
    // runs.
    QTest::newRow("nothing listening")
        << QStringList{"host=127.0.0.1", "porta=" + QString::number(SmtpTestServer::closedPort()), "remetente=loja@lumarel.com.br"}
        << none << QString() << QString() << false;
    // The server requires the password "certa" while the config sends "errada", over STARTTLS with
    // certificate checks off.
    QTest::newRow("login refused")
        << QStringList{"host=127.0.0.1", "porta=PORT", "remetente=loja@lumarel.com.br", "senha=errada", "tls=S",
                       "verificarcertificado=N"}
        << int(Tls::StartTls) << "loja@lumarel.com.br:certa" << QString() << false;
    QTest::newRow("recipient refused") << QStringList{"host=127.0.0.1", "porta=PORT", "remetente=loja@lumarel.com.br"}
                                       << none << QString() << "550 5.1.1 Mailbox unavailable" << false;
    // Silent server and a one-second timeout, so every attempt waits and then gives up.
    QTest::newRow("server that never answers")
        << QStringList{"host=127.0.0.1", "porta=PORT", "remetente=loja@lumarel.com.br", "tempolimite=1"}
        << none << QString() << QString() << true;
}

void ContactTest::failureTexts()
{
    QFETCH(QStringList, config);
    QFETCH(int, tls);
    QFETCH(QString, serverLogin);
    QFETCH(QString, rcptReply);
    QFETCH(bool, silent);

    SmtpTestServer server({Tls(tls), serverLogin, rcptReply, silent});
    // The port is only known once the server runs, so the PORT marker is replaced here and not in
    // the data table.
    config.replaceInStrings(QStringLiteral("PORT"), server.portText());
    writeConfig(config);
    MessageRecorder recorder;
    qint64 elapsedMs = 0;
    // Expects a failed send, so the kind and text must remain in the form afterwards.
    sendFromWindow("RBReclamacoes", QStringLiteral("Não consigo imprimir\nna impressora nova"), false, &elapsedMs);

    QCOMPARE(recorder.texts(), QStringList{kNotSent});
    // No row may deliver anything, even one that reaches the server.
    QVERIFY(server.messages().isEmpty());
    // Three attempts of at most a second each against the silent server, then the second of the outcome.
    QVERIFY2(elapsedMs < 8000, qPrintable(QString::number(elapsedMs)));
}

QTEST_MAIN(ContactTest)
#include "tst_Contact.moc"
