#pragma once

#include "DataSet.h"
#include "SaveMark.h"
#include "WindowFrame.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class DbError;
class MemoryTable;
class QPushButton;
class QWidget;
class Query;
class Transaction;
class WriteBatch;

// A movement on screen, as the purchase and supply windows hold it: its header
// is the current row of a list query that posts it with the plain row
// statements of its table, and its items live in an in-memory table until the
// header is saved. This loads the items of the current header, switches the
// window between browsing and entry, and saves the header with its items anew
// (every old item row deleted, one row inserted per list row) in one
// transaction that is committed, or else rolled back whole with the entry put
// back as the user left it. The header, the items and the save's mark go to
// the database together (WriteBatch): a few round trips to a server, however
// many the items.
class HeaderItems : public QObject
{
    Q_OBJECT
public:
    HeaderItems(Query *header, const QString &keyField, MemoryTable *items, QObject *parent);

    // The items' statements: the select of one header's items (its parameter is
    // named after the header's key), the delete of every item of a header and the
    // insert of one, whose parameter named after the key takes the header's code
    // and whose others take the item field of the same name.
    struct ItemSql
    {
        QStringList select;
        QString remove;
        QStringList insert;
    };
    void setItemSql(const ItemSql &sql);

    // The query whose one column is the next free code of the header's table.
    void setNextCode(Query *next) { m_next = next; }
    int nextCode();

    // The header's table, named in the mark each save leaves (SaveMark).
    void setTable(const QString &table) { m_table = table; }

    // A check the database keeps, ahead of the header in the save's batch:
    // `steps` adds its statements (none for a save it does not concern), and
    // a save that one of them stops is refused with `refusal` (the entry
    // stays). Its first statement may take a row that another desktop's save
    // holds for a moment: the batch then runs again as that save ends, for up
    // to two seconds.
    struct Guard
    {
        std::function<void(WriteBatch &batch)> steps;
        QString refusal;
    };
    void setGuard(Guard guard) { m_guard = std::move(guard); }

    // What an entry unlocks, what it locks (the lists that must not move under
    // it), and the buttons of the bottom panel.
    void setEntryControls(const QList<QWidget *> &entry, const QList<QWidget *> &locked);
    void setButtons(const WindowFrame::EntryButtons &buttons) { m_buttons = buttons; }
    void ativacampos(bool ok);
    // Browsing also puts the focus on "&Novo".
    void mudabotao(bool browsing);

    // Runs after a commit or rollback has closed every query: the window opens
    // its lists again (errors left to it).
    void setReopen(std::function<void()> reopen) { m_reopen = std::move(reopen); }

    // Empties the item list and loads the items of the current header; an error
    // leaves the list as far as it got. Nothing happens while the header's list
    // is being reopened and its row sought (the items are read once, after).
    void carregaItens();

    // Opens the header's list again, with its parameter when one is named, and
    // loads the items of the header then current; an error leaves the list as
    // the error left it.
    void abreLista(const QString &param = {}, const QVariant &value = {});

    // Saves the header being entered and its items, and commits. When another
    // desktop took the new header's code meanwhile, the next free code is taken
    // and the save done again. Returns the outcome: stored, with the code saved
    // under. On failure the whole save is rolled back, the lists reopened, the
    // entry put back as it was (header values and item list) and the error
    // rethrown. A header that another desktop changed or removed since it was
    // read is never written over: it is shown as it now stands, entering() is
    // false and the error says why.
    //
    // A save whose commit lost its answer is found out before anything else is
    // written: when it was this entry and it was stored, the entry is not
    // stored again (the outcome returned says so, answerLost); when it was
    // another entry, or is not known yet, nothing is written and the error
    // tells the user.
    SaveMark::Outcome grava();

    // Opens the lists again and stands on this header, as it now stands, with
    // its items (the first header when it is gone).
    void mostra(const QVariant &code);

    // Opens the header's list again after the transaction ended and stands on
    // this header, keeping the item list as it is (work entered and not saved).
    void reabreMantendoItens(const QVariant &code);

    // Before a write of the window's own (a deletion): a save whose commit lost
    // its answer is found out first and told. False, once the user is told,
    // while the server cannot tell yet: nothing may be written then.
    bool confere();

    bool entering() const;
    QVariant currentCode() const;

private:
    struct Entry
    {
        DataSet::State state = DataSet::State::Browse;
        QVector<QPair<QString, QVariant>> values;
        QVariant oldKey;
    };
    Entry capture() const;
    // An earlier save whose commit lost its answer, found out now: its outcome
    // when it was this very entry and it was stored. Throws while the server
    // cannot tell (DbError::outcomeUnknown), and to tell the outcome of another
    // entry's save (DbError::refused) before this one is written.
    std::optional<SaveMark::Outcome> confereAnterior();
    // Throws with codeTaken set when another desktop has the new header's code.
    SaveMark::Outcome write(bool &codeTaken);

    // Puts the entry back as the user left it, or throws why it cannot be.
    void restore(const Entry &entry);
    bool sameVersion(const Entry &entry) const;  // the current row is as the entry read it
    void reopenHeader();
    // A database out of reach is told once; other errors of a list are not.
    void said(const DbError &e);

    Query *m_header;
    QString m_key;
    MemoryTable *m_items;
    Query *m_load;
    Query *m_next = nullptr;
    QString m_table;
    SaveMark m_mark;
    QString m_lostToken;  // this entry's save, when its commit lost its answer
    Guard m_guard;
    QString m_removeSql;
    QString m_insertSql;
    QStringList m_insertParams;
    QList<QPointer<QWidget>> m_entry;
    QList<QPointer<QWidget>> m_locked;
    WindowFrame::EntryButtons m_buttons{};
    std::function<void()> m_reopen;
    bool m_itemsHeld = false;  // the header moves without its items being read
    bool m_saving = false;
};
