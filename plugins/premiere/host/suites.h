#pragma once
// The host suites both Premiere plug-ins call, as tables of function
// pointers in slot order. A slot the plug-ins never call is a reserved
// pointer, so that every called function sits at its position; slots past
// the last one called are not declared (the plug-ins only read the host's
// tables). Each suite is acquired through the basic suite by its name and
// version, both given here.
//
// All functions use the platform's C calling convention; on x86-64 there is
// only one.

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

namespace premiere {

using ReservedSlot = void (*)();

// The record every suite is acquired through.
struct BasicSuite {
    // Fills *suite with the suite record, or leaves it null.
    HostResult (*acquireSuite)(const char* name, std::int32_t version, const void** suite);
    HostResult (*releaseSuite)(const char* name, std::int32_t version);
};
static_assert(offsetof(BasicSuite, releaseSuite) == 1 * sizeof(void*), "slot 1");

struct ErrorSuite {
    static constexpr const char* kName = "Premiere Error Suite";
    static constexpr std::int32_t kVersion = 3;
    // Reports an event to the user; title and text are terminated UTF-16.
    HostResult (*reportEvent)(std::uint32_t eventType, const char16_t* title, const char16_t* text);
};

struct MemoryManagerSuite {
    static constexpr const char* kName = "Premiere Memory Manager Suite";
    static constexpr std::int32_t kVersion = 4;
    ReservedSlot reserved[11];
    // Frees a block the host handed out (the exporter's pointer-valued source
    // properties).
    void (*freePointer)(void* pointer);
};
static_assert(offsetof(MemoryManagerSuite, freePointer) == 11 * sizeof(void*), "slot 11");

// Times are 64-bit counts of host ticks.
struct TimeSuite {
    static constexpr const char* kName = "Premiere Time Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*ticksPerSecond)(std::int64_t* ticks);
    ReservedSlot reserved1;
    HostResult (*ticksPerAudioSample)(float sampleRate, std::int64_t* ticks);
};
static_assert(offsetof(TimeSuite, ticksPerAudioSample) == 2 * sizeof(void*), "slot 2");

// A frame the host owns: an opaque handle.
struct PPixRecord;
using PPixHandle = PPixRecord*;

// The access a plug-in asks for on a frame: read only, or read and write.
constexpr std::int32_t kPPixReadOnly = 0;
constexpr std::int32_t kPPixReadWrite = 1;

struct PPixSuite {
    static constexpr const char* kName = "Premiere PPix Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*dispose)(PPixHandle frame);
    // The address of the top row's first pixel (the bottom row's for a
    // bottom-up pixel format).
    HostResult (*pixels)(PPixHandle frame, std::int32_t access, char** address);
    ReservedSlot reserved2;
    // Bytes from one row to the next in memory; positive.
    HostResult (*rowBytes)(PPixHandle frame, std::int32_t* bytes);
    ReservedSlot reserved4;
    HostResult (*pixelFormat)(PPixHandle frame, PrPixelFormat* format);
};
static_assert(offsetof(PPixSuite, rowBytes) == 3 * sizeof(void*), "slot 3");
static_assert(offsetof(PPixSuite, pixelFormat) == 5 * sizeof(void*), "slot 5");

// A frame's bounds in pixels.
struct FrameRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(FrameRect) == 16, "four 32-bit edges");

struct PPixCreatorSuite {
    static constexpr const char* kName = "Premiere PPix Creator Suite";
    static constexpr std::int32_t kVersion = 1;
    HostResult (*createPPix)(PPixHandle* frame, std::int32_t access, PrPixelFormat format,
                             const FrameRect* bounds);
};

// Channels are one float array per channel; interleaved buffers hold signed
// integers of the slot's width, channel after channel within a sample frame.
struct AudioSuite {
    static constexpr const char* kName = "Premiere Audio Suite";
    static constexpr std::int32_t kVersion = 1;
    using FromFloat = HostResult (*)(float** channels, void* interleaved, std::int32_t channelCount,
                                     std::int32_t sampleFrames);
    using ToFloat = HostResult (*)(void* interleaved, float** channels, std::int32_t channelCount,
                                   std::int32_t sampleFrames);
    // 8-, 16-, 24- and 32-bit integers, in that order.
    FromFloat fromFloat[4];
    ToFloat toFloat[4];
};
static_assert(offsetof(AudioSuite, toFloat) == 4 * sizeof(void*), "slot 4");

// Answers are 0 (no) or non-zero (yes).
struct ImageProcessingSuite {
    static constexpr const char* kName = "Premiere Image Processing Suite";
    static constexpr std::int32_t kVersion = 2;
    HostResult (*isCompressed)(PrPixelFormat format, std::int32_t* answer);
    HostResult (*hasAlpha)(PrPixelFormat format, std::int32_t* answer);
    HostResult (*isTopLeft)(PrPixelFormat format, std::int32_t* answer);
    // Bytes of a frame of the given size in that pixel format; the startup
    // dump prints it for one row of 128 pixels.
    HostResult (*frameSize)(PrPixelFormat format, std::int32_t width, std::int32_t height,
                            std::int32_t* bytes);
};
static_assert(offsetof(ImageProcessingSuite, frameSize) == 3 * sizeof(void*), "slot 3");

// The exporter's output file, a host object named by a 32-bit id.
using ExportFileObject = std::uint32_t;

// Seek modes.
constexpr std::int32_t kSeekFromBeginning = 0;
constexpr std::int32_t kSeekFromEnd = 1;
constexpr std::int32_t kSeekFromCurrent = 2;

struct ExportFileSuite {
    static constexpr const char* kName = "MediaCore Export File Suite";
    static constexpr std::int32_t kVersion = 2;
    HostResult (*open)(ExportFileObject file);
    HostResult (*write)(ExportFileObject file, const void* data, std::int32_t count);
    // A negative result is a failure.
    HostResult (*seek)(ExportFileObject file, std::int64_t offset, std::int64_t* position,
                       std::int32_t mode);
    HostResult (*close)(ExportFileObject file);
    // The output's path: with a null buffer *length receives the length in
    // UTF-16 units; otherwise the buffer receives the text.
    HostResult (*platformPath)(ExportFileObject file, std::int32_t* length, char16_t* buffer);
};

}  // namespace premiere
