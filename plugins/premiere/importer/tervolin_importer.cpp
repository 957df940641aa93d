/*
 * Implements the per-file importer object. openFile8 creates it on first open and hands it to the
 * host as private data, and openFile records the path, stream index and access mode. parseStreams,
 * which getInfo calls, rebuilds the video and audio state from scratch for one stream index. The
 * host suites are gathered lazily by getSuites, and closeFile stops the video read ahead before
 * closing the file.
 */
#include "importer/tervolin_importer.h"

#include <cstdio>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "importer/audio_info.h"
#include "importer/video_info.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Acquires at once; a suite the host does not give is no error yet.
void acquireQuietly(SuiteHolder& holder) {
    // Exceptions from get are swallowed, so one absent suite does not stop the others from being
    // acquired.
    try {
        holder.get();
    } catch (const std::exception&) {
        // Left empty: the holder throws when the suite is used.
    }
}

}  // namespace

std::string mebibyteText(std::uint64_t bytes) {
    char text[64];
    // Example: 1572864 bytes gives "1.50 MiB".
    std::snprintf(text, sizeof text, "%.2f MiB", double(bytes) / 1024 / 1024);
    return text;
}

ImporterSuites::ImporterSuites(const BasicSuite* basicSuite)
    : ppixCreator(basicSuite),
      ppixCache(basicSuite, "Premiere PPix Cache Suite", 6),
      ppix(basicSuite),
      time(basicSuite),
      imageProcessing(basicSuite),
      audio(basicSuite) {
    // The casts give the braced list one element type, SuiteHolder*, so it forms an
    // initializer_list. The holders are acquired in the order their members are declared.
    for (SuiteHolder* holder :
         {static_cast<SuiteHolder*>(&ppixCreator), &ppixCache, static_cast<SuiteHolder*>(&ppix),
          static_cast<SuiteHolder*>(&time), static_cast<SuiteHolder*>(&imageProcessing),
          static_cast<SuiteHolder*>(&audio)}) {
        acquireQuietly(*holder);
    }
}

TervolinImporter::TervolinImporter(const StandardParms* parms) {
    PremiereLog::print("TervolinImporter::TervolinImporter()");
    m_basicSuite = basicSuiteOf(parms);
}

TervolinImporter::~TervolinImporter() {
    try {
        PremiereLog::print("TervolinImporter::~TervolinImporter()");
    } catch (...) {
        // Nothing escapes a destructor.
    }
    // The members go in reverse order: video state (its codec handle),
    // reader, file, and the suites last, each released in reverse order.
}

ImporterSuites& TervolinImporter::getSuites() {
    if (!m_suites) m_suites = std::make_unique<ImporterSuites>(m_basicSuite);
    return *m_suites;
}

void TervolinImporter::closeFile() {
    if (m_videoInfo) m_videoInfo->stopReadingAhead();
    m_file.close();
}

void TervolinImporter::logFile() const {
    PremiereLog::print("m_filePathUtf8: '%s'", m_filePathUtf8.c_str());
    PremiereLog::print("m_streamIndex:  %d", m_streamIndex);
}

bool TervolinImporter::openFile(std::u16string path, std::int32_t streamIndex,
                                std::int32_t accessMode) {
    PremiereLog::print("Open: '%s', stream: %d", toUtf8(path).c_str(), streamIndex);
    std::uint32_t flags = fileio::kOpenShareRead;
    // Access mode 0 adds read and 1 adds read and write; any other mode leaves only the share
    // flag.
    if (accessMode == 0) flags |= fileio::kOpenRead;
    if (accessMode == 1) flags |= fileio::kOpenRead | fileio::kOpenWrite;
    // The file opened may not be the one read ahead from; the old one is
    // closed either way.
    if (m_videoInfo) m_videoInfo->stopReadingAhead();
    if (!m_file.open(path, flags)) return false;
    m_filePathUtf8 = toUtf8(path);
    m_filePath = std::move(path);
    m_streamIndex = streamIndex;
    m_accessMode = accessMode;
    return true;
}

