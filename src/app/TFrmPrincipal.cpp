#include "TFrmPrincipal.h"

#include "DbError.h"
#include "IniSettings.h"
#include "MessageBoxes.h"
#include "ProgramDatabase.h"
#include "Schema.h"
#include "TFUntLogin.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QGuiApplication>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <memory>

TFrmPrincipal::TFrmPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrmPrincipal"));
    setWindowTitle(QStringLiteral("Sistema para Gestão de Lumarel"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    ProgramDatabase::configure(DBJoias);
    connect(&DBJoias, &Database::opened, this, &TFrmPrincipal::atualizabanco);

    // Creation handler: the label printer's port (a missing file or key gives an
    // empty port without a word), the licensee and the user for the feedback window.
    pathimpressora = IniSettings::printerPort();
    nomecliente = QStringLiteral("Ornavia");
    usuario = QStringLiteral("ADMIN");
    feitologin = false;

    QMenu *cadastros = menuBar()->addMenu(QStringLiteral("1 - &Cadastros"));
    cadastros->setObjectName(QStringLiteral("mnuCadastros"));
    addItem(cadastros, QStringLiteral("mnuFornecedores"), QStringLiteral("&Fornecedores"), true);
    QAction *vendedores = addItem(cadastros, QStringLiteral("mnuVendedores"), QStringLiteral("&Vendedores"), true);
    QAction *produtos = addItem(cadastros, QStringLiteral("mnuProdutos"), QStringLiteral("&Produtos"), true);
    addTitleItem(QStringLiteral("mnuCompras"), QStringLiteral("2 - C&ompras"), true);
    QMenu *consignacoes = menuBar()->addMenu(QStringLiteral("3 - Co&nsignações"));
    consignacoes->setObjectName(QStringLiteral("mnuConsignacoes"));
    QAction *abastecer = addItem(consignacoes, QStringLiteral("mnuAbastecer"), QStringLiteral("&Abastercer Vendedor"), true);
    QAction *baixar = addItem(consignacoes, QStringLiteral("mnuBaixar"), QStringLiteral("&Baixar Vendas"), true);
    addTitleItem(QStringLiteral("mnuEtiquetas"), QStringLiteral("&Etiquetas"), false);
    QMenu *relatorios = menuBar()->addMenu(QStringLiteral("&Relatórios"));
    relatorios->setObjectName(QStringLiteral("mnuRelatorios"));
    addItem(relatorios, QStringLiteral("mnuRelMaletas"), QStringLiteral("&Maletas"), false);
    addItem(relatorios, QStringLiteral("mnuRelFornecedores"), QStringLiteral("&Fornecedores"), false);
    addItem(relatorios, QStringLiteral("mnuRelProdutos"), QStringLiteral("&Produtos"), false);
    addItem(relatorios, QStringLiteral("mnuRelMovimentacoes"), QStringLiteral("&Movimentações"), true);
    addItem(relatorios, QStringLiteral("mnuRelSituacao"), QStringLiteral("&Situação das maletas"), true);
    QMenu *utilitarios = menuBar()->addMenu(QStringLiteral("&Utilitários"));
    utilitarios->setObjectName(QStringLiteral("mnuUtilitarios"));
    addItem(utilitarios, QStringLiteral("mnuCopia"), QStringLiteral("&Cópia de segurança"), false);
    addItem(utilitarios, QStringLiteral("mnuRestaurar"), QStringLiteral("&Restaurar cópia"), true);
    QAction *fechar = menuBar()->addAction(QStringLiteral("&Fechar Sistema"));
    fechar->setObjectName(QStringLiteral("mnuFechar"));
    connect(fechar, &QAction::triggered, this, &TFrmPrincipal::FecharSistemaClick);

    TBPrinc = addToolBar(QStringLiteral("TBPrinc"));
    TBPrinc->setObjectName(QStringLiteral("TBPrinc"));
    TBPrinc->setMovable(false);
    TBPrinc->setFloatable(false);
    TBPrinc->setIconSize(QSize(60, 50));
    TBPrinc->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TBPrinc->setStyleSheet(QStringLiteral("QToolBar#TBPrinc { border-top: 1px solid palette(light);"
                                          " border-bottom: 1px solid palette(dark); }"));
    addToolButton(QStringLiteral("TBVendedores"), QStringLiteral("Vendedores"), QStringLiteral("vendedores"), vendedores);
    addToolButton(QStringLiteral("TBProdutos"), QStringLiteral("Produtos"), QStringLiteral("produtos"), produtos);
    addToolButton(QStringLiteral("TBAbastercer"), QStringLiteral("Abastecer"), QStringLiteral("abastecer"), abastecer);
    addToolButton(QStringLiteral("TBBaixar"), QStringLiteral("Baixar"), QStringLiteral("baixar"), baixar);
    addToolButton(QStringLiteral("TBSair"), QStringLiteral("Sair"), QStringLiteral("sair"), fechar);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("PFundo"));
    setCentralWidget(area);
    area->installEventFilter(this);
    Imgfundos = new QLabel(area);
    Imgfundos->setObjectName(QStringLiteral("Imgfundos"));
    Imgfundos->setScaledContents(true);
    Imgfundos->setPixmap(QIcon(QStringLiteral(":/art/fundo.svg")).pixmap(QSize(1600, 900)));
    Imgfundos->hide();
    ImgDuvidas = new QLabel(area);
    ImgDuvidas->setObjectName(QStringLiteral("ImgDuvidas"));
    ImgDuvidas->setPixmap(QIcon(QStringLiteral(":/art/duvidas.svg")).pixmap(QSize(180, 136)));
    ImgDuvidas->setScaledContents(true);
    ImgDuvidas->setCursor(Qt::PointingHandCursor);
    ImgDuvidas->setGeometry(0, 80, 180, 136);
    ImgDuvidas->hide();
    ImgDuvidas->installEventFilter(this);
    // Maximized; the whole screen too where no window manager honours that.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

TFrmPrincipal::~TFrmPrincipal() = default;

QAction *TFrmPrincipal::addItem(QMenu *menu, const QString &name, const QString &caption, bool reconnect)
{
    return registerItem(menu->addAction(caption), name, reconnect);
}

QAction *TFrmPrincipal::addTitleItem(const QString &name, const QString &caption, bool reconnect)
{
    // A menu title without items acts at once when chosen.
    return registerItem(menuBar()->addAction(caption), name, reconnect);
}

QAction *TFrmPrincipal::registerItem(QAction *action, const QString &name, bool reconnect)
{
    action->setObjectName(name);
    m_items.insert(name, MenuItem{action, reconnect, {}});
    connect(action, &QAction::triggered, this, [this, name] { runItem(name); });
    return action;
}

void TFrmPrincipal::addToolButton(const QString &name, const QString &caption, const QString &icon, QAction *same)
{
    auto *button = new QToolButton(TBPrinc);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(QIcon(QStringLiteral(":/art/%1.svg").arg(icon)));
    button->setIconSize(QSize(60, 50));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 67 pixels wide as drawn, wider only where a caption would otherwise be cut.
    button->setFixedHeight(70);
    button->setMinimumWidth(67);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, same, &QAction::trigger);
    TBPrinc->addWidget(button);
}

