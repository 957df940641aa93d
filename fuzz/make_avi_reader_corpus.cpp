// Writes the seed corpus of avi_reader_fuzzer: files of the AVI writer
// (one segment, several small segments, with and without audio, empty and
// odd chunks, thousands of chunks, snapshots taken before finalisation) and
// hand-made hostile files, among them hundreds of streams and streams that
// share their chunk ids. Run it from the repository root after changing the file layout:
//   build/release/bin/make_avi_reader_corpus fuzz/corpus/avi_reader
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "plugins/common/avi/avi_reader_test_support.h"
#include "plugins/common/support/avi_samples.h"
#include "plugins/common/support/fan_out_avi.h"

namespace {

using riff_bytes::Bytes;

std::vector<std::pair<std::string, Bytes>> seeds() {
    using namespace avi_reader_test;
    std::vector<std::pair<std::string, Bytes>> out;
    auto writerFile = [&](const std::string& name, const avi_samples::Shape& shape) {
        plugin_test::MemoryFile file;
        avi_samples::writeSample(file, shape, [&](std::size_t written) {
            if (written == 6) out.push_back({name + "_unfinished_early", file.bytes()});
            if (written == 30) out.push_back({name + "_unfinished_late", file.bytes()});
        });
        out.push_back({name, file.bytes()});
    };
    writerFile("video", {{120, 80, 201, 90}, 0, true});
    writerFile("video_audio", {{120, 80, 201, 90, 64, 300}, 64, true});
    writerFile("segments", {std::vector<std::uint32_t>(20, 150), 48, true});
    writerFile("empty_and_odd", {{0, 3, 100, 1, 0, 7, 0}, 3, true});
    writerFile("many_chunks", {std::vector<std::uint32_t>(3000, 9), 5, true});

    const Bytes oneStream = strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0))}));
    Bytes idx1Entries = join({indexEntry("00dc", 0x10, 4, 4), indexEntry("01wb", 0, 16, 4)});
    idx1Entries.resize(40);
    out.push_back({"zeros", Bytes(12, 0)});
    out.push_back({"deep_nesting", deeplyNested(40)});
    out.push_back({"one_index_named_often", oneIndexNamedOften(40)});
    out.push_back({"absolute_idx1", absoluteIdx1File(true)});
    out.push_back({"idx1_of_40_bytes",
                   handMadeAvi(oneStream, join({list("LIST", "movi", leaf("00dc", Bytes(4, 1))),
                                                leaf("idx1", idx1Entries)}))});
    out.push_back({"strl_without_strf",
                   handMadeAvi(join({strl(leaf("strh", videoStrh())), oneStream}))});

    // 300 streams, every one with idx1 entries of its own number.
    Bytes manyStrl, manyEntries;
    for (std::uint32_t number = 0; number < 300; ++number) {
        manyStrl.insert(manyStrl.end(), oneStream.begin(), oneStream.end());
        const char id[5] = {char('0' + number / 10), char('0' + number % 10), 'd', 'c', 0};
        put(manyEntries, AviIndexEntry{riff::makeFourcc(id), 0x10, 4, 4});
    }
    out.push_back({"many_streams",
                   handMadeAvi(manyStrl, join({list("LIST", "movi", leaf("00dc", Bytes(4, 1))),
                                               leaf("idx1", manyEntries)}))});
    plugin_test::FanOut fanOut;
    fanOut.videoStreams = 3;
    fanOut.idx1Entries = 2000;
    fanOut.streamHeader = Bytes(32, 0);
    out.push_back({"fan_out", plugin_test::fanOutAvi(fanOut)});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    int written = 0;
    for (const auto& seed : seeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.first;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.second.data(), 1, seed.second.size(), file) != seed.second.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
        ++written;
    }
    std::printf("%d seeds\n", written);
    return 0;
}
