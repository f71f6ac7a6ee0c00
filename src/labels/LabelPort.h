#pragma once

#include <QByteArray>
#include <QString>

// The label printer's port as config.ini names it ([config] impressora): a
// value that starts with "/" is a device or a file, written directly; any other
// value is the name of a CUPS print queue, which gets the bytes as one raw job.
class LabelPort
{
public:
    // How long a device may hold back the bytes before the sending gives up.
    static constexpr int kDeviceTimeoutMs = 30000;

    // Sends the whole batch at once. On failure returns false with a message
    // for the user, in Portuguese, naming the port and the reason.
    static bool send(const QString &port, const QByteArray &bytes, QString *error);

private:
    static bool writeDevice(const QString &path, const QByteArray &bytes, QString *reason);
    // noQueue: the queue does not exist here, or there is no print service to ask.
    static bool printToQueue(const QString &queue, const QByteArray &bytes, QString *reason, bool *noQueue);
};
