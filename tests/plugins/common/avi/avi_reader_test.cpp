// The AVI reader on files of the writer, whole, unfinished and truncated,
// and on the hand-made corner cases of the layout.

#include "avi/avi_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "plugins/common/avi/avi_reader_test_support.h"
#include "plugins/common/support/avi_samples.h"

namespace {

using namespace avi_reader_test;
using avi_samples::Shape;
using avi_samples::WrittenChunk;
using plugin_test::DiscardingSparseFile;
using plugin_test::MemoryFile;

// Where the first segment ends: what 'idx1' covers.
std::int64_t firstSegmentEnd(fileio::File& file) {
    // Reads the 32-bit size field of the outer 'RIFF' chunk at offset 4 and adds its 8-byte
    // header, giving the absolute offset where the first segment ends; `size` starts at 0, so a
    // file whose read fills nothing yields 8.
    std::uint32_t size = 0;
    file.seek(4);
    file.read(&size, 4);
    return 8 + std::int64_t{size};
}

void expectChunks(const std::vector<AviChunkEntry>& got, const std::vector<WrittenChunk>& written,
                  std::size_t stream, std::int64_t end) {
    // Builds the expected list from the chunks of one stream that begin before `end`, keeping a
    // running sum of their sizes as bytesBefore; for sizes 100, 0 and 137 that gives 0, 100 and
    // 100.
    std::vector<AviChunkEntry> expected;
    std::int64_t before = 0;
    for (const WrittenChunk& chunk : written) {
        if (chunk.stream != stream || chunk.offset >= end) continue;
        AviChunkEntry entry;
        entry.offset = chunk.offset;
        entry.size = chunk.size;
        entry.bytesBefore = before;
        entry.keyframe = chunk.keyframe;
        expected.push_back(entry);
        before += chunk.size;
    }
    // Asserting the count first stops the loop below from indexing past the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i));
        EXPECT_EQ(got[i].offset, expected[i].offset);
        EXPECT_EQ(got[i].size, expected[i].size);
        // Every entry read back is expected to carry a duration of 0, for video and audio alike.
        EXPECT_EQ(got[i].duration, 0u);
        EXPECT_EQ(got[i].bytesBefore, expected[i].bytesBefore);
        EXPECT_EQ(got[i].keyframe, expected[i].keyframe);
    }
}

// Headers and formats as the writer set them, both chunk lists as written.
void expectRoundTrip(AviReader& reader, fileio::File& file, const Shape& shape,
                     const std::vector<WrittenChunk>& written) {
    // A nonzero audio chunk size is what makes the writer add the second stream, so it also
    // decides the expected stream counts below.
    const bool audio = shape.audioChunkSize != 0;
    ASSERT_EQ(reader.streams().size(), audio ? 2u : 1u);
    EXPECT_EQ(reader.avih().dwStreams, audio ? 2u : 1u);
    EXPECT_EQ(reader.dmlh().dwTotalFrames, shape.frameSizes.size());
    EXPECT_EQ(reader.findStreams(avi::kVideo), std::vector<std::size_t>{0});
    EXPECT_EQ(reader.findStreams(avi::kAudio), audio ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});

    const AviStream& video = *reader.streams()[0];
    EXPECT_EQ(video.number, 0u);
    EXPECT_EQ(video.strh.fccHandler, riff::makeFourcc("T8RG"));
    EXPECT_EQ(video.strh.dwLength, shape.frameSizes.size());
    // 72 bytes is the 40-byte bitmap header followed by the 32 extra bytes checked next.
    ASSERT_EQ(video.strf.size(), 72u);
    const std::vector<std::uint8_t> extra = video.formatExtraData();
    ASSERT_EQ(extra.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(extra[i], 0xA0 + i);
    if (audio) {
        EXPECT_EQ(reader.streams()[1]->number, 1u);
        // A 16-byte audio format is the plain PCM record, without the extensible part.
        EXPECT_EQ(reader.streams()[1]->strf.size(), 16u);
    }
    // 'idx1' only lists chunks of the first segment, so it is checked up to that segment's end,
    // while the OpenDML lists are checked against every written chunk through INT64_MAX.
    const std::int64_t end = firstSegmentEnd(file);
    for (std::size_t s = 0; s < reader.streams().size(); ++s) {
        SCOPED_TRACE("stream " + std::to_string(s));
        const AviStream& stream = *reader.streams()[s];
        EXPECT_TRUE(stream.indexValid);
        expectChunks(stream.odmlChunks, written, s, INT64_MAX);
        expectChunks(stream.idx1Chunks, written, s, end);
    }
}

