// Compression pass 1, and the plane set-up and slice moves that
// decompression shares: the caller's pixels become residual planes and
// symbol counts, slice by slice on the worker pool.
#include <algorithm>
#include <climits>

#include "engine/profile_timing.h"
#include "engine/entropy/sample_count.h"
#include "engine/threading/slice_jobs.h"
#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"
#include "engine/work_planes.h"
#include "imgproc/img_proc_converter.h"

namespace {

// Takes a signed byte offset, so a negative pitch product moves the pointer backwards. Flipped
// rows depend on this.
uint8_t* Offset(uint8_t* data, int64_t bytes) {
    return data + static_cast<intptr_t>(bytes);
}

// Example: address 1000 with alignment 16 gives 1000 % 16 = 8 and (16 - 8) % 16 = 8, so the result
// is 1008. An already aligned address gives (16 - 0) % 16 = 0 and is returned unchanged.
uint8_t* AlignUp(uint8_t* p, uintptr_t alignment) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return p + ((alignment - address % alignment) % alignment);
}

// The picture rows of a slice.
RowBand SliceRows(const StreamHeader& header, int slice) {
    // The last slice is cut at the picture height. Example: sliceHeight 64, height 100, slice 1
    // gives first 64 and count min(128, 100) - 64 = 36.
    const int32_t first = slice * header.sliceHeight;
    return {first, std::min(first + header.sliceHeight, header.height) - first};
}

// The planes' references of a buffer.
void PlaneRefs(const WorkBuffer& buffer, PlaneRef out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = PlaneRef{buffer.planes[i].data, buffer.planes[i].pitch};
}

}  // namespace

// Sizes are measured in 64-bit arithmetic from the signed values the caller
// gave: a negative width, height or pitch, or a plane whose last row would
// end past its size, is refused before any row is touched.
bool Tervolin::CheckPlanes(const PlaneInfo planes[4], int32_t pixelFormat, int32_t width,
                           int32_t height) const {
    if (width <= 0 || height <= 0) return false;
    // The lookup is the compress route keyed by the pixel format with target 255. A format with no
    // such entry, or whose entry is a decompress route, is refused.
    const Route* route = routes.Find({pixelFormat, 255});
    if (!route || route->direction != kRouteCompress) return false;
    const ImgProcFrontend& frontend = *route->frontend;
    // Only the front end's image planes are checked, and never more than four.
    for (int32_t i = 0; i < frontend.NumImagePlanes() && i < 4; ++i) {
        const PlaneInfo& plane = planes[i];
        const int64_t pointerAlignment = frontend.PointerAlignment(i);
        const int64_t pitchAlignment = frontend.PitchAlignment(i);
        if (!plane.data || reinterpret_cast<uintptr_t>(plane.data) % pointerAlignment != 0) {
            return false;
        }
        if (plane.pitch == 0 || plane.pitch % pitchAlignment != 0) return false;
        const int64_t rowBytes =
            frontend.ImageRowBytes(i, width, static_cast<int32_t>(pitchAlignment));
        if (plane.pitch < rowBytes) return false;
        const int64_t rows = frontend.PlaneHeight(i, height);
        // The last row needs only its pixel bytes, not a full pitch. Example: 4 rows, pitch 128
        // and 100 row bytes need 3 * 128 + 100 = 484 bytes.
        const int64_t needed = rows > 0 ? (rows - 1) * plane.pitch + rowBytes : 0;
        if (plane.size < needed) return false;
    }
    return true;
}

bool Tervolin::PrepareFrontendPlanes(CompressInfo& info) {
    const StreamHeader& header = *info.header;
    const ImgProcFrontend& frontend = *info.route.frontend;
    const ImgProcBackend& active = *frontend.activeBackend;
    PlaneRef image[4];
    for (int i = 0; i < 4; ++i)
        image[i] = PlaneRef{info.planes[i].data, info.planes[i].pitch};
    PlaneRef work[4] = {};
    // SetupPlanes may point work planes straight at the caller's pixels instead of at
    // frontendBuffer's own memory.
    frontend.SetupPlanes(image, header.width, header.height, frontendBuffer.aligned, work,
                         flipActive, info.compressing);

    bool laidOut = true;
    for (int i = 0; i < 4; ++i) {
        PlaneInfo& plane = frontendBuffer.planes[i];
        if (i >= active.NumPlanes()) {
            plane = PlaneInfo{};
            continue;
        }
        // The result is false if any plane the active back end uses is left without data.
        laidOut = laidOut && work[i].data != nullptr;
        const int64_t size = int64_t{work[i].pitch} * active.PlaneHeight(i, header.height);
        bool external = false;
        // A plane is marked external when it is the caller's own memory. Residual layout then
        // gives it separate space so prediction never overwrites the caller's pixels.
        for (int j = 0; j < frontend.NumImagePlanes() && j < 4; ++j)
            external = external || (work[i].data == info.planes[j].data);
        plane = PlaneInfo{work[i].data, work[i].pitch,
                          static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX)), external};
    }
    return laidOut;
}

