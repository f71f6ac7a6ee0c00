/*
 * Field is a handle made of a data set and a column, and it reads and writes the active row
 * through that data set. DataSet keeps rows that a subclass fetches lazily through doOpen,
 * doFetch, doPost, doDelete and doClose. It also keeps a cursor with bof/eof flags and a Browse,
 * Edit and Insert state. Its field list holds the engine's data fields followed by calculated and
 * lookup fields registered beforehand, with presentation settings merged in by upper-case name.
 * Calculated fields are filled for each row by a handler that runs while m_calcRow points at that
 * row. Every move first posts or drops a pending edit, and signals tell views about resets,
 * appended, changed and removed rows, and scrolling.
 */
#include "DataSet.h"

#include "DbError.h"
#include "DisplayFormat.h"

#include <QLocale>
#include <QScopedValueRollback>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const { return m_ds->m_fields[m_column]; }

// Goes through fieldValue, so during a calculation this reads the row being worked out, not the
// current row.
QVariant Field::value() const { return m_ds->fieldValue(m_column); }

namespace {
// A number without a display format reads as a plain figure: decimal comma, no
// thousands separator ("1234,5").
QString plainNumber(double d)
{
    QLocale locale = DisplayFormat::brazil();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits under 'g' hide binary noise: 0.1 + 0.2 shows as "0,3" and 1234.5
    // as "1234,5".
    return locale.toString(d, 'g', 15);
}
}  // namespace

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    // QVariant::toString would use a dot, so doubles go through the Brazilian formatting instead.
    if (def().type == FieldType::Double)
        return plainNumber(v.toDouble());
    return v.toString();
}

QString FieldDef::shownFormat() const
{
    if (!displayFormat.isEmpty())
        return displayFormat;
    // A date's mask ("!99/99/9999;1;_") only shapes typing; it shows as dd/mm/yyyy.
    if (editMask.isEmpty() || type == FieldType::DateTime || type == FieldType::Date)
        return QString();
    // "!\(99\)9999-9999;0;_": the leading "!" and the escapes only matter while typing.
    QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    // For example, "!\(99\)9999-9999;0;_" keeps its first section, loses "!" and "\", and becomes
    // "(99)9999-9999;0".
    mask.remove(QLatin1Char('!')).remove(QLatin1Char('\\'));
    return mask + QStringLiteral(";0");
}

