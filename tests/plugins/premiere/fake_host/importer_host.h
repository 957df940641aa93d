#pragma once
// The host's side of the importer: builds the records of each selector and
// calls the module's xImportEntry in the host's order (imInit,
// imGetIndFormat, imOpenFile8, imGetInfo8 per stream index while it answers
// 18, imGetIndPixelFormat until 301, imGetSourceVideo, imQuietFile /
// imCloseFile, imShutdown). Frames the importer hands out belong to the
// driver's caller, who disposes of them through disposeFrame.

#include <cstdint>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "host/importer_records.h"

namespace fake_host {

using ImportEntry = std::int32_t (*)(std::int32_t selector, premiere::StandardParms* parms,
                                     void* param1, void* param2);

class ImporterDriver {
public:
    ImporterDriver(FakeHost& host, ImportEntry entry) : host_(host), entry_(entry) {}

    std::int32_t call(std::int32_t selector, void* param1, void* param2);
    std::int32_t call(std::int32_t selector, std::intptr_t param1, void* param2) {
        return call(selector, reinterpret_cast<void*>(param1), param2);
    }

    // The file's selectors; the importer object and file reference are kept
    // between them as the host keeps them.
    std::int32_t open(const std::u16string& path, std::int32_t streamIndex,
                      std::int32_t accessMode = 0);
    std::int32_t getInfo(std::int32_t streamIndex, premiere::FileInfoRecord& info);
    // The results of imGetInfo8 for stream 0, 1, ... while they are 18.
    std::vector<std::int32_t> iterateStreams();
    // imGetIndPixelFormat from index 0 until it answers 301.
    std::vector<premiere::PrPixelFormat> pixelFormats();
    std::int32_t getSourceVideo(std::int64_t frameTime, std::vector<premiere::FrameFormat> formats,
                                premiere::PPixHandle* outFrame);
    // imImportAudio7 into `channels` float arrays of `frames` samples, set
    // to `fill` first.
    std::int32_t importAudio(std::int64_t position, std::uint32_t frames,
                             std::vector<std::vector<float>>& channels, float fill = 0.5f);
    // imGetAudioChannelLayout; labels the importer leaves stay -1.
    std::int32_t channelLayout(std::vector<std::int32_t>& labels);
    std::int32_t quiet();
    std::int32_t close();

    // imCreateAsyncImporter for the open file.
    std::int32_t createAsync(premiere::AsyncCreationRecord& record);

    void disposeFrame(premiere::PPixHandle frame);

    void* importer() const { return importer_; }
    premiere::FileReference fileReference() const { return fileRef_; }

private:
    FakeHost& host_;
    ImportEntry entry_;
    void* importer_ = nullptr;
    premiere::FileReference fileRef_ = premiere::kNoFileReference;
};

// The host's side of an asynchronous importer: its entry and object as
// imCreateAsyncImporter gave them. Every call may come from any thread.
class AsyncDriver {
public:
    AsyncDriver(premiere::AsyncEntry entry, void* importer) : entry_(entry), importer_(importer) {}

    std::int32_t call(std::int32_t selector, void* param) { return entry_(selector, param); }
    std::int32_t initiate(std::int64_t frameTime, std::vector<premiere::FrameFormat> formats);
    std::int32_t getFrame(std::int64_t frameTime, std::vector<premiere::FrameFormat> formats,
                          premiere::PPixHandle* outFrame);
    std::int32_t flush() { return call(premiere::aiFlush, importer_); }
    std::int32_t close() { return call(premiere::aiClose, importer_); }

private:
    premiere::AsyncEntry entry_;
    void* importer_;
};

}  // namespace fake_host
