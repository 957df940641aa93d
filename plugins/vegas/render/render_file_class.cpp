/*
 * Answers the host's render file class. It creates render files and sibling read classes and
 * serves the module's template list by index or GUID. It routes projecting, validating, allocating
 * and filling host template records to the template helpers. Methods returning through a pointer
 * mostly clear it before any later check can fail, so a failure leaves null behind. The two
 * property pages are made fresh on each request.
 */
#include "render/render_file_class.h"

#include <exception>
#include <new>

#include "module_tables.h"
#include "pages/property_pages.h"
#include "read/read_file_class.h"
#include "render/render_file.h"
#include "render/render_templates.h"

namespace vegas {
namespace {

// A record handed out through `result`; E_OUTOFMEMORY when there is none.
HRESULT handOut(SfTemplateRecord* record, SfTemplateRecord** result) {
    *result = record;
    // A null record is taken as an allocation failure; result is set either way.
    return record != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CRenderFileClass::CRenderFileClass()
    : FileClassBase(kRenderFileClassReportedId, u"Tervolin Lossless Video Codec") {}

HRESULT CRenderFileClass::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidRenderFileClass);
}

HRESULT CRenderFileClass::CreateReadClass(void** result) {
    return createSibling<CReadFileClass>(kIidReadFileClass, result);
}

HRESULT CRenderFileClass::CreateRenderFile(void** result, const char16_t* path,
                                           std::int32_t streamCount, IUnknown** streams,
                                           SfTemplateRecord* templ) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    // A null stream array is accepted only with a count of 0.
    if (streamCount < 0 || (streamCount > 0 && streams == nullptr)) return E_INVALIDARG;
    // Nothrow, so a failed allocation becomes an HRESULT; the file takes its own reference on this
    // class.
    auto* file = new (std::nothrow) CRenderFile(this, templ);
    if (file == nullptr) return E_OUTOFMEMORY;
    // The reference that keeps the new file alive until it is handed out.
    file->AddRef();
    HRESULT made = file->SetPath(path);
    // The loop stops at the first path or stream that fails.
    for (std::int32_t i = 0; made == S_OK && i < streamCount; ++i) {
        made = file->SetStream(i, streams[i]);
    }
    if (made == S_OK) made = file->QueryInterface(kIidRenderFile, result);
    // Drops the creation reference. On success the caller's reference from QueryInterface keeps
    // the file alive; on failure no other reference holds it and *result stays null.
    file->Release();
    return made;
}

HRESULT CRenderFileClass::GetTemplateCount(std::int32_t* count) {
    return store(count, static_cast<std::int32_t>(builtModuleTables().templates().size()));
}

HRESULT CRenderFileClass::GetTemplate(SfTemplateRecord** result, std::int32_t index) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    const std::vector<TemplateInfo>& list = builtModuleTables().templates();
    // With three templates, index 3 is rejected here before FillTemplate reads the list.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return E_INVALIDARG;
    return FillTemplate(result, &list[static_cast<std::size_t>(index)], index);
}

HRESULT CRenderFileClass::FindTemplate(const GUID* guid, std::int32_t* index) {
    if (guid == nullptr || index == nullptr) return E_INVALIDARG;
    const std::vector<TemplateInfo>& list = builtModuleTables().templates();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Linear scan; with duplicate GUIDs the first index wins.
        if (list[i].guid == *guid) {
            *index = static_cast<std::int32_t>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CRenderFileClass::ProjectTemplate(SfTemplateRecord** result, const SfTemplateRecord* host,
                                          std::int32_t mode) {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    // Sizes are checked before projectTemplate reads the record.
    if (mode != 2 || host == nullptr || !templateSizesValid(host)) return E_INVALIDARG;
    return handOut(projectTemplate(*host), result);
}

HRESULT CRenderFileClass::ValidateTemplate(SfTemplateRecord** result, const SfTemplateRecord* templ,
                                           const SfTemplateRecord* source, std::int32_t mode) {
    // Mode 2 returns before any argument check, so null pointers pass and result is left
    // untouched.
    if (mode == 2) return S_FALSE;
    if (result == nullptr || templ == nullptr || source == nullptr) return E_INVALIDARG;
    *result = nullptr;
    if (!templateSizesValid(templ) || !templateSizesValid(source)) return E_INVALIDARG;
    return validateTemplate(*templ, *source, builtModuleTables().formatTables().codecInfos, result);
}

HRESULT CRenderFileClass::GetPageCount(std::int32_t* count, std::int32_t* other) {
    if (count == nullptr || other == nullptr) return E_INVALIDARG;
    *count = 2;
    *other = 0;
    return S_OK;
}

HRESULT CRenderFileClass::GetPage(std::int32_t index, void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    CBasePropertyPage* page = nullptr;
    if (index == 0) {
        page = new (std::nothrow) CVideoPropertyPage(platform::moduleHandle());
    } else if (index == 1) {
        page = new (std::nothrow) CAudioPropertyPage(platform::moduleHandle());
    } else {
        return E_INVALIDARG;
    }
    if (page == nullptr) return E_OUTOFMEMORY;
    const HRESULT queried = page->QueryInterface(kIidPropertyPage, result);
    // A failed query leaves the page without a holder, so it is deleted here.
    if (queried != S_OK) delete page;
    return queried;
}

HRESULT CRenderFileClass::AllocTemplate(SfTemplateRecord** result, std::int32_t extraSize,
                                        const char16_t* name, const char16_t* description) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    // Negative extra sizes are refused before allocTemplate is called.
    if (extraSize < 0) return E_INVALIDARG;
    return handOut(allocTemplate(extraSize, name, description), result);
}

HRESULT CRenderFileClass::FillTemplate(SfTemplateRecord** result, const void* info,
                                       std::int32_t index) {
    if (result == nullptr || info == nullptr) return E_INVALIDARG;
    *result = nullptr;
    try {
        // Exceptions from filling become E_FAIL, with result still null.
        return handOut(
            fillTemplate(*static_cast<const TemplateInfo*>(info), index, builtModuleTables().formatTables()),
            result);
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

}  // namespace vegas