QString Field::displayText(const FieldDef &d, const QVariant &v)
{
    if (v.isNull())
        return QString();
    // A display format or a mask-derived format takes precedence over the per-type defaults below.
    const QString format = d.shownFormat();
    if (!format.isEmpty())
        return DisplayFormat::format(v, format);
    switch (d.type) {
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A value at exactly midnight shows the date alone; any other time adds hh:nn:ss.
        return DisplayFormat::format(v, dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                                  : QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    case FieldType::Date:
        return DisplayFormat::format(v, QStringLiteral("dd/mm/yyyy"));
    case FieldType::Double:
        return plainNumber(v.toDouble());
    default:
        return v.toString();
    }
}

std::optional<int> Field::optionalInteger() const
{
    const QVariant v = value();
    // Null stays distinct from zero, so callers can tell an empty cell from 0.
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

std::optional<double> Field::optionalFloat() const
{
    const QVariant v = value();
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// Passes through setFieldValue, which converts the value and, outside a calculation, requires Edit
// or Insert state.
void Field::setValue(const QVariant &v) { m_ds->setFieldValue(m_column, v); }

// ---------------------------------------------------------------- DataSet

namespace {

// Upper-casing makes every name lookup case-insensitive, both in m_index and in m_settings.
QString key(const QString &name) { return name.toUpper(); }

// Converts what a window hands over into the field's own type. An empty text
// is a null value, as the data-bound edits of the business's old program had it.
QVariant convert(const FieldDef &def, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    // This applies to String fields too, so clearing a text edit stores null, and post then
    // rejects it if the field is required.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();
    bool ok = true;
    QVariant out;
    switch (def.type) {
    case FieldType::Integer: {
        // Read wide, then checked: a number beyond the column's range never wraps.
        qlonglong n = 0;
        // Surrounding spaces are allowed: " 42 " reads as 42.
        if (v.typeId() == QMetaType::QString) {
            n = v.toString().trimmed().toLongLong(&ok);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && std::abs(d) < 1e18;
            // The 1e18 bound keeps qRound64 within qint64; a double of 2.5 rounds to 3.
            n = ok ? qRound64(d) : 0;
        } else {
            n = v.toLongLong(&ok);
        }
        // For example, 3000000000 fails here and throws instead of wrapping to a negative int.
        ok = ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        out = int(n);
        break;
    }
    case FieldType::BigInt:
        out = v.toLongLong(&ok);
        break;
    case FieldType::Double:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // "1.234,56" reads as 1234.56. Text that the Brazilian reading rejects gets a second
            // try with a dot as the decimal point.
            double d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(s, &ok);
            if (!ok)
                d = s.toDouble(&ok);
            out = d;
        } else {
            out = v.toDouble(&ok);
        }
        // Infinite and NaN results are refused even when parsing succeeded.
        ok = ok && std::isfinite(out.toDouble());
        break;
    case FieldType::String:
        out = v.toString();
        break;
    case FieldType::DateTime:
        // A plain date becomes that date at midnight.
        out = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        ok = out.toDateTime().isValid();
        break;
    case FieldType::Date:
        out = v.toDate();
        ok = out.toDate().isValid();
        break;
    case FieldType::Time:
        out = v.toTime();
        break;
    case FieldType::Blob:
        // Text given for a blob is stored as its UTF-8 bytes.
        out = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        break;
    case FieldType::Boolean:
        out = v.toBool();
        break;
    }
    // Throwing here leaves the cell untouched, since callers assign only the value that is
    // returned.
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um valor válido para o campo '%2'.").arg(v.toString(), def.label()));
    return out;
}

bool sameValue(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    // Two nulls match each other; a null never matches a value.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // If either side is text, both are compared as text with the caller's case rule, so 42 matches
    // "42".
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), cs) == 0;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

}  // namespace

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

void DataSet::open()
{
    // Opening a set that is already open does nothing; reloading it takes close() first.
    if (isActive())
        return;
    clearRows();
    {
        // A request that waits on a server lets the event loop run: a view
        // asking for rows then would list them before the first, still on its way.
        const QScopedValueRollback opening(m_fetching, true);
        doOpen();
        // Set before the first fetch so that, if that fetch fails, forget() returns the set to
        // Inactive with nothing half-open.
        m_state = State::Browse;
        m_modified = false;
        // A server may report a failure of the statement only with its first
        // rows: the set then stays closed.
        try {
            // Runs only when doOpen delivered no rows, so a failing statement surfaces inside
            // open().
            if (m_rows.isEmpty() && canFetchMore())
                doFetch(1);
        } catch (...) {
            // No signals have been sent yet, so views never see this set as opened.
            forget();
            throw;
        }
    }
    // The cursor starts on row 0, or at -1 when the set is empty; bof is always true here.
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    // rowsReset comes first so that views hold the new rows before afterOpen and afterScroll ask
    // about them.
    emit rowsReset();
    emit stateChanged();
    emit afterOpen();
    emit afterScroll();
}

void DataSet::close()
{
    if (!isActive())
        return;
    // Only the fetched fields are dropped. Calculated, lookup and presentation settings stay in
    // m_extraFields and m_settings and apply again at the next open.
    forget();
    emit rowsReset();
    emit stateChanged();
    emit afterClose();
}

void DataSet::forget()
{
    // The subclass is told before the rows and field definitions are dropped.
    doClose();
    clearRows();
    m_fields.clear();
    m_index.clear();
    m_dataFieldCount = 0;
    m_state = State::Inactive;
    m_modified = false;
}

void DataSet::clearRows()
{
    m_rows.clear();
    // Any edit snapshot goes with the rows.
    m_oldRow.clear();
    m_current = -1;
    m_bof = m_eof = true;
}

// Returns the number of rows added. It returns 0 when nothing is left, while another fetch runs,
// or while a row is being edited or inserted, so no fetched row can land after an inserted row at
// the end.
int DataSet::fetchMore(int count)
{
    // A view may ask for more while a fetch waits on a server: the one fetch does.
    if (!canFetchMore() || isEditing() || m_fetching)
        return 0;
    const int before = m_rows.size();
    m_fetching = true;
    try {
        doFetch(count);
    } catch (...) {
        // The flag is cleared on both paths; otherwise every later fetchMore would return 0.
        m_fetching = false;
        throw;
    }
    m_fetching = false;
    const int added = m_rows.size() - before;
    // The first rows to reach an empty set put the cursor on row 0.
    if (m_current < 0 && !m_rows.isEmpty())
        m_current = 0;
    // The range is from the first new row to the last; when nothing came, it is empty, with its
    // start above its end.
    announceFetched(before, m_rows.size() - 1);
    return added;
}

void DataSet::fetchAll()
{
    // Takes batches of 1000 until a batch adds nothing. Because fetchMore returns 0 while editing,
    // this fetches nothing during an edit.
    while (fetchMore(1000) > 0) {
    }
}

// A set that still has unfetched rows is not empty, even when it holds no rows yet.
bool DataSet::isEmpty() const { return m_rows.isEmpty() && !canFetchMore(); }

void DataSet::checkBrowseMode()
{
    // Moving away from a row being edited posts it when it holds changes and
    // drops it otherwise, as the business's old data components did.
    if (!isEditing())
        return;
    // post may throw, for example on an empty required field; the move then stops with the row
    // still being edited.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::requireActive(const char *operation) const
{
    // The message names the operation that was refused.
    if (!isActive())
        throw DbError(QStringLiteral("Operação não permitida com o conjunto de dados fechado (%1).").arg(QLatin1String(operation)));
}

void DataSet::scrolled() { emit afterScroll(); }

void DataSet::first()
{
    requireActive("first");
    checkBrowseMode();
    // Fetches a single row when none are held yet.
    if (m_rows.isEmpty())
        fetchMore(1);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    scrolled();
}

void DataSet::next()
{
    requireActive("next");
    checkBrowseMode();
    // At the end of the held rows, one more batch of the default size is fetched before moving.
    if (m_current + 1 >= m_rows.size())
        fetchMore();
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        m_bof = m_eof = false;
        scrolled();
    } else {
        // Past the last row, only eof is set: the cursor stays where it is and no afterScroll is
        // sent.
        m_eof = true;
    }
}

void DataSet::prior()
{
    requireActive("prior");
    checkBrowseMode();
    if (m_current > 0) {
        --m_current;
        m_bof = m_eof = false;
        scrolled();
    } else {
        // At the first row, only bof is set and no scroll is reported.
        m_bof = true;
    }
}

void DataSet::last()
{
    requireActive("last");
    checkBrowseMode();
    // Reaching the end means fetching every remaining row.
    fetchAll();
    m_current = m_rows.size() - 1;
    m_eof = true;
    // An empty set leaves the cursor at -1 with both bof and eof true.
    m_bof = m_rows.isEmpty();
    scrolled();
}

void DataSet::moveTo(int row)
{
    requireActive("moveTo");
    checkBrowseMode();
    // Fetches until the row is held or nothing is left. A row out of range leaves the cursor where
    // it was, with no error.
    while (row >= m_rows.size() && fetchMore() > 0) {
    }
    if (row >= 0 && row < m_rows.size())
        setCurrent(row);
}

void DataSet::setCurrent(int row)
{
    // bof and eof are always cleared, but afterScroll is sent only when the row actually changes.
    const bool changed = row != m_current;
    m_current = row;
    m_bof = m_eof = false;
    if (changed)
        scrolled();
}

bool DataSet::locate(const QString &fieldName, const QVariant &value, Qt::CaseSensitivity cs)
{
    requireActive("locate");
    checkBrowseMode();
    const int column = field(fieldName).column();
    // Scans from row 0 and fetches as it goes, so the first match wins. A miss has fetched the
    // whole set and leaves the cursor unchanged.
    for (int row = 0;; ++row) {
        if (row >= m_rows.size() && fetchMore() == 0)
            return false;
        if (sameValue(this->value(row, column), value, cs)) {
            setCurrent(row);
            return true;
        }
    }
}

// Returns -1 for an unknown name; field() below turns that into an error.
int DataSet::fieldIndex(const QString &name) const { return m_index.value(key(name), -1); }

Field DataSet::field(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return Field(this, column);
}

QVariant DataSet::value(int row, int column) const
{
    // Any out-of-range row or column reads as null.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return QVariant();
    return cellValue(const_cast<Row &>(m_rows[row]), column);
}

QVariant DataSet::cellValue(Row &row, int column) const
{
    const FieldDef &def = m_fields[column];
    // Lookup values are worked out on every read and never stored in the row.
    if (def.kind == FieldKind::Lookup)
        return lookupValue(row, def);
    QVariant &held = row[column];
    // A blob cell holding anything but bytes is resolved on its first read, and the result
    // replaces it in the row.
    if (def.type == FieldType::Blob && !held.isNull() && held.typeId() != QMetaType::QByteArray)
        held = resolve(column, held);  // read once, kept with the row
    return held;
}

QVariant DataSet::lookupValue(const Row &row, const FieldDef &def) const
{
    if (!def.lookupDataSet || !def.lookupDataSet->isActive())
        return QVariant();
    const int keyColumn = fieldIndex(def.keyField);
    const int otherKey = def.lookupDataSet->fieldIndex(def.lookupKeyField);
    const int result = def.lookupDataSet->fieldIndex(def.lookupResultField);
    // If any of the three names is unknown, the lookup reads as null instead of failing.
    if (keyColumn < 0 || otherKey < 0 || result < 0)
        return QVariant();
    const QVariant keyValue = row[keyColumn];
    if (keyValue.isNull())
        return QVariant();
    DataSet *other = def.lookupDataSet;
    // Fetches the whole other set on each read and searches it in order. The first row whose key
    // matches exactly, with case counted, gives the result.
    other->fetchAll();
    for (int r = 0; r < other->rowCount(); ++r) {
        if (sameValue(other->value(r, otherKey), keyValue, Qt::CaseSensitive))
            return other->value(r, result);
    }
    return QVariant();
}

DataSet::Row *DataSet::activeRow()
{
    // During a calculation, the row being worked out takes the place of the current row for every
    // read and write.
    if (m_calcRow)
        return m_calcRow;
    return m_current >= 0 && m_current < m_rows.size() ? &m_rows[m_current] : nullptr;
}

QVariant DataSet::fieldValue(int column) const
{
    Row *row = const_cast<DataSet *>(this)->activeRow();
    return row ? cellValue(*row, column) : QVariant();
}

void DataSet::setFieldValue(int column, const QVariant &v)
{
    const FieldDef &def = m_fields[column];
    // Inside a calculation, the converted value goes straight into that row, with no check of
    // state or field kind and no signal, which is how a handler sets calculated fields.
    if (m_calcRow) {
        (*m_calcRow)[column] = convert(def, v);
        return;
    }
    if (!isEditing())
        throw DbError(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção."));
    // Only data fields take a value here; calculated and lookup fields are refused.
    if (def.kind != FieldKind::Data)
        throw DbError(QStringLiteral("O campo '%1' não pode ser alterado.").arg(def.label()));
    Row &row = m_rows[m_current];
    row[column] = convert(def, v);
    m_modified = true;
    // Runs the handler again, so calculated columns follow the edit; a product, for example,
    // updates when its quantity changes.
    calculate(row);
    emit rowChanged(m_current);
}

// Creates an entry on first request. Changes to it take effect at the next setFields, because only
// setFields copies the entries into m_fields.
FieldDef &DataSet::fieldSettings(const QString &name)
{
    auto it = m_settings.find(key(name));
    if (it == m_settings.end()) {
        FieldDef def;
        def.name = name.toUpper();
        it = m_settings.insert(key(name), def);
    }
    return *it;
}

void DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.kind = FieldKind::Calculated;
    // Extra fields join the field list only at the next setFields, where they follow the data
    // fields in the order they were added.
    m_extraFields.append(def);
}

void DataSet::addLookupField(const QString &name, const QString &keyField, DataSet *lookup,
                             const QString &lookupKeyField, const QString &lookupResultField, int size)
{
    FieldDef def;
    def.name = name;
    def.type = FieldType::String;
    def.size = size;
    def.kind = FieldKind::Lookup;
    def.keyField = keyField;
    def.lookupDataSet = lookup;
    def.lookupKeyField = lookupKeyField;
    def.lookupResultField = lookupResultField;
    m_extraFields.append(def);
}

void DataSet::setFields(QVector<FieldDef> dataFields)
{
    // Marks where the extra fields begin; calculate and post rely on it to tell data columns from
    // the others.
    m_dataFieldCount = dataFields.size();
    m_fields = std::move(dataFields);
    m_fields += m_extraFields;
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef &def = m_fields[i];
        const auto it = m_settings.constFind(key(def.name));
        if (it != m_settings.constEnd()) {
            // Presentation only: what the engine says about type and size stands.
            def.displayLabel = it->displayLabel;
            def.displayFormat = it->displayFormat;
            def.editMask = it->editMask;
            def.displayWidth = it->displayWidth;
            def.visible = it->visible;
            def.alignment = it->alignment;
            // A setting can make a field required, but it cannot relax a requirement reported by
            // the engine.
            def.required = def.required || it->required;
        }
        // When two fields share a name, the first one wins, so an extra field named like a data
        // column can be reached only by position.
        if (!m_index.contains(key(def.name)))
            m_index.insert(key(def.name), i);
    }
}

