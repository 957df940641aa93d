/*
 * Writes an AVI file as a chain of RIFF segments through riff_, and remembers where each header
 * record's payload lies so finalize can rewrite it in place. The calls must come in this order:
 * addStream and setMainHeader, then writeHeader, then writeChunk, then finalize. writeHeader lays
 * out 'hdrl' with a zero-filled 'indx' reserve per stream, then opens the first 'movi'. writeChunk
 * queues each chunk in its stream's pendingChunks, and in idx1_ while in the first segment. When
 * the next chunk would push the segment past its limit, finishRiff writes the standard indexes and
 * closes the segment, and openLaterSegment starts an 'AVIX'.
 */
#include "avi/avi_writer.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "fileio/file_errors.h"

namespace {

constexpr std::uint32_t kAvi = riff::makeFourcc("AVI ");
constexpr std::uint32_t kAvix = riff::makeFourcc("AVIX");
constexpr std::uint32_t kMovi = riff::makeFourcc("movi");

// An 'ix##' chunk with no entries: its header and the index header.
constexpr std::uint64_t kEmptyStdIndexBytes = 8 + sizeof(AviStdIndexHeader);
// Headers opening a later segment: 'RIFF' 'AVIX' and 'LIST' 'movi'.
constexpr std::uint64_t kSegmentHeaderBytes = 24;
// Bit 31 of a standard-index size is the key-frame flag.
constexpr std::uint64_t kLargestChunk = 0x7FFFFFFF;

// The bytes a chunk takes in the file: an 8-byte header, the payload, and one pad byte when the
// payload is odd; a 5-byte payload takes 14.
std::uint64_t chunkBytes(std::uint64_t size) {
    return size + 8 + (size & 1);
}

// Copies the raw in-memory bytes of `count` records, so each record's layout must already be its
// layout in the file.
template <class Record>
void appendBytes(std::vector<std::uint8_t>& bytes, const Record* records, std::size_t count) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(records);
    bytes.insert(bytes.end(), first, first + sizeof(Record) * count);
}

}  // namespace

// dwFlags starts with the has-index flag because closing the first segment writes 'idx1'.
AviWriter::AviWriter(fileio::File& file) : file_(&file), riff_(file) {
    avih_.dwFlags = kAviHasIndex;
}

AviWriter::~AviWriter() {
    try {
        finalize();
    } catch (...) {
        // A destructor reports nothing; callers wanting the result finalise.
    }
}

std::size_t AviWriter::addStream(std::uint32_t type) {
    streams_.push_back(std::make_unique<AviStream>(streams_.size(), type));
    ++avih_.dwStreams;
    return streams_.size() - 1;
}

void AviWriter::setMainHeader(std::uint32_t width, std::uint32_t height,
                              std::uint32_t microSecPerFrame) {
    avih_.dwWidth = width;
    avih_.dwHeight = height;
    avih_.dwMicroSecPerFrame = microSecPerFrame;
}

// One header plus one entry for the first segment, then one entry per later segment needed for the
// rest of expectedSize_, rounded up. With the defaults the rest is 2^43 - 2^30 + 2 bytes, which
// needs 4096 segments of avixLimit_, so 4097 entries in all.
std::uint64_t AviWriter::superIndexReserve() const {
    const std::uint64_t oneEntry = sizeof(AviSuperIndexHeader) + sizeof(AviSuperIndexEntry);
    if (expectedSize_ <= firstRiffLimit_) return oneEntry;
    const std::uint64_t later = expectedSize_ - firstRiffLimit_;
    return oneEntry + sizeof(AviSuperIndexEntry) * ((later + avixLimit_ - 1) / avixLimit_);
}

// The size is cast to 32 bits for the header; callers add 8 to the returned header position to
// reach the payload.
std::int64_t AviWriter::writeLeaf(std::uint32_t code, const void* data, std::uint64_t size) {
    riff_.beginChunk(code, static_cast<std::uint32_t>(size));
    RiffChunkScope scope(riff_);
    riff_.write(data, size);
    return scope.end().position;
}

// riffStart_ is where projectedSegmentSize measures the new segment from, and moviListPos_ is the
// base for this segment's standard-index offsets. The two list headers written here are the 24
// bytes of kSegmentHeaderBytes.
void AviWriter::openLaterSegment() {
    riffStart_ = file_->tell();
    riff_.beginChunk(riff::kRiff, 4, true, kAvix);
    firstRiff_ = false;
    moviListPos_ = file_->tell();
    riff_.beginChunk(riff::kList, 4, true, kMovi);
}

