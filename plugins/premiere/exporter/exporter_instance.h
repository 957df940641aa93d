#pragma once
// One exporter instance: created at exSelBeginInstance, handed to the host
// as the records' private data, destroyed at exSelEndInstance. It holds the
// host suites the instance's selectors use, each acquired on first use.

#include <array>
#include <memory>

#include "host/suites.h"
#include "support/suite_holder.h"

namespace premiere {

class ExporterInstance {
public:
    // The holders, in the order they are made; released in reverse, the
    // Window Suite first.
    enum Suite {
        kMemoryManager,
        kExportParam,
        kExportProgress,
        kExportInfo,
        kExportFile,
        kExporterUtility,
        kError,
        kClipRender,
        kMarker,
        kPPix,
        kTime,
        kAudio,
        kSequenceAudio,
        kSequenceRender,
        kWindow,
        kSuiteCount
    };

    // `basicSuite` is not owned and outlives the instance.
    explicit ExporterInstance(const BasicSuite* basicSuite);
    ~ExporterInstance();
    ExporterInstance(const ExporterInstance&) = delete;
    ExporterInstance& operator=(const ExporterInstance&) = delete;

    const BasicSuite* basicSuite() const { return basicSuite_; }
    SuiteHolder& holder(Suite suite) { return *holders_[suite]; }

private:
    const BasicSuite* basicSuite_;
    std::array<std::unique_ptr<SuiteHolder>, kSuiteCount> holders_;
};

}  // namespace premiere
