// The process-wide library object and the codec instances it hands out by
// handle. Every per-handle export finds its instance through
// CodecLibrary::Acquire, which holds LibraryLock only for the map search, and
// then runs under the instance's own lock.
#pragma once

#include <tervolin.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/tervolin_engine.h"

enum class InstanceState : uint32_t { kIdle = 0, kCompressing = 1, kDecompressing = 2 };

struct CodecInstance {
    explicit CodecInstance(int32_t instanceHandle);

    const int32_t handle;
    std::mutex lock;
    Tervolin engine{true, true};
    Tervolin::CompressInfo info{};
    InstanceState state = InstanceState::kIdle;
    int32_t frameCount = 0;
    TimingRecord callTiming;
    std::vector<uint8_t> header;
};

// Guards the library pointer, the reference count, the last handle and the
// handle map. Created on first use and never destroyed, so that exports
// called during static destruction still find it.
std::recursive_mutex& LibraryLock();

class CodecLibrary {
public:
    // The library in force, or null; call with LibraryLock held.
    static CodecLibrary* Current();

    // tervolin_library_init / _ref_count / _close, under LibraryLock.
    static void AddReference();
    static int32_t ReferenceCount();
    static void DropReference();

    // Creates an idle instance with the next handle. Throws std::bad_alloc.
    int32_t AddInstance();
    // The instance, shared with the caller for the length of its call, so
    // that a close while the call runs does not free what it uses.
    std::shared_ptr<CodecInstance> FindInstance(int32_t handle) const;
    bool RemoveInstance(int32_t handle);

private:
    int32_t refCount = 1;
    int32_t lastHandle = 0;
    std::map<int32_t, std::shared_ptr<CodecInstance>> instances;
};

// The handle lookup of every per-handle export: -2 without a library, -4 for
// a handle that is not open; otherwise runs body(instance) under the
// instance's lock and returns its result. No exception leaves: an allocation
// failure inside body gives TERVOLIN_ERROR.
template <typename Body>
TervolinResult WithInstance(int32_t handle, Body&& body) noexcept {
    std::shared_ptr<CodecInstance> instance;
    {
        std::lock_guard<std::recursive_mutex> libraryLock(LibraryLock());
        CodecLibrary* library = CodecLibrary::Current();
        if (!library) return TERVOLIN_LIBRARY_NOT_INITIALIZED;
        instance = library->FindInstance(handle);
        if (!instance) return TERVOLIN_INVALID_HANDLE;
    }
    try {
        std::lock_guard<std::mutex> instanceLock(instance->lock);
        return body(*instance);
    } catch (...) {
        return TERVOLIN_ERROR;
    }
}
