#pragma once
// Writes an OpenDML AVI file (layout in avi_records.h) on any fileio::File:
// the headers first, with room reserved for each stream's super index; then
// data chunks, starting a 'RIFF' 'AVIX' segment whenever the current one
// would grow past its limit, with a standard index per stream at the end of
// each segment and 'idx1' for the first; at the end the headers are
// rewritten in place with the final counts.
//
// Calls must come in order from one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "avi/avi_records.h"
#include "avi/avi_stream.h"
#include "fileio/file.h"
#include "riff/riff_writer.h"

class AviWriter {
public:
    explicit AviWriter(fileio::File& file);
    // Finalises when that has not been done, every error swallowed.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Adds a stream of type avi::kVideo or avi::kAudio; returns its index,
    // which is also its number. Set its format through stream() before
    // writeHeader.
    std::size_t addStream(std::uint32_t type);
    AviStream& stream(std::size_t index) { return *streams_.at(index); }
    void setMainHeader(std::uint32_t width, std::uint32_t height, std::uint32_t microSecPerFrame);

    // Bytes reserved for each 'indx' payload: room for the super-index
    // entries of a file of the expected size (65576 bytes by default).
    std::uint64_t superIndexReserve() const;

    // Writes everything before the data and opens the first 'movi'; once,
    // after every stream and format is set. Short writes throw
    // fileio::WriteError.
    void writeHeader();

    // Appends one data chunk of stream `index` (the plug-ins write every
    // audio chunk as non-key). Refused before anything is written:
    // before writeHeader (std::logic_error), for an index naming no stream
    // (std::out_of_range), and for a chunk of 2^31 bytes or more or one that
    // no segment could hold (std::logic_error). Short writes throw
    // fileio::WriteError; the failed chunk is then in no index.
    void writeChunk(std::size_t index, const void* data, std::uint64_t size, std::uint32_t duration,
                    bool keyframe);

    // Ends the current segment: its standard indexes, 'idx1' in the first,
    // and the 'RIFF' close. With swallowErrors the errors are caught and
    // reported as true; else they propagate.
    bool finishRiff(bool swallowErrors);

    // Ends the file and rewrites the headers in place; only the first call
    // works. When a rewrite fails the others still run, then fileio::Error
    // "AviWriter::finalize: failed to correctly finalize avi" is thrown.
    void finalize();

private:
    friend class AviWriterTestSeam;  // sets the three size limits in tests

    // Writes a whole leaf chunk; returns its header position.
    std::int64_t writeLeaf(std::uint32_t code, const void* data, std::uint64_t size);
    void openLaterSegment();
    std::uint64_t projectedSegmentSize(std::uint64_t chunkBytes) const;
    void flushStdIndexes();
    void closeRiff();
    std::uint32_t largestVideoLength() const;
    bool rewrite(const void* data, std::uint64_t size, std::int64_t position);

    fileio::File* file_;
    RiffWriter riff_;
    std::int64_t riffStart_ = 0;
    std::int64_t moviListPos_ = 0;
    std::int64_t avihPosition_ = -1;
    std::int64_t dmlhPosition_ = -1;
    bool firstRiff_ = true;
    bool headerWritten_ = false;
    AviMainHeader avih_{};
    AviOdmlHeader dmlh_{};
    std::vector<std::unique_ptr<AviStream>> streams_;
    std::vector<AviIndexEntry> idx1_;
    // The file size the super-index reserve is sized for, and the largest
    // first segment and later segments: 1 GiB and 2 GiB less 2 bytes, the
    // limits readers of such files expect.
    std::uint64_t expectedSize_ = std::uint64_t{1} << 43;
    std::uint64_t firstRiffLimit_ = 0x3FFFFFFE;
    std::uint64_t avixLimit_ = 0x7FFFFFFE;
};
