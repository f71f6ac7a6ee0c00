#pragma once

#include <QPointer>
#include <QWidget>

#include "DataSet.h"
class QToolButton;

// First, prior, next and last over a data set, each button enabled only where
// the move is possible.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return m_ds; }

    QToolButton *firstButton() const { return m_first; }
    QToolButton *priorButton() const { return m_prior; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

private:
    QToolButton *addButton(const QString &name, const QString &glyph, const QString &tip);
    void move(void (DataSet::*step)());
    void updateButtons();

    QPointer<DataSet> m_ds;
    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
};
