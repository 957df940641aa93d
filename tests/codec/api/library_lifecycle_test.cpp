// The library object and codec instances, through the exports only.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Leaves the process without a library, whatever a failed test left behind.
void CloseAllReferences() {
    // init nests, so a single close may leave the library open. The loop closes until the count
    // reaches zero.
    while (tervolin_library_ref_count() > 0)
        tervolin_library_close();
}

class LibraryLifecycle : public ::testing::Test {
protected:
    // Both before and after each test, so a test starts without a library even if an earlier one
    // failed halfway.
    void SetUp() override { CloseAllReferences(); }
    void TearDown() override { CloseAllReferences(); }
};

TEST_F(LibraryLifecycle, ReferenceCountsNest) {
    EXPECT_EQ(tervolin_library_ref_count(), 0);
    tervolin_library_close();  // without a library: nothing happens
    EXPECT_EQ(tervolin_library_init(), 0);
    EXPECT_EQ(tervolin_library_init(), 0);
    EXPECT_EQ(tervolin_library_ref_count(), 2);
    tervolin_library_close();
    EXPECT_EQ(tervolin_library_ref_count(), 1);
    // The -1 is overwritten by a successful open.
    int32_t handle = -1;
    EXPECT_EQ(tervolin_open(&handle), TERVOLIN_OK);  // still usable
    tervolin_library_close();
    EXPECT_EQ(tervolin_library_ref_count(), 0);
    // A handle opened while the library was live is rejected once the last reference is closed.
    EXPECT_EQ(tervolin_close(handle), TERVOLIN_LIBRARY_NOT_INITIALIZED);
}

TEST_F(LibraryLifecycle, OpenWithoutLibraryOrPointer) {
    int32_t handle = 77;
    EXPECT_EQ(tervolin_open(&handle), TERVOLIN_LIBRARY_NOT_INITIALIZED);
    // A failed open still writes 0 to the caller's handle.
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(tervolin_open(nullptr), TERVOLIN_INVALID_ARGUMENT);
    tervolin_library_init();
    EXPECT_EQ(tervolin_open(nullptr), TERVOLIN_INVALID_ARGUMENT);
}

// Closing a does not free its number: c gets 3, not 1.
TEST_F(LibraryLifecycle, HandlesCountUpAndAreNeverReused) {
    tervolin_library_init();
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(tervolin_open(&a), TERVOLIN_OK);
    ASSERT_EQ(tervolin_open(&b), TERVOLIN_OK);
    EXPECT_EQ(tervolin_close(a), TERVOLIN_OK);
    ASSERT_EQ(tervolin_open(&c), TERVOLIN_OK);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(tervolin_close(a), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_close(0), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_close(-1), TERVOLIN_INVALID_HANDLE);

    // After the last close, an old handle gives -2; after a new init, -4
    // until numbering hands it out again from 1.
    tervolin_library_close();
    EXPECT_EQ(tervolin_close(b), TERVOLIN_LIBRARY_NOT_INITIALIZED);
    tervolin_library_init();
    EXPECT_EQ(tervolin_close(b), TERVOLIN_INVALID_HANDLE);
    // After a fresh init, numbering starts again at 1.
    int32_t first = 0;
    ASSERT_EQ(tervolin_open(&first), TERVOLIN_OK);
    EXPECT_EQ(first, 1);
}

TEST_F(LibraryLifecycle, NamesWorkAroundTheLibraryLifetime) {
    // Names are returned whether or not the library is initialised: before init, during, and after
    // close.
    EXPECT_STREQ(tervolin_get_string(2, -4), "INVALID_HANDLE");
    tervolin_library_init();
    EXPECT_STREQ(tervolin_get_string(1, 102), "COMP_RGBA");
    tervolin_library_close();
    EXPECT_STREQ(tervolin_get_string(3, 2), "BT709");
    EXPECT_EQ(TervolinFrameTypeAny().format, 255);
}

TEST_F(LibraryLifecycle, ParallelOpenAndCloseOnOwnHandles) {
    tervolin_library_init();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&failures] {
            for (int i = 0; i < 20; ++i) {
                int32_t handle = 0;
                // Every handle from a successful open must be positive, and each thread closes
                // only the handle it opened.
                if (tervolin_open(&handle) != TERVOLIN_OK || handle <= 0) failures.fetch_add(1);
                if (tervolin_close(handle) != TERVOLIN_OK) failures.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    int32_t next = 0;
    ASSERT_EQ(tervolin_open(&next), TERVOLIN_OK);
    // 160 opens across the threads used numbers 1 to 160, so the next one is 161, with no number
    // skipped or handed out twice.
    EXPECT_EQ(next, 8 * 20 + 1);
}

}  // namespace
