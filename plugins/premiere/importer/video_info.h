#pragma once
// The importer's state for the video stream of an open file: the codec
// handle that decodes it, the host pixel formats it decodes into, a frame
// rate fit for the host and the running decompression. A frame request is
// served in three steps: check it (time to frame index), read the frame's
// chunk, decode it into a new host frame.

#include <tervolin.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi/avi_stream.h"
#include "codec/tervolin_codec.h"
#include "host/importer_records.h"
#include "importer/chunk_buffers.h"
#include "importer/chunk_reader.h"
#include "support/format_tables.h"

namespace premiere {

class TervolinImporter;

// One frame the host wants.
struct FrameRequest {
    // `data` starts as a buffer of the stream's pool.
    FrameRequest(const PPixSuite* ppixSuite, std::shared_ptr<ChunkBuffers> buffers);
    // Disposes of a frame the request still owns and gives `data` back to
    // the pool.
    ~FrameRequest();
    FrameRequest(const FrameRequest&) = delete;
    FrameRequest& operator=(const FrameRequest&) = delete;

    // The host owns the frame from now on.
    PPixHandle takeFrame();

    std::int64_t frameTime = 0;
    // Only the first is used; a width or height of 0 stands for the stream's.
    std::vector<FrameFormat> frameFormats;
    std::uint32_t frameIndex = 0;
    std::uint32_t dataSize = 0;
    // Grown, never shrunk.
    std::vector<std::uint8_t> data;
    PPixHandle frame = nullptr;
    // The frame's memory, looked up as the frame is made.
    char* pixels = nullptr;
    std::int32_t rowBytes = 0;
    const PPixSuite* ppixSuite;
    std::shared_ptr<ChunkBuffers> buffers;
};

class VideoInfo {
public:
    // Opens the codec handle and reads the host's ticks per second; throws
    // when either fails.
    explicit VideoInfo(TervolinImporter& importer);
    // Test seam for benchmarks at a fixed thread count: the worker threads of
    // every codec handle opened from now on. 0, the product's value, leaves
    // the library's own choice (every processor the process may run on).
    static void setCodecThreadsForTests(std::int32_t threads);
    ~VideoInfo();
    VideoInfo(const VideoInfo&) = delete;
    VideoInfo& operator=(const VideoInfo&) = delete;

    // 0; 2 for a missing or refused stream header or no decode format; 5 for
    // a compressed type without a sub type.
    std::int32_t init(const AviStream& stream);

    // 0; 5 for no frame format, a size other than the stream's; 28 for a
    // time outside the stream. Reads only members fixed at init.
    std::int32_t checkFrameRequest(FrameRequest& request) const;
    // 0; 28 when the stream holds only empty chunks; 33 when the chunk
    // cannot be read (nothing is allocated for a chunk outside the file).
    // Takes the chunk from the read ahead when that holds it.
    std::int32_t readFrame(FrameRequest& request);
    // After the host's frame `frameIndex` (read, not yet decoded): starts
    // reading the chunk of the frame after it, or of the one before it when
    // the host steps backwards. Playback, the host's common case, then finds
    // its chunk read, also after a jump (a loop, a new start); scrubbing
    // wastes a read on another thread, never waited for.
    void readAhead(std::uint32_t frameIndex);
    // Waits for a read ahead and closes its file (imQuietFile).
    void stopReadingAhead() { readAhead_.stop(); }
    // Makes the host's frame for the request's first format, checked and
    // with its size filled in by checkFrameRequest, and looks up its memory:
    // 0; 5 when the host cannot make it. Throws, as decodeFrame does, for a
    // pixel format outside the importer's tables. Touches no decoding state,
    // so it may run beside a decode.
    std::int32_t createFrame(FrameRequest& request);
    // Decodes into the request's frame, made first when it has none: 0; 5
    // when the host cannot make the frame; 8 when the codec refuses the
    // format or the data.
    std::int32_t decodeFrame(FrameRequest& request);

