/*
 * Serves one audio stream's samples to the host from the chunk list of its AudioStreamInfo. Each
 * accessor takes mutex_ and fails with E_FAIL until adopt has installed the info. ReadSamples maps
 * the host's token for writing and caps the request at the whole frames that fit. copySamples then
 * turns frame numbers into byte positions, finds the chunk holding the start by binary search on
 * bytesBefore, and reads forward chunk by chunk from the stream file.
 */
#include "read/read_audio_stream.h"

#include <algorithm>

#include "host/file_io_ids.h"
#include "kit/memory_token_mapping.h"

namespace vegas {

HRESULT CReadAudioStream::QueryInterface(REFIID iid, void** result) {
    return answerStreamQuery(result, iid, kIidReadAudioStream);
}

HRESULT CReadAudioStream::GetStreamType(std::int32_t* kind, std::int32_t* index,
                                        std::int32_t* index2) {
    writeStreamType(kStreamKindAudio, kind, index, index2);
    return S_OK;
}

HRESULT CReadAudioStream::GetSampleCount(std::int64_t* count) {
    if (count == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *count = static_cast<std::int64_t>(info_->sampleCount);
    return S_OK;
}

HRESULT CReadAudioStream::GetBlockAlign(std::int32_t* bytes) {
    if (bytes == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *bytes = info_->wave.format.nBlockAlign;
    return S_OK;
}

HRESULT CReadAudioStream::GetOutputFormat(HostStreamFormat* format) {
    return copyFormat(format, true);
}
HRESULT CReadAudioStream::GetFileFormat(HostStreamFormat* format) {
    return copyFormat(format, false);
}

HRESULT CReadAudioStream::CheckFormat(const HostStreamFormat* format) {
    if (format == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    return format->format.audio == info_->wave ? S_OK : S_FALSE;
}

HRESULT CReadAudioStream::ReadSamples(std::int64_t first, SfMemoryToken* token, std::int64_t count,
                                      std::int64_t* read) {
    const std::lock_guard<std::mutex> lock(mutex_);
    CMappingOfSfMemoryToken mapping(token, kTokenAccessWrite);
    HRESULT result = E_FAIL;
    if (info_ != nullptr && mapping.Pointer() != nullptr) {
        // For example, count 1000 with blockAlign 4 and a 2048-byte token copies at most min(1000,
        // 512) = 512 frames.
        const std::int64_t blockAlign = info_->wave.format.nBlockAlign;
        // Whole sample frames the token can take.
        const std::int64_t frames = std::min(count, mapping.DataSize() / blockAlign);
        const std::uint64_t copied =
            copySamples(first, frames, static_cast<std::uint8_t*>(mapping.Pointer()));
        // Rounds down, so a partial frame left by a short read is not counted.
        const auto framesRead = static_cast<std::int64_t>(copied / blockAlign);
        if (read == nullptr) {
            result = E_INVALIDARG;
        } else {
            *read = framesRead;
            result = framesRead == count ? S_OK : S_FALSE;
        }
    }
    // Disposed on every path once mapped, including failures, before the result is returned.
    mapping.Dispose();
    return result;
}

std::uint64_t CReadAudioStream::copySamples(std::int64_t first, std::int64_t frames,
                                            std::uint8_t* destination) {
    const std::uint64_t blockAlign = info_->wave.format.nBlockAlign;
    if (first < 0 || frames <= 0 || streamFile_ == nullptr) return 0;
    // Rejects a first frame whose byte position would overflow int64; with blockAlign 4, that is
    // any first above INT64_MAX / 4.
    if (static_cast<std::uint64_t>(first) > static_cast<std::uint64_t>(INT64_MAX) / blockAlign) {
        return 0;
    }
    // Both fit: frames x blockAlign is at most the token's size.
    const auto start = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) * blockAlign);
    const std::uint64_t wanted = static_cast<std::uint64_t>(frames) * blockAlign;

    const std::vector<AviChunkEntry>& chunks = info_->chunks();
    // Finds the first chunk starting after start, which relies on chunks being sorted by
    // bytesBefore. For example, with chunks at 0 and 100 of 100 bytes each, start 150 yields end,
    // and stepping back gives the chunk at 100.
    auto chunk = std::upper_bound(chunks.begin(), chunks.end(), start,
                                  [](std::int64_t position, const AviChunkEntry& entry) {
                                      return position < entry.bytesBefore;
                                  });
    // A start that lies before the first chunk copies nothing.
    if (chunk == chunks.begin()) return 0;
    --chunk;
    // A start in a gap after the found chunk, or past the last chunk's end, copies nothing.
    if (start >= chunk->bytesBefore + chunk->size) return 0;

    std::uint64_t copied = 0;
    for (; chunk != chunks.end() && copied < wanted; ++chunk) {
        // The position of the next wanted byte inside this chunk. With start 150, the chunk at 100
        // gives 50; after 50 bytes, the chunk at 200 gives 0.
        const std::int64_t inside = static_cast<std::int64_t>(copied) + start - chunk->bytesBefore;
        // A gap in bytesBefore makes every later chunk fail this test too, so the copy ends short.
        if (inside < 0 || inside >= chunk->size) continue;
        // Stops rather than seek to a negative offset or overflow offset + inside.
        if (chunk->offset < 0 || chunk->offset > INT64_MAX - inside) break;
        if (!streamFile_->seek(chunk->offset + inside)) break;
        const std::uint64_t part = std::min<std::uint64_t>(
            chunk->size - static_cast<std::uint64_t>(inside), wanted - copied);
        const std::uint64_t got = streamFile_->read(destination + copied, part);
        copied += got;
        // A short read ends the copy, but the bytes it did read still count.
        if (got != part) break;
    }
    return copied;
}

HRESULT CReadAudioStream::adopt(std::shared_ptr<const AudioStreamInfo> info) {
    // Takes shared ownership of the parsed stream; the accessors fail with E_FAIL until this has
    // run.
    info_ = std::move(info);
    return S_OK;
}

}  // namespace vegas
