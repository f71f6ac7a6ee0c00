#pragma once

#include "DbError.h"

// Why a copy or a restore did not happen, in the user's words. A DbError, so
// that whatever catches the data layer's errors catches these too.
class BackupError : public DbError
{
public:
    enum class Kind {
        Failed,     // the copy or restore failed; nothing was kept or replaced
        InUse,      // the database is in use elsewhere: nothing was done
        NotACopy,   // the file given is no backup, or is damaged or cut short
        Cancelled,  // the user stopped it; nothing was kept or replaced
    };
    // The engine's codes, when it was the engine that failed, come along.
    BackupError(Kind kind, const QString &message, const QVector<long> &codes = {}) : DbError(message, codes), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
