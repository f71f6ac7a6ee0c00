/*
 * Sends raw label bytes to the printer set as the port, choosing the route by the port's form. A
 * path beginning with '/' is written straight to the device or file by writeDevice. A name that
 * CUPS could take as a queue goes to that queue as a raw job by printToQueue, and anything else is
 * refused. Each route returns false with a Portuguese reason, which send puts after the port in
 * the caller's message. A port in Windows form gets a message of its own pointing at the
 * configuration key, both when it cannot be a queue name and when CUPS finds no such queue or no
 * server.
 */
#include "LabelPort.h"

#include "Paths.h"

#include <QFile>
#include <QRegularExpression>

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The title given to both the CUPS job and its document.
const QString kJobName = QStringLiteral("Etiquetas");

// "\\SERVIDOR\ARGOX", "C:\ETIQUETAS.TXT", "LPT1", "COM2:": how the port was set
// where the program ran on Windows.
bool isWindowsForm(const QString &port)
{
    // Matches a UNC prefix of two backslashes or a drive letter with a backslash, or a whole port
    // name such as LPT1, COM12, PRN or USB3 with an optional colon; case is ignored, so "com2:"
    // matches too.
    static const QRegularExpression form(QStringLiteral("^(\\\\\\\\|[A-Za-z]:\\\\|(LPT\\d|COM\\d+|PRN|USB\\d+):?$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(port).hasMatch();
}

// What CUPS accepts as the name of a queue.
bool isQueueName(const QString &port)
{
    // Whitespace, either slash, '#' and quotes rule a name out; "LPT1" passes, so it is first
    // tried as a CUPS queue.
    static const QRegularExpression forbidden(QStringLiteral("[\\s/\\\\#'\"]"));
    return !port.contains(forbidden);
}

QString systemReason(int error, const QString &path)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("sem permissão para gravar nesse dispositivo ou arquivo");
    case ENOENT:
        return path.startsWith(QLatin1String("/dev/"))
                   ? QStringLiteral("o dispositivo não existe; a impressora está ligada e conectada?")
                   : QStringLiteral("a pasta do arquivo não existe");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não responde; a impressora está ligada e conectada?");
    case EISDIR:
        return QStringLiteral("é uma pasta, não um dispositivo nem um arquivo");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("não há espaço no disco");
    case EBUSY:
        return QStringLiteral("o dispositivo está ocupado");
    case EIO:
        return QStringLiteral("erro de entrada e saída no dispositivo");
    default:
        return QStringLiteral("erro %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// noQueue is set for a queue not found or a service that did not answer, which lets send show the
// Windows message instead for a port in that form.
QString cupsReason(bool *noQueue)
{
    const ipp_status_t status = cupsLastError();
    *noQueue = status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    const QString detail = QString::fromUtf8(cupsLastErrorString());
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("não há fila de impressão com esse nome neste computador");
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("a fila de impressão não está aceitando trabalhos");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("o serviço de impressão (CUPS) não respondeu (%1)").arg(detail);
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("o serviço de impressão não autorizou este usuário a imprimir nessa fila");
    default:
        return QStringLiteral("o serviço de impressão recusou o trabalho (%1)").arg(detail);
    }
}

}  // namespace

bool LabelPort::send(const QString &port, const QByteArray &bytes, QString *error)
{
    // Writes the whole message and returns false, so a branch can end with return failed(...).
    const auto failed = [&](const QString &reason) {
        *error = QStringLiteral("Não foi possível enviar as etiquetas para \"%1\": %2.").arg(port, reason);
        return false;
    };
    // Built once because two branches use it.
    const QString windowsForm = QStringLiteral(
        "\"%1\" é uma porta do Windows, que não existe neste computador. Em %2, seção [config], chave "
        "impressora, informe o dispositivo da impressora (por exemplo /dev/usb/lp0) ou o nome da sua fila de "
        "impressão no CUPS.").arg(port, Paths::configFileShown());

    if (port.isEmpty()) {
        *error = QStringLiteral("A porta da impressora de etiquetas não está configurada. Em %1, seção "
                                "[config], chave impressora, informe o dispositivo da impressora (por exemplo "
                                "/dev/usb/lp0) ou o nome da sua fila de impressão no CUPS.").arg(Paths::configFileShown());
        return false;
    }
    QString reason;
    // A path starting with '/' is never taken for a queue; failed runs only when writeDevice
    // returns false.
    if (port.startsWith(QLatin1Char('/')))
        return writeDevice(port, bytes, &reason) || failed(reason);
    // "C:\ETIQUETAS.TXT" holds backslashes and matches the Windows form; "minha fila" holds a
    // space and gets the general reason.
    if (!isQueueName(port)) {
        if (isWindowsForm(port)) {
            *error = windowsForm;
            return false;
        }
        return failed(QStringLiteral("não é um dispositivo (que começa com /) nem o nome de uma fila de impressão"));
    }
    bool noQueue = false;
    if (printToQueue(port, bytes, &reason, &noQueue))
        return true;
    // Reached by a name such as "LPT1", which passed as a queue name but has no queue or server
    // behind it.
    if (noQueue && isWindowsForm(port)) {
        *error = windowsForm;
        return false;
    }
    return failed(reason);
}

bool LabelPort::writeDevice(const QString &path, const QByteArray &bytes, QString *reason)
{
    // A file is made when missing; a device is not (a printer switched off has none).
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Outside /dev/ the file is created or emptied; a device must already exist, so a missing one
    // gives ENOENT and the question about power and cable.
    if (!path.startsWith(QLatin1String("/dev/")))
        flags |= O_CREAT | O_TRUNC;
    // Non-blocking: a device or pipe that takes nothing in must not hold the window for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0) {
        *reason = systemReason(errno, path);
        return false;
    }
    qsizetype sent = 0;
    QString failure;
    // A short write moves on; EAGAIN waits up to kDeviceTimeoutMs for the device to take more, and
    // a timeout ends the loop as a failure; EINTR tries again.
    while (sent < bytes.size() && failure.isEmpty()) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            const int waited = ::poll(&ready, 1, kDeviceTimeoutMs);
            // The division truncates, so the message shows whole seconds.
            if (waited == 0)
                failure = QStringLiteral("a impressora não recebeu os dados em %1 segundos").arg(kDeviceTimeoutMs / 1000);
            else if (waited < 0 && errno != EINTR)
                failure = systemReason(errno, path);
        } else if (n < 0 && errno != EINTR) {
            failure = systemReason(errno, path);
        }
    }
    // An error on close counts only when nothing failed before, so the first reason is kept.
    if (::close(fd) != 0 && failure.isEmpty() && errno != EINTR)
        failure = systemReason(errno, path);
    if (failure.isEmpty())
        return true;
    *reason = sent > 0 ? failure + QStringLiteral(" (parte das etiquetas pode ter sido impressa)") : failure;
    return false;
}

