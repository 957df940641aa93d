/*
 * Declares the COM interfaces of rendering, with each trailing number a vtable slot. The render
 * class continues the file class interface at slot 10: it lists, finds, builds and checks template
 * records and hands out property pages and render files. A render file is made from a path,
 * streams and a template, takes streams by index and runs with a progress object. The host's video
 * render stream shares slots 3 to 10 with the read streams, then lends each frame until that
 * frame's handle is given back.
 */
#pragma once
// The host's render class interface, in slot order. The method names are
// ours; the host knows the slots only.

#include <cstdint>

#include "host/file_class_interface.h"
#include "host/read_interfaces.h"
#include "host/template_record.h"
#include "platform/com.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class ISfRenderFileClass : public ISfFileClass {
public:
    // Sits at slot 10, the same slot where the read class creates the render class, so each class
    // can reach the other.
    virtual HRESULT STDMETHODCALLTYPE CreateReadClass(void** result) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE GetInfoStrings(const std::int32_t* ids, std::int32_t count,
                                                     BSTR* strings) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE Prepare12() = 0;                    // 12
    // `streams` holds `streamCount` interface pointers, and `templ` is the template to render
    // with.
    virtual HRESULT STDMETHODCALLTYPE CreateRenderFile(void** result, const char16_t* path,
                                                       std::int32_t streamCount, IUnknown** streams,
                                                       SfTemplateRecord* templ) = 0;  // 13
    // Templates are addressed by index, and FindTemplate turns a GUID into such an index.
    virtual HRESULT STDMETHODCALLTYPE GetTemplateCount(std::int32_t* count) = 0;      // 14
    virtual HRESULT STDMETHODCALLTYPE GetTemplate(SfTemplateRecord** result,
                                                  std::int32_t index) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE FindTemplate(const GUID* guid,
                                                   std::int32_t* index) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE Prepare17() = 0;                        // 17
    // Builds a record through `result` from the host's record, according to `mode`.
    virtual HRESULT STDMETHODCALLTYPE ProjectTemplate(SfTemplateRecord** result,
                                                      const SfTemplateRecord* host,
                                                      std::int32_t mode) = 0;  // 18
    // Checks `templ` against the `source` record according to `mode`, with any record it produces
    // going to `result`.
    virtual HRESULT STDMETHODCALLTYPE ValidateTemplate(SfTemplateRecord** result,
                                                       const SfTemplateRecord* templ,
                                                       const SfTemplateRecord* source,
                                                       std::int32_t mode) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE Unused20() = 0;                           // 20
    virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;                           // 21
    // Writes two counts, and pages are then asked for one at a time through GetPage's index.
    virtual HRESULT STDMETHODCALLTYPE GetPageCount(std::int32_t* count,
                                                   std::int32_t* other) = 0;           // 22
    virtual HRESULT STDMETHODCALLTYPE GetPage(std::int32_t index, void** result) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;                                  // 24
    virtual HRESULT STDMETHODCALLTYPE Prepare25() = 0;                                 // 25
    virtual HRESULT STDMETHODCALLTYPE About(void* ownerWindow) = 0;                    // 26
    virtual HRESULT STDMETHODCALLTYPE Unused27() = 0;                                  // 27
    // The arguments match the parts of the template record. With extraSize 6, name "AB" and
    // description "C", the layout gives 536 fixed bytes, 6 bytes padded to 8, and 5 characters (3
    // plus 2 with the terminators) taking 10 bytes: 554 in all.
    virtual HRESULT STDMETHODCALLTYPE AllocTemplate(SfTemplateRecord** result,
                                                    std::int32_t extraSize, const char16_t* name,
                                                    const char16_t* description) = 0;  // 28
    // Fills a record for position `index` from the untyped `info`.
    virtual HRESULT STDMETHODCALLTYPE FillTemplate(SfTemplateRecord** result, const void* info,
                                                   std::int32_t index) = 0;  // 29

protected:
    ~ISfRenderFileClass() = default;
};

// The host's video render stream: the timeline's frames, rendered into the
// host's memory and lent until ReleaseRenderFrame.
class ISfReadVideoRenderStream : public ISfReadStream {
public:
    // At the same slot, 11, as GetFrameCount in the read video stream.
    virtual HRESULT STDMETHODCALLTYPE GetFrameCount(std::int64_t* count) = 0;            // 11
    virtual HRESULT STDMETHODCALLTYPE GetReadVideoFormat(HostStreamFormat* format) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;                                    // 13
    virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;                                    // 14
    virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;                                    // 15
    // Lends frame `frame`: its memory through `token`, the handle to give
    // back through `handle`, its layout in `record` and the bytes it holds in
    // `dataSize`.
    virtual HRESULT STDMETHODCALLTYPE GetRenderFrame(std::int64_t frame, SfMemoryToken* token,
                                                     void** handle, HostFrameRecord* record,
                                                     std::int64_t* dataSize) = 0;  // 16
    // Takes back the frame whose handle GetRenderFrame wrote; until then that frame's memory stays
    // lent.
    virtual HRESULT STDMETHODCALLTYPE ReleaseRenderFrame(void* handle) = 0;        // 17

protected:
    ~ISfReadVideoRenderStream() = default;
};

// The host's progress object of one render.
class ISfRenderProgress : public IUnknown {
public:
    // Slots 3 and 4 are never used but still have to be declared, so the used methods stay at 5, 6
    // and 7.
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;                          // 4
    virtual HRESULT STDMETHODCALLTYPE SetFrameCount(std::int64_t count) = 0;  // 5
    // `frame` reports progress against the total set through SetFrameCount.
    virtual HRESULT STDMETHODCALLTYPE SetCompleted(std::int64_t frame) = 0;   // 6
    // Negative when the user cancelled.
    virtual HRESULT STDMETHODCALLTYPE TestCancel() = 0;  // 7

protected:
    ~ISfRenderProgress() = default;
};

// A render file gives its class and path, takes streams by index and writes the output in Render.
class ISfRenderFile : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetFileClass(void** result) = 0;                       // 3
    virtual HRESULT STDMETHODCALLTYPE Prepare4() = 0;                                        // 4
    virtual HRESULT STDMETHODCALLTYPE Prepare5() = 0;                                        // 5
    virtual HRESULT STDMETHODCALLTYPE Prepare6() = 0;                                        // 6
    virtual HRESULT STDMETHODCALLTYPE SetPath(const char16_t* path) = 0;                     // 7
    virtual HRESULT STDMETHODCALLTYPE GetPath(char16_t* buffer, std::int32_t capacity) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE GetStreamCount(std::int32_t* count) = 0;               // 9
    virtual HRESULT STDMETHODCALLTYPE Prepare10() = 0;                                       // 10
    virtual HRESULT STDMETHODCALLTYPE Prepare11() = 0;                                       // 11
    // `index` addresses the stream positions that GetStreamCount counts.
    virtual HRESULT STDMETHODCALLTYPE SetStream(std::int32_t index, IUnknown* stream) = 0;   // 12
    virtual HRESULT STDMETHODCALLTYPE Prepare13() = 0;                                       // 13
    virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;                                        // 14
    virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;                                        // 15
    // Writes the output while reporting progress through `progress`; both other pointers go
    // unused.
    virtual HRESULT STDMETHODCALLTYPE Render(ISfRenderProgress* progress, void* unused1,
                                             void* unused2) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;             // 17

protected:
    ~ISfRenderFile() = default;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
