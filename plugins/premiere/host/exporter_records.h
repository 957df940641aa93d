#pragma once
// The records the host passes to the exporter's entry point, as far as the
// exporter reads or writes them. Packed, as the host lays them out; the
// exporter leaves every byte it does not name as the host gave it.

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"
#include "host/suites.h"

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

// A parameter's value, by the parameter's type.
struct ParamRatio {
    std::int32_t numerator;
    std::int32_t denominator;
};
union ParamValue {
    std::int32_t intValue;   // ints, FourCCs, pixel formats, bools
    double floatValue;       // sample rates
    std::int64_t timeValue;  // ticks per frame
    ParamRatio ratioValue;   // pixel aspect
};
static_assert(sizeof(ParamValue) == 8, "8-byte value");

// A parameter's value record.
struct ExportParamValues {
    std::int32_t structVersion;
    ParamValue rangeMin;
    ParamValue rangeMax;
    ParamValue value;
    std::uint8_t reserved28[876];
    // 1 when the parameter offers no choice (an empty list).
    std::int32_t noChoice;
};
static_assert(offsetof(ExportParamValues, value) == 20, "value at 20");
static_assert(offsetof(ExportParamValues, noChoice) == 904, "flag at 904");

// exSelGetParamSummary's record.
struct ParamSummaryRecord {
    ExporterInstanceHead head;
    std::int32_t multiGroupIndex;
    char16_t videoSummary[256];
    char16_t audioSummary[256];
};
static_assert(offsetof(ParamSummaryRecord, videoSummary) == 20, "video text at 20");
static_assert(offsetof(ParamSummaryRecord, audioSummary) == 532, "audio text at 532");

// exSelPostProcessParams's record.
struct PostProcessParamsRecord {
    ExporterInstanceHead head;
    std::int32_t multiGroupIndex;
};
static_assert(offsetof(PostProcessParamsRecord, multiGroupIndex) == 16, "group index at 16");

// exSelValidateParamChanged's record: which parameter the user changed.
struct ParamChangedRecord {
    ExporterInstanceHead head;
    std::int32_t multiGroupIndex;
    char changedIdentifier[256];
};
static_assert(offsetof(ParamChangedRecord, changedIdentifier) == 20, "identifier at 20");

// exSelQueryOutputSettings's record.
struct OutputSettingsRecord {
    ExporterInstanceHead head;
    std::int32_t multiGroupIndex;
    std::int32_t exportVideo;
    std::int32_t exportAudio;
    std::int32_t videoWidth;
    std::int32_t videoHeight;
    std::int64_t videoFrameRate;  // ticks per frame
    std::int32_t videoAspectNumerator;
    std::int32_t videoAspectDenominator;
    std::int32_t videoFieldType;
    double audioSampleRate;
    std::int32_t audioSampleType;
    std::int32_t audioChannelType;
    std::int32_t dataRate;
};
static_assert(offsetof(OutputSettingsRecord, multiGroupIndex) == 16, "group index at 16");
static_assert(offsetof(OutputSettingsRecord, exportAudio) == 24, "audio request at 24");
static_assert(offsetof(OutputSettingsRecord, videoWidth) == 28, "width at 28");
static_assert(offsetof(OutputSettingsRecord, videoFrameRate) == 36, "frame rate at 36");
static_assert(offsetof(OutputSettingsRecord, videoFieldType) == 52, "field type at 52");
static_assert(offsetof(OutputSettingsRecord, audioSampleRate) == 56, "sample rate at 56");
static_assert(offsetof(OutputSettingsRecord, audioSampleType) == 64, "sample type at 64");
static_assert(offsetof(OutputSettingsRecord, audioChannelType) == 68, "channel type at 68");
static_assert(offsetof(OutputSettingsRecord, dataRate) == 72, "bit rate at 72");

// Parameter types.
enum ExportParamType : std::int32_t {
    kParamTypeBool = 1,
    kParamTypeInt32 = 2,
    kParamTypeFloat64 = 3,
    kParamTypeTicks = 4,
    kParamTypeRatio = 11,
};

// What a parameter is added with: its identifier, type, flags (the exporter
// passes 0) and first value record with default and range.
struct ExportParamRecord {
    char identifier[256];
    std::int32_t type;
    std::int32_t flags;
    ExportParamValues values;
};
static_assert(offsetof(ExportParamRecord, values) == 264, "values at 264");

