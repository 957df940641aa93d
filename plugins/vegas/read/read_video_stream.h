#pragma once
// Decoded video frames of one AVI file for the host: each request reads one
// chunk through the stream's own file and decodes it with the stream's own
// codec straight into the host's memory. Requests are serialised by the
// stream's lock; streams run in parallel.

#include <cstdint>
#include <vector>

#include "codec/tervolin_codec.h"
#include "read/read_stream.h"
#include "read/stream_info.h"

namespace vegas {

class CReadVideoStream final : public ReadStream<ISfReadVideoStream, VideoStreamInfo> {
public:
    // Holds a codec handle for its whole life; throws TervolinError when the
    // library cannot give one.
    explicit CReadVideoStream(CReadFile* file);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    // Writes 2 and the stream index twice, and answers E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetStreamType(std::int32_t* kind, std::int32_t* index,
                                            std::int32_t* index2) override;
    HRESULT STDMETHODCALLTYPE GetFrameCount(std::int64_t* count) override;
    HRESULT STDMETHODCALLTYPE GetOutputFormat(HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE GetFileFormat(HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE GetFormat(HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE GetFrameBytes(std::int32_t* bytes) override;
    HRESULT STDMETHODCALLTYPE GetFrameRecord(std::int64_t frame, void* unused,
                                             HostFrameRecord* record) override;
    // E_FAIL for every failure: a frame out of range, a stream without any
    // picture, a chunk that does not lie inside the file, a token too small
    // or unmappable, a frame the codec refuses. The token is disposed on
    // every path.
    HRESULT STDMETHODCALLTYPE ReadFrame(std::int64_t frame, void* unused, SfMemoryToken* token,
                                        HostFrameRecord* record, std::int64_t* dataSize) override;
    HRESULT STDMETHODCALLTYPE Prepare18() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Prepare20() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetValue21(double* value) override;
    HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override;
    void STDMETHODCALLTYPE DestructorSlot() override {}

private:
    // Ends any decompression and begins one with the new stream header;
    // kErrorOpenAvi when it cannot begin (the stream then has no
    // description, so that the next open tries again).
    HRESULT adopt(std::shared_ptr<const VideoStreamInfo> info) override;
    // Reads and decodes the frame; throws on failure.
    void decodeFrame(std::int64_t frame, void* pixels, std::int64_t dataSize);

    TervolinCodec codec_;
    // The compressed chunk; grows to the largest chunk read.
    std::vector<std::uint8_t> chunk_;
};

}  // namespace vegas
