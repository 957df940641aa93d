/*
 * Fakes the host streams that a render reads from. VideoRenderHost lends frames of given or
 * generated pixels through memory tokens and tracks each loan by handle until it is released.
 * AudioRenderHost serves a fixed pseudo-random sample buffer. ProgressHost records the frame count
 * and answers the completion and cancel checks. The video host can fail a chosen call for a chosen
 * frame with a chosen result, so tests can drive the plug-in through host errors.
 */
#include "harness/render_host.h"

#include <algorithm>
#include <cstring>

#include "host/file_io_ids.h"
#include "natural_image.h"

namespace vegas_harness {

VideoRenderHost::VideoRenderHost(const VideoRecipe& recipe, HostFailure failure)
    : recipe_(recipe), failure_(failure) {
    const std::size_t pitch = static_cast<std::size_t>(recipe.width) * 4;
    const std::size_t bytes = pitch * static_cast<std::size_t>(recipe.height);
    // A given picture is stored as the only entry and is shown for every frame.
    if (!recipe.picture.empty()) {
        pixels_.push_back(recipe.picture);
        return;
    }
    // At most 8 generated frames are stored; `pixels` repeats them by frame modulo, so frame 10
    // shows stored frame 2.
    for (std::int64_t i = 0; i < std::min<std::int64_t>(recipe.frames, 8); ++i) {
        std::vector<std::uint8_t> frame(bytes);
        // Natural content per channel, seeded per frame.
        std::vector<std::uint8_t> plane(static_cast<std::size_t>(recipe.width) * recipe.height);
        for (int c = 0; c < 4; ++c) {
            natural_image::FillPlane(plane.data(), recipe.width, recipe.width, recipe.height,
                                     static_cast<std::uint32_t>(i * 4 + c));
            for (std::size_t p = 0; p < plane.size(); ++p) {
                // Interleaves the four planes into 4-byte pixels, seeded with i*4+c so that every
                // channel of every frame differs. Without alpha, the fourth byte is forced to 255.
                frame[p * 4 + c] = c == 3 && !recipe.alpha ? 255 : plane[p];
            }
        }
        pixels_.push_back(std::move(frame));
    }
}

VideoRenderHost::~VideoRenderHost() = default;

const std::vector<std::uint8_t>& VideoRenderHost::pixels(std::int64_t frame) const {
    // Frame n maps to stored frame n modulo the number stored.
    return pixels_[static_cast<std::size_t>(frame % static_cast<std::int64_t>(pixels_.size()))];
}

HRESULT VideoRenderHost::QueryInterface(REFIID iid, void** result) {
    return answer(iid, vegas::kIidReadVideoRenderStream, result);
}

HRESULT VideoRenderHost::GetFrameCount(std::int64_t* count) {
    if (failure_.call == HostFailure::frameCount) return failure_.result;
    *count = recipe_.frames;
    return S_OK;
}

HRESULT VideoRenderHost::GetReadVideoFormat(vegas::HostStreamFormat* format) {
    if (failure_.call == HostFailure::videoFormat) return failure_.result;
    // The whole 184-byte record is cleared first, so every field not written reads 0. The header
    // at 88 states 32-bit uncompressed pixels of the recipe's size.
    std::memset(format, 0, 184);
    putAt(format, 0, std::int32_t{184});
    putAt(format, 4, std::int32_t{2});
    putAt(format, 8, recipe_.frames);
    putAt(format, 24, std::int32_t{64});
    putAt(format, 28, std::int32_t{-1});
    putAt(format, 36, recipe_.fieldOrder);
    putAt(format, 40, recipe_.rate);
    putAt(format, 48, 1.0);
    putAt(format, 64, std::int32_t{recipe_.alpha ? 1 : 0});
    putBitmapHeader(format, 88, recipe_.width, recipe_.height, 32, 0, 0);  // BI_RGB
    return S_OK;
}

HRESULT VideoRenderHost::GetRenderFrame(std::int64_t frame, vegas::SfMemoryToken* token,
                                        void** handle, vegas::HostFrameRecord* record,
                                        std::int64_t* dataSize) {
    // Fails only for the one frame named in the failure, and before anything is lent.
    if (failure_.call == HostFailure::renderFrame && failure_.frame == frame) {
        return failure_.result;
    }
    const std::vector<std::uint8_t>& source = pixels(frame);
    // Direct tokens lend the frame's own memory, as a host rendering into
    // it does; private copies come from a token of their own.
    std::unique_ptr<HostToken> copy;
    if (recipe_.tokenMode == HostToken::Mode::direct) {
        *token = vegas::SfMemoryToken{};
        token->mode = vegas::kTokenDirect;
        token->data = const_cast<std::uint8_t*>(source.data());
        token->dataSize = static_cast<std::int64_t>(source.size());
    } else {
        // The private-copy token is filled with the frame's pixels and kept in lentTokens_ until
        // release, because the plug-in's callbacks reach it through its host pointer.
        copy = std::make_unique<HostToken>(recipe_.tokenMode, source.size());
        std::copy(source.begin(), source.end(), copy->memory().begin());
        *token = *copy->token();
    }
    // One plane: the pitch of plane 0 in the plane layout at 136.
    std::memset(record, 0, 208);
    putAt(record, 0, frame);
    putAt(record, 24, static_cast<std::int32_t>(source.size()));
    // The pitch may exceed the packed row by extraPitch bytes. For example, width 100 with
    // extraPitch 16 gives 416.
    putAt(record, 136, recipe_.width * 4 + recipe_.extraPitch);
    *dataSize = static_cast<std::int64_t>(source.size());
    // Handles are a counter cast to a pointer, starting at 1, so no handle is null and each loan's
    // handle is distinct.
    void* const key = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++handles_));
    *handle = key;
    lentTokens_[key] = {frame, std::move(copy)};
    ++lent_;
    return S_OK;
}

