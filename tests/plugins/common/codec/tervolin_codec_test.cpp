// The codec client: the texts that name failed calls, the errors they
// become, the library reference a codec holds, and round trips through the
// real library.

#include "codec/tervolin_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "codec/call_texts.h"

namespace {

// A null pointer as every text here shows one: "0x" and sixteen zero-padded upper-case hex digits.
const std::string kZeroPointer = "0x0000000000000000";
// The name of a format id without one (four question marks).
const std::string kUnnamed(4, '?');

TEST(CodecCallTexts, Formatters) {
    const TervolinFrameType plain{1920, 1080, TERVOLIN_COMP_RGB};
    // A width of -1 prints unsigned as 4294967295, and 51 is a format id with no name, so its name
    // is kUnnamed.
    const TervolinFrameType negative{-1, 1080, 51};
    // The expected text shows that a base type whose format is EXTENDED is printed nested,
    // followed by the extended fields. This happens when the extended struct is passed through the
    // base-type pointer.
    const TervolinFrameTypeEx extended{64, 48, TERVOLIN_EXTENDED, 1, TERVOLIN_I420, 1, 0, 2, 3};
    TervolinPlanes planes{};
    // Plane 0 prints its three values in the order given here. Planes left zero-initialized print
    // as a zero pointer, 0, 0, which gives four plane entries in all.
    planes.plane[0] = {reinterpret_cast<void*>(std::uintptr_t{0x1234ABCD}), 64, 3072};
    // A pitch of -2 prints unsigned: 2^32 - 2 = 4294967294.
    planes.plane[1].pitch = -2;
    const std::int32_t bgra = TERVOLIN_BGRA;

    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {frameTypeText(nullptr), "null"},
        {frameTypeText(&plain), "{1920,1080,COMP_RGB(101)}"},
        {frameTypeText(&negative), "{4294967295,1080," + kUnnamed + "(51)}"},
        {frameTypeText(reinterpret_cast<const TervolinFrameType*>(&extended)),
         "{{64,48,EXTENDED(254)},1,I420(10),1,UNKNOWN(0),2,3}"},
        {framePlanesText(nullptr), "null"},
        {framePlanesText(&planes), "{{0x000000001234ABCD,64,3072},{" + kZeroPointer +
                                       ",4294967294,0},{" + kZeroPointer + ",0,0},{" +
                                       kZeroPointer + ",0,0}}"},
        {bufferText(nullptr, 32), "{" + kZeroPointer + ",32}"},
        {bufferText(reinterpret_cast<void*>(std::uintptr_t{0xDEADBEEFCAFE}), -1),
         "{0x0000DEADBEEFCAFE,4294967295}"},
        {pointerText(nullptr), "null"},
        {pointerText(reinterpret_cast<void*>(std::uintptr_t{0xABCDEF})), "0x0000000000ABCDEF"},
        {outValueText(nullptr), "null"},
        {formatIdText(nullptr), "null"},
        {formatIdText(&bgra), "BGRA(2)"},
        {formatName(TERVOLIN_COMP_YUV420), "COMP_YUV420"},
        {getParamCallText(TERVOLIN_SUPPORTS_FLIP, &bgra), "getParam(SUPPORTS_FLIP(7), BGRA(2))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);

    // The pointer is a stack address, so only the shape of the text is checked. The value -7
    // prints as 2^32 - 7 = 4294967289.
    const std::int32_t value = -7;
    const std::string out = outValueText(&value);
    // 3 + 16 + 1 + 10 + 1 = 31 characters.
    ASSERT_EQ(out.size(), 3 + 16 + 1 + 10 + 1);  // "{0x", digits, ",", value, "}"
    EXPECT_EQ(out.substr(0, 3), "{0x");
    // The first non-hex character after "{0x" is at 19, so positions 3 to 18 hold exactly sixteen
    // hex digits.
    EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF", 3), 19u);
    EXPECT_EQ(out.substr(19), ",4294967289}");
}

// The message is "Tervolin error (code): NAME: context". A code without a name gives UNKNOWN.
// Copies keep both the text and the code.
TEST(CodecErrors, MessageNamesTheResult) {
    const struct {
        std::int32_t code;
        std::string message;
    } cases[] = {
        {-5, "Tervolin error (-5): INVALID_FORMAT: context"},
        {-99, "Tervolin error (-99): NOT_IMPLEMENTED: context"},
        {-1234, "Tervolin error (-1234): UNKNOWN: context"},
    };
    for (const auto& c : cases) {
        const TervolinError error("context", c.code);
        EXPECT_EQ(error.what(), c.message);
        EXPECT_EQ(error.code, c.code);
        const TervolinError copy = error;
        EXPECT_STREQ(copy.what(), error.what());
        EXPECT_EQ(copy.code, c.code);
    }
}

// Put into a LibraryEntry in place of the library's init: it returns TERVOLIN_ERROR, so the codec
// constructor must throw.
std::int32_t failingInit() {
    return TERVOLIN_ERROR;
}
// Put in place of tervolin_open after a real init. The constructor must then throw and give back
// the reference the init took.
std::int32_t failingOpen(std::int32_t*) {
    return TERVOLIN_LIBRARY_NOT_INITIALIZED;
}

// Builds a codec from the entry and returns the message it throws, or "no error". A codec that
// does build is destroyed at the end of the try block.
std::string errorOf(const TervolinCodec::LibraryEntry& entry) {
    try {
        TervolinCodec codec(entry);
    } catch (const TervolinError& error) {
        return error.what();
    }
    return "no error";
}

// Each live codec adds one library reference. A failed construction adds none, whether init or
// open failed. release() drops the reference at once, so destroying the released codec must not
// drop it again: before+2, then before+1 after release, then before when the scope ends.
TEST(TervolinCodec, HoldsOneLibraryReferenceWhileItLives) {
    const std::int32_t before = tervolin_library_ref_count();
    EXPECT_EQ(errorOf({failingInit, tervolin_open}),
              "Tervolin error (-1): ERROR: TervolinCodec(): tervolin_library_init()");
    EXPECT_EQ(tervolin_library_ref_count(), before);
    EXPECT_EQ(errorOf({tervolin_library_init, failingOpen}),
              "Tervolin error (-2): LIBRARY_NOT_INITIALIZED: TervolinCodec(): tervolin_open()");
    EXPECT_EQ(tervolin_library_ref_count(), before);
    {
        TervolinCodec codec;
        EXPECT_NE(codec.handle(), 0u);
        EXPECT_EQ(tervolin_library_ref_count(), before + 1);
        TervolinCodec second;
        EXPECT_NE(second.handle(), codec.handle());
        EXPECT_EQ(tervolin_library_ref_count(), before + 2);
        second.release();
        EXPECT_EQ(second.handle(), 0u);
        EXPECT_EQ(tervolin_library_ref_count(), before + 1);
    }
    EXPECT_EQ(tervolin_library_ref_count(), before);
}

// A caller's thread working beside every frame call takes a processor from
// the codec from four processors on; smaller machines keep every thread.
TEST(TervolinCodec, SharesProcessorsWithTheOwnersThread) {
    // Up to 3 processors are kept as they are; from 4 on, one is left for the owner's thread, so 8
    // gives 7 and 64 gives 63.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {1, 1}, {2, 2}, {3, 3}, {4, 3}, {8, 7}, {64, 63}};
    for (const auto& [library, shared] : cases)
        EXPECT_EQ(threadsBesideOwnerThread(library), shared) << library;

    TervolinCodec codec;
    const auto threads = [&] {
        std::int32_t count = 0;
        codec.getParam(TERVOLIN_NUM_THREADS, &count);
        return count;
    };
    const std::int32_t library = threads();
    // The codec's thread count is read back through getParam, so the call must change what the
    // library itself reports.
    codec.shareProcessorsWithOwnerThread();
    EXPECT_EQ(threads(), threadsBesideOwnerThread(library));
}

// Runs the call and fails the test if nothing is thrown. Otherwise it checks the code and builds
// the expected message from the library's own result name for that code.
template <class Call>
void expectFailure(Call call, std::int32_t code, const std::string& context) {
    try {
        call();
        ADD_FAILURE() << "no error for " << context;
    } catch (const TervolinError& error) {
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.what(), "Tervolin error (" + std::to_string(code) +
                                    "): " + tervolin_get_string(TERVOLIN_STRING_RESULT, code) +
                                    ": " + context);
    }
}

// Each context names the call and formats some of its arguments. The five arguments of
// compressBegin give three in its text, for instance. Null prints as "null".
TEST(TervolinCodec, FailedCallsNameTheirArguments) {
    TervolinCodec codec;
    TervolinFrameType in{64, 48, TERVOLIN_I420};
    TervolinFrameType out{64, 48, TERVOLIN_COMP_RGB};
    expectFailure([&] { codec.compressQuery(&in, &out, nullptr, nullptr); },
                  TERVOLIN_INVALID_FORMAT,
                  "compressQuery({64,48,I420(10)}, {64,48,COMP_RGB(101)}, null)");
    // A zero width is rejected as INVALID_FORMAT before any compression starts.
    TervolinFrameType empty{0, 48, TERVOLIN_I420};
    expectFailure([&] { codec.compressBegin(&empty, nullptr, nullptr, nullptr, nullptr); },
                  TERVOLIN_INVALID_FORMAT, "compressBegin({0,48,I420(10)}, null, null)");
    // compressBegin just failed, so no compression is running and compress and compressEnd report
    // INVALID_STATE.
    expectFailure([&] { codec.compress(nullptr, nullptr, nullptr); }, TERVOLIN_INVALID_STATE,
                  "compress(null, null)");
    expectFailure([&] { codec.compressEnd(); }, TERVOLIN_INVALID_STATE, "compressEnd()");
    expectFailure([&] { codec.decompressQuery(nullptr, 32, nullptr, nullptr); },
                  TERVOLIN_INVALID_ARGUMENT, "decompressQuery({" + kZeroPointer + ",32}, null)");
    // The size -1 is named unsigned, as 4294967295.
    expectFailure([&] { codec.decompressBegin(nullptr, -1, &in, nullptr); },
                  TERVOLIN_INVALID_ARGUMENT,
                  "decompressBegin({" + kZeroPointer + ",4294967295}, {64,48,I420(10)})");
    expectFailure([&] { codec.decompress(nullptr, 0, nullptr); }, TERVOLIN_INVALID_STATE,
                  "decompress({" + kZeroPointer + ",0}, null)");
    expectFailure([&] { codec.decompressEnd(); }, TERVOLIN_INVALID_STATE, "decompressEnd()");
    TervolinFrameType unnamed{64, 48, 51};
    TervolinPlanes planes{};
    expectFailure([&] { codec.initPlanesCommon(&unnamed, &planes, nullptr); },
                  TERVOLIN_INVALID_FORMAT, "initPlanesCommon({64,48," + kUnnamed + "(51)}, null)");
    // The text names the format asked about, not what the call wrote back.
    std::int32_t format = 200;
    expectFailure([&] { codec.getParam(TERVOLIN_SUPPORTS_FLIP, &format); }, TERVOLIN_INVALID_FORMAT,
                  "getParam(SUPPORTS_FLIP(7), " + kUnnamed + "(200))");
    // The failed call still wrote 0 into the out value, yet the text above was built from the 200
    // passed in.
    EXPECT_EQ(format, 0);
    expectFailure([&] { codec.getParam(TERVOLIN_SUPPORTS_FLIP, nullptr); },
                  TERVOLIN_INVALID_ARGUMENT, "getParam(SUPPORTS_FLIP(7), null)");

    // The codec stays usable after failures.
    format = TERVOLIN_I420;
    // A known format gets a plain yes or no answer from the same codec that failed above.
    codec.getParam(TERVOLIN_SUPPORTS_FLIP, &format);
    EXPECT_TRUE(format == 0 || format == 1);
}

// One encode and decode route: a raw frame format and the compressed format it goes through.
struct RoundTripCase {
    std::int32_t format;
    std::int32_t compressed;
    int paddingByteEvery = 0;  // a byte the decoder writes as 255 (BGRX's X), or 0
};

// Lets gtest print a case by its raw format's name instead of by its bytes.
void PrintTo(const RoundTripCase& route, std::ostream* out) {
    *out << formatName(route.format);
}

class TervolinCodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// For each of two frame sizes, the test compresses one generated frame and decodes it with the
// same codec. Then it expects the decoded bytes to equal the source exactly. A single codec serves
// both sizes, so it must accept a new begin after each end.
TEST_P(TervolinCodecRoundTrip, DecodesWhatItEncoded) {
    const RoundTripCase route = GetParam();
    TervolinCodec codec;
    for (const auto& size : {std::pair<int, int>{64, 48}, std::pair<int, int>{128, 36}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        TervolinFrameType in{size.first, size.second, route.format};
        TervolinFrameType out{size.first, size.second, route.compressed};
        const void* header = nullptr;
        std::int32_t headerSize = 0;
        std::int32_t maxFrameSize = 0;
        codec.compressBegin(&in, &out, &header, &headerSize, &maxFrameSize);
        // The header is copied out of codec memory before compressEnd, so the decoder gets it
        // whatever compressEnd does with the codec's own copy.
        const std::vector<std::uint8_t> streamHeader(
            static_cast<const std::uint8_t*>(header),
            static_cast<const std::uint8_t*>(header) + headerSize);
        // Without a data pointer only the layout is filled in. Summing the plane sizes gives the
        // bytes of a whole frame.
        TervolinPlanes layout{};
        codec.initPlanesCommon(&in, &layout, nullptr);
        std::size_t frameBytes = 0;
        for (const TervolinPlane& plane : layout.plane)
            frameBytes += static_cast<std::size_t>(plane.size);
        std::vector<std::uint8_t> source(frameBytes);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The pattern changes with the byte, its 64-byte block and its 2048-byte block, so
            // shifted rows or swapped planes change the result. For example, byte 64 gives (448 +
            // 13) ^ 0 = 461, stored as 205.
            source[i] = static_cast<std::uint8_t>((i * 7 + (i >> 6) * 13) ^ (i >> 11));
            // Every byte at i % 4 == 3 is set to 255 to match what the decoder writes there. With
            // 0, the condition is never tested.
            if (route.paddingByteEvery && i % route.paddingByteEvery == 3) source[i] = 255;
        }
        TervolinPlanes sourcePlanes{};
        codec.initPlanesCommon(&in, &sourcePlanes, source.data());
        // maxFrameSize from compressBegin bounds one compressed frame.
        std::vector<std::uint8_t> compressed(static_cast<std::size_t>(maxFrameSize));
        std::int32_t compressedSize = 0;
        codec.compress(&sourcePlanes, compressed.data(), &compressedSize);
        codec.compressEnd();

        // The decoder is asked for the same raw format the encoder read.
        TervolinFrameType decoded{size.first, size.second, route.format};
        codec.decompressBegin(streamHeader.data(), headerSize, &decoded, nullptr);
        // Filled with 0xEE so that bytes the decoder never writes are unlikely to match the
        // source.
        std::vector<std::uint8_t> result(frameBytes, 0xEE);
        TervolinPlanes resultPlanes{};
        codec.initPlanesCommon(&decoded, &resultPlanes, result.data());
        codec.decompress(compressed.data(), compressedSize, &resultPlanes);
        codec.decompressEnd();
        EXPECT_TRUE(result == source);
    }
}

// Each raw format goes through the compressed format of its channel layout. The planar YUV pairs
// differ only in plane order.
INSTANTIATE_TEST_SUITE_P(Routes, TervolinCodecRoundTrip,
                         ::testing::Values(RoundTripCase{TERVOLIN_I420, TERVOLIN_COMP_YUV420},
                                           RoundTripCase{TERVOLIN_YV12, TERVOLIN_COMP_YUV420},
                                           RoundTripCase{TERVOLIN_I444, TERVOLIN_COMP_YUV444},
                                           RoundTripCase{TERVOLIN_YV24, TERVOLIN_COMP_YUV444},
                                           RoundTripCase{TERVOLIN_Y8, TERVOLIN_COMP_YUV400},
                                           RoundTripCase{TERVOLIN_BGRX, TERVOLIN_COMP_RGB, 4},
                                           RoundTripCase{TERVOLIN_BGRA, TERVOLIN_COMP_RGBA}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // The seven raw formats are all different, so their names give unique
                             // test names.
                             return std::string(formatName(info.param.format));
                         });

}  // namespace
