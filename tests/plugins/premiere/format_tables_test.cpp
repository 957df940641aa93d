// The sub-type and pixel-format tables: building, lookups, the frame types
// asked about, and what the real codec library compresses into each sub type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "fake_host/fake_host.h"
#include "host/host_types.h"
#include "riff/fourcc.h"
#include "support/format_tables.h"
#include "support/texts.h"

namespace {

using premiere::FormatInfo;
using premiere::multiCharConstant;
using premiere::pixelFormatCode;

// Returns the message of a std::runtime_error thrown by action, or "no error" if nothing is
// thrown. Other exception types propagate to the test.
std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

const FormatInfo& row(premiere::PrPixelFormat format) {
    // The lookup throws for a format outside the table, as Lookups shows, so callers pass only
    // formats that are in it.
    return *premiere::GetFormatInfo_by_pixelFormat(format);
}

bool topLeft(premiere::PrPixelFormat format) {
    // Reads whether the row carries kFormatIsTopLeft, which InitFormatTables takes from the host's
    // answers.
    return (row(format).flags & premiere::kFormatIsTopLeft) != 0;
}

TEST(FormatTables, BuiltTwiceHoldTheSecondAnswers) {
    fake_host::FakeHost host;
    premiere::InitFormatTables(host.basicSuite());
    ASSERT_EQ(premiere::subTypeInfos().size(), 17u);
    ASSERT_EQ(premiere::formatInfos().size(), 17u);
    EXPECT_EQ(premiere::subTypeInfos().front().subType, multiCharConstant("T8RA"));
    EXPECT_EQ(premiere::subTypeInfos().back().subType, multiCharConstant("T4RG"));
    EXPECT_FALSE(topLeft(pixelFormatCode("bgra")));
    EXPECT_TRUE(topLeft(pixelFormatCode("yuy2")));

    // A second build with changed host answers must replace the rows rather than append to them:
    // both sizes stay at 17 and the flags follow the new answers.
    host.setTopLeft(pixelFormatCode("bgra"), true);
    host.setTopLeft(pixelFormatCode("yuy2"), false);
    premiere::InitFormatTables(host.basicSuite());
    EXPECT_EQ(premiere::subTypeInfos().size(), 17u);
    EXPECT_EQ(premiere::formatInfos().size(), 17u);
    EXPECT_TRUE(topLeft(pixelFormatCode("bgra")));
    EXPECT_FALSE(topLeft(pixelFormatCode("yuy2")));
    // Each build acquires and releases the Image Processing Suite once, hence 2 and 2.
    EXPECT_EQ(host.acquisitions("Premiere Image Processing Suite", 2), 2);
    EXPECT_EQ(host.releases("Premiere Image Processing Suite", 2), 2);
}

TEST(FormatTables, Lookups) {
    fake_host::FakeHost host;
    premiere::InitFormatTables(host.basicSuite());
    EXPECT_EQ(row(pixelFormatCode("Bgrx")).trvType, TERVOLIN_BGRX64);
    const premiere::SubTypeInfo* t8y2 =
        premiere::GetSubTypeInfo_by_subType(multiCharConstant("T8Y2"));
    EXPECT_EQ(t8y2->trvTypeComp, TERVOLIN_COMP_YUV422);
    EXPECT_EQ(t8y2->xSubsampling, 2);
    EXPECT_EQ(t8y2->ySubsampling, 1);

    // The message gives the format's name and then its four bytes, printing a byte that is not a
    // character as its number in brackets, as the sub-type case below also shows.
    EXPECT_EQ(errorText([] { premiere::GetFormatInfo_by_pixelFormat(0); }),
              "GetFormatInfo_by_pixelFormat(): pixel format not found: PrPixelFormat_Any "
              "[[0][0][0][0]]");
    EXPECT_EQ(errorText([] { premiere::GetFormatInfo_by_pixelFormat(pixelFormatCode("prgb")); }),
              "GetFormatInfo_by_pixelFormat(): pixel format not found: PrPixelFormat_PRGB_4444_8u "
              "[prgb]");
    EXPECT_EQ(errorText([] { premiere::GetSubTypeInfo_by_subType(0x54380152); }),
              "GetSubTypeInfo_by_subType(): type not found: T8[1]R");
}

TEST(FormatTables, WithheldImageProcessing) {
    fake_host::FakeHost host;
    // Withholding the suite makes acquisition fail. Both entry points then throw the same message
    // and make no Image Processing call.
    host.withhold("Premiere Image Processing Suite", 2);
    const std::string expected =
        "Could not acquire suite: 'Premiere Image Processing Suite', ver: 2";
    EXPECT_EQ(errorText([&] { premiere::InitFormatTables(host.basicSuite()); }), expected);
    EXPECT_EQ(errorText([&] { premiere::DumpFormatTables(host.basicSuite()); }), expected);
    EXPECT_EQ(host.imageProcessingCalls(), 0);
}

TEST(FormatTables, QueriesCarryTheRowsFlags) {
    fake_host::FakeHost host;
    // Two answers are flipped so the query flags must follow the host rather than defaults: uyv7
    // is bottom-up, so it is in bottomUp below, and argb is top-left, so it is absent.
    host.setTopLeft(pixelFormatCode("uyv7"), false);
    host.setTopLeft(pixelFormatCode("argb"), true);
    premiere::InitFormatTables(host.basicSuite());
    // This is the output type every callback must see. The memcmp compares from format onward,
    // leaving out the width and height that come first.
    const TervolinFrameTypeEx out{0, 0, TERVOLIN_EXTENDED, 1, TERVOLIN_COMP_YUV422, 0, 2, 1, 0};
    std::vector<TervolinFrameTypeEx> inputs;
    // Refuses every second row.
    const std::vector<FormatInfo> kept = premiere::compressibleFormatInfos(
        {640, 480, TERVOLIN_EXTENDED, 1, TERVOLIN_COMP_YUV422, 0, 2, 1, 0},
        [&](const TervolinFrameTypeEx& in, TervolinFrameTypeEx& output) {
            EXPECT_EQ(std::memcmp(&output.format, &out.format, sizeof out - 8), 0);
            EXPECT_EQ(output.width, 0);
            EXPECT_EQ(output.height, 0);
            inputs.push_back(in);
            // Throwing rejects that row. Every second call throws, so rows 1, 3, … 15 are refused.
            if (inputs.size() % 2 == 0) throw std::runtime_error("refused");
        });

    const std::set<premiere::PrPixelFormat> bottomUp = {
        pixelFormatCode("bgra"), pixelFormatCode("bgrx"), pixelFormatCode("xrgb"),
        pixelFormatCode("uyv7"), pixelFormatCode("RGB1"), pixelFormatCode("Bgra"),
        pixelFormatCode("Bgrx")};
    const std::set<premiere::PrPixelFormat> adobe16u = {pixelFormatCode("Bgra"),
                                                        pixelFormatCode("Bgrx")};
    // The callback runs once per table row in table order, which is what lets inputs[i] be matched
    // with formatInfos()[i].
    ASSERT_EQ(inputs.size(), 17u);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FormatInfo& format = premiere::formatInfos()[i];
        SCOPED_TRACE(fourccToString(static_cast<std::uint32_t>(format.pixelFormat)));
        const TervolinFrameTypeEx& in = inputs[i];
        // Each query frame is 128×128, whatever size was asked about (640×480 here).
        EXPECT_EQ(in.width, 128);
        EXPECT_EQ(in.height, 128);
        EXPECT_EQ(in.format, TERVOLIN_EXTENDED);
        EXPECT_EQ(in.version, 1);
        EXPECT_EQ(in.ex_format, format.trvType);
        // FLIP must be set exactly for the rows the host reports as bottom-up.
        EXPECT_EQ((in.flags & TERVOLIN_FLAG_FLIP) != 0, bottomUp.count(format.pixelFormat) != 0);
        EXPECT_EQ((in.flags & TERVOLIN_FLAG_16U_MAX_32768) != 0,
                  adobe16u.count(format.pixelFormat) != 0);
        EXPECT_EQ(in.color_space, format.colorSpace);
        EXPECT_EQ(in.interlace, 0);
    }
    // Limited range for the YUV rows, full range for the RGB rows.
    EXPECT_EQ(inputs[0].range, TERVOLIN_RANGE_LIMITED);
    EXPECT_EQ(inputs[8].range, TERVOLIN_RANGE_FULL);
    // Refusing the odd-numbered rows of 17 leaves 9, namely rows 0, 2, … 16.
    ASSERT_EQ(kept.size(), 9u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].pixelFormat, premiere::formatInfos()[2 * i].pixelFormat);
}

