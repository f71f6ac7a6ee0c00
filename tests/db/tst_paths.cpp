/*
 * Checks how Paths derives the data folder, config file, database file and connection string from
 * QUILMARK_DIR and QUILMARK_DATABASE, and how prepareFirebirdEnvironment sets FIREBIRD_LOCK.
 */
#include "Paths.h"

#include <QDir>
#include <QtTest>

// Where the program looks for its data, from the environment.
class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void locations_data();
    void locations();
    void firebirdLockFolder();
};

void TestPaths::locations_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("expectedDir");
    QTest::addColumn<QString>("expectedConnection");
    const QString home = QDir::homePath() + QStringLiteral("/.local/share/quilmark");
    QTest::newRow("defaults") << "" << "" << home << home + "/LUMAREL.FDB";
    // A trailing slash is dropped, so the file paths get a single separator.
    QTest::newRow("data folder") << "/srv/loja/" << "" << "/srv/loja" << "/srv/loja/LUMAREL.FDB";
    // QUILMARK_DATABASE replaces only the connection string; databaseFile() still lies in the data
    // folder, as the checks below show.
    QTest::newRow("shared server") << "/srv/loja" << "servidor/3051:/dados/LUMAREL.FDB" << "/srv/loja"
                                   << "servidor/3051:/dados/LUMAREL.FDB";
}

void TestPaths::locations()
{
    QFETCH(QString, dir);
    QFETCH(QString, database);
    QFETCH(QString, expectedDir);
    QFETCH(QString, expectedConnection);
    // An empty value unsets the variable, so a row never inherits what the previous row set.
    auto set = [](const char *name, const QString &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    };
    set("QUILMARK_DIR", dir);
    set("QUILMARK_DATABASE", database);
    QCOMPARE(Paths::dataDir(), expectedDir);
    QCOMPARE(Paths::connectionString(), expectedConnection);
    QCOMPARE(Paths::configFile(), expectedDir + QStringLiteral("/config.ini"));
    QCOMPARE(Paths::databaseFile(), expectedDir + QStringLiteral("/LUMAREL.FDB"));
}

void TestPaths::firebirdLockFolder()
{
    qputenv("FIREBIRD_LOCK", "/somewhere/chosen");
    Paths::prepareFirebirdEnvironment();
    QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), QStringLiteral("/somewhere/chosen"));  // left alone

    qunsetenv("FIREBIRD_LOCK");
    Paths::prepareFirebirdEnvironment();
    const QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    // With the variable unset a folder is chosen; it must exist as a writable directory once the
    // call returns.
    QVERIFY(!lock.isEmpty());
    QVERIFY(lock != QStringLiteral("/tmp/firebird"));  // not the folder root or a server may own
    QFileInfo info(lock);
    QVERIFY(info.isDir());
    QVERIFY(info.isWritable());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
