/*
 * Decodes one AVI video stream for the importer. init asks the codec for the stream's size and
 * compressed type, chooses the host pixel formats it can decode into, and fits the AVI rate to one
 * whose frames x denominator fits in 31 bits. getSourceVideo serves each host request in order:
 * checkFrameRequest turns the time into a frame index, readFrame fetches that frame's chunk (from
 * the read ahead when it holds it), readAhead starts on a neighbouring chunk, and decodeFrame
 * makes the host frame and decompresses into it. Decompression stays begun across requests until
 * the pixel format changes.
 */
#include "importer/video_info.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "codec/call_texts.h"
#include "importer/tervolin_importer.h"
#include "riff/fourcc.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Upper bound for values kept in 31 bits: the largest rate or scale adjustFrameRate accepts,
// frames x denominator, and the plane size given to the codec.
constexpr std::int32_t kMaxDuration = std::numeric_limits<std::int32_t>::max();

// Thread count for codec handles opened by later VideoInfo constructors; atomic so a store and a
// constructor's load never race. 0 leaves the library's default.
std::atomic<std::int32_t> gCodecThreadsForTests{0};

// The codec calls take a pointer to the base frame type, so the extended struct is passed
// reinterpreted as one.
TervolinFrameType* asFrameType(TervolinFrameTypeEx& type) {
    return reinterpret_cast<TervolinFrameType*>(&type);
}

// An empty extended frame type, format TERVOLIN_EXTENDED and version 1, for the codec to fill in;
// each query and begin starts from a fresh one.
TervolinFrameTypeEx queryInfo() {
    TervolinFrameTypeEx info{};
    info.format = TERVOLIN_EXTENDED;
    info.version = 1;
    return info;
}

std::string pixelFormatText(PrPixelFormat format) {
    return fourccToString(static_cast<std::uint32_t>(format));
}

const char* typeName(std::int32_t type) {
    return tervolin_get_string(1, type);
}
const char* colorSpaceName(std::int32_t space) {
    return tervolin_get_string(3, space);
}

}  // namespace

// Linear search; the first row whose compressed type matches wins. init catches the throw and
// returns imOtherErr.
const SubTypeInfo* GetSubTypeInfo_by_trvTypeComp(std::int32_t trvTypeComp) {
    for (const SubTypeInfo& info : subTypeInfos()) {
        if (info.trvTypeComp == trvTypeComp) return &info;
    }
    throw std::runtime_error("GetSubTypeInfo_by_trvTypeComp(): type not found: " +
                             formatName(trvTypeComp) + " (" + std::to_string(trvTypeComp) + ")");
}

// data is declared before buffers, so it is initialized first: take() runs on the parameter before
// the parameter is moved into the member.
FrameRequest::FrameRequest(const PPixSuite* ppixSuite, std::shared_ptr<ChunkBuffers> buffers)
    : data(buffers->take()), ppixSuite(ppixSuite), buffers(std::move(buffers)) {}

// A frame still held here never reached the host (a failed step, or no outFrame), so it is
// disposed of; the buffer goes back to the pool on every path.
FrameRequest::~FrameRequest() {
    if (frame != nullptr && ppixSuite != nullptr) ppixSuite->dispose(frame);
    buffers->give(std::move(data));
}

// Clearing frame stops the destructor from disposing of what the host now owns; pixels and
// rowBytes point into that frame, so they go too.
PPixHandle FrameRequest::takeFrame() {
    PPixHandle taken = frame;
    frame = nullptr;
    pixels = nullptr;
    rowBytes = 0;
    return taken;
}

// currentPixelFormat_ only matters once decompressing_ is true, so the first decodeFrame begins
// decompression whatever its initial value.
VideoInfo::VideoInfo(TervolinImporter& importer)
    : importer_(importer), currentPixelFormat_(pixelFormatCode("badf")) {
    PremiereLog::print("VideoInfo::VideoInfo()");
    // ticksPerSecond_ feeds ticksPerFrame; if it stays 0, every time maps to no frame.
    importer_.getSuites().time.get()->ticksPerSecond(&ticksPerSecond_);
    // A nonzero test value overrides the thread count of codec_, whose handle was opened as the
    // member was constructed.
    const std::int32_t threads = gCodecThreadsForTests.load();
    if (threads != 0) {
        tervolin_set_param_value(static_cast<std::int32_t>(codec_.handle()), TERVOLIN_NUM_THREADS,
                                 threads);
    }
}

