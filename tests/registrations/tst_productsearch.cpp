#include "DataBoundEdit.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "Database.h"
#include "MessageRecorder.h"
#include "Paths.h"
#include "PictureBox.h"
#include "ProductSearch.h"
#include "Query.h"
#include "RelayedServer.h"
#include "Schema.h"
#include "TFCadProdutos.h"
#include "TestDatabase.h"
#include "Transaction.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QtTest>

namespace {

using Listed = QList<QPair<QString, int>>;  // description and code, in list order
using Way = ProductSearch::Way;

Listed listed(Query &q)
{
    q.fetchAll();
    Listed out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append({q.value(r, q.fieldIndex(QStringLiteral("PRO_DESCRICAO"))).toString(),
                    q.value(r, q.fieldIndex(QStringLiteral("PRO_CODIGO"))).toInt()});
    return out;
}

// What the LIKE statement lists for a search text, seen from this connection.
Listed likeRows(Database &db, Transaction &tr, const QString &text)
{
    Query q(&db, &tr);
    q.setSql(ProductSearch::likeSql());
    q.setParam(QStringLiteral("desc"), text + QLatin1Char('%'));
    q.setParam(QStringLiteral("codigofor"), text.left(13));
    q.open();
    return listed(q);
}

Listed searchRows(Database &db, Transaction &tr, ProductSearch &search, const QString &text)
{
    Query q(&db, &tr);
    search.prepare(q, text);
    q.open();
    return listed(q);
}

void insertProducts(Database &db, Transaction &tr, const QList<std::tuple<int, QVariant, QVariant>> &products)
{
    Query q(&db, &tr);
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA)"
                            " values (:c, :d, :b, 1, 2)"));
    for (const auto &[code, desc, barcode] : products) {
        q.setParam(QStringLiteral("c"), code);
        q.setParam(QStringLiteral("d"), desc);
        q.setParam(QStringLiteral("b"), barcode);
        q.exec();
    }
    tr.commit();
}

// Accents, cases, ligatures, spaces, a piece of a word, equal descriptions
// (twice the same text; an accent precomposed and combined, which sort alike),
// barcodes that look like search texts, and 1,100 products sharing words, added
// against the order of their codes so that the table's order is not the codes'.
void fill(Database &db, Transaction &tr)
{
    const QString combined = QStringLiteral("A") + QChar(0x0301) + QStringLiteral("GUA");
    QList<std::tuple<int, QVariant, QVariant>> products{
        {1, "ANEL DOURADO", "7890000000011"}, {2, "ANEL", "ANEL"}, {3, "ANEL ", "X1"}, {4, "ANELÃO", "X2"},
        {5, "anel minúsculo", "X3"}, {6, "Anel Misto", "X4"}, {7, "ÁGUA MARINHA", "X5"}, {8, "AGUA MARINHA", "X6"},
        {9, "ÂNCORA", "X7"}, {10, "ANCORA", "X8"}, {11, "BRINCO ANEL", "ANELXXXXXXXXX"}, {12, "COLAR 50%", "X9"},
        {13, "COLAR_FINO", "X10"}, {14, "COLAR", "COLAR"}, {15, "ÇAPATO", "X11"}, {16, "ZZZ FIM", "X12"},
        {17, "", "EMPTYDESC"}, {18, "  ESPAÇOS", "X13"}, {19, "ANEL DOURADO", "X14"}, {20, "ÉPICO", "X15"},
        {21, "ß STRASSE", "X16"}, {22, "ÆON", "X17"}, {23, "ﬁNO", "X18"}, {24, "A", "X19"},
        {25, QVariant(), "ANEL"}, {26, QVariant(), QVariant()},
        {30, combined, "C30"}, {31, "ÁGUA", "C31"}, {32, "ANEL ANEL DUPLO", "C32"},
        {33, "PULSEIRA DOURADA", "%DOURADO"}, {34, "BROCHE", "%QQQ"}, {35, "CORRENTE PRATA", "TIARA"},
        {36, "COLAR TIARA", "%TIARA"}, {37, "ANEL PRATA LISO", "C37"}, {38, "10 ARGOLAS 2020", "C38"},
        {39, "1 PAR 30", "C39"}, {40, "2 PARES 10", "C40"},
    };
    for (int i = 1100; i >= 1; --i) {
        const QString kind = i % 2 ? QStringLiteral("TIARA") : QStringLiteral("TIARAS");
        products.append({1000 + i, QStringLiteral("%1 PRATA 925 REF %2").arg(kind).arg(i % 300), QStringLiteral("B%1").arg(i)});
    }
    insertProducts(db, tr, products);
}

