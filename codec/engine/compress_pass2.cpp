// The compress driver and pass 2: one Huffman code per plane from the counts
// of all its blocks, then every block coded with its plane's code, or stored
// raw when the code would not make it smaller.
#include <algorithm>
#include <atomic>
#include <new>

#include "engine/entropy/bit_io.h"
#include "engine/debug_log.h"
#include "engine/entropy/huff_coder.h"
#include "engine/profile_timing.h"
#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"

// Compresses one frame: checks the inputs, prepares the front-end planes and work buffers, lays
// out the residual planes, then runs pass 1 and pass 2 on the worker pool before writing the
// frame. It returns -1 on missing inputs, allocation failure or a failed pass, and 0 when the
// planes do not match or cannot be prepared. Pass 2 adds the per-block symbol counts, which it
// reads after pass 1 has run, into one count vector per plane. It builds one Huffman code per
// plane from them, then codes each block in parallel. A block whose code is not smaller than its
// raw size is rewritten raw and flagged.
int32_t Tervolin::Compress(CompressInfo& info) {
    if (!info.header || !info.compressing || !info.route.frontend || !info.data) return -1;
    const StreamHeader& header = *info.header;
    if (!CheckPlanes(info.planes, info.pixelFormat, header.width, header.height)) return 0;
    try {
        if (!PrepareFrontendPlanes(info)) return 0;
        if (!PrepareWorkBuffers(info)) return -1;
        if (!LayoutResidualPlanes(info, info.route.converter ? converterBuffer : frontendBuffer)) {
            return -1;
        }
        CompressBlocksPass1(info);
        if (!CompressBlocksPass2(info)) return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return WriteFrame(info);
}

bool Tervolin::CompressBlocksPass2(CompressInfo& info) {
    // Other entropy modes code nothing here and count as success.
    if (stream_header::EntropyMode(*info.header) != stream_header::kEntropyFrameTables) return true;
    const ImgProcBackend& backend = *info.route.backend;
    const int bits = backend.BitsPerSample();
    const int symbols = 1 << bits;
    // A plane beyond the count vectors gets no code built.
    const int planes = std::min(backend.NumPlanes(), static_cast<int>(coderCounts.size()));
    {
        ScopedTiming timing(profileSections[kProfileHuffInitCompress], 0);
        EnsureHuffCoders(planes, bits);
        // Building a code allocates its working lists; a failure on any
        // thread fails the frame.
        std::atomic<bool> built{true};
        // Each task sums into its own plane's vector and sets the coder only of blocks of plane c,
        // so tasks touch disjoint data.
        auto buildCode = [&](int c, int /*thread*/) {
            auto* coder = dynamic_cast<HuffCoder8*>(coders[static_cast<size_t>(c)].get());
            if (!coder) {
                built = false;
                return;
            }
            std::vector<uint64_t>& counts = coderCounts[static_cast<size_t>(c)];
            try {
                counts.assign(static_cast<size_t>(symbols), 0);
                for (BlockState& block : blocks) {
                    if (block.plane != c) continue;
                    block.coder = c;
                    // Only entries present in both vectors are added; a longer block vector's
                    // extra symbols are dropped.
                    const size_t shared = std::min(counts.size(), block.counts.size());
                    for (size_t s = 0; s < shared; ++s)
                        counts[s] += block.counts[s];
                }
                coder->BuildFromCounts(symbols, counts.data(), true);
            } catch (const std::bad_alloc&) {
                built = false;
            }
        };
        auto work = threading::MakeWork(planes, buildCode);
        workers.Run(&work);
        // A failed code on any plane stops the frame before any block is coded.
        if (!built) return false;
    }

    auto encode = [&](int b, int thread) {
        ScopedTiming timing(profileSections[kProfileHuffEncode], thread);
        EncodeBlock(info, b, residualBuffer);
    };
    auto work = threading::MakeWork(static_cast<int32_t>(blocks.size()), encode);
    workers.Run(&work);
    return true;
}

void Tervolin::EncodeBlock(CompressInfo& info, int blockIndex, const WorkBuffer& residuals) {
    BlockState& block = blocks[static_cast<size_t>(blockIndex)];
    const ImgProcBackend& backend = *info.route.backend;
    const PlaneInfo& plane = residuals.planes[block.plane];
    const uint8_t* first = plane.data + static_cast<intptr_t>(plane.pitch) * block.firstRow;
    // With no row padding the whole block goes in one call: width 64, one byte per sample and
    // pitch 64 over 8 rows give one call of 512 samples, while pitch 80 gives 8 calls of 64.
    const bool contiguous = plane.pitch == backend.BytesPerSample() * block.width;
    // The floor of 1 keeps the row step positive for a block with no rows.
    const int32_t rowsPerCall = contiguous ? std::max(block.rows, 1) : 1;
    const uint32_t samplesPerCall = static_cast<uint32_t>(block.width) * rowsPerCall;
    const HuffCoder& coder = *coders[static_cast<size_t>(block.coder)];

    // Codes the rows with `write`, group by group, and returns the bytes.
    auto writeRows = [&](auto write) {
        BitWriter writer;
        InitBitStream(writer, block.encoded.data());
        for (int32_t y = 0; y < block.rows; y += rowsPerCall)
            write(writer, first + static_cast<intptr_t>(plane.pitch) * y);
        return static_cast<int32_t>(FlushBitWriter(writer));
    };
    block.encodedSize = writeRows([&](BitWriter& writer, const uint8_t* rows) {
        coder.EncodeSymbols(writer, rows, samplesPerCall);
    });

    // Raw size in whole bytes: 10 rows of 7 samples at 10 bits are 700 bits, (700 + 7) / 8 = 88
    // bytes.
    const int64_t raw = (int64_t{block.rows} * block.width * backend.BitsPerSample() + 7) / 8;
    // A coded size equal to the raw size is also stored raw.
    if (block.encodedSize < raw) return;
    DebugLog("Entropy encode skipped (%d >= %d, cplane: %d, cplane blockid: %d, coderid: %d)\n",
             block.encodedSize, static_cast<int>(raw), block.plane, block.slice, block.coder);
    // Rewrites the same output buffer from its start, with the same row grouping.
    block.encodedSize = writeRows([&](BitWriter& writer, const uint8_t* rows) {
        coder.StoreRawBytes(writer, rows, samplesPerCall);
    });
    // Bit 1 marks the block as stored raw.
    block.flags |= 1;
}
