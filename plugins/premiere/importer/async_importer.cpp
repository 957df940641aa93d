/*
 * Serves the host's asynchronous video reads on top of the synchronous importer's file and
 * decoder. xAsyncImportEntry turns each selector into a call on the importer, and any exception
 * becomes imFatal. onInitiateAsyncRead queues a request and starts its read task and decode task
 * at once. onGetFrame takes out the request that matches the frame index and format, adding one if
 * none matches, then waits for its result and hands the frame over. m_requestMutex guards the
 * request list, m_readMutex lets one read run at a time, and m_decodeMutex lets one decode run at
 * a time. The video info must exist before any request, since video() throws without it.
 */
#include "importer/async_importer.h"

#include <exception>
#include <stdexcept>

#include "importer/importer_names.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"

namespace premiere {

// The tasks hold a reference into this request, so destruction waits for them to finish. A task
// that never started leaves result invalid, and nothing waits.
AsyncFrameRequest::~AsyncFrameRequest() {
    if (result.valid()) result.wait();
}

TervolinAsyncImporter::TervolinAsyncImporter(const StandardParms* parms) : TervolinImporter(parms) {
    PremiereLog::print("TervolinAsyncImporter::TervolinAsyncImporter()");
}

TervolinAsyncImporter::~TervolinAsyncImporter() {
    try {
        PremiereLog::print("TervolinAsyncImporter::~TervolinAsyncImporter()");
    } catch (...) {
        // Nothing escapes a destructor.
    }
    // Each request waits for its task before the file and codec go.
    m_requests.clear();
}

// An openFile failure gives imBadFile. Stream-iteration results count as success, and only then
// are the suites fetched.
std::int32_t TervolinAsyncImporter::open(const std::u16string& path, std::int32_t streamIndex,
                                         std::int32_t accessMode) {
    if (!openFile(path, streamIndex, accessMode)) return imBadFile;
    const std::int32_t result = parseStreams(streamIndex);
    if (result != imNoErr && result != imIterateStreams && result != imBadStreamIndex) {
        return result;
    }
    getSuites();
    return imNoErr;
}

// The logic_error reaches xAsyncImportEntry, which turns it into imFatal.
VideoInfo& TervolinAsyncImporter::video() {
    if (!m_videoInfo) throw std::logic_error("m_videoInfo is NULL");
    return *m_videoInfo;
}

// Only the file read holds m_readMutex. The lock is released before the frame is made, so the next
// read can start.
std::int32_t TervolinAsyncImporter::readTask(FrameRequest& request) {
    VideoInfo& info = *m_videoInfo;
    const std::int32_t result = info.checkFrameRequest(request);
    if (result != imNoErr) return result;
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        const std::int32_t read = info.readFrame(request);
        if (read != imNoErr) return read;
    }
    // The host's frame is made (its memory looked up) here rather than on
    // the decode thread, which every frame waits for: each of those host
    // calls can wait for the host's lock while the host disposes of the
    // frame before, and the decode thread then goes from one decode
    // straight to the next.
    return info.createFrame(request);
}

// m_decodeMutex keeps decodes running one at a time, whatever the order of their reads.
std::int32_t TervolinAsyncImporter::decodeTask(FrameRequest& request) {
    std::lock_guard<std::mutex> lock(m_decodeMutex);
    return m_videoInfo->decodeFrame(request);
}

// Without any format the result is all zero. Otherwise, a request of {0, 0, fmt} on a 1920 × 1080
// video gives {1920, 1080, fmt}, so that the sizes onGetFrame compares are resolved ones.
FrameFormat TervolinAsyncImporter::firstFormat(const SourceVideoRecord& record) {
    FrameFormat format{};
    if (record.inNumFrameFormats > 0 && record.inFrameFormats != nullptr) {
        format = record.inFrameFormats[0];
        if (format.width == 0) format.width = video().width();
        if (format.height == 0) format.height = video().height();
    }
    return format;
}

// Callers hold m_requestMutex. The unique_ptr keeps the request at one address after the move into
// m_requests, so the references the lambdas capture stay valid.
AsyncFrameRequest& TervolinAsyncImporter::addRequest(const SourceVideoRecord& record) {
    auto added =
        std::make_unique<AsyncFrameRequest>(getSuites().ppix.get(), video().chunkBuffers());
    added->request.frameTime = record.inFrameTime;
    added->request.frameFormats = VideoInfo::copyFormats(record);
    added->frameIndex = video().frameIndexFromTime(record.inFrameTime);
    added->format = firstFormat(record);
    // Started before it is listed: a task that cannot start leaves nothing
    // behind that would wait for it.
    FrameRequest& request = added->request;
    added->result = m_tasks.submit([this, &request] { return readTask(request); },
                                   [this, &request] { return decodeTask(request); });
    m_requests.push_back(std::move(added));
    return *m_requests.back();
}