std::int32_t TervolinImporter::parseStreams(std::int32_t streamIndex) {
    // Cleared first, so a failed parse or a bad index leaves no video or audio state from an
    // earlier stream.
    m_videoInfo.reset();
    m_audioInfo.reset();
    m_audioStreamCount = 0;
    m_file.seekChecked(0);
    if (!m_aviReader.parse(m_file, false)) {
        PremiereLog::print("Failed to parse avi: %s", m_aviReader.errorText().c_str());
        return imBadFile;
    }
    const std::vector<std::size_t> audioStreams = m_aviReader.findStreams(avi::kAudio);
    m_audioStreamCount = static_cast<std::uint32_t>(audioStreams.size());

    // Index 0 always names the video stream; n >= 1 names audio stream n.
    if (streamIndex < 0 || (streamIndex > 0 && std::uint32_t(streamIndex) >= m_audioStreamCount)) {
        PremiereLog::print("Avi invalid audio stream index: %d", streamIndex);
        return imBadStreamIndex;
    }
    if (streamIndex == 0) {
        const std::vector<std::size_t> videoStreams = m_aviReader.findStreams(avi::kVideo);
        if (videoStreams.empty()) {
            PremiereLog::print("Avi has no video stream");
            return imBadFile;
        }
        auto video = std::make_unique<VideoInfo>(*this);
        // Only the first video stream is used. A failing init leaves m_videoInfo empty, and its
        // result goes to the host.
        const std::int32_t result = video->init(*m_aviReader.streams()[videoStreams[0]]);
        if (result != imNoErr) return result;
        m_videoInfo = std::move(video);
    }
    auto audio = std::make_unique<AudioInfo>(*this);
    if (m_audioStreamCount == 0) {
        PremiereLog::print("Avi has no audio stream");
    } else {
        // The stream index picks the audio stream by position, so index 0 takes the first audio
        // stream beside the video.
        audio->init(*m_aviReader.streams()[audioStreams[std::size_t(streamIndex)]]);
    }
    // Beside the video, a lone audio stream that cannot be played is left
    // out; among several it keeps its place as silence.
    if (audio->valid() || streamIndex != 0 || m_audioStreamCount > 1) {
        m_audioInfo = std::move(audio);
    }
    // Example with three audio streams: indexes 0 and 1 give 18 (3 > 1, 3 > 2) and index 2 gives
    // 0, while index 3 was already refused with 19. With no audio stream, index 0 gives 0.
    return m_audioStreamCount > std::uint32_t(streamIndex) + 1 ? imIterateStreams : imNoErr;
}

std::string TervolinImporter::analysisText() {
    if (!m_videoInfo) throw std::logic_error("m_videoInfo is NULL");
    std::ostringstream text;
    text << "\nVideo stream:\n" << m_videoInfo->describe() << "\n";
    // Each audio stream is described from a fresh AudioInfo, independent of the one kept for the
    // current stream index.
    for (std::size_t index : m_aviReader.findStreams(avi::kAudio)) {
        const AviStream& stream = *m_aviReader.streams()[index];
        AudioInfo audio(*this);
        audio.init(stream);
        text << "Audio stream " << stream.number << ":\n" << audio.describe() << "\n";
    }
    return text.str();
}

std::int32_t TervolinImporter::openFile8(const StandardParms* parms, FileReference* fileRef,
                                         FileOpenRecord* record) {
    auto* importer = static_cast<TervolinImporter*>(record->privateData);
    // Owns a newly made object until the open succeeds; on failure that object is deleted and the
    // host's private data stays null.
    std::unique_ptr<TervolinImporter> created;
    if (importer == nullptr) {
        created = std::make_unique<TervolinImporter>(parms);
        importer = created.get();
    }
    // A null path is passed on as an empty one rather than dereferenced.
    std::u16string path = record->path != nullptr ? std::u16string(record->path) : u"";
    if (!importer->openFile(std::move(path), record->streamIndex, record->accessMode)) {
        return imBadFile;
    }
    const FileReference handle = importer->m_file.handle();
    if (fileRef != nullptr) *fileRef = handle;
    record->fileRef = handle;
    record->fileType = multiCharConstant("AVIV");
    // An object the host already holds is reused; only a newly made one is handed over here.
    if (created) record->privateData = created.release();
    return imNoErr;
}

}  // namespace premiere