struct ShapeCase {
    const char* name;
    Shape shape;
};

// Lets gtest print a case by its name instead of dumping the Shape bytes.
void PrintTo(const ShapeCase& shape, std::ostream* out) { *out << shape.name; }

class AviReaderRoundTrip : public ::testing::TestWithParam<ShapeCase> {};

// The same reader parses the file twice, so the headers-only pass also shows that a second parse
// replaces the lists of the first.
TEST_P(AviReaderRoundTrip, ReadsWhatTheWriterWrote) {
    const Shape& shape = GetParam().shape;
    MemoryFile file;
    const std::vector<WrittenChunk> written = avi_samples::writeSample(file, shape);
    AviReader reader;
    // The writer leaves the position at the end of the file; the reader starts from wherever the
    // file stands.
    ASSERT_TRUE(file.seek(0));
    ASSERT_TRUE(reader.parse(file, false));
    EXPECT_EQ(reader.errorText(), "");
    expectRoundTrip(reader, file, shape, written);

    // Headers only: the same records, no index read.
    ASSERT_TRUE(file.seek(0));
    // With headers only, stream formats are still read but no index is: both chunk lists and
    // 'idx1' stay empty and indexValid stays false.
    ASSERT_TRUE(reader.parse(file, true));
    ASSERT_FALSE(reader.streams().empty());
    for (const auto& stream : reader.streams()) {
        EXPECT_FALSE(stream->indexValid);
        EXPECT_TRUE(stream->odmlChunks.empty());
        EXPECT_TRUE(stream->idx1Chunks.empty());
        EXPECT_FALSE(stream->strf.empty());
    }
    EXPECT_TRUE(reader.idx1().empty());
}

// Sizes vary between 100 and 349 as 100 + (i * 37) % 250; for i = 7 that is 100 + 259 % 250 = 109.
std::vector<std::uint32_t> frameSizes(int count) {
    std::vector<std::uint32_t> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back(100 + (i * 37) % 250);
    return sizes;
}

