/*
 * Builds the fixed-size start-up login dialog and decides how it ends. FormActivate sets the
 * expected user and password on every show. Confirmar closes only when both fields match;
 * otherwise it says so and returns focus to the user field. closeEvent turns a close with matching
 * entries into Accepted, and any other close into a call to encerrar() and Rejected. Sair calls
 * encerrar() itself, and Escape is swallowed.
 */
#include "TFUntLogin.h"

#include "BlankTitle.h"
#include "EnterMovesFocus.h"
#include "MessageBoxes.h"
#include "UpperCaseLineEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

// The background artwork, drawn in proportion behind the fields.
class LoginBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The artwork is scaled to cover the widget and is centred, so any overflow is cut equally
        // on both sides. For a 400x100 artwork in 419x148, the factor is max(1.05, 1.48) = 1.48,
        // giving 592x148 drawn at x = -86.5.
        QSvgRenderer svg(QStringLiteral(":/art/login.svg"));
        QSizeF size = svg.defaultSize();
        size.scale(this->size(), Qt::KeepAspectRatioByExpanding);
        svg.render(&p, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
};

}  // namespace

std::function<void()> &TFUntLogin::encerrar()
{
    // Created on the first call; handing out a reference lets a caller replace what encerrar()
    // does.
    static std::function<void()> action = [] { QCoreApplication::exit(0); };
    return action;
}

TFUntLogin::TFUntLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFUntLogin"));
    BlankTitle::apply(this);
    // Keeps the title and close box, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(419, 148);

    auto *image = new LoginBackground(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, 419, 148);

    auto *label1 = new QLabel(QStringLiteral("Usuário"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(180, 22, 140, 16);
    EDTUsu = new UpperCaseLineEdit(this);
    EDTUsu->setObjectName(QStringLiteral("EDTUsu"));
    EDTUsu->setGeometry(180, 40, 150, 24);

    auto *label2 = new QLabel(QStringLiteral("Senha"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(180, 70, 140, 16);
    EDTSenha = new UpperCaseLineEdit(this);
    EDTSenha->setObjectName(QStringLiteral("EDTSenha"));
    EDTSenha->setEchoMode(QLineEdit::Password);
    EDTSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*", not the style's bullet
    EDTSenha->setGeometry(180, 88, 150, 24);

    BBConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBConfirmar->setGeometry(336, 40, 75, 26);
    BBSair = new QPushButton(QStringLiteral("&Sair"), this);
    BBSair->setObjectName(QStringLiteral("BBSair"));
    BBSair->setGeometry(336, 86, 75, 26);
    // Enter on the focused button presses it; it is not every dialog's default.
    BBConfirmar->setAutoDefault(true);
    BBSair->setAutoDefault(true);

    setTabOrder(EDTUsu, EDTSenha);
    setTabOrder(EDTSenha, BBConfirmar);
    setTabOrder(BBConfirmar, BBSair);
    EnterMovesFocus::install(EDTUsu);
    EnterMovesFocus::install(EDTSenha);

    connect(BBConfirmar, &QPushButton::clicked, this, &TFUntLogin::BBConfirmarClick);
    connect(BBSair, &QPushButton::clicked, this, &TFUntLogin::BBSairClick);
}

void TFUntLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
    EDTUsu->setFocus();
}

void TFUntLogin::FormActivate()
{
    // Set on every show, so any value put in usu or senha before showing is overwritten.
    usu = QStringLiteral("ZIZI");
    senha = QStringLiteral("ZIZI");
}

// Exact, case-sensitive comparison of both fields with the expected values.
bool TFUntLogin::entradasConferem() const { return EDTUsu->text() == usu && EDTSenha->text() == senha; }

void TFUntLogin::BBConfirmarClick()
{
    if (entradasConferem()) {
        // close() runs closeEvent, which is where the dialog is marked Accepted.
        close();
        return;
    }
    MessageBoxes::information(this, QStringLiteral("Usuário ou senha não conferem!"));
    EDTUsu->setFocus();
}

void TFUntLogin::BBSairClick()
{
    // Set first, so any close event that comes later accepts without calling encerrar() again.
    m_saindo = true;
    encerrar()();
    done(QDialog::Rejected);
}

void TFUntLogin::closeEvent(QCloseEvent *event)
{
    if (m_saindo) {
        event->accept();
        return;
    }
    // Matching entries make any close count as a successful login, not only Confirmar.
    if (entradasConferem()) {
        event->accept();
        done(QDialog::Accepted);
        return;
    }
    // Every other way out, such as the close box with wrong entries, ends the program.
    encerrar()();
    event->accept();
    done(QDialog::Rejected);
}

void TFUntLogin::reject()
{
    // Escape does nothing here: only the buttons and the close box leave the login.
}
