/*
 * Builds the message from the result code, the library's name for it, and the call context.
 */
#include "codec/tervolin_error.h"

#include <tervolin.h>

TervolinError::TervolinError(const std::string& context, std::int32_t code)
    : std::runtime_error("Tervolin error (" + std::to_string(code) +
                         "): " + tervolin_get_string(TERVOLIN_STRING_RESULT, code) + ": " + context),
      code(code) {}
