/*
 * Parses an AVI file into the reader's state. It checks the 12-byte 'RIFF'....'AVI ' signature and
 * reads the chunk tree of the first RIFF. From that tree it reads the main header, the ODML header
 * and one AviStream per readable 'strl'; unless only headers are wanted, it then reads the idx1
 * and super indexes and builds the chunk lists from 'movi'. Problems are collected as text in
 * blocks and joined into errorText_ once parsing ends. parse is the entry point: parseFile resets
 * the parsed state and sets file_, which readChunkData needs.
 */
#include "avi/avi_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "riff/chunk_tree.h"

namespace {

using riff::makeFourcc;

constexpr std::uint32_t kAvi = makeFourcc("AVI ");
constexpr std::uint32_t kHdrl = makeFourcc("hdrl");
constexpr std::uint32_t kStrl = makeFourcc("strl");
constexpr std::uint32_t kOdml = makeFourcc("odml");
constexpr std::uint32_t kMovi = makeFourcc("movi");

// Returns the first child with the code, or null when there is none; later duplicates are ignored.
const RiffChunk* firstWithCode(const std::vector<RiffChunk>& chunks, std::uint32_t code) {
    for (const RiffChunk& chunk : chunks) {
        if (chunk.fourcc == code) return &chunk;
    }
    return nullptr;
}

// Like firstWithCode, but matches only lists of the given list type.
const RiffChunk* firstList(const std::vector<RiffChunk>& chunks, std::uint32_t listType) {
    for (const RiffChunk& chunk : chunks) {
        if (chunk.isList() && chunk.listType == listType) return &chunk;
    }
    return nullptr;
}

}  // namespace

// Each call clears the blocks, so it reports only its own problems. The joined text is reserved
// once. errorText_ can be non-empty even when the result is true, e.g. after a corrupt RIFF
// structure that still yielded chunks.
bool AviReader::parse(fileio::File& file, bool headersOnly) {
    errorText_.clear();
    problemBlocks_.clear();
    const bool ok = parseFile(file, headersOnly);
    std::size_t size = 0;
    for (const std::string& block : problemBlocks_) size += block.size();
    errorText_.reserve(size);
    for (const std::string& block : problemBlocks_) errorText_ += block;
    problemBlocks_.clear();
    return ok;
}

bool AviReader::parseFile(fileio::File& file, bool headersOnly) {
    chunks_.clear();
    avih_ = AviMainHeader{};
    dmlh_ = AviOdmlHeader{};
    streams_.clear();
    idx1_.clear();
    file_ = &file;
    const std::int64_t size = file.size();
    // A negative size is taken as 0, so insideFile then refuses every non-empty range.
    fileSize_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    stdIndexBudget_ = fileSize_;

    // The signature is read at the current position and the position is restored, so the chunk
    // tree is read from the RIFF header itself.
    const std::int64_t start = file.tell();
    std::uint8_t signature[12] = {};
    // The buffer starts zeroed, so a short read fails the comparison below.
    file.read(signature, sizeof signature);
    std::uint32_t riffCode = 0;
    std::uint32_t aviCode = 0;
    std::memcpy(&riffCode, signature, 4);
    std::memcpy(&aviCode, signature + 8, 4);
    if (riffCode != riff::kRiff || aviCode != kAvi) {
        problem("file doesn't look like AVI (first 12 bytes is not 'RIFF'....'AVI ')");
        return false;
    }
    file.seek(start);

    // Only the first 'RIFF' and its header lists: 'movi' is skipped with one
    // seek, later segments are reached through the indexes alone.
    if (!readChunkTree(chunks_, file, fileSize_, {kAvi, kHdrl, kStrl, kOdml}, {kAvi})) {
        // A damaged tree is reported but not fatal: parsing goes on with whatever chunks were
        // read.
        problem("riff structure is corrupt or invalid\n");
    }
    if (chunks_.empty()) {
        problem("riff structure is empty\n");
        return false;
    }
    // Only the first top-level chunk is examined.
    const RiffChunk& avi = chunks_.front();
    if (!avi.isList() || avi.listType != kAvi) {
        problem("AVI chunk missing\n");
        return false;
    }
    if (!parseHeaderList(avi, headersOnly)) return false;
    // With headersOnly, parseStreamList was also told to skip the super indexes.
    if (headersOnly) return true;

    readIdx1(avi);
    // firstList gives null when there is no 'movi' list, and buildChunkLists is passed that null.
    buildChunkLists(firstList(avi.children, kMovi));
    return true;
}

