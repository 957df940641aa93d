/*
 * Converts the interface's short and extended frame-type records into the engine's flat
 * FrameTypeValues and back, and copies the caller's plane table into engine plane records. The
 * record's own format field tells which form a pointer really holds. A read and a later write on
 * the same record therefore keep that form, so callers can hand back whatever they were given.
 */
#include "api/frame_type.h"

#include <cstring>

// An extended record is read and written through memcpy: the caller hands a
// TervolinFrameType pointer whose object is really the larger record.

TervolinResult ReadFrameType(const TervolinFrameType* in, FrameTypeValues* values) {
    *values = FrameTypeValues{};
    // A short record carries only width, height and format, so flags, colour space, range and
    // interlace keep the zeros set by the reset above.
    if (in->format != TERVOLIN_EXTENDED) {
        values->width = in->width;
        values->height = in->height;
        values->format = in->format;
        return TERVOLIN_OK;
    }
    TervolinFrameTypeEx ex;
    std::memcpy(&ex, in, sizeof ex);
    // The version is tested before any other extended field is used, so an unknown layout yields
    // only the zeroed defaults.
    if (ex.version != 1) return TERVOLIN_INVALID_EX_FORMAT_VERSION;
    values->width = ex.width;
    values->height = ex.height;
    values->format = ex.ex_format;
    values->flags = ex.flags;
    values->colorSpace = ex.color_space;
    values->range = ex.range;
    values->interlace = ex.interlace;
    return TERVOLIN_OK;
}

void WriteFrameType(TervolinFrameType* out, const FrameTypeValues& values) {
    if (out->format != TERVOLIN_EXTENDED) {
        out->width = values.width;
        out->height = values.height;
        out->format = values.format;
        return;
    }
    TervolinFrameTypeEx ex;
    ex.width = values.width;
    ex.height = values.height;
    // Format stays EXTENDED so that a later read of the same record takes the extended path again;
    // the real format goes into ex_format.
    ex.format = TERVOLIN_EXTENDED;
    ex.version = 1;
    ex.ex_format = values.format;
    ex.flags = values.flags;
    ex.color_space = values.colorSpace;
    ex.range = values.range;
    ex.interlace = values.interlace;
    std::memcpy(out, &ex, sizeof ex);
}

void CopyCallerPlanes(const TervolinPlanes& planes, PlaneInfo out[4]) {
    // All four slots are copied, unused ones included, so the engine sees exactly what the caller
    // left in each.
    for (int i = 0; i < 4; ++i) {
        out[i].data = static_cast<uint8_t*>(planes.plane[i].data);
        out[i].pitch = planes.plane[i].pitch;
        out[i].size = planes.plane[i].size;
        out[i].external = false;
    }
}
