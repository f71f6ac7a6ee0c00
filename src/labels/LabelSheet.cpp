#include "LabelSheet.h"

#include "DataSet.h"

const QString LabelSheet::kTitle = QStringLiteral("Etiquetas");

namespace {

// Where a label's parts are, in millimetres from the left margin and the row's top.
struct Places
{
    qreal barcode;
    qreal description;
    qreal mark;
    qreal value;
};

// The barcode keeps its narrowest bar of 0.152 mm, so a long code may run past
// its 24.3 mm box toward the description: a cut barcode would not scan.
void addLabel(ReportBand &row, const Places &at, const QString &suffix, std::function<void()> markPrint)
{
    row.barcode(QStringLiteral("PRO_CODIGOFOR") + suffix).at(at.barcode, 0).width(24.3).height(7.7).font(5);
    row.field(QStringLiteral("PRO_DESCRICAO") + suffix).at(at.description, 0.3).width(26.2).font(6);
    row.variable(QStringLiteral("ppLabel") + suffix).at(at.mark, 4.2).width(at.value - at.mark).font(6).onPrint(std::move(markPrint));
    row.field(QStringLiteral("PRO_3VEZES") + suffix)
        .at(at.value, 4.2)
        .width(14.3)
        .font(6)
        .format(QStringLiteral("R$ #,0.00;-R$ #,0.00"));
}

}  // namespace

LabelSheet::LabelSheet(DataSet *printTable)
{
    ppRLEtiqueta.setDataSet(printTable);
    ppRLEtiqueta.title().setHeight(9.26);  // the first page starts lower than the others
    ppRLEtiqueta.detail().setHeight(12.7);
    addLabel(ppRLEtiqueta.detail(), {4.2, 31.5, 31.5, 36.0}, QStringLiteral("1"), [this] { ppLabel1Print(); });
    addLabel(ppRLEtiqueta.detail(), {102.4, 130.2, 130.2, 134.9}, QStringLiteral("2"), [this] { ppLabel2Print(); });
}

void LabelSheet::mark(const QString &label, const QString &descriptionField)
{
    const QString description = ppRLEtiqueta.value(descriptionField).toString();
    const bool holdsLabel = !description.isEmpty() && description != QLatin1String(" ");
    ppRLEtiqueta.setText(label, holdsLabel ? QStringLiteral("3 X") : QString());
}

void LabelSheet::ppLabel1Print() { mark(QStringLiteral("ppLabel1"), QStringLiteral("PRO_DESCRICAO1")); }

void LabelSheet::ppLabel2Print() { mark(QStringLiteral("ppLabel2"), QStringLiteral("PRO_DESCRICAO2")); }
