// Names of the interface's enumerations, and the "any" frame type. Both
// exports work without a library or a handle, so they use nothing but
// constant tables.
#include <tervolin.h>

#include <cstddef>

namespace {

// One id and its fixed name. Names are string literals, so the pointers the lookup returns stay
// valid for the life of the program.
struct IdName {
    int32_t id;
    const char* name;
};

// Ids are not contiguous: 51, 59 to 100, 116, 117, 119 to 121 and 124 to 253 have no entry and
// come back as the unknown text.
constexpr IdName kFormatNames[] = {
    {0, "UNKNOWN"},
    {1, "BGRX"},
    {2, "BGRA"},
    {3, "BGR"},
    {4, "YUY2"},
    {5, "UYVY"},
    {6, "YV12"},
    {7, "YV24"},
    {8, "AYUV"},
    {9, "Y8"},
    {10, "I420"},
    {11, "V210"},
    {12, "R210"},
    {13, "R10K"},
    {14, "R210_LE"},
    {15, "R10K_LE"},
    {16, "XRGB"},
    {17, "RGBX"},
    {18, "XBGR"},
    {19, "ARGB"},
    {20, "RGBA"},
    {21, "ABGR"},
    {22, "RGB"},
    {23, "B64A"},
    {24, "B64X"},
    {25, "B48R"},
    {26, "RGBA64"},
    {27, "RGBX64"},
    {28, "RGB48"},
    {29, "I444"},
    {30, "Y16_10"},
    {31, "BGRA64"},
    {32, "BGRX64"},
    {33, "BGR48"},
    {34, "P210"},
    {35, "YUV422P_10"},
    {36, "GBRP_10"},
    {37, "GBRP_12"},
    {38, "GBRP_14"},
    {39, "GBRP_16"},
    {40, "GBRAP_10"},
    {41, "GBRAP_12"},
    {42, "GBRAP_14"},
    {43, "GBRAP_16"},
    {44, "V308"},
    {45, "V408X"},
    {46, "V408A"},
    {47, "V410"},
    {48, "YUV444P_10"},
    {49, "VUYX"},
    {50, "VUYA"},
    {52, "BGRA_32F"},
    {53, "BGRX_32F"},
    {54, "BAYER_12_PACKED_GBRG"},
    {55, "BAYER_12_PACKED_GRBG"},
    {56, "BAYER_12_PACKED_BGGR"},
    {57, "P010"},
    {58, "YUV420P_10"},
    {101, "COMP_RGB"},
    {102, "COMP_RGBA"},
    {103, "COMP_YUV444"},
    {104, "COMP_YUV422"},
    {105, "COMP_YUV420"},
    {106, "COMP_YUV444A"},
    {107, "COMP_YUV400"},
    {108, "COMP_10_YUV422"},
    {109, "COMP_10_RGB"},
    {110, "COMP_10_RGBA"},
    {111, "COMP_12_RGB"},
    {112, "COMP_12_RGBA"},
    {113, "COMP_14_RGB"},
    {114, "COMP_14_RGBA"},
    {115, "COMP_10_YUV400"},
    {118, "COMP_10_YUV444"},
    {122, "COMP_12_BAYER"},
    {123, "COMP_10_YUV420"},
    {254, "EXTENDED"},
    {255, "ANY"},
};

// Results are zero or negative; -19 to -98 have no entry and read as UNKNOWN.
constexpr IdName kResultNames[] = {
    {0, "OK"},
    {-1, "ERROR"},
    {-2, "LIBRARY_NOT_INITIALIZED"},
    {-3, "INVALID_ARGUMENT"},
    {-4, "INVALID_HANDLE"},
    {-5, "INVALID_FORMAT"},
    {-6, "INVALID_STATE"},
    {-7, "INVALID_FRAME_DATA"},
    {-8, "INVALID_PARAM"},
    {-9, "INVALID_PARAM_SIZE"},
    {-10, "INVALID_PARAM_DATA"},
    {-11, "INVALID_COMPRESSED_FORMAT"},
    {-12, "FRAME_TYPE_MISMATCH"},
    {-13, "CORRUPT_FRAME"},
    {-14, "FLIP_NOT_SUPPORTED"},
    {-15, "16U_MAX_32768_NOT_SUPPORTED"},
    {-16, "COLOR_SPACE_NOT_SUPPORTED"},
    {-17, "INVALID_EX_FORMAT_VERSION"},
    {-18, "RANGE_NOT_SUPPORTED"},
    {-99, "NOT_IMPLEMENTED"},
};

// Only the two named colour spaces have text; 0 and any other value read as UNKNOWN.
constexpr IdName kColorSpaceNames[] = {
    {1, "BT601"},
    {2, "BT709"},
};

// The route switches (1010, 1020, 1030) deliberately have no text.
constexpr IdName kParamNames[] = {
    {1, "NUM_THREADS"},
    {7, "SUPPORTS_FLIP"},
    {9, "SUPPORTS_16U_MAX_32768"},
};

// Linear search over a small constant table. The first entry with a matching id wins, and a miss
// returns the caller's fallback text unchanged.
template <std::size_t N>
const char* Lookup(const IdName (&table)[N], int32_t id, const char* unknown) {
    for (const IdName& entry : table) {
        if (entry.id == id) return entry.name;
    }
    return unknown;
}

}  // namespace

// Width and height 0 with format ANY. The queries treat 0 sizes and ANY as unset, so this frame
// type leaves every choice to them.
extern "C" TERVOLIN_API TervolinFrameType TervolinFrameTypeAny(void) {
    TervolinFrameType any = {0, 0, TERVOLIN_ANY};
    return any;
}

extern "C" TERVOLIN_API const char* tervolin_get_string(int32_t kind, int32_t value) {
    switch (kind) {
        case TERVOLIN_STRING_FORMAT:
            // Unknown formats read as four question marks, while every other kind reads UNKNOWN on
            // a miss.
            return Lookup(kFormatNames, value, "????");
        case TERVOLIN_STRING_RESULT:
            return Lookup(kResultNames, value, "UNKNOWN");
        case TERVOLIN_STRING_COLOR_SPACE:
            return Lookup(kColorSpaceNames, value, "UNKNOWN");
        case TERVOLIN_STRING_PARAM:
            return Lookup(kParamNames, value, "UNKNOWN");
        default:
            // An unknown kind still returns a string literal rather than a null pointer, so the
            // result can always be dereferenced.
            return "";
    }
}
