/*
 * Attaches to a Firebird services manager and runs its backup, restore, validation and activation
 * actions, moving each action's output and input through repeated service queries. run() starts
 * the action from a parameter block that the caller's describe fills, then queries until an answer
 * carries no output, no request for input and no not-ready item. Every engine call goes through
 * call(), which on a server runs it inside the ServerLink under a time bound and throws DbError
 * when that run fails. The one m_service attachment serves every action and is detached, or
 * failing that released, by the destructor.
 */
#include "ServiceSession.h"

#include "DbError.h"
#include "FbCall.h"
#include "ServerLink.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <algorithm>
#include <vector>

using namespace Firebird;

namespace {

constexpr unsigned kAnswerSize = 65000;  // an answer's length is a 16-bit number
constexpr int kInputChunk = 32000;      // bytes of a restore's input sent with one question
constexpr int kQueryWait = 1;           // seconds the service may wait for output before it answers

// Writes value low byte first, as the service blocks expect; value 4 in 2 bytes gives 04 00.
void appendNumber(QByteArray &block, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        block.append(char((value >> (8 * i)) & 0xff));
}

// Reads a number stored low byte first and moves p past it, so consecutive reads walk the answer;
// bytes 10 27 give 10000.
quint32 readNumber(const unsigned char *&p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(p[i]) << (8 * i);
    p += bytes;
    return value;
}

// A parameter block, disposed of whatever happens.
struct Block
{
    IXpbBuilder *builder;
    // Disposing in the destructor frees the builder even when an insert, the attach or the start
    // throws partway.
    ~Block() { builder->dispose(); }
};

}  // namespace

ServiceSession::ServiceSession(const QString &serviceManager, const QString &user, const QString &password, int timeoutSeconds)
    : m_manager(serviceManager), m_timeout(timeoutSeconds)
{
    // A name with a colon is taken as one on a server and gets a ServerLink; without one m_link
    // stays null and every call goes straight to the engine in this process.
    if (serviceManager.contains(QLatin1Char(':')))
        m_link = std::make_unique<ServerLink>(serviceManager);
    const ServerLink::Attaching attaching(m_link.get());
    call([&](ThrowStatusWrapper &st) {
        Block spb{fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0)};
        spb.builder->insertString(&st, isc_spb_user_name, user.toUtf8().constData());
        if (!password.isEmpty())
            spb.builder->insertString(&st, isc_spb_password, password.toUtf8().constData());
        // The connect timeout goes into the block only for a server with a positive limit.
        if (m_link && m_timeout > 0)
            spb.builder->insertInt(&st, isc_spb_connect_timeout, m_timeout);
        IProvider *provider = fb::master()->getDispatcher();
        // Releases the dispatcher once the attach has returned or thrown.
        struct Release
        {
            IProvider *p;
            ~Release() { p->release(); }
        } release{provider};
        m_service = provider->attachServiceManager(&st, serviceManager.toUtf8().constData(), spb.builder->getBufferLength(&st),
                                                   spb.builder->getBuffer(&st));
    });
}

ServiceSession::~ServiceSession()
{
    if (!m_service)
        return;
    // A failed detach leaves m_service set, so the interface goes to fb::release instead and no
    // DbError leaves the destructor.
    try {
        call([&](ThrowStatusWrapper &st) { m_service->detach(&st); });
        m_service = nullptr;
    } catch (const DbError &) {
        fb::release(m_service);
    }
}

void ServiceSession::call(const std::function<void(ThrowStatusWrapper &)> &request)
{
    // With no link the request runs directly, with no time bound.
    if (!m_link) {
        fb::call(request);
        return;
    }
    // A question may wait kQueryWait seconds for output before the answer leaves.
    if (m_link->run([&] { fb::call(request); }, m_timeout > 0 ? (m_timeout + kQueryWait) * 1000 : 0, QDeadlineTimer(QDeadlineTimer::Forever)))
        return;
    // Reached only when the link's run returns false; with a limit of 10 seconds that run was
    // given (10 + 1) * 1000 = 11000 ms.
    const QString why = QStringLiteral("o servidor não respondeu em %1 segundos").arg(m_timeout);
    throw DbError::unreachable(QStringLiteral("A conexão com o servidor (%1) foi perdida: %2.").arg(m_manager, why), DbError(why));
}

void ServiceSession::backup(const QString &dbPath, const QString &file, const Exchange &exchange)
{
    run(isc_action_svc_backup,
        [&](ThrowStatusWrapper &st, IXpbBuilder *spb) {
            spb->insertString(&st, isc_spb_dbname, dbPath.toUtf8().constData());
            if (file.isEmpty()) {
                // The engine gives no verbose report along with a backup that comes here.
                spb->insertString(&st, isc_spb_bkp_file, "stdout");
            } else {
                spb->insertString(&st, isc_spb_bkp_file, file.toUtf8().constData());
                spb->insertTag(&st, isc_spb_verbose);
            }
        },
        exchange);
}

