#include "render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "avi/avi_writer.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "fileio/file_errors.h"
#include "fileio/win_file.h"
#include "host/result_codes.h"
#include "kit/memory_token_mapping.h"
#include "threads/task_queue.h"

namespace vegas {
namespace {

// A reference on a host stream, released when the render ends.
template <class Stream>
struct StreamReference {
    Stream* stream = nullptr;
    std::int32_t index = -1;
    ~StreamReference() {
        if (stream != nullptr) stream->Release();
    }
};

void check(HRESULT result, const char* text) {
    if (result < 0) throw HResultException(result, text);
}

// A frame the host lent; given back once, on every path. On a failure path
// the host's answer no longer matters.
class LentFrame {
public:
    LentFrame(ISfReadVideoRenderStream* stream, void* handle) : stream_(stream), handle_(handle) {}
    ~LentFrame() {
        if (!released_) stream_->ReleaseRenderFrame(handle_);
    }
    LentFrame(const LentFrame&) = delete;
    LentFrame& operator=(const LentFrame&) = delete;
    HRESULT release() {
        released_ = true;
        return stream_->ReleaseRenderFrame(handle_);
    }

private:
    ISfReadVideoRenderStream* stream_;
    void* handle_;
    bool released_ = false;
};

TervolinPlanes framePlanes(const HostFrameRecord& record, const CMappingOfSfMemoryToken& mapping,
                           std::int64_t reportedSize) {
    std::int64_t size = std::min(reportedSize, mapping.DataSize());
    size = std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::int32_t>::max());
    TervolinPlanes planes{};
    if (!makePlanes(record.planes, mapping.Pointer(), static_cast<std::int32_t>(size), &planes)) {
        throw HResultException(E_FAIL, "makePlanes() failed");
    }
    return planes;
}

// The channel mask the file states. A host format names a mask only for
// the extensible form and leaves 0 where there is none: stereo without one
// is plain left and right, which the short form states, where mask 0 would
// make an extensible form saying the channels have no speakers.
std::uint32_t fileChannelMask(std::uint16_t channels, std::uint32_t hostMask) {
    constexpr std::uint32_t kFrontLeftRight = 3;
    return channels == 2 && hostMask == 0 ? kFrontLeftRight : hostMask;
}

}  // namespace

RateAndScale rateAndScale(double frameRate) {
    std::uint32_t rate = 0;
    std::uint32_t scale = 1000;
    for (const std::uint32_t k : {15000u, 24000u, 30000u, 60000u}) {
        if (std::fabs(k / 1001.0 - frameRate) < 0.005) {
            rate = k;
            scale = 1001;
            break;
        }
    }
    if (scale == 1000) {
        rate = static_cast<std::uint32_t>(std::min<double>(
            std::trunc(frameRate * 1000 + 0.5), std::numeric_limits<std::uint32_t>::max()));
    }
    std::uint32_t divisor = std::gcd(rate, scale);
    if (divisor == 0) divisor = 1;
    return {rate / divisor, scale / divisor};
}

std::unique_ptr<fileio::File> openLocalOutput(const std::u16string& path) {
    auto file = std::make_unique<fileio::WinFile>();
    if (!file->open(path, fileio::kOpenWrite)) return nullptr;
    return file;
}