// A source property, by its kind: ints and bools, ticks, sample rates, and
// blocks the host allocates (the caller frees them through the Memory
// Manager Suite).
union SourcePropertyValue {
    std::int32_t intValue;
    std::int64_t timeValue;
    double floatValue;
    void* pointerValue;
};
static_assert(sizeof(SourcePropertyValue) == 8, "8-byte value");

#pragma pack(pop)

// Keys of the source properties the Export Info Suite gives.
enum SourceProperty : std::int32_t {
    kSourceVideoWidth = 0,
    kSourceVideoHeight = 1,
    kSourceVideoFrameRate = 2,  // ticks per frame
    kSourceVideoFieldType = 3,
    kSourceVideoDuration = 4,  // ticks
    kSourcePixelAspectNumerator = 5,
    kSourcePixelAspectDenominator = 6,
    kSourceAudioDuration = 7,  // ticks
    kSourceAudioChannelsType = 8,
    kSourceAudioSampleRate = 9,
    kSourceHasAudio = 13,
    kSourceHasVideo = 14,
    kSourceRenderAsPreview = 15,
    kSourceSequenceGUID = 16,     // host text: terminated 8-bit, kept by the host
    kSourceSessionFilePath = 17,  // host block: terminated UTF-16
    kSourceVideoPosterFrameTickTime = 18,
    kSourceTimecode = 19,  // host block: SourceTimecodeRecord
    kSourceUsePreviewFiles = 20,
    kSourceNumAudioChannels = 21,
    kSourcePixelFormat = 22,  // host block: SourcePixelFormatRecord
};

#pragma pack(push, 1)

// The block of kSourceTimecode.
struct SourceTimecodeRecord {
    std::int64_t timecodeTicks;
    std::int64_t ticksPerFrame;
    std::uint8_t startPrefersDropFrame;
};

// The block of kSourcePixelFormat: the source's pixel formats and its custom
// formats, each an array the block points into.
struct SourcePixelFormatRecord {
    const PrPixelFormat* pixelFormats;
    std::int32_t pixelFormatCount;
    const PrPixelFormat* customFormats;
    std::int32_t customFormatCount;
};

// exSelExport's record.
struct ExportRecord {
    ExporterInstanceHead head;
    ExportFileObject fileObject;
    std::uint8_t reserved20[4];
    std::int64_t startTime;  // ticks
    std::int64_t endTime;
    std::int32_t exportVideo;
    std::int32_t exportAudio;
    std::int32_t maximumRenderQuality;
};
static_assert(offsetof(ExportRecord, fileObject) == 16, "file object at 16");
static_assert(offsetof(ExportRecord, startTime) == 24, "start time at 24");
static_assert(offsetof(ExportRecord, exportVideo) == 40, "video flag at 40");
static_assert(offsetof(ExportRecord, maximumRenderQuality) == 48, "quality at 48");

// What the export loop renders: the whole range in one pixel format.
struct ExportLoopRenderParams {
    std::int32_t size;  // 36
    std::int32_t one;   // 1
    PrPixelFormat finalPixelFormat;
    std::int64_t startTime;
    std::int64_t endTime;
    float zero[2];
};
static_assert(sizeof(ExportLoopRenderParams) == 36, "36-byte render parameters");
static_assert(offsetof(ExportLoopRenderParams, startTime) == 12, "start time at 12");

#pragma pack(pop)

// The frame callback of the export loop: (ignored, frame number, repeat
// count, rendered frame or null on a repeat, callback data); 0 goes on.
using ExportLoopCallback = HostResult (*)(std::uint32_t, std::uint32_t frameNumber,
                                          std::int32_t repeatCount, PPixHandle frame,
                                          void* callbackData);

// The host's export loop and its reports.
struct ExporterUtilitySuite {
    static constexpr const char* kName = "MediaCore Exporter Utility Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*doMultiPassExportLoop)(std::uint32_t exporterPluginID,
                                        const ExportLoopRenderParams* renderParams,
                                        std::uint32_t passes, ExportLoopCallback callback,
                                        void* callbackData);
    HostResult (*reportIntermediateProgress)(std::uint32_t exporterPluginID,
                                             std::uint32_t repetitions);
    // Title and text are terminated UTF-16.
    HostResult (*reportEvent)(std::uint32_t exporterPluginID, std::uint32_t eventType,
                              const char16_t* title, const char16_t* text);
};
static_assert(offsetof(ExporterUtilitySuite, reportEvent) == 2 * sizeof(void*), "slot 2");

