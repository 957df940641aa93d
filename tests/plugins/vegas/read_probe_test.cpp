// The read class's probe, by handle and by name, as the host runs it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness/read_host.h"
#include "harness/test_avi.h"
#include "platform/file_calls.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using namespace vegas_harness;

// One probed format and whether the host format it decodes to should say it has alpha.
struct Probe {
    std::int32_t format;
    bool alpha;
};

// Only RGBA and YUV444A are expected to report alpha; every other format decodes to BGRX.
const Probe kFormats[] = {
    {TERVOLIN_COMP_RGB, false},    {TERVOLIN_COMP_RGBA, true},    {TERVOLIN_COMP_YUV444, false},
    {TERVOLIN_COMP_YUV422, false}, {TERVOLIN_COMP_YUV420, false}, {TERVOLIN_COMP_YUV400, false},
    {TERVOLIN_COMP_YUV444A, true},
};

class ReadProbe : public ::testing::Test {
protected:
    void SetUp() override {
        readClass_ = createReadClass();
        ASSERT_NE(readClass_, nullptr);
    }
    void TearDown() override {
        if (readClass_ != nullptr) {
            // The count must reach zero, so any reference a test leaves on the class fails here.
            EXPECT_EQ(readClass_->Release(), 0u);
        }
    }

    // Probes `path` by handle from position 7 with `header`, and checks
    // that the handle is back at 7.
    HRESULT probeHandle(const std::string& path, const std::vector<std::uint8_t>& header) {
        // The second argument asks for read access.
        const platform::FileHandle handle =
            platform::openFile(text::utf8ToUtf16(path), 1 /* read */);
        EXPECT_NE(handle, platform::kInvalidFileHandle);
        // Seven is just a position other than the start, so a probe that reads or seeks through
        // the handle without putting it back shows up in the position check below.
        EXPECT_TRUE(platform::seekFile(handle, 7));
        // With an empty header, data() may be null and the size is 0, so the probe has to judge
        // the file from the handle alone.
        const HRESULT result = readClass_->ProbeHandle(handle, header.data(),
                                                       static_cast<std::int32_t>(header.size()));
        EXPECT_EQ(platform::filePosition(handle), 7) << "the handle moved";
        platform::closeFile(handle);
        return result;
    }

    vegas::ISfReadFileClass* readClass_ = nullptr;
    plugin_test::TempFolder folder_;
};

TEST_F(ReadProbe, EveryFormatProbesAndDecodesToItsHostFormat) {
    for (const Probe& c : kFormats) {
        SCOPED_TRACE(c.format);
        const std::string path = folder_.file("f" + std::to_string(c.format) + ".avi");
        AviRecipe recipe;
        recipe.format = c.format;
        // A false return means this build has no compressor for the format, and the format is
        // skipped rather than failed.
        if (!writeTestAvi(path, recipe, nullptr)) {
            std::printf("skipped: this build cannot compress to format %d\n", c.format);
            continue;
        }
        // An empty header vector makes the probe work from the handle.
        EXPECT_EQ(probeHandle(path, {}), S_OK);
        EXPECT_EQ(readClass_->ProbeName(text::utf8ToUtf16(path).c_str()), S_OK);

        vegas::ISfReadFile* file = openReadFile(readClass_, path);
        ASSERT_NE(file, nullptr);
        vegas::HostStreamFormat format{};
        auto* video = getStream<vegas::ISfReadVideoStream>(file, 0);
        ASSERT_NE(video, nullptr);
        ASSERT_EQ(video->GetOutputFormat(&format), S_OK);
        // Whatever the file holds, the decoded output is 32-bit BI_RGB; hasAlpha alone tells BGRA
        // from BGRX.
        EXPECT_EQ(format.format.video.biCompression, 0u);  // BI_RGB: BGRX or BGRA
        EXPECT_EQ(format.format.video.biBitCount, 32);
        EXPECT_EQ(format.hasAlpha, c.alpha ? 1 : 0);
        // The default recipe is 64 by 48 pixels at 4 bytes each, so 12288 bytes.
        EXPECT_EQ(format.format.video.biSizeImage, 64u * 48 * 4);
        video->Release();
        // The stream is released first, so the file's own release must drop its count to zero.
        EXPECT_EQ(file->Release(), 0u);
    }
}

