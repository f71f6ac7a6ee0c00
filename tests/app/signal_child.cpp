#include "Database.h"
#include "DbError.h"
#include "Paths.h"
#include "Query.h"
#include "TFrmPrincipal.h"
#include "TerminationSignals.h"
#include "Windows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

// The program as it starts (main window, its connection, the signals taken as
// main() takes them) on the database named by the first argument. It commits a
// kit as a registration window does, leaves another saved but not committed as
// the purchase window does, and opens the kit window with a new kit typed and
// not saved; a moment later, once the engine's own threads have settled, it
// says "pronto" and waits to be told to end. A line read meanwhile makes it
// ask the database for the next kit code, as "&Novo" does.
int main(int argc, char *argv[])
{
    TerminationSignals::holdBack();
    Paths::prepareFirebirdEnvironment();
    QApplication app(argc, argv);
    QSocketNotifier input(0, QSocketNotifier::Read);
    int rc = 0;
    {
        TFrmPrincipal principal;
        TerminationSignals terminations(&principal.DBJoias);
        QObject::connect(&input, &QSocketNotifier::activated, &principal, [&principal, &input] {
            input.setEnabled(false);
            Query next(&principal.DBJoias, &principal.TransJoias);
            next.setSql(QStringLiteral("select coalesce(max(KIT_CODIGO),0)+1 from KIT"));
            try {
                next.open();
            } catch (const DbError &) {
            }
        });
        principal.feitologin = true;
        principal.DBJoias.setConnectionString(QString::fromLocal8Bit(argv[1]));
        Windows::install(principal);
        QTimer::singleShot(0, &principal, [&principal] {
            Query q(&principal.DBJoias, &principal.TransJoias);
            q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'SALVO')"));
            q.exec();
            principal.TransJoias.commit();
            q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'PENDENTE')"));
            q.exec();
            QTimer::singleShot(3000, &principal, [] {
                QWidget *kits = QApplication::activeModalWidget();
                kits->findChild<QPushButton *>(QStringLiteral("BBNovo"))->click();
                kits->findChild<QLineEdit *>(QStringLiteral("DBENome"))->insert(QStringLiteral("NAO SALVO"));
                std::puts("pronto");
                std::fflush(stdout);
            });
            principal.findChild<QAction *>(QStringLiteral("mnuVendedores"))->trigger();
        });
        principal.show();
        rc = QApplication::exec();
    }
    Database::shutdownEngine();
    return rc;
}
