#pragma once
// What the video and audio read streams share: the back pointer to their
// file object, their own file handle on the path, the shared description of
// the stream, the lock that serialises requests, and the slots both
// interfaces have in common.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fileio/file.h"
#include "host/read_interfaces.h"
#include "platform/com_object.h"

namespace vegas {

class CReadFile;

template <class Interface, class Info>
class ReadStream : public platform::ComObject<Interface> {
public:
    // Forwarded to the file object; E_UNEXPECTED without one.
    HRESULT STDMETHODCALLTYPE GetFileClass(void** result) override;
    // E_FAIL without a file object.
    HRESULT STDMETHODCALLTYPE GetFile(void** result) override;
    HRESULT STDMETHODCALLTYPE GetCaps(std::int32_t* caps) override;
    HRESULT STDMETHODCALLTYPE GetStreamLength(std::int64_t* duration) override;
    HRESULT STDMETHODCALLTYPE GetStreamStart(std::int64_t* start) override;
    HRESULT STDMETHODCALLTYPE SetOwnerThread(std::int32_t value) override;
    // Closes the stream's file; the host closes a stream only while no
    // request on it runs.
    HRESULT STDMETHODCALLTYPE Close() override;

    // Opens the stream's file on `path` when it is not open or `info` is a
    // new description (kErrorOpenInput when it cannot be), and takes a new
    // `info` as its description; E_FAIL for an empty description.
    HRESULT open(const std::u16string& path, std::shared_ptr<const Info> info);
    // The file object is going: from now on the stream answers as one
    // without a file.
    void detachFile() { file_.store(nullptr); }

protected:
    explicit ReadStream(CReadFile* file);
    ~ReadStream() override = default;

    // A null result is S_OK with nothing written; this stream's own IID,
    // the common stream IID and IUnknown hand out the stream.
    HRESULT answerStreamQuery(void** result, REFIID iid, REFIID ownIid);

    // A copy of the output or file format record; E_FAIL without a
    // description.
    HRESULT copyFormat(HostStreamFormat* format, bool output);
    // Writes `kind` and the stream index twice, each output optional.
    void writeStreamType(std::int32_t kind, std::int32_t* kindOut, std::int32_t* index,
                         std::int32_t* index2);

    // Takes a new description under the lock, the file being open; returns
    // the open's result.
    virtual HRESULT adopt(std::shared_ptr<const Info> info) = 0;

    std::mutex mutex_;
    std::unique_ptr<fileio::File> streamFile_;
    std::shared_ptr<const Info> info_;

private:
    std::atomic<CReadFile*> file_;
    std::atomic<std::int32_t> ownerThread_{0};
    bool open_ = false;
};

}  // namespace vegas
