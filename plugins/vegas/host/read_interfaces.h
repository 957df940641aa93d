/*
 * Declares the COM interfaces the host calls on the plug-in when it reads files, and their layout
 * is what matters: each trailing number is a vtable slot, slots 0 to 2 being IUnknown's. The read
 * file class continues the file class interface at slot 10 and hands out file objects. A file
 * object reports its path, texts, numbers and streams, and GetStream hands out stream objects.
 * Video and audio streams share slots 3 to 10 through ISfReadStream and then differ, so a caller
 * has to know which of the two interfaces it holds before calling slot 11 or above.
 */
#pragma once
// The host's reading interfaces, in slot order. The method names are ours;
// the host knows the slots only. Results not named are S_OK; S_FALSE (1)
// means "not available".

#include <cstdint>

#include "host/file_class_interface.h"
#include "host/memory_token.h"
#include "host/stream_records.h"
#include "platform/com.h"
#include "platform/file_calls.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class ISfReadFileClass : public ISfFileClass {
public:
    // Slots 3 to 9 come from ISfFileClass, so the first method declared here lands at slot 10.
    virtual HRESULT STDMETHODCALLTYPE CreateRenderClass(void** result) = 0;  // 10
    // Takes `count` ids from `ids` and writes its results into the BSTR array `strings`.
    virtual HRESULT STDMETHODCALLTYPE GetInfoStrings(const std::int32_t* ids, std::int32_t count,
                                                     BSTR* strings) = 0;  // 11
    // The host's open handle and the first `headerCount` bytes of the file.
    virtual HRESULT STDMETHODCALLTYPE ProbeHandle(platform::FileHandle handle,
                                                  const std::uint8_t* header,
                                                  std::int32_t headerCount) = 0;  // 12
    // Probes by path only, while slot 12 receives the host's open handle and the file's first
    // bytes.
    virtual HRESULT STDMETHODCALLTYPE ProbeName(const char16_t* path) = 0;        // 13
    // The Unused and Prepare slots still have to be declared: removing or reordering any
    // declaration shifts every later slot, and the host would then call the wrong method.
    virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;                             // 14
    // Flags bit 0: open the file.
    virtual HRESULT STDMETHODCALLTYPE OpenReadFile(void** result, void* unused1, void* unused2,
                                                   const char16_t* path,
                                                   std::uint32_t flags) = 0;  // 15
    // Placeholder slot that keeps About at 17 and CreateReadFile at 19.
    virtual HRESULT STDMETHODCALLTYPE Prepare16() = 0;                        // 16
    virtual HRESULT STDMETHODCALLTYPE About(void* ownerWindow) = 0;           // 17
    virtual HRESULT STDMETHODCALLTYPE Unused18() = 0;                         // 18
    virtual HRESULT STDMETHODCALLTYPE CreateReadFile(void** result) = 0;      // 19

protected:
    // The destructor is protected and non-virtual, so no caller can delete through the interface
    // pointer; lifetime goes only through Release.
    ~ISfReadFileClass() = default;
};

// One file on disk: it can be closed, opened and checked with IsOpen, and it gives its path,
// duration and streams.
class ISfReadFile : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetFileClass(void** result) = 0;  // 3
    // `capacity` counts char16_t units, not bytes, and `kind` chooses which text is written.
    virtual HRESULT STDMETHODCALLTYPE GetFileText(char16_t* buffer, std::int32_t capacity,
                                                  std::int32_t kind) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE GetStreamText(char16_t* buffer, std::int32_t capacity,
                                                    std::int32_t stream,
                                                    std::int32_t kind) = 0;  // 5
    // Takes an untyped `value` of `valueSize` bytes, so the one slot can return numbers of
    // different widths for different `kind`s.
    virtual HRESULT STDMETHODCALLTYPE GetFileNumber(void* value, std::int32_t valueSize,
                                                    std::int32_t kind) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE GetStreamNumber(void* value, std::int32_t valueSize,
                                                      std::int32_t stream,
                                                      std::int32_t kind) = 0;                // 7
    virtual HRESULT STDMETHODCALLTYPE Clone(void** result) = 0;                              // 8
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                           // 9
    // By the convention above, S_FALSE (1) reports that the answer is not available.
    virtual HRESULT STDMETHODCALLTYPE IsOpen() = 0;                                          // 10
    virtual HRESULT STDMETHODCALLTYPE Open() = 0;                                            // 11
    virtual HRESULT STDMETHODCALLTYPE SetPath(const char16_t* path) = 0;                     // 12
    virtual HRESULT STDMETHODCALLTYPE GetPath(char16_t* buffer, std::int32_t capacity) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE GetDuration(std::int64_t* duration) = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE GetStreamCount(std::int32_t* count) = 0;               // 15
    // Takes no length, so the array must be sized from the count that GetStreamCount returned.
    virtual HRESULT STDMETHODCALLTYPE GetStreamKinds(std::int32_t* kinds) = 0;               // 16
    // Fills `count` records of 184 bytes, starting at stream `first`.
    virtual HRESULT STDMETHODCALLTYPE GetStreamFormats(std::int32_t first, std::int32_t count,
                                                       HostStreamFormat* formats) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE GetStreamKind(std::int32_t stream, std::int32_t* kind,
                                                    std::int32_t* index) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE MapStream(std::int32_t stream, std::int32_t value,
                                                std::int32_t* index) = 0;  // 19
    // Returns the stream object together with its format record.
    virtual HRESULT STDMETHODCALLTYPE GetStream(std::int32_t stream, void** result,
                                                HostStreamFormat* format) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE Prepare21() = 0;                          // 21
    virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;                           // 22
    virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;                           // 23