// The sequence's audio, rendered as one float buffer per channel.
struct SequenceAudioSuite {
    static constexpr const char* kName = "MediaCore Sequence Audio Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*makeAudioRenderer)(std::uint32_t exporterPluginID, std::int64_t startTime,
                                    std::int32_t channelType, std::int32_t sampleType,
                                    float sampleRate, std::uint32_t* rendererID);
    HostResult (*releaseAudioRenderer)(std::uint32_t exporterPluginID, std::uint32_t rendererID);
    HostResult (*getAudio)(std::uint32_t rendererID, std::uint32_t sampleFrames,
                           float** channelBuffers, std::int8_t clipAudio);
    ReservedSlot reserved3;
    HostResult (*getMaxBlip)(std::uint32_t rendererID, std::int64_t ticksPerFrame,
                             std::int32_t* maxBlipSize);
};
static_assert(offsetof(SequenceAudioSuite, getMaxBlip) == 4 * sizeof(void*), "slot 4");

// The suite that holds the exporter's parameters, by identifier, in groups
// under a multi-group. A parameter with a list of values is shown as a
// choice among them. Names and descriptions are terminated UTF-16.
struct ExportParamSuite {
    static constexpr const char* kName = "MediaCore Export Param Suite";
    static constexpr std::int32_t kVersion = 5;
    HostResult (*setParamsVersion)(std::uint32_t exporterPluginID, std::int32_t version);
    ReservedSlot reserved1;
    HostResult (*addMultiGroup)(std::uint32_t exporterPluginID, std::int32_t* multiGroupIndex);
    HostResult (*addParam)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                           const char* parentGroup, const ExportParamRecord* param);
    // The three trailing values are passed as 0.
    HostResult (*addParamGroup)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                                const char* parentGroup, const char* newGroup, const char16_t* name,
                                std::int32_t, std::int32_t, std::int32_t);
    HostResult (*changeParam)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                              const char* identifier, const ExportParamValues* values);
    HostResult (*getParamValue)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                                const char* identifier, ExportParamValues* values);
    ReservedSlot reserved7[2];
    // Names a parameter or a group.
    HostResult (*setParamName)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                               const char* identifier, const char16_t* name);
    // Appends one value with its text to the parameter's list.
    HostResult (*addListEntry)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                               const char* identifier, const ParamValue* value,
                               const char16_t* text);
    HostResult (*clearList)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                            const char* identifier);
    ReservedSlot reserved12[7];
    HostResult (*setParamDescription)(std::uint32_t exporterPluginID, std::int32_t multiGroupIndex,
                                      const char* identifier, const char16_t* description);
};
static_assert(offsetof(ExportParamSuite, addMultiGroup) == 2 * sizeof(void*), "slot 2");
static_assert(offsetof(ExportParamSuite, addParam) == 3 * sizeof(void*), "slot 3");
static_assert(offsetof(ExportParamSuite, addParamGroup) == 4 * sizeof(void*), "slot 4");
static_assert(offsetof(ExportParamSuite, changeParam) == 5 * sizeof(void*), "slot 5");
static_assert(offsetof(ExportParamSuite, getParamValue) == 6 * sizeof(void*), "slot 6");
static_assert(offsetof(ExportParamSuite, setParamName) == 9 * sizeof(void*), "slot 9");
static_assert(offsetof(ExportParamSuite, addListEntry) == 10 * sizeof(void*), "slot 10");
static_assert(offsetof(ExportParamSuite, clearList) == 11 * sizeof(void*), "slot 11");
static_assert(offsetof(ExportParamSuite, setParamDescription) == 19 * sizeof(void*), "slot 19");

// The source of an export: its properties by key.
struct ExportInfoSuite {
    static constexpr const char* kName = "MediaCore Export Info Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*getSourceProperty)(std::uint32_t exporterPluginID, std::int32_t key,
                                    SourcePropertyValue* value);
};

}  // namespace premiere
