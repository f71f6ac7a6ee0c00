/*
 * Keeps a bound control current by connecting a data set's signals to the control's two callbacks.
 * Each connection uses the control as context, so it ends when the control is destroyed.
 */
#include "FieldBinding.h"

#include "DataSet.h"

namespace FieldBinding {

void follow(DataSet *ds, QObject *control, const std::function<void()> &opened, const std::function<void()> &shown)
{
    QObject::connect(ds, &DataSet::afterOpen, control, opened);
    QObject::connect(ds, &DataSet::afterClose, control, shown);
    QObject::connect(ds, &DataSet::afterScroll, control, shown);
    QObject::connect(ds, &DataSet::stateChanged, control, shown);
    // Changes to other rows are ignored; only the current row's values reach the control.
    QObject::connect(ds, &DataSet::rowChanged, control, [ds, shown](int row) {
        if (row == ds->currentRow())
            shown();
    });
}

}  // namespace FieldBinding
