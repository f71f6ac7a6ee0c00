/*
 * Sets a single space as the title, so the bar shows no text.
 */
#include "BlankTitle.h"

#include <QWidget>

namespace BlankTitle {

void apply(QWidget *window)
{
    window->setWindowTitle(QStringLiteral(" "));
}

}  // namespace BlankTitle
