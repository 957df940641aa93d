#pragma once
// A host suite acquired by name and version on first use and released on
// demand (and at the latest when the holder goes).
//
// Thread-safe: the asynchronous importer asks one holder for its suite from
// several threads at once. The suite is acquired once and published once;
// every caller gets the same record.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/suites.h"

namespace premiere {

class SuiteHolder {
public:
    // `basicSuite` is not owned and must outlive the holder (null: the host
    // gives no suite); `name` is a static text.
    SuiteHolder(const BasicSuite* basicSuite, const char* name, std::int32_t version);
    ~SuiteHolder();
    SuiteHolder(const SuiteHolder&) = delete;
    SuiteHolder& operator=(const SuiteHolder&) = delete;

    // The suite record, acquired first when the holder has none. Throws
    // std::runtime_error "Could not acquire suite: '<name>', ver: <version>"
    // when the host gives none (whatever result it returns).
    const void* get();
    // Gives an acquired suite back; does nothing when none is held.
    void release() noexcept;

    const char* name() const { return name_; }
    std::int32_t version() const { return version_; }

private:
    const BasicSuite* basicSuite_;
    const char* name_;
    std::int32_t version_;
    std::mutex mutex_;
    std::atomic<const void*> suite_{nullptr};
};

// A holder for one of the suite records of host/suites.h.
template <class Suite>
class HostSuite : public SuiteHolder {
public:
    explicit HostSuite(const BasicSuite* basicSuite)
        : SuiteHolder(basicSuite, Suite::kName, Suite::kVersion) {}
    const Suite* get() { return static_cast<const Suite*>(SuiteHolder::get()); }
};

}  // namespace premiere
