/*
 * Reads the scale from the command line and prints the path that BenchSupport::database returns
 * for it. Each count left unset keeps DataScale's own default. A DbError is printed to standard
 * error and makes the exit code 1.
 */
#include "BenchSupport.h"
#include "DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// lumarel-generate [--products N] [--kits N] [--suppliers N] [--purchases N] [--supplies N] [--shop-words]
// prints the path of the database filled at that scale (generating it when needed).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a Lumarel database for benchmarks."));
    parser.addHelpOption();
    DataScale scale;
    // One table ties each option name to the field it sets, so the same entries declare the
    // options, show each default in the help, and read the values back.
    const struct
    {
        const char *name;
        int *value;
    } options[] = {{"products", &scale.products}, {"kits", &scale.kits}, {"suppliers", &scale.suppliers},
                   {"purchases", &scale.purchases}, {"supplies", &scale.supplies}};
    for (const auto &o : options)
        parser.addOption({QString::fromLatin1(o.name), QStringLiteral("how many (default %1)").arg(*o.value), QStringLiteral("N")});
    parser.addOption({QStringLiteral("shop-words"), QStringLiteral("descriptions in a shop's own free wording")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("shop-words")))
        scale.words = DataScale::Words::Shop;
    for (const auto &o : options) {
        // A value that is not a number becomes 0 through toInt.
        if (parser.isSet(QString::fromLatin1(o.name)))
            *o.value = parser.value(QString::fromLatin1(o.name)).toInt();
    }
    try {
        QTextStream(stdout) << BenchSupport::database(scale) << Qt::endl;
    } catch (const DbError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
