// The per-slice work of a frame call, cut into stages. Every job of a stage
// runs, slice by slice, within one pool run; a later stage starts only when
// every slice has finished the earlier ones. A new stage is opened only
// before a converter pass that needs rows of neighbouring slices.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/format/stream_header.h"
#include "engine/threading/worker_pool.h"
#include "imgproc/img_proc_converter.h"

enum SliceJobKind : int32_t {
    kSliceSplit = 0,    // the front end splits the caller's rows into work planes
    kSliceConvert = 1,  // one converter pass (param: the pass)
    kSlicePredict = 2,  // every block of the slice predicted and counted
    kSliceJoin = 3,     // the front end writes the work planes into the caller's rows
    kSliceDecode = 4,   // every block of the slice decoded and reconstructed
};

struct SliceJob {
    int32_t stage;
    int32_t kind;  // a SliceJobKind
    int32_t param;
};

class SliceJobList {
public:
    // Room for a split or decode, a join or predict, and the passes between.
    static constexpr int kCapacity = 8;
    static constexpr int kMaxConverterPasses = kCapacity - 2;

    // Appends a job to the current stage.
    void Append(int32_t kind, int32_t param = 0) {
        if (count_ < kCapacity) jobs_[count_++] = SliceJob{stage_, kind, param};
    }

    // One job per pass of `converter`. A pass whose row unit is 0, or does
    // not divide the rows a slice holds (of one field when interlaced),
    // reads rows of other slices and opens a new stage; a frame of one slice
    // never needs one. Passes beyond kMaxConverterPasses are not run (no
    // converter has that many).
    void AppendConverterPasses(const ImgProcConverter& converter, int32_t height,
                               int32_t sliceHeight, bool interlaced) {
        const int32_t sliceRows = interlaced ? sliceHeight / 2 : sliceHeight;
        const int32_t passes = converter.NumPasses();
        for (int32_t pass = 0; pass < passes && pass < kMaxConverterPasses; ++pass) {
            int32_t unit = 0;
            converter.PassRowUnit(pass, &unit);
            if (height != sliceHeight && (unit == 0 || sliceRows % unit != 0)) ++stage_;
            Append(kSliceConvert, pass);
        }
    }

    int32_t StageCount() const { return stage_ + 1; }
    const SliceJob* begin() const { return jobs_; }
    const SliceJob* end() const { return jobs_ + count_; }
    int size() const { return count_; }

private:
    SliceJob jobs_[kCapacity] = {};
    int count_ = 0;
    int32_t stage_ = 0;
};

// The jobs of one frame: `first` for every slice (split or decode), the
// converter's passes when there is a converter, then `last` (predict or join).
inline SliceJobList FrameJobs(int32_t first, int32_t last, const ImgProcConverter* converter,
                              const StreamHeader& header) {
    SliceJobList jobs;
    jobs.Append(first);
    if (converter) {
        jobs.AppendConverterPasses(*converter, header.height, header.sliceHeight,
                                   stream_header::IsInterlaced(header));
    }
    jobs.Append(last);
    return jobs;
}

// Runs the jobs stage by stage, each stage one pool run over the slices; a
// slice runs its jobs of the stage in list order. `run(job, slice, thread)`
// returns false to stop: the slice's remaining jobs and every later stage
// are skipped, and RunSliceStages returns false.
template <typename RunJob>
bool RunSliceStages(WorkerPool& pool, const SliceJobList& jobs, int32_t slices, RunJob run) {
    std::atomic<bool> stopped{false};
    for (int32_t stage = 0; stage < jobs.StageCount(); ++stage) {
        auto slice = [&](int s, int thread) {
            for (const SliceJob& job : jobs) {
                if (job.stage != stage) continue;
                if (!run(job, s, thread)) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        };
        auto work = threading::MakeWork(slices, slice);
        pool.Run(&work);
        if (stopped.load(std::memory_order_relaxed)) return false;
    }
    return true;
}
