#pragma once
// The plug-in information interface the host asks first, in slot order. The
// method names are ours; the host knows the slots only.

#include <cstdint>

#include "platform/com.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN
class ISfUnsharedFIOPluginInfo : public IUnknown {
public:
    // Slot 3: nothing to prepare; S_OK.
    virtual HRESULT STDMETHODCALLTYPE Prepare() = 0;
    // Slot 4: the number of information entries; E_INVALIDARG for a null output.
    virtual HRESULT STDMETHODCALLTYPE GetEntryCount(std::int32_t* count) = 0;
    // Slot 5: entry `index` (0 only). Every output may be null; the name is
    // copied like wcsncpy into `nameCapacity` characters. `unused` sits
    // between the outputs of values 6 and 7 and is never touched.
    virtual HRESULT STDMETHODCALLTYPE GetEntry(std::int32_t index, CLSID* classId, char16_t* name,
                                               std::int32_t nameCapacity, std::int32_t* value1,
                                               std::int32_t* value2, std::int32_t* value3,
                                               std::int32_t* value4, std::int32_t* value5,
                                               std::int32_t* value6, void* unused,
                                               std::int32_t* value7) = 0;

protected:
    ~ISfUnsharedFIOPluginInfo() = default;
};
TERVOLIN_COM_DERIVED_END

}  // namespace vegas
