#include "read/read_file_class.h"

#include <cstring>
#include <exception>

#include "fileio/win_file.h"
#include "host/file_io_ids.h"
#include "module_tables.h"
#include "platform/message_box.h"
#include "plugin_info.h"
#include "read/read_file.h"
#include "read/video_probe.h"

namespace vegas {
namespace {

template <class T>
HRESULT store(T* output, const T& value) {
    if (output == nullptr) return E_INVALIDARG;
    *output = value;
    return S_OK;
}

}  // namespace

CReadFileClass::~CReadFileClass() {
    if (host_ != nullptr) host_->Release();
}

HRESULT CReadFileClass::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidReadFileClass);
}

HRESULT CReadFileClass::SetHostValue(std::int32_t value) {
    hostValue_.store(value);
    return S_OK;
}

HRESULT CReadFileClass::GetHostValue(std::int32_t* value) {
    return store(value, hostValue_.load());
}

HRESULT CReadFileClass::SetHostObject(IUnknown* host) {
    if (host == host_) return S_OK;
    if (host != nullptr) host->AddRef();
    if (host_ != nullptr) host_->Release();
    host_ = host;
    return S_OK;
}

HRESULT CReadFileClass::QueryHostObject(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    // The host stores its object first; without one there is nothing to ask.
    if (host_ == nullptr) {
        *result = nullptr;
        return E_UNEXPECTED;
    }
    return host_->QueryInterface(kIidReadClassHostQuery, result);
}

HRESULT CReadFileClass::GetReportedClassId(CLSID* classId) {
    return store(classId, kReadFileClassReportedId);
}

HRESULT CReadFileClass::GetValue8(std::int32_t* value) {
    return store(value, std::int32_t{3});
}

HRESULT CReadFileClass::GetValue9(std::int32_t* value) {
    return store(value, std::int32_t{0});
}

HRESULT CReadFileClass::CreateRenderClass(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    return E_NOTIMPL;
}

HRESULT CReadFileClass::GetInfoStrings(const std::int32_t* ids, std::int32_t count, BSTR* strings) {
    return getInfoStrings(ids, count, strings);
}

HRESULT CReadFileClass::ProbeHandle(platform::FileHandle handle, const std::uint8_t* header,
                                    std::int32_t headerCount) {
    if (header != nullptr && headerCount >= 12 &&
        (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "AVI ", 4) != 0)) {
        return E_FAIL;  // "File doesn't look like an AVI"
    }
    fileio::WinFile file(fileio::WinFile::Borrowed{handle});
    const std::int64_t position = file.tell();
    if (!file.seek(0)) return E_FAIL;
    HRESULT result = S_OK;
    try {
        ModuleTables& tables = moduleTables();
        tables.ensureBuilt();
        probeFile(file, tables.formatTables());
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
    if (opened == S_OK && (flags & 1) != 0) opened = file->Open();
    if (opened != S_OK) {
        file->Release();
        *result = nullptr;
    }
    return opened;
}

HRESULT CReadFileClass::About(void* ownerWindow) {
    try {
        platform::showMessageBox(ownerWindow, u"Tervolin Lossless Video Codec Reader", u"About");
    } catch (const std::exception&) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CReadFileClass::CreateReadFile(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    auto* file = new (std::nothrow) CReadFile(this);
    if (file == nullptr) return E_OUTOFMEMORY;
    return file->QueryInterface(kIidReadFile, result);
}

}  // namespace vegas
