// Video import through the loaded module: frames bit-exact against the
// library's own decode, repeated frames, the decompression's restarts, and
// requests and files the importer must refuse.

#include <algorithm>
#include <cstring>

#include "importer/importer_module.h"

namespace importer_test {
namespace {

using namespace premiere;

// One frame's length in host ticks at the recipe's default rate of 25/1, so frame n is asked for
// at n * kTicksPerFrame25; frame 3, for example, is at 3/25 of a second.
constexpr std::int64_t kTicksPerFrame25 = fake_host::FakeHost::kTicksPerSecond / 25;

// Whether a handle of this process has the file open: on Windows a file
// opened without delete sharing cannot be renamed; elsewhere the process's
// descriptors name their files.
bool heldOpen(const fs::path& path) {
#ifdef _WIN32
    // The rename with an error code is the Windows probe: if it fails, a handle without delete
    // sharing holds the file. If it succeeds, the file is renamed back so that the test can reopen
    // it under its own path.
    const fs::path moved = path.u8string() + ".moved";
    std::error_code error;
    fs::rename(path, moved, error);
    if (error) return true;
    fs::rename(moved, path);
    return false;
#else
    // The target is made canonical because the links in /proc/self/fd name resolved absolute
    // paths. The error-code overload of read_symlink keeps an entry that closes during the scan
    // from throwing.
    const fs::path target = fs::canonical(path);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == target) return true;
    }
    return false;
#endif
}

// import keeps the path in path_ so that a test can reopen the same file. frame hands over a
// record that the caller must dispose of, and pixelsOf copies the record's bytes and disposes of
// it in one step.
class VideoImport : public ImporterTest {
protected:
    // Opens a file and parses it for stream 0.
    void import(const VideoFile& recipe, Written* written = nullptr) {
        // writeFile numbers its files clip0.avi, clip1.avi and so on, so each case of a looping
        // test gets a file of its own.
        path_ = writeFile(recipe, written);
        ASSERT_EQ(driver_.open(path_, 0), imNoErr);
        FileInfoRecord info{};
        ASSERT_EQ(driver_.getInfo(0, info), imNoErr);
    }

    // The frame at `index` in `format`, its host record; disposed of by the
    // caller through the driver.
    PPixRecord* frame(std::int64_t index, PrPixelFormat format) {
        PPixHandle handle = nullptr;
        EXPECT_EQ(driver_.getSourceVideo(index * kTicksPerFrame25, {{0, 0, format}}, &handle),
                  imNoErr);
        // On failure the EXPECT records the result and the handle stays null, which every caller
        // checks with ASSERT_NE.
        return handle;
    }

    // Asks for each frame in turn and compares it with the library's decode
    // of the chunk that stores it.
    void expectFrames(const Written& written, const VideoFile& recipe,
                      const std::vector<std::uint32_t>& order) {
        const PrPixelFormat bgra = pixelFormatCode("bgra");
        for (std::uint32_t index : order) {
            SCOPED_TRACE("frame " + std::to_string(index));
            PPixRecord* record = frame(index, bgra);
            ASSERT_NE(record, nullptr);
            // The loop walks back over empty chunks to the frame they repeat. With empty frames
            // {3, 4}, index 4 steps to 3 and then to 2, and the result is compared with frame 2's
            // decode.
            std::uint32_t stored = index;
            while (recipe.emptyFrames.count(stored) != 0)
                --stored;
            // rowBytes is read first because pixelsOf disposes of the record.
            const std::int32_t rowBytes = record->rowBytes;
            EXPECT_EQ(pixelsOf(record), expectedFrame(written, recipe, stored, bgra, rowBytes));
        }
    }

    Bytes pixelsOf(PPixRecord* record) {
        Bytes bytes(record->pixels.begin(), record->pixels.end());
        driver_.disposeFrame(record);
        return bytes;
    }

    std::u16string path_;
};

struct SubTypeCase {
    const char* fourcc;
    std::int32_t input;
    std::int32_t compressed;
};

