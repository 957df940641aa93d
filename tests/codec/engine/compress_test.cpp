// Compression of whole frames, checked by parsing the frames independently
// of the writer: layout, coder section and tables, every block's payload
// against residuals computed here with the scalar prediction reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>

#include "codec/engine/engine_test_support.h"
#include "codec/engine/format/frame_parser.h"
#include "engine/entropy/huff_coder.h"
#include "engine/predict/predict.h"
#include "engine/threading/slice_jobs.h"
#include "imgproc/img_proc_converter.h"
#include "support/natural_image.h"
#include "support/sweep_scale.h"

namespace {

using engine_test::CallerPlane;
using engine_test::HeaderFields;
using engine_test::MakeHeader;

// When sweep_scale reports an emulated run, the full HD cases shrink to 960x540 and the separate
// full HD test is skipped.
constexpr bool k32Bit = sweep_scale::kEmulated;

// Describes one caller pixel format: its engine constant, the compressed format it maps to, the
// plane count, the divisors applied to chroma width and height, and whether the caller's chroma
// planes come in V, U order.
struct Format {
    const char* name;
    int32_t pixel;
    int32_t compressed;
    int planes;
    int xs, ys;       // chroma subsampling
    bool swapChroma;  // caller planes Y, V, U
};
constexpr Format kI420{"I420", TERVOLIN_I420, TERVOLIN_COMP_YUV420, 3, 2, 2, false};
constexpr Format kYV12{"YV12", TERVOLIN_YV12, TERVOLIN_COMP_YUV420, 3, 2, 2, true};
constexpr Format kI444{"I444", TERVOLIN_I444, TERVOLIN_COMP_YUV444, 3, 1, 1, false};
constexpr Format kYV24{"YV24", TERVOLIN_YV24, TERVOLIN_COMP_YUV444, 3, 1, 1, true};
constexpr Format kY8{"Y8", TERVOLIN_Y8, TERVOLIN_COMP_YUV400, 1, 1, 1, false};

enum class Content { kNatural, kNoise, kFlat };

// A caller's frame: one CallerPlane per image plane, in the caller's order.
struct Picture {
    Format format;
    int32_t width, height;
    std::vector<CallerPlane> planes;

    // extraPitch: bytes added to each plane's row; offset: bytes past a
    // 64-byte boundary.
    Picture(const Format& f, int32_t w, int32_t h, int32_t extraPitch, int32_t offset,
            Content content)
        : format(f), width(w), height(h) {
        // Each plane starts at its own offset from the 64-byte boundary, 7 bytes apart and wrapped
        // at 64; with offset 63, plane 1 starts at 6. Noise is seeded per plane, so every Picture
        // built with the same arguments holds the same samples.
        for (int i = 0; i < f.planes; ++i) {
            const int32_t pw = PlaneWidth(i), ph = PlaneRows(i);
            planes.emplace_back(pw, ph, pw + extraPitch, (offset + 7 * i) % 64);
            std::mt19937 random(1234u + static_cast<uint32_t>(i));
            for (int32_t y = 0; y < ph; ++y) {
                uint8_t* row = planes.back().Row(y);
                if (content == Content::kNoise) {
                    for (int32_t x = 0; x < pw; ++x)
                        row[x] = static_cast<uint8_t>(random());
                } else if (content == Content::kFlat) {
                    std::fill(row, row + pw, uint8_t{128});
                }
            }
            // Natural content is filled after the row loop. Chroma planes pass the horizontal
            // subsampling divisor, and luma passes 1.
            if (content == Content::kNatural) {
                natural_image::FillPlane(planes.back().data, planes.back().pitch, pw, ph,
                                         static_cast<uint32_t>(i), i == 0 ? 1 : f.xs);
            }
        }
    }
    // Chroma sizes use integer division, so with an odd luma size the last luma column or row has
    // no chroma counterpart.
    int32_t PlaneWidth(int p) const { return p == 0 ? width : width / format.xs; }
    int32_t PlaneRows(int p) const { return p == 0 ? height : height / format.ys; }
    // The caller's plane that holds work plane p.
    CallerPlane& WorkPlane(int p) {
        // With swapped chroma the caller's planes are Y, V, U. Work plane 1 (U) therefore lives in
        // caller plane 2, and work plane 2 in caller plane 1.
        return planes[static_cast<size_t>(format.swapChroma && p > 0 ? 3 - p : p)];
    }
    // Copies the plane descriptions in caller order, not work-plane order.
    void Fill(PlaneInfo out[4]) const {
        for (size_t i = 0; i < planes.size(); ++i)
            out[i] = planes[i].Info();
    }
};

// The bound every compressed frame stays within: 256 KiB plus every plane
// stored raw, rounded up to 4.
size_t FrameBound(const Picture& picture) {
    // For 70x34 YV12: 2380 luma bytes plus 2 * 35 * 17 = 1190 chroma bytes give 3570. Adding
    // 262144 gives 265714, which is rounded up to 265716.
    size_t bytes = 262144;
    for (int p = 0; p < picture.format.planes; ++p)
        bytes += static_cast<size_t>(picture.PlaneWidth(p)) * picture.PlaneRows(p);
    return (bytes + 3) / 4 * 4;
}

struct Stream {
    std::unique_ptr<Tervolin> engine = std::make_unique<Tervolin>(true, true);
    Tervolin::CompressInfo info;
    std::vector<uint8_t> header;
    bool interlaced = false;
    int32_t maxFrameSize = 0;

