// The exporter module as the host drives it: only through xSDKExport, with
// the fake host's suites. The module's log is on (natively through the
// environment, as Windows programs through the registry fixture), so that
// its lines can be checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/plugin_module.h"
#include "host/exporter_records.h"
#include "platform/log_calls.h"
#include "plugins/common/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace premiere;

using EntryPoint = std::int32_t (*)(std::int32_t, StandardParms*, void*, void*);

// The module, loaded once for the program as the host keeps it, with a
// profile folder of the program's own (natively: Windows programs log into
// the prefix's profile).
class Module {
public:
    static Module& instance() {
        static Module module;
        return module;
    }
    EntryPoint xSDKExport = nullptr;

    // The module's log file: the newest in the log folder.
    fs::path logFile() const {
        fs::path newest;
        for (const auto& entry : fs::directory_iterator(logFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("tervolin_pr_exporter_", 0) == 0 &&
                (newest.empty() || entry.path() > newest)) {
                newest = entry.path();
            }
        }
        return newest;
    }
    fs::path logFolder() const { return profile_ / "tervolin" / "adobe"; }

private:
    Module() {
#ifndef _WIN32
        ::setenv("HOME", profileFolder_.path().c_str(), 1);
        ::setenv("TERVOLIN_TEST_USER_VALUES", "Software\\Tervolin\\EnableAdobeLog=01000000", 1);
        profile_ = profileFolder_.path();
#else
        profile_ = fs::path(platform::profileFolder());
#endif
        module_ = std::make_unique<fake_host::PluginModule>(TERVOLIN_EXPORTER_MODULE);
        xSDKExport = module_->entry<EntryPoint>("xSDKExport");
    }

    plugin_test::TempFolder profileFolder_;
    fs::path profile_;
    std::unique_ptr<fake_host::PluginModule> module_;
};

std::int32_t call(fake_host::FakeHost& host, std::int32_t selector, void* record) {
    return Module::instance().xSDKExport(selector, host.standardParms(), record, nullptr);
}

std::vector<std::string> logLines() {
    std::ifstream in(Module::instance().logFile(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // "[stamp] [thread] text": the text.
        const std::size_t text = line.find("] ", line.find("] ") + 2);
        lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
    }
    return lines;
}

// Startup and shutdown around each test, as the host brackets its use.
class Exporter : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&info_, 0xAB, sizeof info_);
        ASSERT_EQ(call(host_, exSelStartup, &info_), exportReturn_ErrNone);
    }
    void TearDown() override { EXPECT_EQ(call(host_, exSelShutdown, nullptr), 0); }

    fake_host::FakeHost host_;
    alignas(8) ExporterInfoRecord info_;
};

TEST_F(Exporter, StartupRecord) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info_);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(call(host_, c.selector, c.record), c.result);
        const std::vector<std::string> lines = logLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], "----------------------");
        EXPECT_EQ(lines.back(), c.closingLine);
    }
    EXPECT_EQ(head.privateData, nullptr);
    EXPECT_EQ(std::u16string(extension.outputFileExtension), u"avi");
}

TEST_F(Exporter, TwoStartupsLeaveOneErrorSuiteHolder) {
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
    ASSERT_EQ(call(host_, exSelBeginInstance, &head), 0);
    ASSERT_NE(head.privateData, nullptr);
    ASSERT_EQ(call(host_, exSelEndInstance, &head), 0);
    EXPECT_EQ(head.privateData, nullptr);
    // The instance acquired nothing it did not need.
    EXPECT_EQ(host_.acquisitions("Premiere Window Suite", 1), 0);
}

TEST_F(Exporter, FailingStartupReachesTheGuard) {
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
    EXPECT_EQ(events[0].text, std::u16string(message.begin(), message.end()));
}

// Parameters as a preset leaves them in the host.
struct Preset {
    char codec[5];
    std::int32_t width, height;
    ParamRatio aspect;
    std::int64_t ticksPerFrame;
    std::int32_t fieldType, colorSpace;
    double sampleRate;
    std::int32_t channels, sampleType;
};

void applyPreset(fake_host::FakeHost& host, const Preset& preset) {
    const auto intValue = [](std::int32_t v) {
        ParamValue value{};
        value.intValue = v;
        return value;
    };
    ParamValue value{};
    host.setParamValue("ADBEVideoCodec", intValue(multiCharConstant(preset.codec)));
    host.setParamValue("ADBEVideoWidth", intValue(preset.width));
    host.setParamValue("ADBEVideoHeight", intValue(preset.height));
    value.ratioValue = preset.aspect;
    host.setParamValue("ADBEVideoAspect", value);
    value.timeValue = preset.ticksPerFrame;
    host.setParamValue("ADBEVideoFPS", value);
    host.setParamValue("ADBEVideoFieldType", intValue(preset.fieldType));
    host.setParamValue("ColorSpace", intValue(preset.colorSpace));
    value.floatValue = preset.sampleRate;
    host.setParamValue("ADBEAudioRatePerSecond", value);
    host.setParamValue("ADBEAudioNumChannels", intValue(preset.channels));
    host.setParamValue("ADBEAudioSampleType", intValue(preset.sampleType));
}

