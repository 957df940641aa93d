/*
 * Loads an ExportSource into a FakeHost. Scalar fields become source properties under the kSource
 * keys, each a zeroed value union with one member set. The session path, timecode and pixel-format
 * lists become source blocks, which the host fills by calling a callback with the block's memory.
 * Each callback captures its own copy of the data it writes, so the ExportSource's arrays and
 * strings need not stay alive for the blocks. The sequence GUID is the exception: it is stored as
 * a pointer into source.sequenceGUID.
 */
#include "fake_host/export_info.h"

#include <cstring>

namespace fake_host {

namespace {

// Zero-initialised, so only intValue's bytes are nonzero. The two helpers below do the same for
// their own members.
premiere::SourcePropertyValue intValue(std::int32_t value) {
    premiere::SourcePropertyValue property{};
    property.intValue = value;
    return property;
}

premiere::SourcePropertyValue timeValue(std::int64_t value) {
    premiere::SourcePropertyValue property{};
    property.timeValue = value;
    return property;
}

premiere::SourcePropertyValue floatValue(double value) {
    premiere::SourcePropertyValue property{};
    property.floatValue = value;
    return property;
}

// A block holding a copy of `bytes` of `size` bytes.
void setCopiedBlock(FakeHost& host, std::int32_t key, const void* bytes, std::size_t size) {
    // The bytes are captured by value as a string, so the block can be filled after the caller's
    // buffer is gone.
    const auto* first = static_cast<const char*>(bytes);
    host.setSourceBlock(key, size, [copy = std::string(first, first + size)](char* block) {
        std::memcpy(block, copy.data(), copy.size());
    });
}

// The record, then both arrays in the same block, pointed into.
void setPixelFormatBlock(FakeHost& host, const std::vector<premiere::PrPixelFormat>& formats,
                         const std::vector<premiere::PrPixelFormat>& customs) {
    using premiere::PrPixelFormat;
    // The block's layout is the record, then the formats, then the customs. For example, two
    // formats and one custom take recordBytes + 3 * sizeof(PrPixelFormat).
    constexpr std::size_t recordBytes = sizeof(premiere::SourcePixelFormatRecord);
    const std::size_t formatBytes = formats.size() * sizeof(PrPixelFormat);
    const std::size_t size = recordBytes + formatBytes + customs.size() * sizeof(PrPixelFormat);
    host.setSourceBlock(premiere::kSourcePixelFormat, size,
                        [formats, customs, formatBytes](char* block) {
                            char* formatArray = block + recordBytes;
                            char* customArray = formatArray + formatBytes;
                            std::memcpy(formatArray, formats.data(), formatBytes);
                            std::memcpy(customArray, customs.data(),
                                        customs.size() * sizeof(PrPixelFormat));
                            premiere::SourcePixelFormatRecord record{};
                            // The pointers address the arrays inside this same block, so they are
                            // valid only while the block stays at this address.
                            record.pixelFormats = reinterpret_cast<PrPixelFormat*>(formatArray);
                            record.pixelFormatCount = static_cast<std::int32_t>(formats.size());
                            record.customFormats = reinterpret_cast<PrPixelFormat*>(customArray);
                            record.customFormatCount = static_cast<std::int32_t>(customs.size());
                            // The record goes in with memcpy rather than a cast, so the block does
                            // not need the record's alignment.
                            std::memcpy(block, &record, sizeof record);
                        });
}

}  // namespace

void setExportSource(FakeHost& host, const ExportSource& source) {
    using namespace premiere;
    host.setSourceProperty(kSourceHasVideo, intValue(source.hasVideo));
    host.setSourceProperty(kSourceHasAudio, intValue(source.hasAudio));
    host.setSourceProperty(kSourceVideoWidth, intValue(source.videoWidth));
    host.setSourceProperty(kSourceVideoHeight, intValue(source.videoHeight));
    host.setSourceProperty(kSourceVideoFrameRate, timeValue(source.videoFrameRate));
    host.setSourceProperty(kSourcePixelAspectNumerator, intValue(source.aspectNumerator));
    host.setSourceProperty(kSourcePixelAspectDenominator, intValue(source.aspectDenominator));
    host.setSourceProperty(kSourceVideoFieldType, intValue(source.videoFieldType));
    host.setSourceProperty(kSourceAudioChannelsType, intValue(source.audioChannelsType));
    host.setSourceProperty(kSourceAudioSampleRate, floatValue(source.audioSampleRate));
    host.setSourceProperty(kSourceVideoDuration, timeValue(source.videoDuration));
    host.setSourceProperty(kSourceAudioDuration, timeValue(source.audioDuration));
    host.setSourceProperty(kSourceRenderAsPreview, intValue(source.renderAsPreview));
    // The value points into the source's own string with no copy, so that string must outlive any
    // read of this property.
    SourcePropertyValue guid{};
    guid.pointerValue = const_cast<char*>(source.sequenceGUID.c_str());
    host.setSourceProperty(kSourceSequenceGUID, guid);
    const std::u16string& path = source.sessionFilePath;
    // The size includes the terminating char16_t, so a 5-character path takes 12 bytes.
    setCopiedBlock(host, kSourceSessionFilePath, path.c_str(),
                   (path.size() + 1) * sizeof(char16_t));
    host.setSourceProperty(kSourceVideoPosterFrameTickTime, timeValue(source.posterFrameTime));
    // The timecode is copied as raw bytes of its whole struct.
    setCopiedBlock(host, kSourceTimecode, &source.timecode, sizeof source.timecode);
    host.setSourceProperty(kSourceUsePreviewFiles, intValue(source.usePreviewFiles));
    host.setSourceProperty(kSourceNumAudioChannels, intValue(source.numAudioChannels));
    setPixelFormatBlock(host, source.pixelFormats, source.customFormats);
}

}  // namespace fake_host
