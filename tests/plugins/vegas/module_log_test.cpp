// Loading and unloading the plug-in leaves no trace of its log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "harness/plugin_module.h"
#include "host/file_io_ids.h"
#include "platform/log_calls.h"

namespace {

namespace fs = std::filesystem;

TEST(VegasModuleLog, LoadAndUnloadCreateNoLogFolder) {
#ifdef _WIN32
    const fs::path profile(platform::profileFolder());
#else
    // A profile of the test's own, so that an earlier run cannot hide a write.
    const fs::path profile = fs::temp_directory_path() / "vegas_module_log_test_profile";
    fs::remove_all(profile);
    fs::create_directories(profile);
    ::setenv("HOME", profile.c_str(), 1);
#endif
    ASSERT_FALSE(profile.empty());
    const bool existedBefore = fs::exists(profile / "tervolin");
    {
        vegas_harness::PluginModule module;
        void* factory = nullptr;
        ASSERT_EQ(module.DllGetClassObject(vegas::kPluginClassId, IID_IClassFactory, &factory),
                  S_OK);
        static_cast<IUnknown*>(factory)->Release();
    }
    if (!existedBefore) {
        EXPECT_FALSE(fs::exists(profile / "tervolin"));
    }
#ifndef _WIN32
    fs::remove_all(profile);
#endif
}

}  // namespace
