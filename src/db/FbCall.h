#pragma once

// Private to the data layer: calls into the Firebird OO API, turning its
// exceptions (which do not derive from std::exception) into DbError.

#include "Database.h"
#include "DbError.h"

#include <firebird/Interface.h>
#include <optional>
#include <type_traits>

namespace fb {

Firebird::IMaster *master();
DbError toDbError(Firebird::IStatus *status);

template <typename F>
auto call(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()))
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    struct Disposer {
        Firebird::ThrowStatusWrapper &s;
        ~Disposer() { s.dispose(); }
    } disposer{status};
    try {
        return f(status);
    } catch (const Firebird::FbException &e) {
        throw toDbError(e.getStatus());
    }
}

// The same for a request that goes to the database's engine or server: run
// through Database::run, which bounds a server's answer in time.
template <typename F>
auto call(Database &db, F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()))
{
    using Result = decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()));
    if constexpr (std::is_void_v<Result>) {
        db.run([&] { call(f); });
    } else {
        std::optional<Result> result;
        db.run([&] { result = call(f); });
        return std::move(*result);
    }
}

// Releases an interface after a failed close/commit/free, which keep it alive.
template <typename T>
void release(T *&handle)
{
    if (handle) {
        handle->release();
        handle = nullptr;
    }
}

}  // namespace fb
