#pragma once
// Sample AVI files made by the AviWriter for the reader's tests and fuzz
// seeds, with the record of every data chunk written.

#include <cstdint>
#include <functional>
#include <vector>

#include "avi/avi_writer.h"
#include "plugins/common/avi/avi_test_support.h"
#include "plugins/common/support/avi_writer_test_seam.h"

namespace avi_samples {

struct Shape {
    // Payload sizes of the video frames; every third frame is a key frame.
    std::vector<std::uint32_t> frameSizes;
    // An audio chunk of this size after every frame; none when 0.
    std::uint32_t audioChunkSize = 0;
    // Segments of a few KiB (first 4000 bytes, later 1500) in place of the
    // product's limits.
    bool tinyLimits = false;
};

struct WrittenChunk {
    std::size_t stream;
    // File offset of the payload.
    std::int64_t offset;
    std::uint32_t size;
    bool keyframe;
};

// Writes a file of the shape to `file`. `afterChunk` (when given) runs after
// each data chunk with the count written so far, before finalisation, so
// that tests can take snapshots of unfinished files.
inline std::vector<WrittenChunk> writeSample(
    fileio::File& file, const Shape& shape,
    const std::function<void(std::size_t)>& afterChunk = {}) {
    std::vector<WrittenChunk> written;
    AviWriter writer(file);
    if (shape.tinyLimits) AviWriterTestSeam::setLimits(writer, 40000, 4000, 1500);
    avi_test::describeStreams(writer, shape.audioChunkSize ? avi_test::Audio::pcm16 : avi_test::Audio::none);
    writer.writeHeader();
    std::uint32_t largest = shape.audioChunkSize;
    for (std::uint32_t size : shape.frameSizes) largest = size > largest ? size : largest;
    std::vector<std::uint8_t> payload(largest);
    auto put = [&](std::size_t stream, std::uint32_t size, bool key) {
        for (std::uint32_t i = 0; i < size && i < 4096; ++i) {
            payload[i] = static_cast<std::uint8_t>(written.size() + i);
        }
        writer.writeChunk(stream, payload.data(), size, stream == 0 ? 1 : size / 4, key);
        // The payload ends where the file now stands, less the pad byte.
        const std::int64_t end = file.tell() - static_cast<std::int64_t>(size & 1);
        written.push_back({stream, end - static_cast<std::int64_t>(size), size, key});
        if (afterChunk) afterChunk(written.size());
    };
    for (std::size_t frame = 0; frame < shape.frameSizes.size(); ++frame) {
        put(0, shape.frameSizes[frame], frame % 3 == 0);
        if (shape.audioChunkSize) put(1, shape.audioChunkSize, false);
    }
    writer.finalize();
    return written;
}

}  // namespace avi_samples
