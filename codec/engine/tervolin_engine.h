// The compression engine of one codec instance. The codec instance holds it
// by value and reaches it under its own lock, one call at a time; inside a
// call the engine spreads work over its worker pool.
//
// The engine owns every processing object its routes use (front ends,
// converters and, embedded in them, back ends) as value members built once
// at construction; selecting a route, changing colour space or range, or
// starting a stream creates none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/route_table.h"
#include "engine/engine_records.h"
#include "engine/format/frame_reader.h"
#include "engine/id_map.h"
#include "engine/threading/worker_pool.h"
#include "imgproc/converters/chroma_converters.h"
#include "imgproc/converters/grey_converters.h"
#include "imgproc/frontends/frontend24.h"
#include "imgproc/frontends/frontend32.h"
#include "imgproc/frontends/frontend_packed422.h"
#include "imgproc/frontends/frontend_planar.h"
#include "imgproc/frontends/matrix_frontends.h"

class HuffCoder;
struct StreamHeader;

class Tervolin {
public:
    // Sets the default configuration, fills the format maps, sizes the worker
    // pool for the processor count (no thread starts before the first
    // stream) and builds the route table for the default colour space.
    Tervolin(bool enable8BitRoutes, bool enableHighBitDepthRoutes);
    ~Tervolin();
    Tervolin(const Tervolin&) = delete;
    Tervolin& operator=(const Tervolin&) = delete;

    // The per-frame record of a stream.
    struct CompressInfo {
        uint8_t* data = nullptr;  // compress: output; decompress: the compressed frame
        PlaneInfo planes[4];      // the caller's planes of the current frame
        uint32_t dataSize = 0;    // decompress: bytes at `data`
        Route route;              // the stream's route, copied from the table
        StreamHeaderBuffer headerCopy;
        const StreamHeader* header = nullptr;  // points into headerCopy
        int32_t pixelFormat = 0;               // the caller's pixel format
        bool compressing = false;
    };

    // ---- Configuration (the parameters and queries of the interface) ----
    void SetEnable8BitRoutes(bool enable);
    void SetEnableHighBitDepthRoutes(bool enable);
    // n <= 0: the processor count; clamped to 1..64. Takes effect at the next
    // begin or frame.
    void SetThreadCount(int32_t n);
    // Records interlacing, colour space (anything but 1 becomes 2) and range,
    // and rebuilds the routes.
    void SetCompressConfig(int32_t interlace, int32_t colorSpace, bool fullRange);

    // ---- Queries: read the maps and routes, change nothing ----
    int32_t GetThreadCount() const;
    bool FormatSupportsFlip(int32_t format, bool* noRoute = nullptr) const;
    bool FormatSupportsMax32768(int32_t format, bool* noRoute = nullptr) const;
    int32_t DefaultCounterpartFormat(int32_t format) const;  // 0 when none
    int32_t NativeCompressedFormat(int32_t format) const;    // 0 when none
    int32_t DefaultOutputFormat(const StreamHeader& header) const;
    // Whether frames of `source` of this size compress to `target` (ANY: the
    // default route). Negative and small sizes are refused.
    bool CheckCompressRoute(int32_t source, int32_t target, int32_t width, int32_t height) const;
    // The largest frame a compression can write, 0 when there is no route or
    // the size does not fit in an int32.
    int32_t MaxFrameSize(int32_t source, int32_t width, int32_t height, int32_t target) const;
    // The default layout of a frame in one buffer at `base` (may be null):
    // planes back to back, pitches rounded to the front end's granularity.
    // False when the format has no route or the frame does not fit in int32
    // sizes.
    bool InitPlanes(PlaneInfo out[4], uint8_t* base, int32_t format, int32_t width, int32_t height,
                    int32_t* total) const;
    // The units a frame's width and height must be multiples of on a route:
    // the larger subsampling of the compressed planes and of the caller's
    // layout, vertically doubled for interlaced frames.
    static void FrameSizeUnits(const Route& route, bool interlaced, int32_t* unitX, int32_t* unitY);
    // Whether frames of this size on this route have every caller plane,
    // compressed plane and work buffer within the interface's int32 sizes.
    static bool RouteSizesFit(const Route& route, int32_t width, int32_t height);
    // Whether the caller's planes fit frames of the format and size.
    bool CheckPlanes(const PlaneInfo planes[4], int32_t pixelFormat, int32_t width,
                     int32_t height) const;