void VideoInfo::setCodecThreadsForTests(std::int32_t threads) {
    gCodecThreadsForTests.store(threads);
}

VideoInfo::~VideoInfo() {
    try {
        PremiereLog::print("VideoInfo::~VideoInfo()");
    } catch (...) {
        // Nothing escapes a destructor.
    }
}

// Uses the OpenDML index when the stream marks it valid, else the idx1 list; frame counts, chunk
// numbers and sizes all come from whichever this returns.
const std::vector<AviChunkEntry>& VideoInfo::chunks() const {
    return stream_->indexValid ? stream_->odmlChunks : stream_->idx1Chunks;
}

// Keeps a pointer to stream, so the stream must outlive this object: chunks() and describe() read
// it later.
std::int32_t VideoInfo::init(const AviStream& stream) {
    stream_ = &stream;
    formatData_ = stream.formatExtraData();
    if (formatData_.empty()) {
        PremiereLog::print("Compressed format size is invalid");
        return imBadFile;
    }
    const auto headerSize = static_cast<std::int32_t>(formatData_.size());
    TervolinFrameTypeEx info = queryInfo();
    try {
        // With no output type the query fills info with the stream's own type: the size,
        // compressed type, color space and range logged below, and the interlace describeTo
        // reports.
        codec_.decompressQuery(formatData_.data(), headerSize, nullptr, asFrameType(info));
    } catch (const TervolinError& error) {
        PremiereLog::print("Decompress query failed: %s", error.what());
        return imBadFile;
    }
    // decompressBegin replaces streamType_ later; width_ and height_ keep the query's size for
    // checkFrameRequest.
    streamType_ = info;
    width_ = info.width;
    height_ = info.height;
    PremiereLog::print("Compressed format info: %d x %d, %s (%d), %s (%d), range: %d", info.width,
                       info.height, typeName(info.ex_format), info.ex_format,
                       colorSpaceName(info.color_space), info.color_space, info.range);
    try {
        subTypeInfo_ = *GetSubTypeInfo_by_trvTypeComp(info.ex_format);
    } catch (const std::runtime_error&) {
        PremiereLog::print("Compressed type %s (%d) has no sub type", typeName(info.ex_format),
                           info.ex_format);
        return imOtherErr;
    }
    // Needs subTypeInfo_, set just above, to pick the preferred formats.
    decodeFormats_ = buildDecodeFormats();
    PremiereLog::print("Decode formats:");
    for (const FormatInfo& format : decodeFormats_) {
        PremiereLog::print("    %s [%s]", GetPixelFormatName(format.pixelFormat),
                           pixelFormatText(format.pixelFormat).c_str());
    }
    if (decodeFormats_.empty()) {
        PremiereLog::print("No formats to decode into: decodeFormats is empty");
        return imBadFile;
    }
    // Every index entry counts as a frame, empty ones included; chunkOfFrame maps those to a
    // stored chunk.
    numFrames_ = chunks().size();
    const std::uint32_t rate = stream.strh.dwRate;
    const std::uint32_t scale = stream.strh.dwScale;
    // Afterwards fpsDenominator_ is at least 1, so the divisions in the logs and in describe are
    // defined.
    adjustFrameRate(rate, scale, numFrames_, fpsNumerator_, fpsDenominator_);
    PremiereLog::print("NumFrames: %llu", static_cast<unsigned long long>(numFrames_));
    PremiereLog::print("AVI FPS: %u / %u (%.3f)", rate, scale,
                       scale != 0 ? double(rate) / scale : 0.0);
    PremiereLog::print("Adjusted FPS: %d / %d (%.3f)", fpsNumerator_, fpsDenominator_,
                       double(fpsNumerator_) / fpsDenominator_);
    return imNoErr;
}