void DataSet::addFetchedRow(Row row)
{
    // Padding the row with nulls gives it room for the calculated and lookup columns.
    row.resize(m_fields.size());
    calculate(row);
    m_rows.append(std::move(row));
}

void DataSet::calculate(Row &row)
{
    if (m_extraFields.isEmpty() || !m_calcHandler)
        return;
    for (int i = m_dataFieldCount; i < m_fields.size(); ++i) {
        // Calculated cells are cleared before the handler runs, so a field the handler skips ends
        // up null rather than stale. Lookup cells are left alone.
        if (m_fields[i].kind == FieldKind::Calculated)
            row[i] = QVariant();
    }
    // The previous pointer is restored on both paths, which lets nested calculations unwind
    // correctly.
    Row *saved = m_calcRow;
    m_calcRow = &row;
    try {
        m_calcHandler(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
}

void DataSet::setState(State s)
{
    // stateChanged is sent only on an actual change.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void DataSet::append()
{
    requireActive("append");
    checkBrowseMode();
    // This is the row that cancel() returns to if the insert is dropped.
    m_rowBeforeInsert = m_current;
    // The new row is all nulls and also serves as the snapshot, so nothing counts as modified
    // until a value is set.
    Row row(m_fields.size());
    m_rows.append(row);
    m_current = m_rows.size() - 1;
    m_oldRow = row;
    m_modified = false;
    m_bof = m_eof = false;
    // Views receive the new row before the state switches to Insert.
    emit rowsAppended(m_current, m_current);
    setState(State::Insert);
    scrolled();
}

void DataSet::edit()
{
    requireActive("edit");
    // Calling edit twice keeps the first snapshot, so a later cancel restores the row as it was
    // before the first edit.
    if (isEditing())
        return;
    if (m_current < 0)
        throw DbError(QStringLiteral("Não é possível alterar: não há registro."));
    // This snapshot is what cancel restores and what oldValue reports.
    m_oldRow = m_rows[m_current];
    m_modified = false;
    setState(State::Edit);
}

void DataSet::post()
{
    if (!isEditing())
        return;
    Row &row = m_rows[m_current];
    // Only data columns are checked. On failure the row stays in Edit or Insert with its changes
    // kept.
    for (int i = 0; i < m_dataFieldCount; ++i) {
        if (m_fields[i].required && row[i].isNull())
            throw DbError(QStringLiteral("O campo '%1' precisa ter um valor.").arg(m_fields[i].label()));
    }
    doPost(m_state, row, m_oldRow);
    // Runs again so calculated fields reflect whatever doPost left in the row.
    calculate(row);
    m_modified = false;
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        const int removed = m_current;
        m_rows.removeAt(removed);
        emit rowRemoved(removed);
        // If the set held rows but the cursor stood at -1 before the insert, qBound moves it to
        // row 0; an insert started on row 3 returns to row 3.
        m_current = m_rows.isEmpty() ? -1 : qBound(0, m_rowBeforeInsert, int(m_rows.size()) - 1);
        m_modified = false;
        setState(State::Browse);
        m_bof = m_eof = m_rows.isEmpty();
        scrolled();
        return;
    }
    // The whole row is restored from the snapshot, calculated cells included.
    m_rows[m_current] = m_oldRow;
    m_modified = false;
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DataSet::deleteRow()
{
    requireActive("delete");
    // Deleting a row that is still being inserted just drops it; nothing reaches doDelete.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // The pending edit is dropped first, so doDelete receives the row as it was last stored.
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw DbError(QStringLiteral("Operação não permitida: o conjunto de dados está vazio."));
    doDelete(m_rows[m_current]);
    const int removed = m_current;
    m_rows.removeAt(removed);
    emit rowRemoved(removed);
    // If the last held row was removed while more can be fetched, the next batch arrives before
    // the cursor is placed.
    if (m_current >= m_rows.size() && canFetchMore())
        fetchMore();
    // For example, removing index 4 of 5 rows leaves 4 rows, and the cursor goes to min(4, 3),
    // which is 3.
    m_current = m_rows.isEmpty() ? -1 : qMin(removed, int(m_rows.size()) - 1);
    m_bof = m_eof = m_rows.isEmpty();
    scrolled();
}

QVariant DataSet::oldValue(const QString &name) const
{
    const int column = field(name).column();
    // The old value is given only in Edit state. In Insert or Browse state, this returns the
    // current value.
    if (m_state == State::Edit && column < m_oldRow.size())
        return m_oldRow[column];
    return value(name);
}
