/*
 * Answers the host's plug-in information queries from constant tables. There is one entry, holding
 * a class id, a display name and seven integers, plus a list of information strings looked up by
 * numeric id. GetEntry fills only the outputs the caller supplied. getInfoStrings allocates one
 * BSTR per requested id.
 */
#include "plugin_info.h"

#include <string>

#include "host/file_io_ids.h"
#include "text/wide_copy.h"

namespace vegas {
namespace {

struct PluginInfoEntry {
    CLSID classId;
    const char16_t* name;
    std::int32_t values[7];
};

const PluginInfoEntry kEntry = {
    kPluginClassId, u"Tervolin Import/Export Filter", {0x30, 3, -1, -1, -1, -1, 1}};

struct InfoString {
    std::int32_t id;
    const char16_t* text;
};

const InfoString kInfoStrings[] = {
    {1, u"Tervolin"},
    {2, u"Tervolin Lossless Video"},
    {3, u""},
    {4, u"*.avi"},
    {5, u"Tervolin "},
    {6, u"Tervolin Lossless Video"},
    {7, u"Tervolin lossless intra-frame video codec."},
    {8, u"https://tervolin.example/"},
    {9, u"Tervolin on the web"},
};

// A null output is skipped rather than treated as an error, so callers can ask for any subset of
// fields.
template <class T>
void store(T* output, const T& value) {
    if (output != nullptr) *output = value;
}

}  // namespace

HRESULT UnsharedFIOPluginInfo::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidUnsharedFIOPluginInfo);
}

HRESULT UnsharedFIOPluginInfo::Prepare() {
    return S_OK;
}

HRESULT UnsharedFIOPluginInfo::GetEntryCount(std::int32_t* count) {
    if (count == nullptr) return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

HRESULT UnsharedFIOPluginInfo::GetEntry(std::int32_t index, CLSID* classId, char16_t* name,
                                        std::int32_t nameCapacity, std::int32_t* value1,
                                        std::int32_t* value2, std::int32_t* value3,
                                        std::int32_t* value4, std::int32_t* value5,
                                        std::int32_t* value6, void* /*unused*/,
                                        std::int32_t* value7) {
    // Only index 0 exists, matching the count of 1 from GetEntryCount.
    if (index != 0) return E_INVALIDARG;
    store(classId, kEntry.classId);
    if (name != nullptr && nameCapacity > 0) {
        // The name is truncated to nameCapacity; a zero or negative capacity leaves the buffer
        // untouched.
        text::copyWideTruncating(kEntry.name, name, static_cast<std::size_t>(nameCapacity));
    }
    // The seven outputs are in order, so kEntry.values[i] goes to value i+1; the untyped parameter
    // between value6 and value7 is ignored.
    std::int32_t* const values[] = {value1, value2, value3, value4, value5, value6, value7};
    for (int i = 0; i < 7; ++i)
        store(values[i], kEntry.values[i]);
    return S_OK;
}

HRESULT getInfoStrings(const std::int32_t* ids, std::int32_t count, BSTR* strings) {
    // count is taken as the length of both ids and strings; a count of zero or less writes
    // nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        strings[i] = nullptr;
        for (const InfoString& entry : kInfoStrings) {
            if (entry.id != ids[i]) continue;
            // Converted to a u16string to obtain the length, since allocBString takes a pointer
            // and a count.
            const std::u16string text = entry.text;
            strings[i] =
                platform::allocBString(text.data(), static_cast<std::uint32_t>(text.size()));
            break;
        }
    }
    return S_OK;
}

}  // namespace vegas
