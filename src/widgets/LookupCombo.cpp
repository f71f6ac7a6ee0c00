#include "LookupCombo.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DbError.h"
#include "FieldBinding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QStylePainter>

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent), m_model(new DataSetModel(this))
{
    setMaxVisibleItems(8);
    // Lists of thousands of rows: never measure every item.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    // Styles that lay the list over the box ignore the number of rows.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setModel(m_model);
    connect(this, &QComboBox::activated, this, &LookupCombo::chooseRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, &LookupCombo::syncIndex);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LookupCombo::syncIndex);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LookupCombo::syncIndex);
}

void LookupCombo::setListSource(DataSet *ds, const QString &keyField, const QString &shownField)
{
    m_ds = ds;
    m_keyField = keyField;
    m_shownField = shownField;
    m_model->setColumns({{shownField, QString(), 0}});
    m_model->setDataSet(ds);
    setModelColumn(0);
    syncIndex();
}

void LookupCombo::bindField(DataSet *ds, const QString &fieldName)
{
    if (m_boundSet)
        disconnect(m_boundSet, nullptr, this, nullptr);
    m_boundSet = ds;
    m_boundField = fieldName;
    FieldBinding::follow(ds, this, [this] { showField(); }, [this] { showField(); });
    connect(this, &LookupCombo::changed, this, &LookupCombo::writeField, Qt::UniqueConnection);
    showField();
}

void LookupCombo::showField()
{
    const bool hasRow = m_boundSet && m_boundSet->isActive() && m_boundSet->currentRow() >= 0
                        && m_boundSet->fieldIndex(m_boundField) >= 0;
    const QVariant key = hasRow ? m_boundSet->value(m_boundField) : QVariant();
    const int keyColumn = m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_keyField) : -1;
    const QString wanted = key.toString();
    m_row = key.isNull() ? -1 : findRow(keyColumn, [&wanted](const QVariant &v) { return v.toString() == wanted; });
    m_value = key;
    m_shown = shownAt(m_row);
    syncIndex();
}

void LookupCombo::writeField()
{
    if (!m_boundSet || !m_boundSet->isEditing())
        return;
    try {
        m_boundSet->setValue(m_boundField, m_value);
    } catch (const DbError &) {
        // A key the field cannot hold leaves it as it was; the box shows it again.
        showField();
    }
}

int LookupCombo::findRow(int column, const std::function<bool(const QVariant &)> &match) const
{
    if (!m_ds || !m_ds->isActive() || column < 0)
        return -1;
    for (int row = 0;; ++row) {
        if (row >= m_ds->rowCount() && m_ds->fetchMore() == 0)
            return -1;
        if (match(m_ds->value(row, column)))
            return row;
    }
}

int LookupCombo::findHeldRow(int column, const std::function<bool(const QVariant &)> &match) const
{
    if (!m_ds || !m_ds->isActive() || column < 0)
        return -1;
    for (int row = 0; row < m_ds->rowCount(); ++row) {
        if (match(m_ds->value(row, column)))
            return row;
    }
    return -1;
}

QString LookupCombo::shownAt(int row) const
{
    return row >= 0 && m_ds ? m_ds->value(row, m_ds->fieldIndex(m_shownField)).toString() : QString();
}

void LookupCombo::setValue(const QString &text)
{
    const int keyColumn = m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_keyField) : -1;
    QVariant key;
    QString shown;
    int row = -1;
    if (m_finder) {
        if (const std::optional<Found> found = m_finder(text)) {
            key = found->key;
            shown = found->shown;
            const QString wanted = key.toString();
            row = findHeldRow(keyColumn, [&wanted](const QVariant &v) { return v.toString() == wanted; });
        }
    } else {
        row = findRow(keyColumn, [&text](const QVariant &v) {
            return !v.isNull() && v.toString().compare(text, Qt::CaseInsensitive) == 0;
        });
        if (row >= 0) {
            key = m_ds->value(row, keyColumn);
            shown = shownAt(row);
        }
    }
    if (key.isNull() && !text.isEmpty() && m_value.isNull()) {
        // A value no row has is a change too: the caller hears that nothing is selected.
        syncIndex();
        emit changed();
        return;
    }
    setSelection(key, row, shown);
}

