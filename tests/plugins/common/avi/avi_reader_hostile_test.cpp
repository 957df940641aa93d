// The AVI reader on hostile files: sizes and offsets that reach far past the
// end, malformed lists, deep nesting, indexes that claim more than they hold
// or name one standard index again and again. Each file gives its problem
// lines and never makes the reader allocate much more than the file's size:
// this binary counts every operator new (counting_new.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "plugins/common/avi/avi_reader_test_support.h"
#include "plugins/common/support/avi_samples.h"
#include "plugins/common/support/counting_new.h"
#include "plugins/common/support/fan_out_avi.h"

namespace {

using namespace avi_reader_test;
using plugin_test::MemoryFile;
using riff_bytes::patch;
using riff_bytes::put;

// A small file of the writer, one segment, video and audio, with the
// positions the cases below damage.
struct WriterFile {
    // Writes the sample, keeps its bytes and chunk tree, and records chunk positions by path;
    // firstSuperEntry skips the 8-byte chunk header and the 24-byte super index header, and ix is
    // that first entry's qwOffset, the position of the first standard index chunk.
    WriterFile() {
        MemoryFile file;
        avi_samples::writeSample(file, {{120, 80, 201, 90, 64, 300}, 64, true});
        bytes = file.bytes();
        tree = avi_test::chunkTree(file);
        strf = find(tree, {"AVI ", "hdrl", "strl", "strf"})->position;
        strh = find(tree, {"AVI ", "hdrl", "strl", "strh"})->position;
        indx = find(tree, {"AVI ", "hdrl", "strl", "indx"})->position;
        idx1 = find(tree, {"AVI ", "idx1"})->position;
        firstSuperEntry = indx + 8 + 24;
        ix = static_cast<std::int64_t>(avi_test::at<std::uint64_t>(bytes, firstSuperEntry));
    }
    Bytes bytes;
    std::vector<RiffChunk> tree;
    std::int64_t strf, strh, indx, idx1, firstSuperEntry, ix;
};

// Built once and shared by every case; cases never touch it, because damaged works on a copy.
const WriterFile& writerFile() {
    static const WriterFile file;
    return file;
}

// Copies the intact bytes and lets the case patch them, using the recorded positions, so no case
// affects another.
Bytes damaged(const std::function<void(Bytes&, const WriterFile&)>& damage) {
    Bytes bytes = writerFile().bytes;
    damage(bytes, writerFile());
    return bytes;
}

// The reader reports the position and size past the 8-byte chunk header, so the line shows
// qwOffset + 8 and dwSize - 8; for example, dwSize 8 gives size 0, and qwOffset ~3 wraps in 64
// bits to 4.
std::string couldNotRead(std::uint64_t qwOffset, std::uint32_t dwSize) {
    return "stream[0]: could not read standard index at: " + std::to_string(qwOffset + 8) +
           ", size: " + std::to_string(dwSize - 8) + "\n";
}

// The tree, the records and the lists each cost a few times the bytes they
// come from; a fixed allowance covers the small things.
void expectWithinFileMeans(const plugin_test::AllocationCount& count, const Bytes& bytes) {
    // Example: a 10,000-byte file may cost at most 16 × 10,000 + 65,536 = 225,536 bytes during the
    // parse.
    EXPECT_LE(count.bytes(), 16 * bytes.size() + 65536) << "file of " << bytes.size() << " bytes";
}

// One damaged file: ok is the expected result of parse, and text is the expected errorText of the
// full parse.
struct HostileCase {
    const char* name;
    std::function<Bytes()> file;
    bool ok;
    std::string text;
    // The text only begins with `text` (what follows a torn structure is
    // whatever the bytes after it say).
    bool textIsPrefix = false;
    // Extra assertions, run only after the full parse.
    std::function<void(const AviReader&)> check = {};
};

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases = {
        {"StrfFarPastTheEnd",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // Offset 4 is the strf size field; the parse still succeeds, with one stream
                 // left.
                 patch<std::uint32_t>(b, w.strf + 4, 0xFFFFFF00);
             });
         },
         true, "stream[0]: strf data read error\n", false,
         [](const AviReader& r) { EXPECT_EQ(r.streams().size(), 1u); }},
        {"IndxFarPastTheEnd",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 patch<std::uint32_t>(b, w.indx + 4, 0xFFFFFFF0);
             });
         },
         true,
         "stream[0]: super index (indx) unexpected super index entry size (wLongsPerEntry): 0\n"},
        {"IxFarPastTheEnd",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // Offset 8 in a super index entry is its dwSize.
                 patch<std::uint32_t>(b, w.firstSuperEntry + 8, 0xFFFFFFF0);
             });
         },
         true, couldNotRead(static_cast<std::uint64_t>(writerFile().ix), 0xFFFFFFF0)},
        {"IxOffsetNearTwoToThe64",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // qwOffset becomes 2^64 - 4, while dwSize keeps its intact value, read from the
                 // shared bytes.
                 patch<std::uint64_t>(b, w.firstSuperEntry, ~std::uint64_t{3});
             });
         },
         true,
         couldNotRead(
             ~std::uint64_t{3},
             avi_test::at<std::uint32_t>(writerFile().bytes, writerFile().firstSuperEntry + 8))},
        {"Idx1FarPastTheEnd",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // The idx1 size claims far more than the file holds; the check expects only the
                 // 12 entries actually present, 6 of them for stream 0.
                 patch<std::uint32_t>(b, w.idx1 + 4, 0x7FFFFFF0);
             });
         },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_EQ(r.idx1().size(), 12u);  // the entries really there
             EXPECT_EQ(r.streams()[0]->idx1Chunks.size(), 6u);
         }},
        {"DataChunksFarPastTheEnd",  // kept: reading them fails later, in the plug-ins
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // The first standard index entry's dwSize, after the 24-byte index header and the
                 // 4-byte dwOffset.
                 patch<std::uint32_t>(b, w.ix + 8 + 24 + 4, 0x7FFFFFFF);
                 // idx1 + 8 + 12 is the dwChunkLength of the first idx1 entry.
                 patch<std::uint32_t>(b, w.idx1 + 8 + 12, 0xFFFFFFFF);
                 patch<std::uint64_t>(b, w.ix + 8 + 12, std::uint64_t{1} << 63);  // qwBaseOffset
             });
         },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_EQ(r.streams()[0]->odmlChunks.at(0).size, 0x7FFFFFFFu);
             // A base offset of 2^63 is expected to give a negative offset.
             EXPECT_LT(r.streams()[0]->odmlChunks.at(0).offset, 0);
             EXPECT_EQ(r.streams()[0]->idx1Chunks.at(0).size, 0xFFFFFFFFu);
         }},
        {"SuperIndexClaimsMoreEntries",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // nEntriesInUse of the super index, far more than its chunk holds.
                 patch<std::uint32_t>(b, w.indx + 8 + 4, 100000);
             });
         },
         true, "stream[0]: super index (indx) chunk data is smaller than nEntriesInUse: 100000 \n"},
        {"StdIndexClaimsMoreEntries",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // nEntriesInUse of the standard index; the reader still keeps the 6 entries it
                 // holds.
                 patch<std::uint32_t>(b, w.ix + 8 + 4, 0xFFFFFFFF);
             });
         },
         true, "stream[0]: std index (ix..) chunk data is smaller than nEntriesInUse: 4294967295\n",
         false, [](const AviReader& r) { EXPECT_EQ(r.streams()[0]->odmlChunks.size(), 6u); }},
        {"StdIndexEntrySize",
         [] {
             // wLongsPerEntry, the first field of the standard index header.
             return damaged(
                 [](Bytes& b, const WriterFile& w) { patch<std::uint16_t>(b, w.ix + 8, 7); });
         },
         true, "stream[0]: std index (ix..) unexpected std index entry size (wLongsPerEntry): 7\n"},
        {"StrlWithoutStrf",
         [] {
             // Renames the strf chunk so that the strl has none.
             return damaged(
                 [](Bytes& b, const WriterFile& w) { patch(b, w.strf, riff::makeFourcc("strX")); });
         },
         true, "stream[0]: strf missing in strl\n"},
        {"NoVideoStream",
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 // Offset 8 in strh is fccType; with no video stream left, idx1 entries still
                 // reach stream 0.
                 patch(b, w.strh + 8, riff::makeFourcc("txts"));
             });
         },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_TRUE(r.findStreams(avi::kVideo).empty());
             EXPECT_EQ(r.streams()[0]->idx1Chunks.size(), 6u);  // ids match on their number
         }},
        {"ListSizeBelowFour",
         [] {
             // The strl LIST's size field sits 8 bytes before strh; a size of 2 cannot even hold
             // the list type.
             return damaged(
                 [](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.strh - 8, 2); });
         },
         true, "riff structure is corrupt or invalid\n", true},
        {"RiffSizeBelowFour",
         [] { return damaged([](Bytes& b, const WriterFile&) { patch<std::uint32_t>(b, 4, 3); }); },
         false, "riff structure is corrupt or invalid\nAVI chunk missing\n"},
        {"DeepNesting", [] { return deeplyNested(5000); }, false,
         "riff structure is corrupt or invalid\navih missing\n"},
        {"OneStdIndexNamedThousandsOfTimes", [] { return oneIndexNamedOften(3000); }, true,
         "stream[0]: std index (ix..) at: ", true,
         [](const AviReader& r) {
             // The check expects the index to be marked invalid and its chunk list bounded at
             // 12,000.
             EXPECT_FALSE(r.streams()[0]->indexValid);
             EXPECT_LE(r.streams()[0]->odmlChunks.size(), 3 * 4000u);
         }},
    };
    // Super-index entries of 7 bytes or less name nothing; 8 names an empty
    // index that cannot be read.
    for (std::uint32_t size = 0; size <= 8; ++size) {
        // Static so that the c_str() pointers stored in each case stay valid after the loop.
        static const std::string names[] = {"IxSize0", "IxSize1", "IxSize2", "IxSize3", "IxSize4",
                                            "IxSize5", "IxSize6", "IxSize7", "IxSize8"};
        cases.push_back(
            {names[size].c_str(),
             [size] {
                 return damaged([size](Bytes& b, const WriterFile& w) {
                     patch<std::uint32_t>(b, w.firstSuperEntry + 8, size);
                 });
             },
             true, size < 8 ? "" : couldNotRead(static_cast<std::uint64_t>(writerFile().ix), 8),
             false,
             [size](const AviReader& r) {
                 // Only an entry of size 8 invalidates the index, and no size yields any chunks.
                 EXPECT_EQ(r.streams()[0]->indexValid, size < 8);
                 EXPECT_TRUE(r.streams()[0]->odmlChunks.empty());
             }});
    }
    return cases;
}