    // Sets up a compressing engine for one format and size. It checks that the header the engine
    // writes for its configuration equals the one built from the same fields. It then begins the
    // stream with that header and records the engine's maximum frame size.
    Stream(const Format& f, int32_t w, int32_t h, int threads, int predictionMode = 4,
           uint32_t extraFlags = 0) {
        engine->workers.SetThreadCount(threads);
        engine->predictionMode = predictionMode;
        HeaderFields fields;
        fields.compressedFormat = f.compressed;
        fields.width = w;
        fields.height = h;
        fields.flags |= extraFlags;
        interlaced = (extraFlags & stream_header::kFlagInterlaced) != 0;
        header = MakeHeader(fields);
        // The header the engine writes for its configuration is this one.
        engine->interlaced = interlaced ? 1 : 0;
        std::vector<uint8_t> written(32);
        EXPECT_TRUE(engine->WriteStreamHeader(written.data(), f.pixel, w, h, f.compressed));
        EXPECT_EQ(written, header);
        EXPECT_TRUE(engine->BeginCompress(info, header.data(), f.pixel));
        maxFrameSize = engine->MaxFrameSize(f.pixel, w, h, f.compressed);
    }

    // Compresses into a buffer of the frame bound; returns the frame (empty
    // for a result <= 0, `result` set).
    std::vector<uint8_t> Compress(const Picture& picture, int32_t* result = nullptr) {
        // The output is prefilled with 0xa5 so that untouched bytes stay recognisable. On a result
        // of 0 or -1 the returned vector is empty, and the caller must read `result`.
        std::vector<uint8_t> out(FrameBound(picture), 0xa5);
        picture.Fill(info.planes);
        info.data = out.data();
        const int32_t size = engine->Compress(info);
        if (result) *result = size;
        out.resize(size > 0 ? static_cast<size_t>(size) : 0);
        return out;
    }
};

// The residuals of one block as the format defines them, from the caller's
// samples: a copy of the block predicted with the scalar reference, each
// field on its own when interlaced.
std::vector<uint8_t> ExpectedResiduals(CallerPlane& plane, int32_t firstRow, int32_t rows,
                                       int32_t width, int32_t predictor, bool interlaced) {
    // Prediction runs in place, with the same PlaneRef as source and destination, so it works on
    // this copy and leaves the caller's samples untouched.
    std::vector<uint8_t> block(static_cast<size_t>(rows) * width);
    for (int32_t y = 0; y < rows; ++y)
        std::copy_n(plane.Row(firstRow + y), width, &block[static_cast<size_t>(y) * width]);
    const int parts = interlaced ? 2 : 1;
    const int32_t partRows = rows / parts;
    for (int i = 0; i < parts && partRows > 0; ++i) {
        // When interlaced, field i starts at row i and doubles the pitch to step over the other
        // field's rows, so each field is predicted as its own picture of rows / 2 rows.
        const PlaneRef ref{block.data() + static_cast<size_t>(i) * width, width * parts};
        backend8::PredictScalar(ref, ref, width, partRows, predictor);
    }
    return block;
}

// Parses a frame of `stream` and checks it completely against `picture`.
frame_parser::Frame CheckFrame(Stream& stream, Picture& picture,
                               const std::vector<uint8_t>& frame) {
    const Format& f = picture.format;
    // Blocks are 28 luma rows high, so 30 rows give 2 slices and 1080 rows give 39. There is one
    // block per plane and slice, ordered plane by plane.
    const int32_t slices = (picture.height + 27) / 28;
    const size_t blockCount = static_cast<size_t>(f.planes) * slices;
    frame_parser::Frame parsed =
        frame_parser::Parse(frame.data(), frame.size(), stream.header, blockCount, true);
    // The engine's reported maximum must equal FrameBound exactly, and the frame must fit within
    // it.
    EXPECT_EQ(stream.maxFrameSize, static_cast<int32_t>(FrameBound(picture)));
    EXPECT_LE(frame.size(), FrameBound(picture));
    EXPECT_EQ(parsed.coderCount, f.planes);
    if (parsed.blocks.size() != blockCount || parsed.coderCount != f.planes) {
        ADD_FAILURE() << "frame not parsed";
        return parsed;
    }
    // Each coder's lengths must form a complete code and equal the lengths the engine's coder
    // holds. The decoders built from them read the coded payloads below.
    std::vector<frame_parser::CanonicalDecoder> decoders;
    for (int c = 0; c < f.planes; ++c) {
        EXPECT_TRUE(frame_parser::CompleteCode(parsed.codeLengths[static_cast<size_t>(c)]));
        EXPECT_EQ(parsed.codeLengths[static_cast<size_t>(c)],
                  stream.engine->coders[static_cast<size_t>(c)]->CodeLengths());
        decoders.emplace_back(parsed.codeLengths[static_cast<size_t>(c)]);
    }

    size_t lastEnd = 0;
    for (size_t k = 0; k < blockCount; ++k) {
        SCOPED_TRACE(testing::Message() << "block " << k);
        // Blocks run plane-major: with 2 slices, block 3 is plane 1, slice 1.
        const int p = static_cast<int>(k / static_cast<size_t>(slices));
        const int s = static_cast<int>(k % static_cast<size_t>(slices));
        EXPECT_EQ(parsed.blockCoders[k], p);
        const int32_t width = picture.PlaneWidth(p);
        // Chroma blocks cover 28 / ys rows. For 64x30 I420, the last chroma block starts at row 14
        // of 15 and holds 1 row; the last luma block starts at row 28 and holds 2.
        const int32_t blockRows = p == 0 ? 28 : 28 / f.ys;
        const int32_t firstRow = s * blockRows;
        const int32_t rows = std::min(picture.PlaneRows(p), firstRow + blockRows) - firstRow;
        const frame_parser::Block& block = parsed.blocks[k];
        EXPECT_GE(block.predictor, 1);
        EXPECT_LE(block.predictor, 3);
        const std::vector<uint8_t> expected = ExpectedResiduals(
            picture.WorkPlane(p), firstRow, rows, width, block.predictor, stream.interlaced);

        size_t payload = 0;
        std::vector<uint8_t> residuals(expected.size());
        // The low flag bit marks a raw block whose payload is the residuals themselves. Its
        // payload size may exceed the raw size, so only the raw length is copied and compared.
        if (block.flags & 1) {
            payload = expected.size();
            EXPECT_GE(block.payloadSize, payload);
            std::copy_n(block.payload, std::min(payload, block.payloadSize), residuals.begin());
        } else {
            EXPECT_EQ(block.flags, 0);
            // Any other block must have no flags set and is decoded into exactly the block's
            // residual count; a negative result means the payload did not decode.
            const int64_t bits = decoders[static_cast<size_t>(p)].Decode(
                block.payload, block.payloadSize, residuals.data(), residuals.size());
            if (bits < 0) {
                ADD_FAILURE() << "payload does not decode";
                continue;
            }
            // Bits are rounded up to whole bytes. A coded block that is not smaller than raw
            // should have been stored raw instead.
            payload = static_cast<size_t>(bits + 7) / 8;
            EXPECT_LT(payload, expected.size()) << "a coded block must be smaller than raw";
            // Bits fill each byte from the high end, so the unused low bits of the last byte must
            // be zero. With 13 bits the mask is 0xff >> 5, the low 3 bits of byte 1.
            if (bits % 8) {
                EXPECT_EQ(block.payload[bits / 8] & (0xffu >> (bits % 8)), 0u) << "zero bits";
            }
        }
        EXPECT_EQ(residuals, expected);
        if (k + 1 < blockCount) {
            EXPECT_EQ(payload, block.payloadSize) << "blocks are contiguous";
        }
        // lastEnd, the end of the last block's data, is what CheckPadding receives to examine the
        // frame's tail.
        lastEnd = parsed.offsets[k] + 2 + payload;
    }
    frame_parser::CheckPadding(frame.data(), frame.size(), parsed, lastEnd);
    return parsed;
}

struct LayoutCase {
    const char* what;
    Format format;
    int32_t width, height;
    int32_t extraPitch, offset;
    int threads;
};

TEST(Compress, FramesFollowTheLayout) {
    const int32_t fullWidth = k32Bit ? 960 : 1920, fullHeight = k32Bit ? 540 : 1080;
    // The cases mix sizes, odd pitches, plane offsets off alignment, V-before-U formats and thread
    // counts from 1 to 8.
    const LayoutCase cases[] = {
        {"4x4", kI420, 4, 4, 0, 0, 1},
        {"64x30", kI420, 64, 30, 0, 0, 3},
        {"full HD 4:2:0", kI420, fullWidth, fullHeight, 0, 0, 8},
        {"odd pitch 4:2:0", kYV12, 70, 34, 3, 5, 3},
        {"odd pitch 4:4:4", kI444, 66, 60, 7, 9, 2},
        {"odd pitch 4:4:4, V before U", kYV24, 40, 40, 1, 1, 8},
        {"greyscale odd pitch", kY8, 64, 30, 5, 3, 1},
        {"greyscale full HD", kY8, fullWidth, fullHeight, 0, 0, 8},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.format.name);
        Picture picture(c.format, c.width, c.height, c.extraPitch, c.offset, Content::kNatural);
        Stream stream(c.format, c.width, c.height, c.threads);
        const std::vector<uint8_t> frame = stream.Compress(picture);
        ASSERT_FALSE(frame.empty());
        const frame_parser::Frame parsed = CheckFrame(stream, picture, frame);
        const size_t blocks = parsed.blocks.size();
        // The first block's offset is 4, plus 4 per block, plus 1, plus 1 per block, plus the
        // table bytes.
        EXPECT_EQ(parsed.firstBlockOffset, 4 + 4 * blocks + 1 + blocks + parsed.tableBytes);
        // A second frame of the stream is the same frame.
        EXPECT_EQ(stream.Compress(picture), frame);
    }
}

