#include "Database.h"

#include "FbCall.h"
#include "Paths.h"
#include "QueryStatement.h"
#include "ServerLink.h"
#include "Transaction.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <QElapsedTimer>
#include <QFileInfo>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace {

// A row written refers to one that is not there (deleted on another desktop,
// say): said in the user's words, the engine's own text after them.
QString referenceMissing(const QString &engineText)
{
    static const QHash<QString, QString> owners{
        {QStringLiteral("PRO_CODIGO"), QStringLiteral("do produto")},   {QStringLiteral("FOR_CODIGO"), QStringLiteral("do fornecedor")},
        {QStringLiteral("KIT_CODIGO"), QStringLiteral("da maleta")},    {QStringLiteral("COM_CODIGO"), QStringLiteral("da compra")},
        {QStringLiteral("ABA_CODIGO"), QStringLiteral("do abastecimento")}, {QStringLiteral("SAI_CODIGO"), QStringLiteral("da saída")}};
    static const QRegularExpression key(QStringLiteral("\\(\"(\\w+)\" = ([^)]*)\\)"));
    const QRegularExpressionMatch m = key.match(engineText);
    const QString owner = m.hasMatch() ? owners.value(m.captured(1)) : QString();
    const QString what = owner.isEmpty() ? QStringLiteral("um registro a que a gravação se refere")
                                         : QStringLiteral("o cadastro %1 de código %2").arg(owner, m.captured(2).trimmed());
    return QStringLiteral("Não foi possível gravar porque %1 não existe mais; ele pode ter sido excluído em outro computador."
                          "\n\nMensagem do Firebird:\n%2")
        .arg(what, engineText);
}

}  // namespace

namespace fb {

IMaster *master() { return fb_get_master_interface(); }

DbError toDbError(IStatus *status)
{
    QVector<long> codes;
    const intptr_t *v = status->getErrors();
    // The vector is (kind, value) pairs; isc_arg_gds pairs carry the error codes.
    for (int i = 0; v[i] != isc_arg_end;) {
        const intptr_t kind = v[i];
        if (kind == isc_arg_gds)
            codes.append(long(v[i + 1]));
        i += (kind == isc_arg_cstring) ? 3 : 2;
    }
    char text[2048];
    master()->getUtilInterface()->formatStatus(text, sizeof text, status);
    const int sqlCode = isc_sqlcode(v);
    QString message = QString::fromUtf8(text).trimmed();
    if (codes.contains(isc_foreign_key) && codes.contains(isc_foreign_key_target_doesnt_exist))
        message = referenceMissing(message);
    return DbError(message, codes, sqlCode);
}

}  // namespace fb

