#pragma once
// The log's part in a plug-in module's life: each module holds one
// ModuleLog as a static. At load it names the module's log; at unload it
// writes "Module destroy" (opening the log first when it is on but was never
// opened) and closes the log.

namespace premiere {

class ModuleLog {
public:
    // `logName` is the stem of the module's log files.
    explicit ModuleLog(const char* logName);
    ~ModuleLog();
    ModuleLog(const ModuleLog&) = delete;
    ModuleLog& operator=(const ModuleLog&) = delete;
};

}  // namespace premiere