// A shop's own wording, of another generator than the catalogue's: a few
// common words on most products ("OURO" on half of them), each type with its
// motifs (crosses on pendants, hardly ever on rings), the colour before the
// metal but on one piece in fifty. The word index is built afterwards, with
// its counts, as an upgraded database has it.
void fillShop(Database &db, Transaction &tr)
{
    QList<std::tuple<int, QVariant, QVariant>> products;
    for (int i = 1; i <= 5000; ++i)
        products.append({i, DataGenerator::description(7, i, DataScale::Words::Shop), QStringLiteral("S%1").arg(i)});
    insertProducts(db, tr, products);
    Query stamp(&db, &tr);
    stamp.setSql(QStringLiteral("comment on index IX_PRODUTOS_PALAVRAS is 'antes das contagens'"));
    stamp.exec();
    tr.commit();
    Schema::upgrade(db);
}

}  // namespace

// Every way the product search reads its list gives the rows, in the order, of
// the LIKE statement it stands for: on a fixed set of products, after products
// are added, changed, renumbered and deleted by the product window and by
// another connection while the window is open, and on a database of an earlier
// version before and after it gets its word index.
class TestProductSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsAsLike_data();
    void sameRowsAsLike();
    void followsChangesWhileTheWindowIsOpen();
    void aKeyCostsTwoRoundTripsAndNoPhoto();
    void usualTextsFindTheirStatementsPrepared_data();
    void usualTextsFindTheirStatementsPrepared();
    void earlierDatabaseGetsItsWordIndex();
    void restoredDatabaseRebuildsItsWordIndex();
    void changingAProductStillCountsOneRow();
    void mergedWordsListEachProductOnce();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestDatabase> m_shop;
};

void TestProductSearch::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    m_db = std::make_unique<TestDatabase>();
    fill(m_db->db(), m_db->tr());
    m_shop = std::make_unique<TestDatabase>();
    fillShop(m_shop->db(), m_shop->tr());
}

void TestProductSearch::cleanupTestCase()
{
    m_db.reset();
    m_shop.reset();
}

