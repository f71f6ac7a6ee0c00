#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QList>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace Firebird { class IMaster; class IAttachment; class IUtil; }
class Transaction;
class ServerLink;
struct QueryStatement;

// The one attachment of the program to its Firebird database. A plain path opens
// the file with the embedded engine; "host:/path" or "host/port:/path" goes
// through a server. The connection character set is always UTF8. On a server,
// connecting and each request are given up after a time limit, the program's
// windows repainting meanwhile (ServerLink).
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;  // closes (committing) when still open

    void setConnectionString(const QString &s) { m_connection = s; }
    QString connectionString() const { return m_connection; }
    // A plain path: the engine runs in this process, and a request costs no
    // trip over a network.
    bool isEmbedded() const;
    void setCredentials(const QString &user, const QString &password) { m_user = user; m_password = password; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // A plain path is a file this process opens; "host:/path" and "host/port:/path" name a server's.
    static bool isLocalConnection(const QString &connection);
    // Seconds a server has to answer the connection and each request; 0 for no limit.
    void setTimeout(int seconds) { m_timeout = seconds; }
    int timeout() const { return m_timeout; }
    static constexpr int defaultTimeout = 10;
    // The program is ending: whatever is asked of a server gives up at this
    // deadline at the latest, a request already waiting too.
    void setDeadline(const QDeadlineTimer &deadline) { m_deadline = deadline; }

    // Throws DbError::unreachable with the client's message when the database
    // cannot be reached.
    void open();
    // Starts connecting to a server without waiting: the attachment is made by
    // the time a window needs it, or its first request waits for it. A file
    // opened here is left to open(). A failure is told by the request that
    // needed the database, as when it connects itself.
    void openInBackground();
    void close();  // commits active transactions and closes every query
    // Deletes the database file this connection is open on, pending work undone;
    // refused while another connection is open on it. Closed afterwards.
    void drop();
    // What closing and opening again gives (the pending work committed, every
    // query closed, the transaction inactive until the next query, every row
    // read from then on as it now stands) on the same attachment, which keeps
    // its prepared statements: attaching anew costs a server a dozen round
    // trips. A commit that fails closes the connection as close() does and
    // throws; a connection that is not open is opened.
    void reconnect();
    bool isOpen() const { return m_attachment != nullptr; }
    int dialect() const { return m_dialect; }

    // Whether the failure to reach the database has been told to the user: a
    // window says it once (MessageBoxes::unreachable), not again at each
    // attempt, until the database opens or the user's next action begins.
    bool failureSaid() const { return m_failureSaid; }
    void setFailureSaid(bool said) { m_failureSaid = said; }

    // A save whose commit lost its answer with the connection (SaveMark): the
    // token it wrote, what it saved and under which code. Kept until the
    // server tells whether it committed; nothing else is written meanwhile.
    struct LostCommit
    {
        QString token;
        QString what;
        int code = 0;
    };
    const std::optional<LostCommit> &lostCommit() const { return m_lostCommit; }
    void setLostCommit(std::optional<LostCommit> lost) { m_lostCommit = std::move(lost); }

    // Creates a new database file with the schema; refuses to touch an existing one.
    static void create(const QString &connection, const QString &user, const QString &password);

    // Flushes and releases the embedded engine; call once at program end.
    static void shutdownEngine();

    Firebird::IAttachment *attachment() const { return m_attachment; }
    static Firebird::IMaster *master();
    static Firebird::IUtil *util();

    // Statements prepared on this attachment outlive the queries that used
    // them: a query of the same text takes one back instead of preparing it
    // again (a round trip to a server). The latest ones are kept, until the
    // attachment closes or the schema is about to change.
    std::unique_ptr<QueryStatement> takeStatement(const QString &sql);
    void keepStatement(std::unique_ptr<QueryStatement> statement);
    void dropKeptStatements();

    // Runs one request to the engine: here for a file opened in this process,
    // through the link for a server. A server that does not answer in time
    // loses the connection (lost(): its uncommitted work undone, its statements
    // freed, the rows held kept) and the request throws DbError::unreachable;
    // the next request connects anew.
    void run(const std::function<void()> &request);

signals:
    void aboutToClose();  // queries free their statements
    void opened();
    void lost();          // the connection was cut: queries free their statements, keeping their rows

private:
    friend class Transaction;
    struct Connecting;
    void attach();
    void adoptBackgroundAttachment();
    void lose();
    QString m_connection;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    Firebird::IAttachment *m_attachment = nullptr;
    int m_dialect = 1;
    bool m_failureSaid = false;
    bool m_losing = false;
    int m_timeout = defaultTimeout;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    std::unique_ptr<ServerLink> m_link;  // for a server; made for the connection string it reaches
    std::unique_ptr<Connecting> m_connecting;  // started by openInBackground
    QString m_linkConnection;
    QList<Transaction *> m_transactions;
    std::optional<LostCommit> m_lostCommit;
    std::list<std::unique_ptr<QueryStatement>> m_kept;  // the most recently kept first
};
