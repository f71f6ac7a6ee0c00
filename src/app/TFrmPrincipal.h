#pragma once

#include "Database.h"
#include "MasterDataLists.h"
#include "Transaction.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QDialog;
class QLabel;
class QToolBar;
class QToolButton;

// The frame of the whole system: owns the one database connection and
// transaction, asks for the login once, and opens every other window modally
// from its menu and tool bar.
class TFrmPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget *parent = nullptr);
    ~TFrmPrincipal() override;

    Database DBJoias;
    Transaction TransJoias{&DBJoias};

    bool feitologin = false;
    QString nomecliente;
    QString usuario;
    QString pathimpressora;

    // Commits pending work and closes every query, as closing and opening the
    // connection again does, on the same attachment (Database::reconnect).
    void reconectar();

    // The three master-data lists of the "&Relatórios" menu, with QRelatorio.
    MasterDataLists listas{&DBJoias, &TransJoias};

    // What a menu item does; an item without an action does nothing. An error of
    // the database that escapes it is shown, and the main window stays usable.
    using ItemAction = std::function<void(TFrmPrincipal &)>;
    void setItemAction(const QString &actionName, ItemAction action);
    // Most items open a window: the main window shows it modally and destroys it.
    using WindowFactory = std::function<QDialog *(TFrmPrincipal &)>;
    void setWindowFactory(const QString &actionName, WindowFactory factory);
    // Whether the database is reconnected after the item's window closes.
    bool reconnectsAfter(const QString &actionName) const;

    // What runs as the main window closes, before the program ends.
    void setClosing(ItemAction action) { m_closing = std::move(action); }

    // What runs when the feedback picture is clicked (the feedback window).
    void setFeedbackFactory(WindowFactory factory) { m_feedback = showModal(std::move(factory)); }

    QToolBar *TBPrinc;
    QLabel *Imgfundos;
    QLabel *ImgDuvidas;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct MenuItem
    {
        QAction *action = nullptr;
        bool reconnect = false;
        ItemAction run;
    };

    QAction *addItem(class QMenu *menu, const QString &name, const QString &caption, bool reconnect);
    QAction *addTitleItem(const QString &name, const QString &caption, bool reconnect);
    QAction *registerItem(QAction *action, const QString &name, bool reconnect);
    void addToolButton(const QString &name, const QString &caption, const QString &icon, QAction *same);
    void runItem(const QString &actionName);
    void FormActivate();
    void FormResize();
    void ImgDuvidasClick();
    void FecharSistemaClick();
    void atualizabanco();

    QHash<QString, MenuItem> m_items;
    static ItemAction showModal(WindowFactory factory);
    ItemAction m_feedback;
    ItemAction m_closing;
};
