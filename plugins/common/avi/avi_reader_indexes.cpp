// The index half of the AVI reader: OpenDML super and standard indexes,
// 'idx1', and the chunk lists of every stream built from them.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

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

void AviReader::buildIdx1Lists(const RiffChunk& movi) {
    const std::int64_t base = idx1HeaderBase(movi);
    // Two characters hold a stream number only up to 2559: from there on
    // they wrap, and stream 2560 answers to the ids of stream 0. Copying
    // every matching entry to every stream that answers would let a file of
    // many streams multiply idx1 without bound; instead each entry goes to
    // the first stream that answers to its characters, so the lists of all
    // streams together hold at most the entries of idx1.
    std::unordered_map<std::uint32_t, std::size_t> owners;
    owners.reserve(streams_.size());
    for (std::size_t i = 0; i < streams_.size(); ++i)
        owners.emplace(numberCharacters(streams_[i]->chunkId()), i);  // the first one stays
    auto ownerOf = [&](const AviIndexEntry& entry) {
        const auto found = owners.find(numberCharacters(entry.ckid));
        return found != owners.end() ? found->second : streams_.size();
    };
    std::vector<std::size_t> counts(streams_.size() + 1);
    for (const AviIndexEntry& entry : idx1_) ++counts[ownerOf(entry)];
    for (std::size_t i = 0; i < streams_.size(); ++i) streams_[i]->idx1Chunks.reserve(counts[i]);

    // Sums run in unsigned arithmetic: crafted sizes may overflow them,
    // which makes wrong offsets for the plug-ins' reads to refuse, never
    // undefined behaviour.
    std::vector<std::uint64_t> bytesBefore(streams_.size());
    for (const AviIndexEntry& entry : idx1_) {
        const std::size_t owner = ownerOf(entry);
        if (owner == streams_.size()) continue;
        AviChunkEntry chunk;
        chunk.offset = base + entry.dwChunkOffset + 8;
        chunk.size = entry.dwChunkLength;
        chunk.bytesBefore = static_cast<std::int64_t>(bytesBefore[owner]);
        chunk.keyframe = (entry.dwFlags & kAviKeyFrame) != 0;
        streams_[owner]->idx1Chunks.push_back(chunk);
        bytesBefore[owner] += chunk.size;
    }
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        const std::size_t owner = owners.at(numberCharacters(streams_[i]->chunkId()));
        if (owner != i && counts[owner] != 0) {
            streamProblem(streams_[i]->number,
                          "no idx1 entries: their chunk ids carry the number of stream[" +
                              std::to_string(streams_[owner]->number) + "] too, which takes them");
        }
    }
}

void AviReader::buildChunkLists(const RiffChunk* movi) {
    if (movi) buildIdx1Lists(*movi);
    for (const std::unique_ptr<AviStream>& stream : streams_) {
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