// Lets gtest print a case by its name instead of dumping the struct.
void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

class AviReaderHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(AviReaderHostile, SaysWhatIsWrongWithinTheFilesMeans) {
    const HostileCase& hostile = GetParam();
    const Bytes bytes = hostile.file();
    // Both modes parse the same bytes and must keep the same ok and allocation bound.
    for (bool headersOnly : {false, true}) {
        SCOPED_TRACE(headersOnly ? "headers only" : "full");
        MemoryFile file(bytes);
        AviReader reader;
        bool ok = false;
        {
            // Counts only the allocations made by parse, not those made by the file or the
            // reader's construction.
            plugin_test::AllocationCount count;
            ok = reader.parse(file, headersOnly);
            expectWithinFileMeans(count, bytes);
        }
        EXPECT_EQ(ok, hostile.ok);
        // Text and checks are compared only for the full parse.
        if (headersOnly) continue;  // the index lines belong to full parses
        if (hostile.textIsPrefix) {
            // rfind at position 0 returns 0 only when errorText starts with the text.
            EXPECT_EQ(reader.errorText().rfind(hostile.text, 0), 0u) << reader.errorText();
        } else {
            EXPECT_EQ(reader.errorText(), hostile.text);
        }
        if (hostile.check) hostile.check(reader);
    }
}

