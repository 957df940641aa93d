#pragma once
// A fake Premiere Pro host for the plug-ins' tests: the basic suite with a
// registry of suites by name and version, and the suites the plug-ins call,
// each behaving as the host does and recording what the tests check.
//
// One FakeHost at a time is the process's host (the suites' functions reach
// it through a global, as host functions carry no context). Every function
// is thread-safe. A call through a slot the fake does not serve, a frame
// disposed of twice, a suite released more often than acquired, and frames,
// host blocks or suites still held when the host goes fail the running test.
//
// Audio scaling, exact and documented so that audio round-trips bit for bit:
//   float -> N-bit integer: round half to even of f * 2^(N-1), clamped to
//   [-2^(N-1), 2^(N-1) - 1]; integer -> float: v / 2^(N-1). Integers of up
//   to 24 bits survive int -> float -> int unchanged; floats survive
//   float -> int -> float when f * 2^(N-1) is an integer in range.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/exporter_records.h"
#include "host/standard_parms.h"
#include "host/suites.h"

// The fake host's frame behind a PPixHandle.
struct premiere::PPixRecord {
    premiere::PrPixelFormat format;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::vector<char> pixels;  // empty once disposed of
    bool live;
};

namespace fake_host {

// The exporter's output as the fake host keeps it: in memory.
struct ExportFile {
    std::vector<char> bytes;
    std::int64_t position = 0;
    int opens = 0;
    int closes = 0;
    // Failure injection: every seek fails; open answers `openResult`; a
    // write that would take the file past `writeLimit` bytes (when not
    // negative) fails and writes nothing.
    bool failSeek = false;
    premiere::HostResult openResult = 0;
    std::int64_t writeLimit = -1;
};

struct ErrorEvent {
    std::uint32_t type;
    std::u16string title;
    std::u16string text;
};

class FakeHost {
public:
    // Divided by the usual frame rates, the 1001-based ones and the usual
    // audio sample rates.
    static constexpr std::int64_t kTicksPerSecond = 254016000000;

    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    premiere::BasicSuite* basicSuite() { return &basicSuite_; }
    premiere::StandardParms* standardParms() { return &standardParms_; }

    // Acquisitions of that suite fail from now on (the pointer stays null,
    // the result is an error).
    void withhold(const std::string& name, std::int32_t version);
    int acquisitions(const std::string& name, std::int32_t version) const;
    int releases(const std::string& name, std::int32_t version) const;
    // Names of the suites released, in the order of their releases.
    std::vector<std::string> releaseOrder() const;

    std::vector<ErrorEvent> errorEvents() const;

    // Image Processing: pixel formats are top-left unless set otherwise;
    // the 8- and 16-bit RGB formats start bottom-up, as on the host.
    void setTopLeft(premiere::PrPixelFormat format, bool topLeft);
    // Calls of any Image Processing function.
    int imageProcessingCalls() const;

    // Frames: created through PPix Creator, disposed of through PPix.
    int framesCreated() const;
    int framesDisposed() const;
    // From now on a new frame takes the pixel memory of a disposed one of
    // the same size, stale pixels and all, as the host's frame cache hands
    // memory out again. Off by default: a fresh allocation per frame lets the
    // sanitizers catch a plug-in writing into a frame it has disposed of.
    void recycleFrameMemory();
    // Bytes each frame row holds past its pixels rounded up to 16: 32 unless
    // set otherwise, so that a plug-in assuming rows of the pixels' size
    // fails. A host whose rows are the pixels' size rounded up, as real
    // hosts give a 1080p frame, takes 0.
    void setRowPadding(std::int32_t bytes);

    // The output file object the host hands the exporter, and its state.
    static constexpr premiere::ExportFileObject kExportFileObject = 7;
    ExportFile exportFile() const;
    void setExportFileSeekFailing(bool failing);
    void setExportFileOpenResult(premiere::HostResult result);
    void setExportFileWriteLimit(std::int64_t bytes);

    // Frames the host renders itself (its export loop): made and disposed of
    // as the plug-ins' frames are, and counted with them. Null for a format
    // the fake cannot make.
    premiere::PPixHandle makeFrame(premiere::PrPixelFormat format, std::int32_t width,
                                   std::int32_t height);
    void disposeFrame(premiere::PPixHandle frame);
    bool isTopLeft(premiere::PrPixelFormat format) const;
    // Bytes of one row of `width` pixels without padding; 0 for a format the
    // fake cannot make.
    static std::int32_t packedRowBytes(premiere::PrPixelFormat format, std::int32_t width);

