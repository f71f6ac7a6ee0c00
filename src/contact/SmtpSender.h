#pragma once

#include "MailMessage.h"
#include "SmtpSettings.h"

#include <QObject>
#include <QString>

// Sends one message over SMTP through libcurl, synchronously in the calling
// thread. The body is the message's only part, text/plain, UTF-8,
// quoted-printable, with no multipart container around it.
// mailProcess reports each step as it begins, numbered as the progress gauge
// of the sending window shows them; a failure reports Failed and then
// mailException, a success Done and then afterMailProcess.
class SmtpSender : public QObject
{
    Q_OBJECT

public:
    enum Step {
        Start = 0,
        Headers = 1,
        MessageParts = 2,
        Login = 3,         // connection, greeting, STARTTLS, AUTH
        StartSending = 4,  // MAIL FROM
        Recipients = 5,    // RCPT TO
        MessageData = 9,   // DATA and the message itself
        Logout = 10,       // QUIT
        Done = 11,
        Failed = 12
    };
    Q_ENUM(Step)

    explicit SmtpSender(QObject *parent = nullptr);

    const SmtpSettings &settings() const { return m_settings; }
    void setSettings(const SmtpSettings &settings) { m_settings = settings; }
    void setMessage(const MailMessage &message) { m_message = message; }

    // Tries up to settings().attempts times; a permanent refusal of the server
    // (a 5xx reply: login, sender or recipient refused) ends at once, since
    // repeating it changes nothing and may get the account locked.
    bool send();
    QString errorString() const { return m_error; }

signals:
    void mailProcess(SmtpSender::Step step);
    // Now and then while the exchange waits on the network, so that a window
    // sending in its own thread can still repaint.
    void busy();
    void afterMailProcess();
    void mailException(const QString &error);

private:
    void enterStep(Step step);
    bool fail(const QString &error);

    SmtpSettings m_settings;
    MailMessage m_message;
    QString m_error;
    Step m_step = Start;
};