constexpr std::int64_t kTicks = fake_host::FakeHost::kTicksPerSecond;

TEST_F(Exporter, ParamSummary) {
    struct Case {
        Preset preset;
        const char16_t* video;
        const char16_t* audio;
    };
    const Case cases[] = {
        {{"T8RG", 1920, 1080, {1, 1}, kTicks / 25, 0, 2, 48000, 2, 3},
         u"1920x1080 (1.0), 25 fps, Progressive",
         u"48000 Hz, Stereo, 16 bit"},
        {{"T8Y2", 720, 486, {10, 11}, kTicks * 1001 / 30000, 1, 1, 44100, 1, 6},
         u"720x486 (0.90909), 29.97 fps, Upper First, Rec.601",
         u"44100 Hz, Mono, 32 bit float"},
        {{"T8Y0", 64, 48, {2, 1}, kTicks / 24, 7, 2, 8000, 9, 2},
         u"64x48 (2.0), 24 fps, Unknown field type, Rec.709",
         u"8000 Hz, Unknown channel type, Unknown sample type"},
    };
    alignas(8) ParamSummaryRecord record{};
    ASSERT_EQ(call(host_, exSelBeginInstance, &record.head), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset.codec);
        applyPreset(host_, c.preset);
        EXPECT_EQ(call(host_, exSelGetParamSummary, &record), 0);
        EXPECT_EQ(std::u16string(record.videoSummary), c.video);
        EXPECT_EQ(std::u16string(record.audioSummary), c.audio);
    }
    // A codec the tables do not know reaches the guard.
    host_.setParamValue("ADBEVideoCodec", ParamValue{multiCharConstant("ABCD")});
    EXPECT_EQ(call(host_, exSelGetParamSummary, &record), 99);
    EXPECT_EQ(call(host_, exSelEndInstance, &record.head), 0);
}

TEST_F(Exporter, OutputSettings) {
    applyPreset(host_, {"T8Y2", 720, 486, {10, 11}, kTicks * 1001 / 30000, 2, 1, 44100, 6, 3});
    alignas(8) OutputSettingsRecord record;
    std::memset(&record, 0xAB, sizeof record);
    record.head.privateData = nullptr;
    ASSERT_EQ(call(host_, exSelBeginInstance, &record.head), 0);
    record.multiGroupIndex = 0;
    record.exportVideo = 1;
    record.exportAudio = 1;
    ASSERT_EQ(call(host_, exSelQueryOutputSettings, &record), 0);
    EXPECT_EQ(record.videoWidth, 720);
    EXPECT_EQ(record.videoHeight, 486);
    // Packed fields: read through copies, never bound to references.
    const std::int64_t frameRate = record.videoFrameRate;
    const double sampleRate = record.audioSampleRate;
    EXPECT_EQ(frameRate, kTicks * 1001 / 30000);
    EXPECT_EQ(record.videoAspectNumerator, 10);
    EXPECT_EQ(record.videoAspectDenominator, 11);
    EXPECT_EQ(record.videoFieldType, 2);
    EXPECT_EQ(sampleRate, 44100.0);
    EXPECT_EQ(record.audioSampleType, 6);  // float, whatever the parameter says
    EXPECT_EQ(record.audioChannelType, 6);
    EXPECT_EQ(record.dataRate, 0);

    // Only what is asked for.
    std::memset(&record.videoWidth, 0xAB,
                sizeof record - offsetof(OutputSettingsRecord, videoWidth));
    record.exportVideo = 0;
    record.exportAudio = 0;
    ASSERT_EQ(call(host_, exSelQueryOutputSettings, &record), 0);
    EXPECT_EQ(record.videoWidth, static_cast<std::int32_t>(0xABABABAB));
    EXPECT_EQ(record.audioChannelType, static_cast<std::int32_t>(0xABABABAB));
    EXPECT_EQ(record.dataRate, 0);
    EXPECT_EQ(call(host_, exSelEndInstance, &record.head), 0);
}

using List = std::vector<std::pair<std::int32_t, std::u16string>>;

class ExporterParams : public Exporter {
protected:
    void SetUp() override {
        Exporter::SetUp();
        ASSERT_EQ(call(host_, exSelBeginInstance, &record_.head), 0);
    }
    void TearDown() override {
        EXPECT_EQ(call(host_, exSelEndInstance, &record_.head), 0);
        Exporter::TearDown();
    }

    void set(const std::string& identifier, std::int32_t value) {
        ParamValue param{};
        param.intValue = value;
        host_.setParamValue(identifier, param);
    }
    // The user changed `identifier`: the exporter updates what follows it.
    void changed(const char* identifier) {
        std::memset(record_.changedIdentifier, 0, sizeof record_.changedIdentifier);
        std::memcpy(record_.changedIdentifier, identifier, std::strlen(identifier));
        ASSERT_EQ(call(host_, exSelValidateParamChanged, &record_), 0);
    }
    std::int32_t value(const std::string& identifier) {
        return host_.param(identifier).values.value.intValue;
    }

