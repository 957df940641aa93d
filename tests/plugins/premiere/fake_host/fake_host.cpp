/*
 * Implements FakeHost, of which at most one instance is registered in an atomic global. Every
 * suite function (the static members of Trampolines) finds that host through detail::host() and
 * works under its mutex. The constructor maps each suite's name and version to a static function
 * table, and acquireSuite hands these tables out while counting acquisitions and releases. Frames,
 * memory blocks and the export file all live inside the host. The destructor checks that every
 * frame was disposed, every block freed and every suite released, then unregisters the host.
 */
#include "fake_host/fake_host.h"
#include "fake_host/sequence_audio.h"

#include "fake_host/export_loop.h"
#include "fake_host/host_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace fake_host {

using premiere::HostResult;
using premiere::pixelFormatCode;
using premiere::PrPixelFormat;

using detail::host;
using detail::kHostError;
using detail::terminatedText;
using detail::unservedSlot;

namespace {

// The one live host; the constructor sets it with compare-and-swap and the destructor clears it.
std::atomic<FakeHost*> gHost{nullptr};

// The pixel formats the fake can make frames of, with their packing:
// `bytes` per group of `pixels` pixels.
struct Packing {
    PrPixelFormat format;
    std::int32_t pixels;
    std::int32_t bytes;
    bool alpha;
};
// A format absent from this table is unknown to the fake: no frames, no row size, and an error
// from every Image Processing query.
const Packing kPackings[] = {
    {pixelFormatCode("bgra"), 1, 4, true},     {pixelFormatCode("argb"), 1, 4, true},
    {pixelFormatCode("bgrx"), 1, 4, false},    {pixelFormatCode("xrgb"), 1, 4, false},
    {pixelFormatCode("vuya"), 1, 4, true},     {pixelFormatCode("VUYA"), 1, 4, true},
    {pixelFormatCode("vuyx"), 1, 4, false},    {pixelFormatCode("vux7"), 1, 4, false},
    {pixelFormatCode("yuy2"), 2, 4, false},    {pixelFormatCode("yuy3"), 2, 4, false},
    {pixelFormatCode("uyvy"), 2, 4, false},    {pixelFormatCode("uyv7"), 2, 4, false},
    {pixelFormatCode("v210"), 48, 128, false}, {pixelFormatCode("v211"), 48, 128, false},
    {pixelFormatCode("RGB1"), 1, 4, false},    {pixelFormatCode("Bgra"), 1, 8, true},
    {pixelFormatCode("Bgrx"), 1, 8, false},
};

const Packing* packingOf(PrPixelFormat format) {
    for (const Packing& packing : kPackings) {
        if (packing.format == format) return &packing;
    }
    return nullptr;
}

// Bytes of one row of `width` pixels; 0 for a format the fake cannot make.
std::int32_t packedRowBytes(PrPixelFormat format, std::int32_t width) {
    const Packing* packing = packingOf(format);
    if (packing == nullptr) return 0;
    // Rounds the width up to whole groups: 1920 pixels in a 2-pixel, 4-byte packing gives 3840
    // bytes, and in a 48-pixel, 128-byte packing 40 groups give 5120 bytes.
    return (width + packing->pixels - 1) / packing->pixels * packing->bytes;
}

// Scales a float in -1..1 to a signed Bits-bit integer, rounding to nearest and clamping; for 16
// bits, 1.0 gives 32768, which clamps to 32767, and -1.0 gives -32768.
template <int Bits>
std::int32_t toInteger(float sample) {
    constexpr double kScale = double(1u << (Bits - 1));
    const double scaled = std::nearbyint(double(sample) * kScale);
    const double clamped = std::fmin(std::fmax(scaled, -kScale), kScale - 1);
    return static_cast<std::int32_t>(clamped);
}

template <int Bits>
void storeSample(unsigned char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < Bits / 8; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <int Bits>
std::int32_t loadSample(const unsigned char* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < Bits / 8; ++i)
        bits |= std::uint32_t(in[i]) << (8 * i);
    // Sign-extends samples narrower than 32 bits, so a 24-bit 0xFFFFFF becomes -1; Bits % 32 keeps
    // the shift amount below 32 in the 32-bit instantiation, which the Bits < 32 test skips
    // anyway.
    if (Bits < 32 && (bits >> (Bits - 1)) != 0) bits |= ~0u << (Bits % 32);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

FakeHost& detail::host() {
    // Aborts when no host is alive, because the caller needs a reference and a recorded failure
    // alone would not stop the call.
    FakeHost* current = gHost.load();
    if (current == nullptr) {
        ADD_FAILURE() << "a host function was called with no fake host alive";
        std::abort();
    }
    return *current;
}

// Every unserved slot points here; it fails the test but gives the caller nothing back.
void detail::unservedSlot() {
    ADD_FAILURE() << "a plug-in called a host suite slot the fake host does not serve";
}

std::u16string detail::terminatedText(const char16_t* text) {
    // Null is read as the empty string.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The suites' functions: each finds the current host and works under its
// lock.
struct Trampolines {
    // A suite that is not registered, or one the test withheld, fails without being counted; only
    // granted acquisitions count, and releaseSuite checks releases against that count.
    static HostResult acquireSuite(const char* name, std::int32_t version, const void** suite) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        const auto key = std::make_pair(std::string(name), version);
        const auto found = h.suites_.find(key);
        if (found == h.suites_.end() || h.withheld_.count(key) != 0) return kHostError;
        ++h.acquisitions_[key];
        *suite = found->second;
        return premiere::kHostOk;
    }

    static HostResult releaseSuite(const char* name, std::int32_t version) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        const auto key = std::make_pair(std::string(name), version);
        // A release beyond the acquisitions fails the test, which catches a double release or a
        // release of a suite never granted.
        if (h.releases_[key] >= h.acquisitions_[key]) {
            ADD_FAILURE() << "suite released more often than acquired: " << name << " " << version;
            return kHostError;
        }
        ++h.releases_[key];
        // Names only, in the order of release, for tests of teardown order.
        h.releaseOrder_.push_back(key.first);
        return premiere::kHostOk;
    }

    static premiere::BasicSuite* basicSuite() { return host().basicSuite(); }

    static char* allocate(std::int32_t size) {
        // A negative size gives null; a size of 0 still gets a block that must be freed.
        if (size < 0) return nullptr;
        return host().handOutBlock(static_cast<std::size_t>(size));
    }

    static void freePointer(void* pointer) { host().freeBlock(pointer); }

    static HostResult reportEvent(std::uint32_t type, const char16_t* title, const char16_t* text) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        h.errorEvents_.push_back({type, terminatedText(title), terminatedText(text)});
        return premiere::kHostOk;
    }