TEST(Compress, FullHdFrameOfThreePlanes) {
    if (k32Bit) GTEST_SKIP() << "covered at a smaller size";
    Picture picture(kI444, 1920, 1080, 0, 0, Content::kNatural);
    Stream stream(kI444, 1920, 1080, 8);
    const std::vector<uint8_t> frame = stream.Compress(picture);
    const frame_parser::Frame parsed = CheckFrame(stream, picture, frame);
    // 1080 rows make (1080 + 27) / 28 = 39 slices, and three planes give 117 blocks; hence 468 = 4
    // * 117 and the 117 in the offset.
    ASSERT_EQ(parsed.offsets.size(), 117u);
    EXPECT_EQ(parsed.offsets[0], 4 + 468 + 1 + 117 + parsed.tableBytes);
    // The limit is three quarters of the raw 4:4:4 size.
    EXPECT_LT(frame.size(), 1920u * 1080 * 3 * 3 / 4) << "natural content compresses";
}

TEST(Compress, NoiseIsStoredRawAsItsResiduals) {
    // Random residuals are expected never to code smaller than raw, so every block must carry the
    // raw flag. CheckFrame still compares each payload with the predicted residuals.
    Picture picture(kI444, 64, 60, 0, 0, Content::kNoise);
    Stream stream(kI444, 64, 60, 3);
    const std::vector<uint8_t> frame = stream.Compress(picture);
    const frame_parser::Frame parsed = CheckFrame(stream, picture, frame);  // payload = residuals
    for (const frame_parser::Block& block : parsed.blocks)
        EXPECT_EQ(block.flags, 1);
}