    alignas(8) ParamChangedRecord record_{};
};

TEST_F(ExporterParams, CodecChangeUpdatesTheListsThatFollowIt) {
    struct Case {
        char codec[5];
        std::int32_t fieldType;
        List colorSpaces;
        std::int32_t noChoice;
        const char16_t* restrictions;
    };
    const List kYuv = {{1, u"Rec.601"}, {2, u"Rec.709"}};
    const Case cases[] = {
        {"T8RG", 0, {}, 1, u"None"},
        {"T8Y2", 0, kYuv, 0, u"Width mod 2"},
        {"T8Y2", 1, kYuv, 0, u"Width mod 2 , Height mod 2"},
        {"T8Y0", 0, kYuv, 0, u"Width mod 2 , Height mod 2"},
        {"T8G0", 2, kYuv, 0, u"Height mod 2"},
    };
    set("ColorSpace", 2);
    set("RenderPixelFormat", 0);
    set("FormatRestrictions", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " field type " + std::to_string(c.fieldType));
        set("ADBEVideoCodec", multiCharConstant(c.codec));
        set("ADBEVideoFieldType", c.fieldType);
        changed("ADBEVideoCodec");
        EXPECT_EQ(host_.param("ColorSpace").list, c.colorSpaces);
        EXPECT_EQ(host_.param("ColorSpace").values.noChoice, c.noChoice);
        EXPECT_EQ(value("ColorSpace"), 2);
        EXPECT_EQ(host_.param("FormatRestrictions").list, (List{{0, c.restrictions}}));
    }
    // Nothing changed: nothing is written back.
    const int changes = host_.param("ColorSpace").changes;
    changed("ADBEVideoCodec");
    EXPECT_EQ(host_.param("ColorSpace").changes, changes);
}

TEST_F(ExporterParams, RenderPixelFormats) {
    set("ADBEVideoCodec", multiCharConstant("T8RG"));
    set("ColorSpace", 2);
    set("ADBEVideoFieldType", 0);
    set("RenderPixelFormat", pixelFormatCode("xrgb"));
    changed("ADBEVideoCodec");
    EXPECT_EQ(host_.param("RenderPixelFormat").list,
              (List{{0, u"Auto"},
                    {pixelFormatCode("bgrx"), u"BGRX [8]"},
                    {pixelFormatCode("xrgb"), u"XRGB [8]"}}));
    EXPECT_EQ(value("RenderPixelFormat"), pixelFormatCode("xrgb"));

    // No longer among them: back to automatic.
    set("ADBEVideoCodec", multiCharConstant("T8RA"));
    changed("ADBEVideoCodec");
    EXPECT_EQ(value("RenderPixelFormat"), 0);

    // Rec.601 limited leaves the Rec.601 4:4:4:4 row and the RGB layouts
    // the codec converts with that matrix; a value that no longer
    // qualifies becomes 0.
    set("ADBEVideoCodec", multiCharConstant("T8YA"));
    set("ColorSpace", 1);
    set("RenderPixelFormat", pixelFormatCode("VUYA"));
    changed("ColorSpace");
    EXPECT_EQ(host_.param("RenderPixelFormat").list,
              (List{{0, u"Auto"},
                    {pixelFormatCode("vuya"), u"VUYA 4:4:4:4 [8] Rec.601"},
                    {pixelFormatCode("bgra"), u"BGRA [8]"},
                    {pixelFormatCode("argb"), u"ARGB [8]"}}));
    EXPECT_EQ(value("RenderPixelFormat"), 0);
    EXPECT_EQ(host_.param("RenderPixelFormat").values.noChoice, 0);
}

TEST_F(ExporterParams, OtherChangesTouchOnlyTheirLists) {
    set("ADBEVideoCodec", multiCharConstant("T8Y2"));
    set("ColorSpace", 2);
    set("RenderPixelFormat", 0);
    set("FormatRestrictions", 0);
    set("ADBEVideoFieldType", 1);
    changed("ADBEVideoFieldType");
    EXPECT_EQ(host_.param("FormatRestrictions").list, (List{{0, u"Width mod 2 , Height mod 2"}}));
    EXPECT_TRUE(host_.param("ColorSpace").list.empty());
    EXPECT_TRUE(host_.param("RenderPixelFormat").list.empty());
    changed("ADBEVideoWidth");
    EXPECT_TRUE(host_.param("ColorSpace").list.empty());
}

TEST(ExporterModule, BeginInstanceWithoutBasicSuite) {
    fake_host::FakeHost host;
    StandardParms parms{};
    alignas(8) ExporterInstanceHead head{};
    EXPECT_EQ(Module::instance().xSDKExport(exSelBeginInstance, &parms, &head, nullptr), 7);
    EXPECT_EQ(head.privateData, nullptr);
}

}  // namespace