// The fourth case mixes empty and odd-sized video chunks with 3-byte audio chunks; the last lambda
// names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AviReaderRoundTrip,
    ::testing::Values(ShapeCase{"SingleSegment", {frameSizes(10), 0, false}},
                      ShapeCase{"VideoAndAudio", {frameSizes(10), 64, false}},
                      ShapeCase{"TinyLimitSegments", {frameSizes(24), 64, true}},
                      ShapeCase{"EmptyAndOddChunks", {{0, 3, 100, 1, 0, 7, 0}, 3, true}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Counts what is read, to show that a headers-only parse stays in the
// header region.
class CountingFile : public DiscardingSparseFile {
public:
    // Adds only the bytes the base read actually returned, so short reads are counted as they
    // happened.
    std::uint64_t read(void* buffer, std::uint64_t count) override {
        const std::uint64_t got = DiscardingSparseFile::read(buffer, count);
        bytesRead += got;
        return got;
    }
    std::uint64_t bytesRead = 0;
};

TEST(AviReader, FileBeyondFourGiB) {
    CountingFile file;
    Shape shape;
    // 80 chunks of 64 MiB are 5 GiB of payload, so later chunks lie past any 32-bit offset.
    shape.frameSizes.assign(80, 64u << 20);
    const std::vector<WrittenChunk> written = avi_samples::writeSample(file, shape);
    ASSERT_GT(file.size(), std::int64_t{5} << 30);

    AviReader reader;
    ASSERT_TRUE(file.seek(0));
    ASSERT_TRUE(reader.parse(file, false));
    EXPECT_EQ(reader.errorText(), "");
    expectRoundTrip(reader, file, shape, written);
    // A file this size spreads the video chunks over four standard indexes.
    EXPECT_EQ(reader.streams()[0]->stdIndexes.size(), 4u);
    // The last chunk's offset above 4 GiB shows that 64-bit offsets survive the index read.
    EXPECT_GT(reader.streams()[0]->odmlChunks.back().offset, std::int64_t{4} << 30);

    // Headers and the chunk headers of the first segment's top level:
    // nothing of 'movi', no index.
    file.bytesRead = 0;
    ASSERT_TRUE(file.seek(0));
    ASSERT_TRUE(reader.parse(file, true));
    EXPECT_EQ(reader.streams().size(), 1u);
    EXPECT_LT(file.bytesRead, 1024u);
}

TEST(AviReader, UnfinishedAndTruncatedFiles) {
    const std::string superIndexZero =
        "stream[0]: super index (indx) unexpected super index entry size (wLongsPerEntry): 0\n"
        "stream[1]: super index (indx) unexpected super index entry size (wLongsPerEntry): 0\n";
    Shape shape{frameSizes(24), 64, true};
    MemoryFile file;
    Bytes firstSegmentClosed;
    Bytes neverClosed;
    const std::vector<WrittenChunk> written =
        avi_samples::writeSample(file, shape, [&](std::size_t count) {
            if (count == 4) neverClosed = file.bytes();
            if (count == 40) firstSegmentClosed = file.bytes();
        });
    const Bytes finished = file.bytes();
    AviReader reader;

    // The first segment was closed with its 'idx1' but the headers never
    // rewritten: the zero super index is refused, 'idx1' serves.
    {
        MemoryFile snapshot(firstSegmentClosed);
        ASSERT_TRUE(reader.parse(snapshot, false));
        // Both streams report the zero entry size of their super index, yet parse still returns
        // true and keeps going.
        EXPECT_EQ(reader.errorText(), superIndexZero);
        ASSERT_EQ(reader.streams().size(), 2u);
        const std::int64_t end = firstSegmentEnd(snapshot);
        // The snapshot continues past the first segment, so 'idx1' must be limited to the first
        // segment's chunks.
        ASSERT_LT(end, snapshot.size());
        for (std::size_t s = 0; s < 2; ++s) {
            EXPECT_FALSE(reader.streams()[s]->indexValid);
            EXPECT_TRUE(reader.streams()[s]->odmlChunks.empty());
            expectChunks(reader.streams()[s]->idx1Chunks, written, s, end);
        }
    }
    // The first 'RIFF' still has the size it was opened with: no header
    // list inside it, nothing to read.
    EXPECT_EQ(parseBytes(reader, neverClosed).text, "hdrl missing\n");
    EXPECT_TRUE(reader.streams().empty());

    // Cut inside the last segment's 'movi': its standard indexes are lost,
    // the first segment's 'idx1' survives.
    {
        const std::vector<RiffChunk> tree = avi_test::chunkTree(file);
        ASSERT_GE(tree.size(), 3u);
        // Keeps the whole file up to 40 bytes past the start of the last top-level chunk.
        Bytes cut(finished.begin(), finished.begin() + tree.back().position + 40);
        MemoryFile truncated(cut);
        ASSERT_TRUE(reader.parse(truncated, false));
        const std::string& text = reader.errorText();
        // The walk stops after the first segment and never meets the cut.
        EXPECT_EQ(text.rfind("stream[0]: could not read standard index at: ", 0), 0u) << text;
        EXPECT_NE(text.find("stream[1]: could not read standard index at: "), std::string::npos);
        for (std::size_t s = 0; s < 2; ++s) {
            EXPECT_FALSE(reader.streams()[s]->indexValid);
            expectChunks(reader.streams()[s]->idx1Chunks, written, s, firstSegmentEnd(truncated));
        }
    }
    // Cut inside 'avih': false, the tree as far as it could be read.
    {
        // 60 bytes hold the 12-byte 'RIFF' header, the 12-byte 'hdrl' header and the 8-byte 'avih'
        // header, leaving 28 bytes of 'avih' data, too few for the main header.
        MemoryFile truncated(Bytes(finished.begin(), finished.begin() + 60));
        EXPECT_FALSE(reader.parse(truncated, false));
        EXPECT_EQ(reader.errorText(), "riff structure is corrupt or invalid\navih data read error\n");
        // The partial tree is 'RIFF', then 'hdrl', then the cut 'avih'.
        ASSERT_EQ(reader.chunks().size(), 1u);
        ASSERT_EQ(reader.chunks()[0].children.size(), 1u);
        EXPECT_EQ(reader.chunks()[0].children[0].children.size(), 1u);  // 'avih'
    }
    // Twelve zero bytes: one line without a line feed.
    const Parsed zeros = parseBytes(reader, Bytes(12, 0));
    EXPECT_FALSE(zeros.ok);
    EXPECT_EQ(zeros.text, "file doesn't look like AVI (first 12 bytes is not 'RIFF'....'AVI ')");
}

TEST(AviReader, StreamNumbersCountDroppedLists) {
    // The first 'strl' lacks 'strf': the second keeps number 1 and gets the
    // chunks whose ids begin "01", whatever their last two characters.
    const Bytes movi = list("LIST", "movi",
                            join({leaf("00dc", Bytes(4, 1)), leaf("01dc", Bytes(6, 2)),
                                  leaf("01wb", Bytes(2, 3))}));
    // Offsets count from the 'movi' type field: the first chunk sits 4 bytes in, the 12-byte
    // '00dc' puts '01dc' at 16 and its 14 bytes put '01wb' at 30.
    const Bytes idx1 = leaf("idx1", join({indexEntry("00dc", 0x10, 4, 4), indexEntry("01dc", 0x10, 16, 6),
                                          indexEntry("01wb", 0, 30, 2)}));
    const Bytes file = handMadeAvi(
        join({strl(leaf("strh", videoStrh())), strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0))}))}),
        join({movi, idx1}));
    AviReader reader;
    const Parsed parsed = parseBytes(reader, file);
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.text, "stream[0]: strf missing in strl\n");
    ASSERT_EQ(reader.streams().size(), 1u);
    const AviStream& stream = *reader.streams()[0];
    // Stream numbers follow the position of the 'strl', counting the dropped one, so the '00dc'
    // entry belongs to no stream.
    EXPECT_EQ(stream.number, 1u);
    EXPECT_FALSE(stream.indexValid);  // no 'indx'
    EXPECT_TRUE(stream.odmlChunks.empty());
    // Subtracting both trailing chunks gives where the 'movi' list starts; adding 8 skips its
    // 'LIST' id and size to reach the 'movi' type field.
    const std::int64_t moviType = static_cast<std::int64_t>(file.size() - movi.size() - idx1.size()) + 8;
    ASSERT_EQ(stream.idx1Chunks.size(), 2u);
    // Each entry's offset is its position counted from the type field plus the 8-byte chunk
    // header, so it points at the chunk data.
    EXPECT_EQ(stream.idx1Chunks[0].offset, moviType + 16 + 8);
    EXPECT_EQ(stream.idx1Chunks[1].offset, moviType + 30 + 8);
    // bytesBefore counts only this stream's earlier chunks: the 6 bytes of '01dc'.
    EXPECT_EQ(stream.idx1Chunks[1].bytesBefore, 6);
    // Flag 0x10 is the keyframe flag of 'idx1' entries; the '01wb' entry has flags 0.
    EXPECT_TRUE(stream.idx1Chunks[0].keyframe);
    EXPECT_FALSE(stream.idx1Chunks[1].keyframe);
}

