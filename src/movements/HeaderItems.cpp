#include "HeaderItems.h"

#include "DbError.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementWidgets.h"
#include "NextCode.h"
#include "Query.h"
#include "Transaction.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>

HeaderItems::HeaderItems(Query *header, const QString &keyField, MemoryTable *items, QObject *parent)
    : QObject(parent), m_header(header), m_key(keyField), m_items(items)
{
    // Statements of their own, so each stays prepared across headers and items.
    m_load = new Query(header->database(), header->transaction(), this);
    m_write = new Query(header->database(), header->transaction(), this);
    connect(header, &DataSet::afterScroll, this, &HeaderItems::carregaItens);
}

void HeaderItems::setItemSql(const ItemSql &sql)
{
    m_load->setSql(sql.select);
    m_removeSql = sql.remove;
    m_insertSql = sql.insert.join(QLatin1Char('\n'));
}

int HeaderItems::nextCode() { return NextCode::read(*m_next); }

void HeaderItems::setEntryControls(const QList<QWidget *> &entry, const QList<QWidget *> &locked)
{
    m_entry = {entry.begin(), entry.end()};
    m_locked = {locked.begin(), locked.end()};
}

void HeaderItems::ativacampos(bool ok)
{
    for (const QPointer<QWidget> &w : std::as_const(m_entry)) {
        if (w)
            w->setEnabled(ok);
    }
    for (const QPointer<QWidget> &w : std::as_const(m_locked)) {
        if (w)
            w->setEnabled(!ok);
    }
}

void HeaderItems::mudabotao(bool browsing)
{
    m_buttons.novo->setEnabled(browsing);
    m_buttons.altera->setEnabled(browsing);
    m_buttons.exclui->setEnabled(browsing);
    m_buttons.salva->setEnabled(!browsing);
    m_buttons.cancela->setEnabled(!browsing);
    // The next step is a new entry: the focus must not fall, as "&Salva" goes
    // off under it, on "Sai&r", where Enter would close the window.
    if (browsing)
        m_buttons.novo->setFocus();
}

bool HeaderItems::entering() const { return m_header->isEditing(); }

QVariant HeaderItems::currentCode() const
{
    return m_header->isActive() && m_header->currentRow() >= 0 ? m_header->value(m_key) : QVariant();
}

void HeaderItems::carregaItens()
{
    if (m_restoring)
        return;
    m_items->emptyTable();
    try {
        const QVariant code = currentCode();
        if (code.isNull())
            return;
        m_load->close();
        m_load->setParam(m_key, code.toInt());
        m_load->open();
        m_items->appendFrom(*m_load);
        m_load->close();
    } catch (const DbError &e) {
        said(e);  // the list shows what was loaded before the error
    }
}

void HeaderItems::abreLista(const QString &param, const QVariant &value)
{
    try {
        m_header->close();
        if (!param.isEmpty())
            m_header->setParam(param, value);
        m_header->open();  // the first header is current; its items load
    } catch (const DbError &e) {
        said(e);
        carregaItens();
    }
}

void HeaderItems::said(const DbError &e)
{
    if (auto *window = qobject_cast<QWidget *>(parent()))
        MessageBoxes::unreachable(window, *m_header->database(), e);
}

void HeaderItems::mostra(const QVariant &code)
{
    try {
        reopenHeader();
        m_header->locate(m_key, code);
    } catch (const DbError &e) {
        said(e);
    }
    carregaItens();
}

HeaderItems::Entry HeaderItems::capture() const
{
    Entry entry;
    entry.state = m_header->state();
    for (const FieldDef &def : m_header->fieldDefs()) {
        if (def.kind == FieldKind::Data)
            entry.values.append({def.name, m_header->value(def.name)});
    }
    entry.oldKey = m_header->oldValue(m_key);
    return entry;
}

