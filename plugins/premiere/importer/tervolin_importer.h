#pragma once
// The importer's object for one file the host imports: the open file, its
// parsed AVI structure and the video state of the stream the host last asked
// about. The host receives it as the file's private data at imOpenFile8 and
// passes it back with every later selector for that file, one at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "avi/avi_reader.h"
#include "fileio/win_file.h"
#include "host/importer_records.h"
#include "host/standard_parms.h"
#include "support/suite_holder.h"

namespace premiere {

class VideoInfo;
class AudioInfo;

// A byte count as the analysis text gives it: "%.2f MiB".
std::string mebibyteText(std::uint64_t bytes);

// The object's host suites, acquired together at creation (a suite the host
// does not give leaves its holder empty; using it then throws) and released
// in reverse order with the object.
struct ImporterSuites {
    explicit ImporterSuites(const BasicSuite* basicSuite);

    HostSuite<PPixCreatorSuite> ppixCreator;
    SuiteHolder ppixCache;  // acquired only
    HostSuite<PPixSuite> ppix;
    HostSuite<TimeSuite> time;
    HostSuite<ImageProcessingSuite> imageProcessing;  // acquired only
    HostSuite<AudioSuite> audio;
};

class TervolinImporter {
public:
    explicit TervolinImporter(const StandardParms* parms);
    virtual ~TervolinImporter();
    TervolinImporter(const TervolinImporter&) = delete;
    TervolinImporter& operator=(const TervolinImporter&) = delete;

    ImporterSuites& getSuites();

    // Opens the existing file for reading (access mode 0) or reading and
    // writing (1), letting other readers open it too; neither creates nor
    // truncates. False when it cannot be opened (any other mode fails); the
    // path and stream index of a previous open are then kept.
    bool openFile(std::u16string path, std::int32_t streamIndex, std::int32_t accessMode);

    // Parses the whole file and rebuilds the state for `streamIndex`: 0 is
    // the video stream with the first audio stream, n >= 1 the audio stream
    // n in file order. Results: 2 for a file that is no usable AVI or has no
    // video stream for index 0, a failure of the video state; 19 for an
    // index naming no stream (nothing described); else 18 when a stream with
    // the next index follows, 0 for the last one. An audio stream that fails
    // its checks stays as a silent substitute, except as the only audio
    // stream beside the video.
    std::int32_t parseStreams(std::int32_t streamIndex);

    // The imOpenFile8 handler: 0, or 2 when the file cannot be opened.
    static std::int32_t openFile8(const StandardParms* parms, FileReference* fileRef,
                                  FileOpenRecord* record);

    // Closes the file, and the video state's read ahead; the parsed state
    // stays (imQuietFile).
    void closeFile();
    // The imAnalysis text: the video stream, then every audio stream.
    std::string analysisText();

    // "m_filePathUtf8" and "m_streamIndex" lines.
    void logFile() const;

    std::int32_t m_importerId = 0;
    const BasicSuite* m_basicSuite = nullptr;
    std::unique_ptr<ImporterSuites> m_suites;
    fileio::WinFile m_file;
    AviReader m_aviReader;
    std::unique_ptr<VideoInfo> m_videoInfo;
    std::unique_ptr<AudioInfo> m_audioInfo;
    std::uint32_t m_audioStreamCount = 0;
    std::u16string m_filePath;
    std::string m_filePathUtf8;
    std::int32_t m_streamIndex = -1;
    std::int32_t m_accessMode = 0;
};

}  // namespace premiere
