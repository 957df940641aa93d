// Timing of the engine's stages in its profiling sections. The engine
// creates every record disabled, so in the product a timed scope costs one
// test of a flag; nothing reads the statistics.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/engine_records.h"

// Indices of Tervolin::profileSections.
enum ProfileSectionIndex : int {
    kProfileHuffInitCompress = 0,
    kProfileHuffInitDecompress = 1,
    kProfileCompressFinalize = 2,
    kProfileDecorrSplit = 3,
    kProfileConvert = 4,
    kProfileDecorr2 = 5,
    kProfilePredictScores = 6,
    kProfilePredict = 7,
    kProfileCountSymbols = 8,
    kProfileHuffEncode = 9,
    kProfileHuffDecode = 10,
    kProfileUnpredict = 11,
    kProfileUndecorrJoin = 12,
};

// A fresh record: statistics zero, the clock's tick rate, disabled.
inline void ResetTimingRecord(TimingRecord& record) {
    using Clock = std::chrono::steady_clock;
    record.frequency = static_cast<int64_t>(Clock::period::den / Clock::period::num);
    record.start = record.end = 0;
    record.minimum = record.maximum = 0;
    record.total = record.count = 0;
    record.disabled = true;
}

// Times its own lifetime in the record of `threadIndex`; does nothing when
// that record is disabled or does not exist (the thread count may have grown
// since the stream began).
class ScopedTiming {
public:
    ScopedTiming(ProfileSection& section, int threadIndex)
        : record_(threadIndex >= 0 && static_cast<size_t>(threadIndex) < section.perThread.size() &&
                          !section.perThread[static_cast<size_t>(threadIndex)].disabled
                      ? &section.perThread[static_cast<size_t>(threadIndex)]
                      : nullptr) {
        if (record_) record_->start = Now();
    }
    // Times its lifetime in `record` unless that is disabled.
    explicit ScopedTiming(TimingRecord& record) : record_(record.disabled ? nullptr : &record) {
        if (record_) record_->start = Now();
    }
    ~ScopedTiming() {
        if (!record_) return;
        record_->end = Now();
        const int64_t micros = (record_->end - record_->start) * 1000000 / record_->frequency;
        if (record_->minimum == 0 || micros < record_->minimum) record_->minimum = micros;
        if (micros > record_->maximum) record_->maximum = micros;
        record_->total += static_cast<uint64_t>(micros);
        record_->count += 1;
    }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    static int64_t Now() {
        return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    TimingRecord* record_;
};
