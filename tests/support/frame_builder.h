// Hand-assembled compressed frames for decoder tests: stream headers, block
// payloads (coded or raw) and whole frames, built from the format alone so
// that they do not depend on the engine's writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/entropy/bit_io.h"
#include "engine/entropy/huff_coder.h"
#include "engine/predict/img_proc_backend.h"
#include "engine/format/stream_header.h"

namespace test_frames {

inline StreamHeader MakeHeader(int compressedFormat, int width, int height, int sliceHeight = 28,
                               int entropyMode = 2, bool interlaced = false) {
    StreamHeader h{};
    std::memcpy(h.magic, "TRVN", 4);
    h.length = 32;
    h.version = 7;
    h.compressedFormat = static_cast<uint8_t>(compressedFormat);
    h.maxCodeLength = 12;
    h.colorSpace = 2;
    h.flags = (static_cast<uint32_t>(entropyMode) << 20) | stream_header::kFlagAlwaysSet |
              (interlaced ? stream_header::kFlagInterlaced : 0u);
    h.width = width;
    h.height = height;
    h.width2 = width;
    h.sliceHeight = sliceHeight;
    return h;
}

// The header's bytes followed by `tables`, with `length` set to the total.
inline std::vector<uint8_t> HeaderBytes(StreamHeader h, const std::vector<uint8_t>& tables) {
    h.length = static_cast<uint32_t>(32 + tables.size());
    std::vector<uint8_t> bytes(tables.size() + 32);
    std::memcpy(bytes.data(), &h, 32);
    if (!tables.empty()) std::memcpy(bytes.data() + 32, tables.data(), tables.size());
    return bytes;
}

inline std::vector<uint8_t> HeaderBytes(StreamHeader h) {
    h.length = 32;
    std::vector<uint8_t> bytes(32);
    std::memcpy(bytes.data(), &h, 32);
    return bytes;
}

// The run-length code of one table of 256 code lengths.
inline std::vector<uint8_t> TableBytes(const std::vector<int32_t>& lengths) {
    std::vector<uint8_t> narrow(lengths.begin(), lengths.end());
    std::vector<uint8_t> out(code_length_table::MaxEncodedSize(256));
    out.resize(code_length_table::Write(narrow.data(), 256, out.data()));
    return out;
}

// 256 lengths of 8: every symbol is coded as itself.
inline std::vector<int32_t> FlatLengths() {
    return std::vector<int32_t>(256, 8);
}

// The bit stream of `symbols` under the code of `lengths` (which must be
// accepted by the coder).
inline std::vector<uint8_t> Encode(const std::vector<int32_t>& lengths,
                                   const std::vector<uint8_t>& symbols) {
    HuffCoder8 coder;
    if (!coder.InitFromCodeLengths(256, lengths.data(), true)) return {};
    std::vector<uint8_t> out(MaxCodedBytes(symbols.size()));
    BitWriter writer;
    InitBitStream(writer, out.data());
    coder.EncodeSymbols(writer, symbols.data(), static_cast<uint32_t>(symbols.size()));
    out.resize(FlushBitWriter(writer));
    return out;
}

struct Block {
    uint8_t flags = 0;  // bit 0: raw
    uint8_t predictor = 3;
    std::vector<uint8_t> payload;
};

struct Frame {
    bool headerCopy = true;
    StreamHeader header{};  // the copy; its length is set to 32
    std::vector<Block> blocks;
    // Entropy mode 2: the coder section. An empty blockCoders gives every
    // block coder 0.
    bool coderSection = true;
    uint8_t coderCount = 1;
    std::vector<uint8_t> blockCoders;
    std::vector<std::vector<uint8_t>> tables;  // coded tables, coder 0 first
};

inline void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

inline uint32_t DataStart(const Frame& f) {
    return f.headerCopy ? 32u : 0u;
}

// The frame's bytes: blocks back to back in order, then 15 zero bytes.
inline std::vector<uint8_t> Assemble(const Frame& f) {
    std::vector<uint8_t> out;
    if (f.headerCopy) {
        StreamHeader h = f.header;
        h.length = 32;
        out.resize(32);
        std::memcpy(out.data(), &h, 32);
    }
    const size_t d = out.size();
    const size_t n = f.blocks.size();
    out.resize(d + 4 + 4 * n);
    if (f.coderSection) {
        out.push_back(f.coderCount);
        for (size_t k = 0; k < n; ++k)
            out.push_back(f.blockCoders.empty() ? 0 : f.blockCoders[k]);
        for (const auto& table : f.tables)
            out.insert(out.end(), table.begin(), table.end());
    }
    PutLe32(out, d, static_cast<uint32_t>(out.size() - d));
    for (size_t k = 0; k < n; ++k) {
        PutLe32(out, d + 4 + 4 * k, static_cast<uint32_t>(out.size() - d));
        out.push_back(f.blocks[k].flags);
        out.push_back(f.blocks[k].predictor);
        out.insert(out.end(), f.blocks[k].payload.begin(), f.blocks[k].payload.end());
    }
    out.resize(out.size() + 15, 0);
    return out;
}

// Offset k of an assembled frame whose data part begins at `dataStart`.
inline uint32_t GetOffset(const std::vector<uint8_t>& frame, uint32_t dataStart, size_t k) {
    uint32_t v;
    std::memcpy(&v, frame.data() + dataStart + 4 + 4 * k, 4);
    return v;
}
inline void SetOffset(std::vector<uint8_t>& frame, uint32_t dataStart, size_t k, uint32_t v) {
    PutLe32(frame, dataStart + 4 + 4 * k, v);
}

// A picture in tightly packed planes, shaped by a back end's layout.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> planes;
};