    // ---- Stream header ----
    // Writes the 32-byte header of a compression with the current
    // configuration (compressedFormat may be ANY); false without a route.
    bool WriteStreamHeader(uint8_t* destination, int32_t pixelFormat, int32_t width, int32_t height,
                           int32_t compressedFormat);
    int32_t StreamHeaderSize(int32_t pixelFormat, int32_t width, int32_t height,
                             int32_t compressedFormat);
    // Whether a stream with this header can be decompressed to outputFormat.
    bool CanDecompress(const uint8_t* header, uint32_t length, int32_t outputFormat) const;

    // ---- Streams ----
    // Prepare a stream whose header the caller has checked. False when memory
    // could not be had; the engine then holds no stream.
    bool BeginCompress(CompressInfo& info, const uint8_t* header, int32_t pixelFormat);
    bool BeginDecompress(CompressInfo& info, const uint8_t* header, uint32_t headerLength,
                         int32_t pixelFormat);
    // Compresses the frame of info.planes into info.data: its size, 0 when
    // the planes do not fit (nothing written), -1 when memory could not be
    // had (nothing written).
    int32_t Compress(CompressInfo& info);
    // Decompresses info.data (info.dataSize bytes) into info.planes: 0, -1
    // planes that do not fit, -2 a frame of another stream, -3 a corrupt
    // frame, -4 memory could not be had.
    int32_t Decompress(CompressInfo& info);

    // ---- Stream set-up and the frame passes (engine internals) ----
    // The part common to both begins, after the route is in `info`: buffers,
    // blocks, flip and 16-bit settings, header code tables, coders, profiling
    // records, worker threads. False when memory could not be had.
    bool PrepareStream(CompressInfo& info);
    // Sizes every work buffer for the stream and rebuilds `blocks`. False when
    // memory could not be had or the route's sample depth has no code-length
    // limit.
    bool AllocateBuffers(CompressInfo& info);
    // Makes `coders` exactly `count` long, with a HuffCoder8 in every slot
    // when bitsPerSample is 8 (other depths get empty slots). Keeps coders
    // that fit; may throw std::bad_alloc (the callers catch it).
    void EnsureHuffCoders(int count, int bitsPerSample);

    // Lets the front end lay out its work planes for the frame in
    // info.planes. False when it could not (the frame cannot be processed).
    bool PrepareFrontendPlanes(CompressInfo& info);
    // Lays out the converter's output planes (planes it does not write are
    // shared with the front end's). False when the buffer had to grow and
    // memory could not be had.
    bool PrepareWorkBuffers(CompressInfo& info);
    // Moves one slice between the caller's frame and the front end's work
    // planes: split when compressing, join when decompressing.
    void SplitJoinSlice(CompressInfo& info, int slice);
    // One converter pass over one slice (each field on its own when the
    // stream is interlaced); nothing without a converter.
    void ConvertSlice(CompressInfo& info, const WorkBuffer& source, const WorkBuffer& destination,
                      int pass, int slice);

