/*
 * Serves the host's video requests. Queries copy values from the shared description under the
 * lock. GetFrameRecord fills the host's frame record from the output format and the plane layout.
 * ReadFrame maps the host's memory token and fills the record; decodeFrame then reads the frame's
 * chunk and decodes it into the mapped memory. adopt is called by the base open under the lock and
 * restarts the codec with the new stream's format header. The codec and the chunk buffer belong to
 * this stream and are used only under its lock.
 */
#include "read/read_video_stream.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "codec/frame_types.h"
#include "host/file_io_ids.h"
#include "host/result_codes.h"
#include "kit/memory_token_mapping.h"

namespace vegas {

CReadVideoStream::CReadVideoStream(CReadFile* file) : ReadStream(file) {}

HRESULT CReadVideoStream::QueryInterface(REFIID iid, void** result) {
    return answerStreamQuery(result, iid, kIidReadVideoStream);
}

HRESULT CReadVideoStream::GetStreamType(std::int32_t* kind, std::int32_t* index,
                                        std::int32_t* index2) {
    writeStreamType(kStreamKindVideo, kind, index, index2);
    return E_NOTIMPL;
}

HRESULT CReadVideoStream::GetFrameCount(std::int64_t* count) {
    if (count == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *count = static_cast<std::int64_t>(info_->frameCount);
    return S_OK;
}

HRESULT CReadVideoStream::GetOutputFormat(HostStreamFormat* format) {
    return copyFormat(format, true);
}
HRESULT CReadVideoStream::GetFileFormat(HostStreamFormat* format) {
    return copyFormat(format, false);
}
HRESULT CReadVideoStream::GetFormat(HostStreamFormat* format) {
    return copyFormat(format, true);
}

HRESULT CReadVideoStream::GetFrameBytes(std::int32_t* bytes) {
    if (bytes == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *bytes = static_cast<std::int32_t>(info_->outputFormat.format.video.biSizeImage);
    return S_OK;
}

HRESULT CReadVideoStream::GetFrameRecord(std::int64_t frame, void* /*unused*/,
                                         HostFrameRecord* record) {
    if (record == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    const HostStreamFormat& output = info_->outputFormat;
    const TervolinPlane* planes = info_->planes.plane;
    *record = HostFrameRecord{};
    record->frame = frame;
    record->value16 = 1.0;
    record->frameBytes = static_cast<std::int32_t>(output.format.video.biSizeImage);
    record->value28 = 1;
    // The record takes a raw copy of the output format's bytes from offset 24 onward, as many as
    // its field holds.
    std::memcpy(record->outputFormatBytes24, reinterpret_cast<const std::uint8_t*>(&output) + 24,
                sizeof record->outputFormatBytes24);
    record->bitmap = output.format.video;
    // Planes lie back to back in one buffer. With plane sizes 100, 50 and 50, plane 1 starts at
    // 100 and plane 2 at 150.
    record->planes.pitch0 = planes[0].pitch;
    if (planes[1].size != 0) {
        record->planes.offset1 = planes[0].size;
        record->planes.pitch1 = planes[1].pitch;
    }
    if (planes[2].size != 0) {
        record->planes.offset2 = planes[0].size + planes[1].size;
        record->planes.pitch2 = planes[2].pitch;
    }
    return S_OK;
}

HRESULT CReadVideoStream::ReadFrame(std::int64_t frame, void* unused, SfMemoryToken* token,
                                    HostFrameRecord* record, std::int64_t* dataSize) {
    // Mapped first: a request refused for its record still hands the token
    // back.
    CMappingOfSfMemoryToken mapping(token, kTokenAccessWrite);
    // GetFrameRecord takes and releases the lock itself, so the decode lock is taken only after it
    // returns. A std::mutex must not be locked twice by one thread.
    HRESULT result = GetFrameRecord(frame, unused, record);
    if (result == S_OK) {
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            decodeFrame(frame, mapping.Pointer(), mapping.DataSize());
            // The size reported is the whole mapped size, not the total the planes use.
            if (dataSize != nullptr) *dataSize = mapping.DataSize();
        } catch (const std::exception&) {
            result = E_FAIL;
        }
    }
    // The token is disposed on every path, including a refused record and a failed decode.
    mapping.Dispose();
    return result;
}

void CReadVideoStream::decodeFrame(std::int64_t frame, void* pixels, std::int64_t dataSize) {
    if (info_ == nullptr || streamFile_ == nullptr) throw std::runtime_error("stream not open");
    // A negative frame, or one at or past the end of frameChunks, throws before the table is
    // indexed.
    if (frame < 0 || static_cast<std::uint64_t>(frame) >= info_->frameChunks.size()) {
        throw std::out_of_range("frame out of range");
    }
    const std::uint32_t chunkIndex = info_->frameChunks[static_cast<std::size_t>(frame)];
    // A kNoChunk entry has no chunk to read, so the stream throws instead of using it as an index
    // into the chunk table.
    if (chunkIndex == kNoChunk) throw std::runtime_error("stream has no picture");
    const AviChunkEntry& chunk = info_->chunks()[chunkIndex];
    // The index is the file's word: the chunk must lie inside the file
    // before any memory is sized for it.
    const std::int64_t fileSize = streamFile_->size();
    // Worked case: for a 1000-byte file, offset 900 and size 200 fail because 200 > 1000 − 900.
    // Subtracting from the file size, rather than adding offset and size, cannot overflow.
    if (chunk.offset < 0 || chunk.offset > fileSize || chunk.size > fileSize - chunk.offset) {
        throw std::runtime_error("chunk outside the file");
    }
    // A vector's resize never lowers its capacity, so steady decoding reuses the storage.
    chunk_.resize(chunk.size);
    streamFile_->seekChecked(chunk.offset);
    streamFile_->readChecked(chunk_.data(), chunk.size);

    // The layout is copied so that the data pointers can be set on each call without touching the
    // shared description.
    TervolinPlanes planes = info_->planes;
    std::int64_t total = 0;
    auto* bytes = static_cast<std::uint8_t*>(pixels);
    for (TervolinPlane& plane : planes.plane) {
        // Each present plane points at the running total in the mapped memory. For sizes 64, 16
        // and 16 the offsets are 0, 64 and 80, with a total of 96. A plane of size 0, or null
        // memory, gets a null pointer.
        plane.data = plane.size != 0 && bytes != nullptr ? bytes + total : nullptr;
        total += plane.size;
    }
    // This check needs the total from the loop above and comes before the decode writes anything.
    if (dataSize < total || pixels == nullptr) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "mtmap.DataSize() < fdataSize: %lld < %lld || !pOutputBuffer",
                      static_cast<long long>(dataSize), static_cast<long long>(total));
        throw std::runtime_error(text);
    }
    // Chunks are below 2 GiB: the reader keeps sizes in 32 bits and the
    // writer refuses larger ones; a larger size the codec takes as corrupt.
    codec_.decompress(chunk_.data(), static_cast<std::int32_t>(chunk.size), &planes);
}

HRESULT CReadVideoStream::GetValue21(double* value) {
    if (value == nullptr) return E_INVALIDARG;
    *value = 1.0;
    return S_OK;
}

HRESULT CReadVideoStream::GetFrameRate(double* rate) {
    if (rate == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *rate = info_->rate;
    return S_OK;
}

HRESULT CReadVideoStream::adopt(std::shared_ptr<const VideoStreamInfo> info) {
    try {
        // Any TervolinError from ending is swallowed, so adopt continues whether or not a
        // decompression was running.
        codec_.decompressEnd();
    } catch (const TervolinError&) {
        // Only a stream that was decompressing needs the end.
    }
    // The description is dropped before the codec begins. A failed begin therefore leaves info_
    // null, so the next base open sees a new description and calls adopt again.
    info_.reset();
    // The header is the stream format's extra data, passed to decompressBegin with a 32-bit size.
    const std::vector<std::uint8_t> header = info->stream->formatExtraData();
    TervolinFrameTypeEx output = info->outputType;
    TervolinFrameTypeEx frameInfo = extendedFrameType(0, 0, 0);
    try {
        codec_.decompressBegin(header.data(), static_cast<std::int32_t>(header.size()),
                               asFrameType(&output), asFrameType(&frameInfo));
    } catch (const TervolinError&) {
        return kErrorOpenAvi;
    }
    // info_ is set only once the codec has begun, so a stream that holds a description always has
    // a running decompression.
    info_ = std::move(info);
    return S_OK;
}

}  // namespace vegas
