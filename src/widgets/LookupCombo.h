#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

#include "DataSet.h"
class DataSetModel;

// A drop-down list of the rows of a data set showing one field (the shown
// field) whose value is another (the key field). The selection is a key or
// empty (null). Choosing a row, by the list, the arrow keys or by typing the
// start of a shown text, makes it the data set's current row; a row without
// a key empties the selection. changed() tells of every change the user makes
// and of setValue(); clearValue() changes silently. The keys and the drop-down
// reach every row of the data set, also those it has not fetched yet.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setListSource(DataSet *ds, const QString &keyField, const QString &shownField);
    DataSet *listSource() const { return m_ds; }

    // The selection follows a field of a data set's current row (a key of the
    // list); choosing writes the key into that field while the row is entered.
    void bindField(DataSet *ds, const QString &fieldName);

    // A keyed search that stands in for walking the list in setValue(): it gives
    // the key and shown text of the row the list would find first, or nothing.
    // A row found this way that the list has not fetched yet is shown without
    // fetching up to it, and the data set's current row stays where it is.
    struct Found
    {
        QVariant key;
        QString shown;
    };
    using Finder = std::function<std::optional<Found>(const QString &text)>;
    void setFinder(Finder finder) { m_finder = std::move(finder); }

    // Opens the list, closed, when the user reaches for its rows (the drop-down
    // or a key): a list read only when it is used, as fresh as then. With a
    // finder, setValue() needs no row of the list and leaves it closed.
    void setOpener(std::function<void()> open) { m_opener = std::move(open); }

    // The text the box shows: the selected row's shown field.
    QString shownText() const { return m_value.isNull() ? QString() : m_shown; }

    QVariant value() const { return m_value; }
    bool isEmpty() const { return m_value.isNull(); }
    // Selects the first row whose key equals text, letters compared without
    // regard to case; none: the selection becomes empty. No change, no signal,
    // except for a text that no row has: that is always told.
    void setValue(const QString &text);
    void clearValue();

    void showPopup() override;
    void hidePopup() override;

signals:
    void changed();
    // The drop-down closed, a row chosen in it or not.
    void closedUp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseRow(int row);
    void setSelection(const QVariant &value, int row, const QString &shown);
    int findRow(int column, const std::function<bool(const QVariant &)> &match) const;
    int findHeldRow(int column, const std::function<bool(const QVariant &)> &match) const;
    QString shownAt(int row) const;
    // Fetches the data set's rows up to this one (every row for -1).
    void fetchUpTo(int row);
    void openIfClosed();
    void syncIndex();
    void showField();
    void writeField();

    QPointer<DataSet> m_ds;
    DataSetModel *m_model;
    QString m_keyField;
    QString m_shownField;
    QVariant m_value;
    QString m_shown;
    int m_row = -1;
    Finder m_finder;
    std::function<void()> m_opener;
    QPointer<DataSet> m_boundSet;
    QString m_boundField;
    QString m_typed;
    QElapsedTimer m_lastKey;
    bool m_syncing = false;
};
