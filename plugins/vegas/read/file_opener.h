#pragma once
// How the read objects open the files they read: a local file by path,
// read-only and shared for reading. Tests and the fuzz target put files of
// their own behind a path.

#include <functional>
#include <memory>
#include <string>

#include "fileio/file.h"

namespace vegas {

// Null when the file cannot be opened.
std::unique_ptr<fileio::File> openReadFile(const std::u16string& path);

using ReadFileOpener = std::function<std::unique_ptr<fileio::File>(const std::u16string& path)>;
// Replaces the opener for the rest of the process (an empty one restores
// local files). Set it before any read object exists.
void setReadFileOpenerForTest(ReadFileOpener opener);

}  // namespace vegas
