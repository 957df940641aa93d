/*
 * Serves the fake Sequence Audio Suite through static SequenceAudioCalls functions, which reach
 * the single live SequenceAudio through a global atomic pointer that the constructor claims and
 * the destructor clears. Each suite call locks the object's mutex, records what it was asked, and
 * checks the renderer id against renderers_. Released renderers stay in renderers_, so an id is
 * never reused. getAudio writes a fixed sample for each channel and frame and advances the
 * renderer's position. The test-side setters and accessors take the same mutex, so tests can read
 * results while plug-in threads call in.
 */
#include "fake_host/sequence_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace fake_host {

using premiere::HostResult;

namespace {

// The only failure code the fake returns on its own, as opposed to the one injected through
// failGetAudio.
constexpr HostResult kHostError = -1;

std::atomic<SequenceAudio*> gSequenceAudio{nullptr};

SequenceAudio& current() {
    SequenceAudio* audio = gSequenceAudio.load();
    if (audio == nullptr) {
        ADD_FAILURE() << "the Sequence Audio Suite was called with no fake SequenceAudio alive";
        // The call aborts rather than returns because there is no object to serve the call, and
        // continuing would dereference null.
        std::abort();
    }
    return *audio;
}

}  // namespace

struct SequenceAudioCalls {
    // The renderer behind an id, or null (failing the test) for an id never
    // made or already released.
    static SequenceAudio::Renderer* live(SequenceAudio& audio, std::uint32_t rendererID) {
        // Ids start at 1, so 0 and any id beyond the vector's size are unknown. With two
        // renderers, only ids 1 and 2 are accepted, and only while they are not released.
        if (rendererID == 0 || rendererID > audio.renderers_.size() ||
            audio.renderers_[rendererID - 1].released) {
            ADD_FAILURE() << "no live audio renderer " << rendererID;
            return nullptr;
        }
        return &audio.renderers_[rendererID - 1];
    }

    static HostResult make(std::uint32_t pluginID, std::int64_t startTime, std::int32_t channelType,
                           std::int32_t sampleType, float sampleRate, std::uint32_t* rendererID) {
        SequenceAudio& audio = current();
        std::lock_guard<std::mutex> lock(audio.mutex_);
        // For an unknown channel type, channelsOf returns 0; no renderer is made and *rendererID
        // is left unwritten.
        if (SequenceAudio::channelsOf(channelType) == 0) return kHostError;
        // A new renderer starts unreleased at position 0, and its id is the new size; the third
        // renderer made gets id 3.
        audio.renderers_.push_back(
            {pluginID, startTime, channelType, sampleType, sampleRate, false, 0});
        *rendererID = static_cast<std::uint32_t>(audio.renderers_.size());
        return premiere::kHostOk;
    }

    static HostResult release(std::uint32_t /*pluginID*/, std::uint32_t rendererID) {
        SequenceAudio& audio = current();
        std::lock_guard<std::mutex> lock(audio.mutex_);
        SequenceAudio::Renderer* renderer = live(audio, rendererID);
        if (renderer == nullptr) return kHostError;
        // Releasing only marks the entry, so its id still finds it and a second release of the
        // same id fails the test.
        renderer->released = true;
        return premiere::kHostOk;
    }

    static HostResult getAudio(std::uint32_t rendererID, std::uint32_t sampleFrames,
                               float** channelBuffers, std::int8_t /*clipAudio*/) {
        SequenceAudio& audio = current();
        std::lock_guard<std::mutex> lock(audio.mutex_);
        // The size is recorded before any check, so injected failures and calls with bad ids are
        // counted as well.
        audio.getAudioSizes_.push_back(sampleFrames);
        // failingCall_ counts down once per call. After failGetAudio(2, r), the first call renders
        // normally, the second returns r without writing or advancing, and later calls render
        // again because the counter then rests at 0.
        if (audio.failingCall_ > 0 && --audio.failingCall_ == 0) return audio.failure_;
        SequenceAudio::Renderer* renderer = live(audio, rendererID);
        if (renderer == nullptr) return kHostError;
        const std::int32_t channels = SequenceAudio::channelsOf(renderer->channelType);
        // channelBuffers must hold one array per channel of the renderer's type, each with room
        // for at least sampleFrames floats.
        for (std::int32_t channel = 0; channel < channels; ++channel) {
            for (std::uint32_t frame = 0; frame < sampleFrames; ++frame) {
                channelBuffers[channel][frame] =
                    audio.silent_ ? 0.0f
                                  : SequenceAudio::sample(channel, renderer->position + frame);
            }
        }
        // Position advances even while silent, so samples resume at the right place after silence
        // is switched off.
        renderer->position += sampleFrames;
        return premiere::kHostOk;
    }

