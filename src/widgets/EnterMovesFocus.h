#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Enter (Return or the keypad's Enter) in the watched control is swallowed and
// moves the focus to the next enabled control in tab order, as the business's
// users expect of every entry field. The optional callback runs first (the
// supply and settlement windows set their "auto" flag there).
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    static EnterMovesFocus *install(QWidget *control, std::function<void()> before = {});

    // Moves the focus from `from` to the next enabled control in tab order.
    static void focusNext(QWidget *from);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterMovesFocus(QObject *parent, std::function<void()> before)
        : QObject(parent), m_before(std::move(before)) {}
    std::function<void()> m_before;
};
