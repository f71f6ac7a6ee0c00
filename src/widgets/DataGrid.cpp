/*
 * Sets up a read-only, whole-row table view over a DataSetModel and keeps its selection and the
 * data set's current row in step in both directions. Each model reset recomputes the column
 * widths, fetches a screenful of rows and reselects the current row, and the data set's
 * afterScroll and rowRemoved signals reselect as well. A row the user picks moves the data set,
 * unless m_following shows that the grid itself is moving the selection. Column widths come from
 * the column, then from the field, and are raised to fit any edit mask. The context-menu action
 * exports every row, fetching those not yet read, through SpreadsheetWriter.
 */
#include "DataGrid.h"

#include "DataSet.h"
#include "DbError.h"
#include "EditMask.h"
#include "MessageBoxes.h"
#include "SpreadsheetWriter.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // whole rows: Tab goes on to the next control
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of the font's height plus 4 pixels, and the vertical header is one
    // font height wide, enough for the single mark DataSetModel puts there.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(fontMetrics().height());
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // Qt calls these three slots in the order they were connected, so after a reset the widths are
    // set and the screen is filled before the current row is selected, and by then the rows it may
    // need have been fetched.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyWidths);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::fillScreen);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::followDataSet);
    // A selection the user changes reaches rowClicked; followDataSet's own changes are filtered
    // out there through m_following.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::rowClicked);

    auto *exportAction = new QAction(QStringLiteral("Exportar planilha..."), this);
    exportAction->setObjectName(QStringLiteral("actionExportarPlanilha"));
    connect(exportAction, &QAction::triggered, this, &DataGrid::exportRows);
    addAction(exportAction);
    // With this policy the context menu lists the widget's actions, here only the export.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void DataGrid::setDataSet(DataSet *ds, const QVector<DataSetModel::Column> &columns)
{
    // This has to run before the model switches, because dataSet() reads the model; otherwise the
    // old data set would keep calling followDataSet.
    if (dataSet())
        disconnect(dataSet(), nullptr, this, nullptr);
    // Both calls reset the model, and the second one resolves the new columns against the new data
    // set.
    m_model->setColumns(columns);
    m_model->setDataSet(ds);
    if (ds) {
        connect(ds, &DataSet::afterScroll, this, &DataGrid::followDataSet);
        connect(ds, &DataSet::rowRemoved, this, &DataGrid::followDataSet);
    }
    // Selects the data set's current row straight away instead of waiting for its next scroll.
    followDataSet();
}

