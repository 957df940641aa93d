/*
 * Builds the read-only descriptions of an AVI file's video and audio streams. Video setup runs the
 * decode check to find the first video stream and its frame types. It then derives the frame
 * count, a snapped frame rate, the duration in 100-nanosecond ticks, byte rates and the chunk each
 * frame shows, before filling the host records. Audio setup reads the wave format from strf and
 * refuses a zero block size or sample rate.
 */
#include "read/stream_info.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include "codec/frame_types.h"
#include "read/video_probe.h"

namespace vegas {
namespace {

constexpr double kTicksPerSecond = 1e7;

// Durations of hostile files may not fit: they are clamped.
std::int64_t toTicks(double ticks) {
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(ticks > 0)) return 0;
    // 9.2e18 lies just under INT64_MAX, so the cast below gets only values it can hold; infinity
    // lands here too.
    if (ticks >= 9.2e18) return INT64_MAX;
    return static_cast<std::int64_t>(ticks);
}

template <class Record>
Record leadingBytes(const std::vector<std::uint8_t>& bytes) {
    Record record{};
    // Copies no more than the record holds; the rest of the record stays zero.
    if (!bytes.empty()) std::memcpy(&record, bytes.data(), std::min(sizeof record, bytes.size()));
    return record;
}

std::int32_t fieldOrder(std::int32_t interlace) {
    // Interlace codes 1 and 3 both give field order 1, code 2 gives 2, and any other code gives 0.
    if (interlace == 1 || interlace == 3) return 1;
    return interlace == 2 ? 2 : 0;
}

std::vector<std::uint32_t> mapFramesToChunks(const std::vector<AviChunkEntry>& chunks) {
    std::vector<std::uint32_t> map(chunks.size(), kNoChunk);
    std::uint32_t last = kNoChunk;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Forward pass: each frame takes the last non-empty chunk at or before it, so chunk sizes
        // {0, 5, 0, 7} give {kNoChunk, 1, 1, 3}.
        if (chunks[i].size != 0) last = static_cast<std::uint32_t>(i);
        map[i] = last;
    }
    // Empty chunks before the first picture show the first picture.
    std::uint32_t next = kNoChunk;
    for (std::size_t i = chunks.size(); i-- > 0;) {
        if (chunks[i].size != 0) next = static_cast<std::uint32_t>(i);
        // Backward pass fills only entries still kNoChunk: the example becomes {1, 1, 1, 3}.
        if (map[i] == kNoChunk) map[i] = next;
    }
    return map;
}

// The head every stream record starts with.
HostStreamFormat streamRecord(std::int32_t kind, std::uint64_t length, std::int32_t value24) {
    HostStreamFormat record{};
    record.recordSize = sizeof(HostStreamFormat);
    record.kind = kind;
    record.length = static_cast<std::int64_t>(length);
    record.value24 = value24;
    return record;
}

}  // namespace

FrameRate videoFrameRate(std::uint32_t rate, std::uint32_t scale) {
    // Either zero falls back to 30/1 rather than dividing by zero.
    if (rate == 0 || scale == 0) return {30, 1};
    const double r = static_cast<double>(rate) / scale;
    const double whole = std::round(r);
    std::uint64_t numerator = rate;
    std::uint64_t denominator = scale;
    // A rate below one half rounds to 0, which would make a zero rate.
    if (whole >= 1 && std::fabs(whole - r) < 0.01) {
        numerator = static_cast<std::uint64_t>(whole);
        denominator = 1;
    } else if (whole >= 1 && std::fabs(whole * 1000 / 1001 - r) < 0.01) {
        numerator = static_cast<std::uint64_t>(whole) * 1000;
        denominator = 1001;
    }
    // Unsnapped fractions are reduced too: 245/20 (12.25) matches neither test and becomes 49/4.
    const std::uint64_t divisor = std::gcd(numerator, denominator);
    return {static_cast<std::uint32_t>(numerator / divisor),
            static_cast<std::uint32_t>(denominator / divisor)};
}

