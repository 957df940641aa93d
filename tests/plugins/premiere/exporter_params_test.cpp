// The exporter's parameters through the module's entry point: declared
// with defaults from the source, named, listed, summarised and reported as
// output settings.

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "exporter_module.h"
#include "support/texts.h"

namespace {

using namespace premiere;
using namespace exporter_test;

// Values as the exporter writes them: the unused bytes zero.
ParamValue intParam(std::int32_t v) {
    // Value-initialising zeroes the whole union, so every byte beyond the member set here is zero.
    // The helpers below do the same, which lets sameBytes compare whole values.
    ParamValue value = ParamValue();
    value.intValue = v;
    return value;
}
ParamValue ticksParam(std::int64_t v) {
    ParamValue value = ParamValue();
    value.timeValue = v;
    return value;
}
ParamValue floatParam(double v) {
    ParamValue value = ParamValue();
    value.floatValue = v;
    return value;
}
ParamValue ratioParam(std::int32_t numerator, std::int32_t denominator) {
    ParamValue value = ParamValue();
    value.ratioValue = {numerator, denominator};
    return value;
}
// By value: the host's records are packed, so their fields are not bound
// to references.
bool sameBytes(ParamValue a, ParamValue b) {
    // memcmp covers all of the union, including the bytes the active member does not use. A value
    // built without zeroing could therefore differ from one the exporter wrote, even when the
    // members match.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Parameters as a preset leaves them in the host.
struct Preset {
    // Four characters and a terminator, passed to multiCharConstant by applyPreset.
    char codec[5];
    std::int32_t width, height;
    ParamRatio aspect;
    std::int64_t ticksPerFrame;
    std::int32_t fieldType, colorSpace;
    double sampleRate;
    std::int32_t channels, sampleType;
};

// Writes each preset field into the fake host under the identifier that the test checks. The
// exporter only reads them on its next selector call.
void applyPreset(fake_host::FakeHost& host, const Preset& preset) {
    host.setParamValue("ADBEVideoCodec", intParam(multiCharConstant(preset.codec)));
    host.setParamValue("ADBEVideoWidth", intParam(preset.width));
    host.setParamValue("ADBEVideoHeight", intParam(preset.height));
    host.setParamValue("ADBEVideoAspect",
                       ratioParam(preset.aspect.numerator, preset.aspect.denominator));
    host.setParamValue("ADBEVideoFPS", ticksParam(preset.ticksPerFrame));
    host.setParamValue("ADBEVideoFieldType", intParam(preset.fieldType));
    host.setParamValue("ColorSpace", intParam(preset.colorSpace));
    host.setParamValue("ADBEAudioRatePerSecond", floatParam(preset.sampleRate));
    host.setParamValue("ADBEAudioNumChannels", intParam(preset.channels));
    host.setParamValue("ADBEAudioSampleType", intParam(preset.sampleType));
}

// Frame rates are given as ticks per frame at this rate. For example, kTicks / 25 is 25 fps and
// kTicks * 1001 / 30000 is 29.97 fps.
constexpr std::int64_t kTicks = fake_host::FakeHost::kTicksPerSecond;

// All presets run against one instance. Each summary call must reflect the host's current values,
// not the ones from the previous case.
TEST_F(Exporter, ParamSummary) {
    struct Case {
        Preset preset;
        const char16_t* video;
        const char16_t* audio;
    };
    // The third case passes field type 7, channel count 9 and sample type 2, and expects "Unknown"
    // texts in the summary rather than an error.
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
    // Zero-initialised, so the head's private data starts out null, as the OutputSettings test
    // sets it by hand before exSelBeginInstance.
    alignas(8) ParamSummaryRecord record{};
    // Only the head is passed to begin the instance. The same record then carries that instance to
    // the summary and end calls.
    ASSERT_EQ(call(host_, exSelBeginInstance, &record.head), 0);
    for (const Case& c : cases) {
        // Tags any failure with the preset's codec text.
        SCOPED_TRACE(c.preset.codec);
        applyPreset(host_, c.preset);
        EXPECT_EQ(call(host_, exSelGetParamSummary, &record), 0);
        EXPECT_EQ(std::u16string(record.videoSummary), c.video);
        EXPECT_EQ(std::u16string(record.audioSummary), c.audio);
    }
    // A codec the tables do not know reaches the guard.
    host_.setParamValue("ADBEVideoCodec", ParamValue{multiCharConstant("ABCD")});
    // 99 is the same result seen in HandlerExceptionReachesTheGuard, where a handler throws.
    EXPECT_EQ(call(host_, exSelGetParamSummary, &record), 99);
    // Ending the instance still returns 0 after the failing summary call.
    EXPECT_EQ(call(host_, exSelEndInstance, &record.head), 0);
}

TEST_F(Exporter, OutputSettings) {
    // The preset's channel parameter of 6 and sample type of 3 are checked below against what the
    // exporter reports.
    applyPreset(host_, {"T8Y2", 720, 486, {10, 11}, kTicks * 1001 / 30000, 2, 1, 44100, 6, 3});
    alignas(8) OutputSettingsRecord record;
    // Filling with 0xAB makes any field the exporter leaves unwritten read as 0xABABABAB.
    // privateData is then reset so that begin instance starts from null.
    std::memset(&record, 0xAB, sizeof record);
    record.head.privateData = nullptr;
    ASSERT_EQ(call(host_, exSelBeginInstance, &record.head), 0);
    // The request fields are set after the fill, asking for both the video and the audio settings.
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
    // The channel type repeats the preset's channel parameter, 6.
    EXPECT_EQ(record.audioChannelType, 6);
    // dataRate is written as 0 here and again in the second query, where nothing is requested.
    EXPECT_EQ(record.dataRate, 0);

    // Only what is asked for.
    std::memset(&record.videoWidth, 0xAB,
                sizeof record - offsetof(OutputSettingsRecord, videoWidth));
    record.exportVideo = 0;
    record.exportAudio = 0;
    ASSERT_EQ(call(host_, exSelQueryOutputSettings, &record), 0);
    // With neither output requested, the video and audio fields keep the fill, while dataRate is
    // still set to 0.
    EXPECT_EQ(record.videoWidth, static_cast<std::int32_t>(0xABABABAB));
    EXPECT_EQ(record.audioChannelType, static_cast<std::int32_t>(0xABABABAB));
    EXPECT_EQ(record.dataRate, 0);
    EXPECT_EQ(call(host_, exSelEndInstance, &record.head), 0);
}

using List = std::vector<std::pair<std::int32_t, std::u16string>>;

// Each test runs inside one exporter instance. It is begun after startup and ended before
// shutdown, and record_'s head carries it between calls.
class ExporterParams : public Exporter {
protected:
    void SetUp() override {
        Exporter::SetUp();
        // The base SetUp must run first, because the instance can only begin after exSelStartup.
        ASSERT_EQ(call(host_, exSelBeginInstance, &record_.head), 0);
    }
    void TearDown() override {
        // Ends the instance before the base class shuts the module down, in the reverse order of
        // SetUp.
        EXPECT_EQ(call(host_, exSelEndInstance, &record_.head), 0);
        Exporter::TearDown();
    }

    // This only changes the host's value. The exporter sees it on its next call, such as
    // changed().
    void set(const std::string& identifier, std::int32_t value) {
        host_.setParamValue(identifier, intParam(value));
    }
    // The user changed `identifier`: the exporter updates what follows it.
    void changed(const char* identifier) {
        // Zeroing first gives the copied identifier a terminator, since memcpy copies none. It
        // also clears the tail of a longer identifier from a previous call.
        std::memset(record_.changedIdentifier, 0, sizeof record_.changedIdentifier);
        std::memcpy(record_.changedIdentifier, identifier, std::strlen(identifier));
        ASSERT_EQ(call(host_, exSelValidateParamChanged, &record_), 0);
    }
    // Reads the int member of the host's current value, which is where the exporter's write-backs
    // land.
    std::int32_t value(const std::string& identifier) {
        return host_.param(identifier).values.value.intValue;
    }

    // Value-initialised, so the head starts zeroed before exSelBeginInstance.
    alignas(8) ParamChangedRecord record_{};
};

// For each codec and field order, checks the colour-space list, its noChoice flag and the
// restriction text that a codec change rebuilds.
TEST_F(ExporterParams, CodecChangeUpdatesTheListsThatFollowIt) {
    struct Case {
        char codec[5];
        std::int32_t fieldType;
        List colorSpaces;
        std::int32_t noChoice;
        const char16_t* restrictions;
    };
    // Every YUV case expects both rows; the RGB case expects an empty list with noChoice set.
    const List kYuv = {{1, u"Rec.601"}, {2, u"Rec.709"}};
    // Restrictions depend on both codec and field type. T8Y2 progressive needs only an even width,
    // while T8Y2 with field type 1 also needs an even height.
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
        // The list is compared as value and label pairs in the host's order.
        EXPECT_EQ(host_.param("ColorSpace").list, c.colorSpaces);
        EXPECT_EQ(host_.param("ColorSpace").values.noChoice, c.noChoice);
        // The stored colour space stays 2 in every case, even when the list is emptied for the RGB
        // codec.
        EXPECT_EQ(value("ColorSpace"), 2);
        EXPECT_EQ(host_.param("FormatRestrictions").list, (List{{0, c.restrictions}}));
    }
    // Nothing changed: nothing is written back.
    const int changes = host_.param("ColorSpace").changes;
    changed("ADBEVideoCodec");
    EXPECT_EQ(host_.param("ColorSpace").changes, changes);
}

// The render-format list follows both the codec and the colour space, and a stored format outside
// the list resets to 0.
TEST_F(ExporterParams, RenderPixelFormats) {
    set("ADBEVideoCodec", multiCharConstant("T8RG"));
    set("ColorSpace", 2);
    set("ADBEVideoFieldType", 0);
    set("RenderPixelFormat", pixelFormatCode("xrgb"));
    changed("ADBEVideoCodec");
    // "Auto" with value 0 heads the list here, followed by the codec's two formats.
    EXPECT_EQ(host_.param("RenderPixelFormat").list,
              (List{{0, u"Auto"},
                    {pixelFormatCode("bgrx"), u"BGRX [8]"},
                    {pixelFormatCode("xrgb"), u"XRGB [8]"}}));
    // xrgb is among the listed rows, so it is kept.
    EXPECT_EQ(value("RenderPixelFormat"), pixelFormatCode("xrgb"));

    // No longer among them: back to automatic.
    set("ADBEVideoCodec", multiCharConstant("T8RA"));
    changed("ADBEVideoCodec");
    // After the switch to T8RA, xrgb is not listed, so the value falls back to 0.
    EXPECT_EQ(value("RenderPixelFormat"), 0);

    // Rec.601 limited leaves the Rec.601 4:4:4:4 row and the RGB layouts
    // the codec converts with that matrix; a value that no longer
    // qualifies becomes 0.
    set("ADBEVideoCodec", multiCharConstant("T8YA"));
    set("ColorSpace", 1);
    set("RenderPixelFormat", pixelFormatCode("VUYA"));
    // A colour-space change also rebuilds the render-format list, not just a codec change.
    changed("ColorSpace");
    EXPECT_EQ(host_.param("RenderPixelFormat").list,
              (List{{0, u"Auto"},
                    {pixelFormatCode("vuya"), u"VUYA 4:4:4:4 [8] Rec.601"},
                    {pixelFormatCode("bgra"), u"BGRA [8]"},
                    {pixelFormatCode("argb"), u"ARGB [8]"}}));
    // pixelFormatCode tells the cases apart: the row offered is "vuya", so the "VUYA" set above
    // does not match and becomes 0.
    EXPECT_EQ(value("RenderPixelFormat"), 0);
    EXPECT_EQ(host_.param("RenderPixelFormat").values.noChoice, 0);
}

// The fixture never built the colour-space or render-format lists. They must stay empty after
// field-type and width changes, which rebuild only the restriction text, if anything.
TEST_F(ExporterParams, OtherChangesTouchOnlyTheirLists) {
    set("ADBEVideoCodec", multiCharConstant("T8Y2"));
    set("ColorSpace", 2);
    set("RenderPixelFormat", 0);
    set("FormatRestrictions", 0);
    set("ADBEVideoFieldType", 1);
    changed("ADBEVideoFieldType");
    // T8Y2 with field type 1 gives the same text as the matching case in the codec-change test.
    EXPECT_EQ(host_.param("FormatRestrictions").list, (List{{0, u"Width mod 2 , Height mod 2"}}));
    EXPECT_TRUE(host_.param("ColorSpace").list.empty());
    EXPECT_TRUE(host_.param("RenderPixelFormat").list.empty());
    // A width change leaves the colour-space list untouched as well.
    changed("ADBEVideoWidth");
    EXPECT_TRUE(host_.param("ColorSpace").list.empty());
}

// The parameters as the host sees them after exSelGenerateDefaultParams
// and exSelPostProcessParams on a new instance, a preset applied between
// the two.
class ExporterDeclaredParams : public ExporterParams {
protected:
    // Stores the source's properties in the host; exSelGenerateDefaultParams reads them for its
    // defaults.
    void setSource(std::int32_t width, std::int32_t height, std::int64_t ticksPerFrame,
                   std::int32_t fieldType, std::int32_t channelType, double sampleRate) {
        // Each property starts from a zeroed value with one member set by the lambda, so its
        // unused bytes are zero.
        const auto property = [this](SourceProperty key, auto assign) {
            SourcePropertyValue value{};
            assign(value);
            host_.setSourceProperty(key, value);
        };
        property(kSourceVideoWidth, [&](SourcePropertyValue& v) { v.intValue = width; });
        property(kSourceVideoHeight, [&](SourcePropertyValue& v) { v.intValue = height; });
        property(kSourceVideoFrameRate,
                 [&](SourcePropertyValue& v) { v.timeValue = ticksPerFrame; });
        property(kSourceVideoFieldType, [&](SourcePropertyValue& v) { v.intValue = fieldType; });
        property(kSourceAudioChannelsType,
                 [&](SourcePropertyValue& v) { v.intValue = channelType; });
        property(kSourceAudioSampleRate,
                 [&](SourcePropertyValue& v) { v.floatValue = sampleRate; });
    }
    // Runs on record_'s head, which is the instance begun by ExporterParams::SetUp.
    void generate() { ASSERT_EQ(call(host_, exSelGenerateDefaultParams, &record_.head), 0); }
    void postProcess() {
        // Built from the current head, so it addresses the same instance; the second member is 0.
        alignas(8) PostProcessParamsRecord record{record_.head, 0};
        ASSERT_EQ(call(host_, exSelPostProcessParams, &record), 0);
    }
};

// The source's size and field type, and the defaults expected from them.
struct SourceCase {
    std::int32_t width, height, fieldType;
    std::int32_t wantWidth, wantHeight, wantFieldType;
};

class ExporterDefaults : public ExporterDeclaredParams,
                         public ::testing::WithParamInterface<SourceCase> {};

// Checks the groups and every declared parameter with its type, flags, default and range, for each
// SourceCase.
TEST_P(ExporterDefaults, GroupsParamsAndDefaults) {
    const SourceCase& source = GetParam();
    setSource(source.width, source.height, kTicks * 1001 / 30000, source.fieldType, 3, 44100);
    generate();
    // One multi-group and parameter version 2 are expected.
    EXPECT_EQ(host_.multiGroups(), 1);
    EXPECT_EQ(host_.paramsVersion(), 2);
    const std::vector<fake_host::FakeHost::Group> groups = host_.groups();
    const char* const kGroups[][3] = {
        {"ADBEVideoTabGroup", "ADBETopParamGroup", "Video tab group"},
        {"ADBEVideoCodecGroup", "ADBEVideoTabGroup", "Video Codec"},
        {"ADBEBasicVideoGroup", "ADBEVideoTabGroup", "Basic Video Settings"},
        {"ADBEAudioTabGroup", "ADBETopParamGroup", "Audio tab group"},
        {"ADBEBasicAudioGroup", "ADBEAudioTabGroup", "Basic Audio Settings"},
    };
    // ASSERT, so the loop below never reads past kGroups.
    ASSERT_EQ(groups.size(), std::size(kGroups));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].identifier, kGroups[i][0]);
        EXPECT_EQ(groups[i].parent, kGroups[i][1]);
        EXPECT_EQ(toUtf8(groups[i].name), kGroups[i][2]);
    }
    struct Expected {
        const char* identifier;
        const char* group;
        std::int32_t type;
        ParamValue value, rangeMin, rangeMax;
    };
    const ParamValue none = ParamValue();
    // Listed in declaration order. The codec, colour space and aspect defaults do not depend on
    // the source. Width, height, field order, frame rate, sample rate and channels come from
    // setSource; for example, channel type 3 becomes the channel default of 3.
    const Expected expected[] = {
        {"ADBEVideoCodec", "ADBEVideoCodecGroup", 2, intParam(multiCharConstant("T8RG")), none,
         none},
        {"ColorSpace", "ADBEVideoCodecGroup", 2, intParam(2), none, none},
        {"RenderPixelFormat", "ADBEVideoCodecGroup", 2, intParam(0), none, none},
        {"FormatRestrictions", "ADBEVideoCodecGroup", 2, intParam(0), none, none},
        {"ADBEVideoWidth", "ADBEBasicVideoGroup", 2, intParam(source.wantWidth), intParam(16),
         intParam(16384)},
        {"ADBEVideoHeight", "ADBEBasicVideoGroup", 2, intParam(source.wantHeight), intParam(16),
         intParam(16384)},
        {"ADBEVideoFPS", "ADBEBasicVideoGroup", 4, ticksParam(kTicks * 1001 / 30000), ticksParam(1),
         ticksParam(kTicks)},
        {"ADBEVideoFieldType", "ADBEBasicVideoGroup", 2, intParam(source.wantFieldType), none,
         none},
        {"ADBEVideoAspect", "ADBEBasicVideoGroup", 11, ratioParam(1, 1), ratioParam(1, 1),
         ratioParam(20, 20)},
        {"ExportLog", "ADBEBasicVideoGroup", 1, intParam(0), none, none},
        {"ADBEAudioRatePerSecond", "ADBEBasicAudioGroup", 3, floatParam(44100), none, none},
        {"ADBEAudioNumChannels", "ADBEBasicAudioGroup", 2, intParam(3), none, none},
        {"ADBEAudioSampleType", "ADBEBasicAudioGroup", 2, intParam(3), none, none},
    };
    const std::vector<std::string> declared = host_.declaredParams();
    // ASSERT, so indexing expected in the loop stays in bounds.
    ASSERT_EQ(declared.size(), std::size(expected));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const Expected& want = expected[i];
        SCOPED_TRACE(want.identifier);
        EXPECT_EQ(declared[i], want.identifier);
        // A copy, so that the packed values are read through a local.
        const fake_host::FakeHost::Param param = host_.param(want.identifier);
        EXPECT_EQ(param.group, want.group);
        EXPECT_EQ(param.type, want.type);
        // No declared parameter carries flags.
        EXPECT_EQ(param.flags, 0);
        // A byte comparison, so an int default must also leave the rest of the union zero, exactly
        // as intParam builds it.
        EXPECT_TRUE(sameBytes(param.values.value, want.value));
        EXPECT_TRUE(sameBytes(param.values.rangeMin, want.rangeMin));
        EXPECT_TRUE(sameBytes(param.values.rangeMax, want.rangeMax));
    }
}

