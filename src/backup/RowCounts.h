#pragma once

#include <QMap>
#include <QString>

class Database;

// The number of rows of each table of a database, by table name.
class RowCounts
{
public:
    // Reads the engine's verbose report of a backup ("writing data for table
    // X", "N records written") or of a restore ("restoring data for table X",
    // "N records restored"), a piece at a time as it comes; the last count
    // given for a table is its whole.
    void read(const QByteArray &piece);

    // Counts the rows of every table of an open database.
    static RowCounts count(Database &db);

    bool isEmpty() const { return m_rows.isEmpty(); }
    qint64 rows(const QString &table) const { return m_rows.value(table); }
    const QMap<QString, qint64> &tables() const { return m_rows; }
    qint64 total() const;

    // The first table whose count differs, said as "TABLE: 12 here, 11 there"
    // in the words given; empty when every table has as many rows in both.
    QString difference(const RowCounts &other, const QString &here, const QString &there) const;

    // "FORNECEDOR: 300" a line each, with the thousands grouped as in Brazil.
    QString lines() const;
    // Takes in one line of those, as lines() writes it; any other line is left alone.
    void readCountLine(const QString &line);

private:
    void readLine(const QString &line);
    QMap<QString, qint64> m_rows;
    QString m_table;     // the table whose data the report is on
    QByteArray m_rest;   // a line not yet ended
};