void ServiceSession::restore(const QString &dbPath, const Exchange &exchange)
{
    run(isc_action_svc_restore,
        [&](ThrowStatusWrapper &st, IXpbBuilder *spb) {
            // With stdin as the backup file the engine asks for the backup through the stdin item
            // of its answers, which run() answers from exchange.input.
            spb->insertString(&st, isc_spb_bkp_file, "stdin");
            spb->insertString(&st, isc_spb_dbname, dbPath.toUtf8().constData());
            spb->insertTag(&st, isc_spb_verbose);
            spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
        },
        exchange);
}

void ServiceSession::validate(const QString &dbPath)
{
    // An empty Exchange keeps no output, offers no input and never stops the loop early; the same
    // holds for activate.
    run(isc_action_svc_repair,
        [&](ThrowStatusWrapper &st, IXpbBuilder *spb) {
            spb->insertString(&st, isc_spb_dbname, dbPath.toUtf8().constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
        },
        Exchange());
}

void ServiceSession::activate(const QString &dbPath)
{
    run(isc_action_svc_properties,
        [&](ThrowStatusWrapper &st, IXpbBuilder *spb) {
            spb->insertString(&st, isc_spb_dbname, dbPath.toUtf8().constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_prp_activate);
        },
        Exchange());
}

void ServiceSession::run(unsigned char action, const Describe &describe, const Exchange &exchange)
{
    m_stopped = false;
    call([&](ThrowStatusWrapper &st) {
        Block spb{fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0)};
        spb.builder->insertTag(&st, action);
        describe(st, spb.builder);
        m_service->start(&st, spb.builder->getBufferLength(&st), spb.builder->getBuffer(&st));
    });

    // The stdin item is asked for only when there is input to give, so a backup or validation is
    // never offered input.
    std::vector<unsigned char> receive;
    if (exchange.input)
        receive.push_back(isc_info_svc_stdin);
    receive.push_back(isc_info_svc_to_eof);
    receive.push_back(isc_info_end);
    std::vector<unsigned char> answer(kAnswerSize);
    QByteArray send;
    // Bytes of input the last answer asked for; zero on the first round, so nothing is sent before
    // the service asks.
    int wanted = 0;
    for (;;) {
        // A false proceed returns at once without detaching, so the action goes on by itself on
        // the service and stopped() reports it.
        if (exchange.proceed && !exchange.proceed()) {
            m_stopped = true;
            return;
        }
        send.clear();
        // Each question carries the timeout item: its tag, a 2-byte length of 4, then the 4-byte
        // value 1, letting the service hold its answer up to kQueryWait seconds.
        send.append(char(isc_info_svc_timeout));
        appendNumber(send, 4, 2);
        appendNumber(send, kQueryWait, 4);
        // With 100000 bytes wanted only 32000 go now; the rest waits for a later answer's request.
        if (wanted > 0) {
            // An empty piece tells the action that its input has ended.
            const QByteArray piece = exchange.input(std::min(wanted, kInputChunk));
            send.append(char(isc_info_svc_line));
            appendNumber(send, quint32(piece.size()), 2);
            send.append(piece);
        }
        send.append(char(isc_info_end));
        answer[0] = isc_info_end;  // an answer of nothing
        call([&](ThrowStatusWrapper &st) {
            m_service->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char *>(send.constData()),
                             unsigned(receive.size()), receive.data(), unsigned(answer.size()), answer.data());
        });

        // The service has ended when it gives nothing and asks for nothing.
        bool more = false;
        // Reset before parsing so a request from an earlier answer is never answered twice.
        wanted = 0;
        const unsigned char *p = answer.data();
        const unsigned char *const end = p + answer.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            switch (item) {
            case isc_info_svc_to_eof: {
                const int length = int(readNumber(p, 2));
                // A length reaching past the buffer throws rather than reading beyond it.
                if (p + length > end)
                    throw DbError(QStringLiteral("O serviço do Firebird deu uma resposta maior que o espaço para ela."));
                // An empty output item does not count as more, so an idle service that asks for
                // nothing ends the loop.
                if (length > 0) {
                    more = true;
                    if (exchange.output)
                        exchange.output(QByteArray(reinterpret_cast<const char *>(p), length));
                }
                p += length;
                break;
            }
            case isc_info_svc_stdin:
                wanted = int(readNumber(p, 4));
                more = more || wanted > 0;
                break;
            // These say the service has not finished: the answer was cut short, the wait ran out,
            // or data is not yet ready; each means another round.
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                more = true;
                break;
            default:
                // An unknown item has no known length to skip, so parsing cannot go on past it.
                throw DbError(QStringLiteral("O serviço do Firebird deu uma resposta que o programa não conhece (item %1).").arg(item));
            }
        }
        if (!more)
            return;
    }
}
