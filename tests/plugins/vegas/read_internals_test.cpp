// Read-path internals the host cannot reach on demand: the decode check's
// texts, a chunk that passes the end of a truncated file, and a
// decompression that cannot begin.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "avi/avi_writer.h"
#include "harness/host_token.h"
#include "harness/test_avi.h"
#include "host/result_codes.h"
#include "module_tables.h"
#include "plugins/common/support/file_doubles.h"
#include "plugins/common/support/temp_folder.h"
#include "read/file_opener.h"
#include "read/read_file_class.h"
#include "read/read_video_stream.h"
#include "read/video_probe.h"
#include "riff/fourcc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vegas_harness::AviRecipe;
using vegas_harness::HostToken;

// The module's built tables, which several cases share by reference.
const vegas::FormatTables& tables() {
    return vegas::builtModuleTables().formatTables();
}

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An AVI of an audio stream and, unless `audioOnly`, a video stream whose
// strf carries `extra` after its 40-byte header.
Bytes handMadeAvi(bool audioOnly, const Bytes& extra) {
    plugin_test::MemoryFile file;
    {
        // The writer is scoped so that finalize completes before file.bytes() is read.
        AviWriter writer(file);
        writer.setMainHeader(64, 48, 40000);
        if (!audioOnly) {
            writer.stream(writer.addStream(avi::kVideo))
                .setVideoFormat(64, 48, 24, riff::makeFourcc("T8RG"), 25, 1, 0,
                                static_cast<std::uint32_t>(extra.size()), extra.data());
        }
        writer.stream(writer.addStream(avi::kAudio)).setAudioFormat(1, 2, 48000, 16, 3);
        writer.writeHeader();
        writer.finalize();
    }
    return file.bytes();
}

// Returns "accepted", or the probe's exception text.
std::string probeText(const Bytes& bytes, const vegas::FormatTables& formatTables) {
    plugin_test::MemoryFile file(bytes);
    try {
        vegas::probeFile(file, formatTables);
        return "accepted";
    } catch (const std::exception& error) {
        return error.what();
    }
}

class ReadInternals : public ::testing::Test {
protected:
    // Clears the opener hook so that later tests open real files again.
    void TearDown() override { vegas::setReadFileOpenerForTest({}); }

    // A test file's bytes and its codec stream header.
    Bytes write(const AviRecipe& recipe, vegas_harness::TestAvi* avi) {
        const std::string path = folder_.file("t.avi");
        EXPECT_TRUE(vegas_harness::writeTestAvi(path, recipe, avi));
        return fileBytes(path);
    }

    plugin_test::TempFolder folder_;
};

