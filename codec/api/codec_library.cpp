#include "api/codec_library.h"

#include <new>

#include "engine/profile_timing.h"

namespace {

CodecLibrary* g_library = nullptr;  // guarded by LibraryLock

}  // namespace

std::recursive_mutex& LibraryLock() {
    // Deliberately leaked: see the declaration.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

CodecInstance::CodecInstance(int32_t instanceHandle) : handle(instanceHandle) {
    ResetTimingRecord(callTiming);
    callTiming.disabled = false;
}

CodecLibrary* CodecLibrary::Current() {
    return g_library;
}

void CodecLibrary::AddReference() {
    if (g_library) {
        ++g_library->refCount;
    } else {
        g_library = new CodecLibrary;
    }
}

int32_t CodecLibrary::ReferenceCount() {
    return g_library ? g_library->refCount : 0;
}

void CodecLibrary::DropReference() {
    if (!g_library) return;
    if (--g_library->refCount > 0) return;
    // Instances are destroyed in handle order; one in use by a running call
    // lives on until that call returns.
    for (auto& entry : g_library->instances)
        entry.second.reset();
    delete g_library;
    g_library = nullptr;
}

int32_t CodecLibrary::AddInstance() {
    const int32_t handle = lastHandle + 1;
    auto instance = std::make_shared<CodecInstance>(handle);
    instances.emplace(handle, std::move(instance));
    lastHandle = handle;
    return handle;
}

std::shared_ptr<CodecInstance> CodecLibrary::FindInstance(int32_t handle) const {
    auto it = instances.find(handle);
    return it == instances.end() ? nullptr : it->second;
}

bool CodecLibrary::RemoveInstance(int32_t handle) {
    return instances.erase(handle) != 0;
}

extern "C" {

TERVOLIN_API int32_t tervolin_library_init(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    try {
        CodecLibrary::AddReference();
    } catch (const std::bad_alloc&) {
        // Nothing to report through this call's fixed result; the next
        // tervolin_open answers -2.
    }
    return 0;
}

TERVOLIN_API int32_t tervolin_library_ref_count(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    return CodecLibrary::ReferenceCount();
}

TERVOLIN_API void tervolin_library_close(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    CodecLibrary::DropReference();
}

TERVOLIN_API TervolinResult tervolin_open(int32_t* handle) {
    if (!handle) return TERVOLIN_INVALID_ARGUMENT;
    *handle = 0;
    std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    CodecLibrary* library = CodecLibrary::Current();
    if (!library) return TERVOLIN_LIBRARY_NOT_INITIALIZED;
    try {
        *handle = library->AddInstance();
    } catch (...) {
        return TERVOLIN_ERROR;
    }
    return TERVOLIN_OK;
}

TERVOLIN_API TervolinResult tervolin_close(int32_t handle) {
    std::shared_ptr<CodecInstance> closing;
    {
        std::lock_guard<std::recursive_mutex> lock(LibraryLock());
        CodecLibrary* library = CodecLibrary::Current();
        if (!library) return TERVOLIN_LIBRARY_NOT_INITIALIZED;
        closing = library->FindInstance(handle);
        if (!closing) return TERVOLIN_INVALID_HANDLE;
        library->RemoveInstance(handle);
    }
    // The engine (and its worker threads) is destroyed here, outside
    // LibraryLock, unless a call on the handle still runs.
    return TERVOLIN_OK;
}

}  // extern "C"
