// GUID literals, BSTR, the information strings, and the class-object request
// over module tables whose build fails or races.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "class_object.h"
#include "host/file_io_ids.h"
#include "plugin_info.h"

namespace {

TEST(VegasComBasics, GuidLiteralHasTheRegistryFormsBytes) {
    // {7BF0FFA2-3C2E-4555-BB2A-64BF8870F374} as stored: Data1..3 little-endian.
    const unsigned char stored[16] = {0xA2, 0xFF, 0xF0, 0x7B, 0x2E, 0x3C, 0x55, 0x45,
                                      0xBB, 0x2A, 0x64, 0xBF, 0x88, 0x70, 0xF3, 0x74};
    static_assert(sizeof(GUID) == 16, "GUID size");
    // memcmp compares the raw stored bytes.
    EXPECT_EQ(std::memcmp(&vegas::kPluginClassId, stored, 16), 0);
    // The braced registry form is parsed with lowercase hex digits.
    EXPECT_TRUE(platform::guidFromRegistryForm("{00000000-0000-0000-c000-000000000046}") ==
                IID_IUnknown);
    EXPECT_FALSE(vegas::kIidReadFile == vegas::kIidRenderFile);
}

// A BSTR carries a four-byte byte count before its pointer: 3 units make 6. A null terminator
// follows the text. An empty BSTR is still a non-null pointer.
TEST(VegasComBasics, BStringHasLengthPrefixAndTerminator) {
    const char16_t text[] = u"abc";
    BSTR string = platform::allocBString(text, 3);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(SysStringLen(string), 3u);
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(string) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(std::u16string(platform::bStringText(string), 4), std::u16string(u"abc\0", 4));
    SysFreeString(string);
    BSTR empty = platform::allocBString(u"", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(platform::bStringText(empty)[0], u'\0');
    SysFreeString(empty);
}

TEST(VegasComBasics, InfoStrings) {
    const std::int32_t ids[] = {4, 10, 5, 3, 1};
    BSTR strings[5];
    // One BSTR is returned per id. Id 10 gets null, id 3 an empty but non-null string, and ids 4,
    // 5 and 1 texts.
    EXPECT_EQ(vegas::getInfoStrings(ids, 5, strings), S_OK);
    ASSERT_NE(strings[0], nullptr);
    EXPECT_EQ(std::u16string(platform::bStringText(strings[0])), u"*.avi");
    EXPECT_EQ(strings[1], nullptr);
    EXPECT_EQ(std::u16string(platform::bStringText(strings[2])), u"Tervolin ");
    EXPECT_EQ(SysStringLen(strings[3]), 0u);
    EXPECT_NE(strings[3], nullptr);
    EXPECT_EQ(std::u16string(platform::bStringText(strings[4])), u"Tervolin");
    for (BSTR string : strings)
        SysFreeString(string);
    // Texts 7 to 9 exist and are not empty.
    const std::int32_t makerIds[] = {7, 8, 9};
    BSTR maker[3];
    EXPECT_EQ(vegas::getInfoStrings(makerIds, 3, maker), S_OK);
    for (BSTR string : maker) {
        ASSERT_NE(string, nullptr);
        EXPECT_GT(SysStringLen(string), 0u);
        SysFreeString(string);
    }
}

// Counts how often the codec library is opened for a table build.
std::atomic<int> gOpenCalls{0};

// initFails and initCounted count each library open. initFails reports failure, and initCounted
// runs the real init. Each is passed as the first of the two functions the tables get.
std::int32_t initFails() {
    ++gOpenCalls;
    return TERVOLIN_ERROR;
}
std::int32_t initCounted() {
    ++gOpenCalls;
    return tervolin_library_init();
}

// Asks the module for the info class's factory. EXPECT only records a failure, so the pointer is
// returned regardless.
IClassFactory* requestFactory(vegas::ModuleTables& tables) {
    void* factory = nullptr;
    EXPECT_EQ(vegas::getClassObject(tables, vegas::kPluginInfoClassId, IID_IClassFactory, &factory),
              S_OK);
    return static_cast<IClassFactory*>(factory);
}

// A failed open leaves both tables empty, yet the factory still creates an instance. Release
// returning 0 means the last reference is gone.
TEST(VegasModuleTables, LibraryThatCannotBeOpenedLeavesEmptyTablesAndAWorkingFactory) {
    gOpenCalls = 0;
    vegas::ModuleTables tables({initFails, tervolin_open});
    IClassFactory* factory = requestFactory(tables);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(tables.formatTables().codecInfos.rows.empty());
    EXPECT_TRUE(tables.formatTables().formatInfos.rows.empty());
    void* info = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &info), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(info)->Release(), 0u);
    EXPECT_EQ(factory->Release(), 0u);
    // Not retried.
    requestFactory(tables)->Release();
    EXPECT_EQ(gOpenCalls.load(), 1);
}

// The threads count down to zero, then all ask for the factory at once. The tables must be built
// once and hold 8 format rows.
TEST(VegasModuleTables, SimultaneousFirstRequestsBuildOnce) {
    gOpenCalls = 0;
    vegas::ModuleTables tables({initCounted, tervolin_open});
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<IClassFactory*> factories(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) {
            }
            factories[i] = requestFactory(tables);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(gOpenCalls.load(), 1);
    EXPECT_EQ(tables.formatTables().formatInfos.rows.size(), 8u);
    for (IClassFactory* factory : factories) {
        ASSERT_NE(factory, nullptr);
        // Each factory's Release returns 0, so each request's factory held a single reference.
        EXPECT_EQ(factory->Release(), 0u);
    }
}

}  // namespace
