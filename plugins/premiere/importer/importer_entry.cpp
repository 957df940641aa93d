// The importer's one entry point: the guard that turns every escaping
// exception into a host result, the dispatch of the selectors with the
// answers that need only a few lines, and the module's statics (log name,
// Error Suite holder).

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/importer_records.h"
#include "host/standard_parms.h"
#include "importer/async_importer.h"
#include "importer/audio_info.h"
#include "importer/importer_names.h"
#include "importer/tervolin_importer.h"
#include "importer/video_info.h"
#include "riff/fourcc.h"
#include "support/entry_export.h"
#include "support/fatal_report.h"
#include "support/format_tables.h"
#include "support/module_log.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Made first, so it goes last: "Module destroy" follows the holder's
// release line.
const ModuleLog gModuleLog("tervolin_pr_importer");

// The Error Suite for fatal reports, from imInit to imShutdown.
std::unique_ptr<HostSuite<ErrorSuite>> gErrorSuite;

// A bounded copy into a fixed text field of a host record, always
// terminated.
template <std::size_t N>
void copyTextField(char (&field)[N], const char* source) {
    // The "%s" format keeps the source from being read as a format. snprintf cuts the text to N -
    // 1 characters plus the terminator: with N = 8, "Tervolin AVI" becomes its first 7 characters.
    std::snprintf(field, N, "%s", source);
}

// The importer object a record names. Only imQuietFile and imCloseFile
// accept none; every other selector needs one, and a null object becomes a
// failure of the guard rather than a dereference.
TervolinImporter& importerOf(void* privateData) {
    if (privateData == nullptr) throw std::logic_error("importer object is NULL");
    return *static_cast<TervolinImporter*>(privateData);
}

// The logic_error reaches xImportEntry, which reports it and answers imFatal. audioOf does the
// same when no audio state was kept.
VideoInfo& videoOf(TervolinImporter& importer) {
    if (!importer.m_videoInfo) throw std::logic_error("m_videoInfo is NULL");
    return *importer.m_videoInfo;
}

AudioInfo& audioOf(TervolinImporter& importer) {
    if (!importer.m_audioInfo) throw std::logic_error("m_audioInfo is NULL");
    return *importer.m_audioInfo;
}

// Selectors that pass an index or a file type carry it in the pointer-sized parameter itself, not
// behind it.
std::intptr_t intOf(void* param) {
    return reinterpret_cast<std::intptr_t>(param);
}

// Holds the Error Suite until imShutdown and sets up the format tables before it writes the host's
// info record.
void init(StandardParms* parms, ImporterInfoRecord* info) {
    const BasicSuite* basicSuite = basicSuiteOf(parms);
    gErrorSuite = holdErrorSuite(basicSuite);
    InitFormatTables(basicSuite);
    DumpFormatTables(basicSuite);
    info->priority = 200;
    info->setFlag = 1;
}

// A single file format is offered: only index 0 is described, and any later index answers
// imBadFormatIndex, which ends the enumeration.
std::int32_t getIndFormat(std::intptr_t index, IndFormatRecord* record) {
    if (index != 0) {
        PremiereLog::print("index %u: imBadFormatIndex", static_cast<unsigned>(index));
        return imBadFormatIndex;
    }
    record->fileType = multiCharConstant("AVIV");
    record->clearedFlag = 0;
    copyTextField(record->formatName, "Tervolin AVI");
    copyTextField(record->formatShortName, "Tervolin AVI");
    copyTextField(record->extension, "avi");
    PremiereLog::print("index %u: %s", 0u, multiCharText(record->fileType).c_str());
    return imNoErr;
}

// Quiet (the parsed state stays) or close (the object goes).
std::int32_t quietOrClose(FileReference* fileRef, void* privateData, bool close) {
    auto* importer = static_cast<TervolinImporter*>(privateData);
    if (importer != nullptr) {
        importer->logFile();
        importer->closeFile();
    }
    if (fileRef != nullptr) *fileRef = kNoFileReference;
    if (close) delete importer;
    return imNoErr;
}

// The host asks for index 0, 1, 2 and so on. With three decode formats, indexes 0 to 2 each fill
// the record and index 3 answers imBadFormatIndex.
std::int32_t getIndPixelFormat(std::uintptr_t index, IndPixelFormatRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    importer.logFile();
    const std::vector<FormatInfo>& formats = videoOf(importer).decodeFormats();
    if (index >= formats.size()) return imBadFormatIndex;
    const PrPixelFormat format = formats[index].pixelFormat;
    record->outPixelFormat = format;
    PremiereLog::print("Adding pixel format: %s [%s]", GetPixelFormatName(format),
                       fourccToString(static_cast<std::uint32_t>(format)).c_str());
    return imNoErr;
}

