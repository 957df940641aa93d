#pragma once
// An export's source as a test describes it, given to the fake host's
// Export Info Suite property by property.

#include <cstdint>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"

namespace fake_host {

struct ExportSource {
    bool hasVideo = true;
    bool hasAudio = true;
    std::int32_t videoWidth = 1920;
    std::int32_t videoHeight = 1080;
    std::int64_t videoFrameRate = FakeHost::kTicksPerSecond / 25;  // ticks per frame
    std::int32_t aspectNumerator = 1;
    std::int32_t aspectDenominator = 1;
    std::int32_t videoFieldType = 0;
    std::int32_t audioChannelsType = 2;
    double audioSampleRate = 48000;
    std::int64_t videoDuration = FakeHost::kTicksPerSecond * 10;
    std::int64_t audioDuration = FakeHost::kTicksPerSecond * 10;
    bool renderAsPreview = false;
    std::string sequenceGUID = "5f1c2f9e-3b7a-4c1d-9e8f-0a1b2c3d4e5f";
    std::u16string sessionFilePath = u"C:\\Projects\\Edit.prproj";
    std::int64_t posterFrameTime = 0;
    premiere::SourceTimecodeRecord timecode{0, FakeHost::kTicksPerSecond / 25, 0};
    bool usePreviewFiles = false;
    std::int32_t numAudioChannels = 2;
    std::vector<premiere::PrPixelFormat> pixelFormats;
    std::vector<premiere::PrPixelFormat> customFormats;
};

// Sets every property of `source` on the host. The GUID text stays
// `source`'s own, which must outlive the reads; the session path, the
// timecode and the pixel formats are host blocks handed out anew at each
// read, for the reader to free.
void setExportSource(FakeHost& host, const ExportSource& source);

}  // namespace fake_host