int HeaderItems::write(bool &headerWritten)
{
    Transaction *tr = m_header->transaction();
    tr->start();
    if (m_guard)
        m_guard();
    m_header->post();
    headerWritten = true;
    const QVariant code = m_header->value(m_key);
    m_write->setSql(m_removeSql);
    m_write->setParam(m_key, code.toInt());
    m_write->exec();
    m_write->setSql(m_insertSql);
    const QStringList params = m_write->paramNames();
    QVector<int> columns;
    for (const QString &p : params)
        columns.append(p.compare(m_key, Qt::CaseInsensitive) == 0 ? -1 : m_items->field(p).column());
    for (int row = 0; row < m_items->rowCount(); ++row) {
        for (int i = 0; i < params.size(); ++i)
            m_write->setParam(params[i], columns[i] < 0 ? QVariant(code.toInt()) : m_items->value(row, columns[i]));
        m_write->exec();
    }
    tr->commit();  // closes every query, the header's list too
    return code.toInt();
}

int HeaderItems::grava()
{
    Entry entry = capture();
    const int keyIndex = int(std::find_if(entry.values.cbegin(), entry.values.cend(),
                                          [this](const auto &v) { return v.first.compare(m_key, Qt::CaseInsensitive) == 0; })
                             - entry.values.cbegin());
    for (int attempt = 1;; ++attempt) {
        bool headerWritten = false;
        try {
            return write(headerWritten);
        } catch (const DbError &e) {
            MovementWidgets::rollback(m_header->transaction());
            if (e.isChangedByOthers() || e.isRemovedByOthers()) {
                // Another desktop's work stands: the header is shown as it now is.
                mostra(entry.oldKey);
                throw;
            }
            restore(entry);
            // Another desktop saved a header under the code read at "&Novo": take
            // the next free one and save again. A clash in the items is not that.
            const bool codeTaken = entry.state == DataSet::State::Insert && !headerWritten
                                   && (e.isUniqueViolation() || e.isLockConflict());
            if (!codeTaken || attempt >= 20 || !entering())
                throw;
            const int tried = entry.values[keyIndex].second.toInt();
            int next = tried + 1;
            try {
                next = qMax(next, nextCode());
            } catch (const DbError &) {
                // The code after the one taken is as good a guess.
            }
            entry.values[keyIndex].second = next;
            m_header->setValue(m_key, next);
        }
    }
}

void HeaderItems::reopenHeader()
{
    if (m_reopen)
        m_reopen();
    m_header->close();
    m_header->open();
}

bool HeaderItems::sameVersion(const Entry &entry) const
{
    const auto version = std::find_if(entry.values.cbegin(), entry.values.cend(), [](const auto &v) {
        return v.first.compare(Query::versionColumn(), Qt::CaseInsensitive) == 0;
    });
    return version == entry.values.cend() || m_header->value(version->first) == version->second;
}

void HeaderItems::restore(const Entry &entry)
{
    {
        const QScopedValueRollback<bool> quiet(m_restoring, true);
        reopenHeader();
        // A change goes back on screen only over the row it was made to: one
        // another desktop changed or removed meanwhile is shown as it now is.
        if (entry.state == DataSet::State::Insert)
            m_header->append();
        else if (m_header->locate(m_key, entry.oldKey) && sameVersion(entry))
            m_header->edit();
        if (m_header->isEditing()) {
            for (const auto &[name, value] : entry.values)
                m_header->setValue(name, value);
            return;
        }
    }
    carregaItens();
    throw m_header->currentRow() >= 0 && m_header->value(m_key) == entry.oldKey ? DbError::changedByOthers()
                                                                                 : DbError::removedByOthers();
}

void HeaderItems::reabreMantendoItens(const QVariant &code)
{
    const QScopedValueRollback<bool> quiet(m_restoring, true);
    try {
        reopenHeader();
        m_header->locate(m_key, code);
    } catch (const DbError &e) {
        said(e);  // the list stays as the error left it; the items stay as entered
    }
}
