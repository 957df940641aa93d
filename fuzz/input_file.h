#pragma once
// The fuzz input as a file on disk, for entry points that open files by
// path or handle themselves (the Premiere importer, the Vegas probes). One
// file per process, in a folder of its own that goes at exit, rewritten for
// every input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/common/support/temp_folder.h"

namespace fuzz_input {

// Writes the input and gives the file's path in UTF-16.
inline std::u16string writeInputFile(const std::uint8_t* data, std::size_t size) {
    static const plugin_test::TempFolder folder;
    static const std::string path = folder.file("input.avi");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return std::filesystem::u8path(path).u16string();
}

}  // namespace fuzz_input
