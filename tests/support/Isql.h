#pragma once

#include "Paths.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// Runs SQL through isql-fb on a database file nobody holds open: the words of
// each line of its result, without headings.
inline QList<QStringList> isqlRows(const QString &file, const QString &sql)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(), file});
    isql.write(QStringLiteral("set heading off;\n%1;\n").arg(sql).toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        qWarning() << isql.readAllStandardError();
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(isql.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            rows << words;
    }
    return rows;
}
