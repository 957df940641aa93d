// COM basics on Windows: the system's BSTR seen as UTF-16 text.

#include "platform/com.h"

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "BSTR text is UTF-16");

namespace platform {

BSTR allocBString(const char16_t* text, std::uint32_t length) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text), length);
}

const char16_t* bStringText(BSTR text) {
    return reinterpret_cast<const char16_t*>(text);
}

}  // namespace platform
