/*
 * Replaces a page's template copy with a fresh allocation holding all totalSize bytes of the
 * source.
 */
#include "kit/sf_template.h"

#include <cstdlib>
#include <cstring>

#include "render/render_templates.h"

namespace vegas {

HRESULT SfFio_SetTemplate(SfTemplateRecord** target, const SfTemplateRecord* source,
                          std::uint32_t flags) {
    if (target == nullptr || source == nullptr || flags != kSetTemplateCopy) return E_INVALIDARG;
    if (!templateSizesValid(source)) return E_INVALIDARG;
    // The old copy is freed before the allocation, so a failed allocation leaves *target null
    // rather than the old record.
    std::free(*target);
    *target = static_cast<SfTemplateRecord*>(std::malloc(source->totalSize));
    if (*target == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*target, source, source->totalSize);
    return S_OK;
}

}  // namespace vegas
