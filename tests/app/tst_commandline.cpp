#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// lumarel --create-database, as scripts/run and an administrator use it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void createsOnceAndNeverOverwrites();
};

static int run(const QString &dataDir, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILMARK_DIR"), dataDir);
    env.remove(QStringLiteral("QUILMARK_DATABASE"));
    env.remove(QStringLiteral("DISPLAY"));  // creating needs no screen
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMAREL_BINARY), {QStringLiteral("--create-database")});
    p.waitForFinished(60000);
    *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestCommandLine::createsOnceAndNeverOverwrites()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("nova/pasta"));  // folders made as needed
    const QString file = data + QStringLiteral("/LUMAREL.FDB");
    QString output;
    QCOMPARE(run(data, &output), 0);
    QVERIFY2(QFile::exists(file), qPrintable(output));
    const QByteArray created = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    QCOMPARE(run(data, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("já existe")), qPrintable(output));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), created);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