bool LabelPort::printToQueue(const QString &queue, const QByteArray &bytes, QString *reason, bool *noQueue)
{
    *noQueue = false;
    // A connection of its own: the server named by CUPS_SERVER or client.conf now, not one cached earlier.
    std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr), &httpClose);
    // No connection counts as no queue, so a port in Windows form still gets its own message.
    if (!http) {
        *noQueue = true;
        *reason = QStringLiteral("o serviço de impressão (CUPS) não respondeu");
        return false;
    }
    const QByteArray name = queue.toUtf8();
    const QByteArray title = kJobName.toUtf8();
    // Creating a job on a queue that is not there tells only "No such file or directory": ask first.
    cups_dest_t *dest = cupsGetNamedDest(http.get(), name.constData(), nullptr);
    if (!dest) {
        *reason = cupsReason(noQueue);
        return false;
    }
    // The destination only proves the queue exists and is freed at once.
    cupsFreeDests(1, dest);
    const int job = cupsCreateJob(http.get(), name.constData(), title.constData(), 0, nullptr);
    if (job == 0) {
        *reason = cupsReason(noQueue);
        return false;
    }
    // The document is started as raw data, the bytes are written, and it is finished. Any status
    // besides CONTINUE, or a finish above OK_CONFLICTING, cancels the job so a half-sent one does
    // not stay queued.
    if (cupsStartDocument(http.get(), name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(http.get(), bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(http.get(), name.constData()) > IPP_STATUS_OK_CONFLICTING) {
        *reason = cupsReason(noQueue);
        cupsCancelJob2(http.get(), name.constData(), job, 0);
        return false;
    }
    // The connection is closed by the unique_ptr's deleter on every return.
    return true;
}
