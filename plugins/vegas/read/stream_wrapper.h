#pragma once
// The file object's handle on one stream object it created: one reference
// on the stream, and the stream's open with the shared description cast to
// the stream's kind.

#include <memory>
#include <string>

#include "read/stream_info.h"

namespace vegas {

class StreamWrapper {
public:
    virtual ~StreamWrapper() = default;
    // The stream's interface (its IUnknown is the same pointer).
    virtual IUnknown* stream() const = 0;
    // Opens the stream with `info`; an info of another kind reaches the
    // stream as an empty one (E_FAIL).
    virtual HRESULT open(const std::u16string& path,
                         const std::shared_ptr<const StreamInfo>& info) = 0;
    virtual void close() = 0;
};

template <class Stream, class Info>
class StreamWrapperT final : public StreamWrapper {
public:
    explicit StreamWrapperT(Stream* stream) : stream_(stream) { stream_->AddRef(); }
    // The stream may outlive the wrapper in the host's hands; it then
    // answers as a stream without a file.
    ~StreamWrapperT() override {
        stream_->detachFile();
        stream_->Release();
    }
    StreamWrapperT(const StreamWrapperT&) = delete;
    StreamWrapperT& operator=(const StreamWrapperT&) = delete;

    IUnknown* stream() const override { return stream_; }
    HRESULT open(const std::u16string& path,
                 const std::shared_ptr<const StreamInfo>& info) override {
        return stream_->open(path, std::dynamic_pointer_cast<const Info>(info));
    }
    void close() override { stream_->Close(); }

private:
    Stream* stream_;
};

}  // namespace vegas
