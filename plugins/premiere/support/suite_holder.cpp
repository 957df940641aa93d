/*
 * Acquires a host suite lazily and gives it back. get returns a published record without locking,
 * or acquires one under the mutex and publishes it. release and the destructor hand the record
 * back under the same mutex. After a release, a later get acquires again.
 */
#include "support/suite_holder.h"

#include <stdexcept>
#include <string>

#include "support/premiere_log.h"

namespace premiere {

SuiteHolder::SuiteHolder(const BasicSuite* basicSuite, const char* name, std::int32_t version)
    : basicSuite_(basicSuite), name_(name), version_(version) {}

SuiteHolder::~SuiteHolder() {
    release();
}

const void* SuiteHolder::get() {
    // Fast path. This acquire load pairs with the release store below, so a thread that sees the
    // pointer also sees the record the host filled in.
    if (const void* suite = suite_.load(std::memory_order_acquire)) return suite;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock because another thread may have acquired while this one waited,
    // and acquireSuite would otherwise be called twice.
    const void* suite = suite_.load(std::memory_order_relaxed);
    if (suite == nullptr) {
        // Standard parameters that lead to no basic suite give no suite.
        if (basicSuite_ != nullptr) {
            const HostResult result = basicSuite_->acquireSuite(name_, version_, &suite);
            PremiereLog::print("Acquiring suite: r: %d, v: %d, n: '%s', ptr: %p", result,
                               version_, name_, suite);
        }
        // A null basic suite and a host that leaves the pointer null both end here, whatever
        // result came back; suite_ stays null, so a later get tries again.
        if (suite == nullptr) {
            throw std::runtime_error(std::string("Could not acquire suite: '") + name_ +
                                     "', ver: " + std::to_string(version_));
        }
        suite_.store(suite, std::memory_order_release);
    }
    return suite;
}

void SuiteHolder::release() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null basic suite never publishes a record, so this return also keeps basicSuite_ from
    // being used when it is null.
    if (suite_.load(std::memory_order_relaxed) == nullptr) return;
    const HostResult result = basicSuite_->releaseSuite(name_, version_);
    suite_.store(nullptr, std::memory_order_release);
    try {
        PremiereLog::print("Releasing suite: r: %d, v: %d, n: '%s'", result, version_, name_);
    } catch (...) {
        // A line that cannot be written is lost; the release stands.
    }
}

}  // namespace premiere
