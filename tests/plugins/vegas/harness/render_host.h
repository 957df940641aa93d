#pragma once
// The host's side of rendering: a video render stream serving synthetic
// bottom-up BGRX/BGRA frames, an audio stream serving samples of any host
// audio format, and a progress object, each counting what the plug-in asked
// and able to fail any call on demand. The records handed to the plug-in
// are written byte by byte from the host's offset tables.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "harness/host_records.h"
#include "harness/host_token.h"
#include "host/render_interfaces.h"

namespace vegas_harness {

// What the host answers when the user cancels (E_ABORT).
constexpr HRESULT kUserCancel = static_cast<HRESULT>(0x80004004u);

// Reference counting for the host's objects; the test owns one reference
// and checks the count at the end.
template <class Interface>
class HostObject : public Interface {
public:
    HostObject() = default;
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override { return --count_; }
    ULONG references() const { return count_; }

protected:
    HRESULT answer(REFIID iid, REFIID own, void** result) {
        if (result == nullptr) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == own)) {
            *result = nullptr;
            return E_NOINTERFACE;
        }
        *result = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> count_{1};
};

// Slots 3 to 10 of both host streams, which the render does not call.
template <class Interface>
class HostStream : public HostObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE GetFileClass(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFile(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCaps(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamType(std::int32_t*, std::int32_t*, std::int32_t*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetStreamLength(std::int64_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamStart(std::int64_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOwnerThread(std::int32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
};

struct VideoRecipe {
    std::int32_t width = 64;
    std::int32_t height = 48;
    bool alpha = false;  // BGRA, else BGRX with X = 255
    std::int64_t frames = 3;
    double rate = 25.0;
    std::int32_t fieldOrder = 0;
    HostToken::Mode tokenMode = HostToken::Mode::direct;
    // Added to the row pitch the frame record reports (a layout that does
    // not fit the frame when positive).
    std::int32_t extraPitch = 0;
    // When not empty, every frame is this picture (rows bottom-up);
    // otherwise frames of natural content, eight different ones in turn.
    std::vector<std::uint8_t> picture;
};

// A failure the host returns from one call.
struct HostFailure {
    enum Call { none, frameCount, videoFormat, renderFrame, releaseFrame } call = none;
    HRESULT result = E_FAIL;
    std::int64_t frame = 0;  // renderFrame and releaseFrame: the frame that fails
};

class VideoRenderHost : public HostStream<vegas::ISfReadVideoRenderStream> {
public:
    VideoRenderHost(const VideoRecipe& recipe, HostFailure failure = {});
    ~VideoRenderHost();

    // The pixels of frame i: rows bottom-up, 4 bytes per pixel.
    const std::vector<std::uint8_t>& pixels(std::int64_t frame) const;
    int lent() const { return lent_; }
    int released() const { return released_; }
    // Private-copy tokens the plug-in released, over all frames.
    int tokenReleases() const { return tokenReleases_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE GetFrameCount(std::int64_t* count) override;
    HRESULT STDMETHODCALLTYPE GetReadVideoFormat(vegas::HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE Unused13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRenderFrame(std::int64_t frame, vegas::SfMemoryToken* token,
                                             void** handle, vegas::HostFrameRecord* record,
                                             std::int64_t* dataSize) override;
    HRESULT STDMETHODCALLTYPE ReleaseRenderFrame(void* handle) override;

private:
    VideoRecipe recipe_;
    HostFailure failure_;
    std::vector<std::vector<std::uint8_t>> pixels_;
    std::uintptr_t handles_ = 0;
    // Per lent handle: its frame and its private copy (null for a direct
    // token).
    std::map<void*, std::pair<std::int64_t, std::unique_ptr<HostToken>>> lentTokens_;
    int lent_ = 0;
    int released_ = 0;
    int tokenReleases_ = 0;
};

class AudioRenderHost : public HostStream<vegas::ISfReadAudioStream> {
public:
    // `frames` sample frames of `format`. `overreport` frames are added to
    // every count the stream reports.
    explicit AudioRenderHost(std::int64_t frames, const HostAudio& format = HostAudio{},
                             std::int64_t overreport = 0);

    // Every byte the stream serves, in order.
    const std::vector<std::uint8_t>& samples() const { return samples_; }
    // The counts asked, in order.
    const std::vector<std::int64_t>& asked() const { return asked_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE GetSampleCount(std::int64_t* count) override;
    HRESULT STDMETHODCALLTYPE GetBlockAlign(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputFormat(vegas::HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE GetFileFormat(vegas::HostStreamFormat*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckFormat(const vegas::HostStreamFormat*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReadSamples(std::int64_t first, vegas::SfMemoryToken* token,
                                          std::int64_t count, std::int64_t* read) override;
    HRESULT STDMETHODCALLTYPE Unused17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused18() override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE DestructorSlot() override {}

private:
    std::int64_t frameCount() const;

    HostAudio format_;
    std::int64_t overreport_;
    std::vector<std::uint8_t> samples_;
    std::vector<std::int64_t> asked_;
};

// 16-bit stereo PCM at `rate`.
inline HostAudio pcm16Stereo(std::uint32_t rate) {
    HostAudio format;
    format.rate = rate;
    return format;
}

class ProgressHost : public HostObject<vegas::ISfRenderProgress> {
public:
    // TestCancel answers `cancel` from frame `cancelAt` on; SetCompleted
    // answers `completedResult` for frame `failCompletedAt`.
    std::int64_t cancelAt = -1;
    HRESULT cancel = kUserCancel;
    std::int64_t failCompletedAt = -1;
    HRESULT completedResult = E_FAIL;
    std::int64_t frameCount = -1;
    std::int64_t tests = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFrameCount(std::int64_t count) override;
    HRESULT STDMETHODCALLTYPE SetCompleted(std::int64_t frame) override;
    HRESULT STDMETHODCALLTYPE TestCancel() override;
};

}  // namespace vegas_harness