    // Compression pass 1: split, convert, predict and count, slice by slice.
    void CompressBlocksPass1(CompressInfo& info);
    void PredictBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& source,
                      int threadIndex);
    // Compression pass 2: one code per plane, then every block coded or
    // stored raw. False when memory could not be had.
    bool CompressBlocksPass2(CompressInfo& info);
    void EncodeBlock(CompressInfo& info, int blockIndex, const WorkBuffer& residuals);
    // Assembles the compressed frame of the current blocks at info.data and
    // returns its size. The destination holds MaxFrameSize bytes.
    int32_t WriteFrame(CompressInfo& info);

    // Fills the route table from scratch for a colour space (which selects
    // the RGB-to-YUV matrix with the range), honouring the route switches
    // and output-format masks.
    void RebuildRoutes(int32_t colorSpace, bool fullRange);
    // The same from a given list of format pairs.
    void RebuildRoutes(int32_t colorSpace, bool fullRange, RoutePairList pairs);

    // Per-stage timing, one record per worker thread (none before a stream).
    std::array<ProfileSection, 13> profileSections;
    // Rows per slice in every stream header this engine writes.
    int32_t sliceHeight = 28;
    bool flipRequested = false;      // the last query asked for bottom-up rows
    bool flipActive = false;         // the stream's rows are bottom-up
    bool max32768Requested = false;  // the last query asked for 16-bit samples <= 32768
    // Per compressed source COMP_YUV400, COMP_YUV420, COMP_YUV422,
    // COMP_YUV444 (index 0..3): a decompress route to a pixel format of
    // another family is kept only while bit (that format's native compressed
    // format - 101) is set.
    uint32_t outputFormatMasks[4] = {~0u, ~0u, ~0u, ~0u};
    int32_t predictionMode = 4;  // 1 left, 2 gradient, 3 median, 4 best per block
    int32_t entropyMode = 2;     // stored in the stream header
    // A source format is compressible only while bit ((its native compressed
    // format - 101) mod 32) is set.
    uint32_t compressFormatMask = ~0u;
    int32_t interlaced = 0;
    int32_t colorSpace = 2;  // 1 BT601, 2 BT709
    int32_t fullRange = 0;
    int32_t chromaFilter = 1;  // copied into the route converter before each frame
    bool enable8BitRoutes;
    bool enableHighBitDepthRoutes;
    // One coder per plane of the stream's route, reused from frame to frame.
    std::vector<std::unique_ptr<HuffCoder>> coders;
    // Sample bits -> longest Huffman code.
    IdMap maxCodeLengths;
    // Per coder, the symbol counts summed over its blocks.
    std::array<std::vector<uint64_t>, 4> coderCounts;

    // ---- Decompression (decompress.cpp) ----
    // Runs the slices of a checked frame: decode and reconstruct, convert,
    // join. False when a block's bit stream turned out corrupt.
    bool DecompressBlocks(CompressInfo& info);
    // Decodes and reconstructs every block of `sliceCount` slices from
    // `firstSlice` on. False when a block's bit stream turned out corrupt.
    bool DecodeSlices(CompressInfo& info, int firstSlice, int sliceCount, const WorkBuffer& decoded,
                      int thread);
    // Fills the block's rows of the decoded planes with its residuals or raw
    // samples. False when its bit stream holds a pattern that is no code or
    // ends before the block's samples.
    bool DecodeBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& decoded);
    // Reconstructs the block's rows in place (each field on its own when the
    // stream is interlaced).
    void UnpredictBlock(CompressInfo& info, int plane, int slice, const WorkBuffer& decoded);
    // The same for block `blockA` (an index into `blocks`) and, side by side
    // with it, block `blockB` when that is not -1: the two must be alike
    // (CanUnpredictTogether).
    void UnpredictBlockPair(CompressInfo& info, int blockA, int blockB, const WorkBuffer& decoded);
    // Whether two blocks reconstruct side by side: the same size and
    // predictor rule, in a progressive stream.
    bool CanUnpredictTogether(const CompressInfo& info, int blockA, int blockB) const;
    // Builds coder `index` from one length per symbol and records whether it
    // now decodes this stream's code. coderDecodable must cover the index.
    bool LoadCoderTable(int index, const int32_t* lengths, bool encodeOnly);
    // Builds the coders of the frame's code-length tables on the worker pool.
    // False when any coder refused its table.
    bool LoadFrameCoderTables();
    // Whether the coded blocks of a slice are decoded together, their bit
    // streams interleaved; else one after the other through the
    // single-stream decoder. Both give the same planes and results; the
    // single-stream path is the reference that tests and benchmarks compare
    // the interleaved one with.
    bool interleavedDecode = true;
    // Per coder: holds a decode table of the current stream. A coder that was
    // never built for it, or refused its lengths, keeps whatever tables it
    // had, which must never decode this stream's blocks.
    std::vector<uint8_t> coderDecodable;
    // The code lengths of the last frame's coder section.
    frame_reader::CoderTables frameTables;

    // Processing objects.
    // 3-byte packed pixels.
    FrontendRGB24 frontendRGB;
    FrontendBGR24 frontendBGR;
    TMatrixFrontends<FrontendRGB24ToYUV> frontendRGBToYUV;
    TMatrixFrontends<FrontendBGR24ToYUV> frontendBGRToYUV;
    TMatrixFrontends<FrontendRGB24ToLuma> frontendRGBToLuma;
    TMatrixFrontends<FrontendBGR24ToLuma> frontendBGRToLuma;
    FrontendV308 frontendV308;
    FrontendV308Luma frontendV308Luma;
    // 4-byte packed pixels.
    FrontendBGRX frontendBGRX;
    FrontendXRGB frontendXRGB;
    FrontendRGBX frontendRGBX;
    FrontendXBGR frontendXBGR;
    FrontendBGRA frontendBGRA;
    FrontendARGB frontendARGB;
    FrontendRGBA frontendRGBA;
    FrontendABGR frontendABGR;
    FrontendV408X frontendV408X;
    FrontendVUYX frontendVUYX;
    FrontendAYUV frontendAYUV;
    FrontendV408A frontendV408A;
    FrontendVUYA frontendVUYA;
    TMatrixFrontends<FrontendBGRXToYUV> frontendBGRXToYUV;
    TMatrixFrontends<FrontendXRGBToYUV> frontendXRGBToYUV;
    TMatrixFrontends<FrontendRGBXToYUV> frontendRGBXToYUV;
    TMatrixFrontends<FrontendXBGRToYUV> frontendXBGRToYUV;
    TMatrixFrontends<FrontendBGRXToLuma> frontendBGRXToLuma;
    TMatrixFrontends<FrontendXRGBToLuma> frontendXRGBToLuma;
    TMatrixFrontends<FrontendRGBXToLuma> frontendRGBXToLuma;
    TMatrixFrontends<FrontendXBGRToLuma> frontendXBGRToLuma;
    TMatrixFrontends<FrontendBGRAToYUVA> frontendBGRAToYUVA;
    TMatrixFrontends<FrontendARGBToYUVA> frontendARGBToYUVA;
    TMatrixFrontends<FrontendRGBAToYUVA> frontendRGBAToYUVA;
    TMatrixFrontends<FrontendABGRToYUVA> frontendABGRToYUVA;
    FrontendV408XLuma frontendV408XLuma;
    FrontendVUYXLuma frontendVUYXLuma;
    // Planar and greyscale.
    ImgProcFrontend_YV24 frontendYV24;
    ImgProcFrontend_I444 frontendI444;
    ImgProcFrontend_YV12 frontendYV12;
    ImgProcFrontend_I420 frontendI420;
    ImgProcFrontend_Y8 frontendY8;
    ImgProcFrontend_YUY2 frontendYUY2;
    ImgProcFrontend_UYVY frontendUYVY;
    ImgProcFrontend_YUY2_Luma frontendYUY2Luma;
    ImgProcFrontend_UYVY_Luma frontendUYVYLuma;
    ImgProcConverter8_444_to_422 converter444To422;
    ImgProcConverter8_444_to_420 converter444To420;
    ImgProcConverter8_422_to_420 converter422To420;
    ImgProcConverter8_422_to_444 converter422To444;
    ImgProcConverter8_420_to_444 converter420To444;
    ImgProcConverter8_420_to_422 converter420To422;
    ImgProcConverter8_400_to_444 converter400To444;
    ImgProcConverter8_400_to_420 converter400To420;
    ImgProcConverter8_444_to_400 converter444To400;
    ImgProcConverter8_420_to_400 converter420To400;

    // The format pairs the route table is built from: every pair the engine
    // serves, or a reduced set that a test installs.
    RoutePairList routePairs = EngineRoutePairs();
    RouteTable routes;
    // Format -> default counterpart (the other side when the caller names ANY).
    IdMap counterpartFormats;
    // Pixel format -> its native compressed format.
    IdMap nativeFormats;
    // Planes x slices blocks of the current stream, index plane * slices + slice.
    std::vector<BlockState> blocks;
    WorkBuffer frontendBuffer;   // the front end's work planes
    WorkBuffer converterBuffer;  // the converter's output planes
    WorkBuffer residualBuffer;   // residuals of planes that may not be predicted in place
    WorkerPool workers;

private:
    bool BeginStream(CompressInfo& info, const uint8_t* header, uint32_t headerLength,
                     int32_t pixelFormat, bool compressing);
    void AbandonStream(CompressInfo& info);
    void LoadHeaderCodeTables(const CompressInfo& info);
    // Gives every prediction source plane in the caller's memory a residual
    // plane of its own. False when memory could not be had.
    bool LayoutResidualPlanes(const CompressInfo& info, const WorkBuffer& source);
};
