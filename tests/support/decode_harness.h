// An engine set up for decompression into caller planes of exact size (one
// allocation per plane, nothing to spare), so that AddressSanitizer sees any
// write outside them; frames are decoded from exact-size copies too.
#pragma once

#include <tervolin.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/predict/img_proc_backend.h"
#include "engine/tervolin_engine.h"
#include "support/frame_builder.h"

namespace test_frames {

// The planar and greyscale routes, with the layout of their compressed
// planes and whether the caller's chroma planes come in V, U order.
struct RouteCase {
    const char* name;
    int pixelFormat;
    int compressedFormat;
    const ImgProcBackend* layout;
    bool chromaSwapped;
};

inline const Backend8_444 k444;
inline const Backend8_420 k420;
inline const Backend8_400 k400;

inline const RouteCase kRoutes[] = {
    {"I444", TERVOLIN_I444, TERVOLIN_COMP_YUV444, &k444, false},
    {"YV24", TERVOLIN_YV24, TERVOLIN_COMP_YUV444, &k444, true},
    {"I420", TERVOLIN_I420, TERVOLIN_COMP_YUV420, &k420, false},
    {"YV12", TERVOLIN_YV12, TERVOLIN_COMP_YUV420, &k420, true},
    {"Y8", TERVOLIN_Y8, TERVOLIN_COMP_YUV400, &k400, false},
};


// Caller planes for a planar format: plane i of the caller holds work plane
// `order[i]` of `layout`.
struct CallerFrame {
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    PlaneInfo planes[4];
    int order[3] = {0, 1, 2};
    std::vector<int> widths, heights;
};

inline CallerFrame MakeCallerFrame(const ImgProcBackend& layout, int width, int height,
                                   int extraPitch, bool chromaSwapped, uint8_t fill = 0xcd) {
    CallerFrame frame;
    if (chromaSwapped) {
        frame.order[1] = 2;
        frame.order[2] = 1;
    }
    for (int i = 0; i < layout.NumPlanes(); ++i) {
        const int p = frame.order[i];
        const int w = layout.PlaneWidth(p, width), h = layout.PlaneHeight(p, height);
        const int pitch = w + extraPitch;
        const size_t size = h > 0 ? static_cast<size_t>(h - 1) * pitch + w : 0;
        frame.storage.emplace_back(new uint8_t[size ? size : 1]);
        std::memset(frame.storage.back().get(), fill, size ? size : 1);
        frame.planes[i] =
            PlaneInfo{frame.storage.back().get(), pitch, static_cast<int32_t>(size), false};
        frame.widths.push_back(w);
        frame.heights.push_back(h);
    }
    return frame;
}

// Whether the caller's planes hold the picture.
inline bool Holds(const CallerFrame& frame, const Picture& pic) {
    for (size_t i = 0; i < frame.widths.size(); ++i) {
        const std::vector<uint8_t>& plane = pic.planes[static_cast<size_t>(frame.order[i])];
        const int w = frame.widths[i];
        for (int y = 0; y < frame.heights[i]; ++y) {
            if (std::memcmp(frame.planes[i].data + static_cast<size_t>(y) * frame.planes[i].pitch,
                            plane.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w))) {
                return false;
            }
        }
    }
    return true;
}

class Decoder {
public:
    explicit Decoder(int threads = 1) : engine(true, true) {
        engine.workers.SetThreadCount(threads);
    }

    bool Begin(const std::vector<uint8_t>& header, int pixelFormat) {
        return engine.BeginDecompress(info, header.data(), static_cast<uint32_t>(header.size()),
                                      pixelFormat);
    }

    int32_t Decode(const std::vector<uint8_t>& frame, CallerFrame& out) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.empty() ? 1 : frame.size()]);
        if (!frame.empty()) std::memcpy(exact.get(), frame.data(), frame.size());
        info.data = exact.get();
        info.dataSize = static_cast<uint32_t>(frame.size());
        for (int i = 0; i < 4; ++i)
            info.planes[i] = out.planes[i];
        const int32_t result = engine.Decompress(info);
        info.data = nullptr;
        return result;
    }

    Tervolin engine;
    Tervolin::CompressInfo info;
};

}  // namespace test_frames
