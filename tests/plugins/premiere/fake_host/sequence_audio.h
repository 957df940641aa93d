#pragma once
// The fake host's Sequence Audio Suite: renders a sequence's audio as one
// float buffer per channel, the samples a known function of channel and
// position, so that tests can predict every byte the exporter writes.
//
// The suite is served while a SequenceAudio is alive (one at a time; a call
// without one fails the running test). A call naming a renderer that was
// never made or is already released fails the running test, and so does a
// renderer still held when the SequenceAudio goes. Thread-safe.

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/exporter_records.h"

namespace fake_host {

// What the fake host's registry serves under the suite's name and version.
extern const premiere::SequenceAudioSuite kSequenceAudioSuite;

class SequenceAudio {
public:
    // Channels of the host's channel types: 1 mono, 2 stereo, 3 5.1, 4 32.
    static std::int32_t channelsOf(std::int32_t channelType);
    // The sample of `channel` at sample frame `position`, counted from the
    // renderer's start: a multiple of 1/128 in [-127/128, 127/128], so that
    // every integer conversion of the fake Audio Suite is exact.
    static float sample(std::int32_t channel, std::int64_t position);

    struct Renderer {
        std::uint32_t pluginID;
        std::int64_t startTime;
        std::int32_t channelType;
        std::int32_t sampleType;
        float sampleRate;
        bool released;
        // Sample frames rendered so far.
        std::int64_t position;
    };

    SequenceAudio();
    ~SequenceAudio();
    SequenceAudio(const SequenceAudio&) = delete;
    SequenceAudio& operator=(const SequenceAudio&) = delete;

    // Every sample renders as 0.
    void setSilent(bool silent);
    // What getMaxBlip answers (4000 until set), zero and negative included.
    void setMaxBlip(std::int32_t maxBlip);
    // The nth getAudio from now (counted from 1) renders nothing and returns
    // `result`.
    void failGetAudio(int nthCall, premiere::HostResult result);

    // Renderers in the order made; a renderer's id is its index + 1.
    std::vector<Renderer> renderers() const;
    int renderersReleased() const;
    // The sample frames each getAudio asked for, in order.
    std::vector<std::uint32_t> getAudioSizes() const;
    // The ticks per frame each getMaxBlip was given.
    std::vector<std::int64_t> maxBlipQueries() const;

private:
    friend struct SequenceAudioCalls;

    mutable std::mutex mutex_;
    bool silent_ = false;
    std::int32_t maxBlip_ = 4000;
    int failingCall_ = 0;
    premiere::HostResult failure_ = premiere::kHostOk;
    std::vector<Renderer> renderers_;
    std::vector<std::uint32_t> getAudioSizes_;
    std::vector<std::int64_t> maxBlipQueries_;
};

}  // namespace fake_host
