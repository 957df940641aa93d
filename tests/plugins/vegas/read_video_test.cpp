// The video read stream: frames decoded into host tokens, the failures a
// request can meet, repeated frames, lifetimes and threads.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "harness/host_records.h"
#include "harness/host_token.h"
#include "harness/read_host.h"
#include "harness/test_avi.h"
#include "host/result_codes.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using namespace vegas_harness;
using Mode = HostToken::Mode;

// All seven formats, the same set as in the probe test.
const std::int32_t kFormats[] = {
    TERVOLIN_COMP_RGB,    TERVOLIN_COMP_RGBA,   TERVOLIN_COMP_YUV444,  TERVOLIN_COMP_YUV422,
    TERVOLIN_COMP_YUV420, TERVOLIN_COMP_YUV400, TERVOLIN_COMP_YUV444A,
};

// Only for RGB sources is the decoded frame expected to equal the source pixels; the other formats
// are compared with decodeDirect of the stored chunk.
bool isRgb(std::int32_t format) {
    return format == TERVOLIN_COMP_RGB || format == TERVOLIN_COMP_RGBA;
}

class ReadVideo : public ::testing::Test {
protected:
    void SetUp() override { readClass_ = createReadClass(); }
    void TearDown() override {
        // The count is not checked here, unlike close(), so a test may have already dropped the
        // class and set readClass_ to null.
        if (readClass_ != nullptr) readClass_->Release();
    }

    // A file of `recipe` and its video stream; false when this build cannot
    // write the format.
    bool open(const AviRecipe& recipe, const std::string& name = "v.avi") {
        path_ = folder_.file(name);
        // writeTestAvi fills avi_ with the frames, pixels and chunks the tests compare against.
        if (!writeTestAvi(path_, recipe, &avi_)) return false;
        file_ = openReadFile(readClass_, path_);
        EXPECT_NE(file_, nullptr);
        if (file_ == nullptr) return false;
        video_ = getStream<vegas::ISfReadVideoStream>(file_, 0);
        EXPECT_NE(video_, nullptr);
        return video_ != nullptr;
    }
    // The stream is released before the file, so the file's release must be the last one and reach
    // zero.
    void close() {
        if (video_ != nullptr) video_->Release();
        if (file_ != nullptr) {
            EXPECT_EQ(file_->Release(), 0u);
        }
        video_ = nullptr;
        file_ = nullptr;
    }

    // ReadFrame gets null for its second argument and a zeroed record that is thrown away;
    // dataSize is reported only when a pointer is given.
    HRESULT read(vegas::ISfReadVideoStream* video, std::int64_t frame, HostToken& token,
                 std::int64_t* dataSize = nullptr) {
        vegas::HostFrameRecord record{};
        return video->ReadFrame(frame, nullptr, token.token(), &record, dataSize);
    }

    vegas::ISfReadFileClass* readClass_ = nullptr;
    plugin_test::TempFolder folder_;
    std::string path_;
    TestAvi avi_;
    vegas::ISfReadFile* file_ = nullptr;
    vegas::ISfReadVideoStream* video_ = nullptr;
};

TEST_F(ReadVideo, EveryFrameOfEveryFormatDecodes) {
    for (const std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        AviRecipe recipe;
        recipe.format = format;
        recipe.width = 62;  // odd multiple of 2: every subsampling fits, rows not 16-aligned
        recipe.height = 30;
        if (!open(recipe)) {
            std::printf("skipped: this build cannot compress to format %d\n", format);
            continue;
        }
        std::int64_t frames = 0;
        ASSERT_EQ(video_->GetFrameCount(&frames), S_OK);
        // The default recipe writes three frames.
        ASSERT_EQ(frames, 3);
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            const std::vector<std::uint8_t> expected =
                isRgb(format) ? avi_.pixels[frame] : decodeDirect(avi_, recipe, avi_.chunks[frame]);
            // Each frame is read into both a direct token and a private-copy token, and both must
            // end up with the same bytes.
            for (const Mode mode : {Mode::direct, Mode::privateCopy}) {
                HostToken token(mode, avi_.frameBytes);
                std::int64_t dataSize = 0;
                ASSERT_EQ(read(video_, frame, token, &dataSize), S_OK) << "frame " << frame;
                // The reported size is the whole 32-bit frame, not the compressed chunk.
                EXPECT_EQ(dataSize, static_cast<std::int64_t>(avi_.frameBytes));
                EXPECT_TRUE(token.memory() == expected) << "frame " << frame;
                if (mode == Mode::privateCopy) {
                    // A private-copy token must be released exactly once, after the copy.
                    EXPECT_EQ(token.releases(), 1);
                }
            }
        }
        close();
    }
}

