#pragma once
// What a plug-in's entry point does with an exception that reached its
// guard: one log line and, while the module holds the Error Suite, an error
// event for the user.

#include <cstdint>
#include <memory>

#include "support/suite_holder.h"

namespace premiere {

// The Error Suite a module holds from startup to shutdown for its reports,
// asked for at once. When the host does not give it, fatal errors are only
// logged.
std::unique_ptr<HostSuite<ErrorSuite>> holdErrorSuite(const BasicSuite* basicSuite);

// Logs "FATAL: Unhandled exception during [<selectorName>] (<selector>):
// <what>" and reports the same text under `title` when `errorSuite` is
// given and the host gives the suite. Never throws.
void reportFatal(HostSuite<ErrorSuite>* errorSuite, const char* title, const char* selectorName,
                 std::int32_t selector, const char* what) noexcept;

}  // namespace premiere
