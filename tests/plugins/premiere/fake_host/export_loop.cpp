/*
 * Serves the Exporter Utility Suite from one process-wide state. The fake host binds itself
 * through detail::attachExportLoop, tests install a script with setExportLoopScript, and tests
 * read back what happened with exportLoopRecord. doMultiPassExportLoop reads the frame size and
 * frame duration from the host's parameters. It renders each delivery into a host frame through
 * renderFrame, taking either a script picture or renderPicture's output, hands the frame to the
 * exporter's callback, and records the step. With distinctPictures set, frames are cached by
 * format and picture until the next attach, which disposes of them through the host being
 * replaced.
 */
#include "fake_host/export_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "support/natural_image.h"

namespace fake_host {

using premiere::HostResult;
using premiere::PPixHandle;
using premiere::PrPixelFormat;

namespace {

// The loop's own failure code, returned when the size or frame-duration parameters are unusable or
// when a frame cannot be rendered.
constexpr HostResult kHostError = -1;

// The loop's state for the current fake host. The lock is never held while
// the exporter's callback runs (it calls back into the host).
struct LoopState {
    std::mutex mutex;
    // Set by attachExportLoop and null between fake hosts; doMultiPassExportLoop dereferences it,
    // so the loop expects a host to be attached while it runs.
    FakeHost* host = nullptr;
    // Shared, not copied, by each loop: a script's pictures are whole frames.
    std::shared_ptr<const ExportLoopScript> script = std::make_shared<const ExportLoopScript>();
    // Appended to by all three suite functions and copied out by exportLoopRecord; a new host
    // attaching resets it, but detaching does not.
    ExportLoopRecord record;
    // Frames kept for the script's distinct pictures, by format and picture.
    std::map<std::pair<PrPixelFormat, std::uint32_t>, PPixHandle> kept;
};

// A function-local static, built on first use and shared by every fake host in the process.
LoopState& state() {
    static LoopState loop;
    return loop;
}

// Only these two formats get two-byte samples in renderPicture; every other format is filled one
// byte per sample.
bool isSixteenBit(PrPixelFormat format) {
    return format == premiere::pixelFormatCode("Bgra") ||
           format == premiere::pixelFormatCode("Bgrx");
}

// Bytes of one pixel group, from the packed row of a frame one group wide.
std::int32_t groupBytes(PrPixelFormat format) {
    // For a width of 1, packedRowBytes rounds up to one whole group, e.g. 128 bytes for a
    // 48-pixel, 128-byte packing; it is 0 for a format the host cannot make.
    return FakeHost::packedRowBytes(format, 1);
}

// A host frame showing the picture, in the format's row order.
PPixHandle renderFrame(FakeHost& host, const ExportLoopScript& script, PrPixelFormat format,
                       std::int32_t width, std::int32_t height, std::uint32_t picture) {
    // Made through the host, so it counts as a live frame that someone must dispose of; null for
    // an unknown format or a non-positive size.
    const PPixHandle frame = host.makeFrame(format, width, height);
    if (frame == nullptr) return nullptr;
    // Script pictures take precedence and wrap by modulo: picture 5 with 3 script pictures uses
    // pictures[2].
    const std::vector<char> rows = script.pictures.empty()
                                       ? renderPicture(format, width, height, picture)
                                       : script.pictures[picture % script.pictures.size()];
    const std::size_t packed = static_cast<std::size_t>(FakeHost::packedRowBytes(format, width));
    // A script picture must be packed rows of exactly this format and size; on a mismatch the
    // frame is disposed, so the host's live-frame check at its end is not disturbed.
    if (rows.size() != packed * std::size_t(height)) {
        ADD_FAILURE() << "a picture of " << rows.size() << " bytes for frames of "
                      << packed * std::size_t(height);
        host.disposeFrame(frame);
        return nullptr;
    }
    const bool bottomUp = !host.isTopLeft(format);
    for (std::int32_t y = 0; y < height; ++y) {
        // Pictures are top row first, so for a bottom-up format source row y goes to memory row
        // height-1-y; with height 1080, row 0 lands in memory row 1079.
        const std::int32_t memoryRow = bottomUp ? height - 1 - y : y;
        // Host rows are padded to rowBytes, so each row is placed at its own stride and only the
        // packed bytes are copied; the padding keeps whatever the frame's memory held.
        std::memcpy(frame->pixels.data() + std::size_t(memoryRow) * std::size_t(frame->rowBytes),
                    rows.data() + std::size_t(y) * packed, packed);
    }
    return frame;
}

// Records the call, then walks from startTime to endTime one frame duration at a time, with each
// delivery covering `repeat` frames. It returns ok, the first non-ok callback result,
// exportReturn_Abort at the script's abortFrame, or kHostError.
HostResult doMultiPassExportLoop(std::uint32_t /*exporterPluginID*/,
                                 const premiere::ExportLoopRenderParams* renderParams,
                                 std::uint32_t passes, premiere::ExportLoopCallback callback,
                                 void* callbackData) {
    LoopState& loop = state();
    std::shared_ptr<const ExportLoopScript> shared;
    FakeHost* host;
    {
        // Takes a copy of what the loop needs under the lock; the shared_ptr keeps this script
        // alive even if a test replaces it during the loop.
        std::lock_guard<std::mutex> lock(loop.mutex);
        loop.record.renderParams.push_back(*renderParams);
        loop.record.passes.push_back(passes);
        shared = loop.script;
        host = loop.host;
    }
    const ExportLoopScript& script = *shared;
    const std::int32_t width = host->param("ADBEVideoWidth").values.value.intValue;
    const std::int32_t height = host->param("ADBEVideoHeight").values.value.intValue;
    const std::int64_t ticksPerFrame = host->param("ADBEVideoFPS").values.value.timeValue;
    if (ticksPerFrame <= 0 || width <= 0 || height <= 0) return kHostError;
    // Integer division drops a partial last frame: 10 seconds at a 25 fps frame duration gives 250
    // frames, and a span shorter than one frame gives 0, so the callback is never called.
    const std::int64_t frames = (renderParams->endTime - renderParams->startTime) / ticksPerFrame;

    HostResult result = premiere::kHostOk;
    std::size_t delivery = 0;
    // `frame` counts source frames while `delivery` indexes repeatCounts; the two drift apart once
    // a delivery repeats.
    for (std::int64_t frame = 0; frame < frames; ++delivery) {
        // Compared only at the start of each delivery, so an abortFrame that falls inside a
        // repeated delivery is stepped over.
        if (frame == script.abortFrame) {
            result = premiere::exportReturn_Abort;
            break;
        }
        std::int32_t repeat =
            delivery < script.repeatCounts.size() ? script.repeatCounts[delivery] : 1;
        // Clamped to the frames that are left: with 10 frames, a scripted repeat of 5 at frame 8
        // becomes 2.
        if (repeat > frames - frame) repeat = static_cast<std::int32_t>(frames - frame);
        // Once frame reaches switchFrame, every later delivery uses switchFormat; the default of
        // -1 never switches.
        const PrPixelFormat format = script.switchFrame >= 0 && frame >= script.switchFrame
                                         ? script.switchFormat
                                         : renderParams->finalPixelFormat;
        const auto number = static_cast<std::uint32_t>(frame);
        PPixHandle pixels;
        if (script.distinctPictures == 0) {
            pixels = renderFrame(*host, script, format, width, height, number);
        } else {
            // The key pairs the format with the picture, so a format switch renders new frames;
            // with distinctPictures 4, frame 9 maps to picture 1.
            const auto key = std::make_pair(format, number % script.distinctPictures);
            std::lock_guard<std::mutex> lock(loop.mutex);
            PPixHandle& kept = loop.kept[key];
            // A failed render leaves a null entry, which the check below turns into kHostError.
            if (kept == nullptr)
                kept = renderFrame(*host, script, format, width, height, key.second);
            pixels = kept;
        }
        if (pixels == nullptr) {
            ADD_FAILURE() << "the fake export loop cannot render format " << format;
            return kHostError;
        }
        // Called with no lock held, because the exporter calls back into the host; the first
        // argument is always 0.
        const HostResult answer = callback(0, number, repeat, pixels, callbackData);
        // Cached frames stay live for later deliveries, while per-delivery frames are disposed as
        // soon as the callback returns, so the exporter must not keep them.
        if (script.distinctPictures == 0) host->disposeFrame(pixels);
        {
            std::lock_guard<std::mutex> lock(loop.mutex);
            loop.record.deliveries.push_back({number, repeat, format, answer});
        }
        // Only the first failure is kept; with stopOnCallbackFailure false, later deliveries still
        // reach the callback and are recorded.
        if (answer != premiere::kHostOk && result == premiere::kHostOk) {
            result = answer;
            if (script.stopOnCallbackFailure) break;
        }
        // A repeat of 0 or less still advances one frame, so the loop ends.
        frame += repeat < 1 ? 1 : repeat;
    }
    // Set after the deliveries, so header rewrites after the loop fail; it is also reached after
    // an abort or a failure break, but not after a kHostError return.
    if (script.failSeekAfterLoop) host->setExportFileSeekFailing(true);
    return result;
}

HostResult reportIntermediateProgress(std::uint32_t /*exporterPluginID*/,
                                      std::uint32_t repetitions) {
    LoopState& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.record.progress.push_back(repetitions);
    return premiere::kHostOk;
}

HostResult reportEvent(std::uint32_t /*exporterPluginID*/, std::uint32_t eventType,
                       const char16_t* title, const char16_t* text) {
    LoopState& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    // A null title or text is stored as an empty string.
    loop.record.events.push_back(
        {eventType, title != nullptr ? title : u"", text != nullptr ? text : u""});
    return premiere::kHostOk;
}

// Positional initialisation, so the order must match the suite's member order.
const premiere::ExporterUtilitySuite kSuite = {doMultiPassExportLoop, reportIntermediateProgress,
                                               reportEvent};

}  // namespace

const premiere::ExporterUtilitySuite& exporterUtilitySuite() {
    return kSuite;
}

// Copied into a new shared object, so loops already running keep the script they started with.
void setExportLoopScript(const ExportLoopScript& script) {
    LoopState& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.script = std::make_shared<const ExportLoopScript>(script);
}

ExportLoopRecord exportLoopRecord() {
    LoopState& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    return loop.record;
}

// Fills each byte (or 2-byte sample) position of a pixel group from its own natural-image plane,
// seeded with picture*16+sample. A format with no packing gives an empty vector, because packed is
// 0.
std::vector<char> renderPicture(PrPixelFormat format, std::int32_t width, std::int32_t height,
                                std::uint32_t picture) {
    const std::int32_t group = groupBytes(format);
    const std::int32_t packed = FakeHost::packedRowBytes(format, width);
    std::vector<char> rows(static_cast<std::size_t>(packed) * std::size_t(height));
    if (group == 0) return rows;
    const std::int32_t sampleBytes = isSixteenBit(format) ? 2 : 1;
    // For an 8-byte group of 2-byte samples this gives 4 planes; a 128-byte group of 1-byte
    // samples gives 128 planes.
    const std::int32_t samples = group / sampleBytes;
    const std::int32_t groups = packed / group;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(groups) * std::size_t(height));
    for (std::int32_t sample = 0; sample < samples; ++sample) {
        natural_image::FillPlane(plane.data(), groups, groups, height,
                                 picture * 16 + static_cast<std::uint32_t>(sample));
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < groups; ++x) {
                const std::uint8_t value = plane[std::size_t(y) * std::size_t(groups) + x];
                char* out = rows.data() + std::size_t(y) * std::size_t(packed) +
                            std::size_t(x) * std::size_t(group) +
                            std::size_t(sample) * std::size_t(sampleBytes);
                if (sampleBytes == 1) {
                    *out = static_cast<char>(value);
                } else {
                    // 0..255 spread over 0..32640, little-endian.
                    const unsigned wide = unsigned(value) * 128u;
                    // Value 255 gives 32640 = 0x7F80, stored as 0x80 and then 0x7F.
                    out[0] = static_cast<char>(wide & 0xFF);
                    out[1] = static_cast<char>(wide >> 8);
                }
            }
        }
    }
    return rows;
}

namespace detail {

// Swaps the cache out under the lock and disposes of its frames through the host being replaced,
// then binds the new host. A non-null host also resets the script and the record; detaching with
// null leaves the record readable.
void attachExportLoop(FakeHost* host) {
    LoopState& loop = state();
    std::map<std::pair<PrPixelFormat, std::uint32_t>, PPixHandle> kept;
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        kept.swap(loop.kept);
        if (host != nullptr) {
            loop.script = std::make_shared<const ExportLoopScript>();
            loop.record = ExportLoopRecord();
        }
    }
    for (const auto& frame : kept) {
        // Disposed outside the loop lock, through the host that made the frames, before loop.host
        // changes.
        if (loop.host != nullptr) loop.host->disposeFrame(frame.second);
    }
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.host = host;
}

}  // namespace detail

}  // namespace fake_host
