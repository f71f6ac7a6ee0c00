#pragma once

#include <functional>

class DataSet;
class QObject;

// What a control bound to a field of a data set's current row follows: the set
// opening (its fields become known), closing, the current row moving, the
// editing state, and a change of the current row's values. The connections
// live as long as the control, and binding again first drops the old ones.
namespace FieldBinding {

void follow(DataSet *ds, QObject *control, const std::function<void()> &opened, const std::function<void()> &shown);

}  // namespace FieldBinding