void AviWriter::writeHeader() {
    riffStart_ = file_->tell();
    riff_.beginChunk(riff::kRiff, 4, true, kAvi);
    firstRiff_ = true;

    riff_.beginChunk(riff::kList, 4, true, riff::makeFourcc("hdrl"));
    RiffChunkScope hdrl(riff_);
    // The +8 skips the fourcc and size, so finalize's rewrite lands on the payload.
    avihPosition_ = writeLeaf(riff::makeFourcc("avih"), &avih_, sizeof avih_) + 8;
    for (const auto& stream : streams_) {
        riff_.beginChunk(riff::kList, 4, true, riff::makeFourcc("strl"));
        RiffChunkScope strl(riff_);
        stream->strhPosition =
            writeLeaf(riff::makeFourcc("strh"), &stream->strh, sizeof stream->strh) + 8;
        writeLeaf(riff::makeFourcc("strf"), stream->strf.data(), stream->strf.size());
        // The 'indx' payload is zeros sized for the expected file; finalize overwrites it with the
        // real super index, cut to this reserve.
        stream->indxReserve = superIndexReserve();
        const std::vector<std::uint8_t> zeros(stream->indxReserve);
        stream->indxPosition = writeLeaf(riff::makeFourcc("indx"), zeros.data(), zeros.size()) + 8;
        strl.end();
    }
    riff_.beginChunk(riff::kList, 4, true, riff::makeFourcc("odml"));
    RiffChunkScope odml(riff_);
    dmlhPosition_ = writeLeaf(riff::makeFourcc("dmlh"), &dmlh_, sizeof dmlh_) + 8;
    odml.end();
    hdrl.end();

    // Recorded before 'movi' opens: 'idx1' offsets in the first segment are measured from this
    // position.
    moviListPos_ = file_->tell();
    riff_.beginChunk(riff::kList, 4, true, kMovi);
    headerWritten_ = true;
}

// An upper bound of the segment's size once the chunk and everything that
// closes the segment are written: a standard index per stream, and in the
// first segment 'idx1' with the chunk's entry.
std::uint64_t AviWriter::projectedSegmentSize(std::uint64_t bytes) const {
    // Bytes written in this segment so far, plus the new chunk.
    std::uint64_t projected = static_cast<std::uint64_t>(file_->tell() - riffStart_) + bytes + 8;
    for (const auto& stream : streams_) {
        projected += kEmptyStdIndexBytes + sizeof(AviStdIndexEntry) * stream->pendingChunks.size();
    }
    // Only the first segment ends with 'idx1': its header, its present entries and one entry for
    // this chunk.
    if (firstRiff_) projected += sizeof(AviIndexEntry) * idx1_.size() + 8 + sizeof(AviIndexEntry);
    return projected;
}

void AviWriter::writeChunk(std::size_t index, const void* data, std::uint64_t size,
                           std::uint32_t duration, bool keyframe) {
    if (!headerWritten_) {
        throw std::logic_error(
            "AviWriter::writeChunk: header is not written, writeHeader() must be called first");
    }
    if (index >= streams_.size()) {
        throw std::out_of_range("AviWriter::writeChunk: no stream " + std::to_string(index));
    }
    // Checked before anything is written: a chunk that no segment can hold
    // would push a segment past its limit, or past what the 32-bit sizes and
    // the key-frame bit of the indexes can say.
    const std::uint64_t bytes = chunkBytes(size);
    const bool needsNewSegment =
        projectedSegmentSize(bytes) > (firstRiff_ ? firstRiffLimit_ : avixLimit_);
    // The size of a fresh 'AVIX' segment holding just this chunk and an empty standard index per
    // stream; if even that exceeds avixLimit_, no segment can take the chunk.
    const std::uint64_t aloneInSegment =
        kSegmentHeaderBytes + bytes + 8 + kEmptyStdIndexBytes * streams_.size();
    if (size > kLargestChunk || (needsNewSegment && aloneInSegment > avixLimit_)) {
        throw std::logic_error("AviWriter::writeChunk: a chunk of " + std::to_string(size) +
                               " bytes does not fit a segment");
    }
    // Errors propagate here, so a failure while closing the segment leaves the chunk unwritten.
    if (needsNewSegment) {
        finishRiff(false);
        openLaterSegment();
    }

    AviStream& stream = *streams_[index];
    // The chunk header's position; the pending entry stores position + 8, the start of the data.
    const std::int64_t position = file_->tell();
    const auto size32 = static_cast<std::uint32_t>(size);
    riff_.beginChunk(stream.chunkId(), size32);
    RiffChunkScope scope(riff_);
    riff_.write(data, size);
    scope.end();

    stream.pendingChunks.push_back({position + 8, size32, duration, 0, keyframe});
    stream.strh.dwLength += duration;
    // Packed record fields are read by value: a reference to one may be
    // misaligned.
    if (size32 > stream.strh.dwSuggestedBufferSize) stream.strh.dwSuggestedBufferSize = size32;
    // The offset is taken from the 'movi' list type. With the list at 2048 and the chunk header at
    // 2060, the offset is 4.
    if (firstRiff_) {
        idx1_.push_back({stream.chunkId(), keyframe ? kAviKeyFrame : 0,
                         static_cast<std::uint32_t>(position - moviListPos_ - 8), size32});
    }
    // The main header's buffer hint uses the padded chunk size, while the stream's hint uses the
    // payload size.
    if (bytes > avih_.dwSuggestedBufferSize) {
        avih_.dwSuggestedBufferSize = static_cast<std::uint32_t>(bytes);
    }
}

