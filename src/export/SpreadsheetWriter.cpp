/*
 * Collects CSV rows in a byte buffer and writes them to a hidden temporary file with a random name
 * beside the target; commit() then flushes, fsyncs, closes and renames that file over the target.
 * addValue and addText turn each value into its text through valueField and textField, addField
 * joins fields with ';', and endRow ends the line with CRLF and writes the buffer out once it
 * reaches 64 KB. fail() keeps the first error. After that isOk() is false, adds and flushes do
 * nothing, and commit or the destructor runs discard, which closes the descriptor and unlinks the
 * temporary file.
 */
#include "SpreadsheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const QString SpreadsheetWriter::kCaption = QStringLiteral("Exportar planilha");
const QString SpreadsheetWriter::kFilter = QStringLiteral("Planilhas CSV (*.csv)");

namespace {

// endRow writes the buffer out once it holds this many bytes; the constructor reserves 4 KB more,
// so the row that crosses the mark usually fits without the buffer growing.
constexpr qsizetype kChunk = 64 * 1024;

// Calc splits at commas and tabs by default, besides the semicolon.
QString quotedWhereNeeded(const QString &field)
{
    // Any of these six characters quotes the whole field and doubles each quote inside it, so the
    // field a"b becomes "a""b".
    for (QChar c : field) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r' || c == u',' || c == u'\t') {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return field;
}

// Gives the Portuguese reason that fail() puts after the file name; any other code falls back to
// the system's own text in the local encoding.
QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão para gravar nessa pasta");
    case EROFS:
        return QStringLiteral("o disco é somente de leitura");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("não há espaço no disco");
    case EFBIG:
        return QStringLiteral("o arquivo passou do tamanho que o disco aceita");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta não existe");
    case EISDIR:
        return QStringLiteral("já existe uma pasta com esse nome");
    case ENAMETOOLONG:
        return QStringLiteral("o nome é longo demais");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

// A slash becomes a dash so the title cannot name a subfolder: " Vendas a/b " gives "Vendas
// a-b.csv" in the documents folder, and a blank title gives "Planilha.csv".
QString SpreadsheetWriter::proposedFile(const QString &title)
{
    QString name = title.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("Planilha");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + QStringLiteral(".csv"));
}

QString SpreadsheetWriter::withSuffix(const QString &chosen)
{
    // The test ignores case, so "A.CSV" stays as it is while "a.txt" becomes "a.txt.csv".
    return chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".csv");
}

SpreadsheetWriter::SpreadsheetWriter(const QString &fileName)
    : m_fileName(fileName), m_integer(QStringLiteral("0")), m_double(QStringLiteral("0.###############"))
{
    // Index 0 is a default Format with hasNumber false, so format 0 writes figures with m_integer
    // or m_double.
    m_formats.append(Format());
    const QFileInfo target(fileName);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    struct stat existing;
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists && S_ISREG(existing.st_mode)) {
        // Replacing a file the user may not change would get round its protection.
        const int probe = ::open(targetPath.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0 && (errno == EACCES || errno == EPERM)) {
            m_error = QStringLiteral("Não foi possível gravar a planilha %1: o arquivo já existe e está protegido contra gravação.")
                          .arg(QDir::toNativeSeparators(fileName));
            return;
        }
        if (probe >= 0)
            ::close(probe);
    }
    // Up to 100 random names, e.g. ".Vendas.csv.0a1b2c3d.tmp"; O_EXCL makes a name already taken
    // fail with EEXIST and try again, while any other error stops at once.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temporary = QStringLiteral("%1/.%2.%3.tmp")
                          .arg(target.absolutePath(), target.fileName())
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    // errno is saved before clear() and fail() can change it, and the name is emptied so discard
    // never unlinks a file this writer did not create.
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear();
        fail(error);
        return;
    }
    // rename puts a new inode in place, so the file being replaced passes its permission bits on
    // to it.
    if (exists && S_ISREG(existing.st_mode))
        ::fchmod(m_fd, existing.st_mode & 07777);
    m_buffer.reserve(kChunk + 4096);
    // These bytes go in before any field, so they open the file.
    m_buffer.append("\xEF\xBB\xBF");
}

