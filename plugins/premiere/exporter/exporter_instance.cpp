/*
 * Builds one SuiteHolder per host suite from the name and version table, indexed by the Suite
 * enum, and releases them in reverse order when the instance is destroyed. holder(suite) indexes
 * holders_ directly with the enum value, so the table must list its rows in the enum's order.
 */
#include "exporter/exporter_instance.h"

#include "host/exporter_records.h"

namespace premiere {
namespace {

// The name and interface version that a holder requests its suite by.
struct SuiteName {
    const char* name;
    std::int32_t version;
};

// In the order of ExporterInstance::Suite.
const SuiteName kSuites[ExporterInstance::kSuiteCount] = {
    {MemoryManagerSuite::kName, MemoryManagerSuite::kVersion},
    {ExportParamSuite::kName, ExportParamSuite::kVersion},
    {"MediaCore Export Progress Suite", 2},
    {ExportInfoSuite::kName, ExportInfoSuite::kVersion},
    {ExportFileSuite::kName, ExportFileSuite::kVersion},
    {"MediaCore Exporter Utility Suite", 1},
    {ErrorSuite::kName, ErrorSuite::kVersion},
    {"Premiere Clip Render Suite", 3},
    {"Marker Suite", 3},
    {PPixSuite::kName, PPixSuite::kVersion},
    {TimeSuite::kName, TimeSuite::kVersion},
    {AudioSuite::kName, AudioSuite::kVersion},
    {"MediaCore Sequence Audio Suite", 1},
    {"MediaCore Sequence Render Suite", 4},
    {"Premiere Window Suite", 1},
};

}  // namespace

// Entry i of kSuites goes to holders_[i], so the holder for kWindow, entry 14, is made last.
ExporterInstance::ExporterInstance(const BasicSuite* basicSuite) : basicSuite_(basicSuite) {
    for (int i = 0; i < kSuiteCount; ++i)
        holders_[i] =
            std::make_unique<SuiteHolder>(basicSuite, kSuites[i].name, kSuites[i].version);
}

// Released in reverse, which gives the Window Suite back first.
static_assert(ExporterInstance::kWindow + 1 == ExporterInstance::kSuiteCount,
              "the Window Suite is made last");

ExporterInstance::~ExporterInstance() {
    // release() is called on each holder before the holders themselves are destroyed along with
    // holders_.
    for (int i = kSuiteCount - 1; i >= 0; --i)
        holders_[i]->release();
}

}  // namespace premiere