    // The imGetSourceVideo handler.
    static std::int32_t getSourceVideo(TervolinImporter& importer, SourceVideoRecord& record);

    // The analysis text's lines for the stream.
    std::string describe() const;
    // A request's frame formats, copied from the host's record.
    static std::vector<FrameFormat> copyFormats(const SourceVideoRecord& record);
    // Fills the video fields of the host's file information.
    void describeTo(FileInfoRecord& info) const;
    // The pool the requests of this stream take their chunk buffers from.
    const std::shared_ptr<ChunkBuffers>& chunkBuffers() const { return chunkBuffers_; }
    // imGetIndPixelFormat.
    const std::vector<FormatInfo>& decodeFormats() const { return decodeFormats_; }
    // imDataRateAnalysis: the stream's chunk list.
    const std::vector<AviChunkEntry>& chunks() const;
    std::uint64_t numFrames() const { return numFrames_; }
    std::int32_t fpsNumerator() const { return fpsNumerator_; }
    std::int32_t fpsDenominator() const { return fpsDenominator_; }

    // The frame index of a host time; negative when the time names none.
    std::int64_t frameIndexFromTime(std::int64_t time) const;
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // Host ticks of one frame at num / den frames per second, exact, without
    // overflow: saturated to INT64_MAX when it does not fit.
    static std::int64_t ticksPerFrame(std::int64_t ticksPerSecond, std::int32_t num,
                                      std::int32_t den);
    // The frame rate the host is given: NTSC-like rates snapped to r * 1000 /
    // 1001, near-integer rates to r / 1, reduced, and made small enough that
    // frames x denominator fits in 31 bits. A rate or scale of 0 or past
    // INT32_MAX becomes 30 / 1.
    static void adjustFrameRate(std::uint32_t rate, std::uint32_t scale, std::uint64_t numFrames,
                                std::int32_t& num, std::int32_t& den);

private:
    // The formats the codec decodes the stream into, narrowed to the sub
    // type's preferred ones when it accepts any of them; needs subTypeInfo_.
    std::vector<FormatInfo> buildDecodeFormats() const;
    // The number of the chunk that holds frame `frameIndex` (< numFrames_):
    // the frame's own, or for an empty chunk (a repeated frame) the nearest
    // earlier stored one, else the first stored one after the start; the
    // list's size when every chunk is empty.
    std::size_t chunkOfFrame(std::uint32_t frameIndex) const;

    TervolinImporter& importer_;
    std::int64_t ticksPerSecond_ = 0;
    TervolinCodec codec_;
    TervolinFrameTypeEx streamType_{};
    std::vector<std::uint8_t> formatData_;
    TervolinFrameTypeEx outputType_{};
    bool decompressing_ = false;
    PrPixelFormat currentPixelFormat_;
    SubTypeInfo subTypeInfo_{};
    std::vector<FormatInfo> decodeFormats_;
    const AviStream* stream_ = nullptr;
    // Shared with the requests, which may outlive a parse that replaces
    // this object.
    std::shared_ptr<ChunkBuffers> chunkBuffers_ = std::make_shared<ChunkBuffers>();
    std::uint64_t numFrames_ = 0;
    std::int32_t fpsNumerator_ = 0;
    std::int32_t fpsDenominator_ = 0;
    // The stream's size as found at init: a begin rewrites streamType_, and
    // checkFrameRequest must not read what another thread may be writing.
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // Frames asked for through imGetSourceVideo, one at a time: the last
    // one (-1 for none yet) and the chunk read for the next.
    std::int64_t lastFrame_ = -1;
    ChunkReadAhead readAhead_;
};

// The SubTypeInfos row of a compressed type; throws std::runtime_error
// "GetSubTypeInfo_by_trvTypeComp(): type not found: <name> (<id>)".
const SubTypeInfo* GetSubTypeInfo_by_trvTypeComp(std::int32_t trvTypeComp);

}  // namespace premiere