void VideoInfo::adjustFrameRate(std::uint32_t rate, std::uint32_t scale, std::uint64_t numFrames,
                                std::int32_t& num, std::int32_t& den) {
    const std::uint32_t kLimit = static_cast<std::uint32_t>(kMaxDuration);
    // A rate or scale past INT32_MAX could not come back as int32, so it falls back to 30 / 1 like
    // a zero.
    if (rate == 0 || scale == 0 || rate > kLimit || scale > kLimit) {
        PremiereLog::print("Invalid FPS: %u/%u", rate, scale);
        rate = 30;
        scale = 1;
    }
    std::int64_t n = rate;
    std::int64_t d = scale;
    const double fps = double(n) / double(d);
    const double r = std::round(fps);
    // Example: 30000 / 1001 gives 29.97; r = 30 misses by 0.03, but 30 x 1000 / 1001 = 29.970
    // matches, so the rate becomes 30000 / 1001. 2500 / 100 gives 25.0 and becomes 25 / 1. Any
    // other rate keeps rate / scale.
    if (std::fabs(r - fps) < 0.01) {
        n = static_cast<std::int64_t>(r);
        d = 1;
    } else if (std::fabs(r * 1000 / 1001 - fps) < 0.01) {
        n = static_cast<std::int64_t>(r) * 1000;
        d = 1001;
    }
    // Euclid's algorithm; n and d are positive here, so a ends as their gcd. Example: 1250 / 60
    // (20.83 fps, near neither snap) reduces by 10 to 125 / 6.
    std::int64_t a = n;
    std::int64_t b = d;
    while (b != 0) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    const std::int64_t g = a == 0 ? 1 : std::llabs(a);
    n /= g;
    d /= g;
    // The host's duration is frames x denominator in 31 bits. Beyond that the
    // rate is scaled down, keeping its value as nearly as whole numbers can.
    const double duration = double(d) * double(numFrames);
    // Example: 30000 / 1001 with 3,000,000 frames gives 3.003e9, over 2147483647; the factor
    // 0.7151 makes the rate 21453 / 715, about 30.004 fps, and 715 x 3,000,000 = 2.145e9 fits.
    if (duration > kMaxDuration) {
        PremiereLog::print("Video duration overflow detected, adjusting FPS");
        const double factor = kMaxDuration / duration;
        n = static_cast<std::int64_t>(double(n) * factor);
        d = static_cast<std::int64_t>(double(d) * factor);
        // When a part truncates to 0 or 1 it is set to 1, keeping both positive.
        if (n < 2) n = 1;
        if (d < 2) d = 1;
    }
    num = static_cast<std::int32_t>(n);
    den = static_cast<std::int32_t>(d);
}

std::int64_t VideoInfo::ticksPerFrame(std::int64_t ticksPerSecond, std::int32_t num,
                                      std::int32_t den) {
    if (ticksPerSecond <= 0 || num <= 0 || den <= 0) return 0;
    // den * tps / num, split so that no product leaves 64 bits unnoticed:
    // den * (q * num + r) / num = den * q + den * r / num.
    const std::int64_t q = ticksPerSecond / num;
    // Example: 1000 ticks per second at 30000 / 1001: q = 0, r = 1000, result 0 + 1000 x 1001 /
    // 30000 = 33. r is below num and den fits 31 bits, so r x den stays under 2^62; only q x den
    // needs the check.
    const std::int64_t r = ticksPerSecond % num;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (q > kMax / den) return kMax;
    return q * den + r * den / num;
}

// Probes a separate codec handle, since this const method leaves codec_ untouched. Each table
// format is offered as the output type with 0 for its size arguments; a format whose query throws
// any std::exception is left out.
std::vector<FormatInfo> VideoInfo::buildDecodeFormats() const {
    TervolinCodec codec;
    const void* header = formatData_.data();
    const auto headerSize = static_cast<std::int32_t>(formatData_.size());
    std::vector<FormatInfo> accepted;
    for (const FormatInfo& format : formatInfos()) {
        TervolinFrameTypeEx rowType = frameTypeOf(format, 0, 0, 0);
        TervolinFrameTypeEx info = queryInfo();
        try {
            codec.decompressQuery(header, headerSize, asFrameType(rowType), asFrameType(info));
            accepted.push_back(format);
        } catch (const std::exception&) {
            // Refused: not offered.
        }
    }
    // Keeps the order of formatInfos(), not of the preferred list; when none is preferred, every
    // accepted format is offered.
    std::vector<FormatInfo> preferred;
    for (const FormatInfo& format : accepted) {
        for (PrPixelFormat wanted : subTypeInfo_.preferredPixelFormats) {
            if (format.pixelFormat == wanted) {
                preferred.push_back(format);
                break;
            }
        }
    }
    return preferred.empty() ? accepted : preferred;
}

