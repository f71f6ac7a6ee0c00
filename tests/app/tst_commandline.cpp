/*
 * Runs the built program as a child process against a temporary data folder, with every display
 * variable removed. It checks creation of the database file, creation on a server, the answers to
 * help, version and bad arguments, and the desktop entry the install script writes. runLumarel
 * gathers each run's exit code and both outputs into an Outcome. contents reads files whole so
 * that bytes can be compared before and after a run.
 */
#include "Paths.h"
#include "Query.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program's command line and its place in the desktop's menu, as scripts/run,
// an administrator and the desktop use them. No display is ever at hand here.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void createsOnceAndNeverOverwrites();
    void createsOnTheServerAsTheConfiguredUser_data();
    void createsOnTheServerAsTheConfiguredUser();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void desktopEntryInstalled();
};

namespace {

struct Outcome
{
    // Also -1 when the run was killed after the timeout.
    int exitCode = -1;  // -1: crashed or did not end
    QString out;
    QString err;
};

// An empty database removes QUILMARK_DATABASE, so a value inherited from the test's own
// environment cannot redirect the run.
Outcome runLumarel(const QStringList &arguments, const QString &dataDir, const QString &database = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILMARK_DIR"), dataDir);
    if (database.isEmpty())
        env.remove(QStringLiteral("QUILMARK_DATABASE"));
    else
        env.insert(QStringLiteral("QUILMARK_DATABASE"), database);
    // With no display variables left, any attempt to open a window fails instead of showing one.
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMAREL_BINARY), arguments);
    Outcome outcome;
    // After 60 seconds the child is killed; its exit status is then a crash, and exitCode stays
    // -1.
    if (!p.waitForFinished(60000))
        p.kill();
    outcome.out = QString::fromUtf8(p.readAllStandardOutput());
    outcome.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = p.exitCode();
    return outcome;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    // An unreadable or missing file gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

void TestCommandLine::createsOnceAndNeverOverwrites()
{
    QTemporaryDir dir;
    // Two folder levels that do not exist yet; the run must make them.
    const QString data = dir.filePath(QStringLiteral("nova/pasta"));  // folders made as needed
    const QString file = data + QStringLiteral("/LUMAREL.FDB");
    Outcome outcome = runLumarel({QStringLiteral("--create-database")}, data);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(QFile::exists(file), qPrintable(outcome.out + outcome.err));
    const QByteArray created = contents(file);

    // A second run must fail with exit code 1, say "já existe", and leave the file's bytes as they
    // were.
    outcome = runLumarel({QStringLiteral("--create-database")}, data);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("já existe")), qPrintable(outcome.err));
    QCOMPARE(contents(file), created);
}

// On a server whose SYSDBA has a password of the shop's own, the database is
// created by the user config.ini names, who owns it; the program's own user
// and password are refused, in words that say where the right ones go.
void TestCommandLine::createsOnTheServerAsTheConfiguredUser_data()
{
    QTest::addColumn<bool>("keys");
    QTest::newRow("the shop's user in config.ini") << true;
    QTest::newRow("no keys: the program's own") << false;
}

void TestCommandLine::createsOnTheServerAsTheConfiguredUser()
{
    QFETCH(bool, keys);
    const QString port = qEnvironmentVariable("LUMAREL_TEST_SERVER_PORT");
    // Runs only when a server port is given and the test's user differs from the program's own.
    if (port.isEmpty() || TestDatabase::user() == Paths::databaseUser())
        QSKIP("scripts/test starts the server with a user of the shop's own (LUMAREL_TEST_SERVER_PORT, LUMAREL_TEST_SERVER_USER)");
    QTemporaryDir data;
    // Only the keys case writes a config.ini, through TestFiles::writeConfig; the other leaves the
    // folder without one.
    if (keys)
        QVERIFY(TestFiles::writeConfig(data.path(), "[config]\ntempolimite=10\n"));
    // Host, port and file path in one connection string, e.g. "localhost/3050:/tmp/x/LOJA.FDB".
    const QString database = QStringLiteral("localhost/%1:%2").arg(port, data.filePath(QStringLiteral("LOJA.FDB")));
    const Outcome outcome = runLumarel({QStringLiteral("--create-database")}, data.path(), database);
    if (!keys) {
        // The refusal message must name the config.ini path in this data folder, and no database
        // file may be left behind.
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(QStringLiteral("o servidor recusou o usuário SYSDBA com a senha dada. O usuário e a senha "
                                                     "do banco de dados são os das chaves usuario e senha da seção [banco] de "))
                     && outcome.err.contains(data.filePath(QStringLiteral("config.ini"))),
                 qPrintable(outcome.err));
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("LOJA.FDB"))));
        return;
    }
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    Database db;
    db.setConnectionString(database);
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    Transaction tr(&db);
    Query q(&db, &tr);
    // A single-row query on MON$DATABASE gives the owner, the KIT row count and whether the
    // current user is a server administrator.
    q.setSql(QStringLiteral("select trim(MON$OWNER) as OWNER, (select count(*) from KIT) as KITS, "
                            "(select count(*) from SEC$USERS where SEC$USER_NAME = CURRENT_USER and SEC$ADMIN) as IS_ADMIN "
                            "from MON$DATABASE"));
    q.open();
    QCOMPARE(q.value(QStringLiteral("OWNER")).toString(), TestDatabase::user());
    QCOMPARE(q.value(QStringLiteral("KITS")).toInt(), 0);  // the tables are there, empty
    QCOMPARE(q.value(QStringLiteral("IS_ADMIN")).toInt(), 0);  // and the owner is no administrator of the server
}

void TestCommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // the standard output, or how it starts when it is the usage
    QTest::addColumn<QString>("err");  // the same for the error output

    // The first line of the usage; rows whose expected text ends with it are checked by prefix.
    const QString usage = QStringLiteral("Uso: lumarel [opção]\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringLiteral("Lumarel " LUMAREL_VERSION "\n") << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringLiteral("Lumarel " LUMAREL_VERSION "\n") << QString();
    // Help is answered even beside another valid option, with exit code 0.
    QTest::newRow("help wins") << QStringList{"--create-database", "--help"} << 0 << usage << QString();
    QTest::newRow("unknown option") << QStringList{"--criar"} << 2 << QString()
                                    << "lumarel: opção desconhecida: --criar\n\n" + usage;
    // Qt's own command-line options are refused like any unknown one.
    QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"} << 2 << QString()
                                     << "lumarel: opção desconhecida: -platform\n\n" + usage;
    QTest::newRow("a stray word") << QStringList{"LUMAREL.FDB"} << 2 << QString()
                                  << "lumarel: argumento inesperado: LUMAREL.FDB\n\n" + usage;
    // An unknown option beside help wins: exit code 2 and the usage on the error output.
    QTest::newRow("unknown beside help") << QStringList{"--help", "--bogus"} << 2 << QString()
                                         << "lumarel: opção desconhecida: --bogus\n\n" + usage;
}

// Each answer ends the program at once, without a display: nothing is opened,
// created or shown. The usage names every option.
void TestCommandLine::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const Outcome outcome = runLumarel(arguments, dir.path());
    QCOMPARE(outcome.exitCode, exitCode);
    // Standard output and error output are checked alike. For "--help", the output starts with the
    // usage and names every option, and the error output must equal the empty string.
    for (const auto &[got, want] : {std::pair(outcome.out, out), std::pair(outcome.err, err)}) {
        if (want.endsWith(QStringLiteral("[opção]\n"))) {
            QVERIFY2(got.startsWith(want), qPrintable(got));
            for (const char *option : {"-h, --help", "-v, --version", "--create-database", "--backup [ARQUIVO]", "--restore ARQUIVO"})
                QVERIFY2(got.contains(QLatin1String(option)), option);
        } else {
            QCOMPARE(got, want);
        }
    }
    // An empty folder shows the run created nothing.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// What scripts/run leaves for the desktop: an entry in Portuguese that starts
// the program built here, with its icon, both valid for the desktop's tools.
void TestCommandLine::desktopEntryInstalled()
{
    QTemporaryDir home;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    install.setProcessEnvironment(env);
    // XDG_DATA_HOME points at the temporary home, so the script writes there and not into the
    // user's own menu.
    install.start(QStringLiteral(LUMAREL_SOURCE_DIR "/scripts/install-desktop"), {QStringLiteral(LUMAREL_BINARY)});
    QVERIFY(install.waitForFinished(30000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    const QString entry = home.filePath(QStringLiteral("applications/lumarel.desktop"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils) is missing");
    // The entry passes only when the validator exits with 0 and prints nothing.
    QVERIFY2(validate.exitCode() == 0 && validate.readAll().isEmpty(), validate.readAll().constData());

    QMap<QString, QString> keys;
    // Splits each line at its first '='; a later duplicate key replaces an earlier one, and a line
    // without '=' gets an empty value.
    for (const QString &line : QString::fromUtf8(contents(entry)).split(QLatin1Char('\n')))
        keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    const QString program = QFileInfo(QStringLiteral(LUMAREL_BINARY)).canonicalFilePath();
    // Exec holds the quoted canonical path, and TryExec holds the same path unquoted.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QLatin1Char('"') + program + QLatin1Char('"'));
    QCOMPARE(keys.value(QStringLiteral("TryExec")), program);
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Lumarel"));
    QCOMPARE(keys.value(QStringLiteral("GenericName")), QStringLiteral("Sistema para Gestão de Lumarel"));
    QVERIFY(keys.value(QStringLiteral("Comment")).contains(QStringLiteral("consignações")));
    QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("lumarel"));
    const QByteArray icon = contents(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/lumarel.svg")));
    QVERIFY(icon.startsWith("<svg"));
    // The installed icon must be byte for byte the one in the sources.
    QCOMPARE(icon, contents(QStringLiteral(LUMAREL_SOURCE_DIR "/resources/art/lumarel.svg")));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
