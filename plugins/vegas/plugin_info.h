#pragma once
// The plug-in information object, its one entry, and the information strings
// both file classes hand out.

#include <cstdint>

#include "host/plugin_info_interface.h"
#include "platform/com_object.h"

namespace vegas {

class UnsharedFIOPluginInfo final : public platform::ComObject<ISfUnsharedFIOPluginInfo> {
public:
    UnsharedFIOPluginInfo() : ComObject(0) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE Prepare() override;
    HRESULT STDMETHODCALLTYPE GetEntryCount(std::int32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetEntry(std::int32_t index, CLSID* classId, char16_t* name,
                                       std::int32_t nameCapacity, std::int32_t* value1,
                                       std::int32_t* value2, std::int32_t* value3,
                                       std::int32_t* value4, std::int32_t* value5,
                                       std::int32_t* value6, void* unused,
                                       std::int32_t* value7) override;
};

// One new BSTR per id, in order, holding that id's information string; null
// for an id without one. The caller owns the strings. Always S_OK.
HRESULT getInfoStrings(const std::int32_t* ids, std::int32_t count, BSTR* strings);

}  // namespace vegas
