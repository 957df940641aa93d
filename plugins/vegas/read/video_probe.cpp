/*
 * Checks that the first video stream of a parsed AVI can be decoded, and finds what it decodes
 * into. The codec stream header from strf goes to the codec library twice. The first query learns
 * the compressed frame type. Once the module tables map that type to a codec entry and that entry
 * to a host pixel format, the second query confirms decoding into that format. Each stage's
 * failure is rethrown with its own message.
 */
#include "read/video_probe.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "codec/call_texts.h"
#include "codec/frame_types.h"

namespace vegas {

const AviStream& probeVideoDecode(const AviReader& reader, TervolinCodec& codec,
                                  const FormatTables& tables, VideoDecodeProbe* results) {
    const std::vector<std::size_t> videos = reader.findStreams(avi::kVideo);
    if (videos.empty()) throw std::runtime_error("Avi has no video stream");
    const AviStream& stream = *reader.streams()[videos.front()];
    const std::vector<std::uint8_t> header = stream.formatExtraData();
    if (header.empty()) throw std::runtime_error("Compressed format size is zero");
    // strf payloads are far below 2 GiB: the reader reads them whole.
    const auto headerSize = static_cast<std::int32_t>(header.size());

    TervolinFrameTypeEx info = extendedFrameType(0, 0, 0);
    try {
        // With no output type given, the query writes the stream's compressed type into info.
        codec.decompressQuery(header.data(), headerSize, nullptr, asFrameType(&info));
    } catch (const TervolinError& error) {
        throw std::runtime_error(std::string("Decompress query failed: ") + error.what());
    }

    const CodecInfo* codecInfo = nullptr;
    const FormatInfo* formatInfo = nullptr;
    try {
        codecInfo = &tables.codecInfos.Lookup_by_trvType(info.ex_format);
        formatInfo = &tables.formatInfos.Lookup_by_trvType(codecInfo->decompressToType);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("No Vegas decode type for: " + formatName(info.ex_format) +
                                 ". Detail: " + error.what());
    }

    // Formats without the top-down flag ask the library for flipped rows.
    const bool topDown = (formatInfo->flags & kFormatYuvTopDown) != 0;
    TervolinFrameTypeEx output =
        extendedFrameType(0, 0, formatInfo->trvType, topDown ? 0 : TERVOLIN_FLAG_FLIP);
    try {
        codec.decompressQuery(header.data(), headerSize, asFrameType(&output), nullptr);
    } catch (const TervolinError& error) {
        // Thrown as std::logic_error, unlike the stages above, which throw std::runtime_error.
        throw std::logic_error("Internal error: Decode test " + formatName(info.ex_format) +
                               " -> " + formatName(formatInfo->trvType) +
                               " failed: " + error.what());
    }

    // Written only after every stage has passed, so a throw leaves *results untouched.
    if (results != nullptr) {
        results->compressedType = info;
        results->outputType = output;
        results->formatInfo = *formatInfo;
        results->codecInfo = *codecInfo;
    }
    return stream;
}

void probeFile(fileio::File& file, const FormatTables& tables) {
    file.seekChecked(0);
    AviReader reader;
    if (!reader.parse(file, true)) {
        throw std::runtime_error("aviReader.parse() failed: " + reader.errorText());
    }
    TervolinCodec codec;
    probeVideoDecode(reader, codec, tables, nullptr);
}

}  // namespace vegas
