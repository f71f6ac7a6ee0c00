/*
 * Builds the dialog that picks a backup copy to restore. The constructor lists the copies
 * BackupFolder finds in the given folder, each row keeping its full path, and wires the buttons.
 * Restaurar, a double-click and Outro... (a file dialog opened in the same folder) all end in
 * choose, which records the path and accepts. Cancelar rejects, and the caller reads chosen()
 * after exec.
 */
#include "CopyChooser.h"

#include "BackupFolder.h"
#include "WindowFrame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CopyChooser::CopyChooser(const QString &folder, QWidget *parent) : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("CopyChooser"));
    setWindowTitle(QStringLiteral("Restaurar cópia"));
    resize(620, 360);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Cópias de segurança em %1:").arg(folder), this);
    caption->setObjectName(QStringLiteral("LPasta"));
    layout->addWidget(caption);

    LVCopias = new QTreeWidget(this);
    LVCopias->setObjectName(QStringLiteral("LVCopias"));
    LVCopias->setRootIsDecorated(false);
    LVCopias->setHeaderLabels({QStringLiteral("Feita em"), QStringLiteral("Tamanho"), QStringLiteral("Arquivo")});
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // Rows keep the order in which copies() returns them.
    for (const BackupFolder::Copy &copy : BackupFolder(folder).copies()) {
        // Sizes are decimal megabytes with the Brazilian decimal comma: a file of 12 345 678 bytes
        // reads "12,3 MB".
        auto *item = new QTreeWidgetItem(LVCopias, {copy.made.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                                     QStringLiteral("%1 MB").arg(brazil.toString(QFileInfo(copy.file).size() / 1e6, 'f', 1)),
                                                     QFileInfo(copy.file).fileName()});
        // The third column shows only the file name, so the full path is kept here for current()
        // to read.
        item->setData(0, Qt::UserRole, copy.file);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    LVCopias->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Preselecting the first row is what lets Restaurar start enabled.
    if (LVCopias->topLevelItemCount() > 0)
        LVCopias->setCurrentItem(LVCopias->topLevelItem(0));
    layout->addWidget(LVCopias);

    QFrame *panel = WindowFrame::buttonPanel(this);
    BBRestaurar = WindowFrame::addButton(panel, QStringLiteral("BBRestaurar"), QStringLiteral("&Restaurar"), QStyle::SP_DialogApplyButton);
    BBOutro = WindowFrame::addButton(panel, QStringLiteral("BBOutro"), QStringLiteral("&Outro..."), QStyle::SP_DirOpenIcon);
    BBCancelar = WindowFrame::addButton(panel, QStringLiteral("BBCancelar"), QStringLiteral("&Cancelar"), QStyle::SP_DialogCancelButton);
    layout->addWidget(panel);
    // With no copies in the folder no row is current, so only Outro... and Cancelar can act.
    BBRestaurar->setEnabled(LVCopias->currentItem() != nullptr);
    WindowFrame::enterPressesFocusedButton(this);

    // Empty when no row is current, which choose ignores.
    const auto current = [this] {
        QTreeWidgetItem *item = LVCopias->currentItem();
        return item ? item->data(0, Qt::UserRole).toString() : QString();
    };
    connect(BBRestaurar, &QPushButton::clicked, this, [this, current] { choose(current()); });
    connect(LVCopias, &QTreeWidget::itemDoubleClicked, this, [this, current] { choose(current()); });
    connect(BBOutro, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty name, so the chooser stays open.
        choose(QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar cópia"), m_folder,
                                            QStringLiteral("Cópias de segurança (*.fbk);;Todos os arquivos (*)")));
    });
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void CopyChooser::choose(const QString &file)
{
    // Nothing picked: the dialog stays open and m_chosen keeps its value.
    if (file.isEmpty())
        return;
    m_chosen = file;
    accept();
}
