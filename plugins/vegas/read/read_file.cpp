/*
 * The host's read-file object over one AVI path. SetPath stores the path. Open parses the file
 * into an AviSource, with a video stream first and then each audio stream whose setup succeeds,
 * and the text, number and format queries answer from that source. wrappers_ holds one slot per
 * stream, which GetStream fills on first request with a wrapper it opens and hands out. Reopening
 * onto a source with matching stream kinds reopens every existing wrapper on the new source.
 * Failures inside Open travel as exceptions and come back as HRESULTs.
 */
#include "read/read_file.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/file_io_ids.h"
#include "host/result_codes.h"
#include "module_tables.h"
#include "read/file_opener.h"
#include "read/read_file_class.h"
#include "text/wide_copy.h"

namespace vegas {
namespace {

// A failure of the open that carries its own result code.
class OpenFailure : public std::runtime_error {
public:
    // code is what Open returns for this failure; any other exception leaves Open's default code.
    OpenFailure(HRESULT code, const std::string& text) : std::runtime_error(text), code(code) {}
    HRESULT code;
};

// Widens byte by byte, so only ASCII text such as std::to_string output comes out right.
std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// 1 gives Mono, 2 gives Stereo, and 6 gives "6 channels".
std::u16string channelText(std::uint16_t channels) {
    if (channels == 1) return u"Mono";
    if (channels == 2) return u"Stereo";
    return ascii(std::to_string(channels)) + u" channels";
}

// A negative capacity is rejected; zero is passed on to copyWideTruncating.
HRESULT copyText(const std::u16string& text, char16_t* buffer, std::int32_t capacity) {
    if (buffer == nullptr || capacity < 0) return E_INVALIDARG;
    text::copyWideTruncating(text, buffer, static_cast<std::size_t>(capacity));
    return S_OK;
}

template <class T>
HRESULT storeNumber(void* value, std::int32_t valueSize, const T& number) {
    // A buffer smaller than T is left unwritten and reported as S_FALSE, for example valueSize 4
    // for a uint64_t total.
    if (valueSize < static_cast<std::int32_t>(sizeof(T))) return S_FALSE;
    std::memcpy(value, &number, sizeof(T));
    return S_OK;
}

}  // namespace

// Holds a reference on the class for this object's lifetime; the destructor releases it.
CReadFile::CReadFile(CReadFileClass* fileClass) : ComObject(0), fileClass_(fileClass) {
    if (fileClass_ != nullptr) fileClass_->AddRef();
}

CReadFile::~CReadFile() {
    // Wrappers go first, then the source their stream infos came from, and the class reference is
    // released last.
    wrappers_.clear();
    source_.reset();
    if (fileClass_ != nullptr) fileClass_->Release();
}

HRESULT CReadFile::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidReadFile);
}

HRESULT CReadFile::GetFileClass(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    if (fileClass_ == nullptr) return E_UNEXPECTED;
    // Returns the class through its own QueryInterface, so the caller receives its own counted
    // reference.
    return fileClass_->QueryInterface(kIidReadFileClass, result);
}

std::int32_t CReadFile::streamCount() const {
    return source_ != nullptr ? static_cast<std::int32_t>(source_->streams.size()) : 0;
}

const StreamInfo* CReadFile::streamAt(std::int32_t stream) const {
    // Also null when nothing is open, since streamCount is then 0.
    if (stream < 0 || stream >= streamCount()) return nullptr;
    return source_->streams[static_cast<std::size_t>(stream)].get();
}

// Sums every stream's average or peak rate; the result is 0 before a successful Open.
std::uint64_t CReadFile::totalBytesPerSecond(bool peak) const {
    std::uint64_t total = 0;
    if (source_ == nullptr) return 0;
    for (const auto& info : source_->streams)
        total += peak ? info->peakBytesPerSecond : info->bytesPerSecond;
    return total;
}

