#pragma once
// The fake host's export loop: the Exporter Utility Suite. Given the render
// parameters, it delivers the export's frames to the exporter's callback in
// order, each rendered into a host frame of the requested pixel format (the
// format's own row order: bottom-up formats hold the bottom row first), as
// the host does; a script varies what it delivers and injects failures, and
// a record keeps what happened for the tests.
//
// The frame size and the frame duration are the export parameters
// ADBEVideoWidth, ADBEVideoHeight and ADBEVideoFPS as the fake host holds
// them; the loop delivers (end - start) / ticks per frame frames.

#include <cstdint>
#include <vector>

#include "fake_host/fake_host.h"
#include "host/exporter_records.h"

namespace fake_host {

struct ExportLoopScript {
    // Repeat count of each delivery, in order; deliveries past the list are
    // single frames. A count is cut short at the export's last frame.
    std::vector<std::int32_t> repeatCounts;
    // From this frame on the frames come in `switchFormat` instead of the
    // requested format (the host changing its mind mid-export).
    std::int64_t switchFrame = -1;
    premiere::PrPixelFormat switchFormat = 0;
    // The loop stops before delivering this frame and returns 1 (aborted by
    // the user).
    std::int64_t abortFrame = -1;
    // A callback's non-zero result ends the loop with that result; when
    // false the loop goes on and returns the first such result at its end.
    bool stopOnCallbackFailure = true;
    // Frame n shows picture n % distinctPictures; each picture is rendered
    // once and its host frame kept until the fake host goes (so that a
    // benchmark times the exporter, not the rendering). 0: every frame shows
    // its own picture, rendered for that delivery.
    std::uint32_t distinctPictures = 0;
    // Pictures given by the test (each as renderPicture lays out rows, in
    // the format the frames come in) in place of the generated ones:
    // picture n is pictures[n % pictures.size()].
    std::vector<std::vector<char>> pictures;
    // Every seek of the export file fails once the loop has delivered its
    // frames (the headers can no longer be rewritten).
    bool failSeekAfterLoop = false;
};

struct ExportLoopDelivery {
    std::uint32_t frame;
    std::int32_t repeatCount;
    premiere::PrPixelFormat format;
    premiere::HostResult callbackResult;
};

struct ExportLoopRecord {
    // One entry per loop call.
    std::vector<premiere::ExportLoopRenderParams> renderParams;
    std::vector<std::uint32_t> passes;
    std::vector<ExportLoopDelivery> deliveries;
    // reportIntermediateProgress's repetition counts, in order.
    std::vector<std::uint32_t> progress;
    // reportEvent's events.
    std::vector<ErrorEvent> events;
};

// The suite the fake host registers.
const premiere::ExporterUtilitySuite& exporterUtilitySuite();

// The current fake host's loop: its script (reset to the default with each
// fake host) and its record.
void setExportLoopScript(const ExportLoopScript& script);
ExportLoopRecord exportLoopRecord();

// The picture `picture` as the loop renders it in `format`: rows of
// FakeHost::packedRowBytes(format, width) bytes, top row first. Natural
// image content, one plane per byte of a pixel group (per 16-bit sample of
// the 16-bit formats, kept within 0..32768).
std::vector<char> renderPicture(premiere::PrPixelFormat format, std::int32_t width,
                                std::int32_t height, std::uint32_t picture);

namespace detail {
// Called by the fake host as it is made and before it checks its frames at
// its end: binds the loop to the host and disposes of kept frames.
void attachExportLoop(FakeHost* host);
}  // namespace detail

}  // namespace fake_host
