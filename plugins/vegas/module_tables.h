#pragma once
// The module's tables, built once by the first request for a class object,
// whichever thread makes it and however many make it at once.

#include <mutex>

#include "codec/tervolin_codec.h"
#include "format_tables.h"
#include "render/render_templates.h"

namespace vegas {

class ModuleTables {
public:
    // `entry` opens the codec that the availability test asks.
    explicit ModuleTables(const TervolinCodec::LibraryEntry& entry) : entry_(entry) {}

    // Builds the tables on the first call; later calls wait for that build.
    // When the codec library cannot be opened the tables stay empty: no
    // format is offered and no file is accepted.
    void ensureBuilt() noexcept;

    // Complete once ensureBuilt() has returned on any thread.
    const FormatTables& formatTables() const { return tables_; }
    // The render templates of the formats in the tables.
    const std::vector<TemplateInfo>& templates() const { return templates_; }

private:
    TervolinCodec::LibraryEntry entry_;
    std::once_flag once_;
    FormatTables tables_;
    std::vector<TemplateInfo> templates_;
};

// The tables of this module, over the codec library's own entry.
ModuleTables& moduleTables();
// The same tables, built before they are handed out.
const ModuleTables& builtModuleTables();

}  // namespace vegas
