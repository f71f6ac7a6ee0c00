/*
 * Tests SpreadsheetWriter, which builds a CSV file row by row through addFormat, addValue or
 * addText and endRow, and makes the file appear at its target name only when commit() succeeds.
 * The data-driven tests call valueField and textField directly to check how each kind of value
 * becomes one field, including the apostrophe guard in front of formula-like text. Other tests
 * write whole files and compare their bytes, or read them back with ReadBack::csv. The last ones
 * make the writing fail through closed folders, protected files, a full disk or a file-size limit,
 * or simply no commit, and check the message and that the folder is left exactly as before.
 */
#include "SpreadsheetWriter.h"
#include "ReadBack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Two sections split by ';', the second for negatives in brackets; the values rows show that
// neither the currency sign, the grouping nor the brackets reach the file.
const QString kMoney = QStringLiteral("R$#,0.00;(R$#,0.00)");

// Writes as an ordinary user: root's rights would get round the protection of
// a folder or a file (the tests may run as root).
class AsOrdinaryUser
{
public:
    // Only the filesystem identity changes, so file access checks see an unprivileged user while
    // the rest of the process keeps root; when not root nothing changes.
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            setfsuid(65534);
    }
    // Undone at the end of the enclosing block, so the lowered rights last exactly as long as the
    // object does.
    ~AsOrdinaryUser()
    {
        if (geteuid() == 0)
            setfsuid(0);
    }
};

// An unreadable or missing file gives an empty array, so a comparison against expected bytes fails
// instead of crashing.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones too: what a failed export left there.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Registers the money format once, then writes rows of an integer, a text and a money figure; the
// loop stops at the first row after isOk() turns false, so a failing write does not go on through
// every row. At about 35 bytes a row, 20000 rows come to roughly 700 KB.
void writeRows(SpreadsheetWriter &writer, int rows)
{
    const int money = writer.addFormat(kMoney);
    for (int row = 0; row < rows && writer.isOk(); ++row) {
        writer.addValue(row);
        writer.addValue(QStringLiteral("ANEL DE PRATA %1").arg(row));
        writer.addValue(1234.5 + row, money);
        writer.endRow();
    }
}

}  // namespace

// Each slot builds its own writer inside its own QTemporaryDir, so no test sees another's files.
class TestSpreadsheetWriter : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void formulaGuard_data();
    void formulaGuard();
    void fileAsSpreadsheetsTakeIt();
    void textsComeBackWhole();
    void proposedName();
    void unwritablePlaces_data();
    void unwritablePlaces();
    void fullDiskLeavesNoHalfFile();
    void notCommittedLeavesNothing();
};

