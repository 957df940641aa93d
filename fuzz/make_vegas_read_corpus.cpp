// Writes the seed corpus of vegas_read_fuzzer and of importer_fuzzer (both
// read the same files): tiny files of every compressed format this build can
// write, with and without audio and with repeated frames, hostile variants
// of them (cut short, a stream header of another format, a huge frame
// width), files of many chunks and of many streams of several sample
// layouts, and video streams that all answer to the chunk ids of stream 0.
// Run it from the repository root after changing the file layout:
//   build/release/bin/make_vegas_read_corpus fuzz/corpus/vegas_read
//   build/release/bin/make_vegas_read_corpus fuzz/corpus/importer
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/test_avi.h"
#include "plugins/common/support/fan_out_avi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) std::fclose(file);
    return ok;
}

// The offset of the codec stream header ("TRVN") in the file's format chunk.
std::size_t streamHeaderAt(const Bytes& bytes) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'T' && bytes[i + 1] == 'R' && bytes[i + 2] == 'V' && bytes[i + 3] == 'N')
            return i;
    }
    return bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::int32_t formats[] = {
        TERVOLIN_COMP_RGB,    TERVOLIN_COMP_RGBA,   TERVOLIN_COMP_YUV444, TERVOLIN_COMP_YUV422,
        TERVOLIN_COMP_YUV420, TERVOLIN_COMP_YUV400, TERVOLIN_COMP_YUV444A};
    int written = 0;
    for (const std::int32_t format : formats) {
        for (const bool audio : {false, true}) {
            vegas_harness::AviRecipe recipe;
            recipe.format = format;
            recipe.width = 16;
            recipe.height = 8;
            recipe.pictures = {true, false, true};
            recipe.smallIndexReserve = true;
            if (audio) {
                vegas_harness::AudioRecipe pcm;
                pcm.chunkBytes = {64, 3, 128};
                recipe.audio = {pcm};
            }
            const std::string name =
                folder + "/format" + std::to_string(format) + (audio ? "_audio" : "");
            if (!vegas_harness::writeTestAvi(name, recipe, nullptr)) continue;
            ++written;
            if (format != TERVOLIN_COMP_RGB || !audio) continue;
            // Hostile variants of one file.
            const Bytes whole = readBack(name);
            Bytes cut(whole.begin(),
                      whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 4));
            Bytes otherFormat = whole;
            const std::size_t header = streamHeaderAt(whole);
            if (header + 10 < otherFormat.size()) otherFormat[header + 9] = TERVOLIN_COMP_10_RGB;
            Bytes hugeFrame = whole;
            if (header + 24 < hugeFrame.size()) hugeFrame[header + 19] = 0x7F;  // width
            written += save(name + "_cut", cut) + save(name + "_10bit", otherFormat) +
                       save(name + "_huge_width", hugeFrame);
        }
    }
    // Many chunks: 300 frames, some repeated, each with an audio chunk.
    vegas_harness::AviRecipe manyChunks;
    manyChunks.width = 16;
    manyChunks.height = 8;
    manyChunks.smallIndexReserve = true;
    manyChunks.pictures.assign(300, true);
    for (std::size_t i = 7; i < manyChunks.pictures.size(); i += 11)
        manyChunks.pictures[i] = false;
    vegas_harness::AudioRecipe shortChunks;
    shortChunks.chunkBytes.assign(300, 32);
    manyChunks.audio = {shortChunks};
    written += vegas_harness::writeTestAvi(folder + "/many_chunks", manyChunks, nullptr);

    // Many streams: audio streams of several layouts around the video.
    vegas_harness::AviRecipe manyStreams;
    manyStreams.width = 16;
    manyStreams.height = 8;
    manyStreams.smallIndexReserve = true;
    const std::uint16_t layouts[][2] = {{2, 16}, {1, 8}, {6, 24}, {2, 32}, {3, 16}};
    for (int i = 0; i < 20; ++i) {
        vegas_harness::AudioRecipe audio;
        audio.channels = layouts[i % 5][0];
        audio.bits = layouts[i % 5][1];
        audio.chunkBytes = {std::uint32_t(audio.channels * audio.bits / 8 * 40)};
        manyStreams.audio.push_back(audio);
    }
    written += vegas_harness::writeTestAvi(folder + "/many_streams", manyStreams, nullptr);
    manyStreams.audioFirst = true;
    manyStreams.audio.resize(4);
    written += vegas_harness::writeTestAvi(folder + "/audio_first", manyStreams, nullptr);

    // Three video streams that all answer to '00', 2559 empty lists apart.
    plugin_test::FanOut fanOut;
    fanOut.videoStreams = 3;
    fanOut.idx1Entries = 500;
    fanOut.streamHeader = plugin_test::codecStreamHeader(fanOut.width, fanOut.height);
    written += save(folder + "/fan_out", plugin_test::fanOutAvi(fanOut));
    std::printf("%d seeds\n", written);
    return 0;
}
