#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

// The one error type of the data layer. Engine errors carry the Firebird status
// codes (isc_* numbers) and the client's own message text; errors raised by the
// data layer itself (a required field left empty, a field that does not exist)
// carry no codes.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, QVector<long> codes = {}, int sqlCode = 0);

    // A row written with the plain row statements (Query::setRowStatements) that
    // another connection changed or deleted after it was read.
    static DbError changedByOthers();
    static DbError removedByOthers();
    // The database could not be reached: the message says so in Portuguese
    // around the client's own text; the codes are the client's.
    static DbError unreachable(const QString &message, const DbError &cause);
    // The connection broke after a commit was sent: whether the server
    // committed is not known yet (SaveMark finds it out).
    static DbError outcomeUnknown(const QString &message);
    // A write refused by a rule of the business that the program keeps (one
    // open supply per kit, say): the message says which, in Portuguese.
    static DbError refused(const QString &message);

    QString message() const { return m_message; }
    const QVector<long> &codes() const { return m_codes; }
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(long code) const { return m_codes.contains(code); }

    bool isUniqueViolation() const;      // primary key or unique constraint
    bool isForeignKeyViolation() const;  // delete or update refused by a reference
    bool isLockConflict() const;         // row locked by another transaction (nowait)
    bool isChangedByOthers() const { return m_kind == Kind::ChangedByOthers; }
    bool isRemovedByOthers() const { return m_kind == Kind::RemovedByOthers; }
    bool isUnreachable() const { return m_kind == Kind::Unreachable; }
    bool isOutcomeUnknown() const { return m_kind == Kind::OutcomeUnknown; }
    bool isRefused() const { return m_kind == Kind::Refused; }
    // The way to the server failed (no answer in time, the network, the server
    // shut down): a request sent may or may not have been carried out.
    bool isLinkFailure() const;
    // Integer arithmetic out of range, such as the code after 2,147,483,647.
    bool isOverflow() const;

private:
    enum class Kind { Plain, ChangedByOthers, RemovedByOthers, Unreachable, OutcomeUnknown, Refused };
    Kind m_kind = Kind::Plain;
    QString m_message;
    QVector<long> m_codes;
    int m_sqlCode;
};