void renderLoop(const RenderRequest& request) {
    if (request.templ == nullptr) throw HResultException(E_UNEXPECTED, "m_pTemplate is null");
    SfReadStreams& streams = *request.streams;
    ISfRenderProgress* progress = request.progress;

    StreamReference<ISfReadVideoRenderStream> video;
    check(streams.GetFirstReadVideoRenderStream(&video.stream, &video.index),
          "GetFirstReadVideoRenderStream() failed");
    if (video.stream == nullptr) throw HResultException(E_POINTER, "no video render stream");
    HostStreamFormat videoFormat{};
    check(video.stream->GetReadVideoFormat(&videoFormat), "GetReadVideoFormat() failed");

    StreamReference<ISfReadAudioStream> audio;
    streams.GetFirstAudioStream(&audio.stream, &audio.index);
    HostStreamFormat audioFormat{};
    if (audio.stream != nullptr) audio.stream->GetOutputFormat(&audioFormat);

    std::int64_t frameCount = 0;
    check(video.stream->GetFrameCount(&frameCount), "GetFrameCount() failed");
    if (progress != nullptr) progress->SetFrameCount(frameCount);

    // The host's rates divide below; refuse them before any file exists.
    const double frameRate = videoFormat.frameRate;
    if (!std::isfinite(frameRate) || !(frameRate > 0)) {
        throw HResultException(E_FAIL, "frame rate is not a positive number");
    }
    const _sfwaveformat& wave = audioFormat.format.audio;
    const std::uint16_t audioTag = wave.sampleFormatTag();
    const std::uint16_t audioBits = wave.sampleBits();
    const std::uint16_t blockAlign = wave.blockAlign;
    if (audio.stream != nullptr) {
        if (wave.sampleRate <= 0 || blockAlign == 0) {
            throw HResultException(E_FAIL, "audio sample rate or block align is not positive");
        }
        // The chunks carry the host's sample frames as they come; the
        // file's format must describe frames of that size.
        if (audioTag == 0 || audioBits == 0 ||
            blockAlign != wave.channels * ((audioBits + 7) / 8)) {
            throw HResultException(E_FAIL, "audio format names no samples of its block align");
        }
    }
    const auto sampleRate = static_cast<std::uint32_t>(wave.sampleRate);

    const AviBitmapInfoHeader& bitmap = videoFormat.format.video;
    const std::int32_t width = bitmap.biWidth;
    const std::int32_t height = bitmap.biHeight;
    const std::uint32_t compressedFcc = request.templ->stream.biCompression;

    std::unique_ptr<fileio::File> file = request.openOutput(request.path);
    if (file == nullptr) throw HResultException(kErrorOutputFile, "file.open() failed");

    AviWriter writer(*file);
    // Rates below one frame in 35 minutes saturate the frame duration.
    const double microSecPerFrame =
        std::min<double>(1000000 / frameRate, std::numeric_limits<std::int32_t>::max());
    writer.setMainHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                         static_cast<std::uint32_t>(static_cast<std::int32_t>(microSecPerFrame)));
    TervolinCodec codec;
    // Frame i's chunk is written on the write queue's thread while frame
    // i + 1 compresses (below).
    codec.shareProcessorsWithOwnerThread();
    const std::size_t videoStream = writer.addStream(avi::kVideo);

    const CodecInfo& codecInfo = request.tables->codecInfos.Lookup_by_fcc(compressedFcc);
    const FormatInfo& formatInfo = request.tables->formatInfos.Lookup(
        bitmap.biCompression, bitmap.biBitCount, (codecInfo.flags & kFormatAlpha) != 0);
    const RateAndScale rate = rateAndScale(frameRate);

    // Host frames without the top-down flag are bottom-up.
    TervolinFrameTypeEx input = extendedFrameType(
        width, height, formatInfo.trvType, (formatInfo.flags & kFormatYuvTopDown) == 0 ? 1u : 0u);
    const std::int32_t fieldOrder = videoFormat.fieldOrder;
    input.interlace = fieldOrder == 1 || fieldOrder == 2 ? fieldOrder : 0;
    TervolinFrameTypeEx output = extendedFrameType(0, 0, codecInfo.trvType);
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrameSize = 0;
    codec.compressBegin(asFrameType(&input), asFrameType(&output), &header, &headerSize,
                        &maxFrameSize);

    writer.stream(videoStream)
        .setVideoFormat(width, height, codecInfo.bitCount, codecInfo.fcc, rate.rate, rate.scale,
                        static_cast<std::uint32_t>(maxFrameSize),
                        static_cast<std::uint32_t>(headerSize), header);
    std::size_t audioStream = 0;
    if (audio.stream != nullptr) {
        audioStream = writer.addStream(avi::kAudio);
        writer.stream(audioStream)
            .setAudioFormat(audioTag, wave.channels, sampleRate, audioBits,
                            fileChannelMask(wave.channels, wave.channelMask));
    }
    writer.writeHeader();

    // Left uninitialised: compress writes every byte it reports, so zeroing
    // buffers of the largest frame would only cost each render time.
    constexpr std::size_t kFrameBuffers = 2;
    std::unique_ptr<std::uint8_t[]> frameBuffers[kFrameBuffers];
    for (std::unique_ptr<std::uint8_t[]>& buffer : frameBuffers) {
        buffer.reset(new std::uint8_t[static_cast<std::size_t>(maxFrameSize)]);
    }
    std::vector<std::uint8_t> audioBuffer;
    std::int64_t audioDelivered = 0;
    bool audioEnded = audio.stream == nullptr;
    // Declared last: destroyed first, running every queued write while the
    // buffers and the writer they use are alive.
    threads::TaskQueue writes;
    threads::TaskQueue::Ticket frameWrites[kFrameBuffers] = {};
    threads::TaskQueue::Ticket audioWrite = 0;

    for (std::int64_t i = 0; i < frameCount; ++i) {
        if (progress != nullptr)
            check(progress->TestCancel(), "TestCancel() failed: user canceled");

        const double end = static_cast<double>(i + 1) / frameRate;
        const double done = audioEnded ? end : static_cast<double>(audioDelivered) / sampleRate;
        if (end > done) {
            // At least a second, and never more frames than an int32 counts.
            const double seconds = std::max(1.0, end - done);
            const auto asked = static_cast<std::int64_t>(
                std::min<double>(sampleRate * seconds, std::numeric_limits<std::int32_t>::max()));
            writes.wait(audioWrite);
            // The host's format sizes the buffer: its bytes must not wrap
            // where size_t has 32 bits, or the clamp of `read` below would
            // trust a buffer smaller than asked.
            const std::uint64_t bufferBytes = static_cast<std::uint64_t>(asked) * blockAlign;
            if (bufferBytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
            audioBuffer.resize(static_cast<std::size_t>(bufferBytes));
            SfMemoryToken token{};
            SfInitLocalMemoryToken(&token, audioBuffer.data(),
                                   static_cast<std::int64_t>(audioBuffer.size()));
            std::int64_t read = 0;
            const HRESULT result = audio.stream->ReadSamples(audioDelivered, &token, asked, &read);
            // A stream that claims more than asked wrote no more than the
            // token holds.
            read = std::clamp<std::int64_t>(read, 0, asked);
            audioEnded = result < 0 || result == S_FALSE || read < 1;
            if (read > 0) {
                audioDelivered += read;
                const std::uint8_t* data = audioBuffer.data();
                const std::uint64_t bytes = static_cast<std::uint64_t>(read) * blockAlign;
                const auto duration = static_cast<std::uint32_t>(read);
                audioWrite = writes.push([&writer, audioStream, data, bytes, duration]() {
                    writer.writeChunk(audioStream, data, bytes, duration, false);
                });
            }
        }

        SfMemoryToken token{};
        void* handle = nullptr;
        HostFrameRecord record{};
        std::int64_t dataSize = 0;
        check(video.stream->GetRenderFrame(i, &token, &handle, &record, &dataSize),
              "GetRenderFrame() failed");
        LentFrame frame(video.stream, handle);

        const auto b = static_cast<std::size_t>(i % static_cast<std::int64_t>(kFrameBuffers));
        writes.wait(frameWrites[b]);
        std::int32_t compressedSize = 0;
        {
            CMappingOfSfMemoryToken mapping(&token, kTokenAccessRead);
            const TervolinPlanes planes = framePlanes(record, mapping, dataSize);
            codec.compress(&planes, frameBuffers[b].get(), &compressedSize);
        }
        check(frame.release(), "ReleaseRenderFrame() failed");

        const std::uint8_t* data = frameBuffers[b].get();
        const auto bytes = static_cast<std::uint64_t>(compressedSize);
        frameWrites[b] = writes.push([&writer, videoStream, data, bytes]() {
            writer.writeChunk(videoStream, data, bytes, 1, true);
        });

        if (progress != nullptr) {
            const HRESULT result = progress->SetCompleted(i);
            if (result < 0) {
                throw HResultException(result, "SetCompleted(" + std::to_string(i) + ") failed");
            }
        }
    }
    writes.waitForAll();
    writer.finalize();
}

HRESULT renderResult(const RenderRequest& request) noexcept {
    try {
        renderLoop(request);
        return S_OK;
    } catch (const HResultException& failure) {
        return failure.result;
    } catch (const fileio::Error&) {
        return kErrorOutputFile;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

}  // namespace vegas
