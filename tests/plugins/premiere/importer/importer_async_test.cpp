// The asynchronous importer as a host drives it from several threads:
// frames announced and collected in any order, with duplicates, on demand,
// flushed while their tasks run, and closed with requests pending.

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "importer/importer_module.h"

namespace importer_test {
namespace {

using namespace premiere;

constexpr std::int64_t kTicksPerFrame = fake_host::FakeHost::kTicksPerSecond / 25;

class AsyncImport : public ImporterTest {
protected:
    // The file opened and parsed for `streamIndex`, and its asynchronous
    // importer.
    fake_host::AsyncDriver create(const VideoFile& recipe, std::int32_t streamIndex = 0) {
        const std::u16string path = writeFile(recipe, &written_);
        EXPECT_EQ(driver_.open(path, streamIndex), imNoErr);
        FileInfoRecord info{};
        driver_.getInfo(streamIndex, info);
        AsyncCreationRecord record{};
        EXPECT_EQ(driver_.createAsync(record), imNoErr);
        EXPECT_NE(record.entry, nullptr);
        return fake_host::AsyncDriver(record.entry, record.asyncImporter);
    }

    // Collects frame `index` as `format` and checks its pixels.
    void collect(fake_host::AsyncDriver& async, std::uint32_t index, PrPixelFormat format,
                 const VideoFile& recipe) {
        PPixHandle frame = nullptr;
        ASSERT_EQ(async.getFrame(index * kTicksPerFrame, {{0, 0, format}}, &frame), aiNoError);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->format, format);
        const Bytes pixels(frame->pixels.begin(), frame->pixels.end());
        const std::int32_t rowBytes = frame->rowBytes;
        driver_.disposeFrame(frame);
        EXPECT_EQ(pixels, expectedFrame(written_, recipe, index, format, rowBytes)) << index;
    }

    Written written_;
};

TEST_F(AsyncImport, ThreadsAnnounceAndCollectInAnyOrder) {
    VideoFile recipe;
    recipe.frames = 6;
    fake_host::AsyncDriver async = create(recipe);
    const PrPixelFormat formats[] = {pixelFormatCode("bgra"), pixelFormatCode("argb")};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            // Every frame twice, shuffled; each thread its own format.
            std::vector<std::uint32_t> order;
            for (std::uint32_t f = 0; f < recipe.frames; ++f)
                order.insert(order.end(), {f, f});
            std::mt19937 random(t);
            std::shuffle(order.begin(), order.end(), random);
            const PrPixelFormat format = formats[t % 2];
            for (std::uint32_t f : order)
                EXPECT_EQ(async.initiate(f * kTicksPerFrame, {{0, 0, format}}), aiNoError);
            std::shuffle(order.begin(), order.end(), random);
            // Collect half of them; the other half stays for the close.
            for (std::size_t i = 0; i < order.size() / 2; ++i)
                collect(async, order[i], format, recipe);
            // In the other format: another thread's request, or on demand.
            collect(async, order[0], formats[(t + 1) % 2], recipe);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(async.close(), aiNoError);
    EXPECT_EQ(host_.framesCreated(), host_.framesDisposed());
}

TEST_F(AsyncImport, AnotherFormatIsNotHandedOut) {
    VideoFile recipe;
    fake_host::AsyncDriver async = create(recipe);
    ASSERT_EQ(async.initiate(1 * kTicksPerFrame, {{0, 0, pixelFormatCode("bgra")}}), aiNoError);
    collect(async, 1, pixelFormatCode("argb"), recipe);
    collect(async, 1, pixelFormatCode("bgra"), recipe);
    EXPECT_EQ(async.close(), aiNoError);
}

TEST_F(AsyncImport, FlushWaitsForTasksAndDisposesOfTheirFrames) {
    VideoFile recipe;
    recipe.frames = 8;
    fake_host::AsyncDriver async = create(recipe);
    for (std::uint32_t f = 0; f < recipe.frames; ++f)
        ASSERT_EQ(async.initiate(f * kTicksPerFrame, {{0, 0, pixelFormatCode("bgra")}}), aiNoError);
    EXPECT_EQ(async.flush(), aiNoError);
    // Every task has finished: each frame was made and disposed of.
    EXPECT_EQ(host_.framesCreated(), 8);
    EXPECT_EQ(host_.framesDisposed(), 8);
    // Nothing announced is left: collecting decodes on demand.
    collect(async, 3, pixelFormatCode("bgra"), recipe);
    EXPECT_EQ(async.close(), aiNoError);
}

TEST_F(AsyncImport, Results) {
    VideoFile recipe;
    recipe.frames = 2;
    fake_host::AsyncDriver async = create(recipe);
    const std::int32_t unsupported[] = {aiCancelAsyncRead, aiContinueToWaitForAsyncIO,
                                        aiSelectEfficientRenderTime, 7};
    for (std::int32_t selector : unsupported) {
        EXPECT_EQ(async.call(selector, nullptr), aiUnsupported) << selector;
    }
    EXPECT_EQ(async.call(aiClose, nullptr), aiNoError);
    EXPECT_EQ(async.call(aiFlush, nullptr), imFatal);
    const PrPixelFormat bgra = pixelFormatCode("bgra");
    PPixHandle frame = nullptr;
    // A failing request: past the end, in another size.
    EXPECT_EQ(async.getFrame(2 * kTicksPerFrame, {{0, 0, bgra}}, &frame), aiUnknownError);
    EXPECT_EQ(async.getFrame(0, {{16, 16, bgra}}, &frame), aiUnknownError);
    EXPECT_EQ(frame, nullptr);
    // Nowhere to put the frame: it is disposed of.
    EXPECT_EQ(async.getFrame(0, {{0, 0, bgra}}, nullptr), aiUnknownError);
    // A format the library refuses: the frame made for it beside the decode
    // goes with the request.
    EXPECT_EQ(async.getFrame(0, {{0, 0, pixelFormatCode("v210")}}, &frame), aiUnknownError);
    EXPECT_EQ(frame, nullptr);
    // An exception inside the task reaches the guard.
    EXPECT_EQ(async.getFrame(0, {{0, 0, pixelFormatCode("raww")}}, &frame), imFatal);
    EXPECT_EQ(async.close(), aiNoError);
    EXPECT_EQ(host_.framesCreated(), host_.framesDisposed());
}

TEST_F(AsyncImport, WithoutVideoState) {
    VideoFile recipe;
    recipe.audioStreams = 2;
    fake_host::AsyncDriver async = create(recipe, 1);
    EXPECT_EQ(async.initiate(0, {{0, 0, pixelFormatCode("bgra")}}), imFatal);
    EXPECT_EQ(async.flush(), imFatal);
    EXPECT_EQ(async.close(), aiNoError);
}

}  // namespace
}  // namespace importer_test
