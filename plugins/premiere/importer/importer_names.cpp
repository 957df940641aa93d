/*
 * Maps the host's numeric selectors, results, async selectors, async results and channel labels to
 * their names for the log. Each table is a list of runs: a start value plus an array whose
 * position gives the offset from it. lookup walks the runs to find the one covering a value.
 * Values in gaps between runs, or beyond the last run, get the caller's unknown text.
 */
#include "importer/importer_names.h"

#include <cstddef>

namespace premiere {
namespace {

// A run of consecutive values starting at `first`.
struct NameRun {
    // The value that names[0] names; names[i] names first + i.
    int first;
    const char* const* names;
    std::size_t count;
};

// value >= run.first is tested first, so the subtraction is never negative when cast to size_t.
// Example: 13 misses runs 0, 5 and 8, then hits run 12 at offset 1 and gives "imDataRateAnalysis".
template <std::size_t Runs>
const char* lookup(const NameRun (&runs)[Runs], int value, const char* unknown) {
    for (const NameRun& run : runs) {
        if (value >= run.first && static_cast<std::size_t>(value - run.first) < run.count) {
            return run.names[value - run.first];
        }
    }
    return unknown;
}

// N comes from the array itself, so a run's count always matches its table.
template <std::size_t N>
constexpr NameRun run(int first, const char* const (&names)[N]) {
    return {first, names, N};
}

// The unknown text of four of the five lookups.
constexpr const char* kUnknown = "????";

// A name's position in its array is its value, so inserting or removing a name moves every later
// name onto a different value.
const char* const kSelectors0[] = {"imInit", "imShutdown"};
const char* const kSelectors5[] = {"imImportImage"};
const char* const kSelectors8[] = {"imQuietFile", "imCloseFile"};
const char* const kSelectors12[] = {"imAnalysis", "imDataRateAnalysis", "imGetIndFormat"};
const char* const kSelectors23[] = {"imGetMetaData", "imSetMetaData", "imImportAudio7"};
const char* const kSelectors27[] = {"imGetIndPixelFormat", "imGetSupports7",
                                    "imResetSequentialAudio", "imGetSequentialAudio"};
const char* const kSelectors32[] = {"imGetRollCrawlInfo", "imRollCrawlRenderPage"};
// Covers 36 to 66: imGetInfo8 is 37, imGetSubTypeNames is 54 and imGetAudioChannelLayout is 64.
const char* const kSelectors36[] = {
    "imGetSupports8",
    "imGetInfo8",
    "imGetPrefs8",
    "imOpenFile8",
    "imSaveFile8",
    "imDeleteFile8",
    "imCalcSize8",
    "imCheckTrim8",
    "imTrimFile8",
    "imGetPreferredFrameSize",
    "imCreateAsyncImporter",
    "imGetSourceVideo",
    "imDeferredProcessing",
    "imGetPeakAudio",
    "imRetargetAccelerator",
    "imCopyFile",
    "imGetTimeInfo8",
    "imSetTimeInfo8",
    "imGetSubTypeNames",
    "imGetFileAttributes",
    "imQueryDestinationPath",
    "imQueryContentState",
    "imGetIndColorProfile",
    "imQueryInputFileList",
    "imQueryStreamLabel",
    "imInitiateAsyncClosedCaptionScan",
    "imGetNextClosedCaption",
    "imCompleteAsyncClosedCaptionScan",
    "imGetAudioChannelLayout",
    "imSelectClipFrameDescriptor",
    "imPerformSourceSettingsCommand",
};
const NameRun kSelectorNames[] = {
    run(0, kSelectors0),   run(5, kSelectors5),   run(8, kSelectors8),   run(12, kSelectors12),
    run(23, kSelectors23), run(27, kSelectors27), run(32, kSelectors32), run(36, kSelectors36),
};

// Covers 0 to 40: 2 is imBadFile, 18 is imIterateStreams and 19 is imBadStreamIndex, the results
// parseStreams gives.
const char* const kResults0[] = {
    "imNoErr",
    "imTooWide",
    "imBadFile",
    "imUnsupported",
    "imMemErr",
    "imOtherErr",
    "imNoContent",
    "imBadRate",
    "imBadCompression",
    "imBadCodec",
    "imNotFlat",
    "imBadSndComp",
    "imNoTimecode",
    "imMissingComponent",
    "imSaveErr",
    "imDeleteErr",
    "imNotFoundErr",
    "imSetFile",
    "imIterateStreams",
    "imBadStreamIndex",
    "imCantTrim",
    "imDiskFull",
    "imDiskErr",
    "imFileShareViolation",
    "imIterateFrameSizes",
    "imMediaPending",
    "imDRMControlled",
    "imActivationFailed",
    "imFrameNotFound",
    "imBadHeader",
    "imUnsupportedCompression",
    "imFileOpenFailed",
    "imFileHasNoImportableStreams",
    "imFileReadFailed",
    "imUnsupportedAudioFormat",
    "imUnsupportedVideoBitDepth",
    "imDecompressionError",
    "imInvalidPreferences",
    "inFileNotAvailable",
    "imRequiresProtectedContent",
    "imNoCaptions",
};
const char* const kResults101[] = {"malSupports8"};
const char* const kResults255[] = {"imDelegate"};
const char* const kResults300[] = {"imCancel", "imBadFormatIndex"};
const char* const kResults400[] = {"imIsCacheable"};
const NameRun kResultNames[] = {run(0, kResults0), run(101, kResults101), run(255, kResults255),
                                run(300, kResults300), run(400, kResults400)};

// A single run from 0 to 6; aiGetFrame is 3.
const char* const kAsyncSelectors[] = {
    "aiInitiateAsyncRead",        "aiCancelAsyncRead",          "aiFlush", "aiGetFrame", "aiClose",
    "aiContinueToWaitForAsyncIO", "aiSelectEfficientRenderTime"};
const NameRun kAsyncSelectorNames[] = {run(0, kAsyncSelectors)};

const char* const kAsyncResults[] = {"aiNoError", "aiUnsupported", "aiUnknownError",
                                     "aiFrameNotFound"};
const NameRun kAsyncResultNames[] = {run(0, kAsyncResults)};

const char* const kLabels0[] = {"kPrAudioChannelLabel_Discrete"};
// Covers 100 to 119, from FrontLeft to FrontRightWide.
const char* const kLabels100[] = {
    "kPrAudioChannelLabel_FrontLeft",          "kPrAudioChannelLabel_FrontRight",
    "kPrAudioChannelLabel_FrontCenter",        "kPrAudioChannelLabel_LowFrequency",
    "kPrAudioChannelLabel_BackLeft",           "kPrAudioChannelLabel_BackRight",
    "kPrAudioChannelLabel_BackCenter",         "kPrAudioChannelLabel_FrontLeftOfCenter",
    "kPrAudioChannelLabel_FrontRightOfCenter", "kPrAudioChannelLabel_SideLeft",
    "kPrAudioChannelLabel_SideRight",          "kPrAudioChannelLabel_TopCenter",
    "kPrAudioChannelLabel_TopFrontLeft",       "kPrAudioChannelLabel_TopFrontRight",
    "kPrAudioChannelLabel_TopFrontCenter",     "kPrAudioChannelLabel_TopBackLeft",
    "kPrAudioChannelLabel_TopBackRight",       "kPrAudioChannelLabel_TopBackCenter",
    "kPrAudioChannelLabel_FrontLeftWide",      "kPrAudioChannelLabel_FrontRightWide",
};
const char* const kLabels127[] = {
    "kPrAudioChannelLabel_LeftHeight",
    "kPrAudioChannelLabel_RightHeight",
    "kPrAudioChannelLabel_RearSurroundLeft",
    "kPrAudioChannelLabel_RearSurroundRight",
    "kPrAudioChannelLabel_LFE2",
    "kPrAudioChannelLabel_LeftTotal",
    "kPrAudioChannelLabel_RightTotal",
    "kPrAudioChannelLabel_Ambisonic_W",
    "kPrAudioChannelLabel_Ambisonic_X",
    "kPrAudioChannelLabel_Ambisonic_Y",
    "kPrAudioChannelLabel_Ambisonic_Z",
};
// 120 to 126 fall between the second and third runs and get the unknown label text; the third run
// covers 127 to 137.
const NameRun kLabelNames[] = {run(0, kLabels0), run(100, kLabels100), run(127, kLabels127)};

}  // namespace

const char* GetImporterSelectorName(int selector) {
    return lookup(kSelectorNames, selector, kUnknown);
}
const char* GetImporterResultName(int result) {
    return lookup(kResultNames, result, kUnknown);
}
const char* GetAsyncSelectorName(int selector) {
    return lookup(kAsyncSelectorNames, selector, kUnknown);
}
const char* GetAsyncResultName(int result) {
    return lookup(kAsyncResultNames, result, kUnknown);
}
// The only lookup with its own unknown text.
const char* GetAudioChannelLabelName(int label) {
    return lookup(kLabelNames, label, "Unknown_Channel_Label");
}

}  // namespace premiere
