#pragma once
// The samples of one audio stream of an AVI file for the host, copied chunk
// by chunk from the stream's own file straight into the host's memory.

#include <cstdint>

#include "read/read_stream.h"
#include "read/stream_info.h"

namespace vegas {

class CReadAudioStream final : public ReadStream<ISfReadAudioStream, AudioStreamInfo> {
public:
    explicit CReadAudioStream(CReadFile* file) : ReadStream(file) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE GetStreamType(std::int32_t* kind, std::int32_t* index,
                                            std::int32_t* index2) override;
    HRESULT STDMETHODCALLTYPE GetSampleCount(std::int64_t* count) override;
    HRESULT STDMETHODCALLTYPE GetBlockAlign(std::int32_t* bytes) override;
    HRESULT STDMETHODCALLTYPE GetOutputFormat(HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE GetFileFormat(HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE CheckFormat(const HostStreamFormat* format) override;
    // Copies sample frames first .. first + count - 1, as many as the stream
    // holds and the token takes. S_OK when all `count` arrived, S_FALSE
    // when fewer (past the end, a short file, a smaller token); E_FAIL for
    // a token that cannot be mapped (nothing copied); E_INVALIDARG without
    // `read` (after the copy).
    HRESULT STDMETHODCALLTYPE ReadSamples(std::int64_t first, SfMemoryToken* token,
                                          std::int64_t count, std::int64_t* read) override;
    HRESULT STDMETHODCALLTYPE Unused17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused18() override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE DestructorSlot() override {}

private:
    HRESULT adopt(std::shared_ptr<const AudioStreamInfo> info) override;
    // Bytes copied of sample frames from `first` into `destination`, at
    // most `frames` of them.
    std::uint64_t copySamples(std::int64_t first, std::int64_t frames, std::uint8_t* destination);
};

}  // namespace vegas
