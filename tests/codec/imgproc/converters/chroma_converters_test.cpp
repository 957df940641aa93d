// The chroma and greyscale converters through their interface: the formulas
// at the picture's edges, both filter settings, banded runs against one
// whole-picture run, the row units and the stages the engine plans from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/threading/slice_jobs.h"
#include "imgproc/converters/chroma_converters.h"
#include "imgproc/converters/grey_converters.h"
#include "support/frame_builder.h"

namespace {

// The planes of one side of a converter for a W x H picture, each row padded
// by a few bytes so that a write past a row shows.
struct SidePlanes {
    SidePlanes(const ImgProcBackend& layout, int32_t width, int32_t height, uint8_t fill) {
        for (int p = 0; p < layout.NumPlanes(); ++p) {
            widths[p] = layout.PlaneWidth(p, width);
            heights[p] = layout.PlaneHeight(p, height);
            pitches[p] = widths[p] + 5;
            bytes[p].assign(static_cast<size_t>(pitches[p]) * heights[p], fill);
        }
    }
    void Refs(PlaneRef out[4]) {
        for (int p = 0; p < 4; ++p)
            out[p] = PlaneRef{bytes[p].empty() ? nullptr : bytes[p].data(), pitches[p]};
    }
    uint8_t& At(int p, int32_t y, int32_t x) {
        return bytes[p][static_cast<size_t>(y) * pitches[p] + x];
    }
    int32_t widths[4] = {}, heights[4] = {}, pitches[4] = {};
    std::vector<uint8_t> bytes[4];
};

// A source picture and a destination for one converter.
struct Conversion {
    Conversion(const ImgProcConverter& c, int32_t w, int32_t h)
        : converter(c),
          width(w),
          height(h),
          src(*c.sourceBackend, w, h, 0),
          dst(*c.destinationBackend, w, h, 0xEE) {}

    // Every pass over the picture in bands of `bandRows` rows, pass after
    // pass as the engine's stages run them.
    void Run(int32_t bandRows) {
        PlaneRef s[4], d[4];
        src.Refs(s);
        dst.Refs(d);
        for (int32_t pass = 0; pass < converter.NumPasses(); ++pass) {
            for (int32_t first = 0; first < height; first += bandRows) {
                const int32_t count = std::min(bandRows, height - first);
                converter.Convert(s, d, width, height, RowBand{first, count}, pass);
            }
        }
    }

    const ImgProcConverter& converter;
    int32_t width, height;
    SidePlanes src, dst;
};

struct ConverterCase {
    const char* name;
    std::function<std::unique_ptr<ImgProcConverter>()> make;
};

template <typename C>
ConverterCase Case(const char* name) {
    return {name, [] { return std::make_unique<C>(); }};
}

const ConverterCase kChromaConverters[] = {
    Case<ImgProcConverter8_444_to_422>("444 to 422"),
    Case<ImgProcConverter8_422_to_444>("422 to 444"),
    Case<ImgProcConverter8_444_to_420>("444 to 420"),
    Case<ImgProcConverter8_420_to_444>("420 to 444"),
    Case<ImgProcConverter8_422_to_420>("422 to 420"),
    Case<ImgProcConverter8_420_to_422>("420 to 422"),
};

void FillRandom(SidePlanes& planes, std::mt19937& random) {
    for (auto& plane : planes.bytes)
        for (uint8_t& b : plane)
            b = static_cast<uint8_t>(random());
}

// Bands of 28 rows with a short last band, and of a field's 14, give the
// bytes of one call over the whole picture; plane 0 is never touched.
TEST(ChromaConverters, BandsEqualOneWholePictureCall) {
    for (const ConverterCase& c : kChromaConverters) {
        for (const bool filter : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << " filter " << filter);
            const auto converter = c.make();
            converter->filter = filter;
            std::mt19937 random(7);
            Conversion whole(*converter, 70, 62);
            FillRandom(whole.src, random);
            Conversion banded = whole;
            Conversion fieldBands = whole;
            whole.Run(62);
            banded.Run(28);
            fieldBands.Run(14);
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(whole.dst.bytes[p], banded.dst.bytes[p]) << "plane " << p;
                EXPECT_EQ(whole.dst.bytes[p], fieldBands.dst.bytes[p]) << "plane " << p;
            }
            EXPECT_EQ(std::vector<uint8_t>(whole.dst.bytes[0].size(), 0xEE), whole.dst.bytes[0]);
        }
    }
}