namespace {

QByteArray local8(const QString &s) { return s.toUtf8(); }

// A plain path opens the file here; "host:/path" and "host/port:/path" go through a server.
bool isLocal(const QString &connection)
{
    return !connection.contains(QLatin1Char(':')) || QFileInfo(connection).isAbsolute();
}

// Firebird status codes (iberror.h) of a database that cannot be reached.
constexpr long isc_bad_db_format = 335544323;
constexpr long isc_io_read_err = 335544382;
constexpr long isc_no_priv = 335544352;
constexpr long isc_login = 335544472;
constexpr long isc_network_error = 335544721;
constexpr long isc_instance_conflict = 335545107;
// Why the database cannot be reached, in the user's words, where it is known.
QString reason(const QString &connection, const QString &user, const DbError &e)
{
    if (e.hasCode(isc_instance_conflict))
        return QStringLiteral("outro programa está usando o arquivo neste computador");
    if (e.hasCode(isc_bad_db_format) || e.hasCode(isc_io_read_err))
        return QStringLiteral("o arquivo não é um banco de dados do Firebird, ou está danificado");
    if (e.hasCode(isc_network_error))
        return QStringLiteral("o servidor não foi encontrado ou não atendeu");
    if (e.hasCode(isc_login))
        return QStringLiteral("o servidor recusou o usuário %1 com a senha dada. O usuário e a senha do banco de dados "
                              "são os das chaves usuario e senha da seção [banco] de %2")
            .arg(user, Paths::configFileShown());
    if (isLocal(connection)) {
        const QFileInfo file(connection);
        if (!file.exists())
            return QStringLiteral("o arquivo não existe");
        if (e.hasCode(isc_no_priv) || !file.isReadable() || !file.isWritable())
            return QStringLiteral("não há permissão para ler e gravar o arquivo");
    } else if (e.hasCode(isc_no_priv)) {
        return QStringLiteral("o servidor não dá ao usuário %1 permissão para isso").arg(user);
    }
    return QString();
}

DbError unreachable(const QString &connection, const QString &user, const DbError &e)
{
    const QString why = reason(connection, user, e);
    return DbError::unreachable(QStringLiteral("Não foi possível abrir o banco de dados %1%2.\n\nMensagem do Firebird:\n%3")
                                    .arg(connection, why.isEmpty() ? QString() : QStringLiteral(": ") + why, e.message()),
                                e);
}

// The provider and the parameter block of one attach or create, released whatever happens.
struct ProviderCall
{
    IXpbBuilder *dpb;
    IProvider *provider = fb::master()->getDispatcher();
    ~ProviderCall()
    {
        dpb->dispose();
        provider->release();
    }
};

// Enough for every statement of the windows open at a time and of the ones
// opened again and again.
constexpr size_t kKeptStatements = 100;

QString noAnswer(int seconds)
{
    return QStringLiteral("o servidor não respondeu em %1 segundos").arg(seconds);
}

IXpbBuilder *connectionParameters(ThrowStatusWrapper &st, const QString &user, const QString &password)
{
    IXpbBuilder *dpb = fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, local8(user).constData());
    if (!password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, local8(password).constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

// An attachment and its SQL dialect, made on the calling thread.
struct Attached
{
    IAttachment *attachment = nullptr;
    int dialect = 1;
};

Attached attachTo(const QString &connection, const QString &user, const QString &password, int connectTimeout)
{
    Attached attached;
    try {
        fb::call([&](ThrowStatusWrapper &st) {
            {
                ProviderCall call{connectionParameters(st, user, password)};
                if (connectTimeout > 0)
                    call.dpb->insertInt(&st, isc_dpb_connect_timeout, connectTimeout);
                attached.attachment = call.provider->attachDatabase(&st, local8(connection).constData(),
                                                                    call.dpb->getBufferLength(&st), call.dpb->getBuffer(&st));
            }
            const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
            unsigned char answer[32] = {};
            attached.attachment->getInfo(&st, sizeof items, items, sizeof answer, answer);
            if (answer[0] == isc_info_db_sql_dialect) {
                const int length = answer[1] | (answer[2] << 8);
                int value = 0;
                for (int i = 0; i < length; ++i)
                    value |= answer[3 + i] << (8 * i);
                attached.dialect = value;
            }
        });
    } catch (const DbError &) {
        if (attached.attachment)
            attached.attachment->release();  // attached, but its dialect could not be read
        throw;
    }
    return attached;
}

// The link to a server, made for the connection string; none for a file opened here.
bool prepareLink(std::unique_ptr<ServerLink> &link, QString &linkConnection, const QString &connection)
{
    if (isLocal(connection)) {
        link.reset();
        return false;
    }
    if (!link || linkConnection != connection) {
        link = std::make_unique<ServerLink>(connection);
        linkConnection = connection;
    }
    return true;
}

}  // namespace

// A connection started by openInBackground, made on the link's thread.
struct Database::Connecting
{
    struct Outcome
    {
        Attached attached;
        std::optional<DbError> failure;
    };
    QString connection;
    ServerLink::Pending task;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

Database::Database(QObject *parent) : QObject(parent) {}

Database::~Database()
{
    try {
        close();
    } catch (const DbError &) {
        // Program end: nothing left to tell the user through.
    }
    for (Transaction *tr : std::as_const(m_transactions))
        tr->detachFromDatabase();
    if (m_connecting) {
        m_link.reset();  // waits for the connection started in the background
        if (IAttachment *attachment = m_connecting->outcome->attached.attachment) {
            try {
                fb::call([&](ThrowStatusWrapper &st) { attachment->detach(&st); });
            } catch (const DbError &) {
                attachment->release();
            }
        }
    }
}

bool Database::isEmbedded() const { return isLocal(m_connection); }

IMaster *Database::master() { return fb::master(); }

bool Database::isLocalConnection(const QString &connection) { return isLocal(connection); }
IUtil *Database::util() { return fb::master()->getUtilInterface(); }


void Database::open()
{
    if (isOpen())
        return;
    if (!prepareLink(m_link, m_linkConnection, m_connection))
        m_connecting.reset();
    QElapsedTimer clock;
    clock.start();
    try {
        attach();
    } catch (const DbError &e) {
        // The client's own limit on connecting may end the wait first, in its own words.
        if (m_link && m_timeout > 0 && clock.elapsed() >= m_timeout * 1000)
            throw DbError::unreachable(QStringLiteral("Não foi possível abrir o banco de dados %1: %2.").arg(m_connection, noAnswer(m_timeout)), e);
        throw unreachable(m_connection, m_user, e);
    }
    m_failureSaid = false;
    emit opened();
}

void Database::openInBackground()
{
    if (isOpen() || m_connecting || !prepareLink(m_link, m_linkConnection, m_connection))
        return;
    m_link->beginAttach();
    m_connecting = std::make_unique<Connecting>();
    m_connecting->connection = m_connection;
    m_connecting->task = m_link->start([this, outcome = m_connecting->outcome, connection = m_connection, user = m_user,
                                        password = m_password, timeout = m_timeout] {
        try {
            outcome->attached = attachTo(connection, user, password, timeout);
        } catch (const DbError &e) {
            outcome->failure = e;
        }
        // Taken up as soon as the windows are idle, with its version check.
        QMetaObject::invokeMethod(this, &Database::adoptBackgroundAttachment, Qt::QueuedConnection);
    });
}

void Database::adoptBackgroundAttachment()
{
    if (!m_connecting || !m_link || !m_link->isDone(m_connecting->task))
        return;
    try {
        open();
    } catch (const DbError &) {
        // Told by the first request that needs the database, when it tries again.
    }
}

void Database::attach()
{
    Attached attached;
    if (m_connecting && m_connecting->connection == m_connection) {
        // The connection started in the background: its outcome, waited for.
        const std::unique_ptr<Connecting> connecting = std::move(m_connecting);
        const bool answered = m_link->wait(connecting->task, m_timeout * 1000, m_deadline);
        m_link->endAttach();
        if (!answered)
            throw DbError(noAnswer(m_timeout));
        if (connecting->outcome->failure)
            throw *connecting->outcome->failure;
        attached = connecting->outcome->attached;
    } else {
        // One started for another connection string is let go of (by the destructor).
        const ServerLink::Attaching attaching(m_link.get());
        run([&] { attached = attachTo(m_connection, m_user, m_password, m_link ? m_timeout : 0); });
    }
    m_attachment = attached.attachment;
    m_dialect = attached.dialect;
}

std::unique_ptr<QueryStatement> Database::takeStatement(const QString &sql)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if ((*it)->sql == sql) {
            std::unique_ptr<QueryStatement> s = std::move(*it);
            m_kept.erase(it);
            return s;
        }
    }
    return nullptr;
}

