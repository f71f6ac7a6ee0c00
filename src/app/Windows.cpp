/*
 * Registers what each menu item and the feedback picture do. Most items get a factory that builds
 * a form on the main window's shared database and transaction, with the main window as parent. The
 * three list items print directly from the shared MasterDataLists. Copying, restoring and the work
 * done on closing come from BackupActions.
 */
#include "Windows.h"

#include "BackupActions.h"
#include "TFCadFornecedores.h"
#include "TFCadProdutos.h"
#include "TFCadVendedor.h"
#include "TFDuvidas.h"
#include "TFEnviarMail.h"
#include "TFSituacaoMaletas.h"
#include "TFUntAbastecer.h"
#include "TFUntBaixar.h"
#include "TFUntCompra.h"
#include "TFUntEtiqueta.h"
#include "TFUntRelatorio.h"
#include "TFrmPrincipal.h"

namespace Windows {

void install(TFrmPrincipal &principal)
{
    // A factory runs only when its item is chosen, so each choice builds a fresh window.
    principal.setWindowFactory(QStringLiteral("mnuFornecedores"), [](TFrmPrincipal &p) {
        return new TFCadFornecedores(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuVendedores"), [](TFrmPrincipal &p) {
        return new TFCadVendedor(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuProdutos"), [](TFrmPrincipal &p) {
        return new TFCadProdutos(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuCompras"), [](TFrmPrincipal &p) {
        return new TFUntCompra(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuAbastecer"), [](TFrmPrincipal &p) {
        return new TFUntAbastecer(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuBaixar"), [](TFrmPrincipal &p) {
        return new TFUntBaixar(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setWindowFactory(QStringLiteral("mnuEtiquetas"), [](TFrmPrincipal &p) {
        // The printer path is read from the main window when the item is chosen, so a path set
        // after install still reaches the label window.
        return new TFUntEtiqueta(&p.DBJoias, &p.TransJoias, p.pathimpressora, &p);
    });
    // These items open no window of their own: the list is printed straight from the shared
    // MasterDataLists, with the main window as parent.
    principal.setItemAction(QStringLiteral("mnuRelMaletas"), [](TFrmPrincipal &p) { p.listas.printKits(&p); });
    principal.setItemAction(QStringLiteral("mnuRelFornecedores"), [](TFrmPrincipal &p) { p.listas.printSuppliers(&p); });
    principal.setItemAction(QStringLiteral("mnuRelProdutos"), [](TFrmPrincipal &p) { p.listas.printProducts(&p); });
    principal.setWindowFactory(QStringLiteral("mnuRelMovimentacoes"), [](TFrmPrincipal &p) {
        return new TFUntRelatorio(&p.DBJoias, &p.TransJoias, &p);
    });
    principal.setItemAction(QStringLiteral("mnuCopia"), BackupActions::makeCopy);
    principal.setItemAction(QStringLiteral("mnuRestaurar"), BackupActions::chooseAndRestore);
    principal.setClosing(BackupActions::copyOnClose);
    principal.setWindowFactory(QStringLiteral("mnuRelSituacao"), [](TFrmPrincipal &p) {
        return new TFSituacaoMaletas(&p.DBJoias, &p.TransJoias, &p);
    });
    // The client and user names are read when the picture is clicked, after the login has filled
    // them, not when install runs.
    principal.setFeedbackFactory([](TFrmPrincipal &p) {
        auto *duvidas = new TFDuvidas(&p);
        duvidas->nomesistema = QStringLiteral("Sistema Quilmark para Lumarel");
        duvidas->cliente = p.nomecliente;
        duvidas->user = p.usuario;
        return duvidas;
    });
    // One mail sending window is created hidden with the program; it never sends.
    new TFEnviarMail(&principal);
}

}  // namespace Windows
