/*
 * Installs one application-wide filter, owned by the application, that on each Show of a
 * QFileDialog finds its detail tree view and resizes its header columns.
 */
#include "FileDialogColumns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

void FileDialogColumns::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FileDialogColumns(app));
}

bool FileDialogColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *dialog = qobject_cast<QFileDialog *>(watched);
    // The detail view of Qt's own dialog; a native dialog has none.
    auto *details = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
    if (!details)
        return false;
    QHeaderView *header = details->header();
    // With last-section stretch left on, the last column would take the spare width instead of the
    // name column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return false;
}
