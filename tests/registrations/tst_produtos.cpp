/*
 * Drives the product window TFCadProdutos against a new TestDatabase for each test. Tests click
 * its buttons and type into its edits by object name, then check the rows through the database's
 * other connection and the messages through a MessageRecorder. FakeChooser and FakeFrames are set
 * on the window in place of the file dialog and the camera, and sample and encoded build the
 * picture bytes that the fakes, the files and the stored rows hold. init makes the database and
 * recorder before each test, each test opens the window into m_w, and cleanup destroys window,
 * recorder and database in that order.
 */
#include "ButtonPanelMnemonics.h"
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "FileDialogPictureChooser.h"
#include "FrameSource.h"
#include "MessageRecorder.h"
#include "ModalCloser.h"
#include "PictureBox.h"
#include "PictureChooser.h"
#include "ProductPhoto.h"
#include "Query.h"
#include "TFCadProdutos.h"
#include "TestDatabase.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QBuffer>
#include <QClipboard>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Frame source that returns the same image on every capture. A null QImage lets
// cameraFailureChangesNothing act out a camera that gives no frame.
class FakeFrames : public FrameSource
{
public:
    explicit FakeFrames(QImage frame) : m_frame(std::move(frame)) {}
    QImage captureFrame() override { return m_frame; }

private:
    QImage m_frame;
};

// Picture chooser that skips the dialog and answers every call with one fixed path, whether or not
// a file exists there; the parent widget is ignored.
class FakeChooser : public PictureChooser
{
public:
    explicit FakeChooser(QString file) : m_file(std::move(file)) {}
    QString choosePicture(QWidget *) override { return m_file; }

private:
    QString m_file;
};

// Plain 64 x 48 image of one colour. The tests read the colour at pixel (10, 10) and the size
// after a round trip, so any colour and size that hold that pixel would do.
QImage sample(QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Encodes the image in memory in the named Qt format and returns the bytes, which tests store as
// PRO_FOTO or write to a file. If the format cannot be written the result is empty, which
// storedPhotos guards against.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before QImage::save can write into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

// The product window: search, photos and the barcode rule, on a real database.
class TestProdutos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void search_data();
    void search();
    void longSearchTextStillFinds();
    void emptyListShowsBlankPhoto();
    void storedPhotos_data();
    void storedPhotos();
    void jpegShownIsSavedAgainAsBitmap();
    void chosenPictureKeepsItsFormat_data();
    void chosenPictureKeepsItsFormat();
    void unreadableFileKeepsThePhoto();
    void refusedPictureKeepsThePhoto_data();
    void refusedPictureKeepsThePhoto();
    void largePictureIsTakenAndShownScaled();
    void cancelDropsTheChosenPicture();
    void pictureTypesOffered();
    void cameraFrameIsSavedAsBitmap();
    void cameraFailureChangesNothing_data();
    void cameraFailureChangesNothing();
    void barcodeCheckOnLeaving_data();
    void barcodeCheckOnLeaving();
    void duplicateBarcodeRefusedOnSave();
    void clickThatLeavesARefusedBarcodeIsDropped();
    void abandoningIsNotHeldUpByTheBarcode_data();
    void abandoningIsNotHeldUpByTheBarcode();
    void altLettersWhileEntering_data();
    void altLettersWhileEntering();
    void badInput_data();
    void badInput();

private:
    void addProduct(int code, const QString &desc, const QVariant &barcode, const QByteArray &photo = {});
    QByteArray storedPhoto(int code);
    std::unique_ptr<TFCadProdutos> open();
    // Looks the button up by object name on each call; findChild gives nullptr when no child has
    // that name.
    QPushButton *button(const char *name) { return m_w->findChild<QPushButton *>(QLatin1String(name)); }
    DataBoundEdit *edit(const char *name) { return m_w->findChild<DataBoundEdit *>(QLatin1String(name)); }
    // The photo area once the photo of the current product, read when the window is idle, is in.
    PictureBox *photo()
    {
        // Without this step the area could still hold the previous row's picture right after
        // next(), a save or a cancel.
        QCoreApplication::processEvents();
        return m_w->findChild<PictureBox *>(QStringLiteral("Image1"));
    }
    // The window's dataset; listedCodes and the state checks read the grid's rows and mode through
    // it.
    Query *qcad() { return m_w->findChild<Query *>(QStringLiteral("QCad")); }
    QList<int> listedCodes();

    // Made new in init and reset last in cleanup, after the window, which was built on pointers to
    // this database's connection and transaction.
    std::unique_ptr<TestDatabase> m_db;
    // Stands in for message boxes while it lives. clickThatLeavesARefusedBarcodeIsDropped resets
    // it to get the real modal boxes.
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TFCadProdutos> m_w;
    // One temporary directory for the whole run. Tests reuse names such as foto.jpg, and each one
    // that writes a file overwrites what an earlier test left there.
    QTemporaryDir m_dir;
};

// Runs once, before any window exists, because altLettersWhileEntering depends on which button
// takes each Alt letter.
void TestProdutos::initTestCase()
{
    ButtonPanelMnemonics::install();  // as the program does at start-up
}

