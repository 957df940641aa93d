#pragma once
// The exporter's output: the host's export file object behind the plug-ins'
// file interface, so that the AVI writer writes through the host. Write-only;
// throws nothing (short writes and failed seeks come back as counts and
// false, as from every file).

#include "fileio/file.h"
#include "host/suites.h"

namespace fileio {

class MediaCoreFile : public File {
public:
    // `suite` is not owned; `open`: this object closes the file object.
    MediaCoreFile(const premiere::ExportFileSuite* suite, premiere::ExportFileObject file,
                  bool open);
    // Closes the file object when still open.
    ~MediaCoreFile() override;
    MediaCoreFile(const MediaCoreFile&) = delete;
    MediaCoreFile& operator=(const MediaCoreFile&) = delete;

    // Not supported: false.
    bool open(const char* utf8Path, std::uint32_t flags) override;
    // Closes the file object; afterwards nothing more is closed.
    void close() override;
    // The size, with the position kept; 0 when the host cannot seek.
    std::int64_t size() override;
    // 0 when the host cannot seek.
    std::int64_t tell() override;
    bool seek(std::int64_t position) override;
    // Not supported: 0.
    std::uint64_t read(void* buffer, std::uint64_t count) override;
    // The host takes at most 2^31 - 1 bytes a call: a larger count comes back
    // short.
    std::uint64_t write(const void* buffer, std::uint64_t count) override;

private:
    // The position the seek reaches; -1 when it fails.
    std::int64_t seekTo(std::int64_t offset, std::int32_t mode);

    const premiere::ExportFileSuite* suite_;
    premiere::ExportFileObject file_;
    bool open_;
};

}  // namespace fileio