void LookupCombo::clearValue()
{
    m_value = QVariant();
    m_shown.clear();
    m_row = -1;
    syncIndex();
}

void LookupCombo::chooseRow(int row)
{
    const int keyColumn = m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_keyField) : -1;
    if (keyColumn < 0 || row < 0)
        return;
    QVariant key = m_ds->value(row, keyColumn);
    if (key.toString().isEmpty())
        key = QVariant();
    setSelection(key, key.isNull() ? -1 : row, key.isNull() ? QString() : shownAt(row));
}

void LookupCombo::setSelection(const QVariant &value, int row, const QString &shown)
{
    const bool same = value.isNull() ? m_value.isNull() : !m_value.isNull() && m_value.toString() == value.toString();
    if (same) {
        syncIndex();
        return;
    }
    m_value = value;
    m_shown = shown;
    m_row = row;
    if (row >= 0 && m_ds && !m_ds->isEditing() && m_ds->currentRow() != row) {
        try {
            m_ds->moveTo(row);
        } catch (const DbError &) {
            // The row is held already: moving to it reads nothing from the database.
        }
    }
    syncIndex();
    emit changed();
}

void LookupCombo::syncIndex()
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (m_row >= m_model->rowCount() || (m_row >= 0 && m_ds && m_ds->value(m_row, m_ds->fieldIndex(m_keyField)) != m_value))
        m_row = -1;
    if (m_row < 0 && !m_value.isNull()) {
        const int keyColumn = m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_keyField) : -1;
        const QString key = m_value.toString();
        const auto same = [&key](const QVariant &v) { return v.toString() == key; };
        // With a finder the selection needs no row of the list: never fetch for it.
        m_row = m_finder ? findHeldRow(keyColumn, same) : findRow(keyColumn, same);
    }
    if (currentIndex() != m_row)
        setCurrentIndex(m_row);
    // A selection of a row not fetched is painted from its text, without a
    // change of index: emptied or changed, the box must be painted again.
    update();
    m_syncing = false;
}

void LookupCombo::fetchUpTo(int row)
{
    try {
        while ((row < 0 || m_model->rowCount() <= row) && m_model->canFetchMore({}))
            m_model->fetchMore({});
    } catch (const DbError &) {
        // The list offers what it holds.
    }
}

void LookupCombo::openIfClosed()
{
    if (m_opener && m_ds && !m_ds->isActive())
        m_opener();
}

void LookupCombo::showPopup()
{
    openIfClosed();
    // The drop-down takes its height from the rows held when it opens.
    fetchUpTo(qMax(currentIndex(), 0) + maxVisibleItems());
    QComboBox::showPopup();
}

void LookupCombo::hidePopup()
{
    const bool shown = view()->isVisible();
    QComboBox::hidePopup();
    if (shown)
        emit closedUp();
}

void LookupCombo::focusInEvent(QFocusEvent *event)
{
    m_typed.clear();  // each visit starts a new typed search
    QComboBox::focusInEvent(event);
}

void LookupCombo::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Only a key that reaches rows reads the list: not Alt on the way to a
    // button's shortcut, nor Delete, which empties the selection.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        openIfClosed();
        break;
    default:
        if (typing)
            openIfClosed();
    }
    // The arrow keys move among the rows held: the next one is fetched first.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown)
        fetchUpTo(currentIndex() + 1);
    else if (event->key() == Qt::Key_End)
        fetchUpTo(-1);
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        m_typed.clear();
        setSelection(QVariant(), -1, QString());
        event->accept();
        return;
    }
    if (!typing) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Typing searches the shown texts by their start; a pause starts a new search.
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_lastKey.restart();
    m_typed += text;
    const int shownColumn = m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_shownField) : -1;
    const QString typed = m_typed;
    const int row = findRow(shownColumn, [&typed](const QVariant &v) {
        return v.toString().startsWith(typed, Qt::CaseInsensitive);
    });
    if (row >= 0)
        chooseRow(row);
    event->accept();
}

void LookupCombo::paintEvent(QPaintEvent *event)
{
    if (m_row >= 0 || m_value.isNull()) {
        QComboBox::paintEvent(event);
        return;
    }
    // A row found by the finder and not fetched: its text, as if it were listed.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_shown;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