// Each data row gets its own database and recorder, so products added and messages shown in one
// row never reach the next.
void TestProdutos::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
}

void TestProdutos::cleanup()
{
    // The window goes first because it still holds pointers into m_db; resetting the database
    // before it would leave those pointers dangling.
    m_w.reset();
    m_messages.reset();
    m_db.reset();
}

// Inserts one product with a fixed cost of 1.5 and sale price of 3.25 through the same transaction
// the window will use, and commits it so the window opened afterwards lists it.
void TestProdutos::addProduct(int code, const QString &desc, const QVariant &barcode, const QByteArray &photo)
{
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA, PRO_FOTO) "
                            "values (:c, :d, :b, 1.5, 3.25, :f)"));
    q.setParam(QStringLiteral("c"), code);
    q.setParam(QStringLiteral("d"), desc);
    q.setParam(QStringLiteral("b"), barcode);
    // An empty photo becomes a null QVariant, so the column holds NULL rather than zero bytes;
    // storedPhotos relies on product 2 having no photo at all.
    q.setParam(QStringLiteral("f"), photo.isEmpty() ? QVariant() : QVariant(photo));
    q.exec();
    m_db->tr().commit();
}

QByteArray TestProdutos::storedPhoto(int code)
{
    // Read through the database's other connection, so only what the window has committed counts.
    // The code is an int, so formatting it into the SQL gives plain digits.
    return m_db->scalarFromOtherConnection(QStringLiteral("select PRO_FOTO from PRODUTOS where PRO_CODIGO = %1").arg(code)).toByteArray();
}

// Builds the window on the test's connection and transaction, shows it and makes it active,
// because focus checks and key clicks need an active window. A window that never becomes active
// only logs a warning, and the test then fails at its own checks.
std::unique_ptr<TFCadProdutos> TestProdutos::open()
{
    auto w = std::make_unique<TFCadProdutos>(&m_db->db(), &m_db->tr());
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

QList<int> TestProdutos::listedCodes()
{
    Query *q = qcad();
    // Fetches every row before rowCount is read, so the count covers the whole list and not just
    // the rows loaded so far. Codes come out in the dataset's order, which is what the tests
    // compare.
    q->fetchAll();
    QList<int> codes;
    for (int r = 0; r < q->rowCount(); ++r)
        codes << q->value(r, q->fieldIndex(QStringLiteral("PRO_CODIGO"))).toInt();
    return codes;
}

// The five products in search are 1 ANEL PRATA, 2 ANEL DOURADO, 3 BRINCO ANEL, 4 COLAR with a
// 13-digit barcode, and 5 PULSEIRA whose barcode is ANEL. Expected codes follow the list order by
// description, so typing nothing gives 2, 1, 3, 4, 5.
void TestProdutos::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("nothing typed: every product by description") << "" << QList<int>{2, 1, 3, 4, 5};
    // A plain search matches the start of the description, finding 2 and 1, and the barcode,
    // finding 5. It does not match 3, whose ANEL is not at the start.
    QTest::newRow("four letters: descriptions and the barcode") << "anel" << QList<int>{2, 1, 5};
    // A leading % searches anywhere in the description, which adds 3. Product 5 drops out because
    // its ANEL is only in the barcode.
    QTest::newRow("percent first: anywhere in the description") << "%anel" << QList<int>{2, 1, 3};
    QTest::newRow("barcode") << "7891234567890" << QList<int>{4};
    // The field keeps all 20 characters, as the first QCOMPARE in search shows, but only the first
    // 13 are matched against the barcode, so product 4 is still found.
    QTest::newRow("20 characters: barcode by its first 13") << "7891234567890abcdefg" << QList<int>{4};
    QTest::newRow("no match") << "xyz" << QList<int>{};
}

// Typed text must show upper case in the field. The first listed row must be current, and with
// nothing listed no row is current (-1). No message may appear in any case.
void TestProdutos::search()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, codes);
    addProduct(1, QStringLiteral("ANEL PRATA"), QStringLiteral("111"));
    addProduct(2, QStringLiteral("ANEL DOURADO"), QStringLiteral("222"));
    addProduct(3, QStringLiteral("BRINCO ANEL"), QStringLiteral("333"));
    addProduct(4, QStringLiteral("COLAR"), QStringLiteral("7891234567890"));
    addProduct(5, QStringLiteral("PULSEIRA"), QStringLiteral("ANEL"));
    m_w = open();
    auto *loc = m_w->findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
    loc->setFocus();
    typeText(loc, typed);
    QCOMPARE(loc->text(), typed.toUpper());
    QCOMPARE(listedCodes(), codes);
    QCOMPARE(qcad()->currentRow(), codes.isEmpty() ? -1 : 0);
    QVERIFY(m_messages->shown().isEmpty());
}