TEST(Compress, FlatFrameTakesAFewHundredBytes) {
    Picture picture(kI420, 64, 30, 0, 0, Content::kFlat);
    Stream stream(kI420, 64, 30, 1);
    const std::vector<uint8_t> frame = stream.Compress(picture);
    CheckFrame(stream, picture, frame);
    // With every sample at 128, the whole 4:2:0 frame must stay under 600 bytes.
    EXPECT_LT(frame.size(), 600u);
}

// Counted positions hold every residual value equally often: the code gives
// every symbol 8 bits, its table is one run (two bytes), and the block, whose
// coded size then equals its raw size, is stored raw.
TEST(Compress, EqualCountsGiveOneRunAndARawBlock) {
    // The value x / 4 + y * 64 over 1024 columns puts each of the 256 byte values four times into
    // every row. UnpredictScalar then turns these residuals into samples, so that left prediction
    // gives them back. The block's 4096 residuals hold each value 16 times.
    Picture picture(kY8, 1024, 4, 0, 0, Content::kFlat);
    CallerPlane& plane = picture.planes[0];
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 1024; ++x)
            plane.Row(y)[x] = static_cast<uint8_t>(x / 4 + y * 64);
    }
    backend8::UnpredictScalar(PlaneRef{plane.data, plane.pitch}, 1024, 4, kPredictLeft);
    // The stream is fixed to the left predictor, so the engine's residuals are exactly the values
    // written above.
    Stream stream(kY8, 1024, 4, 1, kPredictLeft);
    const std::vector<uint8_t> frame = stream.Compress(picture);
    const frame_parser::Frame parsed = CheckFrame(stream, picture, frame);
    // Four rows fit in one 28-row slice, so the single plane yields a single block.
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.tableBytes, 2u);
    const uint8_t* table = frame.data() + 32 + 4 + 4 + 1 + 1;
    EXPECT_EQ(table[0], 0x88);
    EXPECT_EQ(table[1], 255);
    EXPECT_EQ(parsed.blocks[0].flags, 1);
}

