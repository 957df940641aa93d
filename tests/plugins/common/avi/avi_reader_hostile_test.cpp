// The AVI reader on hostile files: sizes and offsets that reach far past the
// end, malformed lists, deep nesting, indexes that claim more than they hold
// or name one standard index again and again. Each file gives its problem
// lines and never makes the reader allocate much more than the file's size:
// this binary counts every operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "plugins/common/avi/avi_reader_test_support.h"
#include "plugins/common/support/avi_samples.h"

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<std::uint64_t> allocatedBytes{0};

}  // namespace

void* operator new(std::size_t size) {
    if (countingAllocations) allocatedBytes += size;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace avi_reader_test;
using riff_bytes::patch;
using riff_bytes::put;
using plugin_test::MemoryFile;

// A small file of the writer, one segment, video and audio, with the
// positions the cases below damage.
struct WriterFile {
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

const WriterFile& writerFile() {
    static const WriterFile file;
    return file;
}

Bytes damaged(const std::function<void(Bytes&, const WriterFile&)>& damage) {
    Bytes bytes = writerFile().bytes;
    damage(bytes, writerFile());
    return bytes;
}

std::string couldNotRead(std::uint64_t qwOffset, std::uint32_t dwSize) {
    return "stream[0]: could not read standard index at: " + std::to_string(qwOffset + 8) +
           ", size: " + std::to_string(dwSize - 8) + "\n";
}

struct HostileCase {
    const char* name;
    std::function<Bytes()> file;
    bool ok;
    std::string text;
    // The text only begins with `text` (what follows a torn structure is
    // whatever the bytes after it say).
    bool textIsPrefix = false;
    std::function<void(const AviReader&)> check = {};
};

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases = {
        {"StrfFarPastTheEnd",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.strf + 4, 0xFFFFFF00); }); },
         true, "stream[0]: strf data read error\n", false,
         [](const AviReader& r) { EXPECT_EQ(r.streams().size(), 1u); }},
        {"IndxFarPastTheEnd",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.indx + 4, 0xFFFFFFF0); }); },
         true, "stream[0]: super index (indx) unexpected super index entry size (wLongsPerEntry): 0\n"},
        {"IxFarPastTheEnd",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.firstSuperEntry + 8, 0xFFFFFFF0); }); },
         true, couldNotRead(static_cast<std::uint64_t>(writerFile().ix), 0xFFFFFFF0)},
        {"IxOffsetNearTwoToThe64",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint64_t>(b, w.firstSuperEntry, ~std::uint64_t{3}); }); },
         true, couldNotRead(~std::uint64_t{3}, avi_test::at<std::uint32_t>(writerFile().bytes, writerFile().firstSuperEntry + 8))},
        {"Idx1FarPastTheEnd",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.idx1 + 4, 0x7FFFFFF0); }); },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_EQ(r.idx1().size(), 12u);  // the entries really there
             EXPECT_EQ(r.streams()[0]->idx1Chunks.size(), 6u);
         }},
        {"DataChunksFarPastTheEnd",  // kept: reading them fails later, in the plug-ins
         [] {
             return damaged([](Bytes& b, const WriterFile& w) {
                 patch<std::uint32_t>(b, w.ix + 8 + 24 + 4, 0x7FFFFFFF);
                 patch<std::uint32_t>(b, w.idx1 + 8 + 12, 0xFFFFFFFF);
                 patch<std::uint64_t>(b, w.ix + 8 + 12, std::uint64_t{1} << 63);  // qwBaseOffset
             });
         },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_EQ(r.streams()[0]->odmlChunks.at(0).size, 0x7FFFFFFFu);
             EXPECT_LT(r.streams()[0]->odmlChunks.at(0).offset, 0);
             EXPECT_EQ(r.streams()[0]->idx1Chunks.at(0).size, 0xFFFFFFFFu);
         }},
        {"SuperIndexClaimsMoreEntries",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.indx + 8 + 4, 100000); }); },
         true, "stream[0]: super index (indx) chunk data is smaller than nEntriesInUse: 100000 \n"},
        {"StdIndexClaimsMoreEntries",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.ix + 8 + 4, 0xFFFFFFFF); }); },
         true, "stream[0]: std index (ix..) chunk data is smaller than nEntriesInUse: 4294967295\n", false,
         [](const AviReader& r) { EXPECT_EQ(r.streams()[0]->odmlChunks.size(), 6u); }},
        {"StdIndexEntrySize",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint16_t>(b, w.ix + 8, 7); }); },
         true, "stream[0]: std index (ix..) unexpected std index entry size (wLongsPerEntry): 7\n"},
        {"StrlWithoutStrf",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch(b, w.strf, riff::makeFourcc("strX")); }); },
         true, "stream[0]: strf missing in strl\n"},
        {"NoVideoStream",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch(b, w.strh + 8, riff::makeFourcc("txts")); }); },
         true, "", false,
         [](const AviReader& r) {
             EXPECT_TRUE(r.findStreams(avi::kVideo).empty());
             EXPECT_EQ(r.streams()[0]->idx1Chunks.size(), 6u);  // ids match on their number
         }},
        {"ListSizeBelowFour",
         [] { return damaged([](Bytes& b, const WriterFile& w) { patch<std::uint32_t>(b, w.strh - 8, 2); }); },
         true, "riff structure is corrupt or invalid\n", true},
        {"RiffSizeBelowFour",
         [] { return damaged([](Bytes& b, const WriterFile&) { patch<std::uint32_t>(b, 4, 3); }); },
         false, "riff structure is corrupt or invalid\nAVI chunk missing\n"},
        {"DeepNesting", [] { return deeplyNested(5000); }, false,
         "riff structure is corrupt or invalid\navih missing\n"},
        {"OneStdIndexNamedThousandsOfTimes", [] { return oneIndexNamedOften(3000); }, true,
         "stream[0]: std index (ix..) at: ", true,
         [](const AviReader& r) {
             EXPECT_FALSE(r.streams()[0]->indexValid);
             EXPECT_LE(r.streams()[0]->odmlChunks.size(), 3 * 4000u);
         }},
    };
    // Super-index entries of 7 bytes or less name nothing; 8 names an empty
    // index that cannot be read.
    for (std::uint32_t size = 0; size <= 8; ++size) {
        static const std::string names[] = {"IxSize0", "IxSize1", "IxSize2", "IxSize3", "IxSize4",
                                            "IxSize5", "IxSize6", "IxSize7", "IxSize8"};
        cases.push_back({names[size].c_str(),
                         [size] {
                             return damaged([size](Bytes& b, const WriterFile& w) {
                                 patch<std::uint32_t>(b, w.firstSuperEntry + 8, size);
                             });
                         },
                         true, size < 8 ? "" : couldNotRead(static_cast<std::uint64_t>(writerFile().ix), 8),
                         false, [size](const AviReader& r) {
                             EXPECT_EQ(r.streams()[0]->indexValid, size < 8);
                             EXPECT_TRUE(r.streams()[0]->odmlChunks.empty());
                         }});
    }
    return cases;
}

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

class AviReaderHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(AviReaderHostile, SaysWhatIsWrongWithinTheFilesMeans) {
    const HostileCase& hostile = GetParam();
    const Bytes bytes = hostile.file();
    for (bool headersOnly : {false, true}) {
        SCOPED_TRACE(headersOnly ? "headers only" : "full");
        MemoryFile file(bytes);
        AviReader reader;
        allocatedBytes = 0;
        countingAllocations = true;
        const bool ok = reader.parse(file, headersOnly);
        countingAllocations = false;
        // The tree, the records and the lists each cost a few times the
        // bytes they come from; a fixed allowance covers the small things.
        EXPECT_LE(allocatedBytes, 16 * bytes.size() + 65536) << "file of " << bytes.size() << " bytes";
        EXPECT_EQ(ok, hostile.ok);
        if (headersOnly) continue;  // the index lines belong to full parses
        if (hostile.textIsPrefix) {
            EXPECT_EQ(reader.errorText().rfind(hostile.text, 0), 0u) << reader.errorText();
        } else {
            EXPECT_EQ(reader.errorText(), hostile.text);
        }
        if (hostile.check) hostile.check(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AviReaderHostile, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