std::int32_t getInfo(FileInfoRecord* info) {
    TervolinImporter& importer = importerOf(info->privateData);
    importer.logFile();
    const std::int32_t streamIdx = info->streamIdx;
    PremiereLog::print("fileInfoRec8P->streamIdx: %d", streamIdx);
    const std::int32_t result = importer.parseStreams(streamIdx);
    // imIterateStreams and imBadStreamIndex still fill the record. For a bad index parseStreams
    // has built neither state, so the record reports no video and no audio.
    if (result != imNoErr && result != imIterateStreams && result != imBadStreamIndex) {
        return result;
    }
    importer.m_importerId = info->importerId;
    importer.getSuites();
    info->accessModes = 4;
    info->hasDataRate = 1;
    info->hasVideo = importer.m_videoInfo ? 1 : 0;
    if (importer.m_videoInfo) importer.m_videoInfo->describeTo(*info);
    info->hasAudio = importer.m_audioInfo ? 1 : 0;
    if (importer.m_audioInfo) importer.m_audioInfo->fillAudioInfo(*info);
    return result;
}

std::int32_t dataRateAnalysis(AnalysisRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    importer.logFile();
    PremiereLog::print("buffersize: %d", record->bufferSize);
    const VideoInfo& video = videoOf(importer);
    const std::uint64_t frames = video.numFrames();
    // With no buffer the host is only asking for a size: the frame count times the sample size,
    // capped at the largest int32 so the cast cannot wrap.
    if (record->buffer == nullptr) {
        const std::uint64_t bytes = frames * sizeof(DataSample);
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        record->bufferSize = static_cast<std::int32_t>(bytes < kMax ? bytes : kMax);
        return imNoErr;
    }
    // Never more entries than the host's buffer holds.
    const std::uint64_t room =
        record->bufferSize > 0 ? std::uint64_t(record->bufferSize) / sizeof(DataSample) : 0;
    // A zero or negative buffer size gives room 0, so nothing is written. A buffer of 2.5 samples'
    // size holds 2.
    const std::uint64_t count = frames < room ? frames : room;
    const std::vector<AviChunkEntry>& chunks = video.chunks();
    auto* out = static_cast<unsigned char*>(record->buffer);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each sample joins the key-frame flag with the frame rate's denominator and carries the
        // size of that frame's chunk.
        const DataSample sample{
            kDataSampleKeyFrame | static_cast<std::uint32_t>(video.fpsDenominator()),
            chunks[i].size};
        // Copied byte by byte, so the host's buffer needs no alignment suited to DataSample.
        std::memcpy(out + i * sizeof sample, &sample, sizeof sample);
    }
    record->baseRate = 0;
    return imNoErr;
}

std::int32_t analysis(AnalysisRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    importer.logFile();
    PremiereLog::print("buffersize: %d", record->bufferSize);
    const std::string text = importer.analysisText();
    // Cut to the host's buffer, always terminated; nothing into none.
    if (record->buffer != nullptr && record->bufferSize > 0) {
        // Example: with bufferSize 10 and a 25-character text, the first 9 characters are written
        // and the tenth byte is the terminator.
        std::snprintf(static_cast<char*>(record->buffer), std::size_t(record->bufferSize), "%s",
                      text.c_str());
    }
    return imNoErr;
}

std::int32_t importAudio(ImportAudioRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    importer.logFile();
    // If no audio state was kept (a lone unusable audio stream beside the video), audioOf throws
    // and the host receives imFatal.
    return audioOf(importer).importAudio(*record);
}

std::int32_t channelLayout(ChannelLayoutRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    importer.logFile();
    AudioInfo& audio = audioOf(importer);
    // An audio state kept only as a silent substitute has no layout to give.
    if (!audio.valid()) return imUnsupported;
    audio.writeChannelLayout(*record);
    return imNoErr;
}

std::int32_t createAsyncImporter(StandardParms* parms, AsyncCreationRecord* record) {
    TervolinImporter& importer = importerOf(record->privateData);
    // The unique_ptr deletes the async importer if open fails or throws. Only on success does
    // release hand it to the host, together with the async entry point.
    auto async = std::make_unique<TervolinAsyncImporter>(parms);
    const std::int32_t result =
        async->open(importer.m_filePath, importer.m_streamIndex, importer.m_accessMode);
    if (result == imNoErr) {
        record->entry = xAsyncImportEntry;
        record->asyncImporter = async.release();
    }
    return result;
}

