#pragma once

#include <cstdint>

// One plane as the processing objects see it: the first sample of the first
// row to work on, and the bytes from one row to the next (negative when rows
// are walked bottom-up). Passed by value; whole frames are arrays of four
// (plane 0 luma or B-G, planes 1 and 2 chroma, plane 3 alpha).
struct PlaneRef {
    uint8_t* data = nullptr;
    int32_t pitch = 0;

    uint8_t* Row(int32_t y) const { return data + static_cast<intptr_t>(y) * pitch; }
};