    static HostResult ticksPerSecond(std::int64_t* ticks) {
        *ticks = FakeHost::kTicksPerSecond;
        return premiere::kHostOk;
    }

    static HostResult ticksPerAudioSample(float sampleRate, std::int64_t* ticks) {
        // Written as !(sampleRate > 0) so that a NaN rate fails as well as zero and negative
        // rates.
        if (!(sampleRate > 0)) return kHostError;
        *ticks = std::llround(double(FakeHost::kTicksPerSecond) / double(sampleRate));
        return premiere::kHostOk;
    }

    // Image Processing.
    // Formats the fake cannot make frames of are unknown to it: an error.
    static HostResult answer(PrPixelFormat format, std::int32_t* result, bool yes) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ++h.imageProcessingCalls_;
        if (packingOf(format) == nullptr) return kHostError;
        *result = yes ? 1 : 0;
        return premiere::kHostOk;
    }
    static HostResult isCompressed(PrPixelFormat format, std::int32_t* result) {
        return answer(format, result, false);
    }
    static HostResult hasAlpha(PrPixelFormat format, std::int32_t* result) {
        const Packing* packing = packingOf(format);
        return answer(format, result, packing != nullptr && packing->alpha);
    }
    // Reads the bottom-up set in its own lock scope and releases it before `answer` locks again,
    // because std::mutex is not recursive.
    static HostResult isTopLeft(PrPixelFormat format, std::int32_t* result) {
        bool bottomUp;
        {
            FakeHost& h = host();
            std::lock_guard<std::mutex> lock(h.mutex_);
            bottomUp = h.bottomUp_.count(format) != 0;
        }
        return answer(format, result, !bottomUp);
    }
    static HostResult frameSize(PrPixelFormat format, std::int32_t width, std::int32_t height,
                                std::int32_t* bytes) {
        {
            // Counted in its own scope for the same reason; computing the size needs no host
            // state.
            FakeHost& h = host();
            std::lock_guard<std::mutex> lock(h.mutex_);
            ++h.imageProcessingCalls_;
        }
        const std::int32_t rowBytes = packedRowBytes(format, width);
        if (rowBytes == 0) return kHostError;
        *bytes = rowBytes * height;
        return premiere::kHostOk;
    }

    // Frames.
    static HostResult createPPix(premiere::PPixHandle* frame, std::int32_t access,
                                 PrPixelFormat format, const premiere::FrameRect* bounds) {
        const std::int32_t width = bounds->right - bounds->left;
        const std::int32_t height = bounds->bottom - bounds->top;
        const std::int32_t packed = packedRowBytes(format, width);
        // Only read-write frames of positive size in a known format are made.
        if (access != premiere::kPPixReadWrite || width <= 0 || height <= 0 || packed == 0) {
            return kHostError;
        }
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        // Rows are rounded up to 16 bytes and then padded by setRowPadding's amount: 3840 packed
        // bytes stay 3840 and 5 become 16, each before the padding.
        const std::int32_t rowBytes = (packed + 15) / 16 * 16 + h.rowPadding_;
        const std::size_t bytes = static_cast<std::size_t>(rowBytes) * height;
        std::vector<char> pixels;
        auto& spare = h.spareFrameMemory_;
        // Recycled memory is reused only at exactly this byte size, and it still holds the
        // previous frame's pixels rather than zeros.
        const auto sameSize = std::find_if(
            spare.begin(), spare.end(), [&](const auto& memory) { return memory.size() == bytes; });
        if (sameSize != spare.end()) {
            pixels = std::move(*sameSize);
            spare.erase(sameSize);
        } else {
            pixels.resize(bytes);
        }
        auto record = std::make_unique<premiere::PPixRecord>(
            premiere::PPixRecord{format, width, height, rowBytes, std::move(pixels), true});
        // The record's address is the handle. frames_ owns the record and keeps it after dispose,
        // marked not live, so later use of the handle is detected.
        premiere::PPixHandle handle = record.get();
        h.frames_.emplace(handle, std::move(record));
        *frame = handle;
        ++h.framesCreated_;
        return premiere::kHostOk;
    }

    // The frame, or null (and the test failed) when it is not a live frame.
    static premiere::PPixRecord* liveFrame(FakeHost& h, premiere::PPixHandle frame) {
        const auto found = h.frames_.find(frame);
        if (found == h.frames_.end() || !found->second->live) {
            ADD_FAILURE() << "a plug-in used a frame that is not live";
            return nullptr;
        }
        return found->second.get();
    }

    // Marks the frame not live rather than erasing it, and keeps up to 16 pixel buffers for reuse
    // while recycling is on.
    static HostResult dispose(premiere::PPixHandle frame) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        premiere::PPixRecord* record = liveFrame(h, frame);
        if (record == nullptr) return kHostError;
        record->live = false;
        constexpr std::size_t kSpareFrames = 16;
        if (h.recycleFrameMemory_ && h.spareFrameMemory_.size() < kSpareFrames) {
            h.spareFrameMemory_.push_back(std::move(record->pixels));
        }
        // Leaves the record with no pixel memory either way, whether or not the buffer was moved
        // out above.
        std::vector<char>().swap(record->pixels);
        ++h.framesDisposed_;
        return premiere::kHostOk;
    }

    static HostResult pixels(premiere::PPixHandle frame, std::int32_t access, char** address) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        premiere::PPixRecord* record = liveFrame(h, frame);
        // The address stays valid until dispose; access must be read-only or read-write.
        if (record == nullptr ||
            (access != premiere::kPPixReadOnly && access != premiere::kPPixReadWrite)) {
            return kHostError;
        }
        *address = record->pixels.data();
        return premiere::kHostOk;
    }

    static HostResult rowBytes(premiere::PPixHandle frame, std::int32_t* bytes) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        premiere::PPixRecord* record = liveFrame(h, frame);
        if (record == nullptr) return kHostError;
        *bytes = record->rowBytes;
        return premiere::kHostOk;
    }

    static HostResult pixelFormat(premiere::PPixHandle frame, PrPixelFormat* format) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        premiere::PPixRecord* record = liveFrame(h, frame);
        if (record == nullptr) return kHostError;
        *format = record->format;
        return premiere::kHostOk;
    }

    // The export file, in memory.
    static ExportFile* exportFile(FakeHost& h, premiere::ExportFileObject file) {
        // Only the single export file object the host hands out is accepted.
        if (file != FakeHost::kExportFileObject) {
            ADD_FAILURE() << "a plug-in used export file object " << file;
            return nullptr;
        }
        return &h.exportFile_;
    }

    static HostResult openExportFile(premiere::ExportFileObject file) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ExportFile* out = exportFile(h, file);
        if (out == nullptr) return kHostError;
        // A scripted open result is returned without counting; a successful open counts, empties
        // the bytes and rewinds the position.
        if (out->openResult != premiere::kHostOk) return out->openResult;
        ++out->opens;
        out->bytes.clear();
        out->position = 0;
        return premiere::kHostOk;
    }

    static HostResult writeExportFile(premiere::ExportFileObject file, const void* data,
                                      std::int32_t count) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ExportFile* out = exportFile(h, file);
        if (out == nullptr || count < 0) return kHostError;
        const auto end = static_cast<std::size_t>(out->position) + static_cast<std::size_t>(count);
        // With a non-negative limit, a write that would end past the limit fails whole and writes
        // nothing: with a limit of 100 at position 90, a 20-byte write fails.
        if (out->writeLimit >= 0 && end > static_cast<std::size_t>(out->writeLimit)) {
            return kHostError;
        }
        const auto* bytes = static_cast<const char*>(data);
        if (static_cast<std::size_t>(out->position) == out->bytes.size()) {
            // Appending, as most writes do: one copy, no zero fill.
            out->bytes.insert(out->bytes.end(), bytes, bytes + count);
        } else {
            // The file grows only when a write reaches past the current end; a seek past the end
            // followed by a write leaves zeros in the gap.
            if (out->bytes.size() < end) out->bytes.resize(end);
            std::memcpy(out->bytes.data() + out->position, bytes, static_cast<std::size_t>(count));
        }
        out->position = static_cast<std::int64_t>(end);
        return premiere::kHostOk;
    }

    static HostResult seekExportFile(premiere::ExportFileObject file, std::int64_t offset,
                                     std::int64_t* position, std::int32_t mode) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ExportFile* out = exportFile(h, file);
        if (out == nullptr || out->failSeek) return kHostError;
        // Any mode other than from-beginning or from-end counts from the current position; a
        // target past the end is allowed, a negative one is not.
        const std::int64_t base = mode == premiere::kSeekFromBeginning ? 0
                                  : mode == premiere::kSeekFromEnd
                                      ? static_cast<std::int64_t>(out->bytes.size())
                                      : out->position;
        if (base + offset < 0) return kHostError;
        out->position = base + offset;
        *position = out->position;
        return premiere::kHostOk;
    }

    static HostResult closeExportFile(premiere::ExportFileObject file) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ExportFile* out = exportFile(h, file);
        if (out == nullptr) return kHostError;
        // Close only counts; the bytes stay for tests to read through exportFile().
        ++out->closes;
        return premiere::kHostOk;
    }

    // Export Info.
    static HostResult getSourceProperty(std::uint32_t /*pluginID*/, std::int32_t key,
                                        premiere::SourcePropertyValue* value) {
        // A block registered with setSourceBlock wins over a plain value: each read hands out a
        // new host block of the registered size, filled by the test's function, and the reader
        // must free it. Otherwise the stored value is copied, and an unknown key fails; every read
        // is counted.
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        ++h.sourcePropertyReads_;
        const auto block = h.sourceBlocks_.find(key);
        if (block != h.sourceBlocks_.end()) {
            // Uses the Locked variant, because this function already holds the host lock.
            value->pointerValue = h.handOutBlockLocked(block->second.first);
            block->second.second(static_cast<char*>(value->pointerValue));
            return premiere::kHostOk;
        }
        const auto found = h.source_.find(key);
        if (found == h.source_.end()) return kHostError;
        *value = found->second;
        return premiere::kHostOk;
    }

    static HostResult platformPath(premiere::ExportFileObject file, std::int32_t* length,
                                   char16_t* buffer) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        const FakeHost::PlatformPath& path = h.exportFilePath_;
        // An empty path fails both the length call and the copy call.
        if (file != FakeHost::kExportFileObject || path.text.empty()) return kHostError;
        // With a null buffer the call reports the length, which a test may override or make fail;
        // with a buffer it copies at most *length units and writes no terminator.
        if (buffer == nullptr) {
            if (path.failLength) return kHostError;
            *length = path.reportedLength.value_or(static_cast<std::int32_t>(path.text.size()));
            return premiere::kHostOk;
        }
        if (path.failText || *length < 0) return kHostError;
        // A 20-unit path read into a length of 8 copies the first 8 units.
        const std::size_t units = std::min<std::size_t>(path.text.size(), std::size_t(*length));
        std::copy_n(path.text.data(), units, buffer);
        return premiere::kHostOk;
    }

    // Audio.
    template <int Bits>
    static HostResult fromFloat(float** channels, void* interleaved, std::int32_t channelCount,
                                std::int32_t sampleFrames) {
        // Interleaves frame by frame, so two channels come out as L0 R0 L1 R1, each sample being
        // Bits/8 little-endian bytes.
        auto* out = static_cast<unsigned char*>(interleaved);
        for (std::int32_t frame = 0; frame < sampleFrames; ++frame) {
            for (std::int32_t channel = 0; channel < channelCount; ++channel) {
                storeSample<Bits>(out, toInteger<Bits>(channels[channel][frame]));
                out += Bits / 8;
            }
        }
        return premiere::kHostOk;
    }

    template <int Bits>
    static HostResult toFloat(void* interleaved, float** channels, std::int32_t channelCount,
                              std::int32_t sampleFrames) {
        // Dividing by 2^(Bits-1) maps the most negative sample to exactly -1.0 and the most
        // positive to just under 1.0, e.g. 32767/32768 for 16 bits.
        constexpr double kScale = double(1u << (Bits - 1));
        const auto* in = static_cast<const unsigned char*>(interleaved);
        for (std::int32_t frame = 0; frame < sampleFrames; ++frame) {
            for (std::int32_t channel = 0; channel < channelCount; ++channel) {
                channels[channel][frame] = static_cast<float>(loadSample<Bits>(in) / kScale);
                in += Bits / 8;
            }
        }
        return premiere::kHostOk;
    }
};

