/*
 * Drives SmtpSender against a local SmtpTestServer and checks both sides of each exchange. On the
 * sender's side it checks the steps reported through mailProcess, the returned flag and the error
 * text. On the server's side it checks what was recorded, both as parsed JSON and as raw bytes.
 * The send helper wires the signals, runs send(), which returns the result, and times the call;
 * rawHeader reads a header exactly as it crossed the wire. Data-driven slots cover delivery over
 * plain, STARTTLS and SSL transports, body encoding, the From header and failures, where
 * connection counts and elapsed time show whether the sender retried and how long it waited.
 */
#include "SmtpSender.h"
#include "SmtpTestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

using Tls = SmtpTestServer::Tls;

namespace {

// Step values mailProcess emits, in order, when a message is delivered on its first attempt; the
// delivery test compares every row's steps against this list.
const QList<int> kDelivered{0, 1, 2, 3, 4, 5, 9, 10, 11};

// Only the body and the display name vary between tests; the first field arrives as the envelope
// sender, the third as the single recipient and the fourth as the Subject header.
MailMessage message(const QString &body = QStringLiteral("Olá\n"), const QString &fromName = QStringLiteral("Lumarel"))
{
    return {QStringLiteral("loja@lumarel.com.br"), fromName, QStringLiteral("suporte@quilmark.com.br"),
            QStringLiteral("CRM Quilmark "), body};
}

// Only host and port are filled in, every other setting keeps its default; tests start from this
// and switch on TLS, SSL or credentials as they need.
SmtpSettings plainSettings(const SmtpTestServer &server)
{
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.portText();
    return settings;
}

// Everything one send leaves behind, so a test can compare the returned flag, the emitted steps,
// errorString and the signalled error side by side.
struct Outcome
{
    bool sent = false;
    QList<int> steps;
    QString error;
    QString reported;  // by mailException
    // Covers the whole send() call, retries and waits included.
    qint64 elapsedMs = 0;
};

// A fresh sender per call. The lambdas are connected before send() so every step and error emitted
// during the call lands in outcome; they capture it by reference, and the sender with its
// connections ends with this function. errorString is read after send() returns so a failure's
// text can be compared with the one the signal carried.
Outcome send(const SmtpSettings &settings, const MailMessage &mail)
{
    SmtpSender sender;
    sender.setSettings(settings);
    sender.setMessage(mail);
    Outcome outcome;
    QObject::connect(&sender, &SmtpSender::mailProcess, [&](SmtpSender::Step step) { outcome.steps << step; });
    QObject::connect(&sender, &SmtpSender::mailException, [&](const QString &error) { outcome.reported = error; });
    QElapsedTimer clock;
    clock.start();
    outcome.sent = sender.send();
    outcome.elapsedMs = clock.elapsed();
    outcome.error = sender.errorString();
    return outcome;
}

// A value that is not an array gives an empty list, because toArray then returns an empty array.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// The header as it travelled, up to its line break.
QByteArray rawHeader(const QByteArray &raw, const QByteArray &name)
{
    const QByteArray key = name + ": ";
    // Searching for CRLF plus the key makes the match start a line, so a header whose name only
    // ends in the wanted one (X-To for To) is not taken; the first header has no CRLF before it,
    // hence the startsWith case. Example: in "From: x\r\nTo: y\r\n", To finds at = 7, the key
    // again at 9, start = 13 and the CRLF at 14, giving "y".
    const qsizetype at = raw.startsWith(key) ? 0 : raw.indexOf("\r\n" + key);
    // A missing header gives an empty array, which the tests then see as a mismatch.
    if (at < 0)
        return {};
    // at points at the CR, or at 0 for the first line; searching the key again from there skips
    // the two break bytes.
    const qsizetype start = raw.indexOf(key, at) + key.size();
    return raw.mid(start, raw.indexOf("\r\n", start) - start);
}

}  // namespace

// One failure scenario: the server's behaviour, the sender's settings (host
// "127.0.0.1" with no port means the test server's port), what the gauge goes
// through and how many connections the server sees.
struct FailureCase
{
    SmtpTestServer::Options server;
    SmtpSettings settings;
    QList<int> steps;
    // Compared with server.connections() once the send is over.
    int connections = 0;
};
// QTest::addColumn<FailureCase> needs the type registered with Qt's meta-type system to store it
// in a data row.
Q_DECLARE_METATYPE(FailureCase)

