// Reading and writing the interface's frame-type arguments, which come in a
// short (TervolinFrameType) and an extended (TervolinFrameTypeEx) form.
#pragma once

#include <tervolin.h>

#include <cstdint>

#include "engine/engine_records.h"

// The nine values of a frame type; the short form has zero options.
struct FrameTypeValues {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;  // the real format (ex_format of the extended form)
    uint32_t flags = 0;
    int32_t colorSpace = 0;
    int32_t range = 0;
    int32_t interlace = 0;
};

// Reads a caller's frame type (not null): TERVOLIN_INVALID_EX_FORMAT_VERSION
// for an extended record whose version is not 1, before anything else is
// looked at; otherwise TERVOLIN_OK.
TervolinResult ReadFrameType(const TervolinFrameType* in, FrameTypeValues* values);

// Writes values back in the form the caller passed: all nine values into an
// extended record (format EXTENDED, version 1), else width, height, format.
void WriteFrameType(TervolinFrameType* out, const FrameTypeValues& values);

// The caller's plane table as the engine's plane records.
void CopyCallerPlanes(const TervolinPlanes& planes, PlaneInfo out[4]);