// Each SourceCase runs GroupsParamsAndDefaults once in a fresh fixture, so each case starts a new
// instance.
INSTANTIATE_TEST_SUITE_P(Sources, ExporterDefaults,
                         ::testing::Values(SourceCase{1920, 1080, 2, 1920, 1080, 2},
                                           // No size: 720 x 480; an unknown field
                                           // order: upper field first.
                                           SourceCase{0, 0, 3, 720, 480, 1}));

// Post-processes without a preset in between, then checks the names, descriptions and list rows.
TEST_F(ExporterDeclaredParams, PostProcessNamesAndLists) {
    setSource(1920, 1080, kTicks / 25, 0, 2, 48000);
    generate();
    postProcess();
    const char* const kNames[][2] = {
        {"ADBEVideoCodec", "Codec"},
        {"ColorSpace", "Color space"},
        {"RenderPixelFormat", "Render pixel format"},
        {"FormatRestrictions", "Restrictions"},
        {"ADBEVideoWidth", "Width"},
        {"ADBEVideoHeight", "Height"},
        {"ADBEVideoFPS", "Frame Rate"},
        {"ADBEVideoFieldType", "Field Order"},
        {"ADBEVideoAspect", "Aspect"},
        {"ExportLog", "Write debug log"},
        {"ADBEAudioRatePerSecond", "Sample Rate"},
        {"ADBEAudioNumChannels", "Channels"},
        {"ADBEAudioSampleType", "Sample Size"},
    };
    for (const auto& name : kNames)
        EXPECT_EQ(toUtf8(host_.param(name[0]).name), name[1]) << name[0];
    EXPECT_EQ(toUtf8(host_.param("ADBEVideoCodec").description),
              "The video codec to be used for encode.");
    // rfind with position 0 is a prefix test: the description must start with this text.
    EXPECT_EQ(toUtf8(host_.param("ExportLog").description).rfind("Write a log file next to", 0),
              0u);
    // The 8-bit sub types, the only ones the library compresses into.
    EXPECT_EQ(host_.param("ADBEVideoCodec").list,
              (List{{multiCharConstant("T8RA"), u"Tervolin 8-bit RGBA"},
                    {multiCharConstant("T8RG"), u"Tervolin 8-bit RGB"},
                    {multiCharConstant("T8YA"), u"Tervolin 8-bit YUVA 4:4:4:4"},
                    {multiCharConstant("T8Y4"), u"Tervolin 8-bit YUV 4:4:4"},
                    {multiCharConstant("T8Y2"), u"Tervolin 8-bit YUV 4:2:2"},
                    {multiCharConstant("T8Y0"), u"Tervolin 8-bit YUV 4:2:0"},
                    {multiCharConstant("T8G0"), u"Tervolin 8-bit YUV 4:0:0 greyscale"}}));
    // The default T8RG codec gives the colour space noChoice 1, as in the codec-change test.
    EXPECT_EQ(host_.param("ColorSpace").values.noChoice, 1);
    EXPECT_EQ(host_.param("FormatRestrictions").list, (List{{0, u"None"}}));
    EXPECT_EQ(host_.param("ADBEVideoFieldType").list,
              (List{{0, u"Progressive"}, {1, u"Upper First"}, {2, u"Lower First"}}));
    EXPECT_EQ(
        host_.param("ADBEAudioSampleType").list,
        (List{
            {1, u"8 bit"}, {3, u"16 bit"}, {4, u"24 bit"}, {5, u"32 bit"}, {6, u"32 bit float"}}));
    const fake_host::FakeHost::Param fps = host_.param("ADBEVideoFPS");
    // 11 frame rates, with list and listValues at matching indices. Index 5 is 29.97 and index 10
    // is kTicks / 120, which is 120 fps.
    ASSERT_EQ(fps.list.size(), 11u);
    EXPECT_EQ(fps.list[5].second, u"29.97 (NTSC)");
    EXPECT_EQ(fps.listValues[5].timeValue, kTicks * 1001 / 30000);
    EXPECT_EQ(fps.listValues[10].timeValue, kTicks / 120);
    const fake_host::FakeHost::Param rates = host_.param("ADBEAudioRatePerSecond");
    // 9 sample rates; index 5 is 44100 Hz.
    ASSERT_EQ(rates.list.size(), 9u);
    EXPECT_EQ(rates.list[5].second, u"44100 Hz");
    EXPECT_EQ(rates.listValues[5].floatValue, 44100.0);
    // The source's values are listed: nothing was written back.
    for (const char* identifier :
         {"ADBEVideoCodec", "ADBEVideoFPS", "ADBEVideoFieldType", "ADBEVideoAspect",
          "ADBEAudioRatePerSecond", "ADBEAudioNumChannels", "ADBEAudioSampleType"}) {
        // A count of 0 means post-processing found each default already in its list and wrote
        // nothing back.
        EXPECT_EQ(host_.param(identifier).changes, 0) << identifier;
    }
}

