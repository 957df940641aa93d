/*
 * Builds, at each startup, two lookup tables: the codec's output subtypes, and the host pixel
 * formats each paired with the codec's matching layout. InitFormatTables copies both from constant
 * rows, then asks the host's Image Processing Suite which formats run top-down and sets
 * kFormatIsTopLeft on those rows. The lookups search the tables linearly and throw when nothing
 * matches. frameTypeOf turns a format row into the codec's extended frame type. The
 * compressible-format queries pass each row to a codec query as a 128 x 128 frame and keep the
 * rows it accepts. InitFormatTables must run before any lookup, since the tables start empty.
 */
#include "support/format_tables.h"

#include <stdexcept>
#include <string>

#include "codec/tervolin_codec.h"
#include "riff/fourcc.h"
#include "support/name_tables.h"
#include "support/suite_holder.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Both vectors are empty until InitFormatTables and are reassigned by each call, which may move
// the rows and so invalidate row pointers handed out earlier.
std::vector<SubTypeInfo> gSubTypeInfos;
std::vector<FormatInfo> gFormatInfos;

// The packed 4:2:2 host formats offered first by the 8-bit YUV 4:2:2, 4:2:0 and 4:0:0 subtypes;
// all four have rows in kFormatRows.
const std::vector<PrPixelFormat> kPacked422 = {pixelFormatCode("yuy2"), pixelFormatCode("yuy3"),
                                               pixelFormatCode("uyvy"), pixelFormatCode("uyv7")};

// Called on every startup, so InitFormatTables always starts from the constant rows. The `kind`
// column combines the header's bits: 1 keeps alpha, 2 is YUV, 3 is both, 0 is neither. T8Y0, with
// subsampling 2 and 2, needs even widths and heights; T8Y2, with 2 and 1, needs only even widths.
std::vector<SubTypeInfo> subTypeRows() {
    return {
        {multiCharConstant("T8RA"), u"Tervolin 8-bit RGBA", TERVOLIN_COMP_RGBA, 1, 1, 1, {}},
        {multiCharConstant("T8RG"), u"Tervolin 8-bit RGB", TERVOLIN_COMP_RGB, 1, 1, 0, {}},
        {multiCharConstant("T8YA"),
         u"Tervolin 8-bit YUVA 4:4:4:4",
         TERVOLIN_COMP_YUV444A,
         1,
         1,
         3,
         {pixelFormatCode("vuya"), pixelFormatCode("VUYA")}},
        {multiCharConstant("T8Y4"),
         u"Tervolin 8-bit YUV 4:4:4",
         TERVOLIN_COMP_YUV444,
         1,
         1,
         2,
         {pixelFormatCode("vuyx"), pixelFormatCode("vux7")}},
        {multiCharConstant("T8Y2"), u"Tervolin 8-bit YUV 4:2:2", TERVOLIN_COMP_YUV422, 2, 1, 2,
         kPacked422},
        {multiCharConstant("T8Y0"), u"Tervolin 8-bit YUV 4:2:0", TERVOLIN_COMP_YUV420, 2, 2, 2,
         kPacked422},
        {multiCharConstant("T8G0"), u"Tervolin 8-bit YUV 4:0:0 greyscale", TERVOLIN_COMP_YUV400, 1,
         1, 2, kPacked422},
        {multiCharConstant("T0RA"), u"Tervolin 10-bit RGBA", TERVOLIN_COMP_10_RGBA, 1, 1, 1, {}},
        {multiCharConstant("T0RG"), u"Tervolin 10-bit RGB", TERVOLIN_COMP_10_RGB, 1, 1, 0, {}},
        {multiCharConstant("T0Y4"),
         u"Tervolin 10-bit YUV 4:4:4",
         TERVOLIN_COMP_10_YUV444,
         1,
         1,
         2,
         {}},
        {multiCharConstant("T0Y2"),
         u"Tervolin 10-bit YUV 4:2:2",
         TERVOLIN_COMP_10_YUV422,
         2,
         1,
         2,
         {}},
        {multiCharConstant("T0Y0"),
         u"Tervolin 10-bit YUV 4:2:0",
         TERVOLIN_COMP_10_YUV420,
         2,
         2,
         2,
         {pixelFormatCode("v210"), pixelFormatCode("v211")}},
        {multiCharConstant("T0G0"),
         u"Tervolin 10-bit YUV 4:0:0 greyscale",
         TERVOLIN_COMP_10_YUV400,
         1,
         1,
         2,
         {}},
        {multiCharConstant("T2RA"), u"Tervolin 12-bit RGBA", TERVOLIN_COMP_12_RGBA, 1, 1, 1, {}},
        {multiCharConstant("T2RG"), u"Tervolin 12-bit RGB", TERVOLIN_COMP_12_RGB, 1, 1, 0, {}},
        {multiCharConstant("T4RA"), u"Tervolin 14-bit RGBA", TERVOLIN_COMP_14_RGBA, 1, 1, 1, {}},
        {multiCharConstant("T4RG"), u"Tervolin 14-bit RGB", TERVOLIN_COMP_14_RGB, 1, 1, 0, {}},
    };
}

