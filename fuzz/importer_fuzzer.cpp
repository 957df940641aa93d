// Fuzz target: arbitrary bytes as a file the Premiere importer is asked to
// import, driven through xImportEntry by the fake host as Premiere drives
// it: open, the file information of every stream the importer announces,
// the offered pixel formats, the analysis texts, a few frames in an offered
// format (synchronously, and through an asynchronous importer: announced,
// collected, collected unannounced, flushed), audio from each audio stream
// and its channel layout, then quiet, reopen and close. The module is
// initialised once, as the host does at its start, and serves every input.
// Any crash, memory error, leak, allocation the input cannot justify,
// misuse of the host (a frame or suite not given back, a slot the host does
// not serve) or hang is a finding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "importer/video_info.h"
#include "input_file.h"

extern "C" std::int32_t xImportEntry(std::int32_t selector, premiere::StandardParms* parms,
                                     void* param1, void* param2);

namespace {

using namespace premiere;

// Streams asked about, frames and audio blocks asked for per input: enough
// to reach every path without making big inputs slow. Frames are decoded
// only up to a size whose host frame and codec buffers stay well within the
// fuzzer's memory limit.
constexpr std::int32_t kStreamsAsked = 4;
constexpr std::uint64_t kLargestPixels = 1 << 20;
constexpr std::uint32_t kAudioFrames = 2048;
constexpr std::int32_t kDataRateBytes = 1 << 16;

// The fake host reports a plug-in's misuse as a test failure; here it is a
// finding.
class AbortOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
        std::abort();
    }
};

// The host time of a frame at the announced rate; in floating point, as a
// hostile rate may put it past 64 bits, where it is held at the limit.
std::int64_t frameTime(const FileInfoRecord& info, std::int64_t frame) {
    if (info.timeScale <= 0) return 0;
    const double ticks =
        double(frame) * double(fake_host::FakeHost::kTicksPerSecond) * info.sampleSize / info.timeScale;
    if (ticks >= 9.2e18) return INT64_MAX;
    if (ticks <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(ticks);
}

void keepOrDispose(fake_host::ImporterDriver& driver, PPixHandle frame) {
    if (frame != nullptr) driver.disposeFrame(frame);
}

void analyse(fake_host::ImporterDriver& driver) {
    std::vector<char> text(4096);
    AnalysisRecord analysis{};
    analysis.privateData = driver.importer();
    analysis.bufferSize = static_cast<std::int32_t>(text.size());
    analysis.buffer = text.data();
    driver.call(imAnalysis, nullptr, &analysis);

    AnalysisRecord rates{};
    rates.privateData = driver.importer();
    if (driver.call(imDataRateAnalysis, nullptr, &rates) != imNoErr) return;
    // Fewer bytes than asked for when the stream is long: the importer must
    // keep to the size given.
    if (rates.bufferSize > kDataRateBytes || rates.bufferSize < 0) rates.bufferSize = kDataRateBytes;
    std::vector<DataSample> samples(static_cast<std::size_t>(rates.bufferSize) / sizeof(DataSample) + 1);
    rates.buffer = samples.data();
    driver.call(imDataRateAnalysis, nullptr, &rates);
}

void importVideo(fake_host::ImporterDriver& driver, const FileInfoRecord& info) {
    const std::vector<PrPixelFormat> formats = driver.pixelFormats();
    if (formats.empty() || info.width <= 0 || info.height <= 0 ||
        std::uint64_t(info.width) * std::uint64_t(info.height) > kLargestPixels) {
        return;
    }
    const std::int64_t last = info.sampleSize > 0 ? info.duration / info.sampleSize - 1 : 0;
    const std::int64_t frames[] = {0, 1, last, last + 1, -1};
    for (std::size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
        // The formats in turn, so that decompression restarts.
        const PrPixelFormat format = formats[i % formats.size()];
        PPixHandle frame = nullptr;
        driver.getSourceVideo(frameTime(info, frames[i]), {{0, 0, format}}, &frame);
        keepOrDispose(driver, frame);
    }

    AsyncCreationRecord created{};
    if (driver.createAsync(created) != imNoErr) return;
    fake_host::AsyncDriver async(created.entry, created.asyncImporter);
    const FrameFormat first{0, 0, formats.front()};
    async.initiate(frameTime(info, 0), {first});
    async.initiate(frameTime(info, 1), {first});
    async.initiate(frameTime(info, 1), {{0, 0, formats.back()}});
    PPixHandle frame = nullptr;
    async.getFrame(frameTime(info, 1), {first}, &frame);
    keepOrDispose(driver, frame);
    frame = nullptr;
    async.getFrame(frameTime(info, last), {first}, &frame);  // never announced
    keepOrDispose(driver, frame);
    async.initiate(frameTime(info, last + 1), {first});
    async.flush();
    async.initiate(frameTime(info, 0), {first});
    async.close();  // with a request still pending
}

void importAudio(fake_host::ImporterDriver& driver, const FileInfoRecord& info) {
    if (!info.hasAudio || info.audioChannels <= 0 || info.audioChannels > 32) return;
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(info.audioChannels));
    const std::int64_t end = info.audioDuration;
    for (const std::int64_t position : {std::int64_t{0}, std::int64_t{-1}, end / 2, end - 1}) {
        driver.importAudio(position, kAudioFrames, channels);
    }
    std::vector<std::int32_t> labels;
    driver.channelLayout(labels);
}

