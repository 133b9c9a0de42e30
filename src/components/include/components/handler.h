#pragma once

#include <exception>
#include <utility>

namespace components {

// Where reportCurrentException() sends the exception in flight: the running Application
// installs its error report here while it exists; nullptr sends the report to standard error.
//   setExceptionReport(&showReport);   // every later report is showReport's
//   setExceptionReport(nullptr);       // reports go to standard error again
using ExceptionReport = void (*)(const std::exception_ptr& exception);
void setExceptionReport(ExceptionReport report) noexcept;

// Hands the exception in flight to the installed error report, without one to standard error
// (its message, or "unknown exception", on a line of its own).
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