std::int32_t getSubTypeNames(StandardParms* parms, std::intptr_t fileType, void* param2) {
    PremiereLog::print("filetype: %s", multiCharText(static_cast<std::int32_t>(fileType)).c_str());
    const std::vector<SubTypeInfo>& rows = subTypeInfos();
    char* block = nullptr;
    // Every link of the host's memory function chain is checked. A missing link, or a failed
    // allocation, answers imMemErr before anything is written.
    if (parms != nullptr && parms->functions != nullptr && parms->functions->memory != nullptr &&
        parms->functions->memory->allocate != nullptr) {
        block = parms->functions->memory->allocate(
            static_cast<std::int32_t>(rows.size() * sizeof(SubTypeDescription)));
    }
    if (block == nullptr) return imMemErr;
    // param2 points at a pointer slot, and memcpy stores the block's address there with no
    // assumption about the slot's alignment.
    std::memcpy(param2, &block, sizeof block);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Zero-initialised, so bytes the name copy leaves untouched are zero rather than
        // indeterminate.
        SubTypeDescription description{};
        description.subType = rows[i].subType;
        copyUtf16(rows[i].subTypeName, description.name);
        std::memcpy(block + i * sizeof description, &description, sizeof description);
        PremiereLog::print("Adding subtype: '%s' : '%s'", multiCharText(rows[i].subType).c_str(),
                           toUtf8(rows[i].subTypeName).c_str());
    }
    return imNoErr;
}

std::int32_t handleSelector(std::int32_t selector, StandardParms* parms, void* param1,
                            void* param2) {
    // Most selectors bring their record in param2. imInit and imCreateAsyncImporter bring it in
    // param1, the quiet, close and open selectors pass the file reference there, and the index and
    // file-type selectors carry a number there.
    switch (selector) {
        case imInit:
            init(parms, static_cast<ImporterInfoRecord*>(param1));
            return imNoErr;
        case imShutdown:
            // Releases the Error Suite acquired at imInit; a fatal report after this point is
            // given a null suite.
            gErrorSuite.reset();
            return imNoErr;
        case imQuietFile:
            return quietOrClose(static_cast<FileReference*>(param1), param2, false);
        case imCloseFile:
            return quietOrClose(static_cast<FileReference*>(param1), param2, true);
        case imAnalysis:
            return analysis(static_cast<AnalysisRecord*>(param2));
        case imImportAudio7:
            return importAudio(static_cast<ImportAudioRecord*>(param2));
        case imGetAudioChannelLayout:
            return channelLayout(static_cast<ChannelLayoutRecord*>(param2));
        case imDataRateAnalysis:
            return dataRateAnalysis(static_cast<AnalysisRecord*>(param2));
        case imGetIndFormat:
            return getIndFormat(intOf(param1), static_cast<IndFormatRecord*>(param2));
        case imGetIndPixelFormat:
            return getIndPixelFormat(static_cast<std::uintptr_t>(intOf(param1)),
                                     static_cast<IndPixelFormatRecord*>(param2));
        case imGetSupports8:
            return malSupports8;
        case imGetInfo8:
            return getInfo(static_cast<FileInfoRecord*>(param2));
        case imOpenFile8:
            return TervolinImporter::openFile8(parms, static_cast<FileReference*>(param1),
                                               static_cast<FileOpenRecord*>(param2));
        case imGetSourceVideo: {
            auto* record = static_cast<SourceVideoRecord*>(param2);
            return VideoInfo::getSourceVideo(importerOf(record->privateData), *record);
        }
        case imCreateAsyncImporter:
            return createAsyncImporter(parms, static_cast<AsyncCreationRecord*>(param1));
        case imGetSubTypeNames:
            return getSubTypeNames(parms, intOf(param1), param2);
        // Every selector not listed answers imUnsupported, including ones the name table knows,
        // such as imGetPrefs8.
        default:
            return imUnsupported;
    }
}

// Logs a separator and the selector's name before handling, and the result's name after. When the
// handler throws, no result line is written.
std::int32_t dispatch(std::int32_t selector, StandardParms* parms, void* param1, void* param2) {
    readLogSwitchOnce();
    PremiereLog::print("----------------------");
    PremiereLog::print("[%s] (%d)", GetImporterSelectorName(selector), selector);
    const std::int32_t result = handleSelector(selector, parms, param1, param2);
    PremiereLog::print("    [%s] (%d)", GetImporterResultName(result), result);
    return result;
}

// Declared noexcept: an exception thrown here ends the process through std::terminate instead of
// crossing the C entry point.
void fatal(std::int32_t selector, const char* what) noexcept {
    reportFatal(gErrorSuite.get(), "TervolinImporter: Internal error",
                GetImporterSelectorName(selector), selector, what);
}

}  // namespace
}  // namespace premiere

extern "C" TERVOLIN_EXPORTED std::int32_t xImportEntry(std::int32_t selector,
                                                       premiere::StandardParms* parms, void* param1,
                                                       void* param2) {
    // No exception crosses this C boundary: each std::exception is reported with its message,
    // anything else as "unknown exception", and both cases answer imFatal.
    try {
        return premiere::dispatch(selector, parms, param1, param2);
    } catch (const std::exception& error) {
        premiere::fatal(selector, error.what());
    } catch (...) {
        premiere::fatal(selector, "unknown exception");
    }
    return premiere::imFatal;
}