namespace {

const premiere::ErrorSuite kErrorSuite = {Trampolines::reportEvent};

// Only freePointer is served here; allocation is reached through the standard parms' memory
// functions, which the constructor sets.
premiere::MemoryManagerSuite makeMemorySuite() {
    premiere::MemoryManagerSuite suite{};
    for (premiere::ReservedSlot& slot : suite.reserved)
        slot = unservedSlot;
    suite.freePointer = Trampolines::freePointer;
    return suite;
}
const premiere::MemoryManagerSuite kMemorySuite = makeMemorySuite();

// The middle slot is not served.
const premiere::TimeSuite kTimeSuite = {Trampolines::ticksPerSecond, unservedSlot,
                                        Trampolines::ticksPerAudioSample};

// Positional: two slots of this suite are left unserved.
const premiere::PPixSuite kPPixSuite = {Trampolines::dispose, Trampolines::pixels,
                                        unservedSlot,         Trampolines::rowBytes,
                                        unservedSlot,         Trampolines::pixelFormat};

const premiere::PPixCreatorSuite kPPixCreatorSuite = {Trampolines::createPPix};

// Indexed by sample size, with entries for 8, 16, 24 and 32 bits in order: first the
// float-to-integer converters, then the reverse.
const premiere::AudioSuite kAudioSuite = {{Trampolines::fromFloat<8>, Trampolines::fromFloat<16>,
                                           Trampolines::fromFloat<24>, Trampolines::fromFloat<32>},
                                          {Trampolines::toFloat<8>, Trampolines::toFloat<16>,
                                           Trampolines::toFloat<24>, Trampolines::toFloat<32>}};

const premiere::ImageProcessingSuite kImageProcessingSuite = {
    Trampolines::isCompressed, Trampolines::hasAlpha, Trampolines::isTopLeft,
    Trampolines::frameSize};

const premiere::ExportFileSuite kExportFileSuite = {
    Trampolines::openExportFile, Trampolines::writeExportFile, Trampolines::seekExportFile,
    Trampolines::closeExportFile, Trampolines::platformPath};

const premiere::ExportInfoSuite kExportInfoSuite = {Trampolines::getSourceProperty};

// Suites the plug-ins acquire but the fake does not serve yet: every slot
// fails the test.
struct UnservedSuite {
    // Shared by several registered names, so a plug-in can acquire and release those suites, but
    // any call through one of the 32 slots fails the test.
    premiere::ReservedSlot slots[32];
};
UnservedSuite makeUnservedSuite() {
    UnservedSuite suite{};
    for (premiere::ReservedSlot& slot : suite.slots)
        slot = unservedSlot;
    return suite;
}
const UnservedSuite kUnservedSuite = makeUnservedSuite();

// Keys each suite by its type's kName and kVersion.
template <class Suite>
std::pair<std::pair<std::string, std::int32_t>, const void*> entry(const Suite& suite) {
    return {{Suite::kName, Suite::kVersion}, &suite};
}

}  // namespace

