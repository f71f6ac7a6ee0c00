#pragma once

#include <QDialog>

#include <memory>

class Database;
class DataGrid;
class LabelSheet;
class LookupCombo;
class MemoryTable;
class NumericBox;
class ProductPicker;
class Query;
class QLabel;
class QPushButton;
class QRadioButton;
class Transaction;
class UpperCaseLineEdit;

// The label batch: products with a number of labels each, taken from a
// purchase or added one by one, printed on the thermal label printer (PPLA, to
// the port of config.ini) or as a sheet of labels through the report preview.
// Nothing of it is written to the database.
class TFUntEtiqueta : public QDialog
{
    Q_OBJECT
public:
    // A batch larger than this would take the memory and minutes of a sheet of
    // thousands of pages, or a roll of labels no one meant to print.
    static constexpr int kMaxLabels = 100000;

    TFUntEtiqueta(Database *db, Transaction *tr, const QString &pathimpressora, QWidget *parent = nullptr);
    ~TFUntEtiqueta() override;

    // The label printer's port, set from the main window's setting at creation.
    QString porta() const { return m_porta; }

    QLabel *PTitulo;
    ProductPicker *picker;
    UpperCaseLineEdit *ECodigo;  // the picker's
    LookupCombo *DBLCProduto;    // the picker's
    NumericBox *CEQtde;
    QPushButton *BBConfPro;
    QPushButton *BBExcluiPro;
    NumericBox *CECodCompra;
    QPushButton *BBExecuta;
    DataGrid *GridItensKit;
    QRadioButton *RBArgox;
    QRadioButton *RBOutras;
    NumericBox *CELinha;
    QPushButton *BBImprimir;
    QPushButton *bbSair;

    Query *QProdutos;  // the picker's
    Query *QConsulta;  // the picker's statement holder
    MemoryTable *RMDItens;
    MemoryTable *RMDImp;
    std::unique_ptr<LabelSheet> sheet;  // ppRLEtiqueta over RMDImp

    void BBConfProClick();
    void BBExcluiProClick();
    void BBExecutaClick();
    void BBImprimirClick();
    void bbSairClick();
    // The print table from the batch: the blank lead rows of the start line,
    // then a row per label on the thermal way, two labels a row on the sheet.
    void montaImpressao();
    // The thermal way: every label of the print table, then a blank one, at once.
    void argox();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QString &pathimpressora);
    void FormActivate();
    void imprimeFolha();
    void limpaEscolha();
    int totalEtiquetas() const;

    QString m_porta;
    bool m_activated = false;
};
