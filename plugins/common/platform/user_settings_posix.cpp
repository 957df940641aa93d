// No registry: a value exists only when a test has set it, through the hook
// or, for a plug-in module the test loads (which has its own copy of this
// layer), through the environment:
//   TERVOLIN_TEST_USER_VALUES="<key>\<name>=<hex bytes>;..."
// for example "Software\Tervolin\EnableAdobeLog=01000000".

#include <cstdlib>
#include <cstring>

#include "platform/user_settings.h"

namespace platform {
namespace {

std::optional<std::string> valueFromEnvironment(const std::string& key, const std::string& name) {
    const char* values = std::getenv("TERVOLIN_TEST_USER_VALUES");
    if (values == nullptr) return std::nullopt;
    const std::string wanted = key + "\\" + name + "=";
    const std::string all = values;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(start, end - start);
        start = end + 1;
        if (entry.compare(0, wanted.size(), wanted) != 0) continue;
        std::string bytes;
        for (std::size_t i = wanted.size(); i + 1 < entry.size(); i += 2)
            bytes.push_back(
                static_cast<char>(std::strtoul(entry.substr(i, 2).c_str(), nullptr, 16)));
        return bytes;
    }
    return std::nullopt;
}

}  // namespace

bool readUserValue(const char* key, const char* name, void* buffer, std::uint32_t capacity) {
    const auto forTest = detail::userValueForTest(key, name);
    return detail::copyUserValue(forTest ? *forTest : valueFromEnvironment(key, name), buffer,
                                 capacity);
}

}  // namespace platform
