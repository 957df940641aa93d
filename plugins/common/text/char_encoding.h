#pragma once
// Encodings of zero-terminated strings inside byte files. Each encoding
// measures, writes and reads one string and writes its one-byte id:
// 0 ISO-8859-1, 1 UTF-16 with byte-order mark, 2 UTF-16 big-endian, 3 UTF-8.
//
// Conversions never fail: a character ISO-8859-1 cannot hold is written as
// '?', invalid UTF-8 reads as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fileutil {

// Written bytes are appended to the vector.
using ByteOutput = std::vector<std::uint8_t>;

// A cursor over bytes that it does not own.
class ByteInput {
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next byte; false at the end.
    bool get(std::uint8_t& byte);
    std::size_t position() const { return position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class CharEncoding {
public:
    // Bytes write() produces for the string, terminator included.
    virtual std::uint32_t byteSize(const std::u16string& text) const = 0;
    // Writes the string and its terminator; returns the bytes written.
    virtual std::int64_t write(ByteOutput& out, const std::u16string& text) const = 0;
    // Writes the encoding's id byte; returns 1.
    virtual std::int64_t writeEncodingByte(ByteOutput& out) const = 0;
    // Reads one terminated string of at most `limit` bytes (the input may
    // end first); trailing U+0000 are removed. Returns the bytes consumed.
    virtual std::uint32_t read(std::u16string& text, std::uint32_t limit, ByteInput& in) const = 0;

protected:
    // The instances live for the whole process and are never deleted
    // through this interface.
    ~CharEncoding() = default;
};

// What every encoding shares: its one process-wide instance and its id byte.
template <class Encoding, std::uint8_t id>
class EncodingWithId : public CharEncoding {
public:
    static const Encoding& instance() {
        static const Encoding encoding;
        return encoding;
    }
    std::int64_t writeEncodingByte(ByteOutput& out) const override {
        out.push_back(id);
        return 1;
    }

protected:
    ~EncodingWithId() = default;
};

class Char_ISO_8859_1 final : public EncodingWithId<Char_ISO_8859_1, 0> {
public:
    std::uint32_t byteSize(const std::u16string& text) const override;
    std::int64_t write(ByteOutput& out, const std::u16string& text) const override;
    std::uint32_t read(std::u16string& text, std::uint32_t limit, ByteInput& in) const override;
};

// Writes its byte-order mark high byte first: 0xFEFF (the instance) selects
// big-endian characters, 0xFFFE little-endian ones, and any other mark
// writes no characters, only the mark and the terminator.
class Char_UTF16_BOM final : public EncodingWithId<Char_UTF16_BOM, 1> {
public:
    explicit Char_UTF16_BOM(std::uint16_t byteOrderMark = 0xFEFF) : byteOrderMark(byteOrderMark) {}
    std::uint32_t byteSize(const std::u16string& text) const override;
    std::int64_t write(ByteOutput& out, const std::u16string& text) const override;
    std::uint32_t read(std::u16string& text, std::uint32_t limit, ByteInput& in) const override;

    const std::uint16_t byteOrderMark;
};

class Char_UTF16_BigEndian final : public EncodingWithId<Char_UTF16_BigEndian, 2> {
public:
    std::uint32_t byteSize(const std::u16string& text) const override;
    std::int64_t write(ByteOutput& out, const std::u16string& text) const override;
    std::uint32_t read(std::u16string& text, std::uint32_t limit, ByteInput& in) const override;
};

class Char_UTF8 final : public EncodingWithId<Char_UTF8, 3> {
public:
    std::uint32_t byteSize(const std::u16string& text) const override;
    std::int64_t write(ByteOutput& out, const std::u16string& text) const override;
    std::uint32_t read(std::u16string& text, std::uint32_t limit, ByteInput& in) const override;
};

}  // namespace fileutil
