/*
 * Maps the host SDK's numeric enumeration values to their SDK names for log lines. Selectors,
 * export results and audio sample types are consecutive runs. Each run lives in a plain name array
 * indexed by the value's offset from the run's first value; the few values outside a run are
 * answered before the lookup. Pixel formats are scattered four-character codes, so they sit in a
 * table of code and name pairs searched in order. Every returned text is a string literal, valid
 * for the module's whole life.
 */
#include "support/name_tables.h"

namespace premiere {
namespace {

// The name of `value` in a table of consecutive values from `first`.
template <std::size_t N>
const char* nameIn(const char* const (&names)[N], int first, int value, const char* missing) {
    // The offset is taken as a long before the range check, and a value below `first` gives a
    // negative index that falls to `missing`. Example: audio sample type 1 with `first` 1 is index
    // 0 and 16 is index 15, while 0 or 17 give the fallback text.
    const long index = static_cast<long>(value) - first;
    return index >= 0 && index < static_cast<long>(N) ? names[index] : missing;
}

// Position is the value: selector 0 is exSelStartup and 14, the last of the 15 rows, is
// exSelValidateOutputSettings. The rows must therefore stay in value order with no gap.
const char* const kSelectorNames[] = {
    "exSelStartup",
    "exSelShutdown",
    "exSelBeginInstance",
    "exSelGenerateDefaultParams",
    "exSelPostProcessParams",
    "exSelValidateParamChanged",
    "exSelGetParamSummary",
    "exSelParamButton",
    "exSelEndInstance",
    "exSelExport",
    "exSelQueryExportFileExtension",
    "exSelQueryOutputFileList",
    "exSelQueryStillSequence",
    "exSelQueryOutputSettings",
    "exSelValidateOutputSettings",
};

// Thirty names for results 0 to 29, in value order. -100 lies outside this run and is answered by
// GetExportReturnName itself.
const char* const kExportReturnNames[] = {
    "exportReturn_ErrNone",
    "exportReturn_Abort",
    "exportReturn_Done",
    "exportReturn_InternalError",
    "exportReturn_OutOfDiskSpace",
    "exportReturn_BufferFull",
    "exportReturn_ErrOther",
    "exportReturn_ErrMemory",
    "exportReturn_ErrFileNotFound",
    "exportReturn_ErrTooManyOpenFiles",
    "exportReturn_ErrPermErr",
    "exportReturn_ErrOpenErr",
    "exportReturn_ErrInvalidDrive",
    "exportReturn_ErrDupFile",
    "exportReturn_ErrIo",
    "exportReturn_ErrInUse",
    "exportReturn_IterateExporter",
    "exportReturn_IterateExporterDone",
    "exportReturn_InternalErrorSilent",
    "exportReturn_ErrCodecBadInput",
    "exportReturn_ErrLastErrorSet",
    "exportReturn_ErrLastWarningSet",
    "exportReturn_ErrLastInfoSet",
    "exportReturn_ErrExceedsMaxFormatDuration",
    "exportReturn_VideoCodecNeedsActivation",
    "exportReturn_AudioCodecNeedsActivation",
    "exportReturn_IncompatibleAudioChannelType",
    "exportReturn_IncompatibleVideoCodec",
    "exportReturn_IncompatibleAudioCodec",
    "exportReturn_ParamButtonCancel",
};

// Sixteen names for sample types 1 to 16, looked up with `first` set to 1. -1 is handled by the
// caller.
const char* const kAudioSampleTypeNames[] = {
    "kPrAudioSampleType_8BitInt",
    "kPrAudioSampleType_8BitTwosInt",
    "kPrAudioSampleType_16BitInt",
    "kPrAudioSampleType_24BitInt",
    "kPrAudioSampleType_32BitInt",
    "kPrAudioSampleType_32BitFloat",
    "kPrAudioSampleType_64BitFloat",
    "kPrAudioSampleType_16BitIntBigEndian",
    "kPrAudioSampleType_24BitIntBigEndian",
    "kPrAudioSampleType_32BitIntBigEndian",
    "kPrAudioSampleType_32BitFloatBigEndian",
    "kPrAudioSampleType_Compressed",
    "kPrAudioSampleType_Packed",
    "kPrAudioSampleType_Other",
    "kPrAudioSampleType_Any",
    "kPrAudioSampleType_AudioPeakData",
};

}  // namespace

// Exactly 73 rows, matching kPixelFormatNameCount. One row more would not compile; one fewer would
// leave a zero-filled row with a null name after the Any row. Order does not affect lookups unless
// two rows share a code, since the first match wins.
const PixelFormatName kPixelFormatNames[kPixelFormatNameCount] = {
    {pixelFormatCode("bgra"), "PrPixelFormat_BGRA_4444_8u"},
    {pixelFormatCode("vuya"), "PrPixelFormat_VUYA_4444_8u"},
    {pixelFormatCode("VUYA"), "PrPixelFormat_VUYA_4444_8u_709"},
    {pixelFormatCode("argb"), "PrPixelFormat_ARGB_4444_8u"},
    {pixelFormatCode("bgrx"), "PrPixelFormat_BGRX_4444_8u"},
    {pixelFormatCode("vuyx"), "PrPixelFormat_VUYX_4444_8u"},
    {pixelFormatCode("vux7"), "PrPixelFormat_VUYX_4444_8u_709"},
    {pixelFormatCode("xrgb"), "PrPixelFormat_XRGB_4444_8u"},
    {pixelFormatCode("bgrp"), "PrPixelFormat_BGRP_4444_8u"},
    {pixelFormatCode("vuyp"), "PrPixelFormat_VUYP_4444_8u"},
    {pixelFormatCode("vup7"), "PrPixelFormat_VUYP_4444_8u_709"},
    {pixelFormatCode("prgb"), "PrPixelFormat_PRGB_4444_8u"},
    {pixelFormatCode("Bgra"), "PrPixelFormat_BGRA_4444_16u"},
    {pixelFormatCode("Vuya"), "PrPixelFormat_VUYA_4444_16u"},
    {pixelFormatCode("Argb"), "PrPixelFormat_ARGB_4444_16u"},
    {pixelFormatCode("Bgrx"), "PrPixelFormat_BGRX_4444_16u"},
    {pixelFormatCode("Xrgb"), "PrPixelFormat_XRGB_4444_16u"},
    {pixelFormatCode("Bgrp"), "PrPixelFormat_BGRP_4444_16u"},
    {pixelFormatCode("Prgb"), "PrPixelFormat_PRGB_4444_16u"},
    {pixelFormatCode("BGra"), "PrPixelFormat_BGRA_4444_32f"},
    {pixelFormatCode("VUya"), "PrPixelFormat_VUYA_4444_32f"},
    {pixelFormatCode("vUYa"), "PrPixelFormat_VUYA_4444_32f_709"},
    {pixelFormatCode("ARgb"), "PrPixelFormat_ARGB_4444_32f"},
    {pixelFormatCode("BGrx"), "PrPixelFormat_BGRX_4444_32f"},
    {pixelFormatCode("VUyx"), "PrPixelFormat_VUYX_4444_32f"},
    {pixelFormatCode("VUx7"), "PrPixelFormat_VUYX_4444_32f_709"},
    {pixelFormatCode("XRgb"), "PrPixelFormat_XRGB_4444_32f"},
    {pixelFormatCode("BGrp"), "PrPixelFormat_BGRP_4444_32f"},
    {pixelFormatCode("VUyp"), "PrPixelFormat_VUYP_4444_32f"},
    {pixelFormatCode("VUp7"), "PrPixelFormat_VUYP_4444_32f_709"},
    {pixelFormatCode("PRgb"), "PrPixelFormat_PRGB_4444_32f"},
    {pixelFormatCode("RGB1"), "PrPixelFormat_RGB_444_10u"},
    {pixelFormatCode("yuy2"), "PrPixelFormat_YUYV_422_8u_601"},
    {pixelFormatCode("yuy3"), "PrPixelFormat_YUYV_422_8u_709"},
    {pixelFormatCode("uyvy"), "PrPixelFormat_UYVY_422_8u_601"},
    {pixelFormatCode("uyv7"), "PrPixelFormat_UYVY_422_8u_709"},
    {pixelFormatCode("v210"), "PrPixelFormat_V210_422_10u_601"},
    {pixelFormatCode("v211"), "PrPixelFormat_V210_422_10u_709"},
    {pixelFormatCode("UYvy"), "PrPixelFormat_UYVY_422_32f_601"},
    {pixelFormatCode("UYv7"), "PrPixelFormat_UYVY_422_32f_709"},
    {pixelFormatCode("BGaL"), "PrPixelFormat_BGRA_4444_32f_Linear"},
    {pixelFormatCode("BGpL"), "PrPixelFormat_BGRP_4444_32f_Linear"},
    {pixelFormatCode("BGxL"), "PrPixelFormat_BGRX_4444_32f_Linear"},
    {pixelFormatCode("ARgL"), "PrPixelFormat_ARGB_4444_32f_Linear"},
    {pixelFormatCode("PRgL"), "PrPixelFormat_PRGB_4444_32f_Linear"},
    {pixelFormatCode("XRgL"), "PrPixelFormat_XRGB_4444_32f_Linear"},
    {pixelFormatCode("yv12"), "PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601"},
    {pixelFormatCode("yvi2"), "PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601"},
    {pixelFormatCode("yv1f"), "PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_601_FullRange"},
    {pixelFormatCode("yvif"), "PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601_FullRange"},
    {pixelFormatCode("yv17"), "PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709"},
    {pixelFormatCode("yvi7"), "PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709"},
    {pixelFormatCode("yv1F"), "PrPixelFormat_YUV_420_MPEG2_FRAME_PICTURE_PLANAR_8u_709_FullRange"},
    {pixelFormatCode("yviF"), "PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_709_FullRange"},
    {pixelFormatCode("Yv12"), "PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601"},
    {pixelFormatCode("Yvi2"), "PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601"},
    {pixelFormatCode("Yv1f"), "PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_601_FullRange"},
    {pixelFormatCode("Yvif"), "PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_601_FullRange"},
    {pixelFormatCode("Yv17"), "PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709"},
    {pixelFormatCode("Yvi7"), "PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709"},
    {pixelFormatCode("Yv1F"), "PrPixelFormat_YUV_420_MPEG4_FRAME_PICTURE_PLANAR_8u_709_FullRange"},
    {pixelFormatCode("YviF"), "PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709_FullRange"},
    {pixelFormatCode("dvn2"), "PrPixelFormat_NTSCDV25"},
    {pixelFormatCode("dvp2"), "PrPixelFormat_PALDV25"},
    {pixelFormatCode("dvn5"), "PrPixelFormat_NTSCDV50"},
    {pixelFormatCode("dvp5"), "PrPixelFormat_PALDV50"},
    {pixelFormatCode("dvn7"), "PrPixelFormat_NTSCDV100_720p"},
    {pixelFormatCode("dvp7"), "PrPixelFormat_PALDV100_720p"},
    {pixelFormatCode("dvn1"), "PrPixelFormat_NTSCDV100_1080i"},
    {pixelFormatCode("dvp1"), "PrPixelFormat_PALDV100_1080i"},
    {pixelFormatCode("raww"), "PrPixelFormat_Raw"},
    {pixelFormatCode("badf"), "PrPixelFormat_Invalid"},
    {0, "PrPixelFormat_Any"},
};

const char* GetSelectorName(int selector) {
    return nameIn(kSelectorNames, 0, selector, "????");
}

const char* GetExportReturnName(int result) {
    // Checked first because -100 would give a negative index into the table.
    if (result == -100) return "exportReturn_Unsupported";
    return nameIn(kExportReturnNames, 0, result, "????");
}

const char* GetAudioSampleTypeName(int sampleType) {
    // With `first` at 1, -1 would be index -2 and get the fallback text, so it is named here.
    if (sampleType == -1) return "kPrAudioSampleType_Max";
    return nameIn(kAudioSampleTypeNames, 1, sampleType, "Unknown_Sample_Type");
}

// Linear search over all rows in table order; the first row with an equal code wins.
const char* GetPixelFormatName(int pixelFormat) {
    for (const PixelFormatName& entry : kPixelFormatNames) {
        if (entry.pixelFormat == pixelFormat) return entry.name;
    }
    return "????";
}

}  // namespace premiere
