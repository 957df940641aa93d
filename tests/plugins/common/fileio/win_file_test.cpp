// The local file on this build's back end (POSIX natively, Win32 in the
// Windows build under Wine): both must give the same results.

#include "fileio/win_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/file_errors.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using fileio::WinFile;

// Reads the file as raw bytes, with a missing file giving "". u8path makes a UTF-8 name work on
// Windows too.
std::string contents(const std::string& utf8Path) {
    std::ifstream in(std::filesystem::u8path(utf8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void createWith(const std::string& utf8Path, const std::string& bytes) {
    std::ofstream out(std::filesystem::u8path(utf8Path), std::ios::binary);
    out << bytes;
}

bool exists(const std::string& utf8Path) {
    return std::filesystem::exists(std::filesystem::u8path(utf8Path));
}

// Each test gets its own temporary folder through folder.
class WinFileTest : public ::testing::Test {
protected:
    plugin_test::TempFolder folder;
};

struct FlagCase {
    const char* name;
    std::uint32_t flags;
    bool fileExists;
    bool opens;
    const char* contentsAfter;  // nullptr: no file afterwards
};

// Each case starts with no file, or with one holding "old". Then it opens with the flag set,
// closes, and checks what is left on disk. A set that asks neither read nor write opens nothing.
// Write alone creates or truncates. Read and write together never creates and keeps the contents.
TEST_F(WinFileTest, FlagTable) {
    const FlagCase cases[] = {
        {"nothing asked", 0, true, false, "old"},
        {"unbuffered alone", 4, true, false, "old"},
        {"share-read alone", 8, true, false, "old"},
        {"read, missing", 1, false, false, nullptr},
        {"read, existing", 1, true, true, "old"},
        {"read and share-read", 9, true, true, "old"},
        {"write creates", 2, false, true, ""},
        {"write truncates", 2, true, true, ""},
        {"write unbuffered", 6, false, true, ""},
        {"read-write never creates", 3, false, false, nullptr},
        {"read-write keeps contents", 3, true, true, "old"},
        {"read-write with share-read", 11, true, true, "old"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("flags.bin");
        // The removal keeps the previous case's file from deciding this one.
        std::filesystem::remove(std::filesystem::u8path(path));
        if (c.fileExists) createWith(path, "old");
        WinFile file;
        EXPECT_EQ(file.open(path.c_str(), c.flags), c.opens);
        EXPECT_EQ(file.isOpen(), c.opens);
        file.close();
        EXPECT_EQ(exists(path), c.contentsAfter != nullptr);
        if (c.contentsAfter) {
            EXPECT_EQ(contents(path), c.contentsAfter);
        }
    }
}

TEST_F(WinFileTest, TransfersAndPositions) {
    const std::string path = folder.file("data.bin");
    WinFile file;
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenWrite));
    EXPECT_EQ(file.write("0123456789", 10), 10u);
    EXPECT_EQ(file.tell(), 10);
    EXPECT_EQ(file.size(), 10);
    // Opening again on the same object starts over at position 0, and read-write keeps the ten
    // bytes written.
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenRead | fileio::kOpenWrite));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_TRUE(file.seek(4));
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 6u);  // short at the end, not an error
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.read(buffer, 1), 0u);
    // The failed seek leaves the position where the read stopped, at the end.
    EXPECT_FALSE(file.seek(-1));
    EXPECT_EQ(file.tell(), 10);
    EXPECT_THROW(file.seekChecked(-2), fileio::SeekError);
    file.seekChecked(8);
    // From position 8 only two bytes remain, so a checked read of three throws.
    EXPECT_THROW(file.readChecked(buffer, 3), fileio::ReadError);
}

// Trace: "abcdef" is written and the position set to 2. writeAt patches "XY" at 4, giving
// "abcdXY", and leaves the position at 2. The write of "z" then lands at 2: "abzdXY".
TEST_F(WinFileTest, WriteAtKeepsThePosition) {
    const std::string path = folder.file("patch.bin");
    WinFile file;
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenWrite));
    ASSERT_EQ(file.write("abcdef", 6), 6u);
    ASSERT_TRUE(file.seek(2));
    EXPECT_EQ(file.writeAt("XY", 2, 4), 2u);
    EXPECT_EQ(file.tell(), 2);
    // A position of -1 cannot be reached, so writeAt reports 0 and the position stays at 2.
    EXPECT_EQ(file.writeAt("Q", 1, -1), 0u);  // unreachable position: nothing written
    EXPECT_EQ(file.tell(), 2);
    EXPECT_EQ(file.write("z", 1), 1u);
    file.close();
    EXPECT_EQ(contents(path), "abzdXY");
}

