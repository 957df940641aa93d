#pragma once
// The host's render class interface, in slot order. The method names are
// ours; the host knows the slots only.

#include <cstdint>

#include "host/file_class_interface.h"
#include "host/template_record.h"
#include "platform/com.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class ISfRenderFileClass : public ISfFileClass {
public:
    virtual HRESULT STDMETHODCALLTYPE CreateReadClass(void** result) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE GetInfoStrings(const std::int32_t* ids, std::int32_t count,
                                                     BSTR* strings) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE Prepare12() = 0;                    // 12
    virtual HRESULT STDMETHODCALLTYPE CreateRenderFile(void** result, const char16_t* path,
                                                       std::int32_t streamCount, IUnknown** streams,
                                                       SfTemplateRecord* templ) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE GetTemplateCount(std::int32_t* count) = 0;      // 14
    virtual HRESULT STDMETHODCALLTYPE GetTemplate(SfTemplateRecord** result,
                                                  std::int32_t index) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE FindTemplate(const GUID* guid,
                                                   std::int32_t* index) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE Prepare17() = 0;                        // 17
    virtual HRESULT STDMETHODCALLTYPE ProjectTemplate(SfTemplateRecord** result,
                                                      const SfTemplateRecord* host,
                                                      std::int32_t mode) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE ValidateTemplate(SfTemplateRecord** result,
                                                       const SfTemplateRecord* templ,
                                                       const SfTemplateRecord* source,
                                                       std::int32_t mode) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE Unused20() = 0;                           // 20
    virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;                           // 21
    virtual HRESULT STDMETHODCALLTYPE GetPageCount(std::int32_t* count,
                                                   std::int32_t* other) = 0;           // 22
    virtual HRESULT STDMETHODCALLTYPE GetPage(std::int32_t index, void** result) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;                                  // 24
    virtual HRESULT STDMETHODCALLTYPE Prepare25() = 0;                                 // 25
    virtual HRESULT STDMETHODCALLTYPE About(void* ownerWindow) = 0;                    // 26
    virtual HRESULT STDMETHODCALLTYPE Unused27() = 0;                                  // 27
    virtual HRESULT STDMETHODCALLTYPE AllocTemplate(SfTemplateRecord** result,
                                                    std::int32_t extraSize, const char16_t* name,
                                                    const char16_t* description) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE FillTemplate(SfTemplateRecord** result, const void* info,
                                                   std::int32_t index) = 0;  // 29

protected:
    ~ISfRenderFileClass() = default;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
