/*
 * A dialog in which the user writes a suggestion, question, complaint or other note and mails it
 * to a support address through a TFEnviarMail window. Mail settings are read from the INI's email
 * section once, at construction; nomesistema, cliente and user must be set before the first show,
 * since FormActivate copies them into the read-only fields only then. The memo holds its prompt as
 * real text, swapped out and back in by the event filter on user focus changes. BBEmailClick
 * builds the settings and message, runs the mail window modally and reads its enviou flag.
 */
#include "TFDuvidas.h"

#include "BlankTitle.h"
#include "IniSettings.h"
#include "MessageBoxes.h"
#include "TFEnviarMail.h"
#include "WindowFrame.h"

#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Kept in the memo as real, italic text rather than as a Qt placeholder, so corpo() reads whatever
// the memo holds, this included.
const QString kPlaceholder = QStringLiteral("Digite aqui...");
const QString kDefaultSupport = QStringLiteral("suporte@quilmark.com.br");

// Renders the SVG at the screen's pixel ratio so it stays sharp; 480 by 100 at ratio 2 makes a 960
// by 200 pixmap drawn in 480 by 100 logical units.
QPixmap banner(const QSize &size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/contact/duvidas.svg")).render(&painter, QRectF(QPointF(0, 0), size));
    return pixmap;
}