// Before any open, every query gives zero or false. close() is allowed on a closed file, and an
// empty path or a folder does not open.
TEST_F(WinFileTest, ClosedFileFailsEveryCall) {
    WinFile file;
    char byte = 0;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(file.read(&byte, 1), 0u);
    EXPECT_EQ(file.write(&byte, 1), 0u);
    EXPECT_EQ(file.writeAt(&byte, 1, 0), 0u);
    file.close();
    EXPECT_FALSE(file.open("", fileio::kOpenWrite));
    EXPECT_FALSE(file.open(folder.path().u8string().c_str(), fileio::kOpenRead));  // a folder
}

TEST_F(WinFileTest, ReopenClosesTheOldHandleFirst) {
    const std::string path = folder.file("reopen.bin");
    WinFile file;
    // Without sharing, Windows refuses a second open of the file while the
    // first handle lives: the reopen must close it before opening.
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenWrite));
    ASSERT_EQ(file.write("kept", 4), 4u);
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenRead));
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 4), 4u);
    // A failed reopen still closes the old handle, so the file is left closed.
    EXPECT_FALSE(file.open(folder.file("missing.bin").c_str(), fileio::kOpenRead));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_TRUE(file.open(path.c_str(), fileio::kOpenRead | fileio::kOpenWrite));
}

TEST_F(WinFileTest, Utf8AndUtf16PathsNameTheSameFile) {
    const std::u16string wide = u"\u00e4\u20ac\U0001D11E.bin";  // a-umlaut, euro, G clef
    const std::string utf8 = u8"\u00e4\u20ac\U0001D11E.bin";
    WinFile file;
    // "/" joins the folder and the name in the UTF-16 path.
    const std::u16string folderWide = folder.path().u16string() + u"/";
    ASSERT_TRUE(file.open(folderWide + wide, fileio::kOpenWrite));
    ASSERT_EQ(file.write("w", 1), 1u);
    file.close();
    EXPECT_EQ(contents(folder.file(utf8)), "w");
    EXPECT_TRUE(file.open(folder.file(utf8).c_str(), fileio::kOpenRead));
}

// The invalid byte becomes U+FFFD, whose UTF-8 form is EF BF BD, between "a" and "b".
TEST_F(WinFileTest, InvalidUtf8PathOpensWithReplacementCharacter) {
    WinFile file;
    const std::string invalid = folder.file("a\xFF\x62.bin");  // 0xFF starts no UTF-8 sequence
    ASSERT_TRUE(file.open(invalid.c_str(), fileio::kOpenWrite));
    file.close();
    EXPECT_TRUE(exists(folder.file("a\xEF\xBF\xBD\x62.bin")));
}

// A Borrowed handle is left open when its WinFile is destroyed, and both objects write through the
// same handle and position. "ab" then "cd" gives a size of 4.
TEST_F(WinFileTest, BorrowedHandleIsNotClosed) {
    const std::string path = folder.file("borrowed.bin");
    WinFile owner;
    ASSERT_TRUE(owner.open(path.c_str(), fileio::kOpenWrite));
    {
        WinFile borrower(WinFile::Borrowed{owner.handle()});
        EXPECT_TRUE(borrower.isOpen());
        EXPECT_EQ(borrower.write("ab", 2), 2u);
    }
    EXPECT_EQ(owner.write("cd", 2), 2u);
    EXPECT_EQ(owner.size(), 4);
}

// 5 GiB lies past any 32-bit offset. Reading from two bytes before it gives the two zero bytes of
// the hole, then "f", then the "X" patched over "a", then "r".
TEST_F(WinFileTest, SparseWriteAndReadBackAt5GiB) {
    const std::string path = folder.file("large.bin");
    constexpr std::int64_t kFar = std::int64_t{5} << 30;
    WinFile file;
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenWrite));
    ASSERT_TRUE(file.seek(kFar));
    ASSERT_EQ(file.write("far", 3), 3u);
    EXPECT_EQ(file.size(), kFar + 3);
    EXPECT_EQ(file.writeAt("X", 1, kFar + 1), 1u);
    EXPECT_EQ(file.tell(), kFar + 3);
    ASSERT_TRUE(file.open(path.c_str(), fileio::kOpenRead));
    ASSERT_TRUE(file.seek(kFar - 2));
    char buffer[5];
    ASSERT_EQ(file.read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), std::string("\0\0fXr", 5));
}

}  // namespace