std::int64_t VideoStreamInfo::frameBytes() const {
    std::int64_t total = 0;
    for (const TervolinPlane& plane : planes.plane)
        total += plane.size;
    return total;
}

void VideoStreamInfo::setup(std::int32_t streamIndex,
                            const std::shared_ptr<const AviReader>& reader,
                            const FormatTables& tables) {
    TervolinCodec codec;
    VideoDecodeProbe probe;
    // Runs before any member is assigned, so a throw leaves this info unchanged.
    const AviStream& video = probeVideoDecode(*reader, codec, tables, &probe);
    index = streamIndex;
    stream = std::shared_ptr<const AviStream>(reader, &video);
    compressedType = probe.compressedType;
    outputType = probe.outputType;
    formatInfo = probe.formatInfo;
    codecInfo = probe.codecInfo;
    bitmap = leadingBytes<AviBitmapInfoHeader>(video.strf);

    const std::vector<AviChunkEntry>& list = chunks();
    frameCount = list.size();
    frameChunks = mapFramesToChunks(list);
    const FrameRate fraction = videoFrameRate(video.strh.dwRate, video.strh.dwScale);
    rateNumerator = fraction.numerator;
    rateDenominator = fraction.denominator;
    rate = static_cast<double>(rateNumerator) / rateDenominator;
    // For 300 frames at 30000/1001, 300 / 29.97003 is 10.01 s, or 100,100,000 ticks.
    duration = toTicks(static_cast<double>(frameCount) / rate * kTicksPerSecond);

    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const AviChunkEntry& chunk : list) {
        total += chunk.size;
        largest = std::max<std::uint64_t>(largest, chunk.size);
    }
    // A stream without chunks has no rate to report, and no division by 0.
    bytesPerSecond = frameCount == 0 ? 0 : rateNumerator * total / rateDenominator / frameCount;
    peakBytesPerSecond = rateNumerator * largest / rateDenominator;
    rateValid = true;

    fileFormat = streamRecord(kStreamKindVideo, frameCount, 64);
    fileFormat.value28 = -1;
    fileFormat.fieldOrder = fieldOrder(compressedType.interlace);
    fileFormat.frameRate = rate;
    fileFormat.value48 = 1.0;
    fileFormat.hasAlpha = (formatInfo.flags & kFormatAlpha) != 0 ? 1 : 0;
    fileFormat.format.video = bitmap;

    // With no data pointer only the plane layout is set; frameBytes below depends on it.
    codec.initPlanesCommon(asFrameType(&outputType), &planes, nullptr);
    outputFormat = fileFormat;
    outputFormat.format.video.biCompression = formatInfo.fcc;
    outputFormat.format.video.biBitCount = formatInfo.bitCount;
    outputFormat.format.video.biSizeImage = static_cast<std::uint32_t>(frameBytes());
}

bool AudioStreamInfo::setup(std::int32_t streamIndex, std::shared_ptr<const AviStream> audio) {
    const auto format = leadingBytes<AviWaveFormatExtensible>(audio->strf);
    const AviPcmFormat& pcm = format.format;
    // The host's audio format holds the rate as a signed 32-bit number.
    if (pcm.nBlockAlign == 0 || pcm.nSamplesPerSec == 0 || pcm.nSamplesPerSec > INT32_MAX) {
        return false;
    }
    index = streamIndex;
    stream = std::move(audio);
    wave = format;
    sampleCount = stream->strh.dwLength;
    // 64 bits hold dwLength x 10^7; dividing last keeps the fraction of a
    // second.
    duration = static_cast<std::int64_t>(sampleCount * 10000000u / pcm.nSamplesPerSec);
    // A block of 4 bytes at 48,000 samples per second gives 192,000.
    bytesPerSecond = std::uint64_t{pcm.nBlockAlign} * pcm.nSamplesPerSec;
    peakBytesPerSecond = bytesPerSecond;
    rateValid = true;

    fileFormat = streamRecord(kStreamKindAudio, sampleCount, 32);
    fileFormat.format.audio.Init(sizeof(_sfwaveformat), wave);
    outputFormat = fileFormat;
    return true;
}

}  // namespace vegas
