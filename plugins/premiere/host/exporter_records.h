#pragma once
// The records the host passes to the exporter's entry point, as far as the
// exporter reads or writes them. Packed, as the host lays them out; the
// exporter leaves every byte it does not name as the host gave it.

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

namespace premiere {

// Exporter selectors.
enum ExporterSelector : std::int32_t {
    exSelStartup = 0,
    exSelShutdown = 1,
    exSelBeginInstance = 2,
    exSelGenerateDefaultParams = 3,
    exSelPostProcessParams = 4,
    exSelValidateParamChanged = 5,
    exSelGetParamSummary = 6,
    exSelParamButton = 7,
    exSelEndInstance = 8,
    exSelExport = 9,
    exSelQueryExportFileExtension = 10,
    exSelQueryOutputFileList = 11,
    exSelQueryStillSequence = 12,
    exSelQueryOutputSettings = 13,
    exSelValidateOutputSettings = 14,
};

// Exporter results.
enum ExportReturn : std::int32_t {
    exportReturn_ErrNone = 0,
    exportReturn_Abort = 1,
    exportReturn_ErrOther = 6,
    exportReturn_ErrMemory = 7,
    exportReturn_ErrOpenErr = 11,
    exportReturn_ErrIo = 14,
    exportReturn_ErrCodecBadInput = 19,
    exportReturn_ErrLastErrorSet = 20,
    exportReturn_Unsupported = -100,
    // What the entry point's guard returns for an escaping exception.
    exportReturn_Fatal = 99,
};

#pragma pack(push, 1)

// exSelStartup's record: what makes the exporter known to the host.
struct ExporterInfoRecord {
    std::uint8_t reserved0[4];
    std::int32_t fileType;
    char16_t fileTypeName[256];
    char16_t fileTypeDefaultExtension[256];
    std::int32_t classID;
    std::int32_t clearedFlags[3];  // written 0
    std::int32_t setFlags[3];      // written 1
    std::uint8_t reserved1060[8];
    std::int32_t interfaceVersion;
};
static_assert(offsetof(ExporterInfoRecord, fileType) == 4, "file type at 4");
static_assert(offsetof(ExporterInfoRecord, fileTypeName) == 8, "name at 8");
static_assert(offsetof(ExporterInfoRecord, fileTypeDefaultExtension) == 520, "extension at 520");
static_assert(offsetof(ExporterInfoRecord, classID) == 1032, "class id at 1032");
static_assert(offsetof(ExporterInfoRecord, clearedFlags) == 1036, "zeros at 1036");
static_assert(offsetof(ExporterInfoRecord, setFlags) == 1048, "ones at 1048");
static_assert(offsetof(ExporterInfoRecord, interfaceVersion) == 1068, "version at 1068");

// The head every other selector's record starts with: the host's id of the
// exporter and the instance the exporter gave the host at
// exSelBeginInstance (null before it and after exSelEndInstance).
struct ExporterInstanceHead {
    std::uint32_t exporterPluginID;
    std::uint8_t reserved4[4];
    void* privateData;
};
static_assert(offsetof(ExporterInstanceHead, privateData) == 8, "private data at 8");
static_assert(sizeof(ExporterInstanceHead) == 16, "16-byte head");

// exSelQueryExportFileExtension's record.
struct ExportFileExtensionRecord {
    ExporterInstanceHead head;
    std::int32_t fileType;
    char16_t outputFileExtension[256];
};
static_assert(offsetof(ExportFileExtensionRecord, outputFileExtension) == 20, "extension at 20");

#pragma pack(pop)

}  // namespace premiere