// Without swallowing, the result is always false and the first error stops the rest. With
// swallowing, closeRiff still runs after flushStdIndexes fails, and either failure makes the
// result true.
bool AviWriter::finishRiff(bool swallowErrors) {
    if (!swallowErrors) {
        flushStdIndexes();
        closeRiff();
        return false;
    }
    bool failed = false;
    try {
        flushStdIndexes();
    } catch (const std::exception&) {
        failed = true;
    }
    try {
        closeRiff();
    } catch (const std::exception&) {
        failed = true;
    }
    return failed;
}

void AviWriter::flushStdIndexes() {
    const RiffChunk* top = riff_.top();
    // Acts only when 'movi' is the open chunk, so a second call after the segment closed writes
    // nothing.
    if (!top || top->fourcc != riff::kList || top->listType != kMovi) return;
    for (const auto& stream : streams_) {
        if (stream->pendingChunks.empty()) continue;
        // Streams with no pending chunks get no 'ix##' chunk in this segment. Each index chunk is
        // written inside 'movi', before endChunk closes it.
        const AviStdIndex& index =
            stream->buildStdIndex(stream->pendingChunks, moviListPos_, file_->tell());
        stream->pendingChunks.clear();
        std::vector<std::uint8_t> payload;
        appendBytes(payload, &index.header, 1);
        appendBytes(payload, index.entries.data(), index.entries.size());
        writeLeaf(stream->indexChunkId(), payload.data(), payload.size());
    }
    riff_.endChunk();
}

void AviWriter::closeRiff() {
    const RiffChunk* top = riff_.top();
    if (!top || top->fourcc != riff::kRiff || (top->listType != kAvi && top->listType != kAvix)) {
        return;
    }
    // avih's dwTotalFrames is set only here, from the lengths reached when the first segment
    // closes; dmlh's count is set in finalize.
    if (firstRiff_) {
        writeLeaf(riff::makeFourcc("idx1"), idx1_.data(), sizeof(AviIndexEntry) * idx1_.size());
        avih_.dwTotalFrames = largestVideoLength();
    }
    riff_.endChunk();
}

// The longest dwLength among video streams, or 0 when there is none.
std::uint32_t AviWriter::largestVideoLength() const {
    std::uint32_t largest = 0;
    for (const auto& stream : streams_) {
        const std::uint32_t length = stream->strh.dwLength;
        if (stream->strh.fccType == avi::kVideo && length > largest) largest = length;
    }
    return largest;
}

bool AviWriter::rewrite(const void* data, std::uint64_t size, std::int64_t position) {
    // True only when every byte was written.
    return file_->writeAt(data, size, position) == size;
}

void AviWriter::finalize() {
    // Closes whatever segment is still open. When finalize runs a second time nothing is open, and
    // headerWritten_ being false returns at once.
    bool failed = finishRiff(true);
    if (!headerWritten_) return;
    headerWritten_ = false;
    dmlh_.dwTotalFrames = largestVideoLength();

    // Every rewrite is tried, whatever failed before it.
    if (avihPosition_ >= 0) failed = !rewrite(&avih_, sizeof avih_, avihPosition_) || failed;
    if (dmlhPosition_ >= 0) failed = !rewrite(&dmlh_, sizeof dmlh_, dmlhPosition_) || failed;
    for (const auto& stream : streams_) {
        // An exception from building or writing one stream's records only marks the failure; the
        // next stream is still rewritten.
        try {
            if (stream->strhPosition >= 0) {
                failed =
                    !rewrite(&stream->strh, sizeof stream->strh, stream->strhPosition) || failed;
            }
            if (stream->indxPosition >= 0) {
                // Entries beyond the reserve are left out; nEntriesInUse
                // keeps the full count, so readers see the index is short.
                std::vector<std::uint8_t> payload;
                appendBytes(payload, &stream->superIndex, 1);
                appendBytes(payload, stream->superIndexEntries.data(),
                            stream->superIndexEntries.size());
                const std::uint64_t size =
                    std::min<std::uint64_t>(payload.size(), stream->indxReserve);
                failed = !rewrite(payload.data(), size, stream->indxPosition) || failed;
            }
        } catch (const std::exception&) {
            failed = true;
        }
    }
    if (failed) throw fileio::Error("AviWriter::finalize: failed to correctly finalize avi");
}
