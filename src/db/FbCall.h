#pragma once

// Private to the data layer: calls into the Firebird OO API, turning its
// exceptions (which do not derive from std::exception) into DbError.

#include "DbError.h"

#include <firebird/Interface.h>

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