TEST(AviReader, IndexCornerCases) {
    const Bytes oneStream = strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0))}));
    const Bytes movi = list("LIST", "movi", leaf("00dc", Bytes(4, 1)));
    AviReader reader;

    // Neither 'idx1' nor 'indx': opens, nothing to read.
    Parsed parsed = parseBytes(reader, handMadeAvi(oneStream, movi));
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.text, "");
    ASSERT_EQ(reader.streams().size(), 1u);
    EXPECT_TRUE(reader.streams()[0]->idx1Chunks.empty());
    EXPECT_TRUE(reader.streams()[0]->odmlChunks.empty());

    // 40 bytes of 'idx1': two whole entries and a half-filled third.
    Bytes entries = join({indexEntry("00dc", 0x10, 4, 4), indexEntry("00dc", 0, 4, 4),
                          indexEntry("00dc", 0x10, 4, 4)});
    // Three 16-byte entries are 48 bytes; cutting to 40 keeps the third entry's id and flags but
    // drops its offset and size.
    entries.resize(40);
    parsed = parseBytes(reader, handMadeAvi(oneStream, join({movi, leaf("idx1", entries)})));
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.text, "idx1 size is not a multiple of index entry size\n");
    // The partial third entry is still kept, with the missing fields read as zero.
    ASSERT_EQ(reader.idx1().size(), 3u);
    EXPECT_EQ(reader.idx1()[2].dwFlags, 0x10u);
    EXPECT_EQ(reader.idx1()[2].dwChunkOffset, 0u);  // past the 40 bytes
    EXPECT_EQ(reader.streams()[0]->idx1Chunks.size(), 3u);

    // A super-index entry of size 0 names no standard index.
    AviSuperIndexHeader super{4, 0, 0, 1, riff::makeFourcc("00dc"), {}};
    const Bytes indx = leaf("indx", join({bytesOf(super), bytesOf(AviSuperIndexEntry{12, 0, 0})}));
    parsed = parseBytes(reader, handMadeAvi(strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0)), indx})), movi));
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.text, "");
    // The super index counts as valid and yields one standard index, which adds no chunks.
    EXPECT_TRUE(reader.streams()[0]->indexValid);
    EXPECT_EQ(reader.streams()[0]->stdIndexes.size(), 1u);
    EXPECT_TRUE(reader.streams()[0]->odmlChunks.empty());
}

