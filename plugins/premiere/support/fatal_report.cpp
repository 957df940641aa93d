/*
 * Logs and reports exceptions that reached a plug-in entry point's guard: holdErrorSuite asks for
 * the host's Error Suite at startup, and reportFatal writes the log line and, when a holder is
 * given, sends the same text as an error event.
 */
#include "support/fatal_report.h"

#include <exception>
#include <string>

#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {

std::unique_ptr<HostSuite<ErrorSuite>> holdErrorSuite(const BasicSuite* basicSuite) {
    auto errorSuite = std::make_unique<HostSuite<ErrorSuite>>(basicSuite);
    try {
        // Asking now surfaces a refusal at startup; the holder is returned either way.
        errorSuite->get();
    } catch (const std::exception&) {
        // Reports then go to the log only.
    }
    return errorSuite;
}

void reportFatal(HostSuite<ErrorSuite>* errorSuite, const char* title, const char* selectorName,
                 std::int32_t selector, const char* what) noexcept {
    try {
        const std::string message = formatString("FATAL: Unhandled exception during [%s] (%d): %s",
                                                 selectorName, selector, what);
        PremiereLog::print("%s", message.c_str());
        if (errorSuite != nullptr) {
            errorSuite->get()->reportEvent(kEventTypeError, toUtf16(title).c_str(),
                                           toUtf16(message).c_str());
        }
    } catch (...) {
        // The host gets its result whatever reporting does.
    }
}

}  // namespace premiere