void TestProductSearch::sameRowsAsLike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("expectedCount");  // guards against both lists being wrong the same way
    QTest::addColumn<bool>("shopWords");     // on the shop's wording rather than the catalogue's

    QTest::newRow("empty: every described product") << "" << Way::Prefix << 1135 << false;
    QTest::newRow("one letter") << "A" << Way::Prefix << 12 << false;
    QTest::newRow("prefix that is also a barcode, few rows") << "ANEL" << Way::Sorted << 8 << false;
    QTest::newRow("trailing space: the barcode comparison pads") << "ANEL " << Way::Sorted << 7 << false;
    QTest::newRow("prefix that is also a barcode, many rows") << "TIARA" << Way::PrefixOrBarcode << 1101 << false;
    QTest::newRow("prefix, many rows") << "TIARAS" << Way::Prefix << 550 << false;
    QTest::newRow("lower case") << "anel" << Way::Prefix << 1 << false;
    QTest::newRow("accented") << "ÁG" << Way::Prefix << 2 << false;
    QTest::newRow("cedilla") << "Ç" << Way::Prefix << 1 << false;
    QTest::newRow("leading spaces") << "  ES" << Way::Prefix << 1 << false;
    QTest::newRow("barcode") << "7890000000011" << Way::Sorted << 1 << false;
    QTest::newRow("20 characters against a 13-character barcode") << "ANELXXXXXXXXXYYYYYYY" << Way::Sorted << 1 << false;
    QTest::newRow("ligature") << "ﬁ" << Way::Prefix << 1 << false;
    QTest::newRow("quote") << "D'" << Way::Prefix << 0 << false;
    QTest::newRow("word anywhere, few products") << "%ANEL" << Way::Sorted << 8 << false;
    QTest::newRow("word anywhere, a barcode alike") << "%DOURADO" << Way::Sorted << 3 << false;
    QTest::newRow("piece of words, equal descriptions") << "%GUA" << Way::Sorted << 4 << false;
    QTest::newRow("precomposed accent only") << "%ÁGUA" << Way::Sorted << 2 << false;
    QTest::newRow("underscore") << "COLAR_" << Way::AnchoredPrefix << 3 << false;
    QTest::newRow("percent at the end") << "ÂN%" << Way::AnchoredPrefix << 1 << false;
    QTest::newRow("one word, many products") << "%PRATA" << Way::Word << 1102 << false;
    QTest::newRow("several words, common from the first description: read in order") << "%PRATA 925 REF 1" << Way::AnchoredPrefix << 444 << false;
    QTest::newRow("a word after the start, common from that start") << "TIARA%925 REF 1" << Way::AnchoredPrefix << 444 << false;
    QTest::newRow("piece of two words, many products") << "%TIAR" << Way::AnchoredPrefix << 1101 << false;
    QTest::newRow("many products and a barcode alike") << "%TIARA" << Way::Like << 1101 << false;
    QTest::newRow("a piece no word holds") << "%QQQ" << Way::BarcodeOnly << 1 << false;
    QTest::newRow("pieces many words hold") << "T%1" << Way::AnchoredPrefix << 533 << false;
    QTest::newRow("pieces many words hold, after a start") << "T%1%0" << Way::AnchoredPrefix << 83 << false;
    QTest::newRow("pieces too many words hold, after a start") << "1%0" << Way::AnchoredPrefix << 2 << false;
    QTest::newRow("percent alone: every description from the first") << "%" << Way::AnchoredPrefix << 1135 << false;
    QTest::newRow("underscore alone") << "_" << Way::AnchoredPrefix << 1134 << false;

    // Common words joined by "%", a start then a word, a piece inside words:
    // on words that come together (or hardly ever in that order), each piece
    // is weighed by what it costs to read, and the list is still the LIKE's.
    QTest::newRow("common words, the colour after the metal") << "%OURO%VERDE" << Way::Sorted << 11 << true;
    QTest::newRow("common words in their usual order") << "%VERDE%OURO" << Way::Merged << 443 << true;
    QTest::newRow("a start then a word it never comes with") << "ANEL%CRUZ" << Way::Sorted << 0 << true;
    QTest::newRow("a start then a word it comes with") << "PINGENTE%CRUZ" << Way::Sorted << 125 << true;
    QTest::newRow("a piece inside several words, page after page") << "%ORA" << Way::Merged << 710 << true;
    QTest::newRow("a piece inside words, then a word") << "%ORA%OURO" << Way::Merged << 359 << true;
    QTest::newRow("a word that ends a word, then words") << "%VERDE FOLHEADO A OURO" << Way::Word << 191 << true;
    QTest::newRow("three common words") << "%ZIRCÔNIA%AZUL%OURO" << Way::Sorted << 60 << true;
    QTest::newRow("a piece of too many words") << "%M00" << Way::AnchoredPrefix << 45 << true;
}