void TFrmPrincipal::setItemAction(const QString &actionName, ItemAction action)
{
    m_items[actionName].run = std::move(action);
}

TFrmPrincipal::ItemAction TFrmPrincipal::showModal(WindowFactory factory)
{
    return [factory = std::move(factory)](TFrmPrincipal &p) {
        std::unique_ptr<QDialog> window(factory(p));
        if (window)
            window->exec();
    };
}

void TFrmPrincipal::setWindowFactory(const QString &actionName, WindowFactory factory)
{
    setItemAction(actionName, showModal(std::move(factory)));
}

bool TFrmPrincipal::reconnectsAfter(const QString &actionName) const { return m_items.value(actionName).reconnect; }

void TFrmPrincipal::runItem(const QString &actionName)
{
    const MenuItem item = m_items.value(actionName);
    if (!item.run)
        return;
    DBJoias.setFailureSaid(false);  // a database out of reach is said once for each action
    try {
        item.run(*this);
    } catch (const DbError &e) {
        // A window whose lists open at creation reaches the database first.
        if (!MessageBoxes::unreachable(this, DBJoias, e))
            MessageBoxes::error(this, e.message());
    }
    if (!item.reconnect)
        return;
    try {
        reconectar();
    } catch (const DbError &e) {
        if (!MessageBoxes::unreachable(this, DBJoias, e))
            MessageBoxes::error(this, e.message());
    }
}

