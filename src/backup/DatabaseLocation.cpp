/*
 * Splits a connection string into server and path, and derives from them the services manager name
 * and the connections of neighbouring files.
 */
#include "DatabaseLocation.h"

#include "Database.h"

DatabaseLocation::DatabaseLocation(const QString &connection) : m_connection(connection)
{
    if (Database::isLocalConnection(connection)) {
        m_path = connection;
        return;
    }
    // Everything before the first colon is the server, so "host/port:/data/a.fdb" gives server
    // "host/port" and path "/data/a.fdb".
    const qsizetype colon = connection.indexOf(QLatin1Char(':'));
    m_server = connection.left(colon);
    m_path = connection.mid(colon + 1);
}

QString DatabaseLocation::serviceManager() const
{
    return isLocal() ? QStringLiteral("service_mgr") : m_server + QStringLiteral(":service_mgr");
}

DatabaseLocation DatabaseLocation::sibling(const QString &fileName) const
{
    // With path "/data/a.fdb" the folder part is "/data/" and the new name is appended to it; a
    // path with no slash yields the bare name.
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    const QString path = m_path.left(slash + 1) + fileName;
    return DatabaseLocation(isLocal() ? path : m_server + QLatin1Char(':') + path);
}
