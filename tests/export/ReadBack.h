#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QtTest>

// A spreadsheet file read back by other programs (readback.py): a CSV file by
// Python's csv module, an .xlsx file cell by cell.
namespace ReadBack {

inline QJsonArray run(const QString &mode, const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(READBACK_SCRIPT), mode, file});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "readback.py failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

inline QList<QStringList> csv(const QString &file)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : run(QStringLiteral("csv"), file)) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

inline QJsonArray xlsx(const QString &file) { return run(QStringLiteral("xlsx"), file); }

}  // namespace ReadBack