// A constant picture stays constant, whatever the filter; every chroma sample
// of the destination is written, and nothing in the padding of its rows.
TEST(ChromaConverters, ConstantPlanesStayConstant) {
    for (const ConverterCase& c : kChromaConverters) {
        for (const bool filter : {true, false}) {
            for (const uint8_t value : {0, 77, 255}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << " filter " << filter << " value " << int{value});
                const auto converter = c.make();
                converter->filter = filter;
                Conversion conversion(*converter, 68, 60);
                for (auto& plane : conversion.src.bytes)
                    std::fill(plane.begin(), plane.end(), value);
                conversion.Run(28);
                SidePlanes& d = conversion.dst;
                for (int p = 1; p < 3; ++p) {
                    for (int32_t y = 0; y < d.heights[p]; ++y) {
                        for (int32_t x = 0; x < d.pitches[p]; ++x) {
                            const int expected = x < d.widths[p] ? value : 0xEE;
                            ASSERT_EQ(d.At(p, y, x), expected)
                                << "plane " << p << " " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// The formulas where the taps meet the picture's edges, on a source of
// random bytes: sample (x, y) of the destination from the source samples.
TEST(ChromaConverters, EdgeFormulas) {
    std::mt19937 random(11);
    const int32_t w = 40, h = 12;
    const auto taps121 = [](int a, int b, int c) { return (a + 2 * b + c + 2) >> 2; };
    const auto up = [](int before, int a, int b, int after) {
        return std::clamp((9 * (a + b) - before - after + 8) >> 4, 0, 255);
    };
    for (int p = 1; p < 3; ++p) {
        SCOPED_TRACE(::testing::Message() << "plane " << p);
        {
            // Left column of the horizontal filter: column -1 is column 0.
            ImgProcConverter8_444_to_422 converter;
            Conversion c(converter, w, h);
            FillRandom(c.src, random);
            c.Run(28);
            for (int32_t y = 0; y < h; ++y) {
                EXPECT_EQ(c.dst.At(p, y, 0), (3 * c.src.At(p, y, 0) + c.src.At(p, y, 1) + 2) >> 2);
                EXPECT_EQ(c.dst.At(p, y, 5),
                          taps121(c.src.At(p, y, 9), c.src.At(p, y, 10), c.src.At(p, y, 11)));
            }
        }
        {
            // Top row of the vertical filter: row -1 is row 0.
            ImgProcConverter8_422_to_420 converter;
            Conversion c(converter, w, h);
            FillRandom(c.src, random);
            c.Run(28);
            for (int32_t x = 0; x < w / 2; ++x) {
                EXPECT_EQ(c.dst.At(p, 0, x), (3 * c.src.At(p, 0, x) + c.src.At(p, 1, x) + 2) >> 2);
                EXPECT_EQ(c.dst.At(p, 3, x),
                          taps121(c.src.At(p, 5, x), c.src.At(p, 6, x), c.src.At(p, 7, x)));
            }
        }
        {
            // Both: the vertical result, rounded to 8 bits, then the
            // horizontal taps.
            ImgProcConverter8_444_to_420 converter;
            Conversion c(converter, w, h);
            FillRandom(c.src, random);
            c.Run(28);
            const auto v = [&](int32_t y, int32_t x) {
                x = std::max(x, 0);
                return taps121(c.src.At(p, std::max(2 * y - 1, 0), x), c.src.At(p, 2 * y, x),
                               c.src.At(p, 2 * y + 1, x));
            };
            for (int32_t y = 0; y < h / 2; ++y) {
                for (int32_t k = 0; k < w / 2; ++k) {
                    ASSERT_EQ(c.dst.At(p, y, k),
                              taps121(v(y, 2 * k - 1), v(y, 2 * k), v(y, 2 * k + 1)))
                        << k << "," << y;
                }
            }
        }
        {
            // The right end of horizontal doubling clamps the columns: the
            // last odd output is clamp((17 s[W'-1] - s[W'-2] + 8) >> 4).
            ImgProcConverter8_422_to_444 converter;
            Conversion c(converter, w, h);
            FillRandom(c.src, random);
            c.Run(28);
            const int32_t last = w / 2 - 1;
            for (int32_t y = 0; y < h; ++y) {
                EXPECT_EQ(c.dst.At(p, y, 2 * last), c.src.At(p, y, last));
                EXPECT_EQ(
                    c.dst.At(p, y, 2 * last + 1),
                    std::clamp((17 * c.src.At(p, y, last) - c.src.At(p, y, last - 1) + 8) >> 4, 0,
                               255));
                EXPECT_EQ(c.dst.At(p, y, 1), up(c.src.At(p, y, 0), c.src.At(p, y, 0),
                                                c.src.At(p, y, 1), c.src.At(p, y, 2)));
            }
        }
        {
            // The bottom of vertical doubling: the last odd row interpolates
            // with the last even row standing in for the rows below it.
            ImgProcConverter8_420_to_422 converter;
            Conversion c(converter, w, h);
            FillRandom(c.src, random);
            c.Run(28);
            const int32_t n = h / 2;
            for (int32_t x = 0; x < w / 2; ++x) {
                for (int32_t i = 0; i < n; ++i)
                    EXPECT_EQ(c.dst.At(p, 2 * i, x), c.src.At(p, i, x));
                const auto s = [&](int32_t i) { return c.src.At(p, std::clamp(i, 0, n - 1), x); };
                for (int32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(c.dst.At(p, 2 * i + 1, x), up(s(i - 1), s(i), s(i + 1), s(i + 2)))
                        << x << "," << i;
                }
                EXPECT_EQ(c.dst.At(p, h - 1, x),
                          std::clamp((17 * s(n - 1) - s(n - 2) + 8) >> 4, 0, 255));
            }
        }
    }
}

// Sharp edges overshoot the taps; the results are clamped, not wrapped.
TEST(ChromaConverters, UpsamplingClampsSharpEdges) {
    ImgProcConverter8_420_to_444 converter;
    Conversion c(converter, 64, 8);
    for (int p = 1; p < 3; ++p) {
        for (int32_t y = 0; y < c.src.heights[p]; ++y) {
            for (int32_t x = 0; x < c.src.widths[p]; ++x)
                c.src.At(p, y, x) = ((x / 4 + y / 2) % 2) ? 255 : 0;
        }
    }
    c.Run(28);
    // Columns 0, 0, 0, 0 | 255, 255, ...: next to the edge the taps give
    // (0 - 255 + 8) >> 4 < 0 and (9 * 510 - 255 + 8) >> 4 > 255.
    EXPECT_EQ(c.dst.At(1, 0, 5), 0);
    EXPECT_EQ(c.dst.At(1, 0, 7), 128);
    EXPECT_EQ(c.dst.At(1, 0, 9), 255);
    // Rows the same way: chroma rows 0, 0 | 255, 255.
    EXPECT_EQ(c.dst.At(2, 1, 0), 0);
    EXPECT_EQ(c.dst.At(2, 3, 0), 128);
    EXPECT_EQ(c.dst.At(2, 5, 0), 255);
}

// With the filter off, halving keeps the even samples and rows.
TEST(ChromaConverters, PlainHalvingKeepsEvenSamples) {
    std::mt19937 random(3);
    ImgProcConverter8_444_to_420 to420;
    to420.filter = false;
    Conversion c(to420, 36, 10);
    FillRandom(c.src, random);
    c.Run(28);
    ImgProcConverter8_422_to_420 rows;
    rows.filter = false;
    Conversion r(rows, 36, 10);
    FillRandom(r.src, random);
    r.Run(28);
    ImgProcConverter8_444_to_422 columns;
    columns.filter = false;
    Conversion k(columns, 36, 10);
    FillRandom(k.src, random);
    k.Run(28);
    for (int p = 1; p < 3; ++p) {
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 18; ++x) {
                EXPECT_EQ(c.dst.At(p, y, x), c.src.At(p, 2 * y, 2 * x));
                EXPECT_EQ(r.dst.At(p, y, x), r.src.At(p, 2 * y, x));
                EXPECT_EQ(k.dst.At(p, y, x), k.src.At(p, y, 2 * x));
            }
        }
    }
}

// ---- Greyscale ---------------------------------------------------------

TEST(GreyConverters, FillTheChromaRowsOfTheBand) {
    const ImgProcConverter8_400_to_420 to420(11, 22);
    Conversion band(to420, 38, 56);
    PlaneRef s[4], d[4];
    band.src.Refs(s);
    band.dst.Refs(d);
    to420.Convert(s, d, 38, 56, RowBand{28, 28}, 0);
    for (int32_t y = 0; y < 28; ++y) {
        for (int32_t x = 0; x < band.dst.pitches[1]; ++x) {
            const bool filled = y >= 14 && x < 19;
            EXPECT_EQ(band.dst.At(1, y, x), filled ? 11 : 0xEE) << x << "," << y;
            EXPECT_EQ(band.dst.At(2, y, x), filled ? 22 : 0xEE) << x << "," << y;
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(band.dst.bytes[0].size(), 0xEE), band.dst.bytes[0]);

    // A short band of 13 rows at 28: chroma rows 14 to 19.
    Conversion shortBand(to420, 38, 56);
    shortBand.dst.Refs(d);
    to420.Convert(s, d, 38, 56, RowBand{28, 13}, 0);
    for (int32_t y = 0; y < 28; ++y)
        EXPECT_EQ(shortBand.dst.At(2, y, 0), y >= 14 && y <= 19 ? 22 : 0xEE) << y;

    ImgProcConverter8_400_to_444 to444;
    Conversion full(to444, 38, 30);
    full.Run(28);
    for (int p = 1; p < 3; ++p) {
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 38; ++x)
                ASSERT_EQ(full.dst.At(p, y, x), 128);
    }
    EXPECT_EQ(full.dst.At(1, 0, 38), 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(full.dst.bytes[0].size(), 0xEE), full.dst.bytes[0]);
}

TEST(GreyConverters, DroppingChromaIsNoPass) {
    const ImgProcConverter8_444_to_400 from444;
    const ImgProcConverter8_420_to_400 from420;
    for (const ImgProcConverter* c : {static_cast<const ImgProcConverter*>(&from444),
                                      static_cast<const ImgProcConverter*>(&from420)}) {
        EXPECT_EQ(c->NumPasses(), 0);
        bool converted[4] = {true, true, true, true};
        c->ConvertedPlanes(converted);
        for (bool plane : converted)
            EXPECT_FALSE(plane);
        EXPECT_EQ(c->destinationBackend->NumPlanes(), 1);
        EXPECT_EQ(c->sourceBackend->NumPlanes(), 3);
    }
    EXPECT_EQ(from420.sourceBackend->SubsamplingY(), 2);
}

// ---- Row units and stages ------------------------------------------------

TEST(ConverterRowUnits, PerClassPassAndFilter) {
    struct Expected {
        ImgProcConverter* converter;
        bool filter;
        int32_t units[3];  // passes 0, 1, 2 from an engine's 0
    };
    ImgProcConverter8_444_to_422 c444to422;
    ImgProcConverter8_422_to_444 c422to444;
    ImgProcConverter8_444_to_420 c444to420;
    ImgProcConverter8_420_to_444 c420to444;
    ImgProcConverter8_422_to_420 c422to420;
    ImgProcConverter8_420_to_422 c420to422;
    ImgProcConverter8_400_to_444 c400to444;
    ImgProcConverter8_420_to_400 c420to400;
    const Expected table[] = {
        {&c444to422, true, {1, 1, 1}},  {&c444to422, false, {1, 1, 1}},
        {&c422to444, true, {1, 1, 1}},  {&c444to420, true, {0, 0, 0}},
        {&c444to420, false, {1, 1, 1}}, {&c422to420, true, {0, 0, 0}},
        {&c422to420, false, {1, 1, 1}}, {&c420to444, true, {1, 0, 0}},
        {&c420to444, false, {1, 0, 0}}, {&c420to422, true, {1, 0, 0}},
        {&c400to444, true, {1, 1, 1}},  {&c420to400, true, {1, 1, 1}},
    };
    for (const Expected& e : table) {
        ImgProcConverter* converter = e.converter;
        converter->filter = e.filter;
        for (int32_t pass = 0; pass < 3; ++pass) {
            int32_t unit = 0;
            converter->PassRowUnit(pass, &unit);
            EXPECT_EQ(unit, e.units[pass])
                << typeid(*converter).name() << " filter " << e.filter << " pass " << pass;
        }
    }
    // Constructed with the filter on, the passes counted, chroma written.
    EXPECT_TRUE(ImgProcConverter8_444_to_420().filter);
    EXPECT_EQ(c420to444.NumPasses(), 2);
    EXPECT_EQ(c420to422.NumPasses(), 2);
    EXPECT_EQ(c444to422.NumPasses(), 1);
    EXPECT_EQ(c400to444.NumPasses(), 1);
    bool converted[4] = {};
    c420to422.ConvertedPlanes(converted);
    EXPECT_FALSE(converted[0]);
    EXPECT_TRUE(converted[1] && converted[2]);
    EXPECT_FALSE(converted[3]);
}

// The stage of each job of a frame, in list order.
std::vector<int32_t> Stages(int32_t first, int32_t last, const ImgProcConverter& converter,
                            int32_t height, bool interlaced = false) {
    const StreamHeader header = test_frames::MakeHeader(103, 64, height, 28, 2, interlaced);
    std::vector<int32_t> stages;
    for (const SliceJob& job : FrameJobs(first, last, &converter, header))
        stages.push_back(job.stage);
    return stages;
}

TEST(ConverterRowUnits, StagesOfAFrame) {
    const ImgProcConverter8_444_to_420 to420;
    const ImgProcConverter8_420_to_444 from420;
    const ImgProcConverter8_444_to_422 to422;
    // Split | convert + predict.
    EXPECT_EQ(Stages(kSliceSplit, kSlicePredict, to420, 60), (std::vector<int32_t>{0, 1, 1}));
    // Decode + pass 0 | pass 1 + join.
    EXPECT_EQ(Stages(kSliceDecode, kSliceJoin, from420, 60), (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(Stages(kSliceDecode, kSliceJoin, from420, 56, true),
              (std::vector<int32_t>{0, 0, 1, 1}));
    // One slice: one stage, whatever the units.
    EXPECT_EQ(Stages(kSliceSplit, kSlicePredict, to420, 28), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Stages(kSliceDecode, kSliceJoin, from420, 28), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Stages(kSliceSplit, kSlicePredict, to422, 1080), (std::vector<int32_t>{0, 0, 0}));
}

}  // namespace
