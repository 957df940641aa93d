// The startup dump: what the host says of every pixel format it names, what
// the codec library says of every pixel format, and both tables with what
// compresses into each sub type.

#include "codec/tervolin_codec.h"
#include "riff/fourcc.h"
#include "support/format_tables.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/suite_holder.h"
#include "support/texts.h"

namespace premiere {
namespace {

// One mark per answer: '?' when the host call failed, '1' for a nonzero answer, blank for 0.
char answerMark(HostResult result, std::int32_t answer) {
    if (result != kHostOk) return '?';
    return answer != 0 ? '1' : ' ';
}

// Only formats listed in kPixelFormatNames are asked about.
void dumpHostPixelFormats(const ImageProcessingSuite& suite) {
    PremiereLog::print("----");
    PremiereLog::print("Pixel formats ([fcc] : isCompressed hasAlpha isTopLeft - name):");
    for (const PixelFormatName& entry : kPixelFormatNames) {
        std::int32_t compressed = 0, alpha = 0, topLeft = 0, frameBytes = 0;
        // The three results also print as hex codes beside their marks, so each '?' can be traced.
        const HostResult compressedResult = suite.isCompressed(entry.pixelFormat, &compressed);
        const HostResult alphaResult = suite.hasAlpha(entry.pixelFormat, &alpha);
        const HostResult topLeftResult = suite.isTopLeft(entry.pixelFormat, &topLeft);
        // Asked with 128 and 1 as its size arguments; its result is not checked, so a failed call
        // prints 0.
        suite.frameSize(entry.pixelFormat, 128, 1, &frameBytes);
        PremiereLog::print("[%s] : %c %c %c -  %s (err: %x %x %x) - %d",
                           fourccToString(static_cast<std::uint32_t>(entry.pixelFormat)).c_str(),
                           answerMark(compressedResult, compressed), answerMark(alphaResult, alpha),
                           answerMark(topLeftResult, topLeft), entry.name, compressedResult,
                           alphaResult, topLeftResult, frameBytes);
    }
}

void dumpCodecTypes(TervolinCodec& codec) {
    PremiereLog::print("----");
    PremiereLog::print("Tervolin types (can_flip supports_0_32768_range : format):");
    // Each id in the fixed range is asked for both capabilities; a TervolinError from either call
    // replaces that id's line with the error text.
    for (std::int32_t id = 1; id <= 58; ++id) {
        try {
            // The id goes in through the variable whose value after the call is printed as YES or
            // NO.
            std::int32_t flip = id;
            codec.getParam(TERVOLIN_SUPPORTS_FLIP, &flip);
            std::int32_t max32768 = id;
            codec.getParam(TERVOLIN_SUPPORTS_16U_MAX_32768, &max32768);
            PremiereLog::print("%s %s : %s", flip != 0 ? "YES" : " NO",
                               max32768 != 0 ? "YES" : " NO", tervolin_get_string(1, id));
        } catch (const TervolinError& error) {
            PremiereLog::print("  -   - : %s", error.what());
        }
    }
}

// Each sub type row is followed by the pixel formats that compress into it.
void dumpSubTypes() {
    PremiereLog::print("----");
    PremiereLog::print("SubTypeInfos: (subType : trvTypeComp : subTypeName)");
    for (const SubTypeInfo& info : subTypeInfos()) {
        PremiereLog::print("[%s] : (%d) %-15s : '%s'", multiCharText(info.subType).c_str(),
                           info.trvTypeComp, tervolin_get_string(1, info.trvTypeComp),
                           toUtf8(info.subTypeName).c_str());
        // An extended frame type carrying the sub type's compressed type, from which
        // GetCompressibleFormatInfos gives the formats listed under the row.
        const TervolinFrameTypeEx out{0, 0, TERVOLIN_EXTENDED, 1, info.trvTypeComp, 0, 0, 0, 0};
        for (const FormatInfo& format : GetCompressibleFormatInfos(out)) {
            PremiereLog::print("    <- %s", GetPixelFormatName(format.pixelFormat));
        }
    }
}

void dumpFormats() {
    PremiereLog::print("----");
    PremiereLog::print(
        "FormatInfos: (pixelFormat : trvType : colorSpace : isAdobe16u : isTopLeft)");
    // Both flags print as 1 or blank.
    for (const FormatInfo& format : formatInfos()) {
        PremiereLog::print("[%s] %-35s : (%2d) %-10s : (%d) %-8s : %s : %s",
                           fourccToString(static_cast<std::uint32_t>(format.pixelFormat)).c_str(),
                           GetPixelFormatName(format.pixelFormat), format.trvType,
                           tervolin_get_string(1, format.trvType), format.colorSpace,
                           tervolin_get_string(3, format.colorSpace),
                           (format.flags & kFormatIsAdobe16u) != 0 ? "1" : " ",
                           (format.flags & kFormatIsTopLeft) != 0 ? "1" : " ");
    }
}

}  // namespace

// Host formats first, then codec types, sub types and format rows, each section opened by a dashed
// line; the codec handle and the suite are released explicitly at the end.
void DumpFormatTables(const BasicSuite* basicSuite) {
    HostSuite<ImageProcessingSuite> imageProcessing(basicSuite);
    dumpHostPixelFormats(*imageProcessing.get());
    TervolinCodec codec;
    dumpCodecTypes(codec);
    dumpSubTypes();
    dumpFormats();
    codec.release();
    imageProcessing.release();
}

}  // namespace premiere
