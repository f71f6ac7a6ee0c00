#include "SmtpSender.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QUuid>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
template<typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// What the exchange is doing, seen from the commands libcurl sends.
std::optional<SmtpSender::Step> stepOfCommand(const QByteArray &line)
{
    const QByteArray command = line.trimmed().toUpper();
    const qsizetype blank = command.indexOf(' ');
    const QByteArray verb = blank < 0 ? command : command.left(blank);
    if (verb == "EHLO" || verb == "HELO" || verb == "STARTTLS" || verb == "AUTH")
        return SmtpSender::Login;
    if (command.startsWith("MAIL FROM:"))
        return SmtpSender::StartSending;
    if (command.startsWith("RCPT TO:"))
        return SmtpSender::Recipients;
    if (verb == "DATA")
        return SmtpSender::MessageData;
    if (verb == "QUIT")
        return SmtpSender::Logout;
    return std::nullopt;
}

struct Exchange
{
    std::function<void(SmtpSender::Step)> onStep;
    int refusal = 0;  // the last 4xx/5xx reply of the attempt
    QByteArray refusalText;
};

int onCurlDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *exchange = static_cast<Exchange *>(user);
    const QByteArray text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        if (const auto step = stepOfCommand(text))
            exchange->onStep(*step);
    } else if (type == CURLINFO_HEADER_IN) {
        const int code = text.left(3).toInt();
        if (code >= 400) {
            exchange->refusal = code;
            exchange->refusalText = text.trimmed();
        }
    }
    return 0;
}

// curl_easy_perform, but handing control back every tenth of a second while
// the network is waited on.
CURLcode perform(CURL *handle, const std::function<void()> &onBusy)
{
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK
            || (running && curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr) != CURLM_OK)) {
            result = CURLE_RECV_ERROR;
            break;
        }
        onBusy();
    }
    int pending = 0;
    while (const CURLMsg *message = curl_multi_info_read(multi.get(), &pending))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// RFC 2047 encoded words for header text beyond printable ASCII, each word
// kept under the 75-character limit and cut between whole characters. Line
// breaks in the text end up inside the encoding, so they cannot forge headers.
QByteArray encodedWords(const QString &text)
{
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length;
        if (chunk.size() + character.size() > 45)
            flush();
        chunk += character;
    }
    if (!chunk.isEmpty())
        flush();
    return out;
}

QByteArray headerText(const QString &text)
{
    return isPlainAscii(text) ? text.toLatin1() : encodedWords(text);
}

QByteArray displayName(const QString &name)
{
    if (!isPlainAscii(name))
        return encodedWords(name);
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

bool isAddress(const QString &address)
{
    if (!address.contains(QLatin1Char('@')))
        return false;
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

// The body in quoted-printable (RFC 2045), UTF-8, its lines ending in CRLF on
// the wire: encoded lines of at most 76 characters, a soft break ("=" at the
// end) where a line is longer, blanks at a line's end and every byte beyond
// printable ASCII escaped. A lone CR or LF in the text is a line break too;
// a text that does not end in a line break arrives without one.
QByteArray quotedPrintable(QString body)
{
    static const char hex[] = "0123456789ABCDEF";
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = body.split(QLatin1Char('\n'));
    QByteArray out;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            out += "\r\n";
        const QByteArray line = lines.at(l).toUtf8();
        qsizetype column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const uchar c = uchar(line.at(i));
            const bool last = i + 1 == line.size();
            const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            const char escaped[] = {'=', hex[c >> 4], hex[c & 15]};
            const QByteArray piece = plain ? QByteArray(1, char(c)) : QByteArray(escaped, 3);
            // A line's last piece may take the column a soft break needs otherwise.
            if (column + piece.size() > (last ? 76 : 75)) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
    }
    // The data must end in a line break; a soft one keeps it out of the text.
    if (!lines.constLast().isEmpty())
        out += "=\r\n";
    return out;
}

// The whole message as it goes after DATA: headers, a blank line, the body as
// the message's one text/plain part (no multipart container around it).
QByteArray messageData(const MailMessage &m)
{
    const QString name = m.fromName.trimmed();
    const QByteArray from = name.isEmpty() ? m.from.toUtf8() : displayName(name) + " <" + m.from.toUtf8() + '>';
    const QByteArray domain = m.from.section(QLatin1Char('@'), -1).toUtf8();
    const QList<QByteArray> headers{
        "From: " + from,
        "To: " + m.to.toUtf8(),
        "Subject: " + headerText(m.subject),
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>',
        "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=UTF-8",
        "Content-Transfer-Encoding: quoted-printable",
    };
    QByteArray data;
    for (const QByteArray &line : headers)
        data += line + "\r\n";
    return data + "\r\n" + quotedPrintable(m.body);
}

// Hands libcurl the message, from its start again at each attempt.
struct Upload
{
    QByteArray data;
    qsizetype sent = 0;
};

size_t onCurlRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const qsizetype n = qMin(qsizetype(size * count), upload->data.size() - upload->sent);
    memcpy(buffer, upload->data.constData() + upload->sent, size_t(n));
    upload->sent += n;
    return size_t(n);
}

