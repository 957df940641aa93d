#pragma once
// Reads the headers and indexes of an AVI file (layout in avi_records.h):
// for every stream its header, its format bytes and the list of its data
// chunks with file offsets, sizes and key-frame flags. Payload data is never
// read; the plug-ins read chunks themselves from the offsets given here.
//
// AVI 1.0 files are indexed through 'idx1', OpenDML files through super and
// standard indexes (the only way into 'AVIX' segments). The chunk list of a
// stream, as every user reads it, is `odmlChunks` when its `indexValid` is
// set, else `idx1Chunks`; entry i of a video stream's list is frame i.
//
// Every file is taken as hostile: parse never throws for file content (only
// memory exhaustion escapes), says what is wrong in problem lines, and
// allocates nothing the file could not hold. Payloads are read only when
// they lie inside the file, the standard indexes read for all streams
// together stay within the file's size, and the idx1 chunk lists of all
// streams together hold no more entries than idx1.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "avi/avi_records.h"
#include "avi/avi_stream.h"
#include "fileio/file.h"
#include "riff/riff_chunk.h"

class AviReader {
public:
    AviReader() = default;
    AviReader(const AviReader&) = delete;
    AviReader& operator=(const AviReader&) = delete;

    // Drops everything of a previous parse and reads the file from its
    // current position (callers seek to 0 first). With headersOnly the
    // indexes are skipped: streams get headers and formats, indexValid false
    // and empty chunk lists. False when nothing usable was found: no
    // 'RIFF' .. 'AVI ' at the start, no 'hdrl', no readable 'avih'; the
    // reasons are in errorText(). The file is not owned and must outlive
    // every later call that reads it.
    bool parse(fileio::File& file, bool headersOnly);

    // Indices into streams() of the streams whose strh fccType is `type`
    // (avi::kVideo, avi::kAudio), ascending.
    std::vector<std::size_t> findStreams(std::uint32_t type) const;

    // Reads the first n payload bytes of a chunk of the last parsed file:
    // true when its payload (less the list type for a list) holds n bytes
    // and all n arrive.
    bool readChunkData(const RiffChunk& chunk, void* destination, std::uint64_t n);

    // The problem lines of the last parse, in the order found, each ended by
    // a line feed (except the single line of a file that is no AVI).
    const std::string& errorText() const { return errorText_; }
    // The chunk tree of the first 'RIFF' with its header lists; 'movi' and
    // later segments are not walked.
    const std::vector<RiffChunk>& chunks() const { return chunks_; }
    const AviMainHeader& avih() const { return avih_; }
    // Zero when the file has no 'dmlh'.
    const AviOdmlHeader& dmlh() const { return dmlh_; }
    // The streams whose 'strl' could be read, in file order; number is the
    // ordinal of the 'strl' among all of them. The records stay where they
    // are until the next parse or the reader's end.
    const std::vector<std::unique_ptr<AviStream>>& streams() const { return streams_; }
    const std::vector<AviIndexEntry>& idx1() const { return idx1_; }

private:
    // parse, but for the problem text, which parse joins afterwards.
    bool parseFile(fileio::File& file, bool headersOnly);
    bool parseHeaderList(const RiffChunk& avi, bool headersOnly);
    std::unique_ptr<AviStream> parseStreamList(const RiffChunk& strl, std::uint64_t number,
                                               bool readIndexes);
    void readSuperIndex(AviStream& stream, const RiffChunk& indx);
    // False when the stream's remaining standard indexes are not to be read:
    // the file cannot justify more index bytes.
    bool readStdIndex(AviStream& stream, const AviSuperIndexEntry& entry, AviStdIndex& index);
    void readIdx1(const RiffChunk& avi);
    void buildChunkLists(const RiffChunk* movi);
    // Each idx1 entry goes to the first stream whose number characters its
    // chunk id carries; a later stream with the same characters gets none.
    void buildIdx1Lists(const RiffChunk& movi);
    std::int64_t idx1HeaderBase(const RiffChunk& movi);

    // Reads a chunk's whole payload; fails, allocating nothing, when the
    // payload does not lie inside the file.
    bool readWholePayload(const RiffChunk& chunk, std::vector<std::uint8_t>& payload);
    // True when `count` bytes at `position` lie inside the file.
    bool insideFile(std::uint64_t position, std::uint64_t count) const;

    // Appends text to the problem lines of the parse running.
    void problem(std::string_view text);
    // Appends "stream[<number>]: <text>" and a line feed.
    void streamProblem(std::uint64_t number, std::string_view text);

    fileio::File* file_ = nullptr;
    std::uint64_t fileSize_ = 0;
    // Standard-index bytes the file can still justify reading: a super
    // index may name one 'ix' chunk any number of times.
    std::uint64_t stdIndexBudget_ = 0;
    std::vector<RiffChunk> chunks_;
    std::string errorText_;
    // The problem text while a parse runs, in blocks of kProblemBlock bytes
    // (more for a longer piece) that parse joins at its end: a file of many
    // broken streams makes a text several times its own size, and a string
    // grown by doubling would allocate it about twice more.
    static constexpr std::size_t kProblemBlock = 4096;
    std::vector<std::string> problemBlocks_;
    AviMainHeader avih_{};
    AviOdmlHeader dmlh_{};
    std::vector<std::unique_ptr<AviStream>> streams_;
    std::vector<AviIndexEntry> idx1_;
};
