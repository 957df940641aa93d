#pragma once
// The local file of the plug-ins: a Win32 file handle on Windows, a
// descriptor elsewhere, with the same results on both (see platform/).

#include <cstdint>
#include <string>

#include "fileio/file.h"
#include "platform/file_calls.h"

namespace fileio {

class WinFile final : public File {
public:
    // A handle the file uses without owning it: close and the destructor
    // forget it instead of closing it.
    struct Borrowed {
        platform::FileHandle handle;
    };

    WinFile() = default;
    explicit WinFile(Borrowed borrowed);
    ~WinFile() override;
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    // Invalid UTF-8 in the path becomes U+FFFD; the path is not refused.
    bool open(const char* utf8Path, std::uint32_t flags) override;
    // Closes an open file first, also when the new open then fails.
    bool open(const std::u16string& path, std::uint32_t flags);
    void close() override;
    std::int64_t size() override;
    std::int64_t tell() override;
    bool seek(std::int64_t position) override;
    std::uint64_t read(void* buffer, std::uint64_t count) override;
    std::uint64_t write(const void* buffer, std::uint64_t count) override;
    std::uint64_t writeAt(const void* buffer, std::uint64_t count, std::int64_t position) override;

    bool isOpen() const { return open_; }
    platform::FileHandle handle() const { return handle_; }

private:
    platform::FileHandle handle_ = platform::kInvalidFileHandle;
    bool open_ = false;
    bool owned_ = true;
};

}  // namespace fileio