// Flags before the host's top-left answer.
const FormatInfo kFormatRows[] = {
    {pixelFormatCode("yuy2"), "YUYV 4:2:2 [8] Rec.601", TERVOLIN_YUY2, 1, kFormatIsLimitedRange},
    {pixelFormatCode("yuy3"), "YUYV 4:2:2 [8] Rec.709", TERVOLIN_YUY2, 2, kFormatIsLimitedRange},
    {pixelFormatCode("uyvy"), "UYVY 4:2:2 [8] Rec.601", TERVOLIN_UYVY, 1, kFormatIsLimitedRange},
    {pixelFormatCode("uyv7"), "UYVY 4:2:2 [8] Rec.709", TERVOLIN_UYVY, 2, kFormatIsLimitedRange},
    {pixelFormatCode("vuya"), "VUYA 4:4:4:4 [8] Rec.601", TERVOLIN_VUYA, 1, kFormatIsLimitedRange},
    {pixelFormatCode("VUYA"), "VUYA 4:4:4:4 [8] Rec.709", TERVOLIN_VUYA, 2, kFormatIsLimitedRange},
    {pixelFormatCode("vuyx"), "VUYX 4:4:4 [8] Rec.601", TERVOLIN_VUYX, 1, kFormatIsLimitedRange},
    {pixelFormatCode("vux7"), "VUYX 4:4:4 [8] Rec.709", TERVOLIN_VUYX, 2, kFormatIsLimitedRange},
    {pixelFormatCode("bgra"), "BGRA [8]", TERVOLIN_BGRA, 2, 0},
    {pixelFormatCode("argb"), "ARGB [8]", TERVOLIN_ARGB, 2, 0},
    {pixelFormatCode("bgrx"), "BGRX [8]", TERVOLIN_BGRX, 2, 0},
    {pixelFormatCode("xrgb"), "XRGB [8]", TERVOLIN_XRGB, 2, 0},
    {pixelFormatCode("v210"), "v210 4:2:2 [10] Rec.601", TERVOLIN_V210, 1, kFormatIsLimitedRange},
    {pixelFormatCode("v211"), "v210 4:2:2 [10] Rec.709", TERVOLIN_V210, 2, kFormatIsLimitedRange},
    {pixelFormatCode("RGB1"), "RGB [10]", TERVOLIN_R10K_LE, 2, 0},
    {pixelFormatCode("Bgra"), "BGRA [16]", TERVOLIN_BGRA64, 2, kFormatIsAdobe16u},
    {pixelFormatCode("Bgrx"), "BGRX [16]", TERVOLIN_BGRX64, 2, kFormatIsAdobe16u},
};

}  // namespace

// Starts from a value-initialized extended type, so every field not set here is zero. Example: a
// Bgra row the host did not report as top-left gets TERVOLIN_FLAG_FLIP and
// TERVOLIN_FLAG_16U_MAX_32768 with full range. A yuy3 row reported as top-left gets no flags,
// colour space 2 and limited range.
TervolinFrameTypeEx frameTypeOf(const FormatInfo& format, std::int32_t width, std::int32_t height,
                                std::int32_t interlace) {
    TervolinFrameTypeEx type{};
    type.width = width;
    type.height = height;
    type.format = TERVOLIN_EXTENDED;
    type.version = 1;
    type.ex_format = format.trvType;
    type.flags = 0;
    if ((format.flags & kFormatIsTopLeft) == 0) type.flags |= TERVOLIN_FLAG_FLIP;
    if ((format.flags & kFormatIsAdobe16u) != 0) type.flags |= TERVOLIN_FLAG_16U_MAX_32768;
    type.color_space = format.colorSpace;
    type.range =
        (format.flags & kFormatIsLimitedRange) != 0 ? TERVOLIN_RANGE_LIMITED : TERVOLIN_RANGE_FULL;
    type.interlace = interlace;
    return type;
}

