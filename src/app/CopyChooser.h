#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

// Which copy to restore: the copies of the folder, newest first, with the date
// and size of each; or any other file, through the file dialog.
class CopyChooser : public QDialog
{
    Q_OBJECT
public:
    CopyChooser(const QString &folder, QWidget *parent = nullptr);

    // The file chosen; empty until one is.
    QString chosen() const { return m_chosen; }

    QTreeWidget *LVCopias;
    QPushButton *BBRestaurar;
    QPushButton *BBOutro;
    QPushButton *BBCancelar;

private:
    void choose(const QString &file);
    QString m_folder;
    QString m_chosen;
};