// The suites each importer object acquires; all are released with it.
const std::pair<const char*, std::int32_t> kObjectSuites[] = {
    {"Premiere PPix Creator Suite", 1}, {"Premiere PPix Cache Suite", 6},
    {"Premiere PPix Suite", 1},         {"Premiere Time Suite", 1},
    {"Premiere Image Processing Suite", 2}, {"Premiere Audio Suite", 1}};

void expectEverythingGivenBack(const fake_host::FakeHost& host) {
    bool balanced = host.framesCreated() == host.framesDisposed();
    for (const auto& suite : kObjectSuites)
        balanced = balanced && host.acquisitions(suite.first, suite.second) ==
                                   host.releases(suite.first, suite.second);
    if (!balanced) {
        std::fprintf(stderr, "a frame or suite the importer did not give back\n");
        std::abort();
    }
}

// The host and the module, initialised once.
struct Session {
    Session() {
        ::testing::UnitTest::GetInstance()->listeners().Append(new AbortOnFailure);
        // One worker thread per codec handle: the frames here are small, and
        // starting a pool of every processor's threads for each of the
        // input's handles would cost more than all the decoding.
        VideoInfo::setCodecThreadsForTests(1);
        ImporterInfoRecord init{};
        driver.call(imInit, &init, nullptr);
    }
    ~Session() { driver.call(imShutdown, nullptr, nullptr); }
    fake_host::FakeHost host;
    fake_host::ImporterDriver driver{host, xImportEntry};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    fake_host::ImporterDriver& driver = session.driver;
    const std::u16string path = fuzz_input::writeInputFile(data, size);
    if (driver.open(path, 0) == imNoErr) {
        // Every stream the importer announces; each parse replaces the
        // state, so the video stream comes last.
        for (std::int32_t index = kStreamsAsked - 1; index >= 0; --index) {
            FileInfoRecord info{};
            const std::int32_t result = driver.getInfo(index, info);
            if (result != imNoErr && result != imIterateStreams && result != imBadStreamIndex) continue;
            importAudio(driver, info);
            if (index == 0 && info.hasVideo) {
                analyse(driver);
                importVideo(driver, info);
            }
        }
        driver.quiet();
        driver.open(path, 0);  // reopens the quieted object, parses nothing
        FileInfoRecord info{};
        if (driver.getInfo(0, info) == imNoErr && info.hasVideo) {
            PPixHandle frame = nullptr;
            const std::vector<PrPixelFormat> formats = driver.pixelFormats();
            if (!formats.empty() && std::uint64_t(info.width) * std::uint64_t(info.height) <= kLargestPixels)
                driver.getSourceVideo(0, {{0, 0, formats.front()}}, &frame);
            keepOrDispose(driver, frame);
        }
    }
    if (driver.importer() != nullptr) driver.close();
    expectEverythingGivenBack(session.host);
    return 0;
}
