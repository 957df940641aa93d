// The exporter module's entry point: the startup record, the selectors'
// results, the instance and the guard.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exporter_module.h"

namespace {

using namespace premiere;
using namespace exporter_test;

TEST_F(Exporter, StartupRecord) {
    // The record is checked byte by byte at fixed offsets, so the test does not depend on how the
    // struct declares its fields.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info_);
    // Reads UTF-16 units one at a time, through memcpy since the offsets need not be aligned,
    // until a zero unit.
    const auto u16At = [bytes](std::size_t offset) {
        std::u16string text;
        for (char16_t unit; std::memcpy(&unit, bytes + offset + 2 * text.size(), 2), unit != 0;)
            text.push_back(unit);
        return text;
    };
    const auto i32At = [bytes](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    EXPECT_EQ(i32At(4), 0x41564956);  // 'AVIV'
    EXPECT_EQ(u16At(8), u"Tervolin AVI");
    EXPECT_EQ(u16At(520), u"avi");
    EXPECT_EQ(i32At(1032), 0x5452564E);  // 'TRVN'
    // Offsets 1036 to 1044 must read 0 and 1048 to 1056 must read 1.
    for (std::size_t offset : {1036, 1040, 1044})
        EXPECT_EQ(i32At(offset), 0) << offset;
    for (std::size_t offset : {1048, 1052, 1056})
        EXPECT_EQ(i32At(offset), 1) << offset;
    EXPECT_EQ(i32At(1068), 6);
    // Untouched: before the file type, behind the texts, between the flags
    // and the version, and behind the record's last field.
    for (std::size_t offset : {0, 3, 8 + 2 * 13, 519, 520 + 2 * 4, 1031, 1060, 1067}) {
        EXPECT_EQ(bytes[offset], 0xAB) << offset;
    }
    // The Error Suite is held from startup to shutdown; the Image Processing
    // Suite only while the tables are built and dumped.
    EXPECT_EQ(host_.acquisitions(ErrorSuite::kName, 3), 1);
    EXPECT_EQ(host_.releases(ImageProcessingSuite::kName, 2), 2);
}

// Records are zeroed and aligned on the stack; head has no private data, so selectors that need an
// instance find none.
TEST_F(Exporter, SelectorResults) {
    alignas(8) ExporterInstanceHead head{};
    alignas(8) ExportFileExtensionRecord extension{};
    struct Case {
        std::int32_t selector;
        void* record;
        std::int32_t result;
        const char* closingLine;
    };
    const Case cases[] = {
        {exSelQueryOutputFileList, &head, -100, "    [exportReturn_Unsupported] (-100)"},
        {exSelQueryStillSequence, &head, -100, "    [exportReturn_Unsupported] (-100)"},
        {15, &head, -100, "    [exportReturn_Unsupported] (-100)"},
        {exSelEndInstance, &head, 0, "    [exportReturn_ErrNone] (0)"},
        {exSelParamButton, &head, 0, "    [exportReturn_ErrNone] (0)"},
        {exSelValidateOutputSettings, &head, 0, "    [exportReturn_ErrNone] (0)"},
        {exSelQueryExportFileExtension, &extension, 0, "    [exportReturn_ErrNone] (0)"},
        // Selectors that work on the instance, without one.
        {exSelGenerateDefaultParams, &head, 6, "    [exportReturn_ErrOther] (6)"},
        {exSelGetParamSummary, &head, 6, "    [exportReturn_ErrOther] (6)"},
        {exSelQueryOutputSettings, &head, 6, "    [exportReturn_ErrOther] (6)"},
        {exSelValidateParamChanged, &head, 6, "    [exportReturn_ErrOther] (6)"},
        {exSelExport, &head, 6, "    [exportReturn_ErrOther] (6)"},
    };
    // Each call must end its log section: a separator third from last and the result line last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(call(host_, c.selector, c.record), c.result);
        const std::vector<std::string> lines = logLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], "----------------------");
        EXPECT_EQ(lines.back(), c.closingLine);
    }
    // None of these selectors may create an instance.
    EXPECT_EQ(head.privateData, nullptr);
    EXPECT_EQ(std::u16string(extension.outputFileExtension), u"avi");
}

TEST_F(Exporter, TwoStartupsLeaveOneErrorSuiteHolder) {
    // The fixture has already started once; the second startup acquires the Error Suite again and
    // releases the earlier holder, leaving one.
    ASSERT_EQ(call(host_, exSelStartup, &info_), 0);
    EXPECT_EQ(host_.acquisitions(ErrorSuite::kName, 3), 2);
    EXPECT_EQ(host_.releases(ErrorSuite::kName, 3), 1);
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Releasing suite: r: 0, v: 3, n: 'Premiere Error Suite'"),
              lines.end());
}

TEST_F(Exporter, BeginAndEndInstance) {
    alignas(8) ExporterInstanceHead head{};
    // BeginInstance stores the instance in privateData and EndInstance clears it again.
    ASSERT_EQ(call(host_, exSelBeginInstance, &head), 0);
    ASSERT_NE(head.privateData, nullptr);
    ASSERT_EQ(call(host_, exSelEndInstance, &head), 0);
    EXPECT_EQ(head.privateData, nullptr);
    // The instance acquired nothing it did not need.
    EXPECT_EQ(host_.acquisitions("Premiere Window Suite", 1), 0);
}

TEST_F(Exporter, FailingStartupReachesTheGuard) {
    // Without the Image Processing Suite the startup throws; the guard turns that into result 99,
    // a FATAL log line and one error event.
    host_.withhold(ImageProcessingSuite::kName, 2);
    alignas(8) ExporterInfoRecord info{};
    EXPECT_EQ(call(host_, exSelStartup, &info), 99);
    const std::string message =
        "FATAL: Unhandled exception during [exSelStartup] (0): Could not acquire suite: 'Premiere "
        "Image Processing Suite', ver: 2";
    EXPECT_EQ(logLines().back(), message);
    const std::vector<fake_host::ErrorEvent> events = host_.errorEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 3u);
    EXPECT_EQ(events[0].title, u"TervolinExporter: Internal error");
    // The message is ASCII, so widening each char to one UTF-16 unit gives the event's text.
    EXPECT_EQ(events[0].text, std::u16string(message.begin(), message.end()));
}

// Standard parameters that lead to no basic suite: the tables cannot be
// built, and the guard answers.
TEST(ExporterModule, StartupWithoutBasicSuite) {
    // Zeroed parameters give no basic suite, so startup fails as above, while shutdown still
    // returns 0.
    StandardParms parms{};
    alignas(8) ExporterInfoRecord info{};
    EXPECT_EQ(xSDKExport()(exSelStartup, &parms, &info, nullptr), 99);
    EXPECT_EQ(logLines().back(),
              "FATAL: Unhandled exception during [exSelStartup] (0): Could not acquire suite: "
              "'Premiere Image Processing Suite', ver: 2");
    EXPECT_EQ(xSDKExport()(exSelShutdown, &parms, nullptr, nullptr), 0);
}

TEST(ExporterModule, BeginInstanceWithoutBasicSuite) {
    fake_host::FakeHost host;
    StandardParms parms{};
    alignas(8) ExporterInstanceHead head{};
    // Without a basic suite no instance is made: result 7 and privateData stays null.
    EXPECT_EQ(xSDKExport()(exSelBeginInstance, &parms, &head, nullptr), 7);
    EXPECT_EQ(head.privateData, nullptr);
}

}  // namespace
