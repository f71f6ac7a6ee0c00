#pragma once

#include "FieldDef.h"

#include <QObject>
#include <QVariant>
#include <QVector>
#include <QHash>
#include <QDateTime>
#include <functional>
#include <optional>

class DataSet;

// Access to one field of the current row (or of the row being calculated).
// A null QVariant stands for SQL NULL.
class Field
{
public:
    Field(const DataSet *ds, int column) : m_ds(const_cast<DataSet *>(ds)), m_column(column) {}

    const FieldDef &def() const;
    QString name() const { return def().name; }
    int column() const { return m_column; }

    QVariant value() const;
    bool isNull() const { return value().isNull(); }

    // Typed reads; a null value reads as 0, "" or an invalid date.
    int asInteger() const { return value().toInt(); }
    qlonglong asLargeInt() const { return value().toLongLong(); }
    double asFloat() const { return value().toDouble(); }
    QString asString() const;
    QDateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBytes() const { return value().toByteArray(); }
    std::optional<int> optionalInteger() const;
    std::optional<double> optionalFloat() const;

    // The value as shown on screen: display format, edit mask, dates dd/mm/yyyy.
    QString displayText() const { return displayText(def(), value()); }
    // The same for any value of a field of this kind (grids show every row).
    static QString displayText(const FieldDef &def, const QVariant &value);

    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }

private:
    DataSet *m_ds;
    int m_column;
};

// A set of rows with a current row, fields by name and the Browse/Insert/Edit
// states; the common part of Query and MemoryTable. Rows are held in memory as
// they are fetched; subclasses say where rows come from and where posted rows go.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Row = QVector<QVariant>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    void open();
    void close();

    // Rows held so far; a query fetches more on demand.
    int rowCount() const { return m_rows.size(); }
    virtual bool canFetchMore() const { return false; }
    int fetchMore(int count = 200);  // returns the number of rows added
    void fetchAll();
    bool isEmpty() const;

    int currentRow() const { return m_current; }  // -1 when there is none
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row);
    // Moves to the first row whose field equals value (fetching as needed).
    bool locate(const QString &fieldName, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Fields
    int fieldCount() const { return m_fields.size(); }
    const FieldDef &fieldDef(int column) const { return m_fields[column]; }
    const QVector<FieldDef> &fieldDefs() const { return m_fields; }
    int fieldIndex(const QString &name) const;  // case-insensitive; -1 when absent
    Field field(const QString &name) const;     // throws DbError for an unknown name
    QVariant value(const QString &name) const { return field(name).value(); }
    void setValue(const QString &name, const QVariant &v) { field(name).setValue(v); }
    bool isModified() const { return m_modified; }
    QVariant value(int row, int column) const;  // any held row, for grids and reports

    // Presentation and extra fields, kept across close and open: settings given
    // here are applied to the field of the same name each time the set opens.
    FieldDef &fieldSettings(const QString &name);
    void addCalculatedField(const QString &name, FieldType type, int size = 0);
    void addLookupField(const QString &name, const QString &keyField, DataSet *lookup,
                        const QString &lookupKeyField, const QString &lookupResultField, int size = 0);
    // Runs for every row when it is fetched or posted and when a value changes;
    // inside it value()/setValue() address the row being calculated.
    void setCalcFields(std::function<void(DataSet &)> handler) { m_calcHandler = std::move(handler); }

    // Editing
    void append();    // adds an empty row at the end and enters Insert
    void edit();      // current row into Edit
    void post();      // checks required fields, writes (subclass), back to Browse
    void cancel();    // drops the new row or restores the old values
    void deleteRow(); // deletes the current row (subclass), stays in Browse
    QVariant oldValue(const QString &name) const;  // value before the edit

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void stateChanged();
    void rowsReset();                        // opened, closed, emptied
    void rowsAppended(int first, int last);  // fetched or appended
    void rowRemoved(int row);
    void rowChanged(int row);

protected:
    // Called by open(): set the fields (setFields) and optionally hold first rows.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    virtual int doFetch(int /*count*/) { return 0; }
    // Writes a posted row: state Insert or Edit, the new values and the old ones.
    virtual void doPost(State /*state*/, Row & /*row*/, const Row & /*old*/) {}
    virtual void doDelete(const Row & /*row*/) {}
    // Lazy values (blobs): turn a held placeholder into the real value.
    virtual QVariant resolve(int /*column*/, const QVariant &held) const { return held; }

    void setFields(QVector<FieldDef> dataFields);  // adds calculated and lookup ones, applies settings
    void addFetchedRow(Row row);                    // computes calculated fields; no signal
    void announceFetched(int first, int last) { if (last >= first) emit rowsAppended(first, last); }
    void clearRows();
    int dataFieldCount() const { return m_dataFieldCount; }

private:
    friend class Field;
    void forget();  // back to closed, without a word
    QVariant fieldValue(int column) const;
    void setFieldValue(int column, const QVariant &v);
    QVariant cellValue(Row &row, int column) const;
    QVariant lookupValue(const Row &row, const FieldDef &def) const;
    Row *activeRow();
    void calculate(Row &row);
    void setState(State s);
    void checkBrowseMode();
    void requireActive(const char *operation) const;
    void scrolled();
    void setCurrent(int row);  // a held row; afterScroll when it changes

    QVector<FieldDef> m_fields;
    int m_dataFieldCount = 0;
    QVector<FieldDef> m_extraFields;           // calculated and lookup
    QHash<QString, FieldDef> m_settings;       // by upper-case name
    QHash<QString, int> m_index;               // upper-case name -> column
    QVector<Row> m_rows;
    Row m_oldRow;
    int m_current = -1;
    int m_rowBeforeInsert = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_fetching = false;
    State m_state = State::Inactive;
    std::function<void(DataSet &)> m_calcHandler;
    Row *m_calcRow = nullptr;
};
