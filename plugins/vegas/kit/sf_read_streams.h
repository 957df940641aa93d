#pragma once
// The host read streams a render file is given, by index: one reference
// held per stream, released when the collection is freed or the index is
// set again.

#include <cstdint>
#include <vector>

#include "host/read_interfaces.h"
#include "host/render_interfaces.h"

namespace vegas {

class SfReadStreams {
public:
    SfReadStreams() = default;
    ~SfReadStreams();
    SfReadStreams(const SfReadStreams&) = delete;
    SfReadStreams& operator=(const SfReadStreams&) = delete;

    // Keeps `stream` (may be null) at `index`; E_INVALIDARG for a negative
    // index.
    HRESULT Set(std::int32_t index, IUnknown* stream);

    // The first stream answering the video render stream interface, with a
    // reference the caller releases; S_FALSE and null when there is none.
    HRESULT GetFirstReadVideoRenderStream(ISfReadVideoRenderStream** stream, std::int32_t* index);
    // The same for the audio stream interface.
    HRESULT GetFirstAudioStream(ISfReadAudioStream** stream, std::int32_t* index);

private:
    HRESULT findFirst(REFIID iid, void** stream, std::int32_t* index);

    std::vector<IUnknown*> streams_;
};

// A token lending `size` bytes at `data` of this process directly.
void SfInitLocalMemoryToken(SfMemoryToken* token, void* data, std::int64_t size);

}  // namespace vegas
