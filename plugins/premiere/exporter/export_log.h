#pragma once
// The lines of one export. Every line goes to the exporter's plug-in log
// (when that is on) and, when the user asked for it, to a text file beside
// the output, named like it with ".log" appended:
//
//   <header: six blocks describing the export, each ended by an empty line>
//   <the export's lines, without the plug-in log's time and thread prefix>
//
// Nothing about the per-export file is ever reported: a missing path, a
// failed open or a failed write only means fewer lines in it, and the
// export's result never depends on it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/exporter_records.h"
#include "host/suites.h"

namespace premiere {

// What the export job knows when the header is written; the header reads
// the source's properties itself.
struct ExportLogHeader {
    // General: the export record and the host's clock.
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::int32_t maximumRenderQuality = 0;
    std::int64_t exportDuration = 0;
    std::int64_t ticksPerSecond = 0;
    // Video, as chosen in the parameters.
    bool exportVideo = false;
    std::int64_t ticksPerFrame = 0;
    std::int64_t numFrames = 0;
    std::vector<PrPixelFormat> renderPixelFormats;
    std::int32_t colorSpace = 0;
    std::int32_t subType = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fieldType = 0;
    std::int32_t aspectNumerator = 0;
    std::int32_t aspectDenominator = 0;
    // Audio, as chosen in the parameters.
    bool exportAudio = false;
    std::int64_t ticksPerSample = 0;
    std::int64_t numSampleFrames = 0;
    double sampleRate = 0;
    std::int32_t channelType = 0;
    std::int32_t channelCount = 0;
    std::int32_t sampleType = 0;
};

class ExportLog {
public:
    ExportLog();
    // Closes the per-export file.
    ~ExportLog();
    ExportLog(const ExportLog&) = delete;
    ExportLog& operator=(const ExportLog&) = delete;

    // Appends to the line being composed; the per-export file gets the text
    // at once (no line end).
    void piece(const std::string& text);
    // Ends the line being composed with `text`: the whole line goes to the
    // plug-in log as one line, the per-export file gets `text` and a line
    // feed.
    void line(const std::string& text);
    // A line is being composed (pieces without their line).
    bool hasPending() const;

    // Opens "<the output's platform path>.log" for writing, truncated. A
    // failed path query, an implausible path length or a failed open leaves
    // the log without a file.
    void open(const ExportFileSuite& files, ExportFileObject file);
    bool isOpen() const;

    // The six header blocks, to the per-export file only and in one write;
    // nothing (and no property read) when the file is not open. Reads the
    // source through Export Info and frees the host blocks it receives
    // (session path, timecode, pixel formats) through the Memory Manager
    // Suite. A property the host does not give reads as 0, empty or null.
    void writeHeader(const ExportLogHeader& header, const ExportInfoSuite& info,
                     const MemoryManagerSuite& memory, std::uint32_t exporterPluginID);

    // Closes the per-export file; later lines reach the plug-in log only.
    void close();

private:
    void writeToFile(const std::string& text);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string pending_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace premiere
