#pragma once
// Sets the size limits of an AviWriter, which products never change, so that
// tests can make multi-segment files of a few KiB. Call before writeHeader.

#include <cstdint>

#include "avi/avi_writer.h"

class AviWriterTestSeam {
public:
    static void setLimits(AviWriter& writer, std::uint64_t expectedSize,
                          std::uint64_t firstRiffLimit, std::uint64_t avixLimit) {
        writer.expectedSize_ = expectedSize;
        writer.firstRiffLimit_ = firstRiffLimit;
        writer.avixLimit_ = avixLimit;
    }
};