    static HostResult maxBlip(std::uint32_t rendererID, std::int64_t ticksPerFrame,
                              std::int32_t* maxBlipSize) {
        SequenceAudio& audio = current();
        std::lock_guard<std::mutex> lock(audio.mutex_);
        audio.maxBlipQueries_.push_back(ticksPerFrame);
        // The query is recorded before the id is checked, so a bad id still appears in
        // maxBlipQueries.
        if (live(audio, rendererID) == nullptr) return kHostError;
        *maxBlipSize = audio.maxBlip_;
        return premiere::kHostOk;
    }

    // This fills the suite's fourth slot, so a plug-in calling it fails the test instead of
    // jumping through a null pointer.
    static void unserved() {
        ADD_FAILURE() << "a plug-in called a Sequence Audio slot the fake host does not serve";
    }
};

// Aggregate initialisation fills the members in declaration order, so this list must follow the
// suite struct's slot order.
const premiere::SequenceAudioSuite kSequenceAudioSuite = {
    SequenceAudioCalls::make, SequenceAudioCalls::release, SequenceAudioCalls::getAudio,
    SequenceAudioCalls::unserved, SequenceAudioCalls::maxBlip};

std::int32_t SequenceAudio::channelsOf(std::int32_t channelType) {
    switch (channelType) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 6;
        case 4:
            return 32;
        default:
            return 0;
    }
}

float SequenceAudio::sample(std::int32_t channel, std::int64_t position) {
    // Example: channel 1 at position 2 gives (74 + 101) % 255 = 175, and (175 − 127) / 128 =
    // 0.375. Channel 0 at position 0 gives −127/128. For non-negative inputs, step lies in [0,
    // 254].
    const std::int64_t step = (position * 37 + channel * 101) % 255;
    return static_cast<float>(step - 127) / 128.0f;
}

SequenceAudio::SequenceAudio() {
    SequenceAudio* expected = nullptr;
    // The exchange succeeds only while no other instance is registered. A second instance fails
    // the test and stays unregistered.
    if (!gSequenceAudio.compare_exchange_strong(expected, this)) {
        ADD_FAILURE() << "only one fake SequenceAudio at a time";
    }
}

SequenceAudio::~SequenceAudio() {
    // Each renderer left unreleased adds its own test failure.
    for (const Renderer& renderer : renderers_)
        EXPECT_TRUE(renderer.released) << "audio renderer still held";
    // Clearing the pointer makes later suite calls abort in current() instead of reaching this
    // destroyed object.
    gSequenceAudio.store(nullptr);
}

void SequenceAudio::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void SequenceAudio::setMaxBlip(std::int32_t maxBlip) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxBlip_ = maxBlip;
}

void SequenceAudio::failGetAudio(int nthCall, HostResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An nthCall of 0 cancels a pending failure, since getAudio counts down only while the counter
    // is above zero.
    failingCall_ = nthCall;
    failure_ = result;
}

std::vector<SequenceAudio::Renderer> SequenceAudio::renderers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is returned by copy, so the caller can inspect it without holding the lock.
    return renderers_;
}

int SequenceAudio::renderersReleased() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int released = 0;
    for (const Renderer& renderer : renderers_)
        released += renderer.released ? 1 : 0;
    return released;
}

std::vector<std::uint32_t> SequenceAudio::getAudioSizes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return getAudioSizes_;
}

std::vector<std::int64_t> SequenceAudio::maxBlipQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxBlipQueries_;
}

}  // namespace fake_host
