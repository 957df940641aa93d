#pragma once
// The plug-ins' client of the codec library: one library reference and one
// codec handle, and the library calls the plug-ins make, each turning a
// failure into a TervolinError that names the call and its arguments.
//
// The plug-ins reach the library through its exported C functions only.
// The object has no lock of its own: the library serialises calls on one
// handle, and owners that must keep several calls together lock around them.

#include <tervolin.h>

#include <cstdint>

#include "codec/tervolin_error.h"

// The codec threads to use, of `libraryThreads` (the library's choice: one
// per processor), when a thread of the caller's works beside every frame
// call: one fewer from four on. With one thread per processor the codec's
// threads and the caller's outnumber the processors; whichever codec thread
// gives way holds up the whole frame at the next point where its threads
// meet, which cost a 1080p render to a memory file system 12 to 15 % of its
// speed at six and eight processors, more than the thread left out. Below
// four processors a codec thread is worth more than that loss (at two,
// leaving one out halved the render's speed).
std::int32_t threadsBesideOwnerThread(std::int32_t libraryThreads);

class TervolinCodec {
public:
    // The two calls that give a codec its reference and its handle. Tests
    // pass their own to make either fail; everybody else uses the library's.
    struct LibraryEntry {
        std::int32_t (*libraryInit)();
        std::int32_t (*open)(std::int32_t* handle);
    };

    // Takes a library reference and opens a handle; throws TervolinError
    // when either fails, holding nothing afterwards.
    TervolinCodec();
    explicit TervolinCodec(const LibraryEntry& entry);
    // release().
    ~TervolinCodec();
    TervolinCodec(const TervolinCodec&) = delete;
    TervolinCodec& operator=(const TervolinCodec&) = delete;

    // Closes the handle and gives the library reference back, ignoring both
    // results; afterwards the object holds nothing and calls nothing more.
    void release() noexcept;

    std::uint32_t handle() const { return handle_; }

    // The library calls; each throws TervolinError when the result is not
    // TERVOLIN_OK. Out-pointers may be null where the library allows it.
    void compressQuery(const TervolinFrameType* in, TervolinFrameType* out,
                       std::uint32_t* headerSize, std::int32_t* maxFrameSize);
    void compressBegin(const TervolinFrameType* in, TervolinFrameType* out, const void** header,
                       std::int32_t* headerSize, std::int32_t* maxFrameSize);
    void compress(const TervolinPlanes* in, void* dst, std::int32_t* size);
    void compressEnd();
    void decompressQuery(const void* header, std::int32_t headerSize, TervolinFrameType* out,
                         TervolinFrameType* info);
    void decompressBegin(const void* header, std::int32_t headerSize, TervolinFrameType* out,
                         TervolinFrameType* info);
    void decompress(const void* src, std::int32_t srcSize, const TervolinPlanes* out);
    void decompressEnd();
    void initPlanesCommon(const TervolinFrameType* type, TervolinPlanes* out, void* base);
    // Reads parameter `id` through *data (in: a format id for the
    // SUPPORTS_ parameters; out: the answer).
    void getParam(std::int32_t id, std::int32_t* data);

    // For an owner with a thread of its own that works through every frame
    // call (a render writing frame i's chunk while frame i + 1 compresses):
    // gives the frame calls threadsBesideOwnerThread() of the threads the
    // library would use. Best effort: a failed call leaves the library's
    // choice, which is only slower.
    void shareProcessorsWithOwnerThread() noexcept;

private:
    std::int32_t id() const { return static_cast<std::int32_t>(handle_); }

    // 0: no handle.
    std::uint32_t handle_ = 0;
};
