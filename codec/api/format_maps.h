// The engine's constant maps between format ids (TervolinType values).
#pragma once

#include "engine/id_map.h"

// Pixel format -> the compressed format of its own family and depth (its
// "native" compressed format). Every pixel format id has an entry.
IdMap NativeFormatMap();

// Format -> the format a stream of it is converted to when the caller names
// ANY as the other side: the native map, with high-bit-depth, floating-point
// and unnamed pixel formats sent to a named 10-bit family, and every named
// compressed format mapped to a pixel format.
IdMap CounterpartFormatMap();

// Sample bits -> the longest Huffman code the coder builds for them.
IdMap MaxCodeLengthMap();
