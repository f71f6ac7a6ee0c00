/*
 * Turns Firebird failures and the data layer's own refusals into one error type. The factory
 * functions build a plain error and then set its private kind. The is… predicates either read that
 * kind or look for Firebird status codes among the codes the error carries. A caught error can
 * therefore be sorted without parsing its message text.
 */
#include "DbError.h"

#include <algorithm>
#include <iterator>

namespace {
// Firebird status codes (iberror.h), named here so the helpers read plainly.
constexpr long isc_unique_key_violation = 335544665;
constexpr long isc_foreign_key = 335544466;
constexpr long isc_foreign_key_references_present = 335544839;
constexpr long isc_lock_conflict = 335544345;
constexpr long isc_deadlock = 335544336;
constexpr long isc_update_conflict = 335544451;
constexpr long isc_concurrent_transaction = 335544878;
constexpr long isc_arith_except = 335544321;
constexpr long isc_exception_integer_overflow = 335544779;
constexpr long isc_numeric_out_of_range = 335544916;
// The connection to the server failed.
constexpr long kLinkFailures[] = {
    335544721,  // isc_network_error
    335544726,  // isc_net_read_err
    335544727,  // isc_net_write_err
    335544648,  // isc_conn_lost
    335544741,  // isc_lost_db_connection
    335544528,  // isc_shutdown
    335544856,  // isc_att_shutdown
    335544971,  // isc_net_server_shutdown
};
}

// The message is kept twice: converted for std::runtime_error::what() and as the QString that
// message() returns. Each error starts as Kind::Plain until a factory sets another kind.
DbError::DbError(const QString &message, QVector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

DbError DbError::changedByOthers()
{
    DbError e(QStringLiteral("O registro foi alterado por outro usuário depois de lido."));
    e.m_kind = Kind::ChangedByOthers;
    return e;
}

DbError DbError::removedByOthers()
{
    DbError e(QStringLiteral("O registro foi excluído por outro usuário depois de lido."));
    e.m_kind = Kind::RemovedByOthers;
    return e;
}

DbError DbError::unreachable(const QString &message, const DbError &cause)
{
    // Takes the cause's codes and SQL code, so hasCode and the predicates still answer for the
    // engine failure underneath. Only the text is the caller's.
    DbError e(message, cause.codes(), cause.sqlCode());
    e.m_kind = Kind::Unreachable;
    return e;
}

DbError DbError::outcomeUnknown(const QString &message)
{
    DbError e(message);
    e.m_kind = Kind::OutcomeUnknown;
    return e;
}

DbError DbError::refused(const QString &message)
{
    DbError e(message);
    e.m_kind = Kind::Refused;
    return e;
}

bool DbError::isLinkFailure() const
{
    // True for the Unreachable kind even when the cause carried no code from kLinkFailures.
    // Otherwise true when any listed code is present.
    return isUnreachable() || std::any_of(std::begin(kLinkFailures), std::end(kLinkFailures), [this](long c) { return hasCode(c); });
}

bool DbError::isOverflow() const
{
    // isc_arith_except alone is not enough. One of the two more specific codes must be present
    // too.
    return hasCode(isc_arith_except) && (hasCode(isc_exception_integer_overflow) || hasCode(isc_numeric_out_of_range));
}

bool DbError::isUniqueViolation() const { return hasCode(isc_unique_key_violation); }

bool DbError::isForeignKeyViolation() const
{
    return hasCode(isc_foreign_key) || hasCode(isc_foreign_key_references_present);
}

bool DbError::isLockConflict() const
{
    // A deadlock, an update conflict or a concurrent transaction counts as a lock conflict, the
    // same as a nowait lock.
    return hasCode(isc_lock_conflict) || hasCode(isc_deadlock) || hasCode(isc_update_conflict)
        || hasCode(isc_concurrent_transaction);
}
