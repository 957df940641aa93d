#pragma once
// The kit's template copy: a page keeps its own copy of the source
// template the host passes, which the host may free once the call returns.

#include <cstdint>

#include "host/template_record.h"

namespace vegas {

// Copy the record whole (fixed part, extra data and strings) into a new
// allocation.
constexpr std::uint32_t kSetTemplateCopy = 0x20000;

// With kSetTemplateCopy: replaces *target (freed with free(), null allowed)
// by a malloc'ed copy of `source`'s totalSize bytes. E_INVALIDARG for a null
// argument, an unknown flag or a record whose sizes do not hold (then
// *target is kept), E_OUTOFMEMORY (then *target is null).
HRESULT SfFio_SetTemplate(SfTemplateRecord** target, const SfTemplateRecord* source,
                          std::uint32_t flags);

}  // namespace vegas