// A database of an earlier version gets what this one needs when the program
// opens it: the commission's tables, and the word index of the product search,
// built once (a minute or more for a hundred thousand products), which the
// user is told about. A failure, such as another desktop using the products
// table, leaves the database as it was: the search then reads the descriptions
// as before, and the next opening tries again. Through a server the check at
// every opening also has the indexes' statistics counted anew, for the rows
// there now, in the same request; the embedded engine counts them when the
// program closes, where the first window does not wait for them.
void TFrmPrincipal::atualizabanco()
{
    bool longWork = false;
    try {
        if (Schema::isCurrent(DBJoias, DBJoias.isEmbedded() ? Schema::Statistics::Kept : Schema::Statistics::Counted))
            return;
        longWork = Schema::upgradeTakesLong(DBJoias);
    } catch (const DbError &) {
        return;
    }
    std::unique_ptr<QLabel> aviso;
    if (longWork) {
        aviso = std::make_unique<QLabel>(QStringLiteral("Preparando a busca de produtos por palavra.\n"
                                                        "Isto é feito uma única vez e pode levar alguns minutos."),
                                         this, Qt::Dialog | Qt::FramelessWindowHint);
        aviso->setObjectName(QStringLiteral("avisoAtualizacao"));
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setFrameStyle(QFrame::Box);
        aviso->setMargin(24);
        aviso->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // shown before the work starts
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    try {
        Schema::upgrade(DBJoias);
    } catch (const DbError &) {
        // Tried again at the next opening.
    }
    if (longWork)
        QGuiApplication::restoreOverrideCursor();
}

void TFrmPrincipal::reconectar() { DBJoias.reconnect(); }

void TFrmPrincipal::closeEvent(QCloseEvent *event)
{
    // The embedded engine's statistics, counted where nobody waits on them.
    if (DBJoias.isEmbedded() && DBJoias.isOpen()) {
        try {
            Schema::countStatistics(DBJoias);
        } catch (const DbError &) {
            // The statistics stay as they were, for the next closing to count.
        }
    }
    if (m_closing)
        m_closing(*this);
    QMainWindow::closeEvent(event);
}

bool TFrmPrincipal::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    else if (event->type() == QEvent::Show && !feitologin)
        // Without a window manager no activation may ever come: the login must not be skipped.
        QTimer::singleShot(0, this, &TFrmPrincipal::FormActivate);
    return handled;
}

void TFrmPrincipal::FormActivate()
{
    if (feitologin)
        return;
    feitologin = true;  // set first: the login's own activation must not ask again
    const QString exposed = IniSettings::exposedPasswordWarning();
    if (!exposed.isEmpty())
        MessageBoxes::warning(this, exposed);
    TFUntLogin login(this);
    login.exec();
    // A server is connected to while the user reaches for the menu: the first
    // window does not wait for the dozen round trips of an attachment.
    DBJoias.openInBackground();
}

void TFrmPrincipal::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFrmPrincipal::FormResize()
{
    ImgDuvidas->move(frameGeometry().width() - 200, 80);
    ImgDuvidas->raise();
    Imgfundos->show();
    ImgDuvidas->show();
}

bool TFrmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        Imgfundos->setGeometry(centralWidget()->rect());  // the background fills the area under the tool bar
    if (watched == ImgDuvidas && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ImgDuvidasClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmPrincipal::ImgDuvidasClick()
{
    if (m_feedback)
        m_feedback(*this);  // no reconnection follows
}

void TFrmPrincipal::FecharSistemaClick()
{
    if (MessageBoxes::confirm(this, QStringLiteral("Deseja Sair do Sistema?")))
        close();
}
