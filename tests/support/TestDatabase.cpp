/*
 * Gives each test a fresh database: a copy, in a temporary directory, of a template made once per
 * process, with the program's connection and transaction over it. Environment variables decide
 * whether the file is reached directly or through the test server, and with which credentials. The
 * helpers run SQL either on the program's transaction or on a new attachment that commits its own
 * work.
 */
#include "TestDatabase.h"

#include "DbError.h"
#include "Paths.h"
#include "Query.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The empty database each test database is copied from, made once per test
// process and removed when it ends.
QString templateFile()
{
    struct Template
    {
        QString path;
        ~Template() { QFile::remove(path); }
    };
    // A function-local static is built once, on the first call, and its destructor removes the
    // template when the process ends; the process id keeps test processes running side by side
    // apart.
    static const Template made = [] {
        Paths::prepareFirebirdEnvironment();
        const QString path = QDir::tempPath() + QStringLiteral("/lumarel-template-%1.fdb").arg(QCoreApplication::applicationPid());
        // Removed first, so a file left at that path is not reused.
        QFile::remove(path);
        try {
            Schema::createDatabase(path, TestDatabase::user(), TestDatabase::password());
        } catch (const DbError &e) {
            // qFatal ends the process: no test can run without the template.
            qFatal("cannot create the template database: %s", qPrintable(e.message()));
        }
        return Template{path};
    }();
    return made.path;
}

}  // namespace

TestDatabase::TestDatabase()
{
    m_file = m_dir.filePath(QStringLiteral("LUMAREL.FDB"));
    QFile::copy(templateFile(), m_file);
    // Read and write for every account, so a server process under another user can open the copy.
    QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                 | QFile::ReadOther | QFile::WriteOther);
    m_db = std::make_unique<Database>();
    m_db->setConnectionString(connectionString());
    m_db->setCredentials(user(), password());
    m_tr = std::make_unique<Transaction>(m_db.get());
}

TestDatabase::~TestDatabase()
{
    // The transaction goes before the database it was made on.
    m_tr.reset();
    m_db.reset();
}

QString TestDatabase::server()
{
    if (!qEnvironmentVariableIsSet("LUMAREL_TEST_VIA_SERVER"))
        return QString();
    const QString port = qEnvironmentVariable("LUMAREL_TEST_SERVER_PORT");
    // The variable set without a port gives empty, so the file is opened directly; serverWanted
    // tells the test that case apart.
    return port.isEmpty() ? QString() : QStringLiteral("localhost/") + port;
}

bool TestDatabase::serverWanted() { return qEnvironmentVariableIsSet("LUMAREL_TEST_VIA_SERVER"); }

QString TestDatabase::user()
{
    const QString user = qEnvironmentVariable("LUMAREL_TEST_SERVER_USER");
    return user.isEmpty() ? Paths::databaseUser() : user;
}

QString TestDatabase::password()
{
    const QString password = qEnvironmentVariable("LUMAREL_TEST_SERVER_PASSWORD");
    return password.isEmpty() ? Paths::databasePassword() : password;
}

QString TestDatabase::connectionString() const
{
    const QString host = server();
    // With the server on port 3051 this gives "localhost/3051:" followed by the copy's path;
    // without it, just the path.
    return host.isEmpty() ? m_file : host + QLatin1Char(':') + m_file;
}

void TestDatabase::execute(const QStringList &statements)
{
    Query q(m_db.get(), m_tr.get());
    for (const QString &s : statements) {
        q.setSql(s);
        q.exec();
    }
    m_tr->commit();
}

std::unique_ptr<Database> TestDatabase::openOtherConnection() const
{
    auto other = std::make_unique<Database>();
    other->setConnectionString(connectionString());
    other->setCredentials(user(), password());
    other->open();
    return other;
}

QVariant TestDatabase::scalarFromOtherConnection(const QString &sql) const
{
    const QList<QVariantList> rows = rowsFromOtherConnection(sql);
    // First column of the first row; an invalid QVariant when there are no rows.
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

QList<QVariantList> TestDatabase::rowsFromOtherConnection(const QString &sql) const
{
    auto other = openOtherConnection();
    Transaction tr(other.get());
    Query q(other.get(), &tr);
    q.setSql(sql);
    q.open();
    // All rows are fetched before rowCount is read, so none are missed.
    q.fetchAll();
    QList<QVariantList> rows;
    for (int r = 0; r < q.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row << q.value(r, c);
        rows << row;
    }
    q.close();
    // Committed before the attachment is destroyed at the end of the scope.
    tr.commit();
    return rows;
}

void TestDatabase::executeFromOtherConnection(const QStringList &statements) const
{
    auto other = openOtherConnection();
    Transaction tr(other.get());
    Query q(other.get(), &tr);
    for (const QString &s : statements) {
        q.setSql(s);
        q.exec();
    }
    tr.commit();
}
