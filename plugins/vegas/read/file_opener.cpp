/*
 * Opens read files through a replaceable process-wide opener. A non-empty test opener handles
 * every path. Otherwise a WinFile is opened read-only with read sharing, and the result is null if
 * the open fails.
 */
#include "read/file_opener.h"

#include "fileio/win_file.h"

namespace vegas {
namespace {

ReadFileOpener& testOpener() {
    static ReadFileOpener opener;
    return opener;
}

}  // namespace

std::unique_ptr<fileio::File> openReadFile(const std::u16string& path) {
    if (testOpener()) return testOpener()(path);
    auto file = std::make_unique<fileio::WinFile>();
    if (!file->open(path, fileio::kOpenRead | fileio::kOpenShareRead)) return nullptr;
    return file;
}

void setReadFileOpenerForTest(ReadFileOpener opener) {
    testOpener() = std::move(opener);
}

}  // namespace vegas