void TestProductSearch::sameRowsAsLike()
{
    QFETCH(QString, text);
    QFETCH(Way, way);
    QFETCH(int, expectedCount);
    QFETCH(bool, shopWords);
    TestDatabase &db = shopWords ? *m_shop : *m_db;
    ProductSearch search(&db.db(), &db.tr());
    const Listed rows = searchRows(db.db(), db.tr(), search, text);
    QCOMPARE(search.lastWay(), way);
    const Listed like = likeRows(db.db(), db.tr(), text);
    QCOMPARE(rows, like);
    QCOMPARE(like.size(), expectedCount);
}

void TestProductSearch::followsChangesWhileTheWindowIsOpen()
{
    TestDatabase database;
    fill(database.db(), database.tr());
    MessageRecorder messages;
    TFCadProdutos w(&database.db(), &database.tr());
    w.show();
    auto *loc = w.findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
    auto *qcad = w.findChild<Query *>(QStringLiteral("QCad"));
    auto click = [&](const char *name) { QTest::mouseClick(w.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton); };
    auto search = [&](const QString &text) {
        loc->clear();
        loc->setFocus();
        QTest::keyClick(loc, Qt::Key_Backspace);  // a key released searches, an empty text too
        typeText(loc, text);
        QCOMPARE(loc->text(), text);
    };
    auto writeDescription = [&](const QString &text) {
        auto *desc = w.findChild<DataBoundEdit *>(QStringLiteral("DBEDesc"));
        desc->selectAll();
        typeText(desc, text);
    };
    const QStringList texts{"%PRATA", "%PRATA 925 REF 1", "%TIAR", "%ANEL", "%DOURADO", "%QQQ", "TIARA", "%GUA", "T%1"};
    auto everyTextListsAsLike = [&] {
        for (const QString &text : texts) {
            search(text);
            const Listed rows = listed(*qcad);
            QVERIFY2(!rows.isEmpty(), qPrintable(text));
            QCOMPARE(rows, likeRows(database.db(), database.tr(), text));
        }
    };
    everyTextListsAsLike();
    if (QTest::currentTestFailed())
        return;

    // The window adds two products, changes one (code and words) and deletes one.
    search(QString());
    for (const QString &desc : {QStringLiteral("TIARA PRATA NOVA REF 1"), QStringLiteral("ANEL PRATA DOURADO")}) {
        click("BBNovo");
        writeDescription(desc);
        click("bbSalva");
    }
    search(QStringLiteral("ANEL DOURADO"));
    QVERIFY(qcad->locate(QStringLiteral("PRO_CODIGO"), 1));
    click("BBAltera");
    auto *code = w.findChild<DataBoundEdit *>(QStringLiteral("DBECod"));
    code->selectAll();
    typeText(code, QStringLiteral("5001"));
    writeDescription(QStringLiteral("ANEL TIARA QQQ"));
    click("bbSalva");
    search(QStringLiteral("ANEL PRATA LISO"));
    click("BBExclui");
    QVERIFY2(messages.texts().size() == 1, qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(likeRows(database.db(), database.tr(), QStringLiteral("ANEL PRATA LISO")), Listed{});
    QCOMPARE(likeRows(database.db(), database.tr(), QStringLiteral("ANEL TIARA QQQ")), (Listed{{"ANEL TIARA QQQ", 5001}}));
    everyTextListsAsLike();
    if (QTest::currentTestFailed())
        return;

    // Another desktop does the same and commits while the window stays open.
    {
        auto other = database.openOtherConnection();
        Transaction tr(other.get());
        Query q(other.get(), &tr);
        for (const QString &sql : {QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (6000, 'ZZ TIARA PRATA')"),
                                   QStringLiteral("update PRODUTOS set PRO_DESCRICAO = 'ANEL QQQ DOURADO' where PRO_CODIGO = 19"),
                                   QStringLiteral("update PRODUTOS set PRO_CODIGO = 6032 where PRO_CODIGO = 32"),
                                   QStringLiteral("update PRODUTOS set PRO_VALORVENDA = 9 where PRO_CODIGO = 1500"),
                                   QStringLiteral("delete from PRODUTOS where PRO_CODIGO = 2100")}) {
            q.setSql(sql);
            q.exec();
        }
        tr.commit();
        other->close();
    }
    everyTextListsAsLike();
    QVERIFY(messages.texts().size() == 1);
}

void TestProductSearch::earlierDatabaseGetsItsWordIndex()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("the file is made here, for the embedded engine");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ANTIGO.FDB"));
    Database::create(file, TestDatabase::user(), TestDatabase::password());
    Database db;
    db.setConnectionString(file);
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    Schema::createTables(db);
    Transaction tr(&db);
    fill(db, tr);
    QVERIFY(!Schema::isCurrent(db));

    const QStringList texts{"%PRATA", "%TIAR", "%ANEL", "%QQQ", "TIARA", "ANEL"};
    {
        ProductSearch search(&db, &tr);
        for (const QString &text : texts) {
            QCOMPARE(searchRows(db, tr, search, text), likeRows(db, tr, text));
            if (ProductSearch::hasWildcards(text))
                QCOMPARE(search.lastWay(), Way::Like);
        }
    }
    Schema::upgrade(db);
    QVERIFY(Schema::isCurrent(db));
    ProductSearch search(&db, &tr);
    QCOMPARE(searchRows(db, tr, search, QStringLiteral("%PRATA")), likeRows(db, tr, QStringLiteral("%PRATA")));
    QCOMPARE(search.lastWay(), Way::Word);
    // The trigger keeps the words of what changes afterwards.
    insertProducts(db, tr, {{7000, "BRINCO PRATA NOVO", "N7000"}});
    for (const QString &text : texts)
        QCOMPARE(searchRows(db, tr, search, text), likeRows(db, tr, text));
    tr.commit();
    db.close();
}

