#pragma once
// Per-user settings a plug-in reads: values under the current user's
// registry key (Win32 back end in user_settings_win32.cpp; the POSIX back
// end has no registry and answers "missing" unless a test sets a value,
// through the hook below or through the environment for a module it loads),
// and the test hooks that stand in for the registry and the profile folder.
// No call throws.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Reads value `name` of key HKEY_CURRENT_USER\`key`, of any value type, into
// `buffer`, which is zeroed first. True when the value exists and fits in
// `capacity` bytes; a longer value is a failure and leaves the buffer zero.
bool readUserValue(const char* key, const char* name, void* buffer, std::uint32_t capacity);

// Test hooks, on every back end. A value set here answers reads of that key
// and name in place of the registry: its bytes, or "missing" for nullopt.
void setUserValueForTest(const std::string& key, const std::string& name,
                         std::optional<std::string> bytes);
void clearUserValuesForTest();
// A non-empty folder replaces the user's profile folder (profileFolder());
// an empty one gives the system's back.
void setProfileFolderForTest(const std::u16string& folder);

namespace detail {
// What the test hooks hold: nullopt when they say nothing about a value.
std::optional<std::optional<std::string>> userValueForTest(const std::string& key,
                                                           const std::string& name);
std::u16string profileFolderForTest();
// The answer of readUserValue for the value's bytes (or for a missing one).
bool copyUserValue(const std::optional<std::string>& bytes, void* buffer, std::uint32_t capacity);
}  // namespace detail

}  // namespace platform
