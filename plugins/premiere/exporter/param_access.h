#pragma once
// The exporter's parameters of one multi-group, through the instance's
// Export Param Suite. The host's results are not examined: a value the host
// does not give reads as zero.

#include <string>
#include <vector>

#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

struct ParamListEntry {
    std::int32_t value;
    std::string text;
};

class ParamAccess {
public:
    ParamAccess(ExporterInstance& instance, const ExporterInstanceHead& head,
                std::int32_t multiGroupIndex);

    ExportParamValues values(const char* identifier) const;
    ParamValue value(const char* identifier) const { return values(identifier).value; }
    void change(const char* identifier, const ExportParamValues& values) const;
    // Replaces the parameter's list with `entries`.
    void setList(const char* identifier, const std::vector<ParamListEntry>& entries) const;
    // setList, then keeps the value when listed, else writes `defaultValue`;
    // the record's no-choice flag becomes `noChoice`. The record is written
    // only when something changes.
    void setValueList(const char* identifier, const std::vector<ParamListEntry>& entries,
                      std::int32_t defaultValue, std::int32_t noChoice) const;

private:
    const ExportParamSuite* suite_;
    std::uint32_t pluginID_;
    std::int32_t group_;
};

}  // namespace premiere
