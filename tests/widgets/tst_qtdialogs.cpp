#include "FileDialogColumns.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <clocale>

// Qt's own dialogs as the program sets them up at start-up: in Brazilian
// Portuguese, on a machine whose locale is C (see main), file sizes and dates
// whole.
class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void brazilianLocaleThroughout();
    void standardButtonsInPortuguese();
    void fileDialogInPortugueseWithWholeColumns();

private:
    QTemporaryDir m_settings;
};

void TestQtDialogs::initTestCase()
{
    // The file dialog keeps its column widths between runs: start from none.
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QVERIFY2(QtTranslations::install(), "Qt's translations (qt6-translations-l10n) are not installed");
    FileDialogColumns::install();
}

void TestQtDialogs::brazilianLocaleThroughout()
{
    for (const QLocale &locale : {QLocale::system(), QLocale()}) {
        QCOMPARE(locale.name(), QStringLiteral("pt_BR"));
        QCOMPARE(locale.toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
        QCOMPARE(locale.toString(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), QLocale::ShortFormat), QStringLiteral("13/12/2026 09:05"));
    }
    // The C library and the programs started from this one keep the machine's
    // locale: only Qt speaks Portuguese.
    QCOMPARE(qgetenv("LANG"), QByteArray("C"));
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    QCOMPARE(setlocale(LC_NUMERIC, nullptr), "C");
}

void TestQtDialogs::standardButtonsInPortuguese()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Não"));
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
}

// The way the windows ask for a file: the static call, its dialog looked at while it is open.
void TestQtDialogs::fileDialogInPortugueseWithWholeColumns()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fotos de brincos e colares")));
    QFile file(dir.filePath(QStringLiteral("argola dourada.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(127488, 'x'));  // 124,5 KiB
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(14, 30)), QFileDevice::FileModificationTime));
    file.close();

    QStringList labels;
    QStringList titles;
    // Keyed by name: the model sorts its rows on a timer of its own, so their order is not yet settled.
    QMap<QString, QString> types;
    QMap<QString, QString> dates;
    QStringList cut;
    int rows = 0;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *details = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        if (!details || details->model()->rowCount(details->rootIndex()) < 2)
            return;
        look.stop();
        QApplication::processEvents();  // the columns fit once the rows are in
        rows = details->model()->rowCount(details->rootIndex());
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            labels << dialog->findChild<QLabel *>(QLatin1String(name))->text();
        const QAbstractItemView &view = *details;
        for (int row = 0; row < rows; ++row) {
            const QString name = details->model()->index(row, 0, details->rootIndex()).data().toString();
            types[name] = details->model()->index(row, 2, details->rootIndex()).data().toString();
            dates[name] = details->model()->index(row, 3, details->rootIndex()).data().toString();
        }
        for (int column = 0; column < 4; ++column) {
            titles << details->model()->headerData(column, Qt::Horizontal).toString();
            if (column > 0 && details->header()->sectionSize(column) < view.sizeHintForColumn(column))
                cut << QStringLiteral("%1: %2 < %3")
                           .arg(titles.last())
                           .arg(details->header()->sectionSize(column))
                           .arg(view.sizeHintForColumn(column));
        }
        dialog->reject();
    });
    look.start(20);
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Selecione a Lumarel"), dir.path());
    QVERIFY(chosen.isEmpty());
    QCOMPARE(rows, 2);
    QCOMPARE(labels, (QStringList{QStringLiteral("Procurar em:"), QStringLiteral("&Nome do arquivo:"),
                                  QStringLiteral("Arquivos do tipo:")}));
    QCOMPARE(titles, (QStringList{QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
                                  QStringLiteral("Data de modificação")}));
    QCOMPARE(types, (QMap<QString, QString>{{QStringLiteral("fotos de brincos e colares"), QStringLiteral("Pasta")},
                                            {QStringLiteral("argola dourada.png"), QStringLiteral("Imagem PNG")}}));
    QCOMPARE(dates.value(QStringLiteral("argola dourada.png")), QStringLiteral("13/12/2026 14:30"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// A machine whose locale is C, as a server's or a fresh install's often is;
// the program's start-up follows.
int main(int argc, char *argv[])
{
    qputenv("LANG", "C");
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(name);
    QtTranslations::useBrazilianSystemLocale();
    QApplication app(argc, argv);
    TestQtDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qtdialogs.moc"
