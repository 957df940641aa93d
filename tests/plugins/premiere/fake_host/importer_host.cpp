/*
 * Drives an importer module's entry point the way a host would. Each ImporterDriver method fills
 * the record for one selector, passes it through call together with the host's standard
 * parameters, and reads the answers back. The importer's private-data pointer is held in importer_
 * from open onward, is placed in every later record, and is cleared by close. fileRef_ is passed
 * by address so the module can set it in imOpenFile8 and see it again in imQuietFile and
 * imCloseFile. AsyncDriver shares the sourceVideo helper with getSourceVideo, and disposeFrame
 * hands frames back through the PPix suite of the fake host.
 */
#include "fake_host/importer_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace fake_host {

using namespace premiere;

std::int32_t ImporterDriver::call(std::int32_t selector, void* param1, void* param2) {
    // Every selector goes through here, so the module always receives the same host StandardParms,
    // with param1 and param2 passed through untouched.
    return entry_(selector, host_.standardParms(), param1, param2);
}

std::int32_t ImporterDriver::open(const std::u16string& path, std::int32_t streamIndex,
                                  std::int32_t accessMode) {
    FileOpenRecord record{};
    record.path = path.c_str();
    // privateData starts as whatever the driver already holds, which is null before the first
    // open. It is read back after the call, so an importer the module creates in imOpenFile8 is
    // kept for later selectors.
    record.privateData = importer_;
    record.accessMode = accessMode;
    record.streamIndex = streamIndex;
    // fileRef_ is passed by address so the module can write the reference of the file it opens.
    const std::int32_t result = call(imOpenFile8, &fileRef_, &record);
    // This is read back whatever the result, so a failing open that still set privateData leaves
    // that value in importer_.
    importer_ = record.privateData;
    return result;
}

std::int32_t ImporterDriver::getInfo(std::int32_t streamIndex, FileInfoRecord& info) {
    info.privateData = importer_;
    info.streamIdx = streamIndex;
    return call(imGetInfo8, nullptr, &info);
}

std::vector<std::int32_t> ImporterDriver::iterateStreams() {
    std::vector<std::int32_t> results;
    // Asks stream 0, 1, 2, … and keeps every result, stopping after the first one that is not
    // imIterateStreams and including it. For example, answers imIterateStreams, imIterateStreams,
    // imNoErr give three entries.
    for (std::int32_t index = 0;; ++index) {
        FileInfoRecord info{};
        results.push_back(getInfo(index, info));
        if (results.back() != imIterateStreams) return results;
    }
}

std::vector<PrPixelFormat> ImporterDriver::pixelFormats() {
    std::vector<PrPixelFormat> formats;
    // The index reaches the module as param1 through the intptr_t overload of call, cast to a
    // pointer. Any result other than imNoErr ends the list and is expected to be imBadFormatIndex;
    // the formats gathered so far are returned either way.
    for (std::intptr_t index = 0;; ++index) {
        IndPixelFormatRecord record{};
        record.privateData = importer_;
        const std::int32_t result = call(imGetIndPixelFormat, index, &record);
        if (result != imNoErr) {
            EXPECT_EQ(result, imBadFormatIndex);
            return formats;
        }
        formats.push_back(record.outPixelFormat);
    }
}

std::int32_t ImporterDriver::importAudio(std::int64_t position, std::uint32_t frames,
                                         std::vector<std::vector<float>>& channels, float fill) {
    std::vector<float*> arrays;
    // Each channel is resized to frames and filled, so any sample the importer leaves unwritten
    // keeps the fill value and shows up in a test. arrays points into the channels' storage, which
    // this method no longer resizes after this loop.
    for (std::vector<float>& channel : channels) {
        channel.assign(frames, fill);
        arrays.push_back(channel.data());
    }
    ImportAudioRecord record{};
    record.position = position;
    // size counts sample frames per channel, matching the length each channel was just given.
    record.size = frames;
    record.buffer = arrays.data();
    record.privateData = importer_;
    return call(imImportAudio7, nullptr, &record);
}

