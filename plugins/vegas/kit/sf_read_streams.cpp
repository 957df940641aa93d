/*
 * Holds counted references to the host's read streams by slot and finds the lowest slot answering
 * a given interface; also fills a direct token over local memory.
 */
#include "kit/sf_read_streams.h"

#include "host/file_io_ids.h"

namespace vegas {

SfReadStreams::~SfReadStreams() {
    for (IUnknown* stream : streams_) {
        if (stream != nullptr) stream->Release();
    }
}

HRESULT SfReadStreams::Set(std::int32_t index, IUnknown* stream) {
    if (index < 0) return E_INVALIDARG;
    const auto slot = static_cast<std::size_t>(index);
    // Growing pads new slots with null, and the searches skip those gaps.
    if (slot >= streams_.size()) streams_.resize(slot + 1, nullptr);
    // AddRef comes before Release so that setting the same stream again does not free it in
    // between.
    if (stream != nullptr) stream->AddRef();
    if (streams_[slot] != nullptr) streams_[slot]->Release();
    streams_[slot] = stream;
    return S_OK;
}

HRESULT SfReadStreams::GetFirstReadVideoRenderStream(ISfReadVideoRenderStream** stream,
                                                     std::int32_t* index) {
    return findFirst(kIidReadVideoRenderStream, reinterpret_cast<void**>(stream), index);
}

HRESULT SfReadStreams::GetFirstAudioStream(ISfReadAudioStream** stream, std::int32_t* index) {
    return findFirst(kIidReadAudioStream, reinterpret_cast<void**>(stream), index);
}

HRESULT SfReadStreams::findFirst(REFIID iid, void** stream, std::int32_t* index) {
    if (stream == nullptr || index == nullptr) return E_POINTER;
    *stream = nullptr;
    *index = -1;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        // Null slots and slots whose QueryInterface fails are skipped, so the lowest answering
        // index wins.
        if (streams_[i] == nullptr || streams_[i]->QueryInterface(iid, stream) != S_OK) continue;
        *index = static_cast<std::int32_t>(i);
        return S_OK;
    }
    *stream = nullptr;
    return S_FALSE;
}

void SfInitLocalMemoryToken(SfMemoryToken* token, void* data, std::int64_t size) {
    *token = SfMemoryToken{};
    token->mode = kTokenDirect;
    token->data = data;
    token->dataSize = size;
}

}  // namespace vegas
