#pragma once
// The exporter's parameters of one multi-group, through the instance's
// Export Param Suite. The host's results are not examined: a value the host
// does not give reads as zero.

#include <string>
#include <vector>

#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

// A parameter value of each kind, the rest of the 8 bytes zero.
inline ParamValue intParam(std::int32_t value) {
    ParamValue result = ParamValue();  // all 8 bytes zero
    result.intValue = value;
    return result;
}
inline ParamValue ticksParam(std::int64_t ticks) {
    ParamValue result = ParamValue();  // all 8 bytes zero
    result.timeValue = ticks;
    return result;
}
inline ParamValue floatParam(double value) {
    ParamValue result = ParamValue();  // all 8 bytes zero
    result.floatValue = value;
    return result;
}
inline ParamValue ratioParam(std::int32_t numerator, std::int32_t denominator) {
    ParamValue result = ParamValue();  // all 8 bytes zero
    result.ratioValue = {numerator, denominator};
    return result;
}

struct ParamListEntry {
    ParamValue value;  // `{1, "Mono"}` sets the int value
    std::string text;
};

// Whether two values of a parameter are the same choice.
using SameParamValue = bool (*)(const ParamValue& a, const ParamValue& b);
bool sameInt(const ParamValue& a, const ParamValue& b);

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
                      ParamValue defaultValue, std::int32_t noChoice,
                      SameParamValue same = sameInt) const;

    const ExportParamSuite& suite() const { return *suite_; }
    std::uint32_t pluginID() const { return pluginID_; }
    std::int32_t multiGroupIndex() const { return group_; }

private:
    const ExportParamSuite* suite_;
    std::uint32_t pluginID_;
    std::int32_t group_;
};

}  // namespace premiere