bool AviReader::parseHeaderList(const RiffChunk& avi, bool headersOnly) {
    const RiffChunk* hdrl = firstList(avi.children, kHdrl);
    if (!hdrl) {
        problem("hdrl missing\n");
        return false;
    }
    const RiffChunk* avih = firstWithCode(hdrl->children, makeFourcc("avih"));
    if (!avih) {
        problem("avih missing\n");
        return false;
    }
    // Reading the main header needs at least sizeof avih_ bytes of payload; a shorter 'avih' fails
    // the parse.
    if (!readChunkData(*avih, &avih_, sizeof avih_)) {
        problem("avih data read error\n");
        return false;
    }
    // Every 'strl' counts, read or dropped, so stream numbers stay the
    // ordinals that the data chunk ids carry.
    std::uint64_t number = 0;
    for (const RiffChunk& child : hdrl->children) {
        if (child.isList() && child.listType == kStrl) {
            std::unique_ptr<AviStream> stream = parseStreamList(child, number++, !headersOnly);
            if (stream) streams_.push_back(std::move(stream));
        } else if (child.isList() && child.listType == kOdml) {
            const RiffChunk* dmlh = firstWithCode(child.children, makeFourcc("dmlh"));
            // A short or unreadable 'dmlh' leaves the header zero.
            if (dmlh) readChunkData(*dmlh, &dmlh_, std::min<std::uint64_t>(dmlh->size, sizeof dmlh_));
        }
    }
    return true;
}

// Reports a problem and returns null when 'strh' or 'strf' is missing or unreadable. The caller
// has already counted the number, so later streams keep their ordinals.
std::unique_ptr<AviStream> AviReader::parseStreamList(const RiffChunk& strl, std::uint64_t number,
                                                      bool readIndexes) {
    const RiffChunk* strh = firstWithCode(strl.children, makeFourcc("strh"));
    const RiffChunk* strf = firstWithCode(strl.children, makeFourcc("strf"));
    if (!strh) streamProblem(number, "strh missing in strl");
    if (!strf) streamProblem(number, "strf missing in strl");
    if (!strh || !strf) return nullptr;

    auto stream = std::make_unique<AviStream>(number, 0);
    if (!readChunkData(*strh, &stream->strh, sizeof stream->strh)) {
        streamProblem(number, "strh data read error");
        return nullptr;
    }
    if (!readWholePayload(*strf, stream->strf)) {
        streamProblem(number, "strf data read error");
        return nullptr;
    }
    const RiffChunk* indx = firstWithCode(strl.children, makeFourcc("indx"));
    if (readIndexes && indx) readSuperIndex(*stream, *indx);
    return stream;
}

// Returns positions in streams_, which differ from stream numbers once any 'strl' has been
// dropped.
std::vector<std::size_t> AviReader::findStreams(std::uint32_t type) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (streams_[i]->strh.fccType == type) found.push_back(i);
    }
    return found;
}

// A list's payload excludes its 4-byte list type, so it starts 12 bytes in, not 8. A list of size
// 4 has payload 0. The call fails when the payload is shorter than n, the seek fails, or the read
// is short.
bool AviReader::readChunkData(const RiffChunk& chunk, void* destination, std::uint64_t n) {
    if (!file_) return false;
    const std::uint64_t headerBytes = chunk.isList() ? 12 : 8;
    const std::uint64_t payload = chunk.isList() ? (chunk.size >= 4 ? chunk.size - 4 : 0) : chunk.size;
    if (payload < n) return false;
    if (!file_->seek(chunk.position + static_cast<std::int64_t>(headerBytes))) return false;
    // Nothing to read of an empty payload, whose buffer may well be null.
    return n == 0 || file_->read(destination, n) == n;
}

// The range is checked against the file size before the buffer is allocated, so a size field
// larger than the file is refused without allocating.
bool AviReader::readWholePayload(const RiffChunk& chunk, std::vector<std::uint8_t>& payload) {
    const std::uint64_t headerBytes = chunk.isList() ? 12 : 8;
    const std::uint64_t size = chunk.isList() ? (chunk.size >= 4 ? chunk.size - 4 : 0) : chunk.size;
    if (chunk.position < 0 ||
        !insideFile(static_cast<std::uint64_t>(chunk.position) + headerBytes, size)) {
        return false;
    }
    payload.assign(size, 0);
    return readChunkData(chunk, payload.data(), size);
}

// Compares position first so that fileSize_ - position cannot wrap. With fileSize_ 100 and
// position 90, a count of 10 passes and 11 fails.
bool AviReader::insideFile(std::uint64_t position, std::uint64_t count) const {
    return position <= fileSize_ && count <= fileSize_ - position;
}

// Text is appended to the last block while its spare capacity holds it. Otherwise a new block
// reserves at least kProblemBlock bytes, so a block never reallocates and a longer text gets a
// block of its own.
void AviReader::problem(std::string_view text) {
    if (problemBlocks_.empty() ||
        problemBlocks_.back().capacity() - problemBlocks_.back().size() < text.size()) {
        problemBlocks_.emplace_back();
        problemBlocks_.back().reserve(std::max(kProblemBlock, text.size()));
    }
    problemBlocks_.back() += text;
}

// Builds "stream[N]: text\n" through five appends.
void AviReader::streamProblem(std::uint64_t number, std::string_view text) {
    problem("stream[");
    problem(std::to_string(number));
    problem("]: ");
    problem(text);
    problem("\n");
}