// Truncating division: at 33 ticks per frame, times 0 to 32 are frame 0 and 33 is frame 1. A tick
// length of 0 gives -1.
std::int64_t VideoInfo::frameIndexFromTime(std::int64_t time) const {
    const std::int64_t tpf = ticksPerFrame(ticksPerSecond_, fpsNumerator_, fpsDenominator_);
    return tpf > 0 && time >= 0 ? time / tpf : -1;
}

// A null array or a count of 0 or less gives no formats, which checkFrameRequest refuses.
std::vector<FrameFormat> VideoInfo::copyFormats(const SourceVideoRecord& record) {
    if (record.inNumFrameFormats <= 0 || record.inFrameFormats == nullptr) return {};
    return std::vector<FrameFormat>(record.inFrameFormats,
                                    record.inFrameFormats + record.inNumFrameFormats);
}

std::int32_t VideoInfo::checkFrameRequest(FrameRequest& request) const {
    // A time before 0, past the last frame, or without a positive frame
    // length names no frame; the index is checked before it is narrowed.
    const std::int64_t index = frameIndexFromTime(request.frameTime);
    PremiereLog::print("inFrameTime: %lld", static_cast<long long>(request.frameTime));
    PremiereLog::print("frameIndex:  %lld (total: %llu)", static_cast<long long>(index),
                       static_cast<unsigned long long>(numFrames_));
    if (index < 0 || std::uint64_t(index) >= numFrames_) {
        PremiereLog::print("frameIndex out of bounds");
        return imFrameNotFound;
    }
    request.frameIndex = static_cast<std::uint32_t>(index);
    PremiereLog::print("inNumFrameFormats: %d", static_cast<int>(request.frameFormats.size()));
    for (std::size_t i = 0; i < request.frameFormats.size(); ++i) {
        const FrameFormat& format = request.frameFormats[i];
        PremiereLog::print("inFrameFormats[%d]: %d %d %s [%s]", static_cast<int>(i), format.width,
                           format.height, GetPixelFormatName(format.pixelFormat),
                           pixelFormatText(format.pixelFormat).c_str());
    }
    if (request.frameFormats.empty()) {
        PremiereLog::print("ERROR: frameFormats is empty");
        return imOtherErr;
    }
    // Only the first format is completed and checked; createFrame and decodeFrame read the same
    // entry.
    FrameFormat& first = request.frameFormats[0];
    if (first.width == 0) first.width = width_;
    if (first.height == 0) first.height = height_;
    if (first.width != width_ || first.height != height_) {
        PremiereLog::print("ERROR: frame size mismatch (%d, %d) != (%d, %d)", first.width,
                           first.height, width_, height_);
        return imOtherErr;
    }
    return imNoErr;
}

// Example with chunk sizes 0, 5, 0, 0, 7: frame 3 walks back to chunk 1; frame 4 is stored; frame
// 0 has no earlier chunk, so the forward search starts at 1 (chunk 0 is empty) and finds 1. at()
// throws for an index past the list, which checkFrameRequest rules out.
std::size_t VideoInfo::chunkOfFrame(std::uint32_t frameIndex) const {
    const std::vector<AviChunkEntry>& list = chunks();
    std::size_t found = frameIndex;
    if (list.at(found).size != 0) return found;
    while (found > 0 && list[found - 1].size == 0)
        --found;
    if (found > 0) return found - 1;
    found = 1;
    while (found < list.size() && list[found].size == 0)
        ++found;
    return found;
}

std::int32_t VideoInfo::readFrame(FrameRequest& request) {
    const std::vector<AviChunkEntry>& list = chunks();
    const std::size_t found = chunkOfFrame(request.frameIndex);
    // Reached only when every chunk is empty.
    if (found >= list.size()) return imFrameNotFound;
    if (found != request.frameIndex) {
        PremiereLog::print("Empty frame: %u, frame read: %u", request.frameIndex,
                           static_cast<std::uint32_t>(found));
    }
    try {
        // A nonzero result is the size of the chunk the read ahead has already put in data; 0
        // means it does not hold this chunk, which is then read here.
        const std::uint32_t readAhead = readAhead_.take(found, request.data);
        if (readAhead != 0) {
            request.dataSize = readAhead;
            return imNoErr;
        }
        // The reported size is then the index entry's size.
        readChunk(importer_.m_file, list[found], request.data);
    } catch (const std::exception& error) {
        PremiereLog::print("Failed to read frame from AVI: %s", error.what());
        return imFileReadFailed;
    }
    request.dataSize = list[found].size;
    return imNoErr;
}