class SmtpSenderTest : public QObject
{
    Q_OBJECT

private slots:
    void deliversOverEachTransport_data();
    void deliversOverEachTransport();
    void bodyArrivesIntact_data();
    void bodyArrivesIntact();
    void fromHeader_data();
    void fromHeader();
    void failures_data();
    void failures();
};

// tls is the server's mode, stored as int because the column holds the enum's value; startTls and
// ssl are what the sender asks for; encrypted is what the server must report. serverLogin is the
// account the server accepts, written user:password, and empty when the server offers no login.
void SmtpSenderTest::deliversOverEachTransport_data()
{
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("serverLogin");
    QTest::addColumn<bool>("startTls");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("trustCertificate");  // verification on, with the test certificate as authority
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("encrypted");

    const int none = int(Tls::None), starttls = int(Tls::StartTls), ssl = int(Tls::Ssl);
    QTest::newRow("plain") << none << QString() << false << false << false << QString() << QString() << false;
    QTest::newRow("plain, credentials unused when the server offers no login")
        << none << QString() << false << false << false << "loja" << "segredo" << false;
    QTest::newRow("STARTTLS, certificate trusted") << starttls << QString() << true << false << true << QString() << QString() << true;
    QTest::newRow("STARTTLS, verification off") << starttls << QString() << true << false << false << QString() << QString() << true;
    QTest::newRow("SSL, certificate trusted") << ssl << QString() << false << true << true << QString() << QString() << true;
    QTest::newRow("SSL, verification off") << ssl << QString() << false << true << false << QString() << QString() << true;
    // The server speaks SSL only, so delivery here shows the sender uses SSL when both flags are
    // set.
    QTest::newRow("SSL and TLS both asked: SSL") << ssl << QString() << true << true << false << QString() << QString() << true;
    // The password holds an @, a space and non-ASCII letters, and the user name an @, so the login
    // must carry them unaltered.
    QTest::newRow("login over STARTTLS") << starttls << "loja@lumarel.com.br:s3nh@ çã" << true << false << true
                                         << "loja@lumarel.com.br" << "s3nh@ çã" << true;
    QTest::newRow("login over SSL") << ssl << "contato:segredo" << false << true << false << "contato" << "segredo" << true;
}

void SmtpSenderTest::deliversOverEachTransport()
{
    QFETCH(int, tls);
    QFETCH(QString, serverLogin);
    QFETCH(bool, startTls);
    QFETCH(bool, ssl);
    QFETCH(bool, trustCertificate);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, encrypted);

    // Options are the TLS mode, the accepted login, a canned recipient reply (none here) and
    // whether the server stays silent (no); failures_data is where the last two are used.
    SmtpTestServer server({Tls(tls), serverLogin, {}, false});
    SmtpSettings settings = plainSettings(server);
    settings.startTls = startTls;
    settings.ssl = ssl;
    settings.verifyPeer = trustCertificate;
    // The CA file is set only when verification is on; the rows with verification off deliver
    // without one.
    if (trustCertificate)
        settings.caFile = SmtpTestServer::certificateFile();
    settings.username = username;
    settings.password = password;

    // The blank before a line break, the empty line and the accented letters must all survive the
    // encoding for the body to compare equal below.
    const QString body = QStringLiteral("Mensagem Enviado do Sistema Quilmark \n\nDúvidas\nTexto\n");
    const Outcome outcome = send(settings, message(body));
    QVERIFY2(outcome.sent, qPrintable(outcome.error));
    QCOMPARE(outcome.steps, kDelivered);

    const QList<QJsonObject> received = server.messages();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = received.first();
    QCOMPARE(mail.value("mail_from").toString(), QStringLiteral("loja@lumarel.com.br"));
    QCOMPARE(strings(mail.value("rcpt_tos")), QStringList{QStringLiteral("suporte@quilmark.com.br")});
    QCOMPARE(mail.value("tls").toBool(), encrypted);
    // With no login offered the recorded login stays empty, even in the row that passes
    // credentials.
    QCOMPARE(mail.value("login").toString(), serverLogin.isEmpty() ? QString() : username);

    // Headers are checked raw, as sent, so the quoting of the display name is seen and not undone
    // by the server's parser.
    const QByteArray raw = server.rawMessage(0);
    QCOMPARE(rawHeader(raw, "From"), QByteArray("\"Lumarel\" <loja@lumarel.com.br>"));
    QCOMPARE(rawHeader(raw, "To"), QByteArray("suporte@quilmark.com.br"));
    QCOMPARE(rawHeader(raw, "Subject"), QByteArray("CRM Quilmark "));
    const QJsonObject headers = mail.value("headers").toObject();
    QVERIFY(headers.contains("date"));
    // Date and Message-ID come from the sender; the ID must end with the domain of the sender's
    // address and the closing bracket.
    QVERIFY(headers.value("message-id").toString().endsWith(QStringLiteral("@lumarel.com.br>")));

    // The text is the message itself, not a part inside a multipart container.
    QCOMPARE(mail.value("content_type").toString(), QStringLiteral("text/plain"));
    QCOMPARE(headers.value("mime-version").toString(), QStringLiteral("1.0"));
    // Neither a multipart content type nor a boundary may appear anywhere in the raw message.
    QVERIFY(!raw.contains("multipart"));
    const QJsonArray parts = mail.value("parts").toArray();
    // Exactly one part, the text itself, declared as UTF-8 and carried in quoted-printable.
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.at(0).toObject().value("type").toString(), QStringLiteral("text/plain"));
    QCOMPARE(parts.at(0).toObject().value("charset").toString(), QStringLiteral("utf-8"));
    QCOMPARE(parts.at(0).toObject().value("encoding").toString(), QStringLiteral("quoted-printable"));
    QCOMPARE(mail.value("body").toString(), body);
}