// A preset's values that are no longer offered snap to a listed one.
TEST_F(ExporterDeclaredParams, PresetValuesSnapToTheLists) {
    // Each preset value is written into the host and post-processed on the same instance, then the
    // value that was kept is read back.
    setSource(1920, 1080, kTicks / 25, 0, 2, 48000);
    generate();
    struct Ticks {
        std::int64_t preset, kept;
    };
    // Each row pairs a preset value with the value expected to be kept. For example, 24.20 fps is
    // 1/24.2 ≈ 0.041322 s per frame. That is 0.000344 s from 24 fps and 0.000386 s from 23.976, so
    // it keeps 24.
    const Ticks frameRates[] = {
        {kTicks * 1001 / 30000, kTicks * 1001 / 30000},
        // 24.5 fps lies nearer 25 than 24 in ticks; 23.98 nearest 23.976.
        {kTicks * 10 / 245, kTicks / 25},
        {kTicks * 100 / 2398, kTicks * 1001 / 24000},
        {kTicks * 100 / 2420, kTicks / 24},
        // Hostile values: the nearest end of the list.
        {std::numeric_limits<std::int64_t>::min(), kTicks / 120},
        {std::numeric_limits<std::int64_t>::max(), kTicks / 10},
    };
    for (const Ticks& rate : frameRates) {
        SCOPED_TRACE(rate.preset);
        host_.setParamValue("ADBEVideoFPS", ticksParam(rate.preset));
        postProcess();
        const std::int64_t kept = host_.param("ADBEVideoFPS").values.value.timeValue;
        EXPECT_EQ(kept, rate.kept);
    }

    struct Preset {
        const char* identifier;
        ParamValue preset, kept;
    };
    // Unlike frame rates, these expect the default that generate() declared for this source, not
    // the nearest listed value. For example, 44056 is 44 Hz from 44100 but becomes 48000, and
    // field type 3 becomes the source's 0.
    const Preset presets[] = {
        // A 10-bit codec is not offered.
        {"ADBEVideoCodec", intParam(multiCharConstant("T0RG")),
         intParam(multiCharConstant("T8RG"))},
        {"ADBEVideoCodec", intParam(multiCharConstant("T8Y2")),
         intParam(multiCharConstant("T8Y2"))},
        {"ADBEAudioRatePerSecond", floatParam(44056), floatParam(48000)},
        {"ADBEAudioRatePerSecond", floatParam(22050), floatParam(22050)},
        {"ADBEVideoAspect", ratioParam(2, 2), ratioParam(2, 2)},
        {"ADBEVideoAspect", ratioParam(10, 11), ratioParam(1, 1)},
        {"ADBEVideoAspect", ratioParam(0, 0), ratioParam(1, 1)},
        {"ADBEVideoAspect", ratioParam(std::numeric_limits<std::int32_t>::min(), -1),
         ratioParam(1, 1)},
        {"ADBEVideoFieldType", intParam(3), intParam(0)},
        {"ADBEAudioNumChannels", intParam(6), intParam(2)},
        {"ADBEAudioSampleType", intParam(2), intParam(3)},
    };
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.identifier);
        host_.setParamValue(preset.identifier, preset.preset);
        postProcess();
        const fake_host::FakeHost::Param param = host_.param(preset.identifier);
        EXPECT_TRUE(sameBytes(param.values.value, preset.kept));
        // Each corrected parameter still offers a choice.
        EXPECT_EQ(param.values.noChoice, 0);
    }
    // A YUV codec offers both colour spaces.
    EXPECT_EQ(host_.param("ColorSpace").list.size(), 2u);
    EXPECT_EQ(host_.param("ColorSpace").values.noChoice, 0);
}

