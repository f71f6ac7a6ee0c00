#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class UpperCaseLineEdit;

// The login asked once at start-up. There is no user table: one fixed user and
// password. Valid entries let the program go on; leaving any other way ends it.
class TFUntLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFUntLogin(QWidget *parent = nullptr);

    QString usu;
    QString senha;

    // Ends the program; tests put a recorder here.
    static std::function<void()> &encerrar();

    UpperCaseLineEdit *EDTUsu;
    UpperCaseLineEdit *EDTSenha;
    QPushButton *BBConfirmar;
    QPushButton *BBSair;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormActivate();
    void BBConfirmarClick();
    void BBSairClick();
    bool entradasConferem() const;
    bool m_saindo = false;
};