// same() adds rows whose expected body equals the input. A line holding only a dot ends the DATA
// phase in SMTP, so such lines, and lines starting with a dot, must arrive unchanged. Lines
// starting with From are the ones mbox-style tools alter.
void SmtpSenderTest::bodyArrivesIntact_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    const auto same = [](const char *name, const QString &body) { QTest::newRow(name) << body << body; };
    same("accents", QStringLiteral("Olá, ação, coração, pão, €, “aspas”, Ñ\nçÇãÃõÕéÉêÊíÍúÚ\n"));
    same("lines starting with a dot", QStringLiteral(".\n..\n.oculto\n. com espaço\nfim\n."));
    same("blanks at the end of lines", QStringLiteral("um espaço \ndois  \ntab\t\n \n"));
    // 300 plain letters and then 200 non-ASCII ones, each written as an escape sequence, far past
    // the 76-character limit, so the encoded line needs soft breaks that decode back to one line.
    same("long lines", QString(300, QLatin1Char('x')) + QLatin1Char(' ') + QString(200, QChar(0xe3)) + QLatin1Char('\n'));
    // Literal equals signs and text that looks like escapes or encoded-word delimiters, which must
    // themselves be escaped to come back as typed.
    same("characters quoted-printable escapes", QStringLiteral("a=b\n=41=\n=\n?=_\n"));
    same("mbox From line", QStringLiteral("From now on\n>From\n"));
    // Characters beyond the Basic Multilingual Plane take a surrogate pair in QString and four
    // bytes in UTF-8.
    same("beyond the basic plane", QStringLiteral("ok 😀 👍🏽\n"));
    same("only the placeholder", QStringLiteral("Digite aqui...\n"));
    same("empty lines", QStringLiteral("\n\n\na\n\n"));
    // Every hundredth line is a lone dot, so the body holds 100 of them among lines with an en
    // dash and accents.
    QString lines;
    for (int i = 1; i <= 10000; ++i)
        lines += (i % 100 == 0 ? QStringLiteral(".") : QStringLiteral("Linha %1 – observação ").arg(i)) + QLatin1Char('\n');
    same("10,000 lines", lines);
    // The only row whose expected text differs from the input: CRLF and a lone CR both arrive as
    // one LF.
    QTest::newRow("CR and CRLF become line breaks") << QStringLiteral("a\r\nb\rc\n") << QStringLiteral("a\nb\nc\n");
}

