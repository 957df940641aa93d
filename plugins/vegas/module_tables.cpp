/*
 * Builds the module's format and template tables once per process, on the first request.
 */
#include "module_tables.h"

namespace vegas {

void ModuleTables::ensureBuilt() noexcept {
    std::call_once(once_, [this]() noexcept {
        try {
            tables_ = buildFormatTables(entry_);
            templates_ = buildTemplateList(tables_.codecInfos);
        } catch (...) {
            tables_ = FormatTables{};
            templates_.clear();
        }
    });
}

ModuleTables& moduleTables() {
    // A function-local static, constructed on its first use.
    static ModuleTables tables(TervolinCodec::LibraryEntry{tervolin_library_init, tervolin_open});
    return tables;
}

const ModuleTables& builtModuleTables() {
    ModuleTables& tables = moduleTables();
    tables.ensureBuilt();
    return tables;
}

}  // namespace vegas