// A restored backup puts the rows in new places: the index, stamped with the
// database it was built for, is built again.
void TestProductSearch::restoredDatabaseRebuildsItsWordIndex()
{
    TestDatabase database;
    insertProducts(database.db(), database.tr(), {{1, "ANEL PRATA", "1"}, {2, "ANEL PRATA", "2"}});
    QVERIFY(Schema::isCurrent(database.db()));
    database.execute(QStringLiteral("comment on index IX_PRODUTOS_PALAVRAS is 'outro banco'"));
    QVERIFY(!Schema::isCurrent(database.db()));
    Schema::upgrade(database.db());
    QVERIFY(Schema::isCurrent(database.db()));
    ProductSearch search(&database.db(), &database.tr());
    const QString text = QStringLiteral("%PRATA");
    QCOMPARE(searchRows(database.db(), database.tr(), search, text), likeRows(database.db(), database.tr(), text));
    QCOMPARE(searchRows(database.db(), database.tr(), search, text).size(), 2);
}

// Through the server: a key in the product window costs the look-up of the
// text and the list's first rows, each one request whatever the text once its
// statements were prepared; the photo of the first row is read afterwards,
// when the window is idle, and no other.
void TestProductSearch::aKeyCostsTwoRoundTripsAndNoPhoto()
{
    if (TestDatabase::server().isEmpty())
        QSKIP("counts what crosses the wire to the server: the server run of this test does");
    QImage noise(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 251, (x * y) % 253, (x + y * 3) % 241));
    QByteArray photo;
    QBuffer buffer(&photo);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 95);
    QVERIFY(photo.size() > 100000);
    // Photos on the first rows of two of the texts, the others without.
    Query photos(&m_shop->db(), &m_shop->tr());
    for (const QString &start : {QStringLiteral("ANEL"), QStringLiteral("ANEL S")}) {
        photos.setSql(QStringLiteral("update PRODUTOS set PRO_FOTO = :f where PRO_CODIGO in"
                                     " (select first 40 PRO_CODIGO from PRODUTOS where PRO_DESCRICAO starting with :d"
                                     "  order by PRO_DESCRICAO)"));
        photos.setParam(QStringLiteral("f"), photo);
        photos.setParam(QStringLiteral("d"), start);
        photos.exec();
    }
    m_shop->tr().commit();
    photos.setSql(QStringLiteral("select count(*) from PRODUTOS where PRO_CODIGO = :c and PRO_FOTO is not null"));
    int photosShown = 0;

    RelayedServer server;
    Database db;
    db.setConnectionString(server.connectionString(m_shop->file()));
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    Transaction tr(&db);
    TFCadProdutos w(&db, &tr);
    w.show();
    QCoreApplication::processEvents();
    auto *loc = w.findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
    auto *list = w.findChild<Query *>(QStringLiteral("QCad"));
    auto *grid = w.findChild<DataGrid *>(QStringLiteral("DBGLoc"));
    auto *picture = w.findChild<PictureBox *>(QStringLiteral("Image1"));
    const QStringList texts{"ANEL", "ANEL S", "ANEL%CRUZ", "%ORA", "%OURO%VERDE", "%VERDE%OURO", "PINGENTE%CRUZ", "%M00"};
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : texts) {
            loc->setText(text.chopped(1));
            server.relay().resetTraffic();
            typeText(loc, text.right(1));
            grid->viewport()->repaint();
            const DelayingRelay::Traffic key = server.relay().traffic();
            QVERIFY2(list->isActive() && (list->rowCount() > 0 || text == QLatin1String("ANEL%CRUZ")), qPrintable(text));
            // The first time a text of this shape is looked up its statements are prepared.
            QVERIFY2(key.roundTrips <= (round == 0 ? 4 : 2), qPrintable(QStringLiteral("%1: %2").arg(text).arg(key.roundTrips)));
            QVERIFY2(key.bytesToClient < 100000, qPrintable(QStringLiteral("%1: %2 bytes").arg(text).arg(key.bytesToClient)));
            QVERIFY(picture->isEmpty());
            server.relay().resetTraffic();
            QCoreApplication::processEvents();
            photos.setParam(QStringLiteral("c"), list->value(QStringLiteral("PRO_CODIGO")));
            photos.open();
            const bool hasPhoto = list->rowCount() > 0 && photos.value(0, 0).toInt() > 0;
            photos.close();
            QCOMPARE(!picture->isEmpty(), hasPhoto);
            photosShown += hasPhoto;
            const DelayingRelay::Traffic shown = server.relay().traffic();
            QVERIFY(shown.bytesToClient < (hasPhoto ? 2 : 1) * photo.size());
        }
    }
    QVERIFY2(photosShown >= 4, qPrintable(QString::number(photosShown)));  // "ANEL" and "ANEL S" at least, twice
}