// Every offered codec: "Auto" heads the list exactly when two or more rows
// follow it, and a render format that no longer qualifies becomes automatic.
TEST_F(ExporterDeclaredParams, RenderFormatOutsideTheListBecomesAutomatic) {
    // Lists every offered codec, then tries each one with a render format that no codec is
    // compressed from.
    setSource(64, 48, kTicks / 25, 0, 2, 48000);
    generate();
    postProcess();
    for (const auto& codec : host_.param("ADBEVideoCodec").list) {
        SCOPED_TRACE(multiCharText(codec.first));
        set("ADBEVideoCodec", codec.first);
        // A pixel format no 8-bit codec is compressed from.
        set("RenderPixelFormat", pixelFormatCode("BGRA"));
        changed("ADBEVideoCodec");
        const List list = host_.param("RenderPixelFormat").list;
        // ASSERT, so front() is never called on an empty list.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().first == 0, list.size() >= 3);
        EXPECT_EQ(value("RenderPixelFormat"), 0);
        EXPECT_EQ(host_.param("RenderPixelFormat").values.noChoice, 0);
    }
}

TEST_F(ExporterDeclaredParams, HandlerExceptionReachesTheGuard) {
    setSource(64, 48, kTicks / 25, 0, 2, 48000);
    generate();
    // A fresh instance on a host that no longer gives the Time Suite.
    ASSERT_EQ(call(host_, exSelEndInstance, &record_.head), 0);
    ASSERT_EQ(call(host_, exSelBeginInstance, &record_.head), 0);
    host_.withhold(TimeSuite::kName, TimeSuite::kVersion);
    // Counted first, so only the events from this call are compared.
    const std::size_t eventsBefore = host_.errorEvents().size();
    alignas(8) PostProcessParamsRecord record{record_.head, 0};
    EXPECT_EQ(call(host_, exSelPostProcessParams, &record), 99);
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // The last log line must be the guard's FATAL line, and the one before it must not be, so a
    // failure writes a single FATAL line.
    const std::string fatal = lines.back();
    // Another prefix test; the exception's text follows the prefix.
    EXPECT_EQ(fatal.rfind("FATAL: Unhandled exception during [exSelPostProcessParams] (4): ", 0),
              0u)
        << fatal;
    EXPECT_NE(lines[lines.size() - 2].rfind("FATAL", 0), 0u);
    const std::vector<fake_host::ErrorEvent> events = host_.errorEvents();
    // Exactly one error event is raised, and its text is the same as the FATAL log line.
    ASSERT_EQ(events.size(), eventsBefore + 1);
    EXPECT_EQ(events.back().title, u"TervolinExporter: Internal error");
    EXPECT_EQ(toUtf8(events.back().text), fatal);
}

}  // namespace
