// Stream set-up: the begins, the buffers and blocks of a stream, the coder
// list. Everything a frame call needs is sized here, so that a frame of the
// stream allocates no buffer; a failure to find memory fails the begin and
// leaves the engine without a stream.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/format_family.h"
#include "engine/entropy/huff_coder.h"
#include "engine/profile_timing.h"
#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"
#include "engine/work_planes.h"
#include "imgproc/img_proc_converter.h"

namespace {

// The planes of a stream together stay below 1 GiB: every plane size, offset
// and frame size the engine computes then fits in int32.
constexpr uint64_t kMaxStreamPlaneBytes = uint64_t{1} << 30;

uint32_t ReadLengthField(const uint8_t* header) {
    uint32_t length;
    std::memcpy(&length, header + offsetof(StreamHeader, length), sizeof length);
    return length;
}

// Positive dimensions and slice height, planes within kMaxStreamPlaneBytes
// (with the front end's row slack).
bool GeometryFits(const StreamHeader& header, const Route& route) {
    if (header.width <= 0 || header.height <= 0 || header.sliceHeight <= 0) return false;
    const ImgProcBackend& backend = *route.frontend->activeBackend;
    const int32_t planes = std::max(backend.NumPlanes(), route.backend->NumPlanes());
    const int32_t bytes = std::max(backend.BytesPerSample(), route.backend->BytesPerSample());
    const uint64_t total = (static_cast<uint64_t>(header.width) + 256) *
                           static_cast<uint64_t>(header.height) * static_cast<uint64_t>(planes) *
                           static_cast<uint64_t>(bytes);
    return total <= kMaxStreamPlaneBytes;
}

}  // namespace

bool ReserveWorkBuffer(WorkBuffer& buffer, uint64_t bytes) {
    if (bytes <= buffer.capacity) return true;
    if (bytes > SIZE_MAX - 15) return false;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[static_cast<size_t>(bytes) + 15]);
    if (!raw) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw.get());
    buffer.aligned = raw.get() + ((16 - address % 16) % 16);
    buffer.capacity = static_cast<size_t>(bytes);
    buffer.raw = std::move(raw);
    for (PlaneInfo& plane : buffer.planes)
        plane = PlaneInfo{};
    return true;
}

bool Tervolin::BeginCompress(CompressInfo& info, const uint8_t* header, int32_t pixelFormat) {
    return BeginStream(info, header, ReadLengthField(header), pixelFormat, true);
}

bool Tervolin::BeginDecompress(CompressInfo& info, const uint8_t* header, uint32_t headerLength,
                               int32_t pixelFormat) {
    return BeginStream(info, header, headerLength, pixelFormat, false);
}