TEST(Compress, SameBytesForEveryThreadCountAndCallerLayout) {
    const int32_t w = k32Bit ? 320 : 640, h = k32Bit ? 120 : 360;
    // Every predictor choice depends only on the samples when the rows keep
    // their 16-byte phase; the fixed median predictor (the interface's) on
    // any layout.
    Picture reference(kYV12, w, h, 0, 0, Content::kNatural);
    for (int mode : {4, 3}) {
        SCOPED_TRACE(testing::Message() << "prediction mode " << mode);
        std::vector<uint8_t> first;
        for (int threads : {1, 3, 8}) {
            Stream stream(kYV12, w, h, threads, mode);
            const std::vector<uint8_t> frame = stream.Compress(reference);
            // Only the first frame of each mode is fully parsed; every later frame is compared
            // with it byte for byte.
            if (first.empty()) {
                CheckFrame(stream, reference, frame);
                first = frame;
            }
            EXPECT_EQ(frame, first) << threads << " threads";
        }
        struct Layout {
            int32_t extraPitch, offset;
        };
        const Layout layouts[] = {{32, 0}, {16, 32}, {3, 17}, {101, 63}};
        for (const Layout& layout : layouts) {
            // {32,0} and {16,32} move each plane's start and pitch by multiples of 16, keeping the
            // reference's 16-byte phase. {3,17} and {101,63} are run only in mode 3.
            if (mode == 4 && (layout.extraPitch % 16 != 0 || layout.offset % 16 != 0)) continue;
            Picture moved(kYV12, w, h, layout.extraPitch, layout.offset, Content::kNatural);
            Stream stream(kYV12, w, h, 3, mode);
            EXPECT_EQ(stream.Compress(moved), first)
                << "pitch + " << layout.extraPitch << ", offset " << layout.offset;
        }
    }
}

