/*
 * Implements the registration window that derived windows fill in. The constructor builds the
 * title, navigator, body, separator and entry buttons, and wires each button to a virtual handler;
 * a derived constructor then sets up QCad and QProx and calls abrearquivo. The handlers move the
 * window between browsing and entering through mudabotao and campos. New opens, appends, starts
 * m_tr, fills defaults and reads a code. Save checks, posts, runs gravaExtras and commits, or
 * rolls back. Delete confirms, deletes and commits. Save and delete reopen the list afterwards,
 * and each click clears the database's failure flag, so an unreachable server is reported at most
 * once per click.
 */
#include "TFCadPadrao.h"

#include "DataBoundEdit.h"
#include "Database.h"
#include "DbError.h"
#include "EnterMovesFocus.h"
#include "MessageBoxes.h"
#include "NextCode.h"
#include "Query.h"
#include "RecordNavigator.h"
#include "Transaction.h"
#include "WindowFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

TFCadPadrao::TFCadPadrao(Database *db, Transaction *tr, QWidget *parent)
    : QDialog(parent), m_db(db), m_tr(tr)
{
    setObjectName(QStringLiteral("TFCadPadrao"));
    // Title bar with only the system menu, minimize and close; the derived windows fix the size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 8));
    WindowFrame::guardEntryKeys(this);

    QCad = new Query(db, tr, this);
    QCad->setObjectName(QStringLiteral("QCad"));
    QProx = new Query(db, tr, this);
    QProx->setObjectName(QStringLiteral("QProx"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created with an empty title; setTitulo fills it in.
    PTitulo = WindowFrame::titlePanel(this, QString());
    layout->addWidget(PTitulo);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 0);
    BBLocaliza = new QPushButton(QStringLiteral("(F2)"), this);
    BBLocaliza->setObjectName(QStringLiteral("BBLocaliza"));
    BBLocaliza->hide();  // no window uses it
    top->addWidget(BBLocaliza);
    DBNav = new RecordNavigator(this);
    DBNav->setObjectName(QStringLiteral("DBNav"));
    DBNav->setDataSet(QCad);
    // Hidden by default; a derived window shows it when it wants it, as the supplier window does.
    DBNav->hide();
    top->addWidget(DBNav);
    top->addStretch();
    layout->addLayout(top);

    m_corpo = new QWidget(this);
    // The body gets stretch factor 1, so it takes all the height the title, navigator and buttons
    // leave.
    layout->addWidget(m_corpo, 1);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFixedHeight(1);
    Shape1->setStyleSheet(QStringLiteral("background-color: gray;"));
    layout->addWidget(Shape1);

    PBotoes = WindowFrame::buttonPanel(this);
    const WindowFrame::EntryButtons entry = WindowFrame::addEntryButtons(PBotoes);
    BBNovo = entry.novo;
    BBAltera = entry.altera;
    BBExclui = entry.exclui;
    bbSalva = entry.salva;
    bbCancela = entry.cancela;
    bbSair = entry.sair;
    layout->addWidget(PBotoes);

    // The lambdas call the virtual handlers, so a derived window's override, such as the products
    // window's Cancela, is the one that runs.
    connect(BBNovo, &QPushButton::clicked, this, [this] { BBNovoClick(); });
    connect(BBAltera, &QPushButton::clicked, this, [this] { BBAlteraClick(); });
    connect(BBExclui, &QPushButton::clicked, this, [this] { BBExcluiClick(); });
    connect(bbSalva, &QPushButton::clicked, this, [this] { bbSalvaClick(); });
    connect(bbCancela, &QPushButton::clicked, this, [this] { bbCancelaClick(); });
    connect(bbSair, &QPushButton::clicked, this, [this] { bbSairClick(); });

    // The window starts browsing: save and cancel wait for Novo or Altera.
    bbSalva->setEnabled(false);
    bbCancela->setEnabled(false);
}

TFCadPadrao::~TFCadPadrao() = default;

void TFCadPadrao::setTitulo(const QString &text) { PTitulo->setText(text); }

void TFCadPadrao::ordemTab(const QList<QWidget *> &controls)
{
    // Every pair in the chain is linked: for controls {A, B} the order runs Novo, Altera, Exclui,
    // Salva, Cancela, Sair, the hidden locate button, the navigator, A, B.
    QList<QWidget *> chain{BBNovo, BBAltera, BBExclui, bbSalva, bbCancela, bbSair, BBLocaliza, DBNav};
    chain += controls;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

const QString TFCadPadrao::mascaraFixo = QStringLiteral("!\\(99\\)9999-9999;0;_");
const QString TFCadPadrao::mascaraCelular = QStringLiteral("!\\(99\\)99999-9999;0;_");

// For each column, sets the label and the edit mask in QCad's field settings; a column given no
// mask gets an empty one. The names are collected in the order given and handed to
// setRowStatements, so the caller must list the key first.
void TFCadPadrao::colunas(const QString &tabela, const QList<Coluna> &lista)
{
    QStringList names;
    for (const Coluna &c : lista) {
        FieldDef &settings = QCad->fieldSettings(c.nome);
        settings.displayLabel = c.rotulo;
        settings.editMask = c.mascara;
        names << c.nome;
    }
    QCad->setRowStatements(tabela, names);
}

DataBoundEdit *TFCadPadrao::campo(const QString &name, const QString &field, int width)
{
    // The edit is parented to the body, and the caller places it in its own layout. Enter moves
    // focus on from it like Tab.
    auto *edit = new DataBoundEdit(m_corpo);
    edit->setObjectName(name);
    edit->bind(QCad, field);
    edit->setFixedWidth(width);
    EnterMovesFocus::install(edit);
    return edit;
}

QWidget *TFCadPadrao::comRotulo(const QString &caption, QWidget *control)
{
    return WindowFrame::captioned(m_corpo, caption, control);
}

// The hidden locate button follows the browsing buttons as well, so the two groups are always
// opposite.
void TFCadPadrao::mudabotao(bool ok)
{
    BBNovo->setEnabled(ok);
    BBAltera->setEnabled(ok);
    BBExclui->setEnabled(ok);
    BBLocaliza->setEnabled(ok);
    bbSalva->setEnabled(!ok);
    bbCancela->setEnabled(!ok);
}

void TFCadPadrao::abrearquivo()
{
    try {
        // Closing first makes the statement preparaLista sets take effect on a fresh open. A
        // DbError from preparaLista or from open leaves the list as the failure left it.
        QCad->close();
        preparaLista();
        QCad->open();
    } catch (const DbError &e) {
        // A list that cannot be opened stays as the error left it; a database
        // out of reach is said, or the user would take the empty list for lost data.
        MessageBoxes::unreachable(this, *m_db, e);
    }
    // Runs even after a failure, so the fields always end in browsing state. The buttons are left
    // as they were.
    campos(false);
}

// A closed list or one without rows gives false, so Altera and Exclui do nothing then.
bool TFCadPadrao::temRegistro() const { return QCad->isActive() && QCad->currentRow() >= 0; }

void TFCadPadrao::BBNovoClick()
{
    m_db->setFailureSaid(false);  // a database out of reach is said once for the click
    try {
        // Opening first covers a list a failed abrearquivo left closed. A failure here returns
        // with the window still browsing.
        QCad->open();
        QCad->append();
    } catch (const DbError &e) {
        // A failure that unreachable does not report is shown with its own text.
        if (!MessageBoxes::unreachable(this, *m_db, e))
            MessageBoxes::error(this, e.message());
        return;
    }
    // The window switches to entry before the transaction starts, so if starting fails the entry
    // is still open and Cancela still leaves it.
    mudabotao(false);
    campos(true);
    try {
        m_tr->start();
        preencheNovo();
    } catch (const DbError &e) {
        if (!MessageBoxes::unreachable(this, *m_db, e))
            MessageBoxes::error(this, e.message());
    }
    // Read even when starting or filling in failed, and after preencheNovo, so the code overrides
    // any default for the key.
    leProximoCodigo();
    if (m_cadastro.focoNovo)
        m_cadastro.focoNovo->setFocus();
}

// Puts the next code into cod and the key column. cod later lets save show the saved row and tells
// a code this window gave from a typed one. On failure cod keeps its previous value.
void TFCadPadrao::leProximoCodigo()
{
    try {
        cod = NextCode::read(*QProx);
        QCad->setValue(m_cadastro.campoCodigo, cod);
    } catch (const DbError &e) {
        avisa(e);
    }
}

void TFCadPadrao::BBAlteraClick()
{
    if (!temRegistro())
        return;  // nothing to change
    try {
        QCad->edit();
    } catch (const DbError &e) {
        MessageBoxes::error(this, e.message());
        return;
    }
    mudabotao(false);
    campos(true);
    // Kept so that save, after reopening the list, can make this row current again.
    cod = QCad->value(m_cadastro.campoCodigo).toInt();
    if (m_cadastro.focoAltera)
        m_cadastro.focoAltera->setFocus();
}

// Save switches the buttons to browsing before its checks, so a refusal switches them back to
// entry. Focus goes to the control given; null moves none.
void TFCadPadrao::recusa(const QString &message, QWidget *focus)
{
    mudabotao(false);
    MessageBoxes::information(this, message);
    if (focus)
        focus->setFocus();
}

bool TFCadPadrao::podeGravar()
{
    // Blanks alone count as empty: "   " is refused like "".
    if (QCad->value(m_cadastro.campoObrigatorio).toString().trimmed().isEmpty()) {
        recusa(QStringLiteral("Favor preencher os campos para o cadastro !!!"), m_cadastro.focoFalta);
        return false;
    }
    return true;
}

void TFCadPadrao::desfaz()
{
    try {
        // A failing rollback is swallowed; the callers reopen the list afterwards anyway.
        m_tr->rollback();
    } catch (const DbError &) {
        // The connection is gone; the list reopens (or stays empty) below.
    }
}

void TFCadPadrao::avisa(const DbError &e)
{
    if (!MessageBoxes::unreachable(this, *m_db, e))
        MessageBoxes::information(this, e.message());
}

void TFCadPadrao::bbSalvaClick()
{
    m_db->setFailureSaid(false);  // a database out of reach is said once for the click
    // Buttons go to browsing first, and every refusal below restores entry through recusa.
    mudabotao(true);
    if (BBNovo->isVisible())
        BBNovo->setFocus();
    // With no insert or edit pending there is nothing to post; the list is just reopened.
    if (!QCad->isEditing()) {
        abrearquivo();
        return;
    }
    if (!podeGravar())
        return;
    try {
        // The inner catch gives failures of the post alone a chance to keep the entry. Failures of
        // gravaExtras and commit always go to the outer catch.
        try {
            QCad->post();
        } catch (const DbError &e) {
            // A refusal that comes from another desktop: the post wrote nothing.
            if (recusaDeOutroComputador(e))
                return;
            // Any other post failure reaches the outer catch: the transaction is rolled back and
            // the failure reported.
            throw;
        }
        gravaExtras();
        m_tr->commit();
    } catch (const DbError &e) {
        desfaz();
        avisa(e);
    }
    // Runs after a commit and after a failure alike, then shows the row with cod, the code read by
    // Novo or Altera.
    abrearquivo();
    mostraRegistro(cod);
}

void TFCadPadrao::mostraRegistro(const QVariant &code)
{
    try {
        // A failed locate leaves the first row current; campos(false) runs in every case.
        if (QCad->isActive())
            QCad->locate(m_cadastro.campoCodigo, code);
    } catch (const DbError &) {
        // The first row stays current.
    }
    campos(false);
}

bool TFCadPadrao::recusaDeOutroComputador(const DbError &e)
{
    // Checks run in this order: changed or removed elsewhere, locked, unreachable, duplicate key.
    // Any other failure returns false, and the caller rethrows it.
    if (e.isChangedByOthers() || e.isRemovedByOthers()) {
        // The row is shown as it now stands; what was typed is not saved over it.
        const QVariant read = QCad->oldValue(m_cadastro.campoCodigo);
        QCad->cancel();
        MessageBoxes::information(this, e.isChangedByOthers()
            ? QStringLiteral("Este registro foi alterado em outro computador enquanto você o editava. "
                             "Ele é mostrado agora como está gravado; as suas alterações não foram salvas.")
            : QStringLiteral("Este registro foi excluído em outro computador enquanto você o editava; "
                             "as suas alterações não foram salvas."));
        abrearquivo();
        mostraRegistro(read);
        return true;
    }
    // The entry stays as it was typed, to be saved again.
    if (e.isLockConflict()) {
        recusa(QStringLiteral("Este registro está sendo gravado em outro computador neste momento. "
                              "Tente salvar novamente em instantes."), bbSalva);
        return true;
    }
    if (e.isUnreachable()) {
        // The server did not answer: the entry waits for it.
        m_db->setFailureSaid(true);
        recusa(e.message(), bbSalva);
        return true;
    }
    if (!e.isUniqueViolation())
        return false;
    const QVariant tried = QCad->value(m_cadastro.campoCodigo);
    // Only an insert whose key is still the code this window read is renumbered. Example: the
    // window gave 15 and another desktop saved 15 first; leProximoCodigo reads 16 into cod and the
    // key, and the message names 15 and 16. A typed or changed code that clashes is refused with
    // focus on the code.
    if (QCad->state() == DataSet::State::Insert && tried.toInt() == cod) {
        // The code this window gave was taken meanwhile: the entry gets the next one.
        leProximoCodigo();
        recusa(QStringLiteral("O código %1 foi usado em outro computador enquanto este cadastro era preenchido. "
                              "O cadastro passou a ter o código %2; clique em Salva para gravá-lo.")
                   .arg(tried.toInt()).arg(cod), bbSalva);
    } else {
        recusa(QStringLiteral("Já existe um cadastro com o código %1.").arg(tried.toString()), m_cadastro.focoAltera);
    }
    return true;
}

void TFCadPadrao::bbCancelaClick()
{
    mudabotao(true);
    // Discards the pending insert or edit, so the current row shows its stored values again.
    QCad->cancel();
    campos(false);
}

void TFCadPadrao::BBExcluiClick()
{
    if (!temRegistro())
        return;  // nothing to delete
    if (!MessageBoxes::confirm(this, m_cadastro.perguntaExclusao))
        return;
    // Read before the delete, so the row can be found again if another desktop changed it.
    const QVariant code = QCad->value(m_cadastro.campoCodigo);
    m_db->setFailureSaid(false);  // a database out of reach is said once for the click
    try {
        // Start, delete and commit are one unit; any failure in them is rolled back by desfaz.
        m_tr->start();
        QCad->deleteRow();
        m_tr->commit();
    } catch (const DbError &e) {
        desfaz();
        if (e.isChangedByOthers()) {
            MessageBoxes::information(this, QStringLiteral("Este registro foi alterado em outro computador e não foi excluído. "
                                                           "Ele é mostrado agora como está gravado."));
            abrearquivo();
            mostraRegistro(code);
            return;
        }
        // Apart from an unreachable server, a failed delete is either a row already removed
        // elsewhere or one the database refused, for example because another record refers to it.
        if (!MessageBoxes::unreachable(this, *m_db, e))
            MessageBoxes::information(this, e.isRemovedByOthers()
                                                ? QStringLiteral("Este registro já tinha sido excluído em outro computador.")
                                                : QStringLiteral("Não Excluiu, pode estar vinculado a outro cadastro."));
    }
    abrearquivo();
}

void TFCadPadrao::bbSairClick() { close(); }

// Minimizing a registration window minimizes the whole program with it, and
// restoring it brings the whole program back.
void TFCadPadrao::minimize(QWindowStateChangeEvent *event)
{
    // Shared by every registration window. Changing the other windows' state sends them their own
    // change events, and busy keeps those from repeating the cascade.
    static bool busy = false;
    const bool now = windowState() & Qt::WindowMinimized;
    const bool before = event->oldState() & Qt::WindowMinimized;
    // A state change that leaves minimized as it was, such as maximizing, is ignored.
    if (busy || now == before)
        return;
    busy = true;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Skips this window, hidden windows and any top-level widget that is neither a plain
        // window nor a dialog, such as popups.
        if (w == this || !w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
            continue;
        if (now)
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        else
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    // On restore this window is raised and activated last, so it ends above the windows restored
    // with it.
    if (!now) {
        raise();
        activateWindow();
    }
    busy = false;
}

void TFCadPadrao::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        minimize(static_cast<QWindowStateChangeEvent *>(event));
    // The dialog's own handling still runs after the cascade.
    QDialog::changeEvent(event);
}

