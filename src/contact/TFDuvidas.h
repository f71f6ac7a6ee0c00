#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The feedback window: the user writes a suggestion, question, complaint or
// other remark and sends it to the maker's support mailbox. The opener sets
// nomesistema, cliente and user before showing it; the mail settings come
// from config.ini, section "email".
class TFDuvidas : public QDialog
{
    Q_OBJECT

public:
    explicit TFDuvidas(QWidget *parent = nullptr);

    QString nomesistema;
    QString cliente;
    QString user;

    QString usuemail;         // sender address
    QString nomeemp;          // sender display name
    QString usuhost;
    QString usulogin;         // SMTP user name; empty: usuemail
    QString ususenhaemail;
    QString usuporta;
    QString usuautenticacao;  // "S": STARTTLS after connecting
    QString usussl;           // "S": TLS from the start
    QString emailsuporte;     // the recipient

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void MemoEnter();
    void MemoExit();
    void BBEmailClick();
    void bbSairClick();
    QString tipomensagem() const;
    QString corpo() const;

    QLabel *ImgDuvidas;
    QLineEdit *ESistema;
    QLineEdit *ECliente;
    QLineEdit *EUser;
    QLineEdit *EData;
    QRadioButton *RBSugestao;
    QRadioButton *RBDuvidas;
    QRadioButton *RBReclamacoes;
    QRadioButton *RBOutros;
    QPlainTextEdit *Memo;
    QPushButton *BBEmail;
    QPushButton *bbSair;
    bool m_activated = false;
};
