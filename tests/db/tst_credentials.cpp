/*
 * Checks how IniSettings reads the database user and password from config.ini, and when it warns
 * that the file exposes a password. Each test function gets a fresh temporary data folder, pointed
 * to through QUILMARK_DIR, so Paths::configFile() lands in it. writeConfig puts the text and the
 * file mode in place. The warning rows also run the chmod command the warning suggests and check
 * that the warning then goes away.
 */
#include "IniSettings.h"
#include "Paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The database's user and password from config.ini, and the warning about a
// config.ini that shows a password to the other users of the computer.
class TestCredentials : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void userAndPassword_data();
    void userAndPassword();
    void passwordOnShow_data();
    void passwordOnShow();

private:
    void writeConfig(const QByteArray &text, QFile::Permissions permissions);

    // Replacing it in init() deletes the previous test's folder, as QTemporaryDir removes its
    // directory when destroyed.
    std::unique_ptr<QTemporaryDir> m_data;
};

// Read and write for the owner only, the mode chmod 600 sets; no warning is expected at this mode.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

void TestCredentials::init()
{
    // The folder name holds spaces, so any path built from it must be quoted wherever a shell sees
    // it.
    m_data = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dados da loja-XXXXXX"));
    qputenv("QUILMARK_DIR", QFile::encodeName(m_data->path()));
}

void TestCredentials::writeConfig(const QByteArray &text, QFile::Permissions permissions)
{
    QFile ini(Paths::configFile());
    // A failed check here returns from this helper only; QTest still marks the test as failed.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QCOMPARE(ini.write(text), text.size());
    ini.close();
    // The mode is set after closing, so the file on disk has exactly the permissions the row asks
    // for, whatever it was created with.
    QVERIFY(ini.setPermissions(permissions));
}

void TestCredentials::userAndPassword_data()
{
    QTest::addColumn<QByteArray>("ini");  // "-": no config.ini at all
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Without a file or a [banco] section the built-in defaults apply. The rows below show that
    // section and key names match regardless of case, and that blanks around '=' and CRLF endings
    // are accepted. An empty value falls back to the default, and senha under [email] does not
    // count.
    QTest::newRow("no config.ini") << QByteArray("-") << "SYSDBA" << "dudidozur";
    QTest::newRow("no section") << QByteArray("[config]\nimpressora=ARGOX\n") << "SYSDBA" << "dudidozur";
    QTest::newRow("both keys") << QByteArray("[banco]\nusuario=LOJA\nsenha=Segredo 1\n") << "LOJA" << "Segredo 1";
    QTest::newRow("written as on Windows") << QByteArray("[Banco]\r\nUsuario = LOJA\r\nSenha = s3nha\r\n") << "LOJA" << "s3nha";
    QTest::newRow("user alone") << QByteArray("[banco]\nusuario=LOJA\n") << "LOJA" << "dudidozur";
    QTest::newRow("empty keys") << QByteArray("[banco]\nusuario=\nsenha=\n") << "SYSDBA" << "dudidozur";
    QTest::newRow("the e-mail's password is not the database's")
        << QByteArray("[email]\nsenha=correio\n[banco]\nusuario=LOJA\n") << "LOJA" << "dudidozur";
}

void TestCredentials::userAndPassword()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (ini != "-")
        writeConfig(ini, kOwnerOnly);
    QCOMPARE(IniSettings::databaseUser(), user);
    QCOMPARE(IniSettings::databasePassword(), password);
}

void TestCredentials::passwordOnShow_data()
{
    QTest::addColumn<QByteArray>("ini");
    // Stored as int because the column holds the flags' value; passwordOnShow turns it back into
    // QFile::Permissions.
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("holding");  // what the warning says the file holds; empty: no warning

    const QFile::Permissions everyone = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;
    const QByteArray both("[email]\nsenha=correio\n[banco]\nusuario=LOJA\nsenha=segredo\n");
    // With both passwords present the warning names both sections, [banco] first.
    QTest::newRow("both, read by all") << both << int(everyone) << "as senhas das seções [banco] e [email]";
    QTest::newRow("both, owner only") << both << int(kOwnerOnly) << "";
    QTest::newRow("database's, read by the group")
        << QByteArray("[banco]\nsenha=segredo\n") << int(kOwnerOnly | QFile::ReadGroup) << "a senha da seção [banco]";
    QTest::newRow("e-mail's, read by others") << QByteArray("[email]\nsenha=correio\n") << int(kOwnerOnly | QFile::ReadOther)
                                              << "a senha da seção [email]";
    QTest::newRow("no password") << QByteArray("[banco]\nusuario=LOJA\n[config]\nimpressora=ARGOX\n") << int(everyone) << "";
    // An empty password, or senha outside [banco] and [email], raises no warning even when
    // everyone may read the file.
    QTest::newRow("an empty password") << QByteArray("[email]\nsenha=\n") << int(everyone) << "";
    QTest::newRow("a password in another section") << QByteArray("[config]\nsenha=x\n") << int(everyone) << "";
}

void TestCredentials::passwordOnShow()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, permissions);
    QFETCH(QString, holding);
    writeConfig(ini, QFile::Permissions(permissions));
    const QString warning = IniSettings::exposedPasswordWarning();
    if (holding.isEmpty()) {
        QCOMPARE(warning, QString());
        return;
    }
    // Matched on the Portuguese phrase around what the file holds, so the wording counts, not just
    // the presence of a warning.
    QVERIFY2(warning.contains(QStringLiteral(" guarda ") + holding + QStringLiteral(", e outros")), qPrintable(warning));
    // The command to type, with the whole path quoted for the shell (the folder has a space).
    const QString command = QStringLiteral("chmod 600 '") + QFileInfo(Paths::configFile()).absoluteFilePath() + QLatin1Char('\'');
    QVERIFY2(warning.endsWith(command), qPrintable(warning));

    // Followed, the command silences the warning.
    QProcess chmod;
    // Running the exact text through sh proves the quoting holds with the space in the folder
    // name; chmod must exit with 0 for the last check to mean anything.
    chmod.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(chmod.waitForFinished());
    QCOMPARE(chmod.exitCode(), 0);
    QCOMPARE(IniSettings::exposedPasswordWarning(), QString());
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
