#pragma once

#include <QObject>

// Qt's own file dialog sizes its size and date columns for English samples
// ("128.88 GB", "10/29/81 02:02PM"), so Brazilian sizes and dates come out
// cut. Watching the whole application, this fits the size, type and date
// columns of every file dialog to what they show, the name taking the rest.
class FileDialogColumns : public QObject
{
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
