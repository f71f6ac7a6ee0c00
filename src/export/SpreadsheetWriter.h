#pragma once

#include "DisplayFormat.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// A table written as a CSV file that LibreOffice Calc and Excel set to Brazilian
// Portuguese open as it is: UTF-8 with a byte-order mark, ';' between fields and
// CRLF after every line; figures with a decimal comma, no thousands separator and
// the decimals of the format they are shown with (money as "3000,00"), without
// currency sign or brackets; dates as dd/mm/yyyy (and the time, when there is
// one); texts as shown (a telephone with its mask).
//
// A field holding ';', a quote or a line break is quoted, and so is one holding
// a comma or a tab, which Calc's import splits at by default too. A text that
// begins with '=', '+', '-', '@', a tab or a carriage return gets a leading
// apostrophe, so that no spreadsheet runs it as a formula.
//
// The lines go to a hidden file beside the one chosen as they come, so the
// memory taken does not grow with the rows; commit() puts the file in place
// whole. A writer not committed, or whose writing failed, leaves nothing behind.
class SpreadsheetWriter
{
public:
    // The file dialogs' caption and filter, and the file they propose for a
    // title: the title as the name, in the user's documents folder.
    static const QString kCaption;
    static const QString kFilter;
    static QString proposedFile(const QString &title);
    // The name chosen, with ".csv" when it has no such ending.
    static QString withSuffix(const QString &chosen);

    explicit SpreadsheetWriter(const QString &fileName);
    ~SpreadsheetWriter();
    SpreadsheetWriter(const SpreadsheetWriter &) = delete;
    SpreadsheetWriter &operator=(const SpreadsheetWriter &) = delete;

    // How the values of a column are shown, as a display format (see
    // DisplayFormat); the number to give addValue. 0 is "as they are".
    int addFormat(const QString &displayFormat);

    void addValue(const QVariant &value, int format = 0);
    void addText(const QString &text);
    void endRow();

    // False once anything failed; nothing more is written then.
    bool isOk() const { return m_error.isEmpty(); }
    // Writes what is left and puts the file in place; false with errorMessage()
    // when it could not, and then no file is left.
    bool commit();
    // For the user: the file and the reason, in Portuguese.
    QString errorMessage() const { return m_error; }

    // A value as its field in the file, with the format's decimals; a text as its
    // field (apostrophe and quotes where needed).
    QString valueField(const QVariant &value, int format = 0) const;
    static QString textField(const QString &text);

private:
    struct Format
    {
        DisplayFormat shown;   // texts: a mask
        DisplayFormat number;  // figures: the same decimals, bare
        bool hasNumber = false;
    };

    void addField(const QString &field);
    void flush();
    void fail(int error);
    void discard();

    QString m_fileName;
    QString m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_rowStarted = false;
    QString m_error;
    QVector<Format> m_formats;
    DisplayFormat m_integer;
    DisplayFormat m_double;
    DisplayFormat m_date;
};