// tenBit is the test file's stream header with byte 9 replaced. noCodecs is a copy of the tables
// with no codec rows. Each case checks only how the text starts: rfind at position 0 returns 0
// only for a prefix match.
TEST_F(ReadInternals, DecodeCheckTexts) {
    vegas_harness::TestAvi avi;
    const Bytes good = write(AviRecipe{}, &avi);
    Bytes tenBit = avi.streamHeader;
    tenBit[9] = TERVOLIN_COMP_10_RGB;
    vegas::FormatTables noCodecs = tables();
    noCodecs.codecInfos.rows.clear();

    const struct {
        const char* what;
        Bytes bytes;
        const vegas::FormatTables& tables;
        std::string textStart;
    } cases[] = {
        {"a good file", good, tables(), "accepted"},
        {"audio only", handMadeAvi(true, {}), tables(), "Avi has no video stream"},
        {"a 40-byte video strf", handMadeAvi(false, {}), tables(),
         "Compressed format size is zero"},
        {"a 10-bit stream header", handMadeAvi(false, tenBit), tables(),
         "Decompress query failed: Tervolin error ("},
        {"no row for the format", good, noCodecs,
         "No Vegas decode type for: COMP_RGB. Detail: Infos::Lookup_by_trvType(): format info "
         "not found: COMP_RGB"},
        {"not an AVI", Bytes(100, 'x'), tables(), "aviReader.parse() failed: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probeText(c.bytes, c.tables).rfind(c.textStart, 0), 0u)
            << c.what << ": " << probeText(c.bytes, c.tables);
    }
}

// The stream's own handle sees a file cut short after the file object
// parsed it whole: the chunk past the end fails without its memory.
TEST_F(ReadInternals, ChunkPastTheEndOfATruncatedFile) {
    vegas_harness::TestAvi avi;
    const Bytes whole = write(AviRecipe{}, &avi);
    int opens = 0;
    // Cut inside the last video chunk.
    plugin_test::MemoryFile parsed(whole);
    AviReader reader;
    ASSERT_TRUE(reader.parse(parsed, false));
    const std::int64_t lastChunk = reader.streams()[0]->odmlChunks.back().offset;
    const Bytes cut(whole.begin(), whole.begin() + lastChunk + 1);
    // The first open, the file object's parse, sees the whole file. Every later open, including
    // the stream's own handle, sees the cut copy. So frame 0 reads but frame 2, in the last chunk,
    // fails.
    vegas::setReadFileOpenerForTest([&](const std::u16string&) {
        return std::make_unique<plugin_test::MemoryFile>(opens++ == 0 ? whole : cut);
    });
    void* fileObject = nullptr;
    auto* readClass = new vegas::CReadFileClass();
    readClass->AddRef();
    ASSERT_EQ(readClass->OpenReadFile(&fileObject, nullptr, nullptr, u"t.avi", 1), S_OK);
    auto* file = static_cast<vegas::ISfReadFile*>(fileObject);
    void* stream = nullptr;
    ASSERT_EQ(file->GetStream(0, &stream, nullptr), S_OK);
    auto* video = static_cast<vegas::ISfReadVideoStream*>(stream);
    HostToken token(HostToken::Mode::direct, avi.frameBytes);
    vegas::HostFrameRecord record{};
    EXPECT_EQ(video->ReadFrame(0, nullptr, token.token(), &record, nullptr), S_OK);
    EXPECT_EQ(video->ReadFrame(2, nullptr, token.token(), &record, nullptr), E_FAIL);
    video->Release();
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(readClass->Release(), 0u);
}

TEST_F(ReadInternals, ADecompressionThatCannotBeginIsNotHeld) {
    vegas_harness::TestAvi avi;
    const Bytes bytes = write(AviRecipe{}, &avi);
    vegas::setReadFileOpenerForTest(
        [&](const std::u16string&) { return std::make_unique<plugin_test::MemoryFile>(bytes); });
    plugin_test::MemoryFile file(bytes);
    auto reader = std::make_shared<AviReader>();
    ASSERT_TRUE(reader->parse(file, false));
    // The unreachable info is a copy of good with an output format that cannot be reached from the
    // stored format.
    auto good = std::make_shared<vegas::VideoStreamInfo>();
    good->setup(0, reader, tables());
    auto unreachable = std::make_shared<vegas::VideoStreamInfo>(*good);
    unreachable->outputType.ex_format = TERVOLIN_BGRX_32F;  // no route from COMP_RGB

    auto* video = new vegas::CReadVideoStream(nullptr);
    video->AddRef();
    EXPECT_EQ(video->open(u"t.avi", unreachable), vegas::kErrorOpenAvi);
    // The second call fails the same way, so the failed attempt is not kept.
    EXPECT_EQ(video->open(u"t.avi", unreachable), vegas::kErrorOpenAvi) << "tried again";
    HostToken token(HostToken::Mode::direct, avi.frameBytes);
    vegas::HostFrameRecord record{};
    // Without a successful open, ReadFrame returns E_FAIL, and null stream info is refused with
    // E_FAIL. A later open with good info still succeeds, and frame 1 matches its pixels.
    EXPECT_EQ(video->ReadFrame(0, nullptr, token.token(), &record, nullptr), E_FAIL);
    EXPECT_EQ(video->open(u"t.avi", nullptr), E_FAIL);
    EXPECT_EQ(video->open(u"t.avi", good), S_OK);
    EXPECT_EQ(video->ReadFrame(1, nullptr, token.token(), &record, nullptr), S_OK);
    EXPECT_TRUE(token.memory() == avi.pixels[1]);
    EXPECT_EQ(video->Release(), 0u);
}

// Rates a file may not divide by: audio streams with a block size or a
// sample rate of 0, or a rate the host's audio format cannot hold (above
// 2^31 - 1), are left out of the stream list, and a video stream
// without chunks opens with no rate rather than dividing by its frame count.
TEST_F(ReadInternals, ZeroRatesFromTheFile) {
    vegas_harness::TestAvi avi;
    write(AviRecipe{}, &avi);
    plugin_test::MemoryFile file;
    {
        AviWriter writer(file);
        writer.setMainHeader(64, 48, 40000);
        writer.stream(writer.addStream(avi::kVideo))
            .setVideoFormat(64, 48, 24, riff::makeFourcc("T8RG"), 25, 1, 0,
                            static_cast<std::uint32_t>(avi.streamHeader.size()),
                            avi.streamHeader.data());
        // Zero channels gives a block size of 0, then a rate of 0, then 2^31, which does not fit a
        // 32-bit signed rate, and last one valid stereo stream.
        const struct {
            std::uint16_t channels;
            std::uint32_t rate;
        } audio[] = {{0, 48000}, {2, 0}, {1, 0x80000000u}, {2, 48000}};
        for (const auto& a : audio)
            writer.stream(writer.addStream(avi::kAudio))
                .setAudioFormat(1, a.channels, a.rate, 16, 0);
        writer.writeHeader();
        writer.finalize();
    }
    const Bytes bytes = file.bytes();
    vegas::setReadFileOpenerForTest(
        [&](const std::u16string&) { return std::make_unique<plugin_test::MemoryFile>(bytes); });
    auto* readClass = new vegas::CReadFileClass();
    readClass->AddRef();
    void* object = nullptr;
    ASSERT_EQ(readClass->OpenReadFile(&object, nullptr, nullptr, u"z.avi", 1), S_OK);
    auto* readFile = static_cast<vegas::ISfReadFile*>(object);
    std::int32_t count = 0;
    EXPECT_EQ(readFile->GetStreamCount(&count), S_OK);
    // The video has no chunks, so its kind-2 number and the duration are 0 rather than the result
    // of dividing by a frame count.
    EXPECT_EQ(count, 2) << "the video and the one usable audio stream";
    std::uint64_t rate = 1;
    EXPECT_EQ(readFile->GetStreamNumber(&rate, 8, 0, 2), S_OK);
    EXPECT_EQ(rate, 0u);
    std::int64_t duration = 1;
    EXPECT_EQ(readFile->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(readFile->Release(), 0u);
    EXPECT_EQ(readClass->Release(), 0u);
}

}  // namespace