inline Picture MakePicture(const ImgProcBackend& layout, int width, int height, uint32_t seed) {
    Picture pic{width, height, {}};
    uint32_t state = seed * 2654435761u + 1;
    for (int p = 0; p < layout.NumPlanes(); ++p) {
        const int w = layout.PlaneWidth(p, width), h = layout.PlaneHeight(p, height);
        std::vector<uint8_t> plane(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                // Smooth content with noise, so every predictor has work.
                plane[static_cast<size_t>(y) * w + x] =
                    static_cast<uint8_t>(x * 3 + y * 5 + p * 40 + ((state >> 24) & 7));
            }
        }
        pic.planes.push_back(std::move(plane));
    }
    return pic;
}

// How EncodePicture codes each block.
struct BlockChoice {
    bool raw = false;
    uint8_t predictor = 3;
};

// The blocks of a picture, plane by plane and slice by slice, as the stream
// geometry cuts it; each block's residuals are coded with one code per plane
// built from the plane's counts, or stored raw (a raw block holds residuals
// too: the decoder reconstructs it like a coded one). `choose` picks per block
// (plane, slice).
template <typename Choose>
Frame EncodePicture(const ImgProcBackend& layout, const Picture& pic, int sliceHeight,
                    bool interlaced, Choose choose) {
    Frame f;
    const int slices = (pic.height + sliceHeight - 1) / sliceHeight;
    const int planes = layout.NumPlanes();
    f.coderCount = static_cast<uint8_t>(planes);
    std::vector<std::vector<uint8_t>> residuals;  // per block
    std::vector<BlockChoice> choices;
    for (int p = 0; p < planes; ++p) {
        const int w = layout.PlaneWidth(p, pic.width);
        const int planeRows = layout.PlaneHeight(p, pic.height);
        const int h = layout.PlaneHeight(p, sliceHeight);
        for (int s = 0; s < slices; ++s) {
            const int first = s * h;
            const int rows = std::min(planeRows, first + h) - first;
            const BlockChoice choice = choose(p, s);
            std::vector<uint8_t> block(
                pic.planes[p].begin() + static_cast<ptrdiff_t>(first) * w,
                pic.planes[p].begin() + static_cast<ptrdiff_t>(first + std::max(rows, 0)) * w);
            if (rows > 0 && w > 0) {
                if (!interlaced) {
                    layout.PredictInPlace({block.data(), w}, w, rows, choice.predictor);
                } else if (rows / 2 > 0) {
                    layout.PredictInPlace({block.data(), 2 * w}, w, rows / 2, choice.predictor);
                    layout.PredictInPlace({block.data() + w, 2 * w}, w, rows / 2, choice.predictor);
                }
            }
            residuals.push_back(std::move(block));
            choices.push_back(choice);
            f.blockCoders.push_back(static_cast<uint8_t>(p));
        }
    }
    for (int p = 0; p < planes; ++p) {
        std::vector<uint64_t> counts(256, 0);
        for (int s = 0; s < slices; ++s) {
            for (uint8_t v : residuals[static_cast<size_t>(p) * slices + s])
                ++counts[v];
        }
        HuffCoder8 coder;
        coder.BuildFromCounts(256, counts.data(), true);
        const std::vector<int32_t> lengths = coder.CodeLengths();
        f.tables.push_back(TableBytes(lengths));
        for (int s = 0; s < slices; ++s) {
            const size_t k = static_cast<size_t>(p) * slices + s;
            Block block;
            block.flags = choices[k].raw ? 1 : 0;
            block.predictor = choices[k].predictor;
            block.payload = choices[k].raw ? residuals[k] : Encode(lengths, residuals[k]);
            f.blocks.push_back(std::move(block));
        }
    }
    return f;
}

}  // namespace test_frames
