// The render loop from inside: stream rates, and output files that fail
// or stall at chosen writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "avi/avi_reader.h"
#include "harness/render_host.h"
#include "host/result_codes.h"
#include "module_tables.h"
#include "plugins/common/support/file_doubles.h"
#include "render/render_loop.h"
#include "render/render_templates.h"

namespace {

using namespace vegas_harness;
using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;

// Rates the stream header gets for a frame rate: 12.5 becomes 12500/1000, reduced to 25/2, while
// 23.976 and the other 1001 rates map to /1001.
TEST(RenderRates, RateAndScale) {
    const struct {
        double frameRate;
        std::uint32_t rate, scale;
    } cases[] = {
        {30000.0 / 1001, 30000, 1001},
        {29.97002997, 30000, 1001},
        {25.0, 25, 1},
        {23.976, 24000, 1001},
        {12.5, 25, 2},
        {59.94, 60000, 1001},
        {14.985, 15000, 1001},
        {50.0, 50, 1},
        {0.0001, 0, 1},
        {1e300, 858993459, 200},  // saturated to 2^32 - 1 thousandths, then reduced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameRate);
        const vegas::RateAndScale got = vegas::rateAndScale(c.frameRate);
        EXPECT_EQ(got.rate, c.rate);
        EXPECT_EQ(got.scale, c.scale);
    }
}

// A render of the 8-bit RGB template with 48 kHz audio into `file`,
// which the loop borrows through a forwarding double.
class RenderOutput : public ::testing::Test {
protected:
    void SetUp() override {
        const vegas::ModuleTables& tables = vegas::builtModuleTables();
        tables_ = &tables.formatTables();
        ASSERT_GE(tables.templates().size(), 2u);
        // The record is a filled copy of the second template, and TearDown frees it with
        // std::free.
        templ_ = vegas::fillTemplate(tables.templates()[1], 1, *tables_);
        ASSERT_NE(templ_, nullptr);
    }
    void TearDown() override { std::free(templ_); }

    HRESULT render(fileio::File& file, VideoRenderHost& video, AudioRenderHost& audio) {
        vegas::SfReadStreams streams;
        streams.Set(0, &video);
        streams.Set(1, &audio);
        // The path is never opened, because openOutput below ignores it.
        vegas::RenderRequest request{&streams, templ_, u"ignored", nullptr, tables_};
        // Each render gets a new FaultFile that forwards to the test's file, so the loop owns the
        // wrapper while the test keeps the file for counting and inspection.
        request.openOutput = [&file](const std::u16string&) {
            return std::make_unique<FaultFile>(file);
        };
        return vegas::renderResult(request);
    }

    // A small frame keeps each of the many renders quick.
    static VideoRecipe smallVideo(std::int64_t frames) {
        VideoRecipe recipe;
        recipe.width = 32;
        recipe.height = 16;
        recipe.frames = frames;
        return recipe;
    }

    const vegas::FormatTables* tables_ = nullptr;
    vegas::SfTemplateRecord* templ_ = nullptr;
};

// Any failed write, whether of the headers, a chunk, an index or a rewrite
// at the end, is the output error; every lent frame is given back.
TEST_F(RenderOutput, EveryFailedWriteIsTheOutputError) {
    std::uint64_t writes = 0;
    std::uint64_t rewrites = 0;
    {
        MemoryFile memory;
        FaultFile counter(memory);
        VideoRenderHost video(smallVideo(40));
        AudioRenderHost audio(96000);
        // A clean run counts the plain writes and positioned rewrites, which place the cases
        // below.
        ASSERT_EQ(render(counter, video, audio), S_OK);
        writes = counter.calls(FaultOp::write);
        rewrites = counter.calls(FaultOp::writeAt);
        // More than four writes and more than one rewrite keep the first, second, middle and last
        // cases apart.
        ASSERT_GT(writes, 4u);
        ASSERT_GT(rewrites, 1u);
    }
    const struct {
        FaultOp op;
        std::uint64_t nth;
    } cases[] = {
        {FaultOp::write, 1},          {FaultOp::write, 2},      {FaultOp::write, writes / 2},
        {FaultOp::write, writes - 1}, {FaultOp::write, writes}, {FaultOp::writeAt, 1},
        {FaultOp::writeAt, rewrites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.op == FaultOp::write ? "write " : "writeAt ") << c.nth);
        MemoryFile memory;
        FaultFile faulty(memory);
        // The nth call of the chosen operation fails, while the calls before it go through.
        faulty.inject(Fault{c.op, c.nth, -1, 0, false});
        VideoRenderHost video(smallVideo(40));
        AudioRenderHost audio(96000);
        // Wherever the failure falls, the result is kErrorOutputFile.
        EXPECT_EQ(render(faulty, video, audio), vegas::kErrorOutputFile);
        EXPECT_TRUE(faulty.fired());
        // Every frame the host lent has been given back, and only the host's own reference is
        // left.
        EXPECT_EQ(video.released(), video.lent());
        EXPECT_EQ(video.references(), 1u);
    }
}

// Slow writes change nothing: the chunks are in the order they were made.
TEST_F(RenderOutput, SlowWritesKeepTheChunkOrder) {
    MemoryFile memory;
    FaultFile slow(memory);
    // Each write is held back by 300 µs while the rest of the render goes on.
    slow.setWriteDelay(std::chrono::microseconds(300));
    VideoRenderHost video(smallVideo(35));
    AudioRenderHost audio(96000);
    ASSERT_EQ(render(slow, video, audio), S_OK);

    // The same memory the render wrote is parsed from its start.
    memory.seek(0);
    AviReader reader;
    ASSERT_TRUE(reader.parse(memory, false)) << reader.errorText();
    std::string order;
    for (const AviIndexEntry& entry : reader.idx1()) {
        // Only video chunk ids end in 'c', so the fourth character of the id tells video from
        // audio.
        order += static_cast<char>(entry.ckid >> 24 == 'c' ? 'v' : 'a');
    }
    // 35 frames and two seconds of 48 kHz audio give an audio chunk, 25 frames, a second audio
    // chunk, then the last 10 frames.
    EXPECT_EQ(order, "av" + std::string(24, 'v') + "av" + std::string(9, 'v'));
}

}  // namespace
