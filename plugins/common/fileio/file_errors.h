#pragma once
// Errors of file transfers. Each keeps its numbers as fields and composes its
// message once, at construction; all are copyable.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fileio {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// "Read error: size: <asked>, read: <delivered>"
class ReadError : public Error {
public:
    ReadError(std::uint64_t size, std::uint64_t read);
    std::uint64_t size;
    std::uint64_t read;
};

// "Write error: size: <asked>, written: <written>"
class WriteError : public Error {
public:
    WriteError(std::uint64_t size, std::uint64_t written);
    std::uint64_t size;
    std::uint64_t written;

protected:
    WriteError(const std::string& message, std::uint64_t size, std::uint64_t written);
};

// "Write at error: offset: <offset>, size: <asked>, written: <written>"
class WriteAtError : public WriteError {
public:
    WriteAtError(std::int64_t offset, std::uint64_t size, std::uint64_t written);
    std::int64_t offset;
};

// "Seek error: offset: <offset>"
class SeekError : public Error {
public:
    explicit SeekError(std::int64_t offset);
    std::int64_t offset;
};

}  // namespace fileio
