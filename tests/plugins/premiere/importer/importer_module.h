#pragma once
// The importer module as the host drives it: loaded once for the program,
// only through xImportEntry, with the fake host's suites. Its log is on
// (natively through the environment, as a Windows program through the
// registry fixture), so that its lines can be checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "fake_host/logged_module.h"
#include "importer/importer_files.h"
#include "plugins/common/support/temp_folder.h"
#include "support/format_tables.h"

namespace importer_test {

namespace fs = std::filesystem;

// The module, loaded once for the program as the host keeps it.
inline fake_host::LoggedModule& importerModule() {
    static fake_host::LoggedModule module(TERVOLIN_IMPORTER_MODULE, "tervolin_pr_importer");
    return module;
}
inline fake_host::ImportEntry xImportEntry() {
    static const auto entry = importerModule().entry<fake_host::ImportEntry>("xImportEntry");
    return entry;
}

// True when `line` is among the log lines written since `from`.
inline bool loggedSince(std::size_t from, const std::string& line) {
    const std::vector<std::string> lines = importerModule().logLines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) return true;
    }
    return false;
}
inline std::size_t logSize() {
    return importerModule().logLines().size();
}

// What the library itself decodes from the written frame for the pixel
// format, laid out as the host's frame: rows of `rowBytes`, bottom-up where
// the host says so.
inline Bytes expectedFrame(const Written& written, const VideoFile& recipe, std::uint32_t frame,
                           premiere::PrPixelFormat pixelFormat, std::int32_t rowBytes) {
    TervolinCodec codec;
    TervolinFrameTypeEx type =
        premiere::frameTypeOf(*premiere::GetFormatInfo_by_pixelFormat(pixelFormat), 0, 0, 0);
    codec.decompressBegin(written.streamHeader.data(),
                          static_cast<std::int32_t>(written.streamHeader.size()),
                          reinterpret_cast<TervolinFrameType*>(&type), nullptr);
    Bytes result(static_cast<std::size_t>(rowBytes) * recipe.height, 0);
    TervolinPlanes target{};
    target.plane[0] = {result.data(), rowBytes, static_cast<std::int32_t>(result.size())};
    const Bytes& compressed = written.compressed.at(frame);
    codec.decompress(compressed.data(), static_cast<std::int32_t>(compressed.size()), &target);
    codec.decompressEnd();
    return result;
}

// imInit and imShutdown around each test, as the host brackets its use; the
// test's own copy of the format tables is built against the same host, so
// that tests can decode as the importer should.
class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        premiere::ImporterInfoRecord info{};
        ASSERT_EQ(driver_.call(premiere::imInit, &info, nullptr), premiere::imNoErr);
        premiere::InitFormatTables(host_.basicSuite());
    }
    void TearDown() override {
        if (driver_.importer() != nullptr) {
            EXPECT_EQ(driver_.close(), premiere::imNoErr);
        }
        EXPECT_EQ(driver_.call(premiere::imShutdown, nullptr, nullptr), premiere::imNoErr);
    }

    // A file written into the test's folder; its path for the host.
    std::u16string writeFile(const VideoFile& recipe, Written* written = nullptr) {
        const std::string path = folder_.file("clip" + std::to_string(files_++) + ".avi");
        const Written result = writeVideoFile(path, recipe);
        if (written != nullptr) *written = result;
        return fs::u8path(path).u16string();
    }
    std::string utf8(const std::u16string& path) const { return fs::path(path).u8string(); }

    fake_host::FakeHost host_;
    fake_host::ImporterDriver driver_{host_, xImportEntry()};
    plugin_test::TempFolder folder_;
    int files_ = 0;
};

}  // namespace importer_test
