// The test hooks both back ends consult before the system.

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/user_settings.h"

namespace platform {
namespace {

// One mutex guards both the map and the profile folder; each hook below locks it.
struct TestSettings {
    std::mutex mutex;
    // The inner optional is the value's answer: bytes, or nullopt for "missing"; no entry at all
    // means the hooks say nothing about that value.
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> values;
    std::u16string profileFolder;
};

TestSettings& testSettings() {
    // Built on first use; the language makes that initialization thread-safe.
    static TestSettings settings;
    return settings;
}

}  // namespace

void setUserValueForTest(const std::string& key, const std::string& name,
                         std::optional<std::string> bytes) {
    TestSettings& settings = testSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Replaces any earlier entry; setting nullopt keeps an entry that answers "missing", and only
    // clearUserValuesForTest removes entries.
    settings.values[{key, name}] = std::move(bytes);
}

void clearUserValuesForTest() {
    TestSettings& settings = testSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // The profile folder stays set.
    settings.values.clear();
}

void setProfileFolderForTest(const std::u16string& folder) {
    TestSettings& settings = testSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.profileFolder = folder;
}

namespace detail {

std::optional<std::optional<std::string>> userValueForTest(const std::string& key,
                                                           const std::string& name) {
    TestSettings& settings = testSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    const auto found = settings.values.find({key, name});
    if (found == settings.values.end()) return std::nullopt;
    return found->second;
}

std::u16string profileFolderForTest() {
    TestSettings& settings = testSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.profileFolder;
}

bool copyUserValue(const std::optional<std::string>& bytes, void* buffer, std::uint32_t capacity) {
    // The buffer is zeroed before the check, so every false leaves it zero; an exact fit succeeds:
    // 4 bytes in capacity 4 return true, 5 bytes return false.
    std::memset(buffer, 0, capacity);
    if (!bytes || bytes->size() > capacity) return false;
    std::memcpy(buffer, bytes->data(), bytes->size());
    return true;
}

}  // namespace detail
}  // namespace platform
