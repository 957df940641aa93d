#pragma once
// The host's side of reading: the read class from the plug-in's factory,
// file objects opened on test files, and their streams.

#include <string>

#include "harness/plugin_module.h"
#include "host/file_io_ids.h"
#include "host/read_interfaces.h"
#include "text/utf.h"

namespace vegas_harness {

// A file class of the plug-in class id, as the host creates it.
template <class FileClass>
FileClass* createFileClass(REFIID iid) {
    void* factory = nullptr;
    if (plugin().DllGetClassObject(vegas::kPluginClassId, IID_IClassFactory, &factory) != S_OK) {
        return nullptr;
    }
    void* fileClass = nullptr;
    static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, iid, &fileClass);
    static_cast<IClassFactory*>(factory)->Release();
    return static_cast<FileClass*>(fileClass);
}

inline vegas::ISfReadFileClass* createReadClass() {
    return createFileClass<vegas::ISfReadFileClass>(vegas::kIidReadFileClass);
}

// A file object on `path`, opened through the class (slot 15); null with
// the open's result in `result` when that fails.
inline vegas::ISfReadFile* openReadFile(vegas::ISfReadFileClass* readClass, const std::string& path,
                                        HRESULT* result = nullptr) {
    void* file = nullptr;
    const std::u16string wide = text::utf8ToUtf16(path);
    const HRESULT opened = readClass->OpenReadFile(&file, nullptr, nullptr, wide.c_str(), 1);
    if (result != nullptr) *result = opened;
    return static_cast<vegas::ISfReadFile*>(file);
}

template <class Stream>
Stream* getStream(vegas::ISfReadFile* file, std::int32_t index, HRESULT* result = nullptr) {
    void* stream = nullptr;
    const HRESULT got = file->GetStream(index, &stream, nullptr);
    if (result != nullptr) *result = got;
    return static_cast<Stream*>(stream);
}

}  // namespace vegas_harness