// Each row gives a value, the format string registered for it (empty for none) and the exact field
// valueField must return.
void TestSpreadsheetWriter::values_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("field");
    // Figures: a decimal comma, no thousands separator, no currency sign; the
    // printed format's decimals. A comma is quoted: Calc splits at it by default.
    QTest::newRow("integer") << QVariant(3) << QString() << QStringLiteral("3");
    // A 64-bit integer prints as plain digits, the same as an int.
    QTest::newRow("negative integer") << QVariant(qlonglong(-12)) << QString() << QStringLiteral("-12");
    QTest::newRow("money") << QVariant(3000.0) << kMoney << QStringLiteral("\"3000,00\"");
    QTest::newRow("negative money, no brackets") << QVariant(-1234.5) << kMoney << QStringLiteral("\"-1234,50\"");
    // The format asks for grouping, yet the field has none; 1234567.891 keeps two decimals,
    // rounded to 1234567,89.
    QTest::newRow("screen money, no thousands") << QVariant(1234567.891) << QStringLiteral(",0.00")
                                                << QStringLiteral("\"1234567,89\"");
    // The double nearest 2.675 lies just below it, yet the field must read 2,68: rounding works on
    // the decimal value.
    QTest::newRow("money rounds half up") << QVariant(2.675) << kMoney << QStringLiteral("\"2,68\"");
    QTest::newRow("quantity with decimals") << QVariant(3) << QStringLiteral("#,0.00;-#,0.00") << QStringLiteral("\"3,00\"");
    // A format without decimals rounds 2.5 up to 3, and the result is a whole number, so it is not
    // quoted.
    QTest::newRow("whole number format") << QVariant(2.5) << QStringLiteral("0") << QStringLiteral("3");
    QTest::newRow("figure without format") << QVariant(12.5) << QString() << QStringLiteral("\"12,5\"");
    // 0.1 + 0.2 is not exactly 0.3 in binary; the field must still be the short 0,3.
    QTest::newRow("binary noise") << QVariant(0.1 + 0.2) << QString() << QStringLiteral("\"0,3\"");
    // A double with no fraction prints like an integer, with no decimal comma and so no quotes.
    QTest::newRow("whole double") << QVariant(3.0) << QString() << QStringLiteral("3");
    QTest::newRow("large figure") << QVariant(123456789012.0) << kMoney << QStringLiteral("\"123456789012,00\"");
    // Dates as dd/mm/yyyy whatever the printed format; a time only when there is one.
    QTest::newRow("date") << QVariant(QDate(2024, 2, 1)) << QString() << QStringLiteral("01/02/2024");
    // The printed format with a two-digit year is ignored: the field gets four digits, and no time
    // because the time is midnight.
    QTest::newRow("date at midnight") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))) << QStringLiteral("dd/mm/yy")
                                      << QStringLiteral("31/12/2024");
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 1), QTime(10, 20, 30))) << QString()
                                   << QStringLiteral("01/02/2024 10:20:30");
    // Texts as shown, quoted where a spreadsheet would split them.
    QTest::newRow("null") << QVariant() << kMoney << QString();
    // A mask format applies to text: the digits fill the mask's places, giving the shown telephone
    // number.
    QTest::newRow("telephone with its mask") << QVariant(QStringLiteral("11988887777")) << QStringLiteral("(99)99999-9999;0")
                                             << QStringLiteral("(11)98888-7777");
    QTest::newRow("semicolon") << QVariant(QStringLiteral("A;B")) << QString() << QStringLiteral("\"A;B\"");
    QTest::newRow("comma") << QVariant(QStringLiteral("ANEL, PRATA")) << QString() << QStringLiteral("\"ANEL, PRATA\"");
    // A quote inside forces quoting, and each inner quote is doubled.
    QTest::newRow("quotes") << QVariant(QStringLiteral("ANEL \"OURO\"")) << QString() << QStringLiteral("\"ANEL \"\"OURO\"\"\"");
    QTest::newRow("line break") << QVariant(QStringLiteral("UM\r\nDOIS")) << QString() << QStringLiteral("\"UM\r\nDOIS\"");
    QTest::newRow("tab inside") << QVariant(QStringLiteral("UM\tDOIS")) << QString() << QStringLiteral("\"UM\tDOIS\"");
    QTest::newRow("plain text") << QVariant(QStringLiteral("BRINCO ÁGUA-MARINHA")) << QString()
                                << QStringLiteral("BRINCO ÁGUA-MARINHA");
    // A byte array is not written out at all: its field is empty.
    QTest::newRow("bytes") << QVariant(QByteArray("\x89PNG")) << QString() << QString();
}

// Only valueField is checked; nothing is written, so the writer never commits and leaves no file.
void TestSpreadsheetWriter::values()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, field);
    QTemporaryDir dir;
    SpreadsheetWriter writer(dir.filePath(QStringLiteral("v.csv")));
    QCOMPARE(writer.valueField(value, writer.addFormat(format)), field);
}

// Text starting with =, +, -, @, a tab or a carriage return gets an apostrophe in front; only the
// first character counts, so a leading space, an inner sign or an apostrophe already in front
// leaves the text as it is.
void TestSpreadsheetWriter::formulaGuard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("equals") << QStringLiteral("=1+2") << QStringLiteral("'=1+2");
    QTest::newRow("plus") << QStringLiteral("+55 11 3333-4444") << QStringLiteral("'+55 11 3333-4444");
    QTest::newRow("minus") << QStringLiteral("-5") << QStringLiteral("'-5");
    QTest::newRow("at") << QStringLiteral("@SUM(A1:A9)") << QStringLiteral("'@SUM(A1:A9)");
    // The tab still makes the field quoted, and the apostrophe goes inside the quotes, before the
    // tab.
    QTest::newRow("tab") << QStringLiteral("\t=1") << QStringLiteral("\"'\t=1\"");
    QTest::newRow("carriage return") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
    // Guard and quoting together: apostrophe first, then every inner quote doubled, the whole
    // field quoted for its semicolon.
    QTest::newRow("formula with quotes and semicolons")
        << QStringLiteral("=HYPERLINK(\"http://x\";\"ver\")") << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\";\"\"ver\"\")\"");
    QTest::newRow("equals inside") << QStringLiteral("A=B") << QStringLiteral("A=B");
    QTest::newRow("minus inside") << QStringLiteral("ANEL-PRATA") << QStringLiteral("ANEL-PRATA");
    QTest::newRow("space first") << QStringLiteral(" =1") << QStringLiteral(" =1");
    QTest::newRow("apostrophe first") << QStringLiteral("'ANEL") << QStringLiteral("'ANEL");
    QTest::newRow("empty") << QString() << QString();
}

