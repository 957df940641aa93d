// Files our writer made, then damaged: every one answers with a result and
// never reads or allocates beyond what the file holds.

#include <algorithm>

#include "importer/importer_module.h"

namespace importer_test {
namespace {

using namespace premiere;

// The first standard-index entry of the video stream: offset, then size.
std::size_t videoIndexEntry(const Bytes& bytes, std::size_t entry) {
    const std::size_t index = find(bytes, "ix00");
    EXPECT_NE(index, std::string::npos);
    return index + 8 + 24 + 8 * entry;
}

struct HostileCase {
    const char* name;
    VideoFile recipe;
    // Damage done to the written bytes.
    void (*patch)(Bytes&);
    std::int32_t infoResult;
    // Frame 1 asked for as bgra (when the parse succeeded).
    std::int32_t frameResult;
};

void noPatch(Bytes&) {}

VideoFile withRate(std::uint32_t rate, std::uint32_t scale) {
    VideoFile recipe;
    recipe.rate = rate;
    recipe.scale = scale;
    return recipe;
}

VideoFile withHeader(Bytes header) {
    VideoFile recipe;
    recipe.streamHeader = std::move(header);
    return recipe;
}

VideoFile withoutHeader() {
    VideoFile recipe;
    recipe.withoutStreamHeader = true;
    return recipe;
}

TEST_F(ImporterTest, HostileFiles) {
    const HostileCase cases[] = {
        {"rate 0", withRate(0, 1), noPatch, imNoErr, imNoErr},
        {"scale 0", withRate(25, 0), noPatch, imNoErr, imNoErr},
        {"rate 2^32-1", withRate(0xFFFFFFFFu, 1), noPatch, imNoErr, imNoErr},
        {"scale 2^32-1", withRate(25, 0xFFFFFFFFu), noPatch, imNoErr, imNoErr},
        {"no stream header", withoutHeader(), noPatch, imBadFile, 0},
        {"stream header of zeros", withHeader(Bytes(32, 0)), noPatch, imBadFile, 0},
        {"short stream header", withHeader(Bytes(5, 'T')), noPatch, imBadFile, 0},
        {"huge chunk size", VideoFile{},
         [](Bytes& b) { put32(b, videoIndexEntry(b, 1) + 4, 0x7FFFFFF0u); }, imNoErr,
         imFileReadFailed},
        {"chunk offset past the end", VideoFile{},
         [](Bytes& b) { put32(b, videoIndexEntry(b, 1), 0xFFFFFF00u); }, imNoErr, imFileReadFailed},
        {"frame whose header copy is damaged", VideoFile{},
         [](Bytes& b) {
             // The second 'TRVN' is frame 0's copy of the stream header,
             // the third frame 1's.
             const std::size_t first = find(b, "TRVN");
             const std::size_t second = find(b, "TRVN", first + 1);
             const std::size_t third = find(b, "TRVN", second + 1);
             b.at(third) = 'X';
         },
         imNoErr, imBadCompression},
        {"truncated inside the frames", VideoFile{}, [](Bytes& b) { b.resize(b.size() * 3 / 5); },
         imNoErr, imFrameNotFound},
        {"truncated behind the headers", VideoFile{}, [](Bytes& b) { b.resize(300); }, imNoErr,
         imFrameNotFound},
        {"truncated in the main header", VideoFile{}, [](Bytes& b) { b.resize(40); }, imBadFile, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = writeFile(c.recipe);
        Bytes bytes = readBytes(utf8(path));
        c.patch(bytes);
        writeBytes(utf8(path), bytes);

        ASSERT_EQ(driver_.open(path, 0), imNoErr);
        FileInfoRecord info{};
        const std::size_t from = logSize();
        ASSERT_EQ(driver_.getInfo(0, info), c.infoResult);
        if (c.infoResult == imNoErr) {
            const bool invalidRate = c.recipe.rate == 0 || c.recipe.scale == 0 ||
                                     c.recipe.rate == 0xFFFFFFFFu || c.recipe.scale == 0xFFFFFFFFu;
            if (invalidRate) {
                EXPECT_EQ(+info.timeScale, 30);
                EXPECT_EQ(+info.sampleSize, 1);
                EXPECT_TRUE(loggedSince(from, "Invalid FPS: " + std::to_string(c.recipe.rate) +
                                                  "/" + std::to_string(c.recipe.scale)));
            }
            const std::int64_t frameTicks =
                fake_host::FakeHost::kTicksPerSecond * info.sampleSize / info.timeScale;
            PPixHandle frame = nullptr;
            EXPECT_EQ(driver_.getSourceVideo(frameTicks, {{0, 0, pixelFormatCode("bgra")}}, &frame),
                      c.frameResult);
            if (frame != nullptr) driver_.disposeFrame(frame);
        }
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(ImporterTest, DamagedChunkMetInPlayback) {
    // Frames asked for in order, as a host plays: the damaged chunk is read
    // ahead of its turn, yet answers as when asked for alone, and the frames
    // around it are unharmed.
    VideoFile recipe;
    recipe.frames = 6;
    const std::u16string path = writeFile(recipe);
    Bytes bytes = readBytes(utf8(path));
    put32(bytes, videoIndexEntry(bytes, 3), 0xFFFFFF00u);
    writeBytes(utf8(path), bytes);
    ASSERT_EQ(driver_.open(path, 0), imNoErr);
    FileInfoRecord info{};
    ASSERT_EQ(driver_.getInfo(0, info), imNoErr);
    for (std::int64_t index = 0; index < 6; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        PPixHandle frame = nullptr;
        EXPECT_EQ(driver_.getSourceVideo(index * fake_host::FakeHost::kTicksPerSecond / 25,
                                         {{0, 0, pixelFormatCode("bgra")}}, &frame),
                  index == 3 ? imFileReadFailed : imNoErr);
        if (frame != nullptr) driver_.disposeFrame(frame);
    }
}

}  // namespace
}  // namespace importer_test
