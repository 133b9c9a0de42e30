/*
 * Reports the exception being handled through the Application, or on standard error when there is
 * none.
 */
#include "components/handler.h"

#include <cstdio>

#include "components/application.h"

namespace components {

void reportCurrentException() noexcept {
    if (Application* application = Application::instance()) {
        application->reportException(std::current_exception());
        return;
    }
    try {
        // Rethrows to recover the type; outside a catch block this calls std::terminate.
        throw;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "%s\n", exception.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

}  // namespace components