TEST_F(ReadVideo, FrameRecordAndSlots) {
    ASSERT_TRUE(open(AviRecipe{}));
    // The 208-byte frame record from its offset table: frame 0, 1.0 at
    // 16, the frame's bytes 24, 1 at 28, bytes 24 to 87 of the output
    // format at 32, its BITMAPINFOHEADER (BGRX, BI_RGB) at 96, the plane
    // layout at 136 (one plane: pitch 256, no further planes).
    vegas::HostStreamFormat output{};
    ASSERT_EQ(video_->GetOutputFormat(&output), S_OK);
    const auto* outputBytes = reinterpret_cast<const std::uint8_t*>(&output);
    Bytes expected(208, 0);
    // Offset 0 holds the frame number that was asked for, here -5, which GetFrameRecord accepts.
    putAt(expected.data(), 0, std::int64_t{-5});
    putAt(expected.data(), 16, 1.0);
    putAt(expected.data(), 24, std::int32_t{64 * 48 * 4});
    putAt(expected.data(), 28, std::int32_t{1});
    // Record bytes 32 to 95 are output-format bytes 24 to 87.
    std::memcpy(expected.data() + 32, outputBytes + 24, 64);
    putBitmapHeader(expected.data(), 96, 64, 48, 32, 0, 64 * 48 * 4);
    putAt(expected.data(), 96, std::uint32_t{40 + 32});  // the file's, with its stream header
    putAt(expected.data(), 136, std::int32_t{64 * 4});
    // The output format's bitmap header sits at its offset 88, and it must match what the record
    // holds at 96.
    EXPECT_EQ(Bytes(outputBytes + 88, outputBytes + 128),
              Bytes(expected.begin() + 96, expected.begin() + 136));
    vegas::HostFrameRecord record;
    // Filling the record with 0xEE makes any byte the call leaves unwritten show up as a mismatch.
    std::memset(&record, 0xEE, sizeof record);
    ASSERT_EQ(video_->GetFrameRecord(-5, nullptr, &record), S_OK);
    const auto* recordBytes = reinterpret_cast<const std::uint8_t*>(&record);
    EXPECT_EQ(Bytes(recordBytes, recordBytes + 208), expected);

    vegas::HostStreamFormat fileFormat{};
    ASSERT_EQ(video_->GetFileFormat(&fileFormat), S_OK);
    // The file format keeps the stored compression code, while the output format is BI_RGB.
    EXPECT_EQ(std::memcmp(&fileFormat.format.video.biCompression, "T8RG", 4), 0);
    std::int32_t kind = 0, index = -1, index2 = -1;
    // The call answers E_NOTIMPL and still fills all three outputs.
    EXPECT_EQ(video_->GetStreamType(&kind, &index, &index2), E_NOTIMPL);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(index2, 0);
    double value = 0;
    EXPECT_EQ(video_->GetFrameRate(&value), S_OK);
    // Default recipe timing: 25 frames per second, and a value of 1.0 from GetValue21.
    EXPECT_EQ(value, 25.0);
    EXPECT_EQ(video_->GetValue21(&value), S_OK);
    EXPECT_EQ(value, 1.0);
    std::int64_t length = 0;
    EXPECT_EQ(video_->GetStreamLength(&length), S_OK);
    EXPECT_EQ(length, 1200000);
    std::int32_t bytes = 0;
    EXPECT_EQ(video_->GetFrameBytes(&bytes), S_OK);
    // Frame bytes match the decoded size, 64 × 48 × 4.
    EXPECT_EQ(bytes, 64 * 48 * 4);
    EXPECT_EQ(video_->GetFrameCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(video_->GetFrameRecord(0, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(video_->Unused19(), E_NOTIMPL);

    void* same = nullptr;
    EXPECT_EQ(video_->QueryInterface(vegas::kIidReadStream, &same), S_OK);
    // The extra reference from a successful query has to be released.
    static_cast<IUnknown*>(same)->Release();
    EXPECT_EQ(video_->QueryInterface(vegas::kIidReadAudioStream, &same), E_NOINTERFACE);
    // A failed query clears the out pointer.
    EXPECT_EQ(same, nullptr);
    // A null out pointer is accepted with S_OK for the stream's own interface.
    EXPECT_EQ(video_->QueryInterface(vegas::kIidReadVideoStream, nullptr), S_OK);
    close();
}

TEST_F(ReadVideo, FailedRequestsDisposeAndLeaveTheTokenAlone) {
    ASSERT_TRUE(open(AviRecipe{}));
    const struct {
        const char* what;
        std::int64_t frame;
        std::size_t tokenBytes;
        Mode mode;
    } cases[] = {
        {"frame frameCount", 3, avi_.frameBytes, Mode::privateCopy},
        {"frame -1", -1, avi_.frameBytes, Mode::privateCopy},
        {"a token one byte short (copy)", 0, avi_.frameBytes - 1, Mode::privateCopy},
        {"a token one byte short (direct)", 0, avi_.frameBytes - 1, Mode::direct},
        {"an unmappable token", 0, avi_.frameBytes, Mode::unmappable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostToken token(c.mode, c.tokenBytes);
        // Every failure is E_FAIL, whatever the cause.
        EXPECT_EQ(read(video_, c.frame, token), E_FAIL);
        // The token's bytes must still be the all-0xA5 pattern it holds before the read, so a
        // failed request writes nothing into it.
        EXPECT_TRUE(token.memory() == std::vector<std::uint8_t>(c.tokenBytes, 0xA5));
        if (c.mode == Mode::privateCopy) {
            EXPECT_EQ(token.releases(), 1);
        }
    }
    // With no token and no record, the request is refused as invalid.
    EXPECT_EQ(video_->ReadFrame(0, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    HostToken refused(Mode::privateCopy, avi_.frameBytes);
    // Even a request refused for its missing record releases the token it was handed, exactly
    // once.
    EXPECT_EQ(video_->ReadFrame(0, nullptr, refused.token(), nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(refused.releases(), 1);
    // The stream serves the next request.
    HostToken token(Mode::direct, avi_.frameBytes);
    // Frame 2 of the default file is RGB, so the result is compared with the source pixels.
    EXPECT_EQ(read(video_, 2, token), S_OK);
    EXPECT_TRUE(token.memory() == avi_.pixels[2]);
    close();
}

TEST_F(ReadVideo, RepeatedFramesShowTheirPicture) {
    const struct {
        std::vector<bool> pictures;
        // false marks a frame that has no picture of its own; such a frame shows the last picture
        // before it, or the first one after it when none came before, as the second layout shows.
        std::vector<int> shown;  // per frame, the picture expected; -1: E_FAIL
    } layouts[] = {
        {{true, false, true, false}, {0, 0, 2, 2}},
        {{false, false, true}, {2, 2, 2}},
        {{false, false}, {-1, -1}},
    };
    for (const auto& layout : layouts) {
        AviRecipe recipe;
        recipe.pictures = layout.pictures;
        ASSERT_TRUE(open(recipe));
        for (std::size_t frame = 0; frame < layout.shown.size(); ++frame) {
            SCOPED_TRACE(frame);
            HostToken token(Mode::privateCopy, avi_.frameBytes);
            const int shown = layout.shown[frame];
            EXPECT_EQ(read(video_, static_cast<std::int64_t>(frame), token),
                      shown < 0 ? E_FAIL : S_OK);
            if (shown >= 0) {
                EXPECT_TRUE(token.memory() == avi_.pixels[shown]);
            }
            // The token is released once whether the read succeeded or failed.
            EXPECT_EQ(token.releases(), 1);
        }
        close();
    }
}

TEST_F(ReadVideo, StreamsOutliveReopensAndTheirFile) {
    ASSERT_TRUE(open(AviRecipe{}));
    // A copy, because open() is not called again and avi_ is not overwritten.
    const TestAvi first = avi_;
    // Another file of the same kinds, other pictures.
    AviRecipe other;
    // Four frames, one more than the first file has, so reading frame 3 can only succeed on the
    // new file.
    other.pictures = {true, true, true, true};
    TestAvi second;
    const std::string secondPath = folder_.file("second.avi");
    ASSERT_TRUE(writeTestAvi(secondPath, other, &second));

    // The stream the host keeps from before the reopen.
    auto* kept = video_;
    // The extra reference keeps the stream alive across the reopen and after the file object goes.
    kept->AddRef();
    ASSERT_EQ(file_->SetPath(text::utf8ToUtf16(secondPath).c_str()), S_OK);
    ASSERT_EQ(file_->Open(), S_OK);
    // Both files use the default size, so first.frameBytes fits frames of the second file too.
    HostToken token(Mode::direct, first.frameBytes);
    // The stream was reopened on the new file with its wrapper.
    ASSERT_EQ(read(kept, 3, token), S_OK);
    EXPECT_TRUE(token.memory() == second.pixels[3]);

    // The file object goes; the stream reads on and answers without a file.
    close();
    ASSERT_EQ(read(kept, 1, token), S_OK);
    EXPECT_TRUE(token.memory() == second.pixels[1]);
    // out starts non-null so that the call clearing it can be seen.
    void* out = &out;
    EXPECT_EQ(kept->GetFile(&out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // Asking for the file class without a file answers E_UNEXPECTED, while asking for the file
    // answered E_FAIL.
    EXPECT_EQ(kept->GetFileClass(&out), E_UNEXPECTED);
    // kept held the last reference.
    EXPECT_EQ(kept->Release(), 0u);
}

TEST_F(ReadVideo, FileObjectOutlivesItsClass) {
    ASSERT_TRUE(open(AviRecipe{}));
    // From here the class lives only through references held by the file and stream objects.
    readClass_->Release();
    readClass_ = nullptr;
    void* fileClass = nullptr;
    ASSERT_EQ(file_->GetFileClass(&fileClass), S_OK);
    ASSERT_EQ(video_->GetFileClass(&fileClass), S_OK);
    // Each GetFileClass added a reference, and after dropping both, one reference remains, held on
    // the file's side.
    EXPECT_EQ(static_cast<IUnknown*>(fileClass)->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(fileClass)->Release(), 1u);
    HostToken token(Mode::direct, avi_.frameBytes);
    EXPECT_EQ(read(video_, 0, token), S_OK);
    close();
}

TEST_F(ReadVideo, ThreadsOnOneStreamAndTwoFilesAtOnce) {
    ASSERT_TRUE(open(AviRecipe{}, "one.avi"));
    vegas::ISfReadFile* otherFile = nullptr;
    TestAvi otherAvi;
    AviRecipe otherRecipe;
    otherRecipe.format = TERVOLIN_COMP_RGBA;
    const std::string otherPath = folder_.file("two.avi");
    ASSERT_TRUE(writeTestAvi(otherPath, otherRecipe, &otherAvi));
    otherFile = openReadFile(readClass_, otherPath);
    ASSERT_NE(otherFile, nullptr);
    auto* otherVideo = getStream<vegas::ISfReadVideoStream>(otherFile, 0);
    ASSERT_NE(otherVideo, nullptr);

    // Each thread reads all three frames four times and counts its own failures in a separate int,
    // so the threads share no counter.
    auto reader = [this](vegas::ISfReadVideoStream* video, const TestAvi& avi, int* failures) {
        for (int round = 0; round < 4; ++round) {
            for (std::int64_t frame = 0; frame < 3; ++frame) {
                HostToken token(Mode::privateCopy, avi.frameBytes);
                if (read(video, frame, token) != S_OK || token.memory() != avi.pixels[frame]) {
                    ++*failures;
                }
            }
        }
    };
    int failures[3] = {};
    // std::cref hands the thread a reference to the TestAvi instead of a copy; threads a and b
    // share one stream.
    std::thread a(reader, video_, std::cref(avi_), &failures[0]);
    std::thread b(reader, video_, std::cref(avi_), &failures[1]);
    // Thread c reads an RGBA file at the same time through a second file object from the same
    // class.
    std::thread c(reader, otherVideo, std::cref(otherAvi), &failures[2]);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures[0] + failures[1] + failures[2], 0);
    otherVideo->Release();
    EXPECT_EQ(otherFile->Release(), 0u);
    close();
}

}  // namespace