// Disabled as well as read-only, so the field takes no focus and is filled by code only.
QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    return edit;
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QRadioButton *radio(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Focus that merely follows the window being deactivated or a context menu
// is not the user entering or leaving the memo.
bool isUserFocusChange(const QEvent *event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

TFDuvidas::TFDuvidas(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , ImgDuvidas(new QLabel(this))
    , ESistema(readOnlyEdit(this, QStringLiteral("ESistema")))
    , ECliente(readOnlyEdit(this, QStringLiteral("ECliente")))
    , EUser(readOnlyEdit(this, QStringLiteral("EUser")))
    , EData(readOnlyEdit(this, QStringLiteral("EData")))
    , RBSugestao(radio(this, QStringLiteral("RBSugestao"), QStringLiteral("Sugestões para Melhoria")))
    , RBDuvidas(radio(this, QStringLiteral("RBDuvidas"), QStringLiteral("Dúvidas")))
    , RBReclamacoes(radio(this, QStringLiteral("RBReclamacoes"), QStringLiteral("Reclamações")))
    , RBOutros(radio(this, QStringLiteral("RBOutros"), QStringLiteral("Outros")))
    , Memo(new QPlainTextEdit(this))
    , BBEmail(new QPushButton(QStringLiteral("Enviar"), this))
    , bbSair(new QPushButton(QStringLiteral("Sai&r"), this))
{
    Q_INIT_RESOURCE(contact);  // the library is static: its resources register only when asked
    setObjectName(QStringLiteral("TFDuvidas"));
    BlankTitle::apply(this);
    setFont(QFont(QStringLiteral("Arial"), 10));

    const QSize bannerSize(480, 100);
    ImgDuvidas->setObjectName(QStringLiteral("ImgDuvidas"));
    ImgDuvidas->setFixedSize(bannerSize);
    ImgDuvidas->setPixmap(banner(bannerSize, devicePixelRatioF()));
    ImgDuvidas->setCursor(Qt::PointingHandCursor);

    EData->setMaximumWidth(110);
    RBSugestao->setChecked(true);

    Memo->setObjectName(QStringLiteral("Memo"));
    QFont italic = Memo->font();
    italic.setItalic(true);
    Memo->setFont(italic);
    Memo->setPlainText(kPlaceholder);
    Memo->setMinimumHeight(160);
    Memo->setTabChangesFocus(true);  // Tab moves on to "Enviar" rather than typing a tab
    // The dialog watches the memo's focus to swap the prompt text in and out.
    Memo->installEventFilter(this);

    BBEmail->setObjectName(QStringLiteral("BBEmail"));
    bbSair->setObjectName(QStringLiteral("bbSair"));
    // Escape does not close the window (the message being written would be
    // lost); Enter presses the focused button only.
    WindowFrame::guardEntryKeys(this);

    // Every layout says its spacing: a nested one would take the banner's none.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(6);
    fields->addWidget(label(this, QStringLiteral("Sistema"), QStringLiteral("Sistema")), 0, 0);
    fields->addWidget(ESistema, 0, 1, 1, 3);
    fields->addWidget(label(this, QStringLiteral("Label1"), QStringLiteral("Cliente")), 1, 0);
    fields->addWidget(ECliente, 1, 1, 1, 3);
    fields->addWidget(label(this, QStringLiteral("Label2"), QStringLiteral("Usuário")), 2, 0);
    fields->addWidget(EUser, 2, 1);
    auto *dataLabel = label(this, QStringLiteral("Label3"), QStringLiteral("Data"));
    dataLabel->setContentsMargins(10, 0, 0, 0);  // apart from the user's name
    fields->addWidget(dataLabel, 2, 2);
    fields->addWidget(EData, 2, 3);
    // Column 1 takes the spare width, so the user field grows while the date stays within its 110
    // pixels.
    fields->setColumnStretch(1, 1);

    auto *kinds = new QGridLayout;
    kinds->setHorizontalSpacing(16);
    kinds->setVerticalSpacing(6);
    kinds->addWidget(RBSugestao, 0, 0);
    kinds->addWidget(RBDuvidas, 0, 1);
    kinds->addWidget(RBReclamacoes, 1, 0);
    kinds->addWidget(RBOutros, 1, 1);
    kinds->setColumnStretch(1, 1);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(label(this, QStringLiteral("Label4"), QStringLiteral("Digite seu texto")));
    text->addWidget(Memo);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    for (QPushButton *button : {BBEmail, bbSair}) {
        button->setMinimumWidth(96);
        buttons->addWidget(button);
    }

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 12, 14, 14);
    body->setSpacing(12);
    body->addLayout(fields);
    body->addLayout(kinds);
    body->addLayout(text);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    // No margins on the root so the banner reaches the window's edges; the body sets its own.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(ImgDuvidas);
    root->addLayout(body);
    // Fixed to the size the finished layouts ask for, so this must come after every widget is
    // placed.
    setFixedSize(sizeHint());

    connect(BBEmail, &QPushButton::clicked, this, &TFDuvidas::BBEmailClick);
    connect(bbSair, &QPushButton::clicked, this, &TFDuvidas::bbSairClick);

    // Settings are read once here; INI changes made while the dialog lives are not seen by it.
    FormCreate();
}

void TFDuvidas::FormCreate()
{
    const auto value = [](const char *key) { return IniSettings::value(QStringLiteral("email"), QLatin1String(key)); };
    usuhost = value("host");
    usuporta = value("porta");
    usulogin = value("usuario");
    ususenhaemail = value("senha");
    usuemail = value("remetente");
    nomeemp = value("nomeremetente");
    // tls and ssl stay as text here; BBEmailClick turns them into flags.
    usuautenticacao = value("tls");
    usussl = value("ssl");
    emailsuporte = value("suporte");
    if (emailsuporte.isEmpty())
        emailsuporte = kDefaultSupport;
}

void TFDuvidas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_activated fills the fields on the first show only; a dialog hidden and shown again keeps
    // its first date.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TFDuvidas::FormActivate()
{
    ESistema->setText(nomesistema);
    ECliente->setText(cliente);
    EUser->setText(user);
    EData->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

bool TFDuvidas::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus the user moves counts, so switching windows or opening the memo's context menu
    // leaves its text alone.
    if (watched == Memo && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && isUserFocusChange(event)) {
        if (event->type() == QEvent::FocusIn)
            MemoEnter();
        else
            MemoExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFDuvidas::MemoEnter()
{
    // Trimmed, so the prompt with the blank line MemoExit may put before it still counts as the
    // prompt and is cleared.
    if (Memo->toPlainText().trimmed() == kPlaceholder)
        Memo->clear();
}

void TFDuvidas::MemoExit()
{
    QString text = Memo->toPlainText();
    if (!text.trimmed().isEmpty())
        return;
    // Blank text is kept and the prompt goes on a line of its own; three spaces become three
    // spaces, a line break and the prompt, which MemoEnter later clears whole.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    Memo->setPlainText(text + kPlaceholder);
}

QString TFDuvidas::tipomensagem() const
{
    // The first checked of the three wins; with none of them checked, Outros is the kind.
    for (const QRadioButton *kind : {RBSugestao, RBDuvidas, RBReclamacoes})
        if (kind->isChecked())
            return kind->text();
    return RBOutros->text();
}

QString TFDuvidas::corpo() const
{
    // The lines are joined with line breaks and end in one; the memo's text goes as it stands,
    // prompt included if the user never wrote.
    const QStringList lines{
        QStringLiteral("Mensagem Enviado do Sistema Quilmark "),
        QString(),
        QStringLiteral("Esta mensagem foi enviado pelo sistema de Gestão pertencente a: "),
        QStringLiteral("Cliente: ") + ECliente->text() + QStringLiteral(" Usuário: ") + EUser->text(),
        QStringLiteral("Módulo: ") + ESistema->text(),
        QString(),
        tipomensagem(),
        Memo->toPlainText(),
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TFDuvidas::BBEmailClick()
{
    // Owned here as well as by its parent, so it is destroyed as soon as its result is read,
    // before any message box.
    auto mail = std::make_unique<TFEnviarMail>(this);
    SmtpSettings settings = mail->ACBrMail->settings();
    settings.host = usuhost;
    settings.port = usuporta;
    // With no separate login the sender's address logs in.
    settings.username = usulogin.isEmpty() ? usuemail : usulogin;
    settings.password = ususenhaemail;
    // Only an S, in either case and with blanks around it, turns STARTTLS on; " s " counts, "Sim"
    // does not.
    settings.startTls = usuautenticacao.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    settings.ssl = usussl.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    mail->ACBrMail->setSettings(settings);
    // In MailMessage order: sender, sender's name, the support address as recipient, subject and
    // body.
    mail->ACBrMail->setMessage({usuemail, nomeemp, emailsuporte, QStringLiteral("CRM Quilmark "), corpo()});
    mail->exec();
    const bool sent = mail->enviou;
    mail.reset();

    if (!sent) {
        // What the user wrote stays, to be sent again once the mail gets through.
        MessageBoxes::information(this, QStringLiteral("E-Mail não enviado !!!"));
        return;
    }
    MessageBoxes::information(this, QStringLiteral("Seu e-mail foi enviado com Sucesso\n"
                                                   "Agradecemos sua opinião, logo entraremos em contato"));
    // After a sent message the form starts over with the default kind and the prompt.
    RBSugestao->setChecked(true);
    Memo->setPlainText(kPlaceholder);
}

void TFDuvidas::bbSairClick()
{
    // Escape is guarded, so this button and the title bar's close are the ways out.
    close();
}