SpreadsheetWriter::~SpreadsheetWriter() { discard(); }

int SpreadsheetWriter::addFormat(const QString &displayFormat)
{
    Format format;
    format.shown = DisplayFormat(displayFormat);
    format.number = format.shown.bareNumber();
    format.hasNumber = !format.number.pattern().isEmpty();
    m_formats.append(format);
    return int(m_formats.size() - 1);
}

QString SpreadsheetWriter::textField(const QString &text)
{
    if (!text.isEmpty()) {
        switch (text.at(0).unicode()) {
        case '=': case '+': case '-': case '@': case '\t': case '\r':
            return quotedWhereNeeded(QLatin1Char('\'') + text);
        default:
            break;
        }
    }
    return quotedWhereNeeded(text);
}

QString SpreadsheetWriter::valueField(const QVariant &value, int format) const
{
    if (value.isNull())
        return QString();
    // An index that is negative, 0 or past the end falls back to format 0.
    const Format &f = m_formats[format > 0 && format < m_formats.size() ? format : 0];
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return m_date.format(value);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString();  // a picture or other bytes: nothing a cell can show
    default:
        break;
    }
    if (DisplayFormat::isNumber(value)) {
        // Any numeric type but double and float counts as whole, so an int with no column format
        // is written as "0" and a float through the fifteen-decimal pattern.
        const bool integer = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
        const DisplayFormat &number = f.hasNumber ? f.number : integer ? m_integer : m_double;
        return quotedWhereNeeded(number.format(value));
    }
    // Non-figures are shown with the column's mask and then pass through textField, so a formatted
    // text that starts with '-' still gets its apostrophe.
    return textField(f.shown.format(value));
}

void SpreadsheetWriter::addField(const QString &field)
{
    if (!isOk())
        return;
    // An empty field still adds its ';', so a null keeps the columns in line.
    if (m_rowStarted)
        m_buffer.append(';');
    m_rowStarted = true;
    m_buffer.append(field.toUtf8());
}

void SpreadsheetWriter::addValue(const QVariant &value, int format) { addField(valueField(value, format)); }

void SpreadsheetWriter::addText(const QString &text) { addField(textField(text)); }

void SpreadsheetWriter::endRow()
{
    if (!isOk())
        return;
    m_buffer.append("\r\n");
    m_rowStarted = false;
    // The size is checked only at the end of a row, so a row longer than kChunk stays in memory
    // until it ends.
    if (m_buffer.size() >= kChunk)
        flush();
}

void SpreadsheetWriter::flush()
{
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    // A short write moves on through the buffer and EINTR tries again; any other error goes to
    // fail(), and isOk() then ends the loop.
    while (left > 0 && isOk()) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno != EINTR) {
            fail(errno);
        }
    }
    m_buffer.clear();
}

bool SpreadsheetWriter::commit()
{
    if (isOk())
        flush();
    // fsync comes before the rename, so the file is on disk before it appears under its final
    // name.
    if (isOk() && ::fsync(m_fd) != 0)
        fail(errno);
    if (isOk()) {
        const int closed = ::close(m_fd);
        // m_fd is reset whatever close returned, so discard never closes it twice.
        m_fd = -1;
        if (closed != 0 && errno != EINTR)
            fail(errno);
    }
    if (isOk() && ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_fileName).constData()) != 0)
        fail(errno);
    // The rename is the last step, so on any failure the target stays as it was and discard only
    // removes the temporary file.
    if (!isOk()) {
        discard();
        return false;
    }
    // Emptying the name keeps the destructor's discard from unlinking the file now in place.
    m_temporary.clear();
    return true;
}

void SpreadsheetWriter::fail(int error)
{
    // Only the first failure is kept; later ones leave its message.
    if (isOk())
        m_error = QStringLiteral("Não foi possível gravar a planilha %1: %2.").arg(QDir::toNativeSeparators(m_fileName), reasonFor(error));
}

void SpreadsheetWriter::discard()
{
    // Both handles are reset, so calling discard again does nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}
