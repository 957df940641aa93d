// The module's log hooks: at load the log is taken, both switches cleared,
// opened (which then does nothing) and told "Module init"; at exit
// "Module destroy". Linked into the shared library only through this file's
// own object, so unit tests of internals do not run it.

#include <cstdlib>

#include "vegas_log.h"

namespace {

struct ModuleLogHooks {
    ModuleLogHooks() {
        vegas::VegasLog& log = vegas::VegasLog::instance();
        log.setSwitches(false, false);
        log.open();
        log.print("Module init");
    }
    // The log was made before this object, so it is destroyed after it.
    ~ModuleLogHooks() { vegas::VegasLog::instance().print("Module destroy"); }
    ModuleLogHooks(const ModuleLogHooks&) = delete;
    ModuleLogHooks& operator=(const ModuleLogHooks&) = delete;
};

const ModuleLogHooks gModuleLogHooks;

}  // namespace