void TestProdutos::longSearchTextStillFinds()
{
    // 6 + 94 = 100 characters.
    const QString description = QStringLiteral("COLAR ") + QString(94, QLatin1Char('X'));  // the full 100
    addProduct(1, description, QStringLiteral("111"));
    addProduct(2, QStringLiteral("ANEL"), QStringLiteral("222"));
    m_w = open();
    auto *loc = m_w->findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
    // The first pass types the whole description plus XYZ, which is 103 characters, and the field
    // keeps the first 99. The second pass replaces the first letter with %, which is again 100
    // characters cut to 99. Both truncated texts must still find product 1 and only it.
    for (const QString &typed : {description, QStringLiteral("%") + description.mid(1)}) {
        loc->clear();
        loc->setFocus();
        typeText(loc, typed + QStringLiteral("XYZ"));
        QCOMPARE(loc->text(), typed.left(99));
        QCOMPARE(listedCodes(), QList<int>{1});
    }
}

// With an empty table the photo area is blank and nothing is listed. The first new product gets
// code 1, and focus goes straight to the description.
void TestProdutos::emptyListShowsBlankPhoto()
{
    m_w = open();
    QVERIFY(photo()->isEmpty());
    QCOMPARE(listedCodes(), QList<int>{});
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    QCOMPARE(edit("DBECod")->text(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), edit("DBEDesc"));
}

// Kinds of bytes a PRO_FOTO column may hold. Only BMP and JPEG are drawn; PNG, GIF and
// non-pictures stay stored but the area stays empty.
void TestProdutos::storedPhotos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("bitmap") << encoded(sample(Qt::red), "BMP") << true;
    QTest::newRow("jpeg") << encoded(sample(Qt::red), "JPEG") << true;
    QTest::newRow("png is kept but not shown") << encoded(sample(Qt::red), "PNG") << false;
    // Qt reads GIF but does not write it: a 1 x 1 picture, byte by byte.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    // sizeof counts the literal's terminating NUL, so one is taken off to keep only the picture's
    // bytes.
    QTest::newRow("gif is kept but not shown") << QByteArray(gif, sizeof gif - 1) << false;
    QTest::newRow("not a picture") << QByteArray("just some bytes") << false;
}

// Product 2 has no photo, so moving to it and back checks that the area is cleared for a row
// without a photo and filled again for product 1. A photo that is not shown must survive Altera
// then Salva byte for byte.
void TestProdutos::storedPhotos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    QVERIFY(!bytes.isEmpty());
    addProduct(1, QStringLiteral("A COM FOTO"), QStringLiteral("1"), bytes);
    addProduct(2, QStringLiteral("B SEM FOTO"), QStringLiteral("2"));
    m_w = open();
    QCOMPARE(!photo()->isEmpty(), shown);
    // The sample is red, and even after JPEG loss the red channel at (10, 10) stays above 200.
    if (shown)
        QVERIFY(qRed(photo()->image().pixel(10, 10)) > 200);
    qcad()->next();
    QVERIFY(photo()->isEmpty());
    qcad()->prior();
    QCOMPARE(!photo()->isEmpty(), shown);
    // Saving the product again leaves a photo that is not shown as it is.
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    // Only photos that are not shown are compared as bytes; a shown JPEG is written back as a
    // bitmap, as the next test checks.
    if (!shown)
        QCOMPARE(storedPhoto(1), bytes);
}

// A stored JPEG that the window shows is stored as a bitmap after Altera and Salva. The new bytes
// start with the BMP signature BM, decode at the sample's 64 x 48, and are shown again.
void TestProdutos::jpegShownIsSavedAgainAsBitmap()
{
    addProduct(1, QStringLiteral("ANEL"), QStringLiteral("1"), encoded(sample(Qt::blue), "JPEG"));
    m_w = open();
    QVERIFY(!photo()->isEmpty());
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    const QByteArray stored = storedPhoto(1);
    QVERIFY(stored.startsWith("BM"));
    QImage back;
    QVERIFY(back.loadFromData(stored, "BMP"));
    QCOMPARE(back.size(), QSize(64, 48));
    QVERIFY(!photo()->isEmpty());
}

// A chosen file is stored with its own bytes whatever its format. Only PNG then stops being shown
// once it is read back from the database, as in storedPhotos.
void TestProdutos::chosenPictureKeepsItsFormat_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("shownAfterSave");
    QTest::newRow("jpeg") << "foto.jpg" << QByteArray("JPEG") << true;
    QTest::newRow("bitmap") << "foto.bmp" << QByteArray("BMP") << true;
    QTest::newRow("png") << "foto.png" << QByteArray("PNG") << false;
}

void TestProdutos::chosenPictureKeepsItsFormat()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, format);
    QFETCH(bool, shownAfterSave);
    // The file is written and read back before the window opens, so the stored photo can be
    // compared byte for byte with exactly what the chooser pointed at.
    const QString path = m_dir.filePath(fileName);
    QVERIFY(sample(Qt::green).save(path, format.constData()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray fileBytes = f.readAll();

    m_w = open();
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("BRINCO"));
    QTest::mouseClick(button("btnEscolherFoto"), Qt::LeftButton);
    // The chosen picture shows at once, even a PNG that will not show after the save.
    QVERIFY(!photo()->isEmpty());
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    // The new product is code 1, the first in an empty table, and its stored photo is the file
    // unchanged, not re-encoded.
    QCOMPARE(storedPhoto(1), fileBytes);
    QCOMPARE(!photo()->isEmpty(), shownAfterSave);
}