void DataGrid::setFixedColumns(bool fixed)
{
    horizontalHeader()->setSectionResizeMode(fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void DataGrid::setTitleFont(const QFont &font) { horizontalHeader()->setFont(font); }

// A field's displayWidth is taken as it is. Otherwise the width is 10 characters, or the string
// size clamped to 4..64, and never narrower than the title. For example, with a 7-pixel average
// character, a 100-character string gives 64*7 = 448, plus 8 for padding = 456.
int DataGrid::defaultWidth(int column) const
{
    const int field = m_model->fieldColumn(column);
    int chars = 10;
    if (field >= 0) {
        const FieldDef &def = dataSet()->fieldDef(field);
        if (def.displayWidth > 0)
            return def.displayWidth;
        if (def.type == FieldType::String)
            chars = qBound(4, def.size, 64);
    }
    const int title = fontMetrics().horizontalAdvance(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return qMax(chars * fontMetrics().averageCharWidth(), title) + 8;
}

// The widest the masked value can be: every place holding the widest digit,
// in a cell of this grid with its padding and rule.
int DataGrid::maskedWidth(int column) const
{
    const int field = m_model->fieldColumn(column);
    if (field < 0)
        return 0;
    const EditMask mask(dataSet()->fieldDef(field).editMask);
    if (mask.isEmpty())
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Without HasDisplay, sizeFromContents would leave the text out of the size.
    option.features |= QStyleOptionViewItem::HasDisplay;
    int widest = 0;
    // Each digit fills every slot in turn and the widest result is kept, because in a proportional
    // font some digits are wider than others.
    for (char digit = '0'; digit <= '9'; ++digit) {
        option.text = mask.filled(QLatin1Char(digit));
        widest = qMax(widest, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
    }
    // One extra pixel for the grid line when it is drawn.
    return widest + (showGrid() ? 1 : 0);
}

void DataGrid::applyWidths()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int w = m_model->columnWidth(c);
        // The width is the column's own width, or defaultWidth when that is 0, and it is raised to
        // maskedWidth, which is 0 for a field with no mask.
        setColumnWidth(c, qMax(w > 0 ? w : defaultWidth(c), maskedWidth(c)));
    }
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // Every width comes from font metrics, so a new font recomputes them all.
    if (event->type() == QEvent::FontChange)
        applyWidths();
}

// A list just opened holds its first row only: fetch the rest of the screen at
// once, and no more, so that it paints as soon as those rows are read.
void DataGrid::fillScreen()
{
    // Counts the rows that fit, plus one for a partly visible row: a 200-pixel viewport with
    // 20-pixel rows gives 11. The qMax prevents a division by zero.
    const int screenful = viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()) + 1;
    DataSet *ds = dataSet();
    // Fetches only the shortfall. The model's canFetchMore is false while the data set is editing
    // or has nothing left.
    if (ds && m_model->canFetchMore({}) && m_model->rowCount() < screenful)
        ds->fetchMore(screenful - m_model->rowCount());
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A taller viewport can show rows that have not been fetched yet.
    fillScreen();
}

void DataGrid::followDataSet()
{
    DataSet *ds = dataSet();
    // Gives -1 when there is no active data set, which clears the selection below.
    const int row = ds && ds->isActive() ? ds->currentRow() : -1;
    // setCurrentIndex emits currentRowChanged, and without this flag rowClicked would call moveTo
    // again on the row the data set is already on.
    m_following = true;
    // The current row may not be fetched into the model yet, and then nothing is selected.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        // Keeps the column the user was in, or column 0 when there is none.
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_following = false;
}

void DataGrid::rowClicked(const QModelIndex &current)
{
    DataSet *ds = dataSet();
    // While a row is being changed, clicking another row does not move the data set.
    if (m_following || !current.isValid() || !ds || !ds->isActive() || ds->isEditing())
        return;
    // Selecting the row that is already current needs no move.
    if (current.row() == ds->currentRow())
        return;
    try {
        ds->moveTo(current.row());
    } catch (const DbError &e) {
        // A DbError from moveTo reaches the user as a message box.
        MessageBoxes::error(this, e.message());
    }
}

bool DataGrid::exportTo(const QString &fileName, QString *error)
{
    DataSet *ds = dataSet();
    // When there are no rows to read, only the title row is written.
    const bool rows = ds && ds->isActive();
    if (rows && ds->isEditing() && ds->canFetchMore()) {
        // The rows not fetched yet cannot be read while a row is being changed.
        *error = QStringLiteral("Grave ou cancele o registro em edição antes de exportar a lista.");
        return false;
    }
    SpreadsheetWriter writer(fileName);
    QVector<int> fields;
    QVector<int> formats;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        writer.addText(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // A picture's bytes make no cell: they are not even read.
        const int field = rows ? m_model->fieldColumn(c) : -1;
        // Blob columns and columns without a field get -1 and are written as empty values; their
        // format index stays 0.
        fields.append(field >= 0 && ds->fieldDef(field).type != FieldType::Blob ? field : -1);
        formats.append(fields.last() >= 0 ? writer.addFormat(ds->fieldDef(field).shownFormat()) : 0);
    }
    writer.endRow();
    try {
        // The loop stops as soon as the writer reports a failure.
        for (int row = 0; rows && writer.isOk(); ++row) {
            // Past the rows already held, it fetches 1000 more. For example, with 2500 rows and
            // 100 fetched, fetches happen at rows 100, 1100 and 2100, and at 2500 canFetchMore is
            // false, which ends the loop.
            if (row >= ds->rowCount() && (!ds->canFetchMore() || ds->fetchMore(1000) == 0))
                break;
            for (qsizetype c = 0; c < fields.size(); ++c)
                writer.addValue(fields[c] >= 0 ? ds->value(row, fields[c]) : QVariant(), formats[c]);
            writer.endRow();
        }
    } catch (const DbError &e) {
        *error = QStringLiteral("Não foi possível ler as linhas da lista: %1").arg(e.message());
        // This returns before commit, so the partial output is never committed here.
        return false;
    }
    // Only commit decides success, and its failure text is handed on to the caller.
    if (!writer.commit()) {
        *error = writer.errorMessage();
        return false;
    }
    return true;
}

void DataGrid::exportRows()
{
    // The window's title names the file, as a report's title does.
    const QString title = window()->windowTitle().trimmed();
    const QString chosen = QFileDialog::getSaveFileName(this, SpreadsheetWriter::kCaption,
                                                        SpreadsheetWriter::proposedFile(title), SpreadsheetWriter::kFilter);
    if (chosen.isEmpty())
        return;
    const QString fileName = SpreadsheetWriter::withSuffix(chosen);
    // exportTo catches the DbError itself, so the cursor is restored before any message box opens.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written = exportTo(fileName, &error);
    QGuiApplication::restoreOverrideCursor();
    if (written)
        MessageBoxes::information(this, QStringLiteral("Planilha gravada: %1").arg(QDir::toNativeSeparators(fileName)));
    else
        MessageBoxes::error(this, error);
}
