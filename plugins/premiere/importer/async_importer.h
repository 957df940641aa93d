#pragma once
// The asynchronous importer: a second, complete importer object for the
// same file (own handle, parse and codec), reached through
// xAsyncImportEntry. Each announced frame becomes a request whose read and
// decode are queued at once as a task on the importer's own threads
// (FramePipeline); collecting a frame waits for its task.
//
// Locks: m_requestMutex guards the list; m_readMutex the shared file
// position; m_decodeMutex the codec handle and its decompression state. No
// thread holds two of them at once, and tasks never take m_requestMutex,
// so waiting for a task under it always ends.

#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "importer/frame_pipeline.h"
#include "importer/tervolin_importer.h"
#include "importer/video_info.h"

namespace premiere {

class TervolinAsyncImporter;

// One announced frame.
struct AsyncFrameRequest {
    AsyncFrameRequest(const PPixSuite* ppixSuite, std::shared_ptr<ChunkBuffers> buffers)
        : request(ppixSuite, std::move(buffers)) {}
    // Waits for a task still running (its frame is then disposed of with
    // the request).
    ~AsyncFrameRequest();
    AsyncFrameRequest(const AsyncFrameRequest&) = delete;
    AsyncFrameRequest& operator=(const AsyncFrameRequest&) = delete;

    FrameRequest request;
    // What a collection must match: the frame and the first frame format
    // with a size of 0 taken as the stream's, so that a frame decoded in
    // another format or size is never handed out.
    std::int64_t frameIndex = -1;
    FrameFormat format{};
    std::future<std::int32_t> result;
};

class TervolinAsyncImporter final : public TervolinImporter {
public:
    explicit TervolinAsyncImporter(const StandardParms* parms);
    // Waits for every pending task, then frees the requests and their
    // frames.
    ~TervolinAsyncImporter() override;

    // 0, 2 when the file cannot be opened, or a failure of the parse.
    std::int32_t open(const std::u16string& path, std::int32_t streamIndex,
                      std::int32_t accessMode);

    std::int32_t onInitiateAsyncRead(const AsyncReadRecord& record);
    std::int32_t onGetFrame(const SourceVideoRecord& record);
    std::int32_t onFlush();

private:
    VideoInfo& video();
    // The record's first frame format, a size of 0 taken as the stream's.
    FrameFormat firstFormat(const SourceVideoRecord& record);
    // Called with m_requestMutex held; the task is queued on the importer's
    // threads when it returns.
    AsyncFrameRequest& addRequest(const SourceVideoRecord& record);
    // The task's two steps: check, read under m_readMutex and make the
    // host's frame; decode, under m_decodeMutex.
    std::int32_t readTask(FrameRequest& request);
    std::int32_t decodeTask(FrameRequest& request);

    std::mutex m_requestMutex;
    std::mutex m_readMutex;
    std::mutex m_decodeMutex;
    std::list<std::unique_ptr<AsyncFrameRequest>> m_requests;
    // Last, so that its threads end first: by then every request has waited
    // for its task.
    FramePipeline m_tasks;
};

// The asynchronous entry whose address imCreateAsyncImporter hands over.
std::int32_t xAsyncImportEntry(std::int32_t selector, void* param);

}  // namespace premiere
