/*
 * Reads and writes the parameters of one multi-group through the instance's Export Param Suite,
 * addressing each call by the head's plugin ID and the group index. setValueList reads the current
 * record before replacing the list. This lets it check the old value against the new entries, and
 * it writes the record back only when that value is no longer offered or the no-choice flag
 * differs.
 */
#include "exporter/param_access.h"

#include "support/texts.h"

namespace premiere {

// Compares only the int member, so it fits int, FourCC, pixel format and bool parameters.
bool sameInt(const ParamValue& a, const ParamValue& b) {
    return a.intValue == b.intValue;
}

ParamAccess::ParamAccess(ExporterInstance& instance, const ExporterInstanceHead& head,
                         std::int32_t multiGroupIndex)
    : suite_(static_cast<const ExportParamSuite*>(
          instance.holder(ExporterInstance::kExportParam).get())),
      pluginID_(head.exporterPluginID),
      group_(multiGroupIndex) {}

ExportParamValues ParamAccess::values(const char* identifier) const {
    ExportParamValues values{};
    suite_->getParamValue(pluginID_, group_, identifier, &values);
    return values;
}

void ParamAccess::change(const char* identifier, const ExportParamValues& values) const {
    suite_->changeParam(pluginID_, group_, identifier, &values);
}

void ParamAccess::setList(const char* identifier,
                          const std::vector<ParamListEntry>& entries) const {
    suite_->clearList(pluginID_, group_, identifier);
    for (const ParamListEntry& entry : entries) {
        suite_->addListEntry(pluginID_, group_, identifier, &entry.value,
                             toUtf16(entry.text).c_str());
    }
}

void ParamAccess::setValueList(const char* identifier, const std::vector<ParamListEntry>& entries,
                               ParamValue defaultValue, std::int32_t noChoice,
                               SameParamValue same) const {
    // Read before setList, so the value that gets checked is the one in force before the list
    // changes.
    ExportParamValues current = values(identifier);
    setList(identifier, entries);
    bool listed = false;
    for (const ParamListEntry& entry : entries)
        listed = listed || same(entry.value, current.value);
    // Nothing is written when the value is still offered and the flag already matches.
    if (listed && current.noChoice == noChoice) return;
    if (!listed) current.value = defaultValue;
    current.noChoice = noChoice;
    // The whole record read earlier goes back, so its range and other fields keep what the host
    // gave.
    change(identifier, current);
}

}  // namespace premiere
