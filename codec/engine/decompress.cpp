// Decompression of one frame: every check of the frame's bytes first
// (frame_reader), then the coders of the frame, then the slices on the worker
// pool: decode and reconstruct every block, resample chroma, join into the
// caller's frame.
//
// Nothing is written to the caller's planes before the whole frame has been
// checked, except what a block's bit stream turns out to hold: a pattern
// that is no code, or a stream that ends before the block's samples, is found
// only while decoding. Such a frame fails as corrupt, and the caller's planes
// may then hold partly decoded rows.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/debug_log.h"
#include "engine/entropy/huff_coder.h"
#include "engine/entropy/huff_decode_group.h"
#include "engine/format/frame_reader.h"
#include "engine/format/stream_header.h"
#include "engine/profile_timing.h"
#include "engine/tervolin_engine.h"
#include "engine/threading/slice_jobs.h"
#include "imgproc/img_proc_converter.h"

namespace {

// Whether the stream's blocks tile every plane of the back end: a header
// with no rows, no slices or slices too short for a subsampled plane
// describes pixels that no block decodes, and a decoder must not report
// them as decoded.
bool BlocksCoverPlanes(const ImgProcBackend& backend, const StreamHeader& header,
                       size_t blockCount) {
    if (header.width <= 0 || header.height <= 0 || header.sliceHeight <= 0) return false;
    const int64_t slices = stream_header::SliceCount(header);
    const int32_t planes = backend.NumPlanes();
    if (static_cast<uint64_t>(slices) * static_cast<uint64_t>(planes) != blockCount) return false;
    for (int32_t plane = 0; plane < planes; ++plane) {
        if (int64_t{backend.PlaneHeight(plane, header.sliceHeight)} * slices <
            backend.PlaneHeight(plane, header.height)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t Tervolin::Decompress(CompressInfo& info) {
    using namespace frame_reader;
    if (!info.header || !info.route.frontend || !info.route.backend) return kStreamMismatch;
    const StreamHeader& stream = *info.header;
    if (!CheckPlanes(info.planes, info.pixelFormat, stream.width, stream.height)) {
        return kPlanesMismatch;
    }
    if (!info.data) return kCorrupt;
    const uint64_t size = info.dataSize;
    uint64_t dataStart = 0;
    Result result = LocateDataPart(info.data, size, stream, &dataStart);
    if (result != kOk) return result;
    const ImgProcBackend& backend = *info.route.backend;
    if (!BlocksCoverPlanes(backend, stream, blocks.size())) return kCorrupt;

    const int entropyMode = stream_header::EntropyMode(stream);
    const int symbols = 1 << backend.BitsPerSample();
    result = ReadBlocks(info.data, size, dataStart, entropyMode, symbols, blocks, frameTables);
    if (result != kOk) return result;

    if (entropyMode == stream_header::kEntropyFrameTables) {
        try {
            EnsureHuffCoders(frameTables.count, backend.BitsPerSample());
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        if (!LoadFrameCoderTables()) return kCorrupt;
    }
    // A coded block needs a coder that holds a code of this stream; a raw
    // block needs none.
    for (const BlockState& block : blocks) {
        if (!HasSamples(block) || (block.flags & kBlockRaw)) continue;
        if (block.coder < 0 || static_cast<size_t>(block.coder) >= coderDecodable.size() ||
            !coderDecodable[static_cast<size_t>(block.coder)]) {
            return kCorrupt;
        }
    }

    if (!PrepareFrontendPlanes(info)) return kPlanesMismatch;
    if (!PrepareWorkBuffers(info)) return kOutOfMemory;
    return DecompressBlocks(info) ? kOk : kCorrupt;
}

bool Tervolin::LoadFrameCoderTables() {
    const int32_t count = frameTables.count;
    coderDecodable.reserve(255);  // the most coders a frame can name
    coderDecodable.assign(coders.size(), 0);
    const size_t symbols = count > 0 ? frameTables.lengths.size() / static_cast<size_t>(count) : 0;
    std::atomic<bool> accepted{true};
    auto build = [&](int coder, int thread) {
        ScopedTiming timing(profileSections[kProfileHuffInitDecompress], thread);
        if (!LoadCoderTable(coder, frameTables.lengths.data() + coder * symbols, false)) {
            accepted.store(false, std::memory_order_relaxed);
        }
    };
    auto work = threading::MakeWork(count, build);
    workers.Run(&work);
    return accepted.load(std::memory_order_relaxed);
}

bool Tervolin::LoadCoderTable(int index, const int32_t* lengths, bool encodeOnly) {
    HuffCoder* coder = coders[static_cast<size_t>(index)].get();
    const bool built = coder && coder->InitFromCodeLengths(coder->symbolCount, lengths, encodeOnly);
    coderDecodable[static_cast<size_t>(index)] = built && !encodeOnly;
    return built;
}

namespace {

// Slices per work item of a decompression. The interleaved decoder takes a
// slice's blocks as one group, where a lane whose block ends early (chroma
// beside luma, or a plane of one slice alone) finds no next block; several
// slices per group keep the lanes busy, as long as every thread still gets
// a few items. Two items per thread (a 1080p frame's 39 slices in pairs on
// eight threads) beat four single slices per thread: a group of one slice
// leaves a lane idle, and the luma block of a 4:2:0 slice runs alone for
// most of its time.
constexpr int32_t kMaxSlicesPerItem = 3;

int32_t SlicesPerItem(int32_t slices, int32_t threads, bool interleaved) {
    constexpr int32_t kMinItemsPerThread = 2;
    if (!interleaved || threads <= 0) return 1;
    return std::clamp(slices / (kMinItemsPerThread * threads), 1, kMaxSlicesPerItem);
}

// The slices cut into consecutive items whose sizes differ by one at most,
// the larger ones first. Items of a fixed size leave the last round of a
// frame half empty (a 1080p frame's 39 slices in 20 pairs keep four of
// eight threads busy in the third round, which takes a fifth of the frame's
// time); a count that is a multiple of the thread count, with the larger
// items taken first, gives every thread the same share give or take one
// slice (39 slices on eight threads: 16 items, seven of three slices and
// nine of two).
class SliceItems {
public:
    SliceItems(int32_t slices, int32_t threads, bool interleaved) : slices_(slices) {
        if (slices <= 0) return;
        const int32_t perItem = SlicesPerItem(slices, threads, interleaved);
        count_ = (slices + perItem - 1) / perItem;
        if (perItem == 1 || threads <= 1) return;
        // Whole rounds: fewer, larger items when they stay within the
        // group's room, else more, smaller ones.
        const int32_t fewer = count_ / threads * threads;
        const bool fewerFit = fewer > 0 && (slices + fewer - 1) / fewer <= kMaxSlicesPerItem;
        count_ = fewerFit ? fewer : std::min(slices, fewer + threads);
    }

    int32_t Count() const { return count_; }
    // The first slice of `item`; First(Count()) is the slice count.
    int32_t First(int32_t item) const {
        return item * (slices_ / count_) + std::min(item, slices_ % count_);
    }

private:
    int32_t slices_;
    int32_t count_ = 0;
};

// Predictor ids that reconstruct alike: every id but left and gradient is
// median.
int32_t PredictorRule(int32_t predictor) {
    return predictor == kPredictLeft || predictor == kPredictGradient ? predictor : kPredictMedian;
}

// Sorts the first `count` jobs, with their block indices, by coded size,
// largest first; blocks of equal size keep their order.
void OrderLongestFirst(BlockDecode* jobs, int32_t* blockIndex, size_t count) {
    for (size_t i = 1; i < count; ++i) {
        const BlockDecode job = jobs[i];
        const int32_t index = blockIndex[i];
        size_t at = i;
        for (; at > 0 && jobs[at - 1].streamSize < job.streamSize; --at) {
            jobs[at] = jobs[at - 1];
            blockIndex[at] = blockIndex[at - 1];
        }
        jobs[at] = job;
        blockIndex[at] = index;
    }
}

}  // namespace

bool Tervolin::DecompressBlocks(CompressInfo& info) {
    ImgProcConverter* converter = info.route.converter;
    const SliceJobList jobs = FrameJobs(kSliceDecode, kSliceJoin, converter, *info.header);
    const WorkBuffer& decoded = converter ? converterBuffer : frontendBuffer;
    const int32_t planes = info.route.backend->NumPlanes();
    const int32_t slices = static_cast<int32_t>(blocks.size() / static_cast<size_t>(planes));
    const SliceItems items(slices, workers.GetThreadCount(), interleavedDecode);
    const int32_t itemCount = items.Count();
    // A corrupt block stops every later stage, which would only spread its
    // rows.
    return RunSliceStages(workers, jobs, itemCount, [&](const SliceJob& job, int item, int thread) {
        const int32_t first = items.First(item);
        const int32_t end = items.First(item + 1);
        switch (job.kind) {
            case kSliceDecode:
                if (!DecodeSlices(info, first, end - first, decoded, thread)) return false;
                break;
            case kSliceConvert:
                for (int32_t s = first; s < end; ++s) {
                    ScopedTiming timing(profileSections[kProfileConvert], thread);
                    ConvertSlice(info, converterBuffer, frontendBuffer, job.param, s);
                }
                break;
            case kSliceJoin:
                for (int32_t s = first; s < end; ++s) {
                    ScopedTiming timing(profileSections[kProfileUndecorrJoin], thread);
                    SplitJoinSlice(info, s);
                }
                break;
            default:
                break;
        }
        return true;
    });
}

bool Tervolin::DecodeSlices(CompressInfo& info, int firstSlice, int sliceCount,
                            const WorkBuffer& decoded, int thread) {
    // A corrupt block is left as decoded, not reconstructed; the other
    // blocks are decoded and reconstructed all the same, so that both paths
    // leave the same planes behind on a corrupt frame too.
    const int32_t planes = info.route.backend->NumPlanes();
    const int32_t slices = static_cast<int32_t>(blocks.size()) / planes;
    if (!interleavedDecode) {
        bool intact = true;
        for (int32_t s = firstSlice; s < firstSlice + sliceCount; ++s) {
            for (int32_t p = 0; p < planes; ++p) {
                bool blockIntact;
                {
                    ScopedTiming timing(profileSections[kProfileHuffDecode], thread);
                    blockIntact = DecodeBlock(info, p, s, decoded);
                }
                intact = intact && blockIntact;
                if (!blockIntact) continue;
                ScopedTiming timing(profileSections[kProfileUnpredict], thread);
                UnpredictBlock(info, p, s, decoded);
            }
        }
        return intact;
    }

    // Coded blocks go to the group decoder, longest first (see below),
    // which hands each back as soon as it is decoded, to be
    // reconstructed while its rows are in the cache. Raw blocks need no
    // decoding; blocks beyond the group's room (which no back end reaches)
    // go through the single-stream decoder. Blocks alike are reconstructed
    // in pairs.
    constexpr int kMaxBlocks = 4 * kMaxSlicesPerItem;  // back ends have up to 4 planes
    struct Group {
        Tervolin* engine;
        CompressInfo* info;
        const WorkBuffer* decoded;
        int thread;
        BlockDecode jobs[kMaxBlocks];
        int32_t blockIndex[kMaxBlocks];
        int32_t waiting;  // a decoded block held back for a partner, or -1

        // Reconstructs block `index`, with the waiting one when they are
        // alike; -1 reconstructs the waiting block alone.
        void Reconstruct(int32_t index) {
            ScopedTiming timing(engine->profileSections[kProfileUnpredict], thread);
            if (waiting >= 0 && index >= 0 && engine->CanUnpredictTogether(*info, waiting, index)) {
                engine->UnpredictBlockPair(*info, waiting, index, *decoded);
                waiting = -1;
                return;
            }
            if (waiting >= 0) engine->UnpredictBlockPair(*info, waiting, -1, *decoded);
            waiting = index;
        }
    } group{this, &info, &decoded, thread, {}, {}, -1};
    size_t count = 0;
    bool intact = true;
    for (int32_t s = firstSlice; s < firstSlice + sliceCount; ++s) {
        for (int32_t p = 0; p < planes; ++p) {
            const int32_t index = p * slices + s;
            const BlockState& block = blocks[static_cast<size_t>(index)];
            if (!frame_reader::HasSamples(block)) continue;
            if ((block.flags & frame_reader::kBlockRaw) || count == kMaxBlocks) {
                if (DecodeBlock(info, p, s, decoded)) {
                    group.Reconstruct(index);
                } else {
                    intact = false;
                }
                continue;
            }
            const PlaneInfo& target = decoded.planes[p];
            const uint32_t rowBytes =
                static_cast<uint32_t>(block.width) * info.route.backend->BytesPerSample();
            const bool contiguous = static_cast<int64_t>(target.pitch) == rowBytes;
            BlockDecode& job = group.jobs[count];
            // The frame check has made sure every coded block has a coder
            // that decodes this stream; the engine's coders of 8-bit samples
            // are all HuffCoder8.
            job.coder =
                dynamic_cast<const HuffCoder8*>(coders[static_cast<size_t>(block.coder)].get());
            job.stream = block.compressedData + 2;
            job.streamSize = block.compressedSize - 2;
            job.firstRow = target.data + static_cast<intptr_t>(block.firstRow) * target.pitch;
            job.pitch = target.pitch;
            job.rowBytes = contiguous ? rowBytes * static_cast<uint32_t>(block.rows) : rowBytes;
            job.rowCount = contiguous ? 1 : static_cast<uint32_t>(block.rows);
            group.blockIndex[count++] = index;
        }
    }
    // Lanes take blocks in list order, each the next as soon as its own ends:
    // longest streams first, so that no long block (a luma block beside
    // subsampled chroma) starts late and runs on alone while the other lanes
    // idle. The order changes no block's bytes or verdict.
    OrderLongestFirst(group.jobs, group.blockIndex, count);
    const BlockDoneCallback reconstruct = [](void* context, BlockDecode& done) {
        Group& g = *static_cast<Group*>(context);
        if (!done.corrupt) g.Reconstruct(g.blockIndex[&done - g.jobs]);
    };
    {
        ScopedTiming timing(profileSections[kProfileHuffDecode], thread);
        DecodeBlockGroup<kDecodeLanes>(group.jobs, count, reconstruct, &group);
    }
    group.Reconstruct(-1);
    for (size_t i = 0; i < count; ++i)
        intact = intact && !group.jobs[i].corrupt;
    return intact;
}

bool Tervolin::DecodeBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& decoded) {
    const int32_t slices = static_cast<int32_t>(blocks.size()) / info.route.backend->NumPlanes();
    const BlockState& block = blocks[static_cast<size_t>(plane) * slices + slice];
    if (!frame_reader::HasSamples(block)) return true;
    const PlaneInfo& target = decoded.planes[plane];
    uint8_t* row = target.data + static_cast<intptr_t>(block.firstRow) * target.pitch;
    const uint8_t* payload = block.compressedData + 2;
    const uint32_t rowBytes =
        static_cast<uint32_t>(block.width) * info.route.backend->BytesPerSample();
    const bool contiguous = static_cast<int64_t>(target.pitch) == rowBytes;

    if (block.flags & frame_reader::kBlockRaw) {
        // The reader has checked that the payload holds every sample.
        if (contiguous) {
            std::memcpy(row, payload, static_cast<size_t>(rowBytes) * block.rows);
        } else {
            for (int32_t y = 0; y < block.rows; ++y, row += target.pitch, payload += rowBytes)
                std::memcpy(row, payload, rowBytes);
        }
        DebugLog("Entropy decode skipped (cplane: %d, cplane blockId: %d)\n", plane, slice);
        return true;
    }

    const HuffCoder& coder = *coders[static_cast<size_t>(block.coder)];
    BitReader reader;
    InitBitStream(reader, payload, block.compressedSize - 2);
    if (contiguous) {
        coder.DecodeSymbols(reader, row, rowBytes * static_cast<uint32_t>(block.rows));
    } else {
        for (int32_t y = 0; y < block.rows && !reader.corrupt; ++y, row += target.pitch)
            coder.DecodeSymbols(reader, row, rowBytes);
    }
    return !reader.corrupt;
}

bool Tervolin::CanUnpredictTogether(const CompressInfo& info, int blockA, int blockB) const {
    if (stream_header::IsInterlaced(*info.header)) return false;
    const BlockState& a = blocks[static_cast<size_t>(blockA)];
    const BlockState& b = blocks[static_cast<size_t>(blockB)];
    return frame_reader::HasSamples(a) && a.width == b.width && a.rows == b.rows &&
           PredictorRule(a.predictor) == PredictorRule(b.predictor);
}

void Tervolin::UnpredictBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& decoded) {
    const int32_t slices = static_cast<int32_t>(blocks.size()) / info.route.backend->NumPlanes();
    UnpredictBlockPair(info, plane * slices + slice, -1, decoded);
}

void Tervolin::UnpredictBlockPair(CompressInfo& info, int blockA, int blockB,
                                  const WorkBuffer& decoded) {
    const ImgProcBackend& backend = *info.route.backend;
    const auto rowsOf = [&](const BlockState& block) {
        const PlaneInfo& target = decoded.planes[block.plane];
        return PlaneRef{target.data + static_cast<intptr_t>(block.firstRow) * target.pitch,
                        target.pitch};
    };
    const BlockState& block = blocks[static_cast<size_t>(blockA)];
    if (!frame_reader::HasSamples(block)) return;
    const PlaneRef rows = rowsOf(block);
    if (stream_header::IsInterlaced(*info.header)) {
        // Each field is a block of its own; an odd last row belongs to
        // neither. The two fields are alike and go side by side.
        const int32_t fieldRows = block.rows / 2;
        if (fieldRows == 0) return;
        backend.UnpredictPair({rows.data, 2 * rows.pitch}, {rows.data + rows.pitch, 2 * rows.pitch},
                              block.width, fieldRows, block.predictor);
        return;
    }
    if (blockB < 0) {
        backend.Unpredict(rows, block.width, block.rows, block.predictor);
        return;
    }
    backend.UnpredictPair(rows, rowsOf(blocks[static_cast<size_t>(blockB)]), block.width,
                          block.rows, block.predictor);
}
