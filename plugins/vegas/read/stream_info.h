#pragma once
// Read-only descriptions of the streams of an opened AVI file, shared by the
// file object's stream list and the stream objects. Each keeps the parsed
// file it points into alive, so a stream goes on reading after its file
// object has been reopened or released.

#include <tervolin.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "avi/avi_reader.h"
#include "format_tables.h"
#include "host/stream_records.h"

namespace vegas {

class CReadFile;
class StreamWrapper;

struct StreamInfo {
    virtual ~StreamInfo() = default;
    // A new wrapper around a new, unopened stream object of this kind that
    // points back to `file`.
    virtual std::unique_ptr<StreamWrapper> createWrapper(CReadFile* file) const = 0;

    // The stream's chunks: from the OpenDML indexes when they were valid,
    // else from 'idx1'.
    const std::vector<AviChunkEntry>& chunks() const {
        return stream->indexValid ? stream->odmlChunks : stream->idx1Chunks;
    }

    HostStreamFormat fileFormat{};
    HostStreamFormat outputFormat{};
    std::int32_t index = -1;
    // Points into the parsed file and owns a share of it.
    std::shared_ptr<const AviStream> stream;
    std::uint64_t bytesPerSecond = 0;
    std::uint64_t peakBytesPerSecond = 0;
    bool rateValid = false;
};

// Frames with no chunk of their own to show.
constexpr std::uint32_t kNoChunk = 0xFFFFFFFFu;

struct VideoStreamInfo final : StreamInfo {
    std::unique_ptr<StreamWrapper> createWrapper(CReadFile* file) const override;

    // Describes the first video stream of `reader` as stream `streamIndex`;
    // throws what the decode check throws, and TervolinError.
    void setup(std::int32_t streamIndex, const std::shared_ptr<const AviReader>& reader,
               const FormatTables& tables);

    // Bytes of one decoded frame.
    std::int64_t frameBytes() const;

    AviBitmapInfoHeader bitmap{};
    TervolinFrameTypeEx compressedType{};
    TervolinFrameTypeEx outputType{};
    // Offsets and sizes only: the data pointers are null.
    TervolinPlanes planes{};
    FormatInfo formatInfo{};
    CodecInfo codecInfo{};
    std::uint64_t frameCount = 0;
    std::uint32_t rateNumerator = 1;
    std::uint32_t rateDenominator = 1;
    double rate = 1.0;
    std::int64_t duration = 0;
    // Per frame, the chunk whose picture it shows: its own, or for an empty
    // chunk (a repeated frame) the nearest earlier non-empty one, else the
    // first later one; kNoChunk when the stream has no non-empty chunk.
    std::vector<std::uint32_t> frameChunks;
};

struct AudioStreamInfo final : StreamInfo {
    std::unique_ptr<StreamWrapper> createWrapper(CReadFile* file) const override;

    // False (nothing set) for a stream whose block size or sample rate is
    // 0: positions and durations of such a stream cannot be computed.
    bool setup(std::int32_t streamIndex, std::shared_ptr<const AviStream> audio);

    // The first 40 bytes of strf, zero-filled when shorter.
    AviWaveFormatExtensible wave{};
    std::uint64_t sampleCount = 0;
    std::int64_t duration = 0;
};

struct FrameRate {
    std::uint32_t numerator;
    std::uint32_t denominator;
};
// The rate of a stream header's dwRate / dwScale, snapped to whole and
// NTSC (x 1000/1001) rates within 0.01 and reduced; 30/1 when either is 0.
FrameRate videoFrameRate(std::uint32_t rate, std::uint32_t scale);

}  // namespace vegas