// Test names come from the case names, so each name must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Files, AviReaderHostile, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AviReaderFanOut, EachIdx1EntryGoesToOneStream) {
    // 200 video streams that all answer to '00', 393,216 idx1 entries: 12.4 MB
    // whose lists, copied to every stream, would take 2.4 GB.
    plugin_test::FanOut recipe;
    recipe.streamHeader = Bytes(32, 0);
    const Bytes bytes = plugin_test::fanOutAvi(recipe);
    MemoryFile file(bytes);
    AviReader reader;
    {
        plugin_test::AllocationCount count;
        ASSERT_TRUE(reader.parse(file, false));
        expectWithinFileMeans(count, bytes);
    }
    // The parse must keep every video stream, so each can be checked below.
    ASSERT_EQ(reader.streams().size(), recipe.videoStreams);
    // The empty lists' lines, then one refusal for each stream past the
    // first.
    std::string refusals;
    for (std::uint32_t i = 0; i < recipe.videoStreams; ++i) {
        const AviStream& stream = *reader.streams()[i];
        // Expected stream numbers are 0, 2560, 5120, and so on.
        EXPECT_EQ(stream.number, std::uint64_t{2560} * i);
        // Only the first stream gets the idx1 entries, all of them; each later stream gets none.
        EXPECT_EQ(stream.idx1Chunks.size(), i == 0 ? recipe.idx1Entries : 0u);
        if (i > 0) {
            refusals += "stream[" + std::to_string(stream.number) +
                        "]: no idx1 entries: their chunk ids carry the number of stream[0] too, "
                        "which takes them\n";
        }
    }
    const std::string& text = reader.errorText();
    // Stream 1's missing strh and strf lines must open the text.
    EXPECT_EQ(text.rfind("stream[1]: strh missing in strl\nstream[1]: strf missing in strl\n", 0),
              0u);
    ASSERT_GE(text.size(), refusals.size());
    // The refusals, in stream order, must end the text.
    EXPECT_TRUE(text.compare(text.size() - refusals.size(), refusals.size(), refusals) == 0)
        << text.substr(text.size() - refusals.size() / 10 * 10 > 2000 ? text.size() - 2000 : 0);
}

