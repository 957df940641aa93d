// The exporter's one entry point: the guard that turns every escaping
// exception into a host result, the dispatch of the selectors, and the
// module's statics (log name, global Error Suite holder).

#include <exception>
#include <memory>

#include "exporter/export_job.h"
#include "exporter/export_params.h"
#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"
#include "host/standard_parms.h"
#include "support/entry_export.h"
#include "support/fatal_report.h"
#include "support/format_tables.h"
#include "support/module_log.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Made first, so it goes last: "Module destroy" follows the holder's
// release line.
const ModuleLog gModuleLog("tervolin_pr_exporter");

// The Error Suite for fatal reports, from exSelStartup to exSelShutdown.
std::unique_ptr<HostSuite<ErrorSuite>> gErrorSuite;

// Identifies the exporter to the host at startup: file type, display name, default extension and
// class ID. Every entry of clearedFlags is set to 0 and every entry of setFlags to 1.
void writeStartupRecord(ExporterInfoRecord* info) {
    info->fileType = multiCharConstant("AVIV");
    copyUtf16(u"Tervolin AVI", info->fileTypeName);
    copyUtf16(u"avi", info->fileTypeDefaultExtension);
    info->classID = multiCharConstant("TRVN");
    for (std::int32_t& flag : info->clearedFlags)
        flag = 0;
    for (std::int32_t& flag : info->setFlags)
        flag = 1;
    info->interfaceVersion = 6;
}

// The Error Suite is held first, so a fatal report from any later step of startup already has it.
// The format tables are initialised before they are dumped.
void startup(StandardParms* parms, void* param1) {
    const BasicSuite* basicSuite = basicSuiteOf(parms);
    gErrorSuite = holdErrorSuite(basicSuite);
    InitFormatTables(basicSuite);
    DumpFormatTables(basicSuite);
    writeStartupRecord(static_cast<ExporterInfoRecord*>(param1));
}

// privateData is set at exSelBeginInstance and reset at exSelEndInstance, so the result is null
// outside that span.
ExporterInstance* instanceOf(void* record) {
    return static_cast<ExporterInstance*>(static_cast<ExporterInstanceHead*>(record)->privateData);
}

// Reached only from handleSelector with an existing instance and one of the six selectors below,
// so the default case is never taken from there. An export job lives only for the single
// exSelExport call, and its run result goes straight to the host.
std::int32_t handleInstanceSelector(std::int32_t selector, ExporterInstance& instance,
                                    void* record) {
    switch (selector) {
        case exSelGenerateDefaultParams:
            return generateDefaultParams(instance, static_cast<ExporterInstanceHead*>(record));
        case exSelPostProcessParams:
            return postProcessParams(instance, static_cast<PostProcessParamsRecord*>(record));
        case exSelValidateParamChanged:
            return validateParamChanged(instance, static_cast<ParamChangedRecord*>(record));
        case exSelGetParamSummary:
            return getParamSummary(instance, static_cast<ParamSummaryRecord*>(record));
        case exSelQueryOutputSettings:
            return queryOutputSettings(instance, static_cast<OutputSettingsRecord*>(record));
        case exSelExport: {
            ExportJob job(instance, *static_cast<const ExportRecord*>(record));
            return job.run();
        }
        default:
            return exportReturn_Unsupported;
    }
}

std::int32_t handleSelector(std::int32_t selector, StandardParms* parms, void* param1) {
    switch (selector) {
        case exSelStartup:
            startup(parms, param1);
            return exportReturn_ErrNone;
        case exSelShutdown:
            // After shutdown the holder is empty, so a fatal report passes a null suite pointer to
            // reportFatal.
            gErrorSuite.reset();
            return exportReturn_ErrNone;
        case exSelBeginInstance: {
            const BasicSuite* basicSuite = basicSuiteOf(parms);
            // Without the basic suite no instance is made and privateData is left as the host gave
            // it.
            if (basicSuite == nullptr) return exportReturn_ErrMemory;
            static_cast<ExporterInstanceHead*>(param1)->privateData =
                new ExporterInstance(basicSuite);
            return exportReturn_ErrNone;
        }
        case exSelEndInstance: {
            auto* head = static_cast<ExporterInstanceHead*>(param1);
            // Deleting a null pointer does nothing. Resetting privateData makes any later instance
            // selector see no instance and return exportReturn_ErrOther.
            delete static_cast<ExporterInstance*>(head->privateData);
            head->privateData = nullptr;
            return exportReturn_ErrNone;
        }
        case exSelGenerateDefaultParams:
        case exSelPostProcessParams:
        case exSelValidateParamChanged:
        case exSelGetParamSummary:
        case exSelQueryOutputSettings:
        case exSelExport: {
            // Every one of these works on the instance: without one there is
            // nothing to work on.
            ExporterInstance* instance = instanceOf(param1);
            if (instance == nullptr) return exportReturn_ErrOther;
            return handleInstanceSelector(selector, *instance, param1);
        }
        // Acknowledged without doing anything.
        case exSelParamButton:
        case exSelValidateOutputSettings:
            return exportReturn_ErrNone;
        case exSelQueryExportFileExtension:
            copyUtf16(u"avi", static_cast<ExportFileExtensionRecord*>(param1)->outputFileExtension);
            return exportReturn_ErrNone;
        default:
            return exportReturn_Unsupported;
    }
}

// readLogSwitchOnce runs before the first print, so the logging switch is known. If handleSelector
// throws, the result line is skipped and the exception reaches the catch blocks in xSDKExport.
std::int32_t dispatch(std::int32_t selector, StandardParms* parms, void* param1) {
    readLogSwitchOnce();
    PremiereLog::print("----------------------");
    PremiereLog::print("[%s] (%d)", GetSelectorName(selector), selector);
    const std::int32_t result = handleSelector(selector, parms, param1);
    PremiereLog::print("    [%s] (%d)", GetExportReturnName(result), result);
    return result;
}

// It is noexcept because it runs inside catch handlers, where a second escaping exception would
// end the process.
void fatal(std::int32_t selector, const char* what) noexcept {
    reportFatal(gErrorSuite.get(), "TervolinExporter: Internal error", GetSelectorName(selector),
                selector, what);
}

}  // namespace
}  // namespace premiere

// No exception crosses this C entry point. The message of a std::exception, or "unknown exception"
// for anything else, goes to the fatal report, and the host receives exportReturn_Fatal.
extern "C" TERVOLIN_EXPORTED std::int32_t xSDKExport(std::int32_t selector,
                                                     premiere::StandardParms* parms, void* param1,
                                                     void* /*param2*/) {
    try {
        return premiere::dispatch(selector, parms, param1);
    } catch (const std::exception& error) {
        premiere::fatal(selector, error.what());
    } catch (...) {
        premiere::fatal(selector, "unknown exception");
    }
    return premiere::exportReturn_Fatal;
}