// The same expected field serves textField and valueField, so both paths must guard alike.
void TestSpreadsheetWriter::formulaGuard()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(SpreadsheetWriter::textField(text), field);
    // A value of text is guarded the same way; a figure never is.
    QTemporaryDir dir;
    SpreadsheetWriter writer(dir.filePath(QStringLiteral("g.csv")));
    QCOMPARE(writer.valueField(text), field);
    // A negative int starts with '-', but a figure is never guarded.
    QCOMPARE(writer.valueField(-5), QStringLiteral("-5"));
}

// Row one is headers through addText, row two one value of each kind, row three an integer and
// three nulls, which become empty fields ("8;;;").
void TestSpreadsheetWriter::fileAsSpreadsheetsTakeIt()
{
    // UTF-8 with a byte-order mark, ';' between fields, CRLF after every line.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("planilha.csv"));
    SpreadsheetWriter writer(file);
    const int money = writer.addFormat(kMoney);
    writer.addText(QStringLiteral("Código"));
    writer.addText(QStringLiteral("Descrição"));
    writer.addText(QStringLiteral("Custo"));
    writer.addText(QStringLiteral("Data"));
    writer.endRow();
    writer.addValue(7);
    writer.addValue(QStringLiteral("CORRENTE"));
    writer.addValue(3000.0, money);
    // A date-time at midnight is written as the date alone.
    writer.addValue(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    writer.endRow();
    writer.addValue(8);
    writer.addValue(QVariant());
    writer.addValue(QVariant(), money);
    writer.addValue(QVariant());
    writer.endRow();
    QVERIFY(!QFile::exists(file));  // not before it is whole
    QVERIFY2(writer.commit(), qPrintable(writer.errorMessage()));
    QCOMPARE(contents(file), QByteArray("\xEF\xBB\xBF"
                                        "C\xC3\xB3" "digo;Descri\xC3\xA7\xC3\xA3o;Custo;Data\r\n"
                                        "7;CORRENTE;\"3000,00\";01/02/2024\r\n"
                                        "8;;;\r\n"));
    // After commit only the target file is left: no working file stays beside it.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("planilha.csv")});
}

// Each text goes into two columns, once through addValue and once through addText, so both must
// survive quoting and come back equal after the apostrophe guard.
void TestSpreadsheetWriter::textsComeBackWhole()
{
    // Accents, separators, quotes, line breaks and guarded formulas, read back
    // with Python's csv module.
    const QStringList texts{QStringLiteral("ÁGUA-MARINHA ÇÃO ÕES é ü ñ"), QStringLiteral("ANEL; PRATA, 925"),
                            QStringLiteral("BRINCO \"GOTA\""), QStringLiteral("LINHA UM\nLINHA DOIS"),
                            QStringLiteral("=SOMA(A1:A2)"), QStringLiteral("-ESPECIAL-"), QStringLiteral("€ 😀")};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("textos.csv"));
    SpreadsheetWriter writer(file);
    for (const QString &text : texts) {
        writer.addValue(text);
        writer.addText(text);
        writer.endRow();
    }
    QVERIFY(writer.commit());
    const QList<QStringList> rows = ReadBack::csv(file);
    QCOMPARE(rows.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Only the texts starting with '=' or '-' in this list come back with the apostrophe added
        // by the guard; the others come back unchanged.
        const QString expected = texts[i].startsWith(QLatin1Char('=')) || texts[i].startsWith(QLatin1Char('-'))
                                     ? QLatin1Char('\'') + texts[i]
                                     : texts[i];
        QCOMPARE(rows[i], (QStringList{expected, expected}));
    }
}

// proposedFile turns a title into a file name ending in .csv; the '/' in "01/02" would be a folder
// separator, so it becomes '-'.
void TestSpreadsheetWriter::proposedName()
{
    QCOMPARE(QFileInfo(SpreadsheetWriter::proposedFile(QStringLiteral("Relatório de produtos"))).fileName(),
             QStringLiteral("Relatório de produtos.csv"));
    QCOMPARE(QFileInfo(SpreadsheetWriter::proposedFile(QStringLiteral("Compras 01/02"))).fileName(),
             QStringLiteral("Compras 01-02.csv"));
    QCOMPARE(SpreadsheetWriter::withSuffix(QStringLiteral("/tmp/lista")), QStringLiteral("/tmp/lista.csv"));
    // withSuffix adds .csv only when missing, and an upper-case .CSV already counts.
    QCOMPARE(SpreadsheetWriter::withSuffix(QStringLiteral("/tmp/lista.CSV")), QStringLiteral("/tmp/lista.CSV"));
}