TEST(Compress, InterlacedBlocksPredictEachField) {
    Picture picture(kI420, 64, 60, 4, 0, Content::kNatural);
    Stream stream(kI420, 64, 60, 3, 4, stream_header::kFlagInterlaced);
    const std::vector<uint8_t> frame = stream.Compress(picture);
    CheckFrame(stream, picture, frame);  // residuals predicted field by field

    Stream progressive(kI420, 64, 60, 3);
    // A progressive stream of the same picture must produce different bytes, so the interlaced
    // flag does change prediction.
    EXPECT_NE(progressive.Compress(picture), frame);
}

TEST(Compress, RejectedPlanesWriteNothingAndTheNextFrameCompresses) {
    Picture picture(kI420, 64, 30, 0, 0, Content::kNatural);
    Stream stream(kI420, 64, 30, 3);
    const std::vector<uint8_t> good = stream.Compress(picture);

    std::vector<uint8_t> out(FrameBound(picture), 0xa5);
    picture.Fill(stream.info.planes);
    stream.info.planes[1].size -= 1;  // the last chroma row ends past the plane
    stream.info.data = out.data();
    // The invalid plane size makes Compress return 0, and the unchanged 0xa5 fill shows that not
    // one byte was written.
    EXPECT_EQ(stream.engine->Compress(stream.info), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xa5; }));

    // The next valid frame must equal the one compressed before the rejected call.
    const std::vector<uint8_t> next = stream.Compress(picture);
    EXPECT_EQ(next, good);
    CheckFrame(stream, picture, next);
}

TEST(Compress, FrameCallsAllocateNoBuffer) {
    Picture picture(kI420, 200, 100, 8, 3, Content::kNatural);
    Stream stream(kI420, 200, 100, 3);
    // Both buffers' aligned pointers are recorded after BeginCompress. A later picture with a far
    // larger pitch and offset must not move them.
    const WorkBuffer* buffers[] = {&stream.engine->frontendBuffer, &stream.engine->residualBuffer};
    const uint8_t* before[2] = {buffers[0]->aligned, buffers[1]->aligned};
    stream.Compress(picture);
    Picture wider(kI420, 200, 100, 300, 60, Content::kNatural);
    stream.Compress(wider);
    EXPECT_EQ(buffers[0]->aligned, before[0]);
    EXPECT_EQ(buffers[1]->aligned, before[1]);
}

// ---- Converter passes ---------------------------------------------------

// A 4:4:4 converter whose first pass copies the chroma rows of its band and
// whose second pass needs the whole frame's first pass done (row unit 0). It
// checks that every first pass has finished before any second pass starts.
class StagedCopyConverter final : public ImgProcConverter {
public:
    // The converter runs two passes and marks chroma planes 1 and 2 as converted, while luma and
    // plane 3 are not.
    StagedCopyConverter() : ImgProcConverter(source_, destination_, kConverted, 2) {}
    void PassRowUnit(int32_t pass, int32_t* unit) const override { *unit = pass == 0 ? 1 : 0; }
    void Convert(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t, RowBand band,
                 int32_t pass) const override {
        if (pass == 0) {
            for (int p = 1; p < 3; ++p) {
                for (int32_t y = band.first; y < band.first + band.count; ++y)
                    std::copy_n(src[p].Row(y), width, dst[p].Row(y));
            }
            // Counts finished first-pass bands. A second-pass call that sees fewer than
            // expectedFirstPasses sets secondPassTooEarly.
            firstPassDone.fetch_add(1);
        } else if (firstPassDone.load() != expectedFirstPasses) {
            secondPassTooEarly.store(true);
        }
    }
    static constexpr bool kConverted[4] = {false, true, true, false};
    mutable std::atomic<int> firstPassDone{0};
    mutable std::atomic<bool> secondPassTooEarly{false};
    int expectedFirstPasses = 0;

private:
    Backend8_444 source_, destination_;
};

// Kept in a function-local static because the picker hooks are plain functions that receive only
// the engine; its counters persist for the life of the program.
StagedCopyConverter& TestConverter() {
    static StagedCopyConverter converter;
    return converter;
}

ImgProcConverter* PickTestConverter(Tervolin&) {
    return &TestConverter();
}