TEST(AviReader, Idx1OffsetsOfEitherBase) {
    // The same layout is built with 'idx1' offsets counted from 'movi' and from the file start;
    // both must resolve to the same chunk data.
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative to movi");
        const Bytes file = absoluteIdx1File(absolute);
        AviReader reader;
        const Parsed parsed = parseBytes(reader, file);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.text, "");
        // The expected positions come from walking the bytes independently of the reader.
        const std::vector<RiffChunk> tree = [&] {
            MemoryFile memory(file);
            return avi_test::chunkTree(memory);
        }();
        const RiffChunk* movi = find(tree, {"AVI ", "movi"});
        ASSERT_NE(movi, nullptr);
        const auto& chunks = reader.streams().at(0)->idx1Chunks;
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[0].offset, movi->children[0].position + 8);
        EXPECT_EQ(chunks[1].offset, movi->children[1].position + 8);
    }
    // Neither base lands on a chunk header: the offsets are taken as
    // counted from 'movi'.
    const Bytes file = absoluteIdx1File(false, 2);
    AviReader reader;
    ASSERT_TRUE(parseBytes(reader, file).ok);
    MemoryFile memory(file);
    const std::vector<RiffChunk> tree = avi_test::chunkTree(memory);
    const RiffChunk* movi = find(tree, {"AVI ", "movi"});
    ASSERT_NE(movi, nullptr);
    EXPECT_EQ(reader.streams().at(0)->idx1Chunks.at(0).offset, movi->children[0].position + 10);
}

}  // namespace
