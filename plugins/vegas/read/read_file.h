#pragma once
// One AVI file opened for the host: the parsed file, the descriptions of its
// video stream and of every usable audio stream, and the stream objects the
// host has asked for. The host calls it from its own threads but never
// concurrently; the streams lock themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "fileio/file.h"
#include "host/read_interfaces.h"
#include "platform/com_object.h"
#include "read/stream_info.h"
#include "read/stream_wrapper.h"

namespace vegas {

class CReadFileClass;

// The file and everything parsed from it.
struct AviSource {
    std::unique_ptr<fileio::File> file;
    // Shared with the stream descriptions, which point into it.
    std::shared_ptr<AviReader> reader;
    // The video stream first, then the audio streams in file order.
    std::vector<std::shared_ptr<const StreamInfo>> streams;
    const VideoStreamInfo* video = nullptr;
};

class CReadFile final : public platform::ComObject<ISfReadFile> {
public:
    // Holds a reference on `fileClass` (may be null) for its whole life.
    explicit CReadFile(CReadFileClass* fileClass);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE GetFileClass(void** result) override;
    HRESULT STDMETHODCALLTYPE GetFileText(char16_t* buffer, std::int32_t capacity,
                                          std::int32_t kind) override;
    HRESULT STDMETHODCALLTYPE GetStreamText(char16_t* buffer, std::int32_t capacity,
                                            std::int32_t stream, std::int32_t kind) override;
    HRESULT STDMETHODCALLTYPE GetFileNumber(void* value, std::int32_t valueSize,
                                            std::int32_t kind) override;
    HRESULT STDMETHODCALLTYPE GetStreamNumber(void* value, std::int32_t valueSize,
                                              std::int32_t stream, std::int32_t kind) override;
    HRESULT STDMETHODCALLTYPE Clone(void** result) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE IsOpen() override;
    // Parses the file at the path (again). A reopen must find the same
    // stream kinds in the same order; streams already handed out then read
    // the new file. Failure: kErrorOpenInput (file), a stream's own failure,
    // else kErrorOpenAvi; the object is then closed, without source.
    HRESULT STDMETHODCALLTYPE Open() override;
    HRESULT STDMETHODCALLTYPE SetPath(const char16_t* path) override;
    HRESULT STDMETHODCALLTYPE GetPath(char16_t* buffer, std::int32_t capacity) override;
    HRESULT STDMETHODCALLTYPE GetDuration(std::int64_t* duration) override;
    HRESULT STDMETHODCALLTYPE GetStreamCount(std::int32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetStreamKinds(std::int32_t* kinds) override;
    HRESULT STDMETHODCALLTYPE GetStreamFormats(std::int32_t first, std::int32_t count,
                                               HostStreamFormat* formats) override;
    HRESULT STDMETHODCALLTYPE GetStreamKind(std::int32_t stream, std::int32_t* kind,
                                            std::int32_t* index) override;
    HRESULT STDMETHODCALLTYPE MapStream(std::int32_t stream, std::int32_t value,
                                        std::int32_t* index) override;
    HRESULT STDMETHODCALLTYPE GetStream(std::int32_t stream, void** result,
                                        HostStreamFormat* format) override;
    HRESULT STDMETHODCALLTYPE Prepare21() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused23() override { return E_NOTIMPL; }

private:
    // Streams first lose their back pointer, then their wrapper's reference.
    ~CReadFile() override;

    void openAvi(AviSource& source);
    void reopenStreams(const AviSource& source);
    // The stream description at `stream`; null when there is none.
    const StreamInfo* streamAt(std::int32_t stream) const;
    std::int32_t streamCount() const;
    std::uint64_t totalBytesPerSecond(bool peak) const;

    CReadFileClass* fileClass_;
    std::u16string path_;
    std::unique_ptr<AviSource> source_;
    std::vector<std::unique_ptr<StreamWrapper>> wrappers_;
    bool open_ = false;
};

}  // namespace vegas
