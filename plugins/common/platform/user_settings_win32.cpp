/*
 * Registry back end of readUserValue: a value set through a test hook answers first; otherwise the
 * value is read from under HKEY_CURRENT_USER.
 */
#include <windows.h>

#include <cstring>

#include "platform/user_settings.h"

namespace platform {

bool readUserValue(const char* key, const char* name, void* buffer, std::uint32_t capacity) {
    if (const auto forTest = detail::userValueForTest(key, name)) {
        return detail::copyUserValue(*forTest, buffer, capacity);
    }
    std::memset(buffer, 0, capacity);
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return false;
    }
    // RegQueryValueExA reads at most `size` bytes and fails with ERROR_MORE_DATA for a longer
    // value.
    DWORD size = capacity;
    const LONG result =
        ::RegQueryValueExA(opened, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        // A value too long for the buffer may have left part of it behind.
        std::memset(buffer, 0, capacity);
        return false;
    }
    return true;
}

}  // namespace platform