bool Tervolin::PrepareWorkBuffers(CompressInfo& info) {
    ImgProcConverter* converter = info.route.converter;
    // With no converter, prediction reads frontendBuffer directly, and the converter buffer is
    // emptied.
    if (!converter) {
        converterBuffer = WorkBuffer{};
        return true;
    }
    // The filter flag is refreshed from chromaFilter on every frame, not only once when the
    // converter is set up.
    converter->filter = chromaFilter != 0;
    const StreamHeader& header = *info.header;
    const ImgProcBackend& backend = *info.route.backend;
    if (!ReserveWorkBuffer(converterBuffer, work_planes::ConverterBufferBytes(backend, header.width,
                                                                              header.height))) {
        return false;
    }
    bool converted[4] = {};
    converter->ConvertedPlanes(converted);
    uint8_t* next = converterBuffer.aligned;
    for (int i = 0; i < 4; ++i) {
        PlaneInfo& plane = converterBuffer.planes[i];
        if (!converted[i] || i >= backend.NumPlanes()) {
            // Planes the converter does not produce, or that lie beyond the back end's plane
            // count, reuse the front-end plane, including its external flag.
            plane = frontendBuffer.planes[i];
            continue;
        }
        const uint64_t pitch = work_planes::ConverterPitch(backend, i, header.width);
        const uint64_t size = pitch * static_cast<uint64_t>(backend.PlaneHeight(i, header.height));
        // Each converted plane starts at a 1024-byte boundary plus 256 bytes per plane index.
        // Example: plane 2 starts 512 bytes past a boundary, which staggers the planes' starting
        // offsets.
        uint8_t* data = AlignUp(next, 1024) + 256 * i;
        // Converted planes are the engine's own memory, so they are not external and are later
        // predicted in place.
        plane = PlaneInfo{data, static_cast<int32_t>(pitch), static_cast<int32_t>(size), false};
        next = data + size;
    }
    return true;
}

bool Tervolin::LayoutResidualPlanes(const CompressInfo& info, const WorkBuffer& source) {
    const StreamHeader& header = *info.header;
    const ImgProcBackend& backend = *info.route.backend;
    const int32_t planes = backend.NumPlanes();
    uint64_t need = work_planes::kResidualSlack;
    for (int32_t p = 0; p < planes; ++p) {
        // Only external planes add space beyond the fixed slack. Every other plane's residuals
        // overwrite its own samples.
        if (source.planes[p].external) {
            need += work_planes::ResidualPlaneBound(work_planes::RowBytes(backend, p, header.width),
                                                    backend.PlaneHeight(p, header.height));
        }
    }
    if (!ReserveWorkBuffer(residualBuffer, need)) return false;

    uint8_t* next = residualBuffer.aligned;
    for (int32_t p = 0; p < 4; ++p) {
        const PlaneInfo& src = source.planes[p];
        if (p >= planes || !src.external) {
            residualBuffer.planes[p] = src;  // predicted in place
            continue;
        }
        const int32_t rowBytes =
            static_cast<int32_t>(work_planes::RowBytes(backend, p, header.width));
        const int32_t pitch = work_planes::ResidualPitch(rowBytes, src.pitch);
        const int32_t rows = backend.PlaneHeight(p, header.height);
        // The residual start keeps the source's offset within 16 bytes. Example: a source address
        // with remainder 3 gives a 16-aligned address plus 3, so source and residual rows share
        // the same alignment.
        uint8_t* data = AlignUp(next, 16) + reinterpret_cast<uintptr_t>(src.data) % 16;
        residualBuffer.planes[p] = PlaneInfo{data, pitch, pitch * rows, false};
        next = data + static_cast<size_t>(pitch) * static_cast<size_t>(rows);
    }
    return true;
}

