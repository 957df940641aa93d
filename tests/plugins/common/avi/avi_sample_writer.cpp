// Writes sample AVI files into the current folder for readers we did not
// write (tests/tools/avi_check.py, mediainfo, GStreamer), with a manifest,
// manifest.json, of what each file holds.
//
// The video payloads are not compressed frames: the readers under test look
// at the container only.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "fileio/win_file.h"
#include "plugins/common/support/avi_writer_test_seam.h"

namespace {

// The audio format values handed to setAudioFormat: format tag, channels, sample rate, bits per
// sample and channel mask.
struct AudioShape {
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint32_t mask;
};

struct Sample {
    const char* name;
    int frames;
    bool audio;
    AudioShape audioShape;
    // Frame sizes: odd ones, and every n-th frame empty (0: none).
    bool oddSizes;
    // With n set, frames where frame % n == n - 1 are empty; for n = 4 these are frames 3, 7, 11
    // and on.
    int emptyEvery;
    // Segment limits; 0 keeps the writer's defaults.
    std::uint64_t firstLimit;
    std::uint64_t avixLimit;
};

constexpr std::uint32_t kFrameRate = 25;
constexpr AudioShape kPcm16{1, 2, 48000, 16, 3};  // 16-byte format
constexpr AudioShape kPcm24{1, 2, 48000, 24, 3};  // 40-byte extensible format
constexpr AudioShape kMono8k{1, 1, 8000, 16, 0};  // small chunks, many segments
constexpr AudioShape kNoAudio{0, 0, 0, 0, 0};

// Files are written in this order, and main writes their manifest entries in the same order.
const Sample kSamples[] = {
    {"video_only.avi", 30, false, kNoAudio, false, 0, 0, 0},
    {"video_pcm16.avi", 30, true, kPcm16, false, 0, 0, 0},
    {"video_pcm24_extensible.avi", 30, true, kPcm24, false, 0, 0, 0},
    {"odd_and_empty_chunks.avi", 30, true, kPcm16, true, 4, 0, 0},
    {"multi_segment.avi", 60, true, kMono8k, true, 5, 30000, 12000},
};

struct Counts {
    std::uint32_t videoChunks = 0;
    std::uint32_t videoNonEmpty = 0;
    std::uint32_t audioChunks = 0;
    std::uint64_t audioSamples = 0;
};

// Sizes run from 600 to 1499 as 600 + frame * 97 % 900; frame 10 gives 670, or 671 with odd sizes,
// and frame 3 is empty when every fourth frame is.
std::uint32_t frameSize(const Sample& sample, int frame) {
    if (sample.emptyEvery && frame % sample.emptyEvery == sample.emptyEvery - 1) return 0;
    const std::uint32_t size = 600 + static_cast<std::uint32_t>(frame * 97 % 900);
    return sample.oddSizes ? size | 1 : size & ~1u;
}

Counts writeSample(const Sample& sample) {
    fileio::WinFile file;
    if (!file.open(sample.name, fileio::kOpenWrite)) {
        throw std::runtime_error(std::string("cannot create ") + sample.name);
    }
    AviWriter writer(file);
    // Limits are changed only when a first-segment limit is given; otherwise the writer keeps its
    // own.
    if (sample.firstLimit) {
        AviWriterTestSeam::setLimits(writer, 16 * sample.avixLimit, sample.firstLimit,
                                     sample.avixLimit);
    }
    // 32 bytes of extra video format data, the first four set and the rest zero, handed over as
    // the 32 extra bytes below.
    const std::uint8_t streamHeader[32] = {'T', 'R', 'V', 'N'};
    // The third argument is microseconds per frame: 1000000 / 25 = 40000.
    writer.setMainHeader(320, 240, 1000000 / kFrameRate);
    writer.stream(writer.addStream(avi::kVideo))
        .setVideoFormat(320, 240, 24, riff::makeFourcc("T8RG"), kFrameRate, 1, 2000, 32,
                        streamHeader);
    const AudioShape& a = sample.audioShape;
    // Audio comes in one chunk per video frame: at 48000 Hz that is 1920 samples, at 8000 Hz 320;
    // blockAlign is 4 for 16-bit stereo, 6 for 24-bit stereo, 2 for 16-bit mono.
    const std::uint32_t samplesPerFrame = a.rate / kFrameRate;
    const std::uint32_t blockAlign = a.channels * ((a.bits + 7u) / 8u);
    if (sample.audio) {
        writer.stream(writer.addStream(avi::kAudio))
            .setAudioFormat(a.tag, a.channels, a.rate, a.bits, a.mask);
    }
    writer.writeHeader();

    Counts counts;
    // 4000 bytes is more than the largest frame size of 1499, so each frame fits without resizing.
    std::vector<std::uint8_t> payload(4000);
    for (int frame = 0; frame < sample.frames; ++frame) {
        const std::uint32_t size = frameSize(sample, frame);
        for (std::uint32_t i = 0; i < size; ++i)
            payload[i] = static_cast<std::uint8_t>(frame + i);
        // An empty chunk repeats the previous frame, which is never a key frame.
        writer.writeChunk(0, payload.data(), size, 1, size != 0 && frame % 10 == 0);
        ++counts.videoChunks;
        counts.videoNonEmpty += size != 0;
        if (sample.audio) {
            // For 16-bit stereo a chunk is 1920 * 4 = 7680 zero bytes, whose duration is the
            // sample count.
            const std::vector<std::uint8_t> silence(samplesPerFrame * blockAlign, 0);
            writer.writeChunk(1, silence.data(), silence.size(), samplesPerFrame, false);
            ++counts.audioChunks;
            counts.audioSamples += samplesPerFrame;
        }
    }
    // finalize runs before the file object goes out of scope at return.
    writer.finalize();
    return counts;
}

void writeManifestEntry(std::FILE* out, const Sample& sample, const Counts& counts, bool last) {
    // When a limit is 0 the manifest records the fixed values shown here in its place.
    std::fprintf(
        out, "    {\"name\": \"%s\", \"first_limit\": %llu, \"avix_limit\": %llu,\n", sample.name,
        static_cast<unsigned long long>(sample.firstLimit ? sample.firstLimit : 0x3FFFFFFE),
        static_cast<unsigned long long>(sample.avixLimit ? sample.avixLimit : 0x7FFFFFFE));
    std::fprintf(out, "     \"frame_rate\": %u, \"streams\": [\n", kFrameRate);
    std::fprintf(out,
                 "      {\"kind\": \"video\", \"fourcc\": \"T8RG\", \"chunks\": %u, "
                 "\"non_empty_chunks\": %u, \"width\": 320, \"height\": 240}%s\n",
                 counts.videoChunks, counts.videoNonEmpty, sample.audio ? "," : "");
    if (sample.audio) {
        std::fprintf(out,
                     "      {\"kind\": \"audio\", \"chunks\": %u, \"samples\": %llu, "
                     "\"sample_rate\": %u, \"channels\": %u, \"bits\": %u, \"extensible\": %s}\n",
                     counts.audioChunks, static_cast<unsigned long long>(counts.audioSamples),
                     sample.audioShape.rate, sample.audioShape.channels, sample.audioShape.bits,
                     sample.audioShape.bits > 16 ? "true" : "false");
    }
    // Only the last entry omits the trailing comma, so the array stays valid JSON.
    std::fprintf(out, "    ]}%s\n", last ? "" : ",");
}

}  // namespace

int main() {
    try {
        // An exception from any sample ends the run with status 1 before the closing bracket,
        // leaving the manifest unfinished.
        std::FILE* manifest = std::fopen("manifest.json", "w");
        if (!manifest) throw std::runtime_error("cannot create manifest.json");
        std::fprintf(manifest, "{\"files\": [\n");
        // The number of samples comes from the array size, so adding a row needs no other change.
        const std::size_t count = sizeof kSamples / sizeof kSamples[0];
        for (std::size_t i = 0; i < count; ++i) {
            const Counts counts = writeSample(kSamples[i]);
            writeManifestEntry(manifest, kSamples[i], counts, i + 1 == count);
        }
        std::fprintf(manifest, "]}\n");
        std::fclose(manifest);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "avi_sample_writer: %s\n", error.what());
        return 1;
    }
}