// A .jpg file whose content is text raises exactly one error message. The photo shown keeps its
// image and its BMP format.
void TestProdutos::unreadableFileKeepsThePhoto()
{
    addProduct(1, QStringLiteral("ANEL"), QStringLiteral("1"), encoded(sample(Qt::red), "BMP"));
    const QString path = m_dir.filePath(QStringLiteral("foto.jpg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    m_w = open();
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    const QImage before = photo()->image();
    QTest::mouseClick(button("btnEscolherFoto"), Qt::LeftButton);
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY(!m_messages->lastText().isEmpty());
    QCOMPARE(photo()->image(), before);
    QCOMPARE(photo()->format(), QByteArray("BMP"));
}

// Each row gives the file to choose, its bytes and the exact message expected. The message text is
// in Portuguese, as the window shows it.
void TestProdutos::refusedPictureKeepsThePhoto_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");  // empty: no such file
    QTest::addColumn<QString>("message");
    // The pixels vary with x, y and x*y, so the encoded files do not shrink to a few bytes, and
    // the cuts below fall inside picture data.
    QImage busy(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < busy.height(); ++y) {
        for (int x = 0; x < busy.width(); ++x)
            busy.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    const QByteArray jpeg = encoded(busy, "JPEG");
    const QByteArray bmp = encoded(busy, "BMP");
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    // A picture that says it is 9000 x 9000 pixels: its header is all the reader looks at.
    QByteArray huge = encoded(sample(Qt::red), "JPEG");
    // Finds the JPEG baseline frame header. In the JPEG layout the header goes on with a two-byte
    // length, a one-byte precision, then height and width of two bytes each, high byte first. The
    // next four lines overwrite height and width.
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    huge[sof + 5] = char(9000 >> 8);
    huge[sof + 6] = char(9000 & 0xFF);
    huge[sof + 7] = char(9000 >> 8);
    huge[sof + 8] = char(9000 & 0xFF);
    // One message for every file that ends too early, with each row's file name filled in.
    const QString cut = QStringLiteral("O arquivo %1 está incompleto: ele termina antes do fim da imagem.");
    QTest::newRow("jpeg cut short") << "foto.jpg" << jpeg.left(jpeg.size() / 2) << cut.arg("foto.jpg");
    // A single missing byte at the very end must still count as a cut file.
    QTest::newRow("jpeg cut before its last marker") << "foto.jpg" << jpeg.left(jpeg.size() - 1) << cut.arg("foto.jpg");
    QTest::newRow("bitmap cut short") << "foto.bmp" << bmp.left(bmp.size() - 100) << cut.arg("foto.bmp");
    // sizeof gif - 2 drops the literal's NUL and the last byte of the picture.
    QTest::newRow("gif cut short") << "foto.gif" << QByteArray(gif, sizeof gif - 2) << cut.arg("foto.gif");
    QTest::newRow("png cut short") << "foto.png" << encoded(busy, "PNG").left(2000)
                                   << "O arquivo foto.png está danificado: a imagem não pode ser lida.";
    QTest::newRow("not a picture") << "foto.txt" << QByteArray("this is not a picture")
                                   << "O arquivo foto.txt não é uma imagem de um tipo conhecido.";
    // Empty bytes mean the test writes no file, so the chooser hands over a path that does not
    // exist.
    QTest::newRow("no such file") << "sumiu.jpg" << QByteArray() << "O arquivo sumiu.jpg não foi encontrado.";
    // 9000 x 9000 is 81,000,000 pixels, above the 50 megapixel limit. The numbers in the message
    // use a dot for thousands and a comma for decimals.
    QTest::newRow("beyond the limit") << "enorme.jpg" << huge
                                      << "A imagem do arquivo enorme.jpg tem 9.000 × 9.000 pixels (81,0 megapixels); o limite é de 50 megapixels.";
}

// A picture that cannot be taken whole is refused with a message in Portuguese,
// and the photo shown, and stored at the next save, stays the one before.
void TestProdutos::refusedPictureKeepsThePhoto()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The old photo is a red JPEG that the window shows. After the refused choice and a save it is
    // stored as a bitmap, so the last check decodes the stored bytes instead of comparing them
    // with old.
    const QByteArray old = encoded(sample(Qt::red), "JPEG");
    addProduct(1, QStringLiteral("ANEL"), QStringLiteral("1"), old);
    const QString path = m_dir.filePath(fileName);
    // The no such file row leaves the path absent.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    m_w = open();
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    const QImage before = photo()->image();
    QTest::mouseClick(button("btnEscolherFoto"), Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
    QCOMPARE(photo()->image(), before);
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QCOMPARE(ProductPhoto::decode(storedPhoto(1)), before);  // the photo shown, saved again as a bitmap
}

// A photo from a good camera is larger than the picture library takes by
// default: it is taken up to the limit, kept whole, and shown scaled.
void TestProdutos::largePictureIsTakenAndShownScaled()
{
    // 6000 x 6000 is 36 megapixels, under the 50 megapixel limit, so the picture must be taken
    // without any message.
    const QString path = m_dir.filePath(QStringLiteral("camera.jpg"));
    {
        QImage big(6000, 6000, QImage::Format_RGB888);
        for (int y = 0; y < big.height(); ++y) {
            // RGB888 bytes are written straight into the scan line. x / 24 and y / 24 reach at
            // most 5999 / 24 = 249, so the uchar casts never wrap.
            uchar *line = big.scanLine(y);
            for (int x = 0; x < big.width(); ++x) {
                line[3 * x] = uchar(x / 24);
                line[3 * x + 1] = uchar(y / 24);
                line[3 * x + 2] = 128;
            }
        }
        QVERIFY(big.save(path, "JPEG", 90));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray fileBytes = f.readAll();
    m_w = open();
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("COLAR"));
    QTest::mouseClick(button("btnEscolherFoto"), Qt::LeftButton);
    // QVERIFY2 prints the last message, so a refusal shows its reason in the failure.
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
    QCOMPARE(photo()->image().size(), QSize(6000, 6000));
    // The image keeps all 6000 x 6000 pixels, while the pixmap drawn is sized to the area's
    // contents rectangle.
    QCOMPARE(photo()->pixmap().size(), photo()->contentsRect().size());
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    // The large file is stored unchanged, as chosen.
    QCOMPARE(storedPhoto(1), fileBytes);
    // Shown again from the database after the save.
    QCOMPARE(photo()->image().size(), QSize(6000, 6000));
}

// A picture chosen while changing a product and then cancelled is not kept for
// the product's next save.
void TestProdutos::cancelDropsTheChosenPicture()
{
    // The product starts with a red JPEG and the chosen file is green, so a pixel's colour tells
    // which picture is in use.
    addProduct(1, QStringLiteral("ANEL"), QStringLiteral("1"), encoded(sample(Qt::red), "JPEG"));
    const QString path = m_dir.filePath(QStringLiteral("outra.bmp"));
    QVERIFY(sample(Qt::green).save(path, "BMP"));
    m_w = open();
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    QTest::mouseClick(button("btnEscolherFoto"), Qt::LeftButton);
    QVERIFY(qGreen(photo()->image().pixel(10, 10)) > 200);
    QTest::mouseClick(button("bbCancela"), Qt::LeftButton);
    QVERIFY(qRed(photo()->image().pixel(10, 10)) > 200);

    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    // The shown JPEG is rewritten on save, so the stored bytes are decoded and checked by colour:
    // red from before, not green from the cancelled choice.
    const QImage stored = ProductPhoto::decode(storedPhoto(1));
    QVERIFY(!stored.isNull());
    QVERIFY(qRed(stored.pixel(10, 10)) > 200);
    QVERIFY(qGreen(stored.pixel(10, 10)) < 50);
}

// The open-picture dialog offers every kind of picture at once, first, and each
// kind on its own; the two kinds shown from the database at least.
void TestProdutos::pictureTypesOffered()
{
    // Entries are split on ;;, the separator Qt file dialogs use between filters.
    const QStringList filters = FileDialogPictureChooser::filter().split(QStringLiteral(";;"));
    QVERIFY(filters.first().startsWith(QLatin1String("Todas as imagens (")));
    const QStringList patterns{"*.bmp", "*.jpg", "*.jpeg", "*.png", "*.gif", "*.tif", "*.tiff", "*.ico"};
    for (const QString &p : patterns) {
        QVERIFY2(filters.first().contains(p), qPrintable(p));
        // QStringList::filter matches substrings, so *.tif also matches an entry holding *.tiff,
        // and *.jpg does not match *.jpeg. A count of exactly two therefore means one kind's own
        // entry plus the combined first one, with *.tif and *.tiff in the same entry.
        QCOMPARE(filters.filter(p).size(), 2);
    }
    QVERIFY(filters.contains(QStringLiteral("Ícones (*.ico)")));
}

// A captured frame has no file of its own: the yellow frame reaches the database as a bitmap,
// starting with BM, and is drawn again after the save.
void TestProdutos::cameraFrameIsSavedAsBitmap()
{
    m_w = open();
    m_w->setFrameSource(std::make_unique<FakeFrames>(sample(Qt::yellow)));
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("COLAR"));
    QTest::mouseClick(button("BtnCapturaFoto"), Qt::LeftButton);
    QVERIFY(!photo()->isEmpty());
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    const QByteArray stored = storedPhoto(1);
    QVERIFY(stored.startsWith("BM"));
    QVERIFY(!photo()->isEmpty());  // shown again from the database
}

// One row fakes a camera that returns a null image. The other keeps the window's own frame source,
// which can only be tested on a machine with no video input.
void TestProdutos::cameraFailureChangesNothing_data()
{
    QTest::addColumn<bool>("realCamera");
    QTest::newRow("the camera gives no frame") << false;
    QTest::newRow("no camera on this machine") << true;
}

void TestProdutos::cameraFailureChangesNothing()
{
    QFETCH(bool, realCamera);
    if (realCamera && !QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    addProduct(1, QStringLiteral("ANEL"), QStringLiteral("1"), encoded(sample(Qt::red), "JPEG"));
    m_w = open();
    if (!realCamera)
        m_w->setFrameSource(std::make_unique<FakeFrames>(QImage()));
    QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    const QImage before = photo()->image();
    QTest::mouseClick(button("BtnCapturaFoto"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(photo()->image(), before);
    // A failed capture must not end editing: the dataset stays in Edit and the photo is untouched.
    QCOMPARE(qcad()->state(), DataSet::State::Edit);
}

// Product 1 holds ABC and product 2 holds DEF. Changing means editing product 2, so DEF is its own
// barcode and is accepted, while ABC belongs to product 1. An empty barcode is never a clash.
void TestProdutos::barcodeCheckOnLeaving_data()
{
    QTest::addColumn<bool>("changing");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("new product, barcode of another") << false << "ABC" << true;
    QTest::newRow("new product, free barcode") << false << "XYZ" << false;
    QTest::newRow("new product, empty barcode") << false << "" << false;
    QTest::newRow("changed product keeps its own barcode") << true << "DEF" << false;
    QTest::newRow("changed product takes another's barcode") << true << "ABC" << true;
}

void TestProdutos::barcodeCheckOnLeaving()
{
    QFETCH(bool, changing);
    QFETCH(QString, barcode);
    QFETCH(bool, refused);
    addProduct(1, QStringLiteral("A"), QStringLiteral("ABC"));
    addProduct(2, QStringLiteral("B"), QStringLiteral("DEF"));
    m_w = open();
    if (changing) {
        QVERIFY(qcad()->locate(QStringLiteral("PRO_CODIGO"), 2));
        QTest::mouseClick(button("BBAltera"), Qt::LeftButton);
    } else {
        QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    }
    DataBoundEdit *codFor = edit("DBECodFor");
    codFor->setFocus();
    // Selecting everything first makes the typing or the Delete replace the field's whole content,
    // including product 2's old DEF.
    codFor->selectAll();
    if (barcode.isEmpty())
        QTest::keyClick(codFor, Qt::Key_Delete);
    else
        typeText(codFor, barcode);
    QTest::keyClick(codFor, Qt::Key_Return);  // moves on, leaving the field
    // A refused barcode shows the message and keeps focus in the field; an accepted one lets
    // Return move on to the cost field.
    if (refused) {
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Este código de barras já foi atribuído a outro produto!")});
        QCOMPARE(QApplication::focusWidget(), codFor);
    } else {
        QVERIFY(m_messages->shown().isEmpty());
        QCOMPARE(QApplication::focusWidget(), edit("DBECusto"));
    }
}

void TestProdutos::duplicateBarcodeRefusedOnSave()
{
    addProduct(1, QStringLiteral("A"), QStringLiteral("ABC"));
    m_w = open();
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("SEGUNDO"));
    // Lower-case abc is typed, and the field turns it to ABC, so it clashes with product 1.
    typeText(edit("DBECodFor"), QStringLiteral("abc"));
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QCOMPARE(m_messages->lastText(), QStringLiteral("Este código de barras já foi atribuído a outro produto!"));
    // The refused save keeps the new row in Insert, with Salva enabled and Novo disabled, and the
    // other connection still counts one product.
    QCOMPARE(qcad()->state(), DataSet::State::Insert);
    QVERIFY(button("bbSalva")->isEnabled());
    QVERIFY(!button("BBNovo")->isEnabled());
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from PRODUTOS")).toInt(), 1);
    // A free barcode saves.
    edit("DBECodFor")->selectAll();
    typeText(edit("DBECodFor"), QStringLiteral("ABD"));
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    // The successful save gives code 2, the next after product 1.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select PRO_CODIGOFOR from PRODUTOS where PRO_CODIGO = 2")).toString(),
             QStringLiteral("ABD"));
}

// Clicking "&Salva" straight from a barcode another product holds: the message
// of the field is answered, and the click that left the field does nothing more.
void TestProdutos::clickThatLeavesARefusedBarcodeIsDropped()
{
    addProduct(1, QStringLiteral("A"), QStringLiteral("ABC"));
    m_w = open();
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("SEGUNDO"));
    DataBoundEdit *codFor = edit("DBECodFor");
    codFor->setFocus();
    // Focus stays in the barcode field, so clicking Salva first makes the field check the barcode
    // on leaving.
    typeText(codFor, QStringLiteral("ABC"));
    m_messages.reset();  // the real message boxes, each with its own modal loop
    ModalCloser closer;
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    // ModalCloser closes each real box. One box means the field's refusal was the only message and
    // the save never ran.
    QCOMPARE(closer.count, 1);
    // The dropped click must not leave the button held down.
    QVERIFY(!button("bbSalva")->isDown());
    QCOMPARE(m_w->focusWidget(), codFor);
    QCOMPARE(qcad()->state(), DataSet::State::Insert);

    // With a free barcode the same click saves.
    codFor->selectAll();
    typeText(codFor, QStringLiteral("ABD"));
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    // The count stays at one: the save with a free barcode shows no box.
    QCOMPARE(closer.count, 1);
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select PRO_CODIGOFOR from PRODUTOS where PRO_CODIGO = 2")).toString(),
             QStringLiteral("ABD"));
}

