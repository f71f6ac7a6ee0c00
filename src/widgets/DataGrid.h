#pragma once

#include "DataSetModel.h"

#include <QTableView>

// A read-only grid over a data set: column titles and widths, display formats,
// whole-row selection and a row indicator. The selected row is the data set's
// current row both ways; rows are fetched as the grid scrolls. A column whose
// field has an edit mask is never narrower than the whole masked value in the
// grid's font, whatever width it was given. Its context menu's "Exportar
// planilha..." writes the grid to a CSV file.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(DataSet *ds, const QVector<DataSetModel::Column> &columns = {});
    DataSet *dataSet() const { return m_model->dataSet(); }
    DataSetModel *dataModel() const { return m_model; }

    // Fixed: the user cannot resize the columns.
    void setFixedColumns(bool fixed);
    void setTitleFont(const QFont &font);

    // Every row of the data set, those not fetched yet too, in the columns shown
    // under their titles, to a CSV file (SpreadsheetWriter). False with a
    // message for the user in 'error' when it could not.
    bool exportTo(const QString &fileName, QString *error);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyWidths();
    void fillScreen();
    void followDataSet();
    void rowClicked(const QModelIndex &current);
    void exportRows();  // asks for the file, then says how it went
    int defaultWidth(int column) const;
    int maskedWidth(int column) const;

    DataSetModel *m_model;
    bool m_following = false;
};