// Each subtype is written with its matching input and compressed format, and every pixel format
// the importer offers for it is compared with the library's decode.
TEST_F(VideoImport, EveryOfferedFormatGivesTheLibrarysDecode) {
    const SubTypeCase cases[] = {
        {"T8RA", TERVOLIN_BGRA, TERVOLIN_COMP_RGBA},
        {"T8RG", TERVOLIN_BGRX, TERVOLIN_COMP_RGB},
        {"T8YA", TERVOLIN_VUYA, TERVOLIN_COMP_YUV444A},
        {"T8Y4", TERVOLIN_VUYX, TERVOLIN_COMP_YUV444},
        {"T8Y2", TERVOLIN_YUY2, TERVOLIN_COMP_YUV422},
        {"T8Y0", TERVOLIN_I420, TERVOLIN_COMP_YUV420},
        {"T8G0", TERVOLIN_Y8, TERVOLIN_COMP_YUV400},
    };
    for (const SubTypeCase& c : cases) {
        SCOPED_TRACE(c.fourcc);
        VideoFile recipe;
        recipe.fourcc = c.fourcc;
        recipe.inputFormat = c.input;
        recipe.compressed = c.compressed;
        recipe.frames = 2;
        Written written;
        import(recipe, &written);
        const std::vector<PrPixelFormat> formats = driver_.pixelFormats();
        EXPECT_FALSE(formats.empty());
        for (PrPixelFormat format : formats) {
            SCOPED_TRACE(format);
            // Frame 1 is asked for before frame 0, so the second request is not simply the next
            // frame in order.
            for (std::uint32_t index : {1u, 0u}) {
                PPixRecord* record = frame(index, format);
                ASSERT_NE(record, nullptr);
                const std::int32_t rowBytes = record->rowBytes;
                EXPECT_EQ(pixelsOf(record),
                          expectedFrame(written, recipe, index, format, rowBytes));
            }
        }
        // Each case is closed here so that the next import opens a fresh importer; TearDown closes
        // only the one still open.
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(VideoImport, LosslessPairGivesTheInput) {
    VideoFile recipe;
    recipe.frames = 2;
    Written written;
    import(recipe, &written);
    // bgra frames are bottom-up on the host: row r holds the image's row
    // height - 1 - r.
    PPixRecord* record = frame(1, pixelFormatCode("bgra"));
    ASSERT_NE(record, nullptr);
    const std::size_t rowBytes = static_cast<std::size_t>(record->rowBytes);
    const Bytes pixels = pixelsOf(record);
    // imageRow is 64 * 4 = 256 bytes. Only that many bytes of each host row are compared, since
    // rowBytes may be larger. Host row 0 is matched with image row 47.
    const std::size_t imageRow = static_cast<std::size_t>(recipe.width) * 4;
    for (std::size_t r = 0; r < static_cast<std::size_t>(recipe.height); ++r) {
        const auto source = written.pixels[1].begin() +
                            static_cast<std::ptrdiff_t>((recipe.height - 1 - r) * imageRow);
        ASSERT_TRUE(std::equal(source, source + static_cast<std::ptrdiff_t>(imageRow),
                               pixels.begin() + static_cast<std::ptrdiff_t>(r * rowBytes)))
            << "row " << r;
    }
}

// Every format offered for a 4:2:2 stream must be one of these four packed 4:2:2 layouts.
TEST_F(VideoImport, PreferredFormatsOnly) {
    VideoFile recipe;
    recipe.fourcc = "T8Y2";
    recipe.inputFormat = TERVOLIN_YUY2;
    recipe.compressed = TERVOLIN_COMP_YUV422;
    import(recipe);
    for (PrPixelFormat format : driver_.pixelFormats()) {
        EXPECT_TRUE(format == pixelFormatCode("yuy2") || format == pixelFormatCode("yuy3") ||
                    format == pixelFormatCode("uyvy") || format == pixelFormatCode("uyv7"))
            << format;
    }
}

TEST_F(VideoImport, EmptyChunksStandForAStoredFrame) {
    struct Case {
        const char* name;
        std::set<std::uint32_t> empty;
        std::uint32_t requested;
        std::int32_t result;
        std::uint32_t read;
    };
    // With {3, 4, 5} empty, frame 5 reads the last stored frame before it, 2. With 0 to 5 empty,
    // frame 3 has nothing stored before it, so it reads the first stored frame after it, 6. With
    // all eight empty, the request fails and read is unused.
    const Case cases[] = {
        {"earlier stored frame", {3, 4, 5}, 5, imNoErr, 2},
        {"first stored frame after the start", {0, 1, 2, 3, 4, 5}, 3, imNoErr, 6},
        {"nothing stored", {0, 1, 2, 3, 4, 5, 6, 7}, 3, imFrameNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFile recipe;
        recipe.frames = 8;
        recipe.emptyFrames = c.empty;
        Written written;
        import(recipe, &written);
        const std::size_t from = logSize();
        PPixHandle handle = nullptr;
        ASSERT_EQ(driver_.getSourceVideo(c.requested * kTicksPerFrame25,
                                         {{0, 0, pixelFormatCode("bgra")}}, &handle),
                  c.result);
        if (c.result == imNoErr) {
            EXPECT_TRUE(loggedSince(from, "Empty frame: " + std::to_string(c.requested) +
                                              ", frame read: " + std::to_string(c.read)));
            const std::int32_t rowBytes = handle->rowBytes;
            EXPECT_EQ(pixelsOf(handle),
                      expectedFrame(written, recipe, c.read, pixelFormatCode("bgra"), rowBytes));
        }
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(VideoImport, EveryFrameIsItsOwnInAnyOrder) {
    // As a host plays forwards and backwards, repeats and scrubs, over empty
    // chunks (3 and 4 repeat 2): the chunk read ahead for the next frame is
    // never handed to another.
    VideoFile recipe;
    recipe.frames = 8;
    // Frames 3 and 4 repeat frame 2, so the forward, backward and scrubbing orders below cross the
    // empty chunks from both sides.
    recipe.emptyFrames = {3, 4};
    Written written;
    import(recipe, &written);
    expectFrames(written, recipe,
                 {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 0, 5, 2, 3, 6, 7, 1});
}

TEST_F(VideoImport, QuietFileLetsGoOfTheFileMidPlayback) {
    VideoFile recipe;
    recipe.frames = 6;
    Written written;
    import(recipe, &written);
    expectFrames(written, recipe, {0, 1, 2});
    // After quiet the file must no longer be held, and the same importer must be opened again to
    // go on at frame 3.
    EXPECT_EQ(driver_.quiet(), imNoErr);
    EXPECT_FALSE(heldOpen(path_));
    ASSERT_EQ(driver_.open(path_, 0), imNoErr);
    expectFrames(written, recipe, {3, 4, 5});
}

TEST_F(VideoImport, DecompressionBegunOncePerFormat) {
    import(VideoFile{});
    const std::size_t from = logSize();
    const PrPixelFormat bgra = pixelFormatCode("bgra");
    const PrPixelFormat argb = pixelFormatCode("argb");
    // The format is asked for twice each time. The expected counts of two starts and one end show
    // that a repeated format reuses the running decompression and that only a change of format
    // ends it.
    for (PrPixelFormat format : {bgra, bgra, argb, argb}) {
        PPixRecord* record = frame(0, format);
        ASSERT_NE(record, nullptr);
        driver_.disposeFrame(record);
    }
    const std::vector<std::string> lines = importerModule().logLines();
    const auto count = [&](const std::string& prefix) {
        // rfind with position 0 matches only at the start of the line, so this counts the lines
        // written since from that begin with the prefix.
        return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("Starting decompression: "), 2);
    EXPECT_EQ(count("Pixel format changed, ending decompression"), 1);
}

TEST_F(VideoImport, RequestsRefused) {
    // A rate high enough that a time can name frame 2^32 + 1, which must
    // not pass for frame 1.
    VideoFile recipe;
    recipe.frames = 3;
    // At 1000000 frames a second, one tick step is a frame. The time of frame 2^32 + 1 would
    // become frame 1 if cut to 32 bits, and frame 1 lies within the 3 frames.
    recipe.rate = 1000000;
    import(recipe);
    const std::int64_t tick = fake_host::FakeHost::kTicksPerSecond / 1000000;
    const PrPixelFormat bgra = pixelFormatCode("bgra");
    struct Case {
        const char* name;
        std::int64_t time;
        std::vector<FrameFormat> formats;
        std::int32_t result;
    };
    // A width and height of 0, like the stream's own 64 by 48, are accepted. Any other size is
    // refused.
    const Case cases[] = {
        {"time of the frame count", 3 * tick, {{0, 0, bgra}}, imFrameNotFound},
        {"negative time", -1, {{0, 0, bgra}}, imFrameNotFound},
        {"time past 32-bit frame indexes",
         ((std::int64_t{1} << 32) + 1) * tick,
         {{0, 0, bgra}},
         imFrameNotFound},
        {"no frame format", 0, {}, imOtherErr},
        {"another size", 0, {{32, 48, bgra}}, imOtherErr},
        {"the stream's size", 0, {{64, 48, bgra}}, imNoErr},
        // The library decodes nothing into 10-bit formats.
        {"a format the library refuses", 0, {{0, 0, pixelFormatCode("v210")}}, imBadCompression},
        {"a format the importer does not know", 0, {{0, 0, pixelFormatCode("raww")}}, imFatal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPixHandle handle = nullptr;
        EXPECT_EQ(driver_.getSourceVideo(c.time, c.formats, &handle), c.result);
        if (handle != nullptr) driver_.disposeFrame(handle);
        // A handle must come back exactly when the request succeeds.
        EXPECT_EQ(handle != nullptr, c.result == imNoErr);
    }
    // Nowhere to put the frame: it is made, decoded and disposed of.
    EXPECT_EQ(driver_.getSourceVideo(0, {{0, 0, bgra}}, nullptr), imOtherErr);
    // The count of frames created equals the count disposed of, including the frame made for the
    // null destination, so no frame is left behind.
    EXPECT_EQ(host_.framesCreated(), host_.framesDisposed());
}

}  // namespace
}  // namespace importer_test