    // Export parameters, by identifier, as the host keeps them (a preset
    // sets them; the exporter declares, reads and changes them, and sets
    // their lists, names and descriptions). The fake serves multi-group 0;
    // a parameter goes only into a group that exists, a group only under
    // the top group or one that exists, and names only what exists.
    static constexpr const char* kTopGroup = "ADBETopParamGroup";
    struct Param {
        premiere::ExportParamValues values{};
        // Each entry's int value with its text; `listValues` holds the full
        // values (ticks, ratios, rates) in the same order.
        std::vector<std::pair<std::int32_t, std::u16string>> list;
        std::vector<premiere::ParamValue> listValues;
        int changes = 0;
        // Set when the exporter adds the parameter.
        bool declared = false;
        std::int32_t type = 0;
        std::int32_t flags = 0;
        std::string group;
        std::u16string name;
        std::u16string description;
    };
    struct Group {
        std::string identifier;
        std::string parent;
        std::u16string name;
    };
    // Sets the value (a preset), keeping a declared parameter's record.
    void setParamValue(const std::string& identifier, premiere::ParamValue value);
    Param param(const std::string& identifier) const;
    // Declared parameters and created groups, in the order they were added.
    std::vector<std::string> declaredParams() const;
    std::vector<Group> groups() const;
    std::int32_t paramsVersion() const;
    int multiGroups() const;

    // The export's source: properties by key; a key not set is answered
    // with an error.
    void setSourceProperty(std::int32_t key, premiere::SourcePropertyValue value);
    int sourcePropertyReads() const;
    // A pointer property the host hands out anew at each read: a block of
    // `size` bytes of host memory that `fill` writes (the reader frees it
    // through the Memory Manager Suite). setSourceProperty of the key
    // replaces it.
    void setSourceBlock(std::int32_t key, std::size_t size, std::function<void(char*)> fill);

    // The output's platform path as the Export File Suite gives it. With a
    // null buffer the query answers the length: the text's, or
    // `reportedLength` when set. With a buffer it writes that many units of
    // the text (fewer when the text is shorter) and no terminator. With no
    // text set, or a query made to fail, the query fails.
    struct PlatformPath {
        std::u16string text;
        std::optional<std::int32_t> reportedLength;
        bool failLength = false;
        bool failText = false;
    };
    void setExportFilePath(PlatformPath path);

    // Host memory: blocks the plug-ins allocate through the standard
    // parameters' memory functions (freed by the test, as the host frees
    // them) and blocks the host hands out (freed by the plug-in through the
    // Memory Manager Suite).
    char* handOutBlock(std::size_t size);
    void freeBlock(void* block);
    std::size_t liveBlocks() const;

private:
    friend struct Trampolines;
    friend struct ParamTrampolines;

    char* handOutBlockLocked(std::size_t size);

    mutable std::mutex mutex_;
    premiere::BasicSuite basicSuite_;
    premiere::HostUtilityFunctions utility_{};
    premiere::HostMemoryFunctions memory_{};
    premiere::HostFunctionTables functions_{};
    premiere::StandardParms standardParms_{};
    std::map<std::pair<std::string, std::int32_t>, const void*> suites_;
    std::set<std::pair<std::string, std::int32_t>> withheld_;
    std::map<std::pair<std::string, std::int32_t>, int> acquisitions_;
    std::map<std::pair<std::string, std::int32_t>, int> releases_;
    std::vector<std::string> releaseOrder_;
    std::vector<ErrorEvent> errorEvents_;
    std::set<premiere::PrPixelFormat> bottomUp_;
    int imageProcessingCalls_ = 0;
    // Disposed frames stay listed (without pixels), so that a second
    // disposal is recognised even when the address would be reused.
    std::map<premiere::PPixHandle, std::unique_ptr<premiere::PPixRecord>> frames_;
    int framesCreated_ = 0;
    int framesDisposed_ = 0;
    bool recycleFrameMemory_ = false;
    std::int32_t rowPadding_ = 32;
    std::vector<std::vector<char>> spareFrameMemory_;
    std::map<void*, std::unique_ptr<char[]>> blocks_;
    ExportFile exportFile_;
    std::map<std::string, Param> params_;
    std::vector<std::string> declaredParams_;
    std::vector<Group> groups_;
    std::int32_t paramsVersion_ = 0;
    int multiGroups_ = 0;
    std::map<std::int32_t, premiere::SourcePropertyValue> source_;
    int sourcePropertyReads_ = 0;
    std::map<std::int32_t, std::pair<std::size_t, std::function<void(char*)>>> sourceBlocks_;
    PlatformPath exportFilePath_;
};

}  // namespace fake_host
