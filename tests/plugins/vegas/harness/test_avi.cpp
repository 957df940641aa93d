/*
 * Builds AVI files for the read tests. Each frame's synthetic pixels are compressed with the codec
 * and written through the plug-ins' AVI writer, optionally interleaved with generated PCM chunks.
 * Everything written is recorded in a TestAvi, so tests can compare what they read back.
 * writeTestAvi opens the codec's compress session before touching the file, because its stream
 * header and maximum frame size must be known before the video stream format and the frame buffer
 * are set up. decodeDirect opens a fresh decompress session from that recorded header to give a
 * reference decode of one chunk.
 */
#include "harness/test_avi.h"

#include <stdexcept>

#include "avi/avi_writer.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "fileio/win_file.h"
#include "plugins/common/support/avi_writer_test_seam.h"
#include "riff/fourcc.h"
#include "text/utf.h"

namespace vegas_harness {
namespace {

// One row per compressed format the tests use: the codec constant, the FourCC written into the
// video stream format (four characters plus the terminator), and the bit count handed to
// setVideoFormat.
struct Compressed {
    std::int32_t format;
    char fourcc[5];
    std::uint16_t bitCount;
};

const Compressed kCompressed[] = {
    {TERVOLIN_COMP_RGB, "T8RG", 24},     {TERVOLIN_COMP_RGBA, "T8RA", 32},
    {TERVOLIN_COMP_YUV444, "T8Y4", 24},  {TERVOLIN_COMP_YUV422, "T8Y2", 16},
    {TERVOLIN_COMP_YUV420, "T8Y0", 12},  {TERVOLIN_COMP_YUV400, "T8G0", 8},
    {TERVOLIN_COMP_YUV444A, "T8YA", 32},
};

// Linear search of kCompressed. A format missing from the table throws instead of falling back to
// a default row, so writeTestAvi stops before any file is created.
const Compressed& compressedInfo(std::int32_t format) {
    for (const Compressed& row : kCompressed) {
        if (row.format == format) return row;
    }
    throw std::invalid_argument("not a compressed format of the tests");
}

// Only these two formats are compressed from BGRA. Every other format is compressed from BGRX,
// whose fourth byte picture sets to 255.
bool hasAlpha(std::int32_t format) {
    return format == TERVOLIN_COMP_RGBA || format == TERVOLIN_COMP_YUV444A;
}

// Host frames are stored bottom-up.
TervolinFrameTypeEx hostType(std::int32_t width, std::int32_t height, std::int32_t format) {
    return extendedFrameType(width, height, format, TERVOLIN_FLAG_FLIP);
}

// Each byte is the pixel's column times 3, plus 40 per frame index, plus 0 to 31 of noise,
// wrapping at 256. Example: column 2, frame 1, noise 5 gives 6 + 40 + 5 = 51. The noise comes from
// a linear congruential step seeded by the frame index, so a given recipe and frame give the same
// bytes on every run.
std::vector<std::uint8_t> picture(const AviRecipe& recipe, std::size_t frame, bool alpha) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(recipe.width) * recipe.height * 4);
    std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(frame + 1);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Only the top five bits of the state are kept, so noise is 0 to 31.
        const auto noise = static_cast<std::uint8_t>(state >> 27);
        pixels[i] = static_cast<std::uint8_t>((i / 4 % recipe.width) * 3 + frame * 40 + noise);
        if (i % 4 == 3 && !alpha) pixels[i] = 255;
    }
    return pixels;
}

// The channel mask passed with each audio format: 3 for stereo, 0 for mono, otherwise the low
// `channels` bits set. For example, 6 channels give 63.
std::uint32_t channelMask(std::uint16_t channels) {
    if (channels == 2) return 3;
    return channels == 1 ? 0 : (1u << channels) - 1;
}

}  // namespace