void Tervolin::CompressBlocksPass1(CompressInfo& info) {
    const StreamHeader& header = *info.header;
    ImgProcConverter* converter = info.route.converter;
    // The stages come from FrameJobs given the split and predict kinds, the converter and the
    // header. A convert job passes its param to ConvertSlice as the pass number.
    const SliceJobList jobs = FrameJobs(kSliceSplit, kSlicePredict, converter, header);
    // Prediction reads the converter's output when there is a converter, otherwise the front end's
    // planes.
    const WorkBuffer& source = converter ? converterBuffer : frontendBuffer;
    const int32_t planes = info.route.backend->NumPlanes();
    RunSliceStages(workers, jobs, stream_header::SliceCount(header),
                   [&](const SliceJob& job, int s, int thread) {
                       switch (job.kind) {
                           case kSliceSplit: {
                               ScopedTiming timing(profileSections[kProfileDecorrSplit], thread);
                               SplitJoinSlice(info, s);
                               break;
                           }
                           case kSliceConvert: {
                               ScopedTiming timing(profileSections[kProfileConvert], thread);
                               ConvertSlice(info, frontendBuffer, converterBuffer, job.param, s);
                               break;
                           }
                           case kSlicePredict:
                               for (int32_t p = 0; p < planes; ++p)
                                   PredictBlock(info, p, s, source, thread);
                               break;
                           default:
                               break;
                       }
                       // Every job reports success; no stage here can stop the remaining slices.
                       return true;
                   });
}

// Shared by both directions: when compressing, caller pixels become work planes; otherwise work
// planes are written back to the caller.
void Tervolin::SplitJoinSlice(CompressInfo& info, int slice) {
    const StreamHeader& header = *info.header;
    const ImgProcFrontend& frontend = *info.route.frontend;
    const ImgProcBackend& active = *frontend.activeBackend;
    const RowBand rows = SliceRows(header, slice);

    PlaneRef work[4] = {};
    for (int32_t i = 0; i < active.NumPlanes() && i < 4; ++i) {
        const PlaneInfo& plane = frontendBuffer.planes[i];
        // The slice's first row is scaled through PlaneHeight, so planes with fewer rows start at
        // the matching row of their own.
        PlaneRef ref{Offset(plane.data, int64_t{active.PlaneHeight(i, rows.first)} * plane.pitch),
                     plane.pitch};
        if (flipActive && info.compressing) {
            // Work rows are written bottom-up.
            ref.data = Offset(ref.data, int64_t{active.PlaneHeight(i, rows.count) - 1} * ref.pitch);
            ref.pitch = -ref.pitch;
        }
        work[i] = ref;
    }

    PlaneRef image[4] = {};
    for (int32_t i = 0; i < frontend.NumImagePlanes() && i < 4; ++i) {
        const PlaneInfo& plane = info.planes[i];
        const int32_t y = frontend.PlaneHeight(i, rows.first);
        PlaneRef ref{Offset(plane.data, int64_t{y} * plane.pitch), plane.pitch};
        // The slice comes from the mirrored band of caller rows. Example: total 100, y 0 and count
        // 64 give caller rows 36 to 99. Exactly one side is reversed: when compressing, the work
        // side (above); when decompressing, the image side (below).
        if (flipActive) {
            // Work row k is the caller's row T - 1 - k.
            const int32_t total = frontend.PlaneHeight(i, header.height);
            const int32_t count = frontend.PlaneHeight(i, rows.count);
            ref.data = Offset(plane.data, int64_t{total - y - count} * plane.pitch);
            if (!info.compressing) {
                ref.data = Offset(ref.data, int64_t{count - 1} * plane.pitch);
                ref.pitch = -ref.pitch;
            }
        }
        image[i] = ref;
    }

    if (info.compressing) {
        frontend.ConvertToPlanes(image, header.width, rows.count, work);
    } else {
        frontend.ConvertFromPlanes(image, header.width, rows.count, work);
    }
}

