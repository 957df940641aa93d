#include "support/module_log.h"

#include "support/premiere_log.h"

namespace premiere {

ModuleLog::ModuleLog(const char* logName) {
    // The settings are made here, before this object, so they outlive it.
    PremiereLogSettings& settings = PremiereLog::settings();
    settings.name = logName;
    settings.console = false;
    // The switch is not read yet: the line is dropped.
    PremiereLog::print("Module init");
}

ModuleLog::~ModuleLog() {
    try {
        PremiereLog::print("Module destroy");
        PremiereLog::close();
    } catch (...) {
        // Nothing may escape a module's unload.
    }
}

}  // namespace premiere