bool Tervolin::BeginStream(CompressInfo& info, const uint8_t* header, uint32_t headerLength,
                           int32_t pixelFormat, bool compressing) {
    try {
        info.data = nullptr;
        for (PlaneInfo& plane : info.planes)
            plane = PlaneInfo{};
        // A header that is not valid is not taken: the stream runs on the
        // previous copy (the exports validate headers before they begin).
        if (stream_header::IsValid(header, headerLength)) {
            info.headerCopy.bytes.assign(header, header + headerLength);
            // The fixed part as a record living in the copy's storage.
            info.headerCopy.current =
                new (info.headerCopy.bytes.data()) StreamHeader(stream_header::Read(header));
        }
        info.header = info.headerCopy.current;
        info.pixelFormat = pixelFormat;
        info.compressing = compressing;
        if (!info.header) {
            AbandonStream(info);
            return false;
        }

        const StreamHeader& h = *info.header;
        RebuildRoutes(stream_header::NormalizedColorSpace(h),
                      (h.flags & stream_header::kFlagFullRange) != 0);
        const RouteKey key = compressing ? RouteKey{pixelFormat, h.compressedFormat}
                                         : RouteKey{h.compressedFormat, pixelFormat};
        const Route* route = routes.Find(key);
        const int32_t direction = compressing ? kRouteCompress : kRouteDecompress;
        if (!route || route->direction != direction || !GeometryFits(h, *route)) {
            AbandonStream(info);
            return false;
        }
        info.route = *route;
        if (!PrepareStream(info)) {
            AbandonStream(info);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        AbandonStream(info);
        return false;
    }
}

// The engine keeps its buffers and coders for the next stream; only the
// stream's own records go.
void Tervolin::AbandonStream(CompressInfo& info) {
    blocks.clear();
    info.route = Route{};
    info.header = nullptr;
}

bool Tervolin::PrepareStream(CompressInfo& info) {
    if (!AllocateBuffers(info)) return false;

    flipActive = false;
    if (flipRequested) {
        const Route* defaultRoute = routes.Find({info.pixelFormat, 255});
        flipActive = defaultRoute && defaultRoute->frontend->SupportsFlip();
    }
    if (max32768Requested) info.route.frontend->flags |= 1u;

    const int entropy = stream_header::EntropyMode(*info.header);
    const int planes = info.route.backend->NumPlanes();
    const int bits = info.route.backend->BitsPerSample();
    coderDecodable.clear();  // no coder holds a code of this stream yet
    if (entropy == stream_header::kEntropyHeaderTables) {
        LoadHeaderCodeTables(info);
    } else if (entropy == stream_header::kEntropyFrameTables && info.compressing) {
        // The coders of every frame's code; building one code now sizes their
        // tables, so the frames only rebuild them.
        EnsureHuffCoders(planes, bits);
        std::vector<uint64_t> flat(size_t{1} << bits, 1);
        for (const auto& coder : coders) {
            auto* coder8 = dynamic_cast<HuffCoder8*>(coder.get());
            if (!coder8) return false;  // no coder for this sample depth
            coder8->BuildFromCounts(static_cast<int>(flat.size()), flat.data(), true);
        }
    }

    for (ProfileSection& section : profileSections) {
        section.perThread.resize(static_cast<size_t>(workers.GetThreadCount()));
        for (TimingRecord& record : section.perThread)
            ResetTimingRecord(record);
    }
    profileSections[kProfileDecorr2].name = "decorr2";

    workers.EnsureThreads();
    return true;
}

// Per-plane code tables stored once in a header longer than 32 bytes. Tables
// that end early leave their plane's remaining lengths, and later planes,
// zero; a coder that refuses its lengths codes nothing.
void Tervolin::LoadHeaderCodeTables(const CompressInfo& info) {
    const int planes = info.route.backend->NumPlanes();
    const int bits = info.route.backend->BitsPerSample();
    const int symbols = 1 << bits;
    std::vector<int32_t> lengths(static_cast<size_t>(planes) * static_cast<size_t>(symbols), 0);
    const uint8_t* tables = info.headerCopy.bytes.data() + stream_header::kSize;
    size_t remaining = info.headerCopy.bytes.size() - stream_header::kSize;
    for (int plane = 0; plane < planes; ++plane) {
        const size_t used = code_length_table::Read(tables, remaining, symbols,
                                                    &lengths[static_cast<size_t>(plane) * symbols]);
        if (used == 0) break;
        tables += used;
        remaining -= used;
    }
    EnsureHuffCoders(planes, bits);
    coderDecodable.assign(coders.size(), 0);
    for (int plane = 0; plane < planes && plane < static_cast<int>(coders.size()); ++plane)
        LoadCoderTable(plane, &lengths[static_cast<size_t>(plane) * symbols], info.compressing);
}

bool Tervolin::AllocateBuffers(CompressInfo& info) {
    const StreamHeader& header = *info.header;
    const int32_t width = header.width;
    const int32_t height = header.height;
    const int32_t sliceHeight = header.sliceHeight;
    const ImgProcFrontend& frontend = *info.route.frontend;
    const ImgProcBackend& backend = *info.route.backend;

    const int32_t maxCodeLength = maxCodeLengths.Lookup(backend.BitsPerSample());
    if (maxCodeLength <= 0) return false;

    if (!ReserveWorkBuffer(frontendBuffer, frontend.WorkBufferBytes(width, height))) return false;

    // The converter's planes and the residual planes are laid out per frame
    // but depend only on the stream, so they are sized now.
    const int32_t planes = backend.NumPlanes();
    bool converted[4] = {};
    if (info.route.converter) {
        info.route.converter->ConvertedPlanes(converted);
        if (!ReserveWorkBuffer(converterBuffer,
                               work_planes::ConverterBufferBytes(backend, width, height))) {
            return false;
        }
    }
    if (info.compressing && frontend.WorkBufferPlanes() == 0) {
        // Planes held in the caller's memory get residual planes of their own.
        uint64_t need = work_planes::kResidualSlack;
        for (int32_t p = 0; p < planes; ++p) {
            if (!converted[p]) {
                need += work_planes::ResidualPlaneBound(work_planes::RowBytes(backend, p, width),
                                                        backend.PlaneHeight(p, height));
            }
        }
        if (!ReserveWorkBuffer(residualBuffer, need)) return false;
    }

    const int32_t slices = stream_header::SliceCount(header);
    blocks.clear();
    blocks.resize(static_cast<size_t>(planes) * static_cast<size_t>(slices));
    const int32_t symbols = 1 << backend.BitsPerSample();
    for (int32_t p = 0; p < planes; ++p) {
        const int32_t blockWidth = backend.PlaneWidth(p, width);
        const int32_t blockRows = backend.PlaneHeight(p, sliceHeight);
        const int32_t planeRows = backend.PlaneHeight(p, height);
        for (int32_t s = 0; s < slices; ++s) {
            BlockState& block = blocks[static_cast<size_t>(p) * slices + s];
            block.coder = p;
            block.plane = p;
            block.slice = s;
            block.width = blockWidth;
            block.firstRow = s * blockRows;
            block.rows =
                std::max(0, std::min(planeRows, block.firstRow + blockRows) - block.firstRow);
            if (info.compressing) {
                // The longest code for every sample, and the slack of the
                // bit writer's 8-byte stores.
                const uint64_t worst = static_cast<uint64_t>(blockWidth) *
                                           static_cast<uint64_t>(maxCodeLength) *
                                           static_cast<uint64_t>(blockRows) / 8 +
                                       128;
                block.encoded.assign(static_cast<size_t>(worst), 0);
                block.counts.assign(static_cast<size_t>(symbols), 0);
            }
        }
    }
    if (info.compressing) {
        for (int32_t c = 0; c < planes && c < static_cast<int32_t>(coderCounts.size()); ++c)
            coderCounts[static_cast<size_t>(c)].assign(static_cast<size_t>(symbols), 0);
    }
    return true;
}

void Tervolin::EnsureHuffCoders(int count, int bitsPerSample) {
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    if (wanted < coders.size()) {
        coders.resize(wanted);
    } else {
        coders.reserve(wanted);
        while (coders.size() < wanted)
            coders.emplace_back();
    }
    if (coders.empty() || bitsPerSample != 8) return;
    for (auto& coder : coders) {
        if (!dynamic_cast<HuffCoder8*>(coder.get())) coder = std::make_unique<HuffCoder8>();
    }
}
