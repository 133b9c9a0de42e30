/*
 * Keeps one process-wide report pointer, read afresh on every report, so a change takes effect
 * from the next exception.
 */
#include "components/handler.h"

#include <cstdio>

namespace components {

namespace {

ExceptionReport installedReport = nullptr;

}  // namespace

void setExceptionReport(ExceptionReport report) noexcept {
    installedReport = report;
}

void reportCurrentException() noexcept {
    if (installedReport != nullptr) {
        installedReport(std::current_exception());
        return;
    }
    try {
        // Rethrows to recover the exception's type; with none being handled, this calls
        // std::terminate.
        throw;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "%s\n", exception.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

}  // namespace components
