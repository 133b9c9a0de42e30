#pragma once

#include <exception>
#include <utility>

namespace components {

// Hands the exception in flight to the application's error report (Application::reportException).
// Without a running Application the report goes to standard error.
void reportCurrentException() noexcept;

// Calls one of the program's event handlers. An exception that escapes it stops here, where our
// component called it, and goes to the application's error report; it never unwinds through the
// toolkit's frames, which are built without exception support. Returns whether the handler
// returned normally.
//   callHandler([] { throw std::runtime_error("Disk full"); });  // report "Disk full.", false
//   callHandler([&] { key = 0; });                               // true
template <class F>
bool callHandler(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

}  // namespace components