TEST(AviReaderFanOut, SharedNumberGoesToTheFirstStreamRead) {
    // Stream 0 is dropped (no 'strf'): stream 2560 is the first to answer to
    // '00' and gets its entries, with no problem line of its own.
    plugin_test::FanOut recipe;
    recipe.videoStreams = 2;
    recipe.idx1Entries = 3;
    recipe.streamHeader = Bytes(32, 0);
    Bytes bytes = plugin_test::fanOutAvi(recipe);
    MemoryFile walked(bytes);
    const std::vector<RiffChunk> tree = avi_test::chunkTree(walked);
    // Renaming the strf of the strl found here leaves stream 0 without one, so the reader drops
    // it.
    riff_bytes::patch(
        bytes, static_cast<std::uint64_t>(find(tree, {"AVI ", "hdrl", "strl", "strf"})->position),
        riff::makeFourcc("strX"));
    AviReader reader;
    const Parsed parsed = parseBytes(reader, bytes);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(
        parsed.text.rfind("stream[0]: strf missing in strl\nstream[1]: strh missing in strl\n", 0),
        0u)
        << parsed.text.substr(0, 200);
    // Stream 2560 takes the entries unopposed, so no idx1 line is expected.
    EXPECT_EQ(parsed.text.find("idx1"), std::string::npos);
    ASSERT_EQ(reader.streams().size(), 1u);
    EXPECT_EQ(reader.streams()[0]->number, 2560u);
    EXPECT_EQ(reader.streams()[0]->idx1Chunks.size(), 3u);
}

}  // namespace
