/*
 * Holds the behaviour shared by the video and audio read streams, instantiated for both at the
 * end. Each request that reads the description takes mutex_. open swaps the handle and the
 * description under that same lock, so a request never sees them half changed. The file object
 * pointer is atomic, so detachFile can clear it while calls run, and a call then answers with an
 * error. open reopens the handle only when needed and leaves the taking of a new description to
 * the derived adopt.
 */
#include "read/read_stream.h"

#include "host/file_io_ids.h"
#include "host/result_codes.h"
#include "read/file_opener.h"
#include "read/read_file.h"
#include "read/stream_info.h"

namespace vegas {

template <class Interface, class Info>
ReadStream<Interface, Info>::ReadStream(CReadFile* file)
    : platform::ComObject<Interface>(0), file_(file) {}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::answerStreamQuery(void** result, REFIID iid, REFIID ownIid) {
    const bool accepted = iid == IID_IUnknown || iid == ownIid || iid == kIidReadStream;
    // A null result only reports whether the interface is supported; nothing is handed out.
    if (result == nullptr) return accepted ? S_OK : E_NOINTERFACE;
    return this->answerQuery(result, accepted);
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::GetFileClass(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    // The pointer is read once, so the check and the forwarded call use the same value even if
    // detachFile runs in between.
    CReadFile* file = file_.load();
    if (file == nullptr) return E_UNEXPECTED;
    return file->GetFileClass(result);
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::GetFile(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    CReadFile* file = file_.load();
    if (file == nullptr) return E_FAIL;
    return file->QueryInterface(kIidReadFile, result);
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::GetCaps(std::int32_t* caps) {
    if (caps == nullptr) return E_INVALIDARG;
    *caps = 0;
    return S_OK;
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::GetStreamLength(std::int64_t* duration) {
    if (duration == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *duration = info_->duration;
    return S_OK;
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::GetStreamStart(std::int64_t* start) {
    if (start == nullptr) return E_INVALIDARG;
    *start = 0;
    return S_OK;
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::SetOwnerThread(std::int32_t value) {
    ownerThread_.store(value);
    return S_OK;
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::Close() {
    // Close takes no lock, because it runs only while no request is in progress. The description
    // is kept, so the length and format answers still work. A later open with the same description
    // then reopens only the handle.
    streamFile_.reset();
    open_ = false;
    return S_OK;
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::open(const std::u16string& path,
                                          std::shared_ptr<const Info> info) {
    if (info == nullptr) return E_FAIL;
    const std::lock_guard<std::mutex> lock(mutex_);
    // A new description indexes the file as parsed now: the handle is
    // opened again, so that a reopen on another path (or a file replaced
    // under the same one) is not read through the old file.
    const bool newInfo = info != info_;
    HRESULT result = S_OK;
    // Three cases: the same description while open does nothing and returns S_OK. The same
    // description after Close reopens only the handle. A new description reopens the handle and
    // then calls adopt. A failed reopen leaves open_ false, so the next open tries again, and it
    // returns kErrorOpenInput without adopting.
    if (!open_ || newInfo) {
        streamFile_ = openReadFile(path);
        open_ = streamFile_ != nullptr;
        if (!open_) result = kErrorOpenInput;
    }
    if (!newInfo || result != S_OK) return result;
    return adopt(std::move(info));
}

template <class Interface, class Info>
HRESULT ReadStream<Interface, Info>::copyFormat(HostStreamFormat* format, bool output) {
    if (format == nullptr) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (info_ == nullptr) return E_FAIL;
    *format = output ? info_->outputFormat : info_->fileFormat;
    return S_OK;
}

template <class Interface, class Info>
void ReadStream<Interface, Info>::writeStreamType(std::int32_t kind, std::int32_t* kindOut,
                                                  std::int32_t* index, std::int32_t* index2) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Without a description, -1 is written for both index outputs.
    const std::int32_t streamIndex = info_ != nullptr ? info_->index : -1;
    if (kindOut != nullptr) *kindOut = kind;
    if (index != nullptr) *index = streamIndex;
    if (index2 != nullptr) *index2 = streamIndex;
}

// The member definitions live only in this file, so these two instantiations are the only
// combinations that link.
template class ReadStream<ISfReadVideoStream, VideoStreamInfo>;
template class ReadStream<ISfReadAudioStream, AudioStreamInfo>;

}  // namespace vegas
