/*
 * These tests check the fileio error types. Each formats its numeric fields into a fixed what()
 * text and keeps those fields as members. Signed and unsigned fields print at their full range. A
 * WriteAtError is caught as a WriteError and keeps its offset through a copy of the base.
 */
#include "fileio/file_errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(FileErrors, MessagesCarryTheirNumbers) {
    constexpr auto kMaxU64 = std::numeric_limits<std::uint64_t>::max();
    EXPECT_STREQ(fileio::WriteAtError(-1, 56, 0).what(),
                 "Write at error: offset: -1, size: 56, written: 0");
    EXPECT_STREQ(fileio::WriteError(12, 7).what(), "Write error: size: 12, written: 7");
    // The largest 64-bit value prints in full, with no signed wrap.
    EXPECT_STREQ(fileio::ReadError(kMaxU64, 3).what(),
                 "Read error: size: 18446744073709551615, read: 3");
    EXPECT_STREQ(fileio::SeekError(std::numeric_limits<std::int64_t>::min()).what(),
                 "Seek error: offset: -9223372036854775808");
    EXPECT_STREQ(fileio::Error("any text").what(), "any text");
}

TEST(FileErrors, FieldsSurviveCopiesAndBaseCatches) {
    try {
        // 5368709120 is 5 << 30, past 32 bits, so the offset must be held at 64 bits.
        throw fileio::WriteAtError(5368709120, 56, 4);
    } catch (const fileio::WriteError& error) {
        const fileio::WriteError copy = error;
        EXPECT_EQ(copy.size, 56u);
        EXPECT_EQ(copy.written, 4u);
        EXPECT_EQ(dynamic_cast<const fileio::WriteAtError&>(error).offset, 5368709120);
        EXPECT_STREQ(copy.what(), "Write at error: offset: 5368709120, size: 56, written: 4");
    }
    const fileio::ReadError read(8, 2);
    EXPECT_EQ(read.size, 8u);
    EXPECT_EQ(read.read, 2u);
    EXPECT_EQ(fileio::SeekError(-7).offset, -7);
}

}  // namespace