// Registers itself as the current host and then binds the export loop, which resets the loop's
// script and record; bottomUp_ starts with the formats listed, and setTopLeft can change that set.
FakeHost::FakeHost()
    : basicSuite_{Trampolines::acquireSuite, Trampolines::releaseSuite},
      suites_{entry(kErrorSuite),
              entry(kMemorySuite),
              entry(kTimeSuite),
              entry(kPPixSuite),
              entry(kPPixCreatorSuite),
              entry(kAudioSuite),
              entry(kImageProcessingSuite),
              entry(kExportFileSuite),
              entry(detail::exportParamSuite()),
              {{"MediaCore Export Progress Suite", 2}, &kUnservedSuite},
              entry(kExportInfoSuite),
              entry(exporterUtilitySuite()),
              {{"Premiere Clip Render Suite", 3}, &kUnservedSuite},
              {{"Marker Suite", 3}, &kUnservedSuite},
              entry(kSequenceAudioSuite),
              {{"MediaCore Sequence Render Suite", 4}, &kUnservedSuite},
              {{"Premiere Window Suite", 1}, &kUnservedSuite},
              {{"Premiere PPix Cache Suite", 6}, &kUnservedSuite}},
      bottomUp_{pixelFormatCode("bgra"), pixelFormatCode("argb"), pixelFormatCode("bgrx"),
                pixelFormatCode("xrgb"), pixelFormatCode("Bgra"), pixelFormatCode("Bgrx"),
                pixelFormatCode("RGB1")} {
    // Points the standard parms at this host's own function tables, which are members and live as
    // long as the host.
    utility_.basicSuite = Trampolines::basicSuite;
    memory_.allocate = Trampolines::allocate;
    functions_.memory = &memory_;
    functions_.utility = &utility_;
    standardParms_.functions = &functions_;
    FakeHost* expected = nullptr;
    if (!gHost.compare_exchange_strong(expected, this)) {
        ADD_FAILURE() << "only one fake host at a time";
    }
    detail::attachExportLoop(this);
}

