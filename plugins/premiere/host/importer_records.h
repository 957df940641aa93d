/*
 * Overlays for the records the host hands the importer's entry point through param1 or param2. The
 * importer casts the host's pointer to one of these structs and reads or writes the named fields
 * in place. Packing to one byte, together with reserved arrays sized to each gap, puts every named
 * field at the host's offset. The static_asserts after each struct pin those offsets, so a changed
 * field width stops the build instead of silently moving every later field.
 */
#pragma once
// The records the host passes to the importer's entry point, as far as the
// importer reads or writes them. Packed, as the host lays them out; the
// importer leaves every byte it does not name as the host gave it. A
// reserved array stands for the host's bytes between two named fields.

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"
#include "host/suites.h"

namespace premiere {

// Importer selectors the importer answers.
enum ImporterSelector : std::int32_t {
    // These numbers must match the host's selector numbering exactly; the gaps are selectors this
    // enum does not name.
    imInit = 0,
    imShutdown = 1,
    imQuietFile = 8,
    imCloseFile = 9,
    imAnalysis = 12,
    imDataRateAnalysis = 13,
    imGetIndFormat = 14,
    imImportAudio7 = 25,
    imGetIndPixelFormat = 27,
    imGetSupports8 = 36,
    imGetInfo8 = 37,
    imOpenFile8 = 39,
    imCreateAsyncImporter = 46,
    imGetSourceVideo = 47,
    imGetSubTypeNames = 54,
    imGetAudioChannelLayout = 64,
};

// Importer results.
enum ImporterResult : std::int32_t {
    imNoErr = 0,
    imBadFile = 2,
    imUnsupported = 3,
    imMemErr = 4,
    imOtherErr = 5,
    imBadCompression = 8,
    // The asynchronous importer's open treats imIterateStreams and imBadStreamIndex from
    // parseStreams as success, like imNoErr.
    imIterateStreams = 18,
    imBadStreamIndex = 19,
    imFrameNotFound = 28,
    imFileReadFailed = 33,
    imDecompressionError = 36,
    malSupports8 = 101,
    imBadFormatIndex = 301,
    // What the entry point's guard returns for an escaping exception.
    imFatal = 99,
};

// The host's reference to an open file: the file's descriptor or HANDLE;
// -1 once the file is quieted or closed.
using FileReference = std::intptr_t;
// Same width as a pointer, so a descriptor or a HANDLE fits, and -1 is never a valid one of
// either.
constexpr FileReference kNoFileReference = -1;

#pragma pack(push, 1)

// imInit, param1.
struct ImporterInfoRecord {
    std::uint8_t reserved0[52];
    std::int32_t priority;  // 200
    std::uint8_t reserved56[16];
    std::int32_t setFlag;  // 1
};
// 52 reserved bytes put priority at 52, then 4 + 16 bytes put setFlag at 72.
static_assert(offsetof(ImporterInfoRecord, priority) == 52, "priority at 52");
static_assert(offsetof(ImporterInfoRecord, setFlag) == 72, "flag at 72");

// imGetIndFormat, param2.
struct IndFormatRecord {
    std::int32_t fileType;
    std::uint8_t reserved4[4];
    std::int32_t clearedFlag;  // 0
    // Fixed arrays inside the host's record: any text placed here is bounded by 256, 32 and 256
    // bytes, terminator included.
    char formatName[256];
    char formatShortName[32];
    char extension[256];
};
static_assert(offsetof(IndFormatRecord, clearedFlag) == 8, "flag at 8");
static_assert(offsetof(IndFormatRecord, formatName) == 12, "name at 12");
static_assert(offsetof(IndFormatRecord, formatShortName) == 268, "short name at 268");
static_assert(offsetof(IndFormatRecord, extension) == 300, "extension at 300");

// imGetIndPixelFormat, param2.
struct IndPixelFormatRecord {
    void* privateData;
    PrPixelFormat outPixelFormat;
};
// A pointer is 8 bytes on x86-64, so the pixel format follows at 8.
static_assert(offsetof(IndPixelFormatRecord, outPixelFormat) == 8, "pixel format at 8");

// imAnalysis and imDataRateAnalysis, param2: a text buffer or an array of
// DataSample.
struct AnalysisRecord {
    void* privateData;
    std::uint8_t reserved8[8];
    std::int32_t bufferSize;
    // Packed, this pointer sits at 20 and is unaligned; it is followed by 8 bytes, which puts
    // baseRate at 28.
    void* buffer;
    std::int32_t baseRate;  // imDataRateAnalysis only
};
static_assert(offsetof(AnalysisRecord, bufferSize) == 16, "buffer size at 16");
static_assert(offsetof(AnalysisRecord, buffer) == 20, "buffer at 20");
static_assert(offsetof(AnalysisRecord, baseRate) == 28, "base rate at 28");

// One entry of the data-rate list.
struct DataSample {
    std::uint32_t duration;  // bit 31: key frame
    std::uint32_t size;
};
static_assert(sizeof(DataSample) == 8, "two words");
// OR this into duration to mark a key frame; with this bit cleared, duration holds the count. A
// key frame lasting 1 is 0x80000001.
constexpr std::uint32_t kDataSampleKeyFrame = 0x80000000u;

// imImportAudio7, param2.
struct ImportAudioRecord {
    std::int64_t position;  // first sample frame; negative: continue
    std::uint32_t size;     // sample frames wanted
    // Indexed by channel, then by sample frame within that channel's array.
    float** buffer;         // one float array per channel
    void* privateData;
};
static_assert(offsetof(ImportAudioRecord, size) == 8, "size at 8");
static_assert(offsetof(ImportAudioRecord, buffer) == 12, "buffer at 12");
static_assert(offsetof(ImportAudioRecord, privateData) == 20, "importer at 20");

// imGetInfo8, param2.
struct FileInfoRecord {
    std::uint8_t hasVideo;
    std::uint8_t hasAudio;
    // Follows two one-byte flags, so it sits at 2, unaligned.
    std::int32_t width;
    std::int32_t height;
    std::uint8_t reserved10[2];
    std::int16_t depth;
    std::int32_t subType;
    std::uint8_t fieldType;
    std::uint8_t reserved19[3];
    std::uint8_t alphaType;
    std::uint8_t reserved23[11];
    std::int32_t pixelAspectNum;
    std::int32_t pixelAspectDen;
    std::uint8_t reserved42[4];
    std::int32_t importerId;
    // Named by their byte offsets; the trailing comments give the values written.
    std::int32_t setFlag50;   // 1
    std::int64_t setValue54;  // 1
    std::uint8_t reserved62[100];
    std::int32_t timeScale;
    std::int32_t sampleSize;
    std::int32_t duration;
    std::int32_t audioChannels;
    float audioSampleRate;
    std::int32_t audioSampleType;
    std::int64_t audioDuration;
    std::int32_t accessModes;
    void* privateData;
    std::uint8_t reserved206[8];
    std::uint8_t hasDataRate;
    // Only packing lets it follow the one-byte hasDataRate directly: 214 + 1 = 215.
    std::int32_t streamIdx;
};
static_assert(offsetof(FileInfoRecord, width) == 2, "width at 2");
static_assert(offsetof(FileInfoRecord, height) == 6, "height at 6");
static_assert(offsetof(FileInfoRecord, depth) == 12, "depth at 12");
static_assert(offsetof(FileInfoRecord, subType) == 14, "sub type at 14");
static_assert(offsetof(FileInfoRecord, fieldType) == 18, "field type at 18");
static_assert(offsetof(FileInfoRecord, alphaType) == 22, "alpha type at 22");
static_assert(offsetof(FileInfoRecord, pixelAspectNum) == 34, "aspect at 34");
static_assert(offsetof(FileInfoRecord, pixelAspectDen) == 38, "aspect at 38");
static_assert(offsetof(FileInfoRecord, importerId) == 46, "importer id at 46");
static_assert(offsetof(FileInfoRecord, setFlag50) == 50, "flag at 50");
static_assert(offsetof(FileInfoRecord, setValue54) == 54, "value at 54");
// The 100 reserved bytes from 62 end at 162, where timeScale starts; each later 4-byte field adds
// 4 up to 186.
static_assert(offsetof(FileInfoRecord, timeScale) == 162, "time scale at 162");
static_assert(offsetof(FileInfoRecord, sampleSize) == 166, "sample size at 166");
static_assert(offsetof(FileInfoRecord, duration) == 170, "duration at 170");
static_assert(offsetof(FileInfoRecord, audioChannels) == 174, "channels at 174");
static_assert(offsetof(FileInfoRecord, audioSampleRate) == 178, "rate at 178");
static_assert(offsetof(FileInfoRecord, audioSampleType) == 182, "sample type at 182");
static_assert(offsetof(FileInfoRecord, audioDuration) == 186, "audio duration at 186");
static_assert(offsetof(FileInfoRecord, accessModes) == 194, "access modes at 194");
static_assert(offsetof(FileInfoRecord, privateData) == 198, "importer at 198");
static_assert(offsetof(FileInfoRecord, hasDataRate) == 214, "data rate at 214");
static_assert(offsetof(FileInfoRecord, streamIdx) == 215, "stream index at 215");

// imOpenFile8, param2.
struct FileOpenRecord {
    std::uint8_t reserved0[8];
    std::int32_t fileType;
    // A UTF-16 path.
    const char16_t* path;
    // 8 bytes at 20, so the reserved bytes that follow start at 28.
    FileReference fileRef;
    std::uint8_t reserved28[8];
    void* privateData;
    std::uint8_t reserved44[4];
    std::int32_t accessMode;  // 0 read only, 1 read and write
    std::uint8_t reserved52[12];
    std::int32_t streamIndex;
};
static_assert(offsetof(FileOpenRecord, fileType) == 8, "file type at 8");
static_assert(offsetof(FileOpenRecord, path) == 12, "path at 12");
static_assert(offsetof(FileOpenRecord, fileRef) == 20, "file reference at 20");
static_assert(offsetof(FileOpenRecord, privateData) == 36, "importer at 36");
static_assert(offsetof(FileOpenRecord, accessMode) == 48, "access mode at 48");
static_assert(offsetof(FileOpenRecord, streamIndex) == 64, "stream index at 64");

// One frame format the host asks for.
struct FrameFormat {
    // The asynchronous importer's firstFormat replaces a zero width or height with the video's own
    // size.
    std::int32_t width;
    std::int32_t height;
    PrPixelFormat pixelFormat;
};
static_assert(sizeof(FrameFormat) == 12, "three words");

// imGetSourceVideo, param2.
struct SourceVideoRecord {
    void* privateData;
    std::uint8_t reserved8[4];
    // In host ticks.
    std::int64_t inFrameTime;
    // Holds inNumFrameFormats entries; firstFormat reads only entry 0, and only when the count is
    // positive and the pointer is non-null.
    const FrameFormat* inFrameFormats;
    std::int32_t inNumFrameFormats;
    std::uint8_t reserved32[4];
    // onGetFrame stores a frame here only when decoding succeeded and this pointer is non-null.
    PPixHandle* outFrame;
};
static_assert(offsetof(SourceVideoRecord, inFrameTime) == 12, "time at 12");
static_assert(offsetof(SourceVideoRecord, inFrameFormats) == 20, "formats at 20");
static_assert(offsetof(SourceVideoRecord, inNumFrameFormats) == 28, "format count at 28");
static_assert(offsetof(SourceVideoRecord, outFrame) == 36, "frame at 36");

// imCreateAsyncImporter, param1.
using AsyncEntry = std::int32_t (*)(std::int32_t selector, void* param);
// entry has the same signature as xAsyncImportEntry. For aiFlush and aiClose the dispatcher treats
// param itself as the importer, and for aiInitiateAsyncRead it takes the importer from the
// record's asyncImporter field.
struct AsyncCreationRecord {
    void* privateData;
    std::uint8_t reserved8[8];
    AsyncEntry entry;
    void* asyncImporter;
};
static_assert(offsetof(AsyncCreationRecord, entry) == 16, "entry at 16");
static_assert(offsetof(AsyncCreationRecord, asyncImporter) == 24, "importer at 24");

// Asynchronous-importer selectors and results.
enum AsyncSelector : std::int32_t {
    // The dispatcher handles aiInitiateAsyncRead, aiFlush, aiGetFrame and aiClose; every other
    // selector gets aiUnsupported.
    aiInitiateAsyncRead = 0,
    aiCancelAsyncRead = 1,
    aiFlush = 2,
    aiGetFrame = 3,
    aiClose = 4,
    aiContinueToWaitForAsyncIO = 5,
    aiSelectEfficientRenderTime = 6,
};
enum AsyncResult : std::int32_t {
    aiNoError = 0,
    aiUnsupported = 1,
    aiUnknownError = 2,
};

// aiInitiateAsyncRead's record: a source-video record after the importer.
struct AsyncReadRecord {
    void* asyncImporter;
    std::uint8_t reserved8[4];
    SourceVideoRecord sourceVideo;
};
// Each inner offset shifts by 12: time 12 + 12 = 24, formats 20 + 12 = 32, count 28 + 12 = 40.
static_assert(offsetof(AsyncReadRecord, sourceVideo) == 12, "source video at 12");
static_assert(offsetof(AsyncReadRecord, sourceVideo.inFrameTime) == 24, "time at 24");
static_assert(offsetof(AsyncReadRecord, sourceVideo.inFrameFormats) == 32, "formats at 32");
static_assert(offsetof(AsyncReadRecord, sourceVideo.inNumFrameFormats) == 40, "count at 40");

// imGetAudioChannelLayout, param2.
constexpr std::size_t kMaxChannelLabels = 32;
// A fixed 32-entry array of labels.
struct ChannelLayoutRecord {
    void* privateData;
    std::int32_t channelLabels[kMaxChannelLabels];
};
static_assert(offsetof(ChannelLayoutRecord, channelLabels) == 8, "labels at 8");

// One row of imGetSubTypeNames' array.
struct SubTypeDescription {
    std::int32_t subType;
    char16_t name[256];
};
// 4 bytes of sub type plus 256 UTF-16 units of 2 bytes: 4 + 512 = 516.
static_assert(sizeof(SubTypeDescription) == 516, "516 bytes a row");

#pragma pack(pop)

}  // namespace premiere
