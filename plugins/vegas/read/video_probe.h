#pragma once
// The decode check every file passes before the plug-in reads it: the first
// video stream's codec stream header must be one the codec library accepts,
// and its compressed format must have a host pixel format to decode into.

#include <tervolin.h>

#include "avi/avi_reader.h"
#include "codec/tervolin_codec.h"
#include "fileio/file.h"
#include "format_tables.h"

namespace vegas {

struct VideoDecodeProbe {
    // The stream's compressed frame type as the library reports it.
    TervolinFrameTypeEx compressedType{};
    // The frame type the host receives, as the library completed it.
    TervolinFrameTypeEx outputType{};
    FormatInfo formatInfo{};
    CodecInfo codecInfo{};
};

// The first video stream of a parsed file, checked; `results` (optional)
// receives what the check found. Throws std::runtime_error ("Avi has no
// video stream", "Compressed format size is zero", "Decompress query
// failed: ...", "No Vegas decode type for: ...") or std::logic_error
// ("Internal error: Decode test ...").
const AviStream& probeVideoDecode(const AviReader& reader, TervolinCodec& codec,
                                  const FormatTables& tables, VideoDecodeProbe* results);

// Parses `file` from its start, headers only, and runs the decode check
// with a codec of its own. Throws std::exception subclasses on every
// failure ("aviReader.parse() failed: ..." among them).
void probeFile(fileio::File& file, const FormatTables& tables);

}  // namespace vegas