void Database::keepStatement(std::unique_ptr<QueryStatement> statement)
{
    if (!statement || !statement->statement)
        return;
    statement->closeCursor();
    // Only where it can run again: this attachment, a statement worth keeping.
    if (!isOpen() || m_losing || statement->db != this || !statement->isDml)
        return;  // freed here
    m_kept.push_front(std::move(statement));
    if (m_kept.size() > kKeptStatements)
        m_kept.pop_back();
}

void Database::dropKeptStatements() { m_kept.clear(); }

void Database::run(const std::function<void()> &request)
{
    if (!m_link) {
        request();
        return;
    }
    bool answered = false;
    try {
        answered = m_link->run(request, m_timeout * 1000, m_deadline);
    } catch (const DbError &e) {
        // A server restarted or a network that dropped the connection: the
        // attachment is let go of, and the next request attaches anew.
        if (!m_attachment || m_losing || !e.isLinkFailure())
            throw;
        lose();
        throw DbError::unreachable(QStringLiteral("A conexão com o servidor do banco de dados %1 foi interrompida. "
                                                  "Tente de novo.\n\nMensagem do Firebird:\n%2")
                                       .arg(m_connection, e.message()),
                                   e);
    }
    if (answered)
        return;
    if (!m_losing)
        lose();
    throw DbError::unreachable(QStringLiteral("O servidor do banco de dados %1 não respondeu em %2 segundos; a conexão com ele "
                                              "foi encerrada. Tente de novo; se continuar assim, verifique o servidor e a rede.")
                                   .arg(m_connection)
                                   .arg(m_timeout),
                               DbError(noAnswer(m_timeout)));
}