void VideoInfo::readAhead(std::uint32_t frameIndex) {
    // Backwards only when this frame is exactly one before the last: 10 then 9 reads 8 next; 10
    // then 50 reads 51.
    const bool backwards = std::int64_t(frameIndex) == lastFrame_ - 1;
    lastFrame_ = frameIndex;
    const std::int64_t next = std::int64_t(frameIndex) + (backwards ? -1 : 1);
    // Nothing past either end of the stream is read.
    if (next < 0 || std::uint64_t(next) >= numFrames_) return;
    const std::size_t chunk = chunkOfFrame(static_cast<std::uint32_t>(next));
    // An all-empty stream gives the list's size, and nothing is started.
    if (chunk < chunks().size()) readAhead_.start(importer_.m_filePath, chunk, chunks()[chunk]);
}

std::int32_t VideoInfo::createFrame(FrameRequest& request) {
    // at() throws when the request has no format; checkFrameRequest has already refused that case.
    const FrameFormat& wanted = request.frameFormats.at(0);
    GetFormatInfo_by_pixelFormat(wanted.pixelFormat);  // throws for a format it does not know
    const FrameRect bounds{0, 0, wanted.width, wanted.height};
    ImporterSuites& suites = importer_.getSuites();
    const HostResult created = suites.ppixCreator.get()->createPPix(&request.frame, kPPixReadWrite,
                                                                    wanted.pixelFormat, &bounds);
    // frame is cleared so the request's destructor does not dispose of a frame that was never
    // made.
    if (created != kHostOk) {
        request.frame = nullptr;
        PremiereLog::print("ERROR: CreatePPix() failed: %d", created);
        return imOtherErr;
    }
    const PPixSuite* ppix = suites.ppix.get();
    // The results of both lookups are not checked; pixels and rowBytes give decodeFrame the
    // frame's memory and line stride.
    ppix->pixels(request.frame, kPPixReadWrite, &request.pixels);
    ppix->rowBytes(request.frame, &request.rowBytes);
    return imNoErr;
}

std::int32_t VideoInfo::decodeFrame(FrameRequest& request) {
    const FrameFormat& wanted = request.frameFormats.at(0);
    const PrPixelFormat pf = wanted.pixelFormat;
    const FormatInfo& fi = *GetFormatInfo_by_pixelFormat(pf);
    // Begun once and kept across requests; only a new pixel format ends it and begins again.
    if (!decompressing_ || pf != currentPixelFormat_) {
        if (decompressing_) {
            PremiereLog::print("Pixel format changed, ending decompression");
            // A failed end is logged and otherwise ignored, so the new begin still follows.
            try {
                codec_.decompressEnd();
            } catch (const TervolinError& error) {
                PremiereLog::print("Internal error: decompressEnd() failed: %s", error.what());
            }
            decompressing_ = false;
        }
        PremiereLog::print("Starting decompression: %s [%s]%s -> %s [%s] (pr: %s [%s])%s%s",
                           typeName(streamType_.ex_format), colorSpaceName(streamType_.color_space),
                           streamType_.range == TERVOLIN_RANGE_FULL ? " [FULL]" : " [LIMITED]",
                           typeName(fi.trvType), colorSpaceName(fi.colorSpace),
                           GetPixelFormatName(pf), pixelFormatText(pf).c_str(),
                           (fi.flags & kFormatIsTopLeft) == 0 ? " [flipped]" : "",
                           (fi.flags & kFormatIsAdobe16u) != 0 ? " [0-32768]" : "");
        // The output type comes from the chosen format's row with 0 for its size arguments.
        outputType_ = frameTypeOf(fi, 0, 0, 0);
        TervolinFrameTypeEx info = queryInfo();
        try {
            codec_.decompressBegin(formatData_.data(),
                                   static_cast<std::int32_t>(formatData_.size()),
                                   asFrameType(outputType_), asFrameType(info));
        } catch (const TervolinError& error) {
            PremiereLog::print("Decompress begin failed: %s", error.what());
            return imBadCompression;
        }
        // decompressing_ and currentPixelFormat_ change only after a successful begin, so a failed
        // begin is tried again on the next request.
        streamType_ = info;
        decompressing_ = true;
        currentPixelFormat_ = pf;
    }
    // A frame made earlier by createFrame is reused.
    if (request.frame == nullptr) {
        const std::int32_t created = createFrame(request);
        if (created != imNoErr) return created;
    }
    TervolinPlanes planes{};
    // One plane covering the whole host frame at its row stride.
    planes.plane[0].data = request.pixels;
    planes.plane[0].pitch = request.rowBytes;
    const std::int64_t size = std::int64_t(request.rowBytes) * height_;
    // rowBytes x height_ below 0 or past INT32_MAX is passed as size 0.
    planes.plane[0].size = size > kMaxDuration || size < 0 ? 0 : static_cast<std::int32_t>(size);
    try {
        codec_.decompress(request.data.data(), static_cast<std::int32_t>(request.dataSize),
                          &planes);
    } catch (const TervolinError& error) {
        PremiereLog::print("Decompress failed: %s", error.what());
        return imBadCompression;
    }
    return imNoErr;
}