void TestProductSearch::usualTextsFindTheirStatementsPrepared_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("compiled");  // statements the key prepares

    QTest::newRow("a piece") << "%ORA" << Way::Merged << 0;
    QTest::newRow("two pieces") << "%VERDE%OURO" << Way::Merged << 0;
    QTest::newRow("two pieces, sorted") << "%OURO%VERDE" << Way::Sorted << 0;
    QTest::newRow("a start, then a piece") << "PINGENTE%CRUZ" << Way::Sorted << 0;
    QTest::newRow("the end of a word, the start of the next") << "%VERDE ÁGUA" << Way::Sorted << 0;
    QTest::newRow("a piece of too many words") << "%M00" << Way::AnchoredPrefix << 0;
    QTest::newRow("a start and a wildcard") << "ANEL%" << Way::AnchoredPrefix << 0;
    QTest::newRow("four words") << "%VERDE FOLHEADO A OURO" << Way::Word << 0;
    // Rarer shapes of the look-up are prepared by their first search.
    QTest::newRow("five words") << "%PINGENTE CRUZ FOLHEADO A OURO" << Way::Sorted << 1;
}

// On the embedded engine, the statements of the usual kinds of text are
// prepared while the product window is idle: the first key of each kind in a
// connection compiles nothing. The engine lists the attachment's statements.
void TestProductSearch::usualTextsFindTheirStatementsPrepared()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("the engine compiles in this process only when it opens the file itself");
    QFETCH(QString, text);
    QFETCH(Way, way);
    QFETCH(int, compiled);
    std::unique_ptr<Database> db = m_shop->openOtherConnection();
    Transaction tr(db.get());
    TFCadProdutos w(db.get(), &tr);
    auto *search = w.findChild<ProductSearch *>();
    QSignalSpy prepared(search, &ProductSearch::preparedAhead);
    w.show();
    QVERIFY(prepared.wait(10000));
    auto statements = [&] {
        Transaction snapshot(db.get());
        Query q(db.get(), &snapshot);
        q.setSql(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = current_connection"));
        q.open();
        return q.value(0, 0).toInt();
    };
    const int before = statements();
    auto *loc = w.findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
    loc->setText(text.chopped(1));
    typeText(loc, text.right(1));
    QCOMPARE(search->lastWay(), way);
    QCOMPARE(statements() - before, compiled);
}