void SmtpSenderTest::bodyArrivesIntact()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);

    SmtpTestServer server;
    const Outcome outcome = send(plainSettings(server), message(body));
    QVERIFY2(outcome.sent, qPrintable(outcome.error));
    const QList<QJsonObject> received = server.messages();
    QCOMPARE(received.size(), 1);
    // Compared line by line so that a failure reports the first differing line instead of the
    // whole 10,000-line string; checking the counts first keeps the loop inside both lists.
    const QStringList got = received.first().value("body").toString().split(QLatin1Char('\n'));
    const QStringList want = expected.split(QLatin1Char('\n'));
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        QCOMPARE(got.at(i), want.at(i));
    // Quoted-printable lines of at most 76 characters, plain ASCII, no blank at their end.
    const QByteArray raw = server.rawMessage(0);
    // The body starts after the first empty line, which ends the headers, and +4 skips the CRLF
    // CRLF; splitting on LF and chopping the CR below also handles a last line without a break.
    const QList<QByteArray> wire = raw.mid(raw.indexOf("\r\n\r\n") + 4).split('\n');
    for (const QByteArray &line : wire) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        QVERIFY2(text.size() <= 76 && !text.endsWith(' ') && !text.endsWith('\t'), text.constData());
        // Printable ASCII from 32 to 126 only: tabs, 8-bit bytes and control characters must all
        // be escaped.
        for (const char c : text)
            QVERIFY2(uchar(c) >= 32 && uchar(c) < 127, text.constData());
    }
}

// rawFrom, when given, is compared byte for byte; decodedName is what the server reads back after
// decoding.
void SmtpSenderTest::fromHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("rawFrom");  // empty: not plain ASCII on the wire
    QTest::addColumn<QString>("decodedName");

    QTest::newRow("quoted name") << "Loja Lumarel" << QByteArray("\"Loja Lumarel\" <loja@lumarel.com.br>") << "Loja Lumarel";
    // A name of blanks counts as no name: the header holds the bare address and the decoded name
    // is empty.
    QTest::newRow("blank name: bare address") << "   " << QByteArray("loja@lumarel.com.br") << "";
    // Inside the quoted display name a quote and a backslash each get a backslash before them, as
    // the raw expectation shows.
    QTest::newRow("quote and backslash") << "Loja \"Central\" \\ Sul"
                                         << QByteArray("\"Loja \\\"Central\\\" \\\\ Sul\" <loja@lumarel.com.br>")
                                         << "Loja \"Central\" \\ Sul";
    QTest::newRow("accents") << "Lumarel Semijóias" << QByteArray() << "Lumarel Semijóias";
    // Twenty repetitions of a five-character word, trimmed to 99 characters; its base64 form runs
    // well past the 75-character limit of one encoded-word, so only the start and the end of the
    // header are checked.
    QTest::newRow("long accented name")
        << QStringLiteral("Ação ").repeated(20).trimmed() << QByteArray() << QStringLiteral("Ação ").repeated(20).trimmed();
}

void SmtpSenderTest::fromHeader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, rawFrom);
    QFETCH(QString, decodedName);

    SmtpTestServer server;
    const Outcome outcome = send(plainSettings(server), message(QStringLiteral("x\n"), name));
    QVERIFY2(outcome.sent, qPrintable(outcome.error));
    // value(0) gives an empty object when nothing arrived, so the comparisons then fail instead of
    // reading past the list.
    const QJsonObject mail = server.messages().value(0);
    QCOMPARE(mail.value("from_name").toString(), decodedName);
    QCOMPARE(mail.value("from_address").toString(), QStringLiteral("loja@lumarel.com.br"));
    const QByteArray from = rawHeader(server.rawMessage(0), "From");
    // An empty rawFrom means the name must travel as a UTF-8 base64 encoded-word followed by the
    // bracketed address.
    if (rawFrom.isEmpty())
        QVERIFY2(from.startsWith("=?UTF-8?B?") && from.endsWith("?= <loja@lumarel.com.br>"), from.constData());
    else
        QCOMPARE(from, rawFrom);
}

