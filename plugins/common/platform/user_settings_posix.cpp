// No registry: a value exists only when a test has set it.

#include "platform/user_settings.h"

namespace platform {

bool readUserValue(const char* key, const char* name, void* buffer, std::uint32_t capacity) {
    const auto forTest = detail::userValueForTest(key, name);
    return detail::copyUserValue(forTest ? *forTest : std::nullopt, buffer, capacity);
}

}  // namespace platform