TEST_F(ReadProbe, RefusalsLeaveTheHandleWhereItWas) {
    const std::string avi = folder_.file("ok.avi");
    ASSERT_TRUE(writeTestAvi(avi, AviRecipe{}, nullptr));
    const std::string other = folder_.file("other.bin");
    {
        std::FILE* f = std::fopen(other.c_str(), "wb");
        std::fputs("not a RIFF file at all, just text", f);
        std::fclose(f);
    }
    auto bytes = [](const char* text, std::size_t count) {
        return std::vector<std::uint8_t>(text, text + count);
    };
    // Each case pairs a file with the header bytes the host would pass, which for the AVI are its
    // real first bytes or altered copies of them.
    const struct {
        const char* what;
        // A reference is enough because avi and other outlive the cases array.
        const std::string& path;
        std::vector<std::uint8_t> header;
        HRESULT expected;
    } cases[] = {
        {"an AVI with its 12 header bytes", avi, bytes("RIFF\x10\0\0\0AVI ", 12), S_OK},
        {"form 'AVIX' in 12 header bytes", avi, bytes("RIFF\x10\0\0\0AVIX", 12), E_FAIL},
        {"form 'WAVE' in 12 header bytes", avi, bytes("RIFF\x10\0\0\0WAVE", 12), E_FAIL},
        {"8 header bytes of a non-RIFF file: parsed, refused", other, bytes("not a RI", 8), E_FAIL},
        {"8 header bytes of an AVI", avi, bytes("RIFF\x10\0\0\0", 8), S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // probeHandle also checks that every refusal left the handle at 7.
        EXPECT_EQ(probeHandle(c.path, c.header), c.expected);
    }
    // A path that does not exist is refused with E_FAIL like any other non-AVI.
    EXPECT_EQ(readClass_->ProbeName(text::utf8ToUtf16(folder_.file("missing.avi")).c_str()),
              E_FAIL);
    EXPECT_EQ(readClass_->ProbeName(text::utf8ToUtf16(other).c_str()), E_FAIL);
}

TEST_F(ReadProbe, ClassSlots) {
    std::int32_t value = 0;
    // Before SetHostValue is called, the value reads as -1.
    EXPECT_EQ(readClass_->GetHostValue(&value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(readClass_->SetHostValue(42), S_OK);
    EXPECT_EQ(readClass_->GetHostValue(&value), S_OK);
    EXPECT_EQ(value, 42);
    CLSID id{};
    EXPECT_EQ(readClass_->GetReportedClassId(&id), S_OK);
    EXPECT_TRUE(id == vegas::kReadFileClassReportedId);
    EXPECT_EQ(readClass_->GetValue8(&value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(readClass_->GetValue9(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(readClass_->GetHostValue(nullptr), E_INVALIDARG);
    EXPECT_EQ(readClass_->GetValue8(nullptr), E_INVALIDARG);
    EXPECT_EQ(readClass_->GetReportedClassId(nullptr), E_INVALIDARG);
    EXPECT_EQ(readClass_->Unused14(), E_NOTIMPL);
    EXPECT_EQ(readClass_->Prepare16(), S_OK);
    EXPECT_EQ(readClass_->Unused18(), E_NOTIMPL);

    // Id 4 yields the file pattern and id 10 yields no string, and the call still succeeds.
    const std::int32_t ids[] = {4, 10};
    BSTR strings[2] = {};
    EXPECT_EQ(readClass_->GetInfoStrings(ids, 2, strings), S_OK);
    EXPECT_EQ(std::u16string(platform::bStringText(strings[0])), u"*.avi");
    EXPECT_EQ(strings[1], nullptr);
    // The caller owns the returned BSTR and must free it.
    SysFreeString(strings[0]);

    // The host object: one reference held, released with the class.
    void* otherClass = nullptr;
    // The new class starts with the one reference this test holds.
    vegas::ISfReadFileClass* host = createReadClass();
    EXPECT_EQ(readClass_->SetHostObject(host), S_OK);
    EXPECT_EQ(readClass_->SetHostObject(host), S_OK);  // the same: no second reference
    // Creation, the single reference the class took, and this AddRef make three, which proves the
    // repeated SetHostObject added nothing.
    EXPECT_EQ(host->AddRef(), 3u);
    EXPECT_EQ(host->Release(), 2u);
    EXPECT_EQ(readClass_->QueryHostObject(&otherClass), E_NOINTERFACE);
    EXPECT_EQ(readClass_->QueryHostObject(nullptr), E_INVALIDARG);
    // The one reference left is the class's, dropped when TearDown releases readClass_.
    EXPECT_EQ(host->Release(), 1u);

    void* file = nullptr;
    EXPECT_EQ(readClass_->CreateReadFile(nullptr), E_INVALIDARG);
    // The new read file is unopened, so IsOpen answers S_FALSE and one release frees it.
    EXPECT_EQ(readClass_->CreateReadFile(&file), S_OK);
    auto* readFile = static_cast<vegas::ISfReadFile*>(file);
    EXPECT_EQ(readFile->IsOpen(), S_FALSE);
    EXPECT_EQ(readFile->Release(), 0u);
    EXPECT_EQ(readClass_->About(nullptr), S_OK);
}

}  // namespace
