#pragma once
// A plug-in module loaded as the host loads it (dlopen / LoadLibraryW), its
// entry points found by name. Nothing else of the plug-in is linked into
// the test programs that use it.

#include <string>
#include <vector>

namespace fake_host {

class PluginModule {
public:
    // Throws std::runtime_error when the module cannot be loaded.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // The export `name` as a function of type Function; throws
    // std::runtime_error when the module lacks it.
    template <class Function>
    Function entry(const char* name) const {
        return reinterpret_cast<Function>(address(name));
    }

    // The bytes of resource `id` of `type` (empty where modules carry none).
    std::vector<unsigned char> resource(const char16_t* type, int id) const;

private:
    void* address(const char* name) const;

    void* module_ = nullptr;
    std::string path_;
};

}  // namespace fake_host