// The words the trigger writes are not counted as rows the statement changed.
void TestProductSearch::changingAProductStillCountsOneRow()
{
    TestDatabase database;
    insertProducts(database.db(), database.tr(), {{1, "ANEL PRATA", "1"}});
    Query q(&database.db(), &database.tr());
    q.setSql(QStringLiteral("update PRODUTOS set PRO_DESCRICAO = 'ANEL OURO BRANCO' where PRO_CODIGO = 1"));
    q.exec();
    QCOMPARE(q.rowsAffected(), 1);
    database.tr().commit();
}

// Several words' lists read side by side: a product holding two of the words
// comes once, equal descriptions in the order of their rows, page after page;
// a word index whose merging procedure another version wrote gets this one.
void TestProductSearch::mergedWordsListEachProductOnce()
{
    TestDatabase database;
    QList<std::tuple<int, QVariant, QVariant>> products;
    // Descriptions before the others that never match: reading from the first
    // description is dear, and the words' lists are read instead.
    for (int i = 1; i <= 300; ++i)
        products.append({i, QStringLiteral("AAA LISO %1").arg(i), QVariant()});
    const QStringList matching{"BRINCO DOURADO", "ANEL DOURADA DOURADO", "COLAR DOURADA", "PULSEIRA DOURADO DOURADA", "BRINCO DOURADO"};
    // Codes in an order of their own, so that the places of equal descriptions are not the codes' order.
    for (int i = 0; i < 400; ++i)
        products.append({1000 + (i * 157) % 400, matching[i % matching.size()], QVariant()});
    insertProducts(database.db(), database.tr(), products);
    const QString text = QStringLiteral("%DOURAD");
    auto check = [&] {
        ProductSearch search(&database.db(), &database.tr());
        const Listed rows = searchRows(database.db(), database.tr(), search, text);
        QCOMPARE(search.lastWay(), Way::Merged);
        QCOMPARE(rows, likeRows(database.db(), database.tr(), text));
        QCOMPARE(rows.size(), 400);
    };
    check();
    if (QTest::currentTestFailed())
        return;

    // One written by another version, taking other words.
    database.execute(QStringLiteral("create or alter procedure PRODUTOS_DAS_PALAVRAS (W0 varchar(100)) returns (PRO_CODIGO integer)"
                                    " as begin end"));
    QVERIFY(!Schema::isCurrent(database.db()));
    Schema::upgrade(database.db());
    QVERIFY(Schema::isCurrent(database.db()));
    check();
}

QTEST_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
