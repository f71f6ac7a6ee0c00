#pragma once

#include <QDialog>

class Database;
class Transaction;
class Query;
class RecordNavigator;
class DataBoundEdit;
class QLabel;
class QFrame;
class QPushButton;
class QWindowStateChangeEvent;
class DbError;

// The standard registration window: title panel, button panel, record
// navigator, the main query QCad with its row statements and the next-code
// query QProx. It holds the shape that every registration window follows
// (new, change, save, cancel, delete, with their commits and messages); a
// window derived from it gives its fields (campos), its table and its checks.
class TFCadPadrao : public QDialog
{
    Q_OBJECT
public:
    TFCadPadrao(Database *db, Transaction *tr, QWidget *parent = nullptr);
    ~TFCadPadrao() override;

    // true: browsing (new, change and delete usable); false: a row is being entered.
    void mudabotao(bool ok);
    // true while a row is being entered: entry fields on, list controls off.
    virtual void campos(bool ok) = 0;
    // Closes and opens the list, errors ignored, then campos(false).
    void abrearquivo();

    int cod = 0;  // code of the row being entered or changed

protected:
    // What a derived window says about its table.
    struct Cadastro
    {
        QString campoCodigo;        // key column, read by QProx into cod
        QString campoObrigatorio;   // the column saving requires
        QString perguntaExclusao;   // the question "&Exclui" asks
        QWidget *focoNovo = nullptr;
        QWidget *focoAltera = nullptr;
        QWidget *focoFalta = nullptr;  // focus after a refused save
    };
    void setCadastro(const Cadastro &c) { m_cadastro = c; }
    void setTitulo(const QString &text);
    // The area between the title and the buttons, for the window's own controls.
    QWidget *corpo() const { return m_corpo; }
    // Tab order: the buttons, the navigator, then the controls given, in order.
    void ordemTab(const QList<QWidget *> &controls);
    // A column of QCad with the label the grids and the post's messages use.
    struct Coluna
    {
        Coluna(const QString &n, const QString &r, const QString &m = {}) : nome(n), rotulo(r), mascara(m) {}
        QString nome;
        QString rotulo;
        QString mascara;  // edit mask, if any
    };
    static const QString mascaraFixo;     // landline, "(99)9999-9999", digits stored
    static const QString mascaraCelular;  // mobile, "(99)99999-9999", digits stored
    // The columns of QCad with their labels and masks, and its plain row
    // statements (Query::setRowStatements), the key first. The list's select
    // brings Query::columnsWithVersion of the table.
    void colunas(const QString &tabela, const QList<Coluna> &lista);
    // An edit of the window's body bound to a column of QCad, with its width.
    DataBoundEdit *campo(const QString &name, const QString &field, int width);
    // A caption above a control, as one piece for the window's layout.
    QWidget *comRotulo(const QString &caption, QWidget *control);

    virtual void BBNovoClick();
    virtual void BBAlteraClick();
    virtual void BBExcluiClick();
    virtual void bbSalvaClick();
    virtual void bbCancelaClick();
    virtual void bbSairClick();

    // The list's statement and parameters, set each time before it opens.
    virtual void preparaLista() {}
    // Defaults of a new row (after the transaction starts, before the code).
    virtual void preencheNovo() {}
    // Checks before posting; a refusal has shown its message through recusa().
    virtual bool podeGravar();
    void recusa(const QString &message, QWidget *focus);
    // Writes that go with the post, inside the same transaction.
    virtual void gravaExtras() {}

    void minimize(QWindowStateChangeEvent *event);
    void changeEvent(QEvent *event) override;

    Database *m_db;
    Transaction *m_tr;

    QLabel *PTitulo;
    QFrame *Shape1;
    QFrame *PBotoes;
    QPushButton *BBNovo;
    QPushButton *BBAltera;
    QPushButton *BBExclui;
    QPushButton *bbSalva;
    QPushButton *bbCancela;
    QPushButton *bbSair;
    QPushButton *BBLocaliza;
    RecordNavigator *DBNav;
    Query *QCad;
    Query *QProx;

private:
    void leProximoCodigo();
    bool temRegistro() const;
    void desfaz();
    // A failure's own text as a plain message; a database out of reach, once.
    void avisa(const DbError &e);
    // Makes the row with the code current (the first one when there is none), then campos(false).
    void mostraRegistro(const QVariant &code);
    // A save refused because of another desktop (the row changed or removed
    // there, locked, or its code taken) or of a server that did not answer:
    // says so and returns true.
    bool recusaDeOutroComputador(const DbError &e);

    Cadastro m_cadastro;
    QWidget *m_corpo;
};
