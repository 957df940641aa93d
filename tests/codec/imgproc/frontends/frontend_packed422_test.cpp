// The packed 4:2:2 front ends: their geometry, the work-plane layout, the
// cut of each row into head, kernel body and tail, and rows split and joined
// at every image alignment.
#include "imgproc/frontends/frontend_packed422.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A buffer whose start is `alignment`-aligned, with `offset` bytes before the
// first usable byte.
class AlignedBytes {
public:
    AlignedBytes(size_t size, size_t alignment, size_t offset, uint8_t fill)
        : alignment_(alignment),
          bytes_(
              static_cast<uint8_t*>(::operator new[](size + offset, std::align_val_t{alignment}))) {
        std::memset(bytes_, fill, size + offset);
        data_ = bytes_ + offset;
    }
    ~AlignedBytes() { ::operator delete[](bytes_, std::align_val_t{alignment_}); }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    uint8_t* data() const { return data_; }

private:
    size_t alignment_;
    uint8_t* bytes_;
    uint8_t* data_;
};

TEST(Packed422Frontend, Geometry) {
    const ImgProcFrontend_YUY2 yuy2;
    const ImgProcFrontend_UYVY_Luma uyvyLuma;
    for (const ImgProcFrontend* f : {static_cast<const ImgProcFrontend*>(&yuy2),
                                     static_cast<const ImgProcFrontend*>(&uyvyLuma)}) {
        EXPECT_EQ(f->NumImagePlanes(), 1);
        EXPECT_EQ(f->PitchGranularity(0), 4);
        EXPECT_EQ(f->PointerAlignment(0), 4);
        EXPECT_EQ(f->PitchAlignment(0), 4);
        EXPECT_EQ(f->BytesPerGroup(0), 4);
        EXPECT_EQ(f->PixelsPerGroup(0), 2);
        EXPECT_EQ(f->PlaneWidth(2, 38), 38);
        EXPECT_EQ(f->PlaneHeight(2, 30), 30);
        EXPECT_FALSE(f->SupportsFlip());
        EXPECT_FALSE(f->SupportsMax32768());
        EXPECT_EQ(f->ImageRowBytes(0, 38), 76);
        EXPECT_EQ(f->nativeBackend->NumPlanes(), 3);
        EXPECT_EQ(f->nativeBackend->SubsamplingX(), 2);
        EXPECT_EQ(f->nativeBackend->SubsamplingY(), 1);
        EXPECT_EQ(f->flags, 0u);
    }
    EXPECT_EQ(yuy2.activeBackend, yuy2.nativeBackend);
    EXPECT_EQ(uyvyLuma.activeBackend->NumPlanes(), 1);
}

// Width 100, pitch 208, two rows, the image 20 bytes past a 64-byte boundary
// and the work buffer on a 1024-byte boundary.
TEST(Packed422Frontend, LayoutExample) {
    AlignedBytes image(2 * 208, 64, 20, 0);
    AlignedBytes work(16384, 1024, 0, 0);
    const PlaneRef in[4] = {{image.data(), 208}, {}, {}, {}};
    PlaneRef planes[4] = {};
    ImgProcFrontend_YUY2().SetupPlanes(in, 100, 2, work.data(), planes, false, true);
    EXPECT_EQ(planes[0].data - work.data(), 1002);
    EXPECT_EQ(planes[1].data - work.data(), 2293);
    EXPECT_EQ(planes[2].data - work.data(), 3573);
    EXPECT_EQ(planes[0].pitch, 104);
    EXPECT_EQ(planes[1].pitch, 52);
    EXPECT_EQ(planes[2].pitch, 52);
    EXPECT_EQ(planes[3].data, nullptr);
    EXPECT_EQ(planes[3].pitch, 0);

    const packed422::RowParts parts = packed422::SplitRow(image.data(), 100);
    EXPECT_EQ(parts.head, 44);
    EXPECT_EQ(parts.body, 128);
    EXPECT_EQ(parts.tail, 28);
    // Too short for one group: all head.
    const packed422::RowParts narrow = packed422::SplitRow(image.data(), 4);
    EXPECT_EQ(narrow.head, 8);
    EXPECT_EQ(narrow.body, 0);
    EXPECT_EQ(narrow.tail, 0);
    const packed422::RowParts aligned = packed422::SplitRow(image.data() + 44, 40);
    EXPECT_EQ(aligned.head, 0);
    EXPECT_EQ(aligned.body, 64);
    EXPECT_EQ(aligned.tail, 16);
}

// A frame of `rows` rows at an image address with the given phase modulo 64
// and a pitch of 2 * width + extra (64 guard bytes after the last row), split into and joined from
// the planes that SetupPlanes lays out in the front end's own work buffer size.
struct PackedFrame {
    PackedFrame(const ImgProcFrontend& f, int32_t w, int32_t h, int32_t phase, int32_t extra)
        : frontend(f),
          width(w),
          rows(h),
          pitch(2 * w + extra),
          image(static_cast<size_t>(pitch) * h + 64, 64, static_cast<size_t>(phase), 0xA5),
          work(f.WorkBufferBytes(w, h), 16, 0, 0x5A) {
        const PlaneRef in[4] = {{image.data(), pitch}, {}, {}, {}};
        f.SetupPlanes(in, w, h, work.data(), planes, false, true);
        for (int p = f.activeBackend->NumPlanes(); p < 4; ++p)
            planes[p] = PlaneRef{};
    }
    uint8_t* Row(int32_t y) const { return image.data() + static_cast<size_t>(y) * pitch; }
    void Split() const {
        const PlaneRef in[4] = {{image.data(), pitch}, {}, {}, {}};
        frontend.ConvertToPlanes(in, width, rows, planes);
    }
    void Join() const {
        const PlaneRef out[4] = {{image.data(), pitch}, {}, {}, {}};
        frontend.ConvertFromPlanes(out, width, rows, planes);
    }