const std::vector<SubTypeInfo>& subTypeInfos() {
    return gSubTypeInfos;
}

const std::vector<FormatInfo>& formatInfos() {
    return gFormatInfos;
}

void InitFormatTables(const BasicSuite* basicSuite) {
    gSubTypeInfos = subTypeRows();
    // Assigning from kFormatRows resets every row's flags, so a top-left bit from an earlier
    // startup never carries over.
    gFormatInfos.assign(std::begin(kFormatRows), std::end(kFormatRows));
    HostSuite<ImageProcessingSuite> imageProcessing(basicSuite);
    // A suite the first try did not give is asked for once more by the
    // first row, which then throws.
    try {
        imageProcessing.get();
    } catch (const std::runtime_error&) {
    }
    for (FormatInfo& format : gFormatInfos) {
        // Starts at 0, so a host that writes nothing leaves the row bottom-up, and frameTypeOf
        // then adds the flip flag.
        std::int32_t topLeft = 0;
        imageProcessing.get()->isTopLeft(format.pixelFormat, &topLeft);
        if (topLeft != 0) format.flags |= kFormatIsTopLeft;
    }
    imageProcessing.release();
}

// Returns a pointer into gFormatInfos. Before the first startup the table is empty, so every call
// throws. The message carries both the SDK name and the four-character text of the value.
const FormatInfo* GetFormatInfo_by_pixelFormat(int pixelFormat) {
    for (const FormatInfo& format : gFormatInfos) {
        if (format.pixelFormat == pixelFormat) return &format;
    }
    throw std::runtime_error(
        std::string("GetFormatInfo_by_pixelFormat(): pixel format not found: ") +
        GetPixelFormatName(pixelFormat) + " [" +
        fourccToString(static_cast<std::uint32_t>(pixelFormat)) + "]");
}

// The same linear search over the subtype rows; the first match wins.
const SubTypeInfo* GetSubTypeInfo_by_subType(int subType) {
    for (const SubTypeInfo& info : gSubTypeInfos) {
        if (info.subType == subType) return &info;
    }
    throw std::runtime_error("GetSubTypeInfo_by_subType(): type not found: " +
                             multiCharText(subType));
}

std::vector<FormatInfo> compressibleFormatInfos(const TervolinFrameTypeEx& out,
                                                const CompressQuery& query) {
    std::vector<FormatInfo> compressible;
    for (const FormatInfo& format : gFormatInfos) {
        // Every row is asked about with the same 128 x 128 progressive frame, so the answer
        // depends only on the format.
        const TervolinFrameTypeEx input = frameTypeOf(format, 128, 128, 0);
        // A fresh copy is made for each row, since the query may write into it; its width and
        // height are zeroed whatever `out` carries.
        TervolinFrameTypeEx output = out;
        output.width = 0;
        output.height = 0;
        // Only std::exception is caught; anything else the query throws leaves the loop and
        // reaches the caller.
        try {
            query(input, output);
            compressible.push_back(format);
        } catch (const std::exception&) {
            // Refused: the row is left out.
        }
    }
    return compressible;
}

std::vector<FormatInfo> GetCompressibleFormatInfos(const TervolinFrameTypeEx& out) {
    // One codec handle serves the queries for every row and is closed when this call returns.
    TervolinCodec codec;
    return compressibleFormatInfos(out, [&codec](const TervolinFrameTypeEx& in,
                                                 TervolinFrameTypeEx& output) {
        // The header size the query reports is not used.
        std::uint32_t headerSize = 0;
        // The lambda checks no return value, so a row is left out only when compressQuery throws.
        codec.compressQuery(reinterpret_cast<const TervolinFrameType*>(&in),
                            reinterpret_cast<TervolinFrameType*>(&output), &headerSize, nullptr);
    });
}

}  // namespace premiere