// Cancel and leave must both drop the new product without a word, even with a clashing barcode in
// focus.
void TestProdutos::abandoningIsNotHeldUpByTheBarcode_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::newRow("cancel") << "bbCancela";
    QTest::newRow("leave") << "bbSair";
}

void TestProdutos::abandoningIsNotHeldUpByTheBarcode()
{
    QFETCH(QString, buttonName);
    addProduct(1, QStringLiteral("A"), QStringLiteral("ABC"));
    m_w = open();
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    DataBoundEdit *codFor = edit("DBECodFor");
    codFor->setFocus();
    typeText(codFor, QStringLiteral("ABC"));
    QTest::mouseClick(button(qPrintable(buttonName)), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    if (buttonName == QLatin1String("bbCancela"))
        QCOMPARE(qcad()->state(), DataSet::State::Browse);
    else
        QVERIFY(!m_w->isVisible());
    // Either way nothing was inserted: still only product 1.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from PRODUTOS")).toInt(), 1);
}

void TestProdutos::altLettersWhileEntering_data()
{
    // photoFrom holds file when the chosen green picture must end up shown.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("photoFrom");  // "": the area stays empty
    // "&Cancela" and "&Capturar foto" are both enabled: the button panel's wins.
    QTest::newRow("Alt+C cancels") << int(Qt::Key_C) << true << QString();
    // "&Exclui" is disabled while entering: "&Escolher foto" is the only one.
    QTest::newRow("Alt+E chooses a picture") << int(Qt::Key_E) << false << "file";
}

// A green file and a yellow camera frame are both set, so the colour of the photo tells which
// button the Alt letter pressed.
void TestProdutos::altLettersWhileEntering()
{
    QFETCH(int, key);
    QFETCH(bool, cancelled);
    QFETCH(QString, photoFrom);
    const QString path = m_dir.filePath(QStringLiteral("escolhida.bmp"));
    QVERIFY(sample(Qt::green).save(path, "BMP"));
    m_w = open();
    m_w->setFrameSource(std::make_unique<FakeFrames>(sample(Qt::yellow)));
    m_w->setPictureChooser(std::make_unique<FakeChooser>(path));
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    typeText(edit("DBEDesc"), QStringLiteral("COLAR"));
    QVERIFY(button("bbCancela")->isEnabled() && button("BtnCapturaFoto")->isEnabled());

    // The letter is pressed with focus in the description, while a new product is being entered.
    QTest::keyClick(edit("DBEDesc"), Qt::Key(key), Qt::AltModifier);
    if (cancelled)
        QTRY_COMPARE(qcad()->state(), DataSet::State::Browse);
    else
        QTRY_VERIFY(!photo()->isEmpty());
    QTest::qWait(150);  // a button pressed by its letter goes up after a moment
    QCOMPARE(qcad()->state(), cancelled ? DataSet::State::Browse : DataSet::State::Insert);
    QCOMPARE(photo()->isEmpty(), photoFrom.isEmpty());
    if (!photoFrom.isEmpty())
        QVERIFY(qGreen(photo()->image().pixel(10, 10)) > 200);
    // Neither letter saves anything: the table stays empty.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from PRODUTOS")).toInt(), 0);
}

// before is typed first; over decides whether input replaces it or goes after it; pasted picks
// clipboard paste over typing key by key. stored is what the other connection must read from
// column, and messages the exact texts shown, in order.
void TestProdutos::badInput_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("before");  // typed first
    QTest::addColumn<bool>("over");       // the input replaces it, else goes after it
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");     // else typed key by key
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("messages");
    const QString codeTooLarge = QStringLiteral("O valor digitado é grande demais para o campo Código: o maior aceito é 2.147.483.647.");
    const QString costTooLarge = QStringLiteral("O valor digitado é grande demais para o campo Custo: o maior aceito é 999.999.999.999,99.");
    const QString nines(320, QLatin1Char('9'));
    const QString emoji = QStringLiteral("\U0001F48E");  // a gem: two UTF-16 units, one character
    QString controls = QStringLiteral("A\tB\r\nC\x1B" "D") + QChar(0) + QStringLiteral("E\x7F" "F\u0085G\u2028H");

    // Pasting a code that is too large is refused whole with one message, leaving the 1 the new
    // product got.
    QTest::newRow("code beyond the column, pasted") << "DBECod" << "" << false << "99999999999" << true << "PRO_CODIGO" << QVariant(1)
                                                    << QStringList{codeTooLarge};
    // Typed key by key, nine nines fit. The tenth and eleventh would each pass 2,147,483,647, so
    // each is refused with its own message, and 999999999 remains.
    QTest::newRow("code beyond the column, typed") << "DBECod" << "" << false << "99999999999" << false << "PRO_CODIGO"
                                                   << QVariant(999999999) << QStringList{codeTooLarge, codeTooLarge};
    QTest::newRow("code at the column's top") << "DBECod" << "" << false << "2147483647" << true << "PRO_CODIGO" << QVariant(2147483647)
                                              << QStringList{};
    // With a comma as decimal mark, 1.234,56 is 1234.56.
    QTest::newRow("money with thousands") << "DBECusto" << "" << false << "1.234,56" << false << "PRO_CUSTO" << QVariant(1234.56) << QStringList{};
    // Dots in groups of three are thousands: 12.345.678 is 12345678 and 1.234 is 1234, while 12.5,
    // with one digit after the dot, is 12.5.
    QTest::newRow("money, thousands only") << "DBECusto" << "" << false << "12.345.678" << false << "PRO_CUSTO" << QVariant(12345678.0)
                                           << QStringList{};
    QTest::newRow("money, one thousand") << "DBECusto" << "" << false << "1.234" << false << "PRO_CUSTO" << QVariant(1234.0) << QStringList{};
    QTest::newRow("money, decimal point") << "DBECusto" << "" << false << "12.5" << false << "PRO_CUSTO" << QVariant(12.5) << QStringList{};
    // 7,5 is typed, selected, and a 320-digit paste over it is refused, so 7.5 stays.
    QTest::newRow("money too large, pasted") << "DBECusto" << "7,5" << true << nines << true << "PRO_CUSTO" << QVariant(7.5)
                                             << QStringList{costTooLarge};
    QTest::newRow("money too large, typed") << "DBECusto" << "" << false << QString(14, QLatin1Char('9')) << false << "PRO_CUSTO"
                                            << QVariant(999999999999.0) << QStringList{costTooLarge, costTooLarge};
    // Tab, CR, LF, U+0085 and U+2028 each become a space, while ESC, NUL and DEL are dropped,
    // which gives A B  CDEF G H.
    QTest::newRow("control characters pasted") << "DBEDesc" << "" << false << controls << true << "PRO_DESCRICAO"
                                               << QVariant(QStringLiteral("A B  CDEF G H")) << QStringList{};
    // 99 letters and the gem are 100 characters but 101 UTF-16 units; they fit, and the letters
    // come back upper case.
    QTest::newRow("a character at the limit") << "DBEDesc" << "" << false << QString(99, QLatin1Char('x')) + emoji << true << "PRO_DESCRICAO"
                                              << QVariant(QString(99, QLatin1Char('X')) + emoji) << QStringList{};
    // After 99 letters only Y fits. The gem would be the 101st character and is dropped whole, not
    // split into half a surrogate pair.
    QTest::newRow("a character beyond the limit") << "DBEDesc" << QString(99, QLatin1Char('x')) << false << QStringLiteral("Y") + emoji << true
                                                  << "PRO_DESCRICAO" << QVariant(QString(99, QLatin1Char('X')) + QStringLiteral("Y"))
                                                  << QStringList{};
    // Letters go upper case, and the stored value has two spaces where é, space, ç and tab stood.
    QTest::newRow("barcode: printable ASCII in upper case") << "DBECodFor" << "" << false << QStringLiteral("abc-é ç\t12") << true
                                                            << "PRO_CODIGOFOR" << QVariant(QStringLiteral("ABC-  12")) << QStringList{};
    // Fourteen digits are typed; the field keeps 13.
    QTest::newRow("barcode: 13 characters") << "DBECodFor" << "" << false << "78912345678901" << false << "PRO_CODIGOFOR"
                                            << QVariant(QStringLiteral("7891234567890")) << QStringList{};
}

