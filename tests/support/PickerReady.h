#pragma once

#include "LookupCombo.h"
#include "ProductPicker.h"
#include "ScreenCheck.h"
#include "UpperCaseLineEdit.h"

#include <QApplication>
#include <QStringList>

// What keeps a product picker from being ready for the next item, nothing when
// it is: the focus in the code field, nothing picked, nor shown as picked.
inline QString notReadyForTheNextItem(ProductPicker *picker)
{
    QStringList why;
    if (QApplication::focusWidget() != picker->ECodigo)
        why << QStringLiteral("the focus is on %1").arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                                     : QStringLiteral("nothing"));
    if (!picker->ECodigo->text().isEmpty())
        why << QStringLiteral("the code field holds %1").arg(picker->ECodigo->text());
    if (!picker->DBLCProduto->isEmpty() || !picker->DBLCProduto->currentText().isEmpty())
        why << QStringLiteral("a product is picked");
    if (!screenShowsCurrent(picker->DBLCProduto))
        why << QStringLiteral("the product box still shows a product");
    return why.join(QStringLiteral("; "));
}
