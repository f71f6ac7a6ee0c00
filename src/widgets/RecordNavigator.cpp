/*
 * A row of four tool buttons bound to one DataSet. Each click calls a DataSet step through a
 * member-function pointer in move. The data set's scroll, state, reset and removal signals all
 * lead to updateButtons, which works out from the current row and the row count which moves are
 * possible. Changing the data set drops every connection to the old one.
 */
#include "RecordNavigator.h"

#include "DataSet.h"
#include "DbError.h"
#include "MessageBoxes.h"

#include <QHBoxLayout>
#include <QToolButton>

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_first = addButton(QStringLiteral("First"), QStringLiteral("|\u25C0"), QStringLiteral("Primeiro"));
    m_prior = addButton(QStringLiteral("Prior"), QStringLiteral("\u25C0"), QStringLiteral("Anterior"));
    m_next = addButton(QStringLiteral("Next"), QStringLiteral("\u25B6"), QStringLiteral("Próximo"));
    m_last = addButton(QStringLiteral("Last"), QStringLiteral("\u25B6|"), QStringLiteral("Último"));
    // Each button passes the matching DataSet method, so one move handles all four.
    connect(m_first, &QToolButton::clicked, this, [this] { move(&DataSet::first); });
    connect(m_prior, &QToolButton::clicked, this, [this] { move(&DataSet::prior); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(&DataSet::next); });
    connect(m_last, &QToolButton::clicked, this, [this] { move(&DataSet::last); });
    updateButtons();
}

QToolButton *RecordNavigator::addButton(const QString &name, const QString &glyph, const QString &tip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setFixedSize(36, 25);
    layout()->addWidget(button);
    return button;
}

void RecordNavigator::setDataSet(DataSet *ds)
{
    // Drops every connection from the old data set to this widget, so its signals no longer update
    // these buttons.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &DataSet::afterScroll, this, &RecordNavigator::updateButtons);
        connect(ds, &DataSet::stateChanged, this, &RecordNavigator::updateButtons);
        connect(ds, &DataSet::rowsReset, this, &RecordNavigator::updateButtons);
        connect(ds, &DataSet::rowRemoved, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::move(void (DataSet::*step)())
{
    // No data set, or one that is not open: clicks do nothing.
    if (!m_ds || !m_ds->isActive())
        return;
    try {
        (m_ds->*step)();
    } catch (const DbError &e) {
        // A database error is shown to the user, and the buttons are still brought up to date
        // afterwards.
        MessageBoxes::error(this, e.message());
    }
    updateButtons();
}

void RecordNavigator::updateButtons()
{
    // While a row is being edited, or no row is current, all four buttons are disabled.
    const bool usable = m_ds && m_ds->isActive() && !m_ds->isEditing() && m_ds->currentRow() >= 0;
    const int row = usable ? m_ds->currentRow() : -1;
    const bool atStart = !usable || row == 0;
    // The end is reached only at the last loaded row with nothing more to fetch. With rowCount 10,
    // row 9 and canFetchMore true, Next and Last stay enabled.
    const bool atEnd = !usable || (row == m_ds->rowCount() - 1 && !m_ds->canFetchMore());
    m_first->setEnabled(!atStart);
    m_prior->setEnabled(!atStart);
    m_next->setEnabled(!atEnd);
    m_last->setEnabled(!atEnd);
}
