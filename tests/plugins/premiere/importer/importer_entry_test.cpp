// The importer's entry point: the selectors answered in a few lines, the
// guard, and the stream indexes the host iterates.

#include <cstring>

#include "importer/importer_module.h"

namespace importer_test {
namespace {

using namespace premiere;

// Every byte of the 80-byte record starts as 0xAB. Only the words at offsets 52 and 72 are
// expected to change, and bytes 51 and 56 check that the neighbours of the first word stay
// untouched.
TEST_F(ImporterTest, InitRecordAndFormatRecord) {
    unsigned char info[80];
    std::memset(info, 0xAB, sizeof info);
    ASSERT_EQ(driver_.call(imInit, info, nullptr), imNoErr);
    std::int32_t priority;
    std::int32_t flag;
    std::memcpy(&priority, info + 52, 4);
    std::memcpy(&flag, info + 72, 4);
    EXPECT_EQ(priority, 200);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(info[51], 0xAB);
    EXPECT_EQ(info[56], 0xAB);

    IndFormatRecord format;
    std::memset(&format, 0xAB, sizeof format);
    ASSERT_EQ(driver_.call(imGetIndFormat, std::intptr_t{0}, &format), imNoErr);
    EXPECT_EQ(+format.fileType, 0x41564956);  // 'AVIV'
    EXPECT_EQ(+format.clearedFlag, 0);
    EXPECT_STREQ(format.formatName, "Tervolin AVI");
    EXPECT_STREQ(format.formatShortName, "Tervolin AVI");
    EXPECT_STREQ(format.extension, "avi");

    IndFormatRecord untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    const IndFormatRecord before = untouched;
    // A format index other than 0 is refused, and the record is left byte for byte as it was.
    EXPECT_EQ(driver_.call(imGetIndFormat, std::intptr_t{1}, &untouched), imBadFormatIndex);
    EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
}

TEST_F(ImporterTest, SelectorResults) {
    struct Case {
        std::int32_t selector;
        std::int32_t result;
        const char* openingLine;
        const char* closingLine;
    };
    const Case cases[] = {
        {imGetSupports8, 101, "[imGetSupports8] (36)", "    [malSupports8] (101)"},
        {5, 3, "[imImportImage] (5)", "    [imUnsupported] (3)"},
        {99, 3, "[????] (99)", "    [imUnsupported] (3)"},
        // Quiet and close without an importer object have nothing to do.
        {imQuietFile, 0, "[imQuietFile] (8)", "    [imNoErr] (0)"},
        {imCloseFile, 0, "[imCloseFile] (9)", "    [imNoErr] (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // The file reference goes in as the first parameter. No file is open, so no importer
        // object exists.
        FileReference fileRef = 5;
        const std::size_t from = logSize();
        EXPECT_EQ(driver_.call(c.selector, &fileRef, nullptr), c.result);
        EXPECT_TRUE(loggedSince(from, c.openingLine));
        EXPECT_TRUE(loggedSince(from, c.closingLine));
    }
}

// Nothing has been opened, so each selector reaches the guard with no importer object. Each one
// returns imFatal and reports one error event, which makes four.
TEST_F(ImporterTest, SelectorsWithoutImporterObjectFailInTheGuard) {
    IndPixelFormatRecord pixelFormat{};
    AnalysisRecord analysis{};
    FileInfoRecord info{};
    SourceVideoRecord video{};
    const std::pair<std::int32_t, void*> cases[] = {{imGetIndPixelFormat, &pixelFormat},
                                                    {imDataRateAnalysis, &analysis},
                                                    {imGetInfo8, &info},
                                                    {imGetSourceVideo, &video}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(driver_.call(c.first, nullptr, c.second), imFatal);
    }
    const std::vector<fake_host::ErrorEvent> events = host_.errorEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].title, u"TervolinImporter: Internal error");
}

TEST_F(ImporterTest, SubTypeNames) {
    SubTypeDescription* rows = nullptr;
    ASSERT_EQ(driver_.call(imGetSubTypeNames, std::intptr_t{0x41564956}, &rows), imNoErr);
    ASSERT_NE(rows, nullptr);
    const std::vector<SubTypeInfo>& table = subTypeInfos();
    ASSERT_EQ(table.size(), 17u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SubTypeDescription row;
        // The host's rows are laid out 516 bytes apart, so each row is copied out at offset 516 *
        // i instead of by array indexing.
        std::memcpy(&row, reinterpret_cast<const char*>(rows) + 516 * i, sizeof row);
        EXPECT_EQ(row.subType, table[i].subType);
        EXPECT_EQ(std::u16string(row.name), table[i].subTypeName);
    }
    // The row block is released through the host that allocated it.
    host_.freeBlock(rows);
}

TEST_F(ImporterTest, StreamIndexes) {
    struct Case {
        const char* name;
        std::uint32_t audioStreams;
        std::vector<std::int32_t> iteration;  // imGetInfo8 from index 0 while 18
    };
    const Case cases[] = {
        {"video only", 0, {0}},
        {"video and one audio", 1, {0}},
        {"video and three audio", 3, {18, 18, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFile recipe;
        recipe.audioStreams = c.audioStreams;
        ASSERT_EQ(driver_.open(writeFile(recipe), 0), imNoErr);
        EXPECT_EQ(driver_.iterateStreams(), c.iteration);
        // Indexes that name no stream describe nothing.
        for (std::int32_t index : {-1, std::int32_t(std::max(c.audioStreams, 1u)), 5}) {
            FileInfoRecord info{};
            // Setting 7 shows that a refused index clears both flags rather than leaving them
            // alone.
            info.hasVideo = 7;
            info.hasAudio = 7;
            const std::size_t from = logSize();
            EXPECT_EQ(driver_.getInfo(index, info), imBadStreamIndex) << index;
            EXPECT_EQ(+info.hasVideo, 0);
            EXPECT_EQ(+info.hasAudio, 0);
            EXPECT_TRUE(
                loggedSince(from, "Avi invalid audio stream index: " + std::to_string(index)));
        }
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(ImporterTest, FilesThatCannotBeImported) {
    const std::string notAvi = folder_.file("text.avi");
    writeBytes(notAvi, Bytes(100, 'x'));
    // Opening does not parse the file, so a non-AVI still opens. The failure only shows up at
    // getInfo.
    ASSERT_EQ(driver_.open(fs::u8path(notAvi).u16string(), 0), imNoErr);
    FileInfoRecord info{};
    std::size_t from = logSize();
    EXPECT_EQ(driver_.getInfo(0, info), imBadFile);
    const std::vector<std::string> lines = importerModule().logLines();
    bool parseFailure = false;
    for (std::size_t i = from; i < lines.size(); ++i)
        parseFailure |= lines[i].rfind("Failed to parse avi: ", 0) == 0;
    EXPECT_TRUE(parseFailure);
    EXPECT_EQ(driver_.close(), imNoErr);

    VideoFile audioOnly;
    audioOnly.video = false;
    audioOnly.audioStreams = 1;
    ASSERT_EQ(driver_.open(writeFile(audioOnly), 0), imNoErr);
    from = logSize();
    EXPECT_EQ(driver_.getInfo(0, info), imBadFile);
    EXPECT_TRUE(loggedSince(from, "Avi has no video stream"));
    EXPECT_EQ(driver_.close(), imNoErr);

    // A file that does not exist, and an access mode that is neither.
    EXPECT_EQ(driver_.open(fs::u8path(folder_.file("missing.avi")).u16string(), 0), imBadFile);
    // A failed open leaves no importer object behind.
    EXPECT_EQ(driver_.importer(), nullptr);
    // This opens with access mode 2.
    EXPECT_EQ(driver_.open(writeFile(VideoFile{}), 0, 2), imBadFile);
    EXPECT_EQ(driver_.importer(), nullptr);
}

TEST_F(ImporterTest, FileInformation) {
    struct Case {
        const char* fourcc;
        std::int32_t input;
        std::int32_t compressed;
        std::int16_t depth;
        std::uint8_t alphaType;
    };
    const Case cases[] = {
        {"T8RA", TERVOLIN_BGRA, TERVOLIN_COMP_RGBA, 32, 1},
        {"T8RG", TERVOLIN_BGRX, TERVOLIN_COMP_RGB, 24, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        VideoFile recipe;
        recipe.fourcc = c.fourcc;
        recipe.inputFormat = c.input;
        recipe.compressed = c.compressed;
        // 2997/100 is 29.97 fps, which comes out as 30000/1001. So the time scale is 30000, the
        // sample size is 1001 and three frames last 3 * 1001.
        recipe.rate = 2997;
        recipe.scale = 100;
        recipe.frames = 3;
        ASSERT_EQ(driver_.open(writeFile(recipe), 0), imNoErr);
        FileInfoRecord info;
        // Every byte starts as 0xAB, so a field the importer never writes, such as `reserved10`,
        // shows up still holding it.
        std::memset(&info, 0xAB, sizeof info);
        info.importerId = 42;
        ASSERT_EQ(driver_.getInfo(0, info), imNoErr);
        EXPECT_EQ(+info.hasVideo, 1);
        EXPECT_EQ(+info.hasAudio, 0);
        EXPECT_EQ(+info.width, 64);
        EXPECT_EQ(+info.height, 48);
        EXPECT_EQ(+info.depth, c.depth);
        EXPECT_EQ(+info.subType, subTypeOf(c.fourcc));
        EXPECT_EQ(+info.fieldType, 0);
        EXPECT_EQ(+info.alphaType, c.alphaType);
        EXPECT_EQ(+info.pixelAspectNum, 1);
        EXPECT_EQ(+info.pixelAspectDen, 1);
        EXPECT_EQ(+info.setFlag50, 1);
        EXPECT_EQ(+info.setValue54, 1);
        EXPECT_EQ(+info.timeScale, 30000);
        EXPECT_EQ(+info.sampleSize, 1001);
        EXPECT_EQ(+info.duration, 3 * 1001);
        EXPECT_EQ(+info.accessModes, 4);
        EXPECT_EQ(+info.hasDataRate, 1);
        EXPECT_EQ(info.reserved10[0], 0xAB);
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(ImporterTest, DataRateAnalysis) {
    VideoFile recipe;
    recipe.frames = 4;
    recipe.emptyFrames = {2};
    ASSERT_EQ(driver_.open(writeFile(recipe), 0), imNoErr);
    FileInfoRecord info{};
    ASSERT_EQ(driver_.getInfo(0, info), imNoErr);

    AnalysisRecord sizeOnly{};
    sizeOnly.privateData = driver_.importer();
    ASSERT_EQ(driver_.call(imDataRateAnalysis, nullptr, &sizeOnly), imNoErr);
    // With no buffer, the call reports the size it needs: 4 samples at 8 bytes each, which is 32.
    EXPECT_EQ(+sizeOnly.bufferSize, 4 * 8);

    // A buffer for two of the four samples, with guards behind it.
    std::uint32_t words[6];
    std::fill(std::begin(words), std::end(words), 0xABABABABu);
    AnalysisRecord record{};
    record.privateData = driver_.importer();
    // 16 bytes hold two of the 8-byte records. words[4] and words[5] lie past them and must keep
    // 0xAB.
    record.bufferSize = 16;
    record.buffer = words;
    record.baseRate = 9;
    ASSERT_EQ(driver_.call(imDataRateAnalysis, nullptr, &record), imNoErr);
    // The base rate passed in (9) comes back as 0.
    EXPECT_EQ(+record.baseRate, 0);
    EXPECT_EQ(words[0], 0x80000001u);
    EXPECT_EQ(words[2], 0x80000001u);
    EXPECT_GT(words[1], 0u);
    EXPECT_EQ(words[4], 0xABABABABu);
    EXPECT_EQ(words[5], 0xABABABABu);
}

TEST_F(ImporterTest, QuietAndReopen) {
    const std::u16string path = writeFile(VideoFile{});
    const Bytes before = readBytes(utf8(path));
    // Read and write access changes nothing in the file.
    ASSERT_EQ(driver_.open(path, 0, 1), imNoErr);
    EXPECT_NE(driver_.fileReference(), kNoFileReference);
    FileInfoRecord info{};
    ASSERT_EQ(driver_.getInfo(0, info), imNoErr);
    void* importer = driver_.importer();
    // Quieting releases the file reference but keeps the importer object.
    EXPECT_EQ(driver_.quiet(), imNoErr);
    EXPECT_EQ(driver_.fileReference(), kNoFileReference);
    EXPECT_EQ(driver_.importer(), importer);

    // The same object reopens the file and serves frames without a new
    // parse.
    const std::size_t from = logSize();
    ASSERT_EQ(driver_.open(path, 0), imNoErr);
    EXPECT_EQ(driver_.importer(), importer);
    EXPECT_TRUE(loggedSince(from, "Open: '" + utf8(path) + "', stream: 0"));
    // No "VideoInfo::VideoInfo()" line means the reopen reused the earlier parse.
    EXPECT_FALSE(loggedSince(from, "VideoInfo::VideoInfo()"));
    PPixHandle frame = nullptr;
    EXPECT_EQ(driver_.getSourceVideo(0, {{0, 0, pixelFormatCode("bgra")}}, &frame), imNoErr);
    driver_.disposeFrame(frame);
    EXPECT_EQ(driver_.close(), imNoErr);
    // The file's bytes are compared with those read before the first open.
    EXPECT_EQ(readBytes(utf8(path)), before);
}

}  // namespace
}  // namespace importer_test

// The resource by which the host recognises an importer.
TEST(ImporterModule, ImporterResource) {
#ifdef _WIN32
    const std::vector<unsigned char> expected = {0, 0, 'N', 'V', 'R', 'T'};
    // The module's IMPT resource 1000 must match these bytes exactly.
    EXPECT_EQ(importer_test::importerModule().module().resource(u"IMPT", 1000), expected);
#else
    GTEST_SKIP() << "only the Windows module carries resources";
#endif
}

// Before imInit (and after imShutdown) there is no Error Suite holder: a
// failure is only logged.
TEST(ImporterModule, FailureWithoutInitIsOnlyLogged) {
    // A fresh host and driver that never sent imInit.
    fake_host::FakeHost host;
    fake_host::ImporterDriver driver(host, importer_test::xImportEntry());
    premiere::SourceVideoRecord record{};
    const std::size_t from = importer_test::logSize();
    // The call fails with 99, reports no error event to the host, and only logs the message
    // checked below.
    EXPECT_EQ(driver.call(premiere::imGetSourceVideo, nullptr, &record), 99);
    EXPECT_TRUE(host.errorEvents().empty());
    EXPECT_TRUE(importer_test::loggedSince(
        from,
        "FATAL: Unhandled exception during [imGetSourceVideo] (47): importer object is NULL"));
}