    const ImgProcFrontend& frontend;
    int32_t width, rows, pitch;
    AlignedBytes image, work;
    PlaneRef planes[4] = {};
};

// Every even width 4..200 at image phases 0, 4, 20 and 60: the planes are
// the pairs' bytes, a join writes the row's 2w bytes back exactly and nothing
// beyond them; the planes' rows meet the kernels' alignment where the image
// row meets a 64-byte boundary; YUY2 and UYVY of one picture give the same
// planes; luma-only classes (null chroma planes) split Y and join 128s.
TEST(Packed422Frontend, RowsAtEveryWidthAndPhase) {
    const ImgProcFrontend_YUY2 yuy2;
    const ImgProcFrontend_UYVY uyvy;
    const ImgProcFrontend_YUY2_Luma yuy2Luma;
    const ImgProcFrontend_UYVY_Luma uyvyLuma;
    for (int32_t width = 4; width <= 200; width += 2) {
        for (const int32_t phase : {0, 4, 20, 60}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " phase " << phase);
            const int32_t rows = 3, extra = 4 * (width % 5);
            PackedFrame a(yuy2, width, rows, phase, extra);
            PackedFrame b(uyvy, width, rows, (phase + 20) % 64, extra + 8);
            for (int32_t y = 0; y < rows; ++y) {
                for (int32_t k = 0; k < width / 2; ++k) {
                    const uint8_t y0 = static_cast<uint8_t>(k * 7 + y), y1 = y0 ^ 0x55;
                    const uint8_t u = static_cast<uint8_t>(k * 3 + 100), v = u ^ 0xF0;
                    const uint8_t yuy2Pair[4] = {y0, u, y1, v}, uyvyPair[4] = {u, y0, v, y1};
                    std::memcpy(a.Row(y) + 4 * k, yuy2Pair, 4);
                    std::memcpy(b.Row(y) + 4 * k, uyvyPair, 4);
                }
            }
            a.Split();
            b.Split();
            for (int32_t y = 0; y < rows; ++y) {
                const packed422::RowParts parts = packed422::SplitRow(a.Row(y), width);
                if (parts.body > 0) {
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.planes[0].Row(y) + parts.head / 2) % 32,
                              0u);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.planes[1].Row(y) + parts.head / 4) % 16,
                              0u);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.planes[2].Row(y) + parts.head / 4) % 16,
                              0u);
                }
                for (int p = 0; p < 3; ++p) {
                    const int32_t bytes = p ? width / 2 : width;
                    ASSERT_EQ(std::memcmp(a.planes[p].Row(y), b.planes[p].Row(y), bytes), 0)
                        << "plane " << p << " row " << y;
                    if (a.planes[p].pitch > bytes || y == rows - 1) {
                        ASSERT_EQ(a.planes[p].Row(y)[bytes], 0x5A) << "plane " << p << " row " << y;
                    }
                }
                EXPECT_EQ(a.planes[0].Row(y)[1], a.Row(y)[2]);
                EXPECT_EQ(a.planes[2].Row(y)[0], a.Row(y)[3]);
            }

            // Join into a cleared image: the rows come back, the gaps between
            // them stay.
            std::vector<uint8_t> expected(a.image.data(), a.Row(rows - 1) + a.pitch);
            for (int32_t y = 0; y < rows; ++y)
                std::memset(a.Row(y), 0xA5, static_cast<size_t>(2 * width));
            a.Join();
            ASSERT_EQ(std::memcmp(expected.data(), a.image.data(), expected.size()), 0);

            // Luma only: Y as above, then Y, 128 pairs.
            for (const ImgProcFrontend* lumaOnly :
                 {static_cast<const ImgProcFrontend*>(&yuy2Luma),
                  static_cast<const ImgProcFrontend*>(&uyvyLuma)}) {
                const bool isUyvy = lumaOnly == &uyvyLuma;
                PackedFrame l(*lumaOnly, width, rows, phase, extra);
                ASSERT_EQ(l.planes[1].data, nullptr);
                for (int32_t y = 0; y < rows; ++y)
                    std::memcpy(l.Row(y), (isUyvy ? b : a).Row(y), static_cast<size_t>(2 * width));
                l.Split();
                for (int32_t y = 0; y < rows; ++y)
                    ASSERT_EQ(std::memcmp(l.planes[0].Row(y), a.planes[0].Row(y), width), 0);
                l.Join();
                for (int32_t y = 0; y < rows; ++y) {
                    for (int32_t i = 0; i < 2 * width; ++i) {
                        const bool chroma = (i % 2 == 0) == isUyvy;
                        const uint8_t luma = l.planes[0].Row(y)[i / 2];
                        ASSERT_EQ(l.Row(y)[i], chroma ? 128 : luma) << "row " << y << " byte " << i;
                    }
                    if (extra > 0 || y == rows - 1) {
                        ASSERT_EQ(l.Row(y)[2 * width], 0xA5);
                    }
                }
            }
        }
    }
}

}  // namespace