std::int32_t ImporterDriver::channelLayout(std::vector<std::int32_t>& labels) {
    ChannelLayoutRecord record{};
    record.privateData = importer_;
    // Prefilling with -1 lets tests tell which labels the importer wrote. labels receives every
    // slot of the fixed array, written or not.
    std::fill(std::begin(record.channelLabels), std::end(record.channelLabels), -1);
    const std::int32_t result = call(imGetAudioChannelLayout, nullptr, &record);
    labels.assign(std::begin(record.channelLabels), std::end(record.channelLabels));
    return result;
}

std::int32_t ImporterDriver::quiet() {
    // imQuietFile and imCloseFile take importer_ itself as param2 rather than a record.
    return call(imQuietFile, &fileRef_, importer_);
}

std::int32_t ImporterDriver::close() {
    const std::int32_t result = call(imCloseFile, &fileRef_, importer_);
    // importer_ is cleared whatever the result, so a later open starts with null privateData.
    // fileRef_ keeps its value.
    importer_ = nullptr;
    return result;
}

std::int32_t ImporterDriver::createAsync(AsyncCreationRecord& record) {
    // Only privateData is set here; the caller reads the module's answers from record after the
    // call.
    record.privateData = importer_;
    return call(imCreateAsyncImporter, &record, nullptr);
}

namespace {
SourceVideoRecord sourceVideo(void* importer, std::int64_t frameTime,
                              const std::vector<FrameFormat>& formats, PPixHandle* outFrame) {
    SourceVideoRecord record{};
    record.privateData = importer;
    record.inFrameTime = frameTime;
    // An empty format list is passed as a null pointer with a count of zero.
    record.inFrameFormats = formats.empty() ? nullptr : formats.data();
    record.inNumFrameFormats = static_cast<std::int32_t>(formats.size());
    record.outFrame = outFrame;
    return record;
}
}  // namespace

std::int32_t AsyncDriver::initiate(std::int64_t frameTime, std::vector<FrameFormat> formats) {
    AsyncReadRecord record{};
    record.asyncImporter = importer_;
    // The embedded source-video record carries null privateData, because the async object is named
    // by asyncImporter instead. formats is a by-value parameter, so the pointer inside the record
    // is valid only during this call.
    record.sourceVideo = sourceVideo(nullptr, frameTime, formats, nullptr);
    return call(aiInitiateAsyncRead, &record);
}

std::int32_t AsyncDriver::getFrame(std::int64_t frameTime, std::vector<FrameFormat> formats,
                                   PPixHandle* outFrame) {
    // Unlike initiate, getFrame names the async importer object in the record's privateData.
    SourceVideoRecord record = sourceVideo(importer_, frameTime, formats, outFrame);
    return call(aiGetFrame, &record);
}

std::int32_t ImporterDriver::getSourceVideo(std::int64_t frameTime,
                                            std::vector<FrameFormat> formats,
                                            PPixHandle* outFrame) {
    SourceVideoRecord record = sourceVideo(importer_, frameTime, formats, outFrame);
    return call(imGetSourceVideo, nullptr, &record);
}

void ImporterDriver::disposeFrame(PPixHandle frame) {
    const void* suite = nullptr;
    BasicSuite* basic = host_.basicSuite();
    // ASSERT_EQ in a void function returns early on failure, so dispose is skipped and nothing is
    // released.
    ASSERT_EQ(basic->acquireSuite(PPixSuite::kName, PPixSuite::kVersion, &suite), kHostOk);
    static_cast<const PPixSuite*>(suite)->dispose(frame);
    // The acquire is paired with a release, so the fake host's acquisition and release counts stay
    // balanced.
    basic->releaseSuite(PPixSuite::kName, PPixSuite::kVersion);
}

}  // namespace fake_host