ImgProcFrontend* PickI444(Tervolin& engine, ColorMatrix) {
    return &engine.frontendI444;
}

// The one route pair sends I444 to 4:4:4 compression through the engine's I444 frontend and the
// staged converter.
constexpr RoutePair kConvertingPairs[] = {
    {TERVOLIN_I444, TERVOLIN_COMP_YUV444, &PickI444, &PickTestConverter, nullptr},
};

TEST(Compress, ConverterPassWithRowUnitZeroRunsInItsOwnStage) {
    const int32_t w = 96, h = 200;
    Picture picture(kI444, w, h, 0, 0, Content::kNatural);
    auto engine = std::make_unique<Tervolin>(true, true);
    // Installing this list before BeginCompress makes the begun route use the test converter, as
    // the assertion after BeginCompress checks.
    engine->routePairs = RoutePairList{kConvertingPairs, 1};
    engine->workers.SetThreadCount(8);
    engine->predictionMode = kPredictMedian;  // the same choice on every plane layout
    HeaderFields fields;
    fields.compressedFormat = TERVOLIN_COMP_YUV444;
    fields.width = w;
    fields.height = h;
    const std::vector<uint8_t> header = MakeHeader(fields);
    Tervolin::CompressInfo info;
    ASSERT_TRUE(engine->BeginCompress(info, header.data(), TERVOLIN_I444));
    ASSERT_EQ(info.route.converter, &TestConverter());

    // (200 + 27) / 28 = 8 slices, so pass 0 is expected to run once per slice.
    TestConverter().expectedFirstPasses = 8;  // slices
    std::vector<uint8_t> out(FrameBound(picture));
    picture.Fill(info.planes);
    info.data = out.data();
    const int32_t size = engine->Compress(info);
    EXPECT_EQ(TestConverter().firstPassDone.load(), 8);
    EXPECT_FALSE(TestConverter().secondPassTooEarly.load());
    // The converted chroma planes were predicted from the converter's copy.
    out.resize(static_cast<size_t>(size));
    Stream plain(kI444, w, h, 1, kPredictMedian);
    // The converter copies chroma unchanged and luma is not converted, so the frame must equal one
    // from a plain single-threaded stream.
    EXPECT_EQ(out, plain.Compress(picture));
}

TEST(SliceJobs, StagesOpenOnlyForPassesThatReadOtherSlices) {
    static constexpr bool kNone[4] = {};
    struct UnitConverter final : ImgProcConverter {
        explicit UnitConverter(int32_t u) : ImgProcConverter(b_, b_, kNone, 1), unit(u) {}
        void PassRowUnit(int32_t, int32_t* out) const override {
            if (unit >= 0) *out = unit;
        }
        void Convert(const PlaneRef*, const PlaneRef*, int32_t, int32_t, RowBand,
                     int32_t) const override {}
        int32_t unit;
        Backend8_444 b_;
    };
    struct Case {
        int32_t unit;  // -1: left unset
        int32_t height;
        bool interlaced;
        int32_t stages;
    };
    // At 1080 rows, units 1 and 4 expect one stage and unit 3 expects two. Interlaced, unit 4
    // expects two and unit 7 one. Unit 0, or a unit left unset, expects two, except at 28 rows,
    // which make a single slice.
    const Case cases[] = {
        {1, 1080, false, 1}, {0, 1080, false, 2}, {-1, 1080, false, 2}, {0, 28, false, 1},
        {3, 1080, false, 2}, {4, 1080, false, 1}, {4, 1080, true, 2},   {7, 1080, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " height " << c.height
                                        << (c.interlaced ? " interlaced" : ""));
        UnitConverter converter(c.unit);
        SliceJobList jobs;
        jobs.Append(kSliceSplit);
        jobs.AppendConverterPasses(converter, c.height, 28, c.interlaced);
        jobs.Append(kSlicePredict);
        // There are three jobs whatever the stage count, and the predict job appended last must
        // sit in the last stage.
        EXPECT_EQ(jobs.StageCount(), c.stages);
        EXPECT_EQ(jobs.size(), 3);
        EXPECT_EQ(jobs.begin()[2].stage, c.stages - 1);
    }
}

}  // namespace