// Each place is relative to the temporary folder prepared in unwritablePlaces; the reason is the
// tail that must end the message.
void TestSpreadsheetWriter::unwritablePlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder without permission") << QStringLiteral("fechada/lista.csv")
                                               << QStringLiteral("sem permissão para gravar nessa pasta");
    QTest::newRow("folder that does not exist") << QStringLiteral("sumiu/lista.csv") << QStringLiteral("a pasta não existe");
    QTest::newRow("protected file") << QStringLiteral("protegida.csv")
                                    << QStringLiteral("o arquivo já existe e está protegido contra gravação");
    QTest::newRow("a folder of that name") << QStringLiteral("pasta.csv") << QStringLiteral("já existe uma pasta com esse nome");
}

// Builds all four obstacles in one folder, writes as an ordinary user to the chosen place, and
// checks that commit fails with the right reason and that nothing in the folder changed.
void TestSpreadsheetWriter::unwritablePlaces()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Opens the temporary folder itself wide, so that the ordinary user can write there and each
    // failure comes from the prepared place alone.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fechada")));
    // Read and enter rights only, no write: creating a file inside fails for anyone but root.
    QFile::setPermissions(dir.filePath(QStringLiteral("fechada")), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // A folder occupying the file name, so the final file cannot take its place.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.csv")));
    QFile protectedFile(dir.filePath(QStringLiteral("protegida.csv")));
    QVERIFY(protectedFile.open(QIODevice::WriteOnly));
    protectedFile.write("antes\r\n");
    protectedFile.close();
    // Read-only after writing, so its earlier contents must survive a failed export.
    protectedFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // Taken as root before the writes, to compare with what is left afterwards.
    const QStringList before = entries(dir.path());

    const QString file = dir.filePath(place);
    bool committed = true;
    QString message;
    {
        AsOrdinaryUser user;
        SpreadsheetWriter writer(file);
        writeRows(writer, 10);
        committed = writer.commit();
        message = writer.errorMessage();
    }
    QVERIFY(!committed);
    QCOMPARE(message, QStringLiteral("Não foi possível gravar a planilha %1: %2.").arg(file, reason));
    // Nothing new in the folder, nothing inside the closed folder, and the protected file byte for
    // byte as before.
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(entries(dir.filePath(QStringLiteral("fechada"))), QStringList());
    QCOMPARE(contents(protectedFile.fileName()), QByteArray("antes\r\n"));
}

// Fills a 64 KB space with about 700 KB of rows and checks that commit fails, that the earlier
// file keeps its contents and that nothing else is left.
void TestSpreadsheetWriter::fullDiskLeavesNoHalfFile()
{
    // A small disk of its own where the system lets this test mount one; else a
    // limit on the size of files, which fails the same writes. Either way the
    // file kept from before stays as it was and nothing else is left.
    QTemporaryDir dir;
    // Mounting needs privileges; without them the test falls back to a file-size limit, and the
    // expected reason differs between the two.
    const bool mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") == 0;
    struct rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (!mounted) {
        // Past the limit the kernel would kill the process with SIGXFSZ; ignoring it makes the
        // write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    const QString file = dir.filePath(QStringLiteral("produtos.csv"));
    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("antes\r\n");
    earlier.close();

    bool committed = true;
    QString message;
    {
        SpreadsheetWriter writer(file);
        writeRows(writer, 20000);  // about 700 KB
        committed = writer.commit();
        message = writer.errorMessage();
    }
    // Read before unmounting: the earlier file lives on the small disk and is out of reach once it
    // is detached.
    const QStringList left = entries(dir.path());
    const QByteArray kept = contents(file);
    // Limits and mounts are undone before any QVERIFY, because a failing check returns at once and
    // would leave them in place for the other tests.
    if (mounted)
        ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    else
        ::setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!committed);
    const QString reason = mounted ? QStringLiteral("não há espaço no disco") : QStringLiteral("o arquivo passou do tamanho que o disco aceita");
    QCOMPARE(message, QStringLiteral("Não foi possível gravar a planilha %1: %2.").arg(file, reason));
    // Only the earlier file remains: the working file was removed after the failure.
    QCOMPARE(left, QStringList{QStringLiteral("produtos.csv")});
    QCOMPARE(kept, QByteArray("antes\r\n"));
}

// A writer destroyed without commit must remove its working file and never create the target.
void TestSpreadsheetWriter::notCommittedLeavesNothing()
{
    QTemporaryDir dir;
    {
        SpreadsheetWriter writer(dir.filePath(QStringLiteral("lista.csv")));
        writeRows(writer, 5000);
        QVERIFY(writer.isOk());
        // While writing, the only entry is the hidden working file; the target name does not exist
        // yet.
        QCOMPARE(entries(dir.path()).size(), 1);  // the hidden file being written
    }
    QCOMPARE(entries(dir.path()), QStringList());
}

QTEST_MAIN(TestSpreadsheetWriter)
#include "tst_spreadsheetwriter.moc"
