/*
 * Builds each file error's message from its numbers and keeps the numbers as fields. WriteAtError
 * goes through WriteError's protected constructor, so it is caught as a WriteError but carries its
 * own message and the offset.
 */
#include "fileio/file_errors.h"

namespace fileio {

// For example, ReadError(16, 8) gives "Read error: size: 16, read: 8".
ReadError::ReadError(std::uint64_t size, std::uint64_t read)
    : Error("Read error: size: " + std::to_string(size) + ", read: " + std::to_string(read)),
      size(size),
      read(read) {}

WriteError::WriteError(std::uint64_t size, std::uint64_t written)
    : WriteError(
          "Write error: size: " + std::to_string(size) + ", written: " + std::to_string(written),
          size, written) {}

WriteError::WriteError(const std::string& message, std::uint64_t size, std::uint64_t written)
    : Error(message), size(size), written(written) {}

WriteAtError::WriteAtError(std::int64_t offset, std::uint64_t size, std::uint64_t written)
    : WriteError("Write at error: offset: " + std::to_string(offset) +
                     ", size: " + std::to_string(size) + ", written: " + std::to_string(written),
                 size, written),
      offset(offset) {}

SeekError::SeekError(std::int64_t offset)
    : Error("Seek error: offset: " + std::to_string(offset)), offset(offset) {}

}  // namespace fileio
