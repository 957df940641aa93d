// The index half of the AVI reader: OpenDML super and standard indexes,
// 'idx1', and the chunk lists of every stream built from them.

#include <algorithm>
#include <cstring>

#include "avi/avi_reader.h"

namespace {

constexpr std::uint32_t kIdx1 = riff::makeFourcc("idx1");

// Super-index entries are 4 longs, standard-index entries 2.
constexpr std::uint16_t kSuperIndexLongs = 4;
constexpr std::uint16_t kStdIndexLongs = 2;

// The two stream-number characters that begin a data chunk id.
std::uint32_t numberCharacters(std::uint32_t chunkId) { return chunkId & 0xFFFF; }

}  // namespace

void AviReader::readSuperIndex(AviStream& stream, const RiffChunk& indx) {
    const std::uint64_t number = stream.number;
    stream.indexValid = true;
    const std::uint64_t size = indx.size;
    // A payload that cannot be read counts as zeros, which the entry-size
    // test below refuses.
    std::vector<std::uint8_t> payload;
    if (!readWholePayload(indx, payload)) payload.clear();
    std::uint8_t header[sizeof(AviSuperIndexHeader)] = {};
    if (!payload.empty()) std::memcpy(header, payload.data(), std::min(payload.size(), sizeof header));
    std::memcpy(&stream.superIndex, header, std::min<std::uint64_t>(size, sizeof header));

    if (stream.superIndex.wLongsPerEntry != kSuperIndexLongs) {
        streamProblem(number,
                      "super index (indx) unexpected super index entry size (wLongsPerEntry): " +
                          std::to_string(stream.superIndex.wLongsPerEntry));
        stream.indexValid = false;
        return;
    }
    const std::uint64_t inUse = stream.superIndex.nEntriesInUse;
    const std::uint64_t present =
        payload.size() > sizeof header ? (payload.size() - sizeof header) / sizeof(AviSuperIndexEntry)
                                       : 0;
    const std::uint64_t count = std::min(present, inUse);
    if (count != inUse) {
        streamProblem(number, "super index (indx) chunk data is smaller than nEntriesInUse: " +
                                  std::to_string(inUse) + " ");
        stream.indexValid = false;
    }
    stream.superIndexEntries.resize(count);
    if (count) {
        std::memcpy(stream.superIndexEntries.data(), payload.data() + sizeof header,
                    count * sizeof(AviSuperIndexEntry));
    }
    stream.stdIndexes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries of 7 bytes or less name no index.
        if (stream.superIndexEntries[i].dwSize > 7 &&
            !readStdIndex(stream, stream.superIndexEntries[i], stream.stdIndexes[i])) {
            return;
        }
    }
}

bool AviReader::readStdIndex(AviStream& stream, const AviSuperIndexEntry& entry,
                             AviStdIndex& index) {
    const std::uint64_t number = stream.number;
    // Past the 'ix##' chunk header; wraps for offsets near 2^64, which the
    // file test refuses.
    const std::uint64_t position = entry.qwOffset + 8;
    const std::uint64_t size = entry.dwSize - 8;
    const std::string where = std::to_string(position) + ", size: " + std::to_string(size);
    if (!insideFile(entry.qwOffset, entry.dwSize)) {
        streamProblem(number, "could not read standard index at: " + where);
        stream.indexValid = false;
        return true;
    }
    if (size > stdIndexBudget_) {
        streamProblem(number, "std index (ix..) at: " + where +
                                  " would take the standard indexes past the file's size");
        stream.indexValid = false;
        return false;
    }
    stdIndexBudget_ -= size;
    std::vector<std::uint8_t> payload(size);
    if (size == 0 || !file_->seek(static_cast<std::int64_t>(position)) ||
        file_->read(payload.data(), size) == 0) {
        streamProblem(number, "could not read standard index at: " + where);
        stream.indexValid = false;
        return true;
    }
    std::memcpy(&index.header, payload.data(), std::min<std::uint64_t>(size, sizeof index.header));
    if (index.header.wLongsPerEntry != kStdIndexLongs) {
        streamProblem(number, "std index (ix..) unexpected std index entry size (wLongsPerEntry): " +
                                  std::to_string(index.header.wLongsPerEntry));
        stream.indexValid = false;
        return true;
    }
    const std::uint64_t inUse = index.header.nEntriesInUse;
    const std::uint64_t present =
        size > sizeof index.header ? (size - sizeof index.header) / sizeof(AviStdIndexEntry) : 0;
    const std::uint64_t count = std::min(present, inUse);
    if (count != inUse) {
        streamProblem(number, "std index (ix..) chunk data is smaller than nEntriesInUse: " +
                                  std::to_string(inUse));
        stream.indexValid = false;
    }
    index.entries.resize(count);
    if (count) {
        std::memcpy(index.entries.data(), payload.data() + sizeof index.header,
                    count * sizeof(AviStdIndexEntry));
    }
    return true;
}