FakeHost::~FakeHost() {
    // Detaches the export loop first, so kept frames are disposed through this host before the
    // live-frame count, while gHost is still set for dispose to find the host.
    detail::attachExportLoop(nullptr);
    int liveFrames = 0;
    for (const auto& frame : frames_)
        liveFrames += frame.second->live ? 1 : 0;
    EXPECT_EQ(liveFrames, 0) << "frames the plug-in did not dispose of";
    EXPECT_EQ(blocks_.size(), 0u) << "host memory blocks still live";
    // A suite still held would be released through a host that is gone.
    for (const auto& acquired : acquisitions_) {
        const auto released = releases_.find(acquired.first);
        EXPECT_EQ(acquired.second, released != releases_.end() ? released->second : 0)
            << "suite still held: " << acquired.first.first << " " << acquired.first.second;
    }
    // Cleared last, after the checks, since disposing kept frames above goes through
    // detail::host().
    gHost.store(nullptr);
}

void FakeHost::recycleFrameMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Affects only frames disposed after this call.
    recycleFrameMemory_ = true;
}

void FakeHost::setRowPadding(std::int32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    rowPadding_ = bytes;
}

void FakeHost::withhold(const std::string& name, std::int32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    // From now on, acquiring this name and version fails.
    withheld_.insert({name, version});
}

