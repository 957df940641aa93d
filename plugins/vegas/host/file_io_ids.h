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

// Reading: the stream interfaces, the interface every stream also answers,
// the class id the read class reports, and the IID it asks its host object for.
constexpr IID kIidReadVideoStream = guidFromRegistryForm("{D8E86F3C-4C2F-403C-AC5B-43F02AF1B427}");
constexpr IID kIidReadAudioStream = guidFromRegistryForm("{6E362EA8-F473-4167-B85F-074EAB3290CE}");
constexpr IID kIidReadStream = guidFromRegistryForm("{60FD1C41-7825-11D3-A483-00105A24AA37}");
constexpr CLSID kReadFileClassReportedId =
    guidFromRegistryForm("{45FD9CF7-CA92-4D7E-B4F8-62E564A1DF37}");
// The class id the render class reports, also written into its templates.
constexpr CLSID kRenderFileClassReportedId =
    guidFromRegistryForm("{DDEF29AF-9E84-49EF-A0F6-61C8E3A8E234}");
// The host's video render stream interface.
constexpr IID kIidReadVideoRenderStream =
    guidFromRegistryForm("{3C1E9A52-7D04-4B6F-9E21-58A0C7D3B6F4}");
constexpr IID kIidReadClassHostQuery =
    guidFromRegistryForm("{D4FF4749-8ACE-457E-A878-D4AD332174BA}");

}  // namespace vegas