std::int32_t VideoInfo::getSourceVideo(TervolinImporter& importer, SourceVideoRecord& record) {
    importer.logFile();
    PremiereLog::print("outFrame: %p", static_cast<void*>(record.outFrame));
    if (!importer.m_videoInfo) throw std::logic_error("m_videoInfo is NULL");
    VideoInfo& video = *importer.m_videoInfo;
    // The request gives its buffer back, and disposes of any frame it still holds, when it leaves
    // scope on every path, throws included.
    FrameRequest request(importer.getSuites().ppix.get(), video.chunkBuffers());
    request.frameTime = record.inFrameTime;
    request.frameFormats = copyFormats(record);
    // Each step runs only after the one before succeeded; the first failure's code is returned.
    std::int32_t result = video.checkFrameRequest(request);
    if (result == imNoErr) result = video.readFrame(request);
    if (result == imNoErr) {
        // Started once this frame's chunk is in hand and before decoding, so the next read runs on
        // another thread during the decode.
        video.readAhead(request.frameIndex);
        result = video.decodeFrame(request);
    }
    if (result == imNoErr) {
        // Without a place to put it, the frame goes with the request.
        if (record.outFrame == nullptr) return imOtherErr;
        *record.outFrame = request.takeFrame();
    }
    return result;
}

// Sums every chunk's size, empty ones adding 0, for the size line.
std::string VideoInfo::describe() const {
    std::uint64_t bytes = 0;
    for (const AviChunkEntry& chunk : chunks())
        bytes += chunk.size;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3f", double(fpsNumerator_) / fpsDenominator_);
    std::ostringstream text;
    text << "Size: " << mebibyteText(bytes) << "\n"
         << "Codec: '" << fourccToString(stream_->strh.fccHandler) << "', "
         << toUtf8(subTypeInfo_.subTypeName) << "\n"
         << "Frame size: " << width_ << " x " << height_ << "\n"
         << "Frame count: " << numFrames_ << "\n"
         << "Frame rate: " << rate << "\n";
    return text.str();
}

void VideoInfo::describeTo(FileInfoRecord& info) const {
    // The sub type's alpha flag picks both the depth, 32 or 24, and the alphaType value.
    const bool alpha = (subTypeInfo_.kind & kSubTypeKeepsAlpha) != 0;
    info.width = width_;
    info.height = height_;
    info.depth = alpha ? 32 : 24;
    info.subType = subTypeInfo_.subType;
    // Comes from the stream type last set, by the query at init or by a later begin.
    info.fieldType = static_cast<std::uint8_t>(streamType_.interlace);
    info.alphaType = alpha ? 1 : 5;
    info.pixelAspectNum = 1;
    info.pixelAspectDen = 1;
    info.setFlag50 = 1;
    info.setValue54 = 1;
    // timeScale / sampleSize is the adjusted rate; duration is frames x denominator, the product
    // adjustFrameRate keeps within 31 bits.
    info.timeScale = fpsNumerator_;
    info.sampleSize = fpsDenominator_;
    info.duration = static_cast<std::int32_t>(static_cast<std::uint32_t>(numFrames_) *
                                              static_cast<std::uint32_t>(fpsDenominator_));
}

}  // namespace premiere