int FakeHost::acquisitions(const std::string& name, std::int32_t version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = acquisitions_.find({name, version});
    return found != acquisitions_.end() ? found->second : 0;
}

int FakeHost::releases(const std::string& name, std::int32_t version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = releases_.find({name, version});
    return found != releases_.end() ? found->second : 0;
}

std::vector<std::string> FakeHost::releaseOrder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return releaseOrder_;
}

std::vector<ErrorEvent> FakeHost::errorEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errorEvents_;
}

// Changes the row order that isTopLeft reports and that the export loop uses when rendering.
void FakeHost::setTopLeft(PrPixelFormat format, bool topLeft) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (topLeft) {
        bottomUp_.erase(format);
    } else {
        bottomUp_.insert(format);
    }
}

int FakeHost::imageProcessingCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageProcessingCalls_;
}

int FakeHost::framesCreated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesCreated_;
}

int FakeHost::framesDisposed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesDisposed_;
}

char* FakeHost::handOutBlock(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handOutBlockLocked(size);
}

// blocks_ owns each block, keyed by its address; a size of 0 still gets one byte. The caller must
// already hold mutex_.
char* FakeHost::handOutBlockLocked(std::size_t size) {
    auto block = std::make_unique<char[]>(size == 0 ? 1 : size);
    char* address = block.get();
    blocks_[address] = std::move(block);
    return address;
}