protected:
    ~ISfReadFile() = default;
};

// Slots 3 to 10, the same in both stream interfaces.
class ISfReadStream : public IUnknown {
public:
    // The stream gives back the class and the file it came from through slots 3 and 4.
    virtual HRESULT STDMETHODCALLTYPE GetFileClass(void** result) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE GetFile(void** result) = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE GetCaps(std::int32_t* caps) = 0;  // 5
    // `kind` takes the stream kind values, 1 for audio and 2 for video.
    virtual HRESULT STDMETHODCALLTYPE GetStreamType(std::int32_t* kind, std::int32_t* index,
                                                    std::int32_t* index2) = 0;      // 6
    virtual HRESULT STDMETHODCALLTYPE GetStreamLength(std::int64_t* duration) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE GetStreamStart(std::int64_t* start) = 0;      // 8
    // Takes the value in place of an output, like SetPath and SetStream elsewhere.
    virtual HRESULT STDMETHODCALLTYPE SetOwnerThread(std::int32_t value) = 0;       // 9
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                  // 10

protected:
    ~ISfReadStream() = default;
};

// Answered by the object the IID for video streams names; its own methods start at slot 11.
class ISfReadVideoStream : public ISfReadStream {
public:
    virtual HRESULT STDMETHODCALLTYPE GetFrameCount(std::int64_t* count) = 0;         // 11
    virtual HRESULT STDMETHODCALLTYPE GetOutputFormat(HostStreamFormat* format) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE GetFileFormat(HostStreamFormat* format) = 0;    // 13
    virtual HRESULT STDMETHODCALLTYPE GetFormat(HostStreamFormat* format) = 0;        // 14
    virtual HRESULT STDMETHODCALLTYPE GetFrameBytes(std::int32_t* bytes) = 0;         // 15
    // Writes the 208-byte frame record of `frame` and reads no pixels.
    virtual HRESULT STDMETHODCALLTYPE GetFrameRecord(std::int64_t frame, void* unused,
                                                     HostFrameRecord* record) = 0;  // 16
    // `dataSize` may be null.
    virtual HRESULT STDMETHODCALLTYPE ReadFrame(std::int64_t frame, void* unused,
                                                SfMemoryToken* token, HostFrameRecord* record,
                                                std::int64_t* dataSize) = 0;  // 17
    // The two Prepare slots around Unused19 keep GetFrameRate at 22 and DestructorSlot at 23.
    virtual HRESULT STDMETHODCALLTYPE Prepare18() = 0;                        // 18
    virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;                         // 19
    virtual HRESULT STDMETHODCALLTYPE Prepare20() = 0;                        // 20
    virtual HRESULT STDMETHODCALLTYPE GetValue21(double* value) = 0;          // 21
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) = 0;         // 22
    // The host's destructor slot; objects free themselves in Release, and
    // this slot does nothing.
    virtual void STDMETHODCALLTYPE DestructorSlot() = 0;  // 23

protected:
    ~ISfReadVideoStream() = default;
};

// The audio slots from 11 on do not line up with the video ones: its GetOutputFormat is at 13, the
// video one at 12.
class ISfReadAudioStream : public ISfReadStream {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSampleCount(std::int64_t* count) = 0;        // 11
    virtual HRESULT STDMETHODCALLTYPE GetBlockAlign(std::int32_t* bytes) = 0;         // 12
    virtual HRESULT STDMETHODCALLTYPE GetOutputFormat(HostStreamFormat* format) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE GetFileFormat(HostStreamFormat* format) = 0;    // 14
    // S_OK when the record's audio format is the stream's, S_FALSE when not.
    virtual HRESULT STDMETHODCALLTYPE CheckFormat(const HostStreamFormat* format) = 0;  // 15
    // Reads `count` sample frames from `first` into the memory the token names and writes the
    // number read to `read`.
    virtual HRESULT STDMETHODCALLTYPE ReadSamples(std::int64_t first, SfMemoryToken* token,
                                                  std::int64_t count,
                                                  std::int64_t* read) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;                       // 17
    virtual HRESULT STDMETHODCALLTYPE Unused18() = 0;                       // 18
    // Slot 19 here is the same destructor slot that is slot 23 in the video stream.
    virtual void STDMETHODCALLTYPE DestructorSlot() = 0;                    // 19

protected:
    ~ISfReadAudioStream() = default;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
