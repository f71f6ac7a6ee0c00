#pragma once

#include <QString>

// One plain-text message to one recipient.
struct MailMessage
{
    QString from;
    QString fromName;  // blank: the From header carries the bare address
    QString to;
    QString subject;
    QString body;  // lines separated by "\n"
};