void FakeHost::freeBlock(void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Freeing a pointer the host does not hold fails the test, including a null pointer and a
    // block already freed.
    if (blocks_.erase(block) == 0) ADD_FAILURE() << "freed a block the host did not hand out";
}

ExportFile FakeHost::exportFile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy taken under the lock.
    return exportFile_;
}

void FakeHost::setExportFileSeekFailing(bool failing) {
    std::lock_guard<std::mutex> lock(mutex_);
    exportFile_.failSeek = failing;
}

void FakeHost::setExportFileOpenResult(HostResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    exportFile_.openResult = result;
}

void FakeHost::setExportFileWriteLimit(std::int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    exportFile_.writeLimit = bytes;
}

// Goes through createPPix, so frames made here count in framesCreated and must be disposed like a
// plug-in's frames.
premiere::PPixHandle FakeHost::makeFrame(PrPixelFormat format, std::int32_t width,
                                         std::int32_t height) {
    const premiere::FrameRect bounds{0, 0, width, height};
    premiere::PPixHandle frame = nullptr;
    if (Trampolines::createPPix(&frame, premiere::kPPixReadWrite, format, &bounds) !=
        premiere::kHostOk) {
        return nullptr;
    }
    return frame;
}

void FakeHost::disposeFrame(premiere::PPixHandle frame) {
    // Goes through dispose, so disposing a frame that is not live fails the test.
    Trampolines::dispose(frame);
}

bool FakeHost::isTopLeft(PrPixelFormat format) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bottomUp_.count(format) == 0;
}

std::int32_t FakeHost::packedRowBytes(PrPixelFormat format, std::int32_t width) {
    return fake_host::packedRowBytes(format, width);
}

void FakeHost::setSourceProperty(std::int32_t key, premiere::SourcePropertyValue value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops any block registered for the key, so reads return this plain value.
    source_[key] = value;
    sourceBlocks_.erase(key);
}

void FakeHost::setSourceBlock(std::int32_t key, std::size_t size, std::function<void(char*)> fill) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes precedence on reads over a plain value for the same key, which stays stored behind it.
    sourceBlocks_[key] = {size, std::move(fill)};
}

void FakeHost::setExportFilePath(PlatformPath path) {
    std::lock_guard<std::mutex> lock(mutex_);
    exportFilePath_ = std::move(path);
}

int FakeHost::sourcePropertyReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sourcePropertyReads_;
}

std::size_t FakeHost::liveBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

}  // namespace fake_host