// The request is only queued here; its result is collected in onGetFrame.
std::int32_t TervolinAsyncImporter::onInitiateAsyncRead(const AsyncReadRecord& record) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    PremiereLog::print("----------------------");
    PremiereLog::print("[%s]", "OnInitiateAsyncRead");
    const SourceVideoRecord& sourceVideo = record.sourceVideo;
    const std::int64_t time = sourceVideo.inFrameTime;
    PremiereLog::print("REQUEST: Adding: %lld, frameTime: %lld",
                       static_cast<long long>(video().frameIndexFromTime(time)),
                       static_cast<long long>(time));
    addRequest(sourceVideo);
    PremiereLog::print("    %s: [%s] (%d)", "OnInitiateAsyncRead", "aiNoError", 0);
    return aiNoError;
}

// Waiting on the result happens outside m_requestMutex, so other threads can queue requests while
// this one waits.
std::int32_t TervolinAsyncImporter::onGetFrame(const SourceVideoRecord& record) {
    std::unique_ptr<AsyncFrameRequest> taken;
    const std::int64_t time = record.inFrameTime;
    std::int64_t index;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        PremiereLog::print("----------------------");
        PremiereLog::print("[%s]", "OnGetFrame");
        index = video().frameIndexFromTime(time);
        PremiereLog::print("REQUEST: Requesting: %lld, frameTime: %lld",
                           static_cast<long long>(index), static_cast<long long>(time));
        const FrameFormat format = firstFormat(record);
        // The first request with an equal frame index, width, height and pixel format wins, even
        // if several match.
        auto found = m_requests.begin();
        for (; found != m_requests.end(); ++found) {
            const AsyncFrameRequest& r = **found;
            if (r.frameIndex == index && r.format.width == format.width &&
                r.format.height == format.height && r.format.pixelFormat == format.pixelFormat) {
                break;
            }
        }
        if (found == m_requests.end()) {
            PremiereLog::print("REQUEST: ERROR: Frame not found: %lld, frameTime: %lld",
                               static_cast<long long>(index), static_cast<long long>(time));
            addRequest(record);
            // addRequest appends, so the new request is the last one.
            found = std::prev(m_requests.end());
        }
        taken = std::move(*found);
        m_requests.erase(found);
    }
    const std::int32_t decoded = taken->result.get();
    std::int32_t result = aiUnknownError;
    // On a decode failure, or without an outFrame, the frame stays with the request and is
    // released with it.
    if (decoded == imNoErr && record.outFrame != nullptr) {
        *record.outFrame = taken->request.takeFrame();
        result = aiNoError;
    }
    // Relocked only so this call's log lines are not interleaved with those of other calls.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (result == aiNoError) {
        PremiereLog::print("Decoded %lld: %s", static_cast<long long>(index),
                           GetPixelFormatName(taken->format.pixelFormat));
    }
    PremiereLog::print("    %s: [%s] (%d), [%s] (%d)", "OnGetFrame", GetAsyncResultName(result),
                       result, GetImporterResultName(decoded), decoded);
    taken.reset();
    return result;
}

std::int32_t TervolinAsyncImporter::onFlush() {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    PremiereLog::print("----------------------");
    PremiereLog::print("[%s]", "OnFlush");
    // Called for its throw when there is no video info.
    video();
    m_requests.clear();
    PremiereLog::print("    %s: [%s] (%d)", "OnFlush", "aiNoError", 0);
    return aiNoError;
}

namespace {

// The importer a parameter names; none is a failure of the guard rather
// than a dereference.
TervolinAsyncImporter& importerOf(void* importer) {
    // The importer is the one pointer passed back by the host, so it cannot be checked further.
    if (importer == nullptr) throw std::logic_error("asynchronous importer is NULL");
    return *static_cast<TervolinAsyncImporter*>(importer);
}

template <class Record>
const Record& recordOf(void* param) {
    if (param == nullptr) throw std::logic_error("record is NULL");
    return *static_cast<const Record*>(param);
}

// Each selector finds the importer in a different place: the read record's asyncImporter, param
// itself, or the source record's privateData.
std::int32_t dispatchAsyncSelector(std::int32_t selector, void* param) {
    switch (selector) {
        case aiInitiateAsyncRead: {
            const auto& record = recordOf<AsyncReadRecord>(param);
            return importerOf(record.asyncImporter).onInitiateAsyncRead(record);
        }
        case aiFlush:
            return importerOf(param).onFlush();
        case aiGetFrame: {
            const auto& record = recordOf<SourceVideoRecord>(param);
            return importerOf(record.privateData).onGetFrame(record);
        }
        // A null param is a no-op here, since deleting null does nothing.
        case aiClose:
            // No lock: the host makes no other call on the importer while it
            // closes it, and the destructor waits for every task.
            delete static_cast<TervolinAsyncImporter*>(param);
            return aiNoError;
        default:
            return aiUnsupported;
    }
}

}  // namespace

// Both catch clauses fall through to the same imFatal result. Only an exception derived from
// std::exception is logged, and then with the selector's name.
std::int32_t xAsyncImportEntry(std::int32_t selector, void* param) {
    try {
        return dispatchAsyncSelector(selector, param);
    } catch (const std::exception& error) {
        try {
            PremiereLog::print("xAsyncImportEntry: FATAL: Unhandled exception during %s (%d): %s",
                               GetAsyncSelectorName(selector), selector, error.what());
        } catch (...) {
            // The host gets its result whatever logging does.
        }
    } catch (...) {
        // Not derived from std::exception: nothing to log, the same result.
    }
    return imFatal;
}

}  // namespace premiere
