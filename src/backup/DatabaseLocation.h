#pragma once

#include <QString>

// Where a database lives, as its connection string says: a file this process
// opens, or a file on a server ("host:/path", "host/port:/path"). Copies and
// restores talk to the services manager of the side that holds the file.
class DatabaseLocation
{
public:
    explicit DatabaseLocation(const QString &connection);

    QString connection() const { return m_connection; }
    bool isLocal() const { return m_server.isEmpty(); }
    // The file's path as the side that holds it sees it.
    QString path() const { return m_path; }
    // "service_mgr" here, "host/port:service_mgr" on a server.
    QString serviceManager() const;
    // Another file in the same folder, on the same side.
    DatabaseLocation sibling(const QString &fileName) const;

private:
    QString m_connection;
    QString m_server;  // "host" or "host/port"; empty for a file here
    QString m_path;
};
