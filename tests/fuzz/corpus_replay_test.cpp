// Replays the committed corpus of a fuzz target as an ordinary test, so every
// build (and the sanitizer builds above all) runs the inputs the fuzzer found
// interesting. The target aborts on a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzCorpus, ReplaysEveryInput) {
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TERVOLIN_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
