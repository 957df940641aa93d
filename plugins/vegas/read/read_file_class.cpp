/*
 * Implements the read file class. The probes first check an optional header's signature, then run
 * the full probe on a borrowed handle and put its position back. ProbeName opens the path itself
 * and goes through that same handle probe. OpenReadFile builds a file object through
 * CreateReadFile, sets its path and, when asked, opens it. On any failure it releases the object
 * and gives the caller null. CreateReadFile hands the object out through QueryInterface under the
 * read file IID.
 */
#include "read/read_file_class.h"

#include <cstring>
#include <exception>

#include "fileio/win_file.h"
#include "host/file_io_ids.h"
#include "module_tables.h"
#include "read/read_file.h"
#include "read/video_probe.h"
#include "render/render_file_class.h"

namespace vegas {

CReadFileClass::CReadFileClass()
    : FileClassBase(kReadFileClassReportedId, u"Tervolin Lossless Video Codec Reader") {}

HRESULT CReadFileClass::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidReadFileClass);
}

HRESULT CReadFileClass::CreateRenderClass(void** result) {
    return createSibling<CRenderFileClass>(kIidRenderFileClass, result);
}

HRESULT CReadFileClass::ProbeHandle(platform::FileHandle handle, const std::uint8_t* header,
                                    std::int32_t headerCount) {
    // The signature check runs only for a header of at least 12 bytes: bytes 0–3 must read RIFF
    // and bytes 8–11 AVI. A null or shorter header goes straight to the full probe.
    if (header != nullptr && headerCount >= 12 &&
        (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "AVI ", 4) != 0)) {
        return E_FAIL;  // "File doesn't look like an AVI"
    }
    fileio::WinFile file(fileio::WinFile::Borrowed{handle});
    // The position is saved before anything moves the handle, so it is restored whether the probe
    // passes or throws. A failed seek to 0 returns before the handle has moved.
    const std::int64_t position = file.tell();
    if (!file.seek(0)) return E_FAIL;
    HRESULT result = S_OK;
    try {
        // Any std::exception from the probe means the plug-in cannot decode the file, and the
        // answer is E_FAIL.
        probeFile(file, builtModuleTables().formatTables());
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    file.seek(position);
    return result;
}

HRESULT CReadFileClass::ProbeName(const char16_t* path) {
    if (path == nullptr) return E_FAIL;
    try {
        fileio::WinFile file;
        // The path is opened for reading with read sharing. The handle probe then gets no header,
        // so only the full probe decides.
        if (!file.open(std::u16string(path), fileio::kOpenRead | fileio::kOpenShareRead)) {
            return E_FAIL;
        }
        return ProbeHandle(file.handle(), nullptr, 0);
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CReadFileClass::OpenReadFile(void** result, void* /*unused1*/, void* /*unused2*/,
                                     const char16_t* path, std::uint32_t flags) {
    const HRESULT created = CreateReadFile(result);
    if (created != S_OK) return created;
    auto* file = static_cast<ISfReadFile*>(*result);
    HRESULT opened = file->SetPath(path);
    // The file is opened only when bit 0 of flags is set; otherwise the object comes back with
    // just its path.
    if (opened == S_OK && (flags & 1) != 0) opened = file->Open();
    // A failed SetPath or Open releases the new object and clears the result, so the caller never
    // receives a half-set-up object.
    if (opened != S_OK) {
        file->Release();
        *result = nullptr;
    }
    return opened;
}

HRESULT CReadFileClass::CreateReadFile(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    // A nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception
    // crossing the interface.
    auto* file = new (std::nothrow) CReadFile(this);
    if (file == nullptr) return E_OUTOFMEMORY;
    return file->QueryInterface(kIidReadFile, result);
}

}  // namespace vegas
