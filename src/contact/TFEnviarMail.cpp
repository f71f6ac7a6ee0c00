/*
 * Shows a small window that sends the message its opener put in ACBrMail as soon as the window
 * first appears. The constructor reads the transport options once and ties the sender's signals to
 * the gauge: step values move it, the end of the process fills it, an exception empties it, and
 * busy repaints it. showEvent defers FormActivate until the modal loop runs. FormActivate sends in
 * this thread while m_sending holds off any close, stores the outcome in enviou and starts the
 * timer whose first tick closes the window.
 */
#include "TFEnviarMail.h"

#include "IniSettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The sending runs in this thread: the window repaints where it lets pending
// events through, at each step and while the network is waited on. Input stays
// queued, so nothing the user does can act in the middle of the exchange.
void repaintNow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Transport options of config.ini, section "email", that no window changes.
SmtpSettings transportSettings()
{
    const auto value = [](const char *key) { return IniSettings::value(QStringLiteral("email"), QLatin1String(key)); };
    SmtpSettings settings;
    settings.caFile = value("certificado");
    // Any value other than "N", in any letter case, keeps peer verification on.
    settings.verifyPeer = value("verificarcertificado").compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    // toInt gives 0 for text that is not a number, so zero, negative or unreadable values all
    // leave the sender's own default timeout in place.
    const int timeout = value("tempolimite").toInt();
    if (timeout > 0)
        settings.timeoutSeconds = timeout;
    return settings;
}

}  // namespace

// CustomizeWindowHint with only the title, system menu and close hints leaves the window without
// minimize or maximize buttons.
TFEnviarMail::TFEnviarMail(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , ACBrMail(new SmtpSender(this))
    , Label1(new QLabel(QStringLiteral("Enviar E-Mail"), this))
    , Gauge1(new QProgressBar(this))
    , Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("TFEnviarMail"));
    setWindowTitle(QStringLiteral("Enviando E-mail"));
    ACBrMail->setObjectName(QStringLiteral("ACBrMail"));
    // Applied once here; the message itself is filled in by the opener after construction and
    // before the window is shown.
    ACBrMail->setSettings(transportSettings());

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAutoFillBackground(true);
    // Tooltip colours give the status line a highlighted strip above the gauge.
    Label1->setBackgroundRole(QPalette::ToolTipBase);
    Label1->setForegroundRole(QPalette::ToolTipText);
    Label1->setMinimumHeight(28);

    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat(QStringLiteral("%p%"));
    Gauge1->setAlignment(Qt::AlignCenter);
    Gauge1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);  // a coarse timer may end the second early

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Label1);
    layout->addWidget(Gauge1, 1);
    setFixedSize(320, 90);

    // The step value is taken directly as the gauge percentage, so the Step values double as
    // positions on the 0–100 scale.
    connect(ACBrMail, &SmtpSender::mailProcess, this, &TFEnviarMail::ACBrMailMailProcess);
    connect(ACBrMail, &SmtpSender::afterMailProcess, this, &TFEnviarMail::ACBrMailAfterMailProcess);
    connect(ACBrMail, &SmtpSender::mailException, this, &TFEnviarMail::ACBrMailMailException);
    // busy fires while the network is waited on, and repainting there keeps the window drawn
    // during long waits.
    connect(ACBrMail, &SmtpSender::busy, this, repaintNow);
    connect(Timer1, &QTimer::timeout, this, &TFEnviarMail::Timer1Timer);
}

void TFEnviarMail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing the window again, for example after it was hidden, does not send the message a
    // second time.
    if (m_activated)
        return;
    m_activated = true;
    // Once the window is on screen and its modal loop runs.
    QTimer::singleShot(0, this, &TFEnviarMail::FormActivate);
}

void TFEnviarMail::closeEvent(QCloseEvent *event)
{
    // repaintNow still lets window-system events through, such as a close request. Ignoring it
    // here keeps the dialog and its child sender alive until send returns.
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFEnviarMail::FormActivate()
{
    Label1->setText(QStringLiteral("Enviando E-mail, Aguarde"));
    repaintNow();
    m_sending = true;
    // Blocks until the exchange ends; progress arrives only through the signals connected in the
    // constructor.
    const bool sent = ACBrMail->send();
    m_sending = false;
    Label1->setText(sent ? QStringLiteral("E-mail enviado com Sucesso !!!")
                         : QStringLiteral("Falha no envio, E-Mail NÃO enviado !!!"));
    repaintNow();
    // Set before the timer starts, so the value is ready once the window closes and the opener's
    // exec returns.
    enviou = sent;
    // Its first timeout closes the window, which leaves the outcome on screen for about one
    // second.
    Timer1->start();
}

void TFEnviarMail::ACBrMailMailProcess(SmtpSender::Step step)
{
    Gauge1->setValue(step);
    repaintNow();
}

void TFEnviarMail::ACBrMailAfterMailProcess()
{
    Gauge1->setValue(100);
}

void TFEnviarMail::ACBrMailMailException()
{
    // A failure ends with an empty bar, whatever step had been reached.
    Gauge1->setValue(0);
}

void TFEnviarMail::Timer1Timer()
{
    // Stopped first so that no second tick fires on a window that is closing.
    Timer1->stop();
    close();
}