HRESULT CReadFile::GetFileText(char16_t* buffer, std::int32_t capacity, std::int32_t kind) {
    try {
        // Kind 1 is a fixed name, and kind 2 is the summed average rate in thousands. For example,
        // 1,234,567 bytes per second gives "1234 KBytes/second"; other kinds answer S_FALSE.
        if (kind == 1) return copyText(u"Tervolin AVI", buffer, capacity);
        if (kind == 2) {
            return copyText(
                ascii(std::to_string(totalBytesPerSecond(false) / 1000)) + u" KBytes/second",
                buffer, capacity);
        }
        return S_FALSE;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CReadFile::GetStreamText(char16_t* buffer, std::int32_t capacity, std::int32_t stream,
                                 std::int32_t kind) {
    const StreamInfo* info = streamAt(stream);
    if (info == nullptr) return E_INVALIDARG;
    try {
        // Kind 1 answers with the video codec's name for any stream index, audio included.
        if (kind == 1) return copyText(source_->video->codecInfo.name, buffer, capacity);
        if (kind == 2) {
            // For example, 48000 Hz, 16-bit, 2 channels gives "48000 Hz, 16 Bit, Stereo".
            if (info->fileFormat.kind == kStreamKindAudio) {
                const AviPcmFormat& pcm = static_cast<const AudioStreamInfo*>(info)->wave.format;
                return copyText(ascii(std::to_string(pcm.nSamplesPerSec) + " Hz, " +
                                      std::to_string(pcm.wBitsPerSample) + " Bit, ") +
                                    channelText(pcm.nChannels),
                                buffer, capacity);
            }
            // Any stream that is not audio is read as video, for example "1920x1080x24".
            const AviBitmapInfoHeader& bitmap = static_cast<const VideoStreamInfo*>(info)->bitmap;
            return copyText(
                ascii(std::to_string(bitmap.biWidth) + "x" + std::to_string(bitmap.biHeight) + "x" +
                      std::to_string(bitmap.biBitCount)),
                buffer, capacity);
        }
        // Kind 3 is answered only when the stream's rate is known; otherwise the result is
        // S_FALSE.
        if (kind == 3 && info->rateValid) {
            return copyText(ascii(std::to_string(info->bytesPerSecond) + " bytes/second"), buffer,
                            capacity);
        }
        return S_FALSE;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CReadFile::GetFileNumber(void* value, std::int32_t valueSize, std::int32_t kind) {
    // Kinds 1 and 5 store a uint64_t total, so valueSize must be at least 8.
    if (value == nullptr) return E_INVALIDARG;
    if (kind == 1) return storeNumber(value, valueSize, totalBytesPerSecond(false));
    if (kind == 5) return storeNumber(value, valueSize, totalBytesPerSecond(true));
    return S_FALSE;
}

HRESULT CReadFile::GetStreamNumber(void* value, std::int32_t valueSize, std::int32_t stream,
                                   std::int32_t kind) {
    const StreamInfo* info = streamAt(stream);
    if (info == nullptr) return E_INVALIDARG;
    // An invalid stream takes precedence over a null buffer, but both give E_INVALIDARG.
    if (value == nullptr) return E_INVALIDARG;
    // Kind 1 stores the video codec's fcc, whichever stream was asked for.
    if (kind == 1) return storeNumber(value, valueSize, source_->video->codecInfo.fcc);
    if (kind == 2) {
        // An unknown rate still writes 0 when it fits but reports S_FALSE.
        if (!info->rateValid) {
            storeNumber(value, valueSize, std::uint64_t{0});
            return S_FALSE;
        }
        return storeNumber(value, valueSize, info->bytesPerSecond);
    }
    // Kind 6 stores the video stream's rate, again regardless of the stream asked for.
    if (kind == 6) return storeNumber(value, valueSize, source_->video->rate);
    return S_FALSE;
}

HRESULT CReadFile::Clone(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    if (fileClass_ == nullptr) return E_UNEXPECTED;
    try {
        // The clone opens the same path itself and shares neither the source nor the wrappers of
        // this object.
        auto* clone = new CReadFile(fileClass_);
        // This reference is either the one handed out or the one Release drops on failure, which
        // destroys the clone.
        clone->AddRef();
        clone->path_ = path_;
        // Open's failure code is passed through unchanged.
        const HRESULT opened = clone->Open();
        if (opened != S_OK) {
            clone->Release();
            return opened;
        }
        *result = static_cast<ISfReadFile*>(clone);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CReadFile::Close() {
    // Stream counts, formats and texts still answer from the kept source after Close; only IsOpen
    // changes to S_FALSE.
    if (source_ != nullptr) source_->file.reset();
    for (const auto& wrapper : wrappers_) {
        // The wrappers stay in their slots, so a later Open can reopen them.
        if (wrapper != nullptr) wrapper->close();
    }
    open_ = false;
    return S_OK;
}

HRESULT CReadFile::IsOpen() {
    return open_ ? S_OK : S_FALSE;
}

HRESULT CReadFile::Open() {
    // The result for failures that carry no code of their own, such as a parse error.
    HRESULT failure = kErrorOpenAvi;
    try {
        auto source = std::make_unique<AviSource>();
        try {
            // Parses into a fresh source, so this object changes only after everything has
            // succeeded.
            openAvi(*source);
            // On a repeat Open, the existing wrappers are reopened on the new source before it
            // replaces the old one.
            if (source_ != nullptr) {
                reopenStreams(*source);
            } else {
                wrappers_.clear();
                // On the first Open, there is one empty slot per stream, filled later by
                // GetStream.
                wrappers_.resize(source->streams.size());
            }
        } catch (const OpenFailure& error) {
            failure = error.code;
            // Rethrown so the shared cleanup below runs with the code already kept.
            throw;
        }
        // Reached only when parsing and any reopen have succeeded; the old source is freed here.
        source_ = std::move(source);
        open_ = true;
        return S_OK;
    } catch (const std::exception&) {
        // Any failure, including a failed reopen, also discards the wrappers and the old source,
        // leaving no streams.
        wrappers_.clear();
        source_.reset();
        open_ = false;
        return failure;
    }
}

void CReadFile::openAvi(AviSource& source) {
    // A null result from the opener becomes kErrorOpenInput.
    source.file = openReadFile(path_);
    if (source.file == nullptr) throw OpenFailure(kErrorOpenInput, "File open failed");
    source.reader = std::make_shared<AviReader>();
    // Parses from the file's start, whatever its position was.
    source.file->seekChecked(0);
    if (!source.reader->parse(*source.file, false)) {
        throw std::runtime_error("Avi parse failed:\n" + source.reader->errorText());
    }
    auto video = std::make_shared<VideoStreamInfo>();
    // The video info is set up with 0 and placed first; video keeps a raw pointer to it for the
    // file-wide queries.
    video->setup(0, source.reader, builtModuleTables().formatTables());
    source.video = video.get();
    source.streams.push_back(std::move(video));
    for (const std::size_t index : source.reader->findStreams(avi::kAudio)) {
        auto audio = std::make_shared<AudioStreamInfo>();
        // An aliasing shared_ptr points at the reader's record but shares ownership of the whole
        // reader, keeping it alive.
        const std::shared_ptr<const AviStream> record(source.reader,
                                                      source.reader->streams()[index].get());
        // Audio that fails setup is dropped, so stream numbers are positions in streams. For
        // example, with two audio records where the first fails, the second becomes stream 1.
        if (audio->setup(static_cast<std::int32_t>(source.streams.size()), record)) {
            source.streams.push_back(std::move(audio));
        }
    }
}

void CReadFile::reopenStreams(const AviSource& source) {
    const auto& before = source_->streams;
    const auto& after = source.streams;
    // The new source must have the same number of streams with the same kind at each index. For
    // example, video plus audio reopened as video only throws.
    bool compatible = before.size() == after.size();
    for (std::size_t i = 0; compatible && i < before.size(); ++i)
        compatible = before[i]->fileFormat.kind == after[i]->fileFormat.kind;
    if (!compatible) throw std::runtime_error("Reopen: Incompatible file");
    for (std::size_t i = 0; i < wrappers_.size(); ++i) {
        if (wrappers_[i] == nullptr) continue;
        // Each existing wrapper is opened again with the path and the new info at its index.
        const HRESULT result = wrappers_[i]->open(path_, after[i]);
        // A failing wrapper's own HRESULT becomes Open's result.
        if (result < 0) {
            throw OpenFailure(result, "Stream[" + std::to_string(i) +
                                          "].Open() failed: " + std::to_string(result));
        }
    }
}

HRESULT CReadFile::SetPath(const char16_t* path) {
    if (path == nullptr) return E_INVALIDARG;
    try {
        // Only stores the path; nothing is read until Open.
        path_ = path;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CReadFile::GetPath(char16_t* buffer, std::int32_t capacity) {
    if (buffer == nullptr) return E_INVALIDARG;
    // The path plus its terminator must fit, so a 10-character path needs capacity 11. The path is
    // never truncated; E_FAIL is returned instead.
    if (capacity < 0 || path_.size() >= static_cast<std::size_t>(capacity)) return E_FAIL;
    std::copy(path_.begin(), path_.end(), buffer);
    buffer[path_.size()] = u'\0';
    return S_OK;
}

HRESULT CReadFile::GetDuration(std::int64_t* duration) {
    if (duration == nullptr) return E_INVALIDARG;
    // E_UNEXPECTED before a successful Open.
    if (source_ == nullptr || source_->video == nullptr) return E_UNEXPECTED;
    *duration = source_->video->duration;
    return S_OK;
}

HRESULT CReadFile::GetStreamCount(std::int32_t* count) {
    if (count == nullptr) return E_INVALIDARG;
    *count = streamCount();
    return S_OK;
}

HRESULT CReadFile::GetStreamKinds(std::int32_t* kinds) {
    if (kinds == nullptr) return E_INVALIDARG;
    *kinds = 0;
    // ORs the kind bits of every stream, so one video and two audio streams give video | audio.
    for (std::int32_t i = 0; i < streamCount(); ++i)
        *kinds |= streamAt(i)->fileFormat.kind;
    return S_OK;
}

HRESULT CReadFile::GetStreamFormats(std::int32_t first, std::int32_t count,
                                    HostStreamFormat* formats) {
    if (formats == nullptr) return E_INVALIDARG;
    // Widened to int64 so first + count cannot overflow; the whole range must lie within the
    // stream count.
    if (first < 0 || count < 0 || std::int64_t{first} + count > streamCount()) return E_UNEXPECTED;
    for (std::int32_t i = 0; i < count; ++i)
        formats[i] = streamAt(first + i)->fileFormat;
    return S_OK;
}

HRESULT CReadFile::GetStreamKind(std::int32_t stream, std::int32_t* kind, std::int32_t* index) {
    const StreamInfo* info = streamAt(stream);
    if (info == nullptr) return E_UNEXPECTED;
    if (kind == nullptr) return E_INVALIDARG;
    *kind = info->fileFormat.kind;
    // The index reported is the stream number itself.
    if (index != nullptr) *index = stream;
    return S_OK;
}

HRESULT CReadFile::MapStream(std::int32_t stream, std::int32_t value, std::int32_t* index) {
    if (streamAt(stream) == nullptr) return E_UNEXPECTED;
    // Any nonzero value maps the stream to itself.
    if (value == 0 || index == nullptr) return E_INVALIDARG;
    *index = stream;
    return S_OK;
}

HRESULT CReadFile::GetStream(std::int32_t stream, void** result, HostStreamFormat* format) {
    const StreamInfo* info = streamAt(stream);
    if (info == nullptr) return E_UNEXPECTED;
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    try {
        // The slot exists, since wrappers_ has one entry per stream whenever streamAt succeeds.
        std::unique_ptr<StreamWrapper>& slot = wrappers_[static_cast<std::size_t>(stream)];
        std::unique_ptr<StreamWrapper> created;
        StreamWrapper* wrapper = slot.get();
        // On the first request for this stream, a wrapper is created but kept local until it
        // opens.
        if (wrapper == nullptr) {
            created = info->createWrapper(this);
            wrapper = created.get();
        }
        // Every request opens the wrapper again, including one already stored.
        const HRESULT opened =
            wrapper->open(path_, source_->streams[static_cast<std::size_t>(stream)]);
        // A new wrapper that fails to open is destroyed here, and the slot stays empty.
        if (opened < 0) return opened;
        if (format != nullptr) *format = info->outputFormat;
        // Stored in the slot only after a successful open.
        if (created != nullptr) slot = std::move(created);
        // The caller receives its own reference, while the wrapper keeps holding the stream.
        wrapper->stream()->AddRef();
        *result = wrapper->stream();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

}  // namespace vegas