void Database::lose()
{
    // On the cut connection every call fails at once. Its transactions are let
    // go of (the server undoes their work) without closing the queries: a row
    // being entered stays, to be saved again once the server answers.
    m_losing = true;
    emit lost();
    dropKeptStatements();
    for (Transaction *tr : std::as_const(m_transactions))
        tr->drop();
    try {
        if (m_attachment)  // none while connecting
            fb::call(*this, [&](ThrowStatusWrapper &st) { m_attachment->detach(&st); });
        m_attachment = nullptr;
    } catch (const DbError &) {
        fb::release(m_attachment);
    }
    m_losing = false;
}

void Database::close()
{
    if (!isOpen())
        return;
    // Closing commits what is pending, as the business's users have always relied on.
    std::optional<DbError> failure;
    for (Transaction *tr : std::as_const(m_transactions)) {
        try {
            tr->commit();
        } catch (const DbError &e) {
            if (!failure)
                failure = e;
            try {
                tr->rollback();
            } catch (const DbError &) {
            }
        }
    }
    if (isOpen()) {  // not lost on the way
        emit aboutToClose();
        dropKeptStatements();
        try {
            fb::call(*this, [&](ThrowStatusWrapper &st) { m_attachment->detach(&st); });
            m_attachment = nullptr;
        } catch (const DbError &e) {
            fb::release(m_attachment);
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

void Database::drop()
{
    if (!isOpen())
        return;
    for (Transaction *tr : std::as_const(m_transactions)) {
        try {
            tr->rollback();
        } catch (const DbError &) {
        }
    }
    emit aboutToClose();
    dropKeptStatements();
    fb::call(*this, [&](ThrowStatusWrapper &st) { m_attachment->dropDatabase(&st); });
    m_attachment = nullptr;
}

void Database::reconnect()
{
    if (isOpen()) {
        std::optional<DbError> failure;
        for (Transaction *tr : std::as_const(m_transactions)) {
            try {
                tr->commit();
            } catch (const DbError &e) {
                failure = e;
                break;
            }
        }
        if (failure) {
            close();  // undoes what could not be committed and detaches
            throw *failure;
        }
    }
    open();
}

void Database::create(const QString &connection, const QString &user, const QString &password)
{
    if (isLocal(connection) && QFile::exists(connection))
        throw DbError(QStringLiteral("O arquivo de banco de dados já existe: %1").arg(connection));
    try {
        fb::call([&](ThrowStatusWrapper &st) {
            ProviderCall call{connectionParameters(st, user, password)};
            call.dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
            call.dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            call.dpb->insertInt(&st, isc_dpb_page_size, 8192);
            IAttachment *att = call.provider->createDatabase(&st, local8(connection).constData(),
                                                             call.dpb->getBufferLength(&st), call.dpb->getBuffer(&st));
            att->detach(&st);
        });
    } catch (const DbError &e) {
        const QString why = reason(connection, user, e);
        if (why.isEmpty())
            throw;
        throw DbError(QStringLiteral("%1.\n\nMensagem do Firebird:\n%2").arg(why, e.message()), e.codes(), e.sqlCode());
    }
}

namespace {

// The engine's shutdown unloads its plugins without waiting for every thread
// it started to leave their code: a database's helper threads, stopped as the
// database closes, may still be returning (seen after a cancelled backup). Their
// code stays mapped to the program's end so that such a thread ends in peace.
void keepEngineCodeLoaded()
{
    const char *plugins = fb::master()->getConfigManager()->getDirectory(IConfigManager::DIR_PLUGINS);
    if (!plugins || !*plugins)
        return;  // else every library loaded would be kept
    const QByteArray folder = QByteArray(plugins) + '/';
    QList<QByteArray> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static_cast<QList<QByteArray> *>(data)->append(QByteArray(info->dlpi_name));
            return 0;
        },
        &loaded);
    for (const QByteArray &file : std::as_const(loaded))
        if (file.startsWith(folder))
            dlopen(file.constData(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);  // never closed: it stays
}

}  // namespace

void Database::shutdownEngine()
{
    keepEngineCodeLoaded();
    try {
        fb::call([](ThrowStatusWrapper &st) {
            IProvider *provider = fb::master()->getDispatcher();
            provider->shutdown(&st, 0, fb_shutrsn_app_stopped);
            provider->release();
        });
    } catch (const DbError &) {
    }
}
