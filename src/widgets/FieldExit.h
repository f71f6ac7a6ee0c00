#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs a handler each time the focus leaves a control for another control of
// the program; a message box or another program taking the focus is not
// leaving it. When the focus left by a mouse press and the handler opened a
// window (a message box), that press is dropped: the user answered the
// message, so the button pressed must neither act nor stay down.
class FieldExit : public QObject
{
    Q_OBJECT
public:
    static FieldExit *install(QWidget *control, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldExit(QObject *parent, std::function<void()> handler) : QObject(parent), m_handler(std::move(handler)) {}
    std::function<void()> m_handler;
};