bool writeTestAvi(const std::string& path, const AviRecipe& recipe, TestAvi* written) {
    const Compressed& compressed = compressedInfo(recipe.format);
    TestAvi avi;
    avi.sourceFormat = hasAlpha(recipe.format) ? TERVOLIN_BGRA : TERVOLIN_BGRX;
    // Four bytes per pixel in both source formats. The same value is the size decodeDirect
    // allocates and the byte count passed to setVideoFormat.
    avi.frameBytes = static_cast<std::size_t>(recipe.width) * recipe.height * 4;

    TervolinCodec codec;
    TervolinFrameTypeEx in = hostType(recipe.width, recipe.height, avi.sourceFormat);
    TervolinFrameTypeEx out = extendedFrameType(0, 0, recipe.format);
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrame = 0;
    // The compressor yields the stream header stored with the video format, and maxFrame, the size
    // the frame buffer gets. A TervolinError here means the format has no route from its source
    // format, so the function returns false and no file is made.
    try {
        codec.compressBegin(asFrameType(&in), asFrameType(&out), &header, &headerSize, &maxFrame);
    } catch (const TervolinError&) {
        return false;
    }
    const auto* headerBytes = static_cast<const std::uint8_t*>(header);
    // The header bytes are copied out so that decodeDirect can open a decompressor later from the
    // TestAvi alone.
    avi.streamHeader.assign(headerBytes, headerBytes + headerSize);

    fileio::WinFile file;
    if (!file.open(text::utf8ToUtf16(path), fileio::kOpenWrite)) {
        throw std::runtime_error("cannot create " + path);
    }
    AviWriter writer(file);
    // Only with smallIndexReserve are the writer's limits replaced, through the test seam.
    if (recipe.smallIndexReserve)
        AviWriterTestSeam::setLimits(writer, 1 << 16, 0x3FFFFFFE, 0x7FFFFFFE);
    writer.setMainHeader(static_cast<std::uint32_t>(recipe.width),
                         static_cast<std::uint32_t>(recipe.height), 40000);
    // Adds one PCM stream (format tag 1) per AudioRecipe and returns their stream indices in
    // recipe order. Whether this runs before or after the video stream depends on audioFirst, so
    // writeAudio goes through these indices and never assumes positions.
    auto addAudio = [&] {
        std::vector<std::size_t> indices;
        for (const AudioRecipe& audio : recipe.audio) {
            const std::size_t index = writer.addStream(avi::kAudio);
            writer.stream(index).setAudioFormat(1, audio.channels, audio.rate, audio.bits,
                                                channelMask(audio.channels));
            indices.push_back(index);
        }
        return indices;
    };
    std::vector<std::size_t> audioStreams;
    if (recipe.audioFirst) audioStreams = addAudio();
    const std::size_t video = writer.addStream(avi::kVideo);
    writer.stream(video).setVideoFormat(recipe.width, recipe.height, compressed.bitCount,
                                        riff::makeFourcc(compressed.fourcc), recipe.rate,
                                        recipe.scale, static_cast<std::uint32_t>(avi.frameBytes),
                                        static_cast<std::uint32_t>(headerSize), header);
    if (!recipe.audioFirst) audioStreams = addAudio();
    writer.writeHeader();

    avi.audio.resize(recipe.audio.size());
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(maxFrame));
    // Writes chunk number `chunk` for every audio stream that has that many entries in chunkBytes.
    // Each byte is the stream's byte count so far, plus 7 per position, plus 91 per stream index,
    // modulo 256. The sample count is bytes divided by block; for example, 7680 bytes of 16-bit
    // stereo (block 4) are 1920 samples. Audio chunks are never flagged as key frames.
    auto writeAudio = [&](std::size_t chunk) {
        for (std::size_t a = 0; a < recipe.audio.size(); ++a) {
            const AudioRecipe& audio = recipe.audio[a];
            if (chunk >= audio.chunkBytes.size()) continue;
            std::vector<std::uint8_t> bytes(audio.chunkBytes[chunk]);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(avi.audio[a].size() + i * 7 + a * 91);
            const std::uint32_t block = audio.channels * (audio.bits / 8u);
            writer.writeChunk(audioStreams[a], bytes.data(), bytes.size(),
                              static_cast<std::uint32_t>(bytes.size() / block), false);
            avi.audio[a].insert(avi.audio[a].end(), bytes.begin(), bytes.end());
        }
    };
    std::size_t frame = 0;
    // A false entry in pictures writes an empty, non-key video chunk and records empty pixels and
    // an empty chunk for that frame.
    for (; frame < recipe.pictures.size(); ++frame) {
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> chunk;
        if (recipe.pictures[frame]) {
            pixels = picture(recipe, frame, avi.sourceFormat == TERVOLIN_BGRA);
            TervolinPlanes planes{};
            planes.plane[0] = {pixels.data(), recipe.width * 4,
                               static_cast<std::int32_t>(pixels.size())};
            std::int32_t size = 0;
            // size receives the compressed length, which must fit in the maxFrame bytes of buffer.
            codec.compress(&planes, buffer.data(), &size);
            chunk.assign(buffer.begin(), buffer.begin() + size);
        }
        writer.writeChunk(video, chunk.data(), chunk.size(), 1, !chunk.empty());
        avi.pixels.push_back(std::move(pixels));
        avi.chunks.push_back(std::move(chunk));
        // Audio chunk i always follows video frame i.
        writeAudio(frame);
    }
    // Audio chunks beyond the last frame are written up to index 63. Entries of chunkBytes past 64
    // are never written.
    for (std::size_t rest = frame; rest < 64; ++rest)
        writeAudio(rest);
    codec.compressEnd();
    writer.finalize();
    // The record is moved out only after finalize, on the success path.
    if (written != nullptr) *written = std::move(avi);
    return true;
}

// Opens a new decompressor from the stored stream header, with output in the source pixel format
// flipped bottom-up. It then decodes the chunk into frameBytes bytes with a row pitch of width
// times 4.
std::vector<std::uint8_t> decodeDirect(const TestAvi& avi, const AviRecipe& recipe,
                                       const std::vector<std::uint8_t>& chunk) {
    TervolinCodec codec;
    TervolinFrameTypeEx out = hostType(0, 0, avi.sourceFormat);
    codec.decompressBegin(avi.streamHeader.data(),
                          static_cast<std::int32_t>(avi.streamHeader.size()), asFrameType(&out),
                          nullptr);
    std::vector<std::uint8_t> pixels(avi.frameBytes);
    TervolinPlanes planes{};
    planes.plane[0] = {pixels.data(), recipe.width * 4, static_cast<std::int32_t>(pixels.size())};
    codec.decompress(chunk.data(), static_cast<std::int32_t>(chunk.size()), &planes);
    return pixels;
}

}  // namespace vegas_harness