// What the codec library compresses into each sub type, with the host's
// top-left answers of the fake (RGB rows bottom-up).
TEST(FormatTables, CompressibleWithTheRealLibrary) {
    fake_host::FakeHost host;
    premiere::InitFormatTables(host.basicSuite());
    // Each listed sub type must accept at least these formats; the listed ones with empty lists
    // must still accept something. Sub types not listed must accept none.
    const std::map<std::string, std::vector<std::string>> kNative = {{"T8RA", {"bgra", "argb"}},
                                                                     {"T8RG", {"bgrx", "xrgb"}},
                                                                     {"T8YA", {"vuya", "VUYA"}},
                                                                     {"T8Y4", {"vuyx", "vux7"}},
                                                                     {"T8Y2", {"yuy2", "uyvy"}},
                                                                     {"T8Y0", {}},
                                                                     {"T8G0", {}}};
    for (const premiere::SubTypeInfo& info : premiere::subTypeInfos()) {
        const std::string name = premiere::multiCharText(info.subType);
        SCOPED_TRACE(name);
        const TervolinFrameTypeEx out{0, 0, TERVOLIN_EXTENDED, 1, info.trvTypeComp, 0, 0, 0, 0};
        std::vector<std::string> answer;
        for (const FormatInfo& format : premiere::GetCompressibleFormatInfos(out))
            answer.push_back(fourccToString(static_cast<std::uint32_t>(format.pixelFormat)));
        // The answers are printed for inspection only; the checks below do not depend on this
        // output.
        std::cout << name << " <-";
        for (const std::string& format : answer)
            std::cout << " " << format;
        std::cout << "\n";
        const auto native = kNative.find(name);
        if (native == kNative.end()) {
            // This applies to every sub type missing from kNative.
            EXPECT_TRUE(answer.empty()) << "no route above 8 bits";
            continue;
        }
        EXPECT_FALSE(answer.empty());
        for (const std::string& format : native->second) {
            // Each listed format must appear in the answer, which may also hold others.
            EXPECT_NE(std::find(answer.begin(), answer.end(), format), answer.end()) << format;
        }
    }
}

}  // namespace