void AviReader::readIdx1(const RiffChunk& avi) {
    const RiffChunk* idx1 = nullptr;
    for (const RiffChunk& chunk : avi.children) {
        if (chunk.fourcc == kIdx1) {
            idx1 = &chunk;
            break;
        }
    }
    if (!idx1) return;
    const std::uint64_t size = idx1->isList() ? (idx1->size >= 4 ? idx1->size - 4 : 0) : idx1->size;
    const std::uint64_t payloadAt = static_cast<std::uint64_t>(idx1->position) + (idx1->isList() ? 12 : 8);
    // Entries are counted from the bytes really there, so a size that
    // reaches past the end asks for no more memory than the file holds; the
    // last entry may be partial, its missing bytes zero.
    const std::uint64_t present = payloadAt < fileSize_ ? std::min(size, fileSize_ - payloadAt) : 0;
    idx1_.resize((present + sizeof(AviIndexEntry) - 1) / sizeof(AviIndexEntry));
    if (present && file_->seek(static_cast<std::int64_t>(payloadAt))) {
        file_->read(idx1_.data(), present);  // a short read leaves zeros
    }
    if (size % sizeof(AviIndexEntry) != 0) problem("idx1 size is not a multiple of index entry size\n");
}

std::int64_t AviReader::idx1HeaderBase(const RiffChunk& movi) {
    // This system's writer, like the AVI 1.0 convention, counts 'idx1'
    // offsets from the 'movi' list type; some writers store absolute file
    // offsets. The first entry decides: the base under which it lands on a
    // chunk header with its own id and size, the list type when both or
    // neither do.
    const std::int64_t relative = movi.position + 8;
    if (idx1_.empty()) return relative;
    const AviIndexEntry& first = idx1_.front();
    auto landsOnHeader = [&](std::uint64_t position) {
        std::uint32_t header[2] = {};
        if (!insideFile(position, sizeof header)) return false;
        if (!file_->seek(static_cast<std::int64_t>(position))) return false;
        if (file_->read(header, sizeof header) != sizeof header) return false;
        return header[0] == first.ckid && header[1] == first.dwChunkLength;
    };
    if (landsOnHeader(static_cast<std::uint64_t>(relative) + first.dwChunkOffset)) return relative;
    if (landsOnHeader(first.dwChunkOffset)) return 0;
    return relative;
}

void AviReader::buildChunkLists(const RiffChunk* movi) {
    const std::int64_t idx1Base = movi ? idx1HeaderBase(*movi) : 0;
    for (const std::unique_ptr<AviStream>& stream : streams_) {
        // Sums run in unsigned arithmetic: crafted sizes may overflow them,
        // which makes wrong offsets for the plug-ins' reads to refuse, never
        // undefined behaviour.
        if (movi) {
            const std::uint32_t ours = numberCharacters(stream->chunkId());
            std::size_t count = 0;
            for (const AviIndexEntry& entry : idx1_) count += numberCharacters(entry.ckid) == ours;
            stream->idx1Chunks.reserve(count);
            std::uint64_t bytesBefore = 0;
            for (const AviIndexEntry& entry : idx1_) {
                if (numberCharacters(entry.ckid) != ours) continue;
                AviChunkEntry chunk;
                chunk.offset = idx1Base + entry.dwChunkOffset + 8;
                chunk.size = entry.dwChunkLength;
                chunk.bytesBefore = static_cast<std::int64_t>(bytesBefore);
                chunk.keyframe = (entry.dwFlags & kAviKeyFrame) != 0;
                stream->idx1Chunks.push_back(chunk);
                bytesBefore += chunk.size;
            }
        }
        std::size_t count = 0;
        for (const AviStdIndex& index : stream->stdIndexes) count += index.entries.size();
        stream->odmlChunks.reserve(count);
        std::uint64_t bytesBefore = 0;
        for (const AviStdIndex& index : stream->stdIndexes) {
            for (const AviStdIndexEntry& entry : index.entries) {
                AviChunkEntry chunk;
                chunk.offset = static_cast<std::int64_t>(index.header.qwBaseOffset + entry.dwOffset);
                chunk.size = entry.dwSize & ~kStdIndexDeltaFrame;
                chunk.bytesBefore = static_cast<std::int64_t>(bytesBefore);
                chunk.keyframe = (entry.dwSize & kStdIndexDeltaFrame) == 0;
                stream->odmlChunks.push_back(chunk);
                bytesBefore += chunk.size;
            }
        }
    }
}
