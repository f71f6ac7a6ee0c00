#include "BackupHeader.h"

#include "BackupError.h"

#include <QFile>
#include <QLocale>

namespace {

// Record and attribute numbers of the format's first record.
constexpr char kBackupRecord = 0;
constexpr unsigned char kEnd = 0, kDate = 1, kFormat = 2;
constexpr int kNewestFormat = 64;  // far beyond any engine's, but a sanity bound

}  // namespace

BackupHeader BackupHeader::readCopy(const QString &file)
{
    const BackupHeader header = read(file);
    if (!header.isBackup())
        throw BackupError(BackupError::Kind::NotACopy, QStringLiteral("O arquivo %1 não é uma cópia de segurança do Firebird.").arg(file));
    return header;
}

BackupHeader BackupHeader::read(const QString &file)
{
    BackupHeader header;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = in.read(1024);
    if (bytes.isEmpty() || bytes.at(0) != kBackupRecord)
        return header;
    int format = 0;
    // Attributes: a number, a length byte, that many bytes; the record ends with 0.
    for (qsizetype i = 1; i + 1 < bytes.size();) {
        const auto attribute = static_cast<unsigned char>(bytes.at(i));
        if (attribute == kEnd) {
            if (format > 0 && format <= kNewestFormat)
                header.m_format = format;
            break;
        }
        const int length = static_cast<unsigned char>(bytes.at(i + 1));
        const QByteArray value = bytes.mid(i + 2, length);
        if (value.size() < length)
            break;
        if (attribute == kFormat && length == 4)
            format = int(quint32(quint8(value[0])) | quint32(quint8(value[1])) << 8 | quint32(quint8(value[2])) << 16
                         | quint32(quint8(value[3])) << 24);
        else if (attribute == kDate)  // as C's ctime() writes it: "Sun Dec 13 18:30:05 2026"
            header.m_made = QLocale::c().toDateTime(QString::fromLatin1(value).simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
        i += 2 + length;
    }
    return header;
}
