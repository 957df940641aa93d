#pragma once
// One render of the host's timeline into a new AVI file: frames pulled from
// the host's video render stream and compressed on the calling thread,
// audio pulled in blocks of at least a second ahead of the video, and every
// chunk written on a writer thread of the render's own, in the order in
// which the chunks were produced.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "fileio/file.h"
#include "format_tables.h"
#include "host/render_interfaces.h"
#include "host/template_record.h"
#include "kit/sf_read_streams.h"

namespace vegas {

// A failure the render reports to the host with its own result.
class HResultException : public std::runtime_error {
public:
    HResultException(HRESULT result, const std::string& text)
        : std::runtime_error(text), result(result) {}
    HRESULT result;
};

struct RateAndScale {
    std::uint32_t rate;
    std::uint32_t scale;
};

// The stream rate of a host frame rate: the NTSC rates as k/1001, others
// in thousandths, reduced.
RateAndScale rateAndScale(double frameRate);

// Creates the output file for writing; null when it cannot be created.
// Tests pass their own to make writes fail.
using OutputOpener = std::function<std::unique_ptr<fileio::File>(const std::u16string& path)>;

// The local file at `path`, created or truncated, not shared.
std::unique_ptr<fileio::File> openLocalOutput(const std::u16string& path);

struct RenderRequest {
    SfReadStreams* streams;
    const SfTemplateRecord* templ;  // may be null
    std::u16string path;
    ISfRenderProgress* progress;  // may be null
    const FormatTables* tables;
    OutputOpener openOutput = openLocalOutput;
};

// Runs the render; failures throw (HResultException, fileio::Error,
// TervolinError and other standard exceptions).
void renderLoop(const RenderRequest& request);

// renderLoop's outcome as the host sees it: S_OK, the HRESULT of an
// HResultException, 0x8004E009 for any file error, else E_FAIL.
HRESULT renderResult(const RenderRequest& request) noexcept;

}  // namespace vegas