// Every expected step list ends with 12. local leaves the port empty so failures() fills in the
// test server's. tls asks for STARTTLS without certificate checks, for the servers that offer it
// and for the one that does not.
void SmtpSenderTest::failures_data()
{
    QTest::addColumn<FailureCase>("scenario");

    SmtpSettings local;
    local.host = QStringLiteral("127.0.0.1");
    // One second keeps the time bound in failures() small: with, say, three attempts it is 3 × 2 ×
    // 1000 + 1500 = 7500 ms.
    local.timeoutSeconds = 1;
    SmtpSettings tls = local;
    tls.startTls = true;
    tls.verifyPeer = false;
    const SmtpTestServer::Options plain;
    const SmtpTestServer::Options withLogin{Tls::StartTls, QStringLiteral("loja:segredo"), {}, false};

    SmtpSettings noHost = local;
    // A host of blanks only counts as none: no connection is tried, and the steps stop after 0.
    noHost.host = QStringLiteral("  ");
    QTest::newRow("no server configured") << FailureCase{plain, noHost, {0, 12}, 0};
    SmtpSettings badPort = local;
    badPort.port = QStringLiteral("porta");
    QTest::newRow("port not a number") << FailureCase{plain, badPort, {0, 12}, 0};
    SmtpSettings closed = local;
    // closedPort() gives a port with nothing listening, so the connection is refused and the test
    // server, on another port, counts none.
    closed.port = QString::number(SmtpTestServer::closedPort());
    QTest::newRow("nothing listening") << FailureCase{plain, closed, {0, 1, 2, 12}, 0};
    SmtpSettings wrongPassword = tls;
    wrongPassword.username = QStringLiteral("loja");
    wrongPassword.password = QStringLiteral("errada");
    // A refused password ends the send after one connection, with no retry.
    QTest::newRow("login refused, not repeated") << FailureCase{withLogin, wrongPassword, {0, 1, 2, 3, 12}, 1};
    QTest::newRow("login required, none given") << FailureCase{withLogin, tls, {0, 1, 2, 3, 4, 10, 12}, 1};
    // 550 is a permanent SMTP reply (5xx): one connection. The 450 below is transient (4xx) and is
    // tried three times. For each later attempt the gauge repeats 3, 4, 5 and 10 without going
    // back to 0, 1 and 2.
    QTest::newRow("recipient refused, not repeated")
        << FailureCase{{Tls::None, {}, QStringLiteral("550 5.1.1 Mailbox unavailable"), false}, local, {0, 1, 2, 3, 4, 5, 10, 12}, 1};
    QTest::newRow("recipient deferred, three attempts")
        << FailureCase{{Tls::None, {}, QStringLiteral("450 4.2.1 Try again later"), false}, local, {0, 1, 2, 3, 4, 5, 10, 3, 4, 5, 10, 3, 4, 5, 10, 12}, 3};
    // The fourth option keeps the server silent: each of the three attempts connects and then
    // waits out the time-out.
    QTest::newRow("server that never answers, three attempts") << FailureCase{{Tls::None, {}, {}, true}, local, {0, 1, 2, 12}, 3};
    // A plain server while the sender demands STARTTLS: three connections are counted though step
    // 3 appears once in the list.
    QTest::newRow("STARTTLS asked, server without it") << FailureCase{plain, tls, {0, 1, 2, 3, 12}, 3};
    SmtpSettings untrusted = local;
    untrusted.ssl = true;
    // SSL with the verification local leaves and no CA file, against the test server's
    // certificate; no connection is expected to be counted.
    QTest::newRow("certificate not trusted") << FailureCase{{Tls::Ssl, {}, {}, false}, untrusted, {0, 1, 2, 12}, 0};
}

void SmtpSenderTest::failures()
{
    QFETCH(FailureCase, scenario);

    SmtpTestServer server(scenario.server);
    SmtpSettings settings = scenario.settings;
    // Filled here because the test server's port exists only once the server listens.
    if (settings.port.isEmpty())
        settings.port = server.portText();
    const Outcome outcome = send(settings, message());

    QVERIFY(!outcome.sent);
    QVERIFY(!outcome.error.isEmpty());
    // The signalled error and errorString must be the same text.
    QCOMPARE(outcome.reported, outcome.error);
    QCOMPARE(outcome.steps, scenario.steps);
    QCOMPARE(server.connections(), scenario.connections);
    QVERIFY(server.messages().isEmpty());
    // Each attempt waits at most the time-out, once for the connection and once more for a reply.
    QVERIFY2(outcome.elapsedMs < settings.attempts * 2 * settings.timeoutSeconds * 1000 + 1500,
             qPrintable(QString::number(outcome.elapsedMs)));
}

QTEST_GUILESS_MAIN(SmtpSenderTest)
#include "tst_SmtpSender.moc"