void applyTransport(CURL *h, const SmtpSettings &s)
{
    if (s.startTls && !s.ssl)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!s.username.isEmpty() && !s.password.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, s.username.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.toUtf8().constData());
    }
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, long(s.verifyPeer));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.verifyPeer ? 2L : 0L);
    if (!s.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
    const long timeout = qMax(1, s.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A fresh connection per attempt, closed (QUIT) before perform returns.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
}

}  // namespace

SmtpSender::SmtpSender(QObject *parent)
    : QObject(parent)
{
}

void SmtpSender::enterStep(Step step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit mailProcess(step);
}

bool SmtpSender::fail(const QString &error)
{
    m_error = error;
    enterStep(Failed);
    emit mailException(error);
    return false;
}

bool SmtpSender::send()
{
    const SmtpSettings &s = m_settings;
    const MailMessage &m = m_message;
    m_error.clear();
    m_step = Start;
    emit mailProcess(Start);

    QString host = s.host.trimmed();
    if (host.isEmpty())
        return fail(QStringLiteral("Nenhum servidor de e-mail configurado."));
    if (!isAddress(m.from))
        return fail(QStringLiteral("Endereço do remetente inválido: \"%1\".").arg(m.from));
    if (!isAddress(m.to))
        return fail(QStringLiteral("Endereço do destinatário inválido: \"%1\".").arg(m.to));
    if (!curlReady())
        return fail(QStringLiteral("Não foi possível iniciar a biblioteca de rede."));

    CurlPtr<CURLU> url(curl_url());
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QString port = s.port.trimmed();
    if (curl_url_set(url.get(), CURLUPART_SCHEME, s.ssl ? "smtps" : "smtp", 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, host.toUtf8().constData(), 0) != CURLUE_OK)
        return fail(QStringLiteral("Servidor de e-mail inválido: \"%1\".").arg(s.host));
    if (!port.isEmpty() && curl_url_set(url.get(), CURLUPART_PORT, port.toUtf8().constData(), 0) != CURLUE_OK)
        return fail(QStringLiteral("Porta do servidor de e-mail inválida: \"%1\".").arg(s.port));

    // Declared before the handle: libcurl refers to them until the handle is gone.
    Exchange exchange{[this](Step step) { enterStep(step); }, 0, {}};
    CurlPtr<curl_slist> recipients(curl_slist_append(nullptr, m.to.toUtf8().constData()));
    Upload upload;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    enterStep(Headers);
    upload.data = messageData(m);
    enterStep(MessageParts);

    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("Não foi possível iniciar a biblioteca de rede."));
    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, m.from.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, onCurlRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    applyTransport(h, s);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onCurlDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &exchange);

    for (int attempt = 1;; ++attempt) {
        exchange.refusal = 0;
        exchange.refusalText.clear();
        upload.sent = 0;
        errorBuffer[0] = '\0';
        const CURLcode result = perform(h, [this] { emit busy(); });
        if (result == CURLE_OK)
            break;
        if (exchange.refusal >= 500 || attempt >= s.attempts) {
            QString error = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(result));
            if (exchange.refusal)
                error += QStringLiteral(" (servidor: %1)").arg(QString::fromUtf8(exchange.refusalText));
            return fail(error);
        }
    }
    enterStep(Done);
    emit afterMailProcess();
    return true;
}
