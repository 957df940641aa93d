#pragma once
// The identifiers through which the host finds the plug-in's classes and
// interfaces.

#include "platform/guid_literal.h"

namespace vegas {

using platform::guidFromRegistryForm;

// The class of both file classes; also the class id in the plug-in
// information entry.
constexpr CLSID kPluginClassId = guidFromRegistryForm("{7BF0FFA2-3C2E-4555-BB2A-64BF8870F374}");
// The plug-in information object's class.
constexpr CLSID kPluginInfoClassId = guidFromRegistryForm("{F6E48972-515B-4A5E-B316-A46A03C9C3C0}");

constexpr IID kIidRenderFileClass = guidFromRegistryForm("{5F351064-46AD-47EE-8999-548769E73639}");
constexpr IID kIidReadFileClass = guidFromRegistryForm("{EEF647F1-02AB-4FCD-B06E-A501AEFF2D34}");
constexpr IID kIidUnsharedFIOPluginInfo =
    guidFromRegistryForm("{404E18A7-C288-4499-8E42-33FECFA1642C}");
constexpr IID kIidReadFile = guidFromRegistryForm("{08458FE3-09B8-4C25-8B42-FA7A460DFC47}");
constexpr IID kIidRenderFile = guidFromRegistryForm("{A69223F6-6701-4B79-95E5-864C2B24DCD7}");

}  // namespace vegas