HRESULT VideoRenderHost::ReleaseRenderFrame(void* handle) {
    const auto found = lentTokens_.find(handle);
    if (found == lentTokens_.end()) return E_INVALIDARG;
    const std::int64_t frame = found->second.first;
    // The private token's release count is added to tokenReleases_ before the token is destroyed
    // with the loan.
    if (found->second.second != nullptr) tokenReleases_ += found->second.second->releases();
    lentTokens_.erase(found);
    ++released_;
    // The loan has already ended when the failure is returned, so a failing release still counts
    // as released.
    if (failure_.call == HostFailure::releaseFrame && failure_.frame == frame) {
        return failure_.result;
    }
    return S_OK;
}

AudioRenderHost::AudioRenderHost(std::int64_t frames, const HostAudio& format,
                                 std::int64_t overreport)
    : format_(format),
      overreport_(overreport),
      samples_(static_cast<std::size_t>(frames) * format.frameBytes()) {
    // A linear congruential generator with a fixed seed gives the same samples on every run. Each
    // byte takes the top 8 bits of the state.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : samples_) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
}

std::int64_t AudioRenderHost::frameCount() const {
    const std::size_t block = format_.frameBytes();
    // Counts whole frames only; a block of 0 (no channels) gives 0 rather than a division by zero.
    return block == 0 ? 0 : static_cast<std::int64_t>(samples_.size() / block);
}

HRESULT AudioRenderHost::QueryInterface(REFIID iid, void** result) {
    return answer(iid, vegas::kIidReadAudioStream, result);
}

HRESULT AudioRenderHost::GetSampleCount(std::int64_t* count) {
    *count = frameCount();
    return S_OK;
}

HRESULT AudioRenderHost::GetOutputFormat(vegas::HostStreamFormat* format) {
    const Bytes record = audioStreamRecordBytes(format_, frameCount());
    std::memcpy(format, record.data(), record.size());
    return S_OK;
}

HRESULT AudioRenderHost::ReadSamples(std::int64_t first, vegas::SfMemoryToken* token,
                                     std::int64_t count, std::int64_t* read) {
    asked_.push_back(count);
    const std::int64_t block = format_.frameBytes();
    // The frames from `first` to the end, capped at count, and 0 at or past the end. For example,
    // 100 frames with first 90 and count 20 serve 10.
    const std::int64_t served = std::max<std::int64_t>(0, std::min(count, frameCount() - first));
    // Only direct tokens that are large enough for the served frames are accepted.
    if (token->mode != vegas::kTokenDirect || token->dataSize < served * block) {
        return E_INVALIDARG;
    }
    if (served > 0) {
        std::memcpy(token->data, samples_.data() + first * block,
                    static_cast<std::size_t>(served * block));
    }
    *read = served + overreport_;
    // A short read answers S_FALSE.
    return served < count ? S_FALSE : S_OK;
}

HRESULT ProgressHost::QueryInterface(REFIID iid, void** result) {
    return answer(iid, IID_IUnknown, result);
}

HRESULT ProgressHost::SetFrameCount(std::int64_t count) {
    frameCount = count;
    return S_OK;
}

HRESULT ProgressHost::SetCompleted(std::int64_t frame) {
    // Only the frame equal to failCompletedAt gets completedResult.
    return frame == failCompletedAt ? completedResult : S_OK;
}

HRESULT ProgressHost::TestCancel() {
    // With a negative cancelAt, the short-circuit skips the count and cancel is never returned.
    // Otherwise calls are counted from 0, and every call from number cancelAt on returns cancel.
    // For example, cancelAt 2 lets two calls pass.
    return cancelAt >= 0 && tests++ >= cancelAt ? cancel : S_OK;
}

}  // namespace vegas_harness
