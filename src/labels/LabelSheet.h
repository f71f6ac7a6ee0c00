#pragma once

#include "Report.h"

class DataSet;

// The sheet of price labels on A4: a row of two labels every 12.7 mm, each with
// the product's Code 128 barcode, the start of its description, "3 X" and the
// installment value, read from the print table of the label window (a row per
// pair of labels: PRO_DESCRICAO1, PRO_CODIGOFOR1, PRO_3VEZES1 on the left and
// the same fields ending in 2 on the right).
class LabelSheet
{
public:
    static const QString kTitle;  // "Etiquetas"

    explicit LabelSheet(DataSet *printTable);

    Report ppRLEtiqueta;

private:
    // "3 X" where the position holds a label; nothing on a blank or empty one.
    void ppLabel1Print();
    void ppLabel2Print();
    void mark(const QString &label, const QString &descriptionField);
};