void Tervolin::ConvertSlice(CompressInfo& info, const WorkBuffer& source,
                            const WorkBuffer& destination, int pass, int slice) {
    const ImgProcConverter* converter = info.route.converter;
    if (!converter) return;
    const StreamHeader& header = *info.header;
    PlaneRef src[4], dst[4];
    PlaneRefs(source, src);
    PlaneRefs(destination, dst);
    const RowBand rows = SliceRows(header, slice);
    if (!stream_header::IsInterlaced(header)) {
        converter->Convert(src, dst, header.width, header.height, rows, pass);
        return;
    }
    // Each field is a picture of its own: every other row, half the rows.
    for (int field = 0; field < 2; ++field) {
        PlaneRef fieldSrc[4], fieldDst[4];
        for (int i = 0; i < 4; ++i) {
            fieldSrc[i] =
                PlaneRef{Offset(src[i].data, int64_t{field} * src[i].pitch), 2 * src[i].pitch};
            fieldDst[i] =
                PlaneRef{Offset(dst[i].data, int64_t{field} * dst[i].pitch), 2 * dst[i].pitch};
        }
        converter->Convert(fieldSrc, fieldDst, header.width, header.height / 2,
                           RowBand{rows.first / 2, rows.count / 2}, pass);
    }
}

void Tervolin::PredictBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& source,
                            int threadIndex) {
    const StreamHeader& header = *info.header;
    const ImgProcBackend& backend = *info.route.backend;
    // Blocks are stored plane by plane, with one entry per slice within each plane.
    BlockState& block =
        blocks[static_cast<size_t>(plane) * stream_header::SliceCount(header) + slice];
    block.flags = 0;
    const PlaneInfo& src = source.planes[plane];
    const PlaneInfo& residual = residualBuffer.planes[plane];
    const PlaneRef sourceRows{Offset(src.data, int64_t{src.pitch} * block.firstRow), src.pitch};
    const PlaneRef residualRows{Offset(residual.data, int64_t{residual.pitch} * block.firstRow),
                                residual.pitch};
    const bool interlaced = stream_header::IsInterlaced(header);
    // A progressive block is one part; an interlaced block is two fields of
    // half its rows, each predicted on its own.
    const int parts = interlaced ? 2 : 1;
    const int32_t partRows = interlaced ? block.rows / 2 : block.rows;
    // Part i starts i rows down and steps by pitch times parts, so for an interlaced block it
    // visits every other row.
    auto part = [&](PlaneRef rows, int index) {
        return PlaneRef{Offset(rows.data, int64_t{index} * rows.pitch), rows.pitch * parts};
    };
    const bool predictable = block.width > 0 && partRows > 0;

    int32_t predictor = predictionMode;
    // Mode 4 lets each block choose its own predictor: scores are summed over both fields, and the
    // highest wins. Ties go to left, then gradient, then median.
    if (predictor == 4) {
        ScopedTiming timing(profileSections[kProfilePredictScores], threadIndex);
        PredictScores total;
        for (int i = 0; i < parts && predictable; ++i) {
            const PredictScores s =
                backend.CalcPredictScores(part(sourceRows, i), block.width, partRows);
            total.left += s.left;
            total.gradient += s.gradient;
            total.median += s.median;
        }
        const int32_t best = std::max({total.left, total.gradient, total.median});
        predictor = total.left == best       ? kPredictLeft
                    : total.gradient == best ? kPredictGradient
                                             : kPredictMedian;
    }
    block.predictor = predictor;

    if (predictable) {
        ScopedTiming timing(profileSections[kProfilePredict], threadIndex);
        for (int i = 0; i < parts; ++i) {
            // A plane that is not external has its residual rows on the source plane itself, so it
            // is predicted in place. An external plane is read from the caller and written to the
            // residual buffer.
            if (!src.external) {
                backend.PredictInPlace(part(residualRows, i), block.width, partRows, predictor);
            } else {
                backend.Predict(part(sourceRows, i), part(residualRows, i), block.width, partRows,
                                predictor);
            }
        }
    }

    // Symbols are counted only for frame-table entropy coding with 8-bit samples, and only when
    // the count array holds at least 256 entries. The count covers all of the block's rows, with
    // negative sizes clamped to zero.
    if (stream_header::EntropyMode(header) == stream_header::kEntropyFrameTables &&
        backend.BitsPerSample() == 8 && block.counts.size() >= 256) {
        ScopedTiming timing(profileSections[kProfileCountSymbols], threadIndex);
        CountSampleValues(residualRows.data, static_cast<uint64_t>(std::max(block.width, 0)),
                          static_cast<uint64_t>(std::max(block.rows, 0)),
                          static_cast<uint64_t>(residualRows.pitch), block.counts.data());
    }
}
