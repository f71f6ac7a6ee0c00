/*
 * A dialog for choosing one of the five period reports and a period, then showing that report in
 * the preview. The constructor lays out the controls at fixed positions and starts the period at
 * today. On the first show only, the period queries are opened and the focus goes to "&Gerar".
 * Clicking it turns the combo's index straight into a PeriodReports::Kind, checks the dates except
 * for stock, opens the report under a wait cursor and hands it to ReportViewer. A DbError at
 * either step is shown in a message box and leaves the dialog open.
 */
#include "TFUntRelatorio.h"

#include "BlankTitle.h"
#include "DateBox.h"
#include "DbError.h"
#include "EnterMovesFocus.h"
#include "FieldExit.h"
#include "MessageBoxes.h"
#include "ReportViewer.h"
#include "WindowFrame.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// The label is owned by 'parent' through Qt's parent–child ownership. The callers ignore the
// returned pointer.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

}  // namespace

TFUntRelatorio::TFUntRelatorio(Database *db, Transaction *tr, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , relatorios(db, tr)
{
    setObjectName(QStringLiteral("TFUntRelatorio"));
    BlankTitle::apply(this);  // the caption is empty, not the program's name
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(400, 218);
    WindowFrame::enterPressesFocusedButton(this);

    // The same title whatever report is chosen.
    PTitulo = WindowFrame::titlePanel(this, QStringLiteral("Relatório de Abastecimentos"));
    PTitulo->setGeometry(0, 0, 400, 49);

    label(this, QStringLiteral("Label3"), QStringLiteral("Tipo de relatório:"), QRect(16, 62, 200, 16));
    CBRel = new QComboBox(this);
    CBRel->setObjectName(QStringLiteral("CBRel"));
    CBRel->setGeometry(16, 80, 368, 24);
    // The order must match PeriodReports::Kind, because BBGerarClick casts the index directly:
    // index 3, "SAÍDAS", becomes Kind::Saidas.
    CBRel->addItems({QStringLiteral("ABASTECIMENTOS EM ABERTO"), QStringLiteral("ABASTECIMENTOS BAIXADOS"),
                     QStringLiteral("COMPRAS"), QStringLiteral("SAÍDAS"), QStringLiteral("ESTOQUE")});
    // Nothing is chosen at first, so "&Gerar" does nothing until a report is picked.
    CBRel->setCurrentIndex(-1);

    label(this, QStringLiteral("Label1"), QStringLiteral("Data inicial"), QRect(16, 114, 140, 16));
    edtDtInicial = new DateBox(this);
    edtDtInicial->setObjectName(QStringLiteral("edtDtInicial"));
    edtDtInicial->setGeometry(16, 132, 140, 24);
    label(this, QStringLiteral("Label2"), QStringLiteral("Data final"), QRect(176, 114, 140, 16));
    edtDtFinal = new DateBox(this);
    edtDtFinal->setObjectName(QStringLiteral("edtDtFinal"));
    edtDtFinal->setGeometry(176, 132, 140, 24);

    BBGerar = new QPushButton(QStringLiteral("&Gerar"), this);
    BBGerar->setObjectName(QStringLiteral("BBGerar"));
    BBGerar->setGeometry(294, 174, 90, 30);

    setTabOrder(BBGerar, CBRel);
    setTabOrder(CBRel, edtDtInicial);
    setTabOrder(edtDtInicial, edtDtFinal);
    for (QWidget *control : std::initializer_list<QWidget *>{CBRel, edtDtInicial, edtDtFinal})
        EnterMovesFocus::install(control);

    // FormCreate: the period starts as today.
    edtDtInicial->setDate(QDate::currentDate());
    edtDtFinal->setDate(QDate::currentDate());

    // Leaving the start date caps the end date's minimum through edtDtInicialExit.
    FieldExit::install(edtDtInicial, [this] { edtDtInicialExit(); });
    connect(BBGerar, &QPushButton::clicked, this, &TFUntRelatorio::BBGerarClick);
}

void TFUntRelatorio::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag makes the queries open on the first show only, not again each time the window is
    // shown.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
        BBGerar->setFocus();
    }
}

void TFUntRelatorio::FormActivate()
{
    // A failure here only shows a message; open() later opens the chosen report's query itself.
    try {
        relatorios.openQueries();
    } catch (const DbError &e) {
        MessageBoxes::error(this, e.message());
    }
}

// The end of the period can be no earlier than its start: an earlier end date
// is brought up to the start.
void TFUntRelatorio::edtDtInicialExit()
{
    // A date that is not valid, such as one left half typed, leaves the end date's minimum as it
    // was.
    if (edtDtInicial->date().isValid())
        edtDtFinal->setMinimumDate(edtDtInicial->date());
}

void TFUntRelatorio::BBGerarClick()
{
    // With no report chosen, the click is ignored without a message.
    if (CBRel->currentIndex() < 0)
        return;
    const auto kind = PeriodReports::Kind(CBRel->currentIndex());
    // A date box left half typed says so and takes the focus back.
    if (kind != PeriodReports::Kind::Estoque && (!edtDtInicial->check() || !edtDtFinal->check()))
        return;
    Report *report = nullptr;
    // The cursor is restored on both paths, before any message box, so the box never appears under
    // the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report = &relatorios.open(kind, edtDtInicial->date(), edtDtFinal->date());
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        MessageBoxes::error(this, e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    // The title names the PDF file the preview offers: no colon in it.
    QString title = PeriodReports::title(kind);
    // Only one trailing colon is dropped, for example "X:" becomes "X".
    if (title.endsWith(QLatin1Char(':')))
        title.chop(1);
    // The preview shows page 1 while the rest is laid out.
    try {
        // The preview can still throw DbError while it lays out the remaining pages, so it has its
        // own handler.
        ReportViewer::present(this, title, *report);
    } catch (const DbError &e) {
        MessageBoxes::error(this, e.message());
    }
}
