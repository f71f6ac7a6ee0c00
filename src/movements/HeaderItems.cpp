#include "HeaderItems.h"

#include "Database.h"
#include "DbError.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementWidgets.h"
#include "NextCode.h"
#include "Query.h"
#include "Transaction.h"
#include "WriteBatch.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>

namespace {
// How long a save waits for another desktop's save that holds the guard's row.
constexpr int kGuardPatience = 2000;  // ms
}  // namespace

HeaderItems::HeaderItems(Query *header, const QString &keyField, MemoryTable *items, QObject *parent)
    : QObject(parent), m_header(header), m_key(keyField), m_items(items),
      m_mark(header->database(), header->transaction())
{
    // Statements of their own, so each stays prepared across headers and items.
    m_load = new Query(header->database(), header->transaction(), this);
    connect(header, &DataSet::afterScroll, this, &HeaderItems::carregaItens);
    // An entry ended by the user is no longer the save whose answer was lost.
    connect(header, &DataSet::stateChanged, this, [this] {
        if (!m_saving && !m_header->isEditing())
            m_lostToken.clear();
    });
}

void HeaderItems::setItemSql(const ItemSql &sql)
{
    m_load->setSql(sql.select);
    m_removeSql = sql.remove;
    m_insertSql = sql.insert.join(QLatin1Char('\n'));
    m_insertParams = Query::paramNames(m_insertSql);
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
    if (m_itemsHeld)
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
    {
        // The items are read once, for the header stood on at the end.
        const QScopedValueRollback<bool> quiet(m_itemsHeld, true);
        try {
            reopenHeader();
            m_header->locate(m_key, code);
        } catch (const DbError &e) {
            said(e);
        }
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

SaveMark::Outcome HeaderItems::write(bool &codeTaken)
{
    Transaction *tr = m_header->transaction();
    tr->start();
    const bool inserting = m_header->state() == DataSet::State::Insert;
    QVector<int> columns;
    for (const QString &p : std::as_const(m_insertParams))
        columns.append(p.compare(m_key, Qt::CaseInsensitive) == 0 ? -1 : m_items->field(p).column());
    // The guard's steps, then the header: when the guard refuses, the
    // header's code is taken or the header changed meanwhile, nothing else is
    // written. Of the save's own steps, the header's is the only one checked.
    WriteBatch batch(m_header->database(), tr);
    if (m_guard.steps)
        m_guard.steps(batch);
    const int guardSteps = batch.size();
    m_header->postInto(batch);
    const int code = m_header->value(m_key).toInt();
    batch.add(m_removeSql, {{m_key, code}});
    for (int row = 0; row < m_items->rowCount(); ++row) {
        QVariantHash values;
        for (int i = 0; i < m_insertParams.size(); ++i)
            values.insert(m_insertParams[i], columns[i] < 0 ? QVariant(code) : m_items->value(row, columns[i]));
        batch.add(m_insertSql, values);
    }
    m_mark.write(batch, m_table, code);
    if (const std::optional<int> stopped = batch.run(QDeadlineTimer(guardSteps > 0 ? kGuardPatience : 0))) {
        if (*stopped < guardSteps)
            throw DbError::refused(m_guard.refusal);
        if (!inserting)
            throw m_header->whyNotPosted();
        codeTaken = true;
        throw DbError(QStringLiteral("O código %1 foi usado em outro computador.").arg(code));
    }
    const SaveMark::Outcome outcome = m_mark.commit();  // closes every query, the header's list too
    switch (outcome.state) {
    case SaveMark::Outcome::State::Stored:
        return outcome;
    case SaveMark::Outcome::State::NotStored:
        throw DbError(MovementWidgets::desfecho(outcome) + QStringLiteral(" Os dados continuam na tela; clique em Salva para gravar de novo."));
    case SaveMark::Outcome::State::Unknown:
        m_lostToken = outcome.token;
        throw DbError::outcomeUnknown(MovementWidgets::desfecho(outcome));
    }
    return outcome;
}

std::optional<SaveMark::Outcome> HeaderItems::confereAnterior()
{
    const std::optional<SaveMark::Outcome> earlier = SaveMark::lookUp(*m_header->database());
    if (!earlier)
        return std::nullopt;
    if (earlier->state == SaveMark::Outcome::State::Unknown)
        throw DbError::outcomeUnknown(MovementWidgets::desfecho(*earlier));
    const bool mine = earlier->token == m_lostToken;
    m_lostToken.clear();
    if (mine)
        return earlier->stored() ? earlier : std::nullopt;  // not stored: saved now
    // Another entry's save: the user is told before this one is written, and decides.
    throw DbError::refused(MovementWidgets::desfecho(*earlier));
}

bool HeaderItems::confere()
{
    try {
        confereAnterior();
        return true;
    } catch (const DbError &e) {
        if (auto *window = qobject_cast<QWidget *>(parent()))
            MovementWidgets::falha(window, m_header->database(), e);
        return false;
    }
}

SaveMark::Outcome HeaderItems::grava()
{
    const QScopedValueRollback<bool> saving(m_saving, true);
    if (const std::optional<SaveMark::Outcome> stored = confereAnterior()) {
        m_header->cancel();  // stored already: not written again
        return *stored;
    }
    Entry entry = capture();
    const int keyIndex = int(std::find_if(entry.values.cbegin(), entry.values.cend(),
                                          [this](const auto &v) { return v.first.compare(m_key, Qt::CaseInsensitive) == 0; })
                             - entry.values.cbegin());
    for (int attempt = 1;; ++attempt) {
        bool codeTaken = false;
        try {
            return write(codeTaken);
        } catch (const DbError &e) {
            MovementWidgets::rollback(m_header->transaction());
            if (e.isChangedByOthers() || e.isRemovedByOthers()) {
                // Another desktop's work stands: the header is shown as it now is.
                mostra(entry.oldKey);
                throw;
            }
            if (e.isOutcomeUnknown()) {
                // The entry goes back on screen if the server answers (its
                // transaction still open there); with no server it stays as the
                // lost save left it. The user is told of the save either way.
                if (!m_header->database()->isOpen()) {
                    m_lostToken.clear();
                    throw;
                }
                try {
                    restore(entry);
                } catch (const DbError &) {
                    m_lostToken.clear();
                }
                throw;
            }
            restore(entry);
            // Another desktop saved a header under the code read at "&Novo": take
            // the next free one and save again. A clash in the items is not that.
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
        const QScopedValueRollback<bool> quiet(m_itemsHeld, true);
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
    const QScopedValueRollback<bool> quiet(m_itemsHeld, true);
    try {
        reopenHeader();
        m_header->locate(m_key, code);
    } catch (const DbError &e) {
        said(e);  // the list stays as the error left it; the items stay as entered
    }
}