// Whatever is typed or pasted, the data holds a value the field can hold, or
// the user is told why not; nothing wraps, is cut in half or reaches the data raw.
void TestProdutos::badInput()
{
    QFETCH(QString, editName);
    QFETCH(QString, before);
    QFETCH(bool, over);
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, messages);
    m_w = open();
    QTest::mouseClick(button("BBNovo"), Qt::LeftButton);
    // Every row saves one product named ANEL, so the column read back comes from that single row.
    typeText(edit("DBEDesc"), QStringLiteral("ANEL"));
    DataBoundEdit *e = edit(qPrintable(editName));
    e->setFocus();
    // Selecting everything before typing before makes it replace the field's starting content,
    // such as the code 1 in DBECod.
    e->selectAll();
    typeText(e, before);
    if (over)
        e->selectAll();
    if (pasted) {
        QApplication::clipboard()->setText(input);
        QTest::keySequence(e, QKeySequence::Paste);
    } else {
        typeText(e, input);
    }
    QCOMPARE(m_messages->texts(), messages);
    QTest::mouseClick(button("bbSalva"), Qt::LeftButton);
    QCOMPARE(m_messages->texts(), messages);  // saved without a word
    // No where clause is needed: the table holds only the product just saved.
    const QVariant got = m_db->scalarFromOtherConnection(QStringLiteral("select %1 from PRODUTOS").arg(column));
    // Money rows are compared as numbers, so 1234.56 matches whatever type the column comes back
    // as; everything else is compared as text.
    if (stored.typeId() == QMetaType::Double)
        QCOMPARE(got.toDouble(), stored.toDouble());
    else
        QCOMPARE(got.toString(), stored.toString());
}

// Creates the QApplication that the widgets need, then runs each private slot, with each data row
// framed by init and cleanup.
QTEST_MAIN(TestProdutos)
#include "tst_produtos.moc"
