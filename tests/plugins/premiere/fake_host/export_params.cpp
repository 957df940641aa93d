// The fake host's Export Param Suite: the parameters, groups and lists the
// exporter declares, as the host keeps them, and the tests' view of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/host_services.h"

namespace fake_host {

using detail::host;
using detail::kHostError;
using detail::terminatedText;
using premiere::HostResult;

// The suite's functions: each finds the current host and works under its
// lock.
struct ParamTrampolines {
    // Only multi-group 0 holds parameters, so any other index finds nothing; the lookup never
    // inserts.
    static FakeHost::Param* param(FakeHost& h, std::int32_t multiGroupIndex,
                                  const char* identifier) {
        const auto found = h.params_.find(identifier);
        return multiGroupIndex == 0 && found != h.params_.end() ? &found->second : nullptr;
    }

    // Also serves values a test preset with setParamValue before any declaration; an unknown
    // identifier gives kHostError.
    static HostResult getParamValue(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                    const char* identifier, premiere::ExportParamValues* values) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        FakeHost::Param* found = param(h, multiGroupIndex, identifier);
        if (found == nullptr) return kHostError;
        *values = found->values;
        return premiere::kHostOk;
    }

    static HostResult changeParam(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                  const char* identifier,
                                  const premiere::ExportParamValues* values) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        FakeHost::Param* found = param(h, multiGroupIndex, identifier);
        if (found == nullptr) return kHostError;
        found->values = *values;
        // Counts every successful change, so a test can see how often the exporter rewrote a
        // value.
        ++found->changes;
        return premiere::kHostOk;
    }

    static HostResult addListEntry(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                   const char* identifier, const premiere::ParamValue* value,
                                   const char16_t* text) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        FakeHost::Param* found = param(h, multiGroupIndex, identifier);
        if (found == nullptr) return kHostError;
        // `list` keeps the integer value with its text and `listValues` keeps the whole
        // ParamValue; clearList empties both together.
        found->list.emplace_back(value->intValue, terminatedText(text));
        found->listValues.push_back(*value);
        return premiere::kHostOk;
    }

    static HostResult clearList(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                const char* identifier) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        FakeHost::Param* found = param(h, multiGroupIndex, identifier);
        if (found == nullptr) return kHostError;
        found->list.clear();
        found->listValues.clear();
        return premiere::kHostOk;
    }

    static HostResult setParamsVersion(std::uint32_t /*pluginID*/, std::int32_t version) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        // Only stored; tests read it back through paramsVersion().
        h.paramsVersion_ = version;
        return premiere::kHostOk;
    }

    static HostResult addMultiGroup(std::uint32_t /*pluginID*/, std::int32_t* multiGroupIndex) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        *multiGroupIndex = h.multiGroups_++;
        return premiere::kHostOk;
    }

    // A linear search over the added groups; the top group is not in this list.
    static bool groupExists(const FakeHost& h, const std::string& identifier) {
        for (const FakeHost::Group& group : h.groups_) {
            if (group.identifier == identifier) return true;
        }
        return false;
    }

    // The three trailing integers are ignored.
    static HostResult addParamGroup(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                    const char* parentGroup, const char* newGroup,
                                    const char16_t* name, std::int32_t, std::int32_t,
                                    std::int32_t) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        const std::string parent = parentGroup;
        // A group must be new, belong to multi-group 0, and sit under either the top group or a
        // group already added.
        if (multiGroupIndex != 0 || (parent != FakeHost::kTopGroup && !groupExists(h, parent)) ||
            groupExists(h, newGroup)) {
            ADD_FAILURE() << "group " << newGroup << " under " << parent;
            return kHostError;
        }
        h.groups_.push_back({newGroup, parent, terminatedText(name)});
        return premiere::kHostOk;
    }

    static HostResult addParam(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                               const char* parentGroup, const premiere::ExportParamRecord* record) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        // The identifier is a fixed-size array that may fill completely; searching only within its
        // bounds keeps the read inside the array when no terminator is found.
        const char* end =
            std::find(std::begin(record->identifier), std::end(record->identifier), '\0');
        const std::string identifier(record->identifier, end);
        // operator[] creates the entry if it is absent, so a parameter a test preset with
        // setParamValue is found here together with its value.
        FakeHost::Param& param = h.params_[identifier];
        // Rejects a second declaration and any parent that is not an added group; unlike
        // addParamGroup, the top group alone is not a valid parent here.
        if (multiGroupIndex != 0 || !groupExists(h, parentGroup) || param.declared) {
            ADD_FAILURE() << "parameter " << identifier << " in " << parentGroup;
            return kHostError;
        }
        // A value a preset holds already wins over the default.
        const bool preset = param.values.structVersion != 0;
        const premiere::ParamValue presetValue = param.values.value;
        // Everything in the record's values comes from the declaration; only the value itself is
        // carried over from a preset.
        param.values = record->values;
        if (preset) param.values.value = presetValue;
        param.declared = true;
        param.type = record->type;
        param.flags = record->flags;
        param.group = parentGroup;
        // Kept in declaration order for declaredParams().
        h.declaredParams_.push_back(identifier);
        return premiere::kHostOk;
    }

    // Names a group or a parameter; `description` selects the other text.
    static HostResult setText(std::int32_t multiGroupIndex, const char* identifier,
                              const char16_t* text, bool description) {
        FakeHost& h = host();
        std::lock_guard<std::mutex> lock(h.mutex_);
        FakeHost::Param* found = param(h, multiGroupIndex, identifier);
        // An entry that exists only because of a preset, with no declaration, is not named.
        if (found != nullptr && found->declared) {
            (description ? found->description : found->name) = terminatedText(text);
            return premiere::kHostOk;
        }
        for (FakeHost::Group& group : h.groups_) {
            if (!description && multiGroupIndex == 0 && group.identifier == identifier) {
                group.name = terminatedText(text);
                return premiere::kHostOk;
            }
        }
        ADD_FAILURE() << "no parameter or group to name: " << identifier;
        return kHostError;
    }

    static HostResult setParamName(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                   const char* identifier, const char16_t* name) {
        return setText(multiGroupIndex, identifier, name, false);
    }

    static HostResult setParamDescription(std::uint32_t /*pluginID*/, std::int32_t multiGroupIndex,
                                          const char* identifier, const char16_t* description) {
        return setText(multiGroupIndex, identifier, description, true);
    }
};

namespace {

premiere::ExportParamSuite makeSuite() {
    // Value-initialised, so members not set below are null; reserved slots point at unservedSlot,
    // so calling one fails the test instead of calling through null.
    premiere::ExportParamSuite suite{};
    suite.reserved1 = detail::unservedSlot;
    for (premiere::ReservedSlot& slot : suite.reserved7)
        slot = detail::unservedSlot;
    for (premiere::ReservedSlot& slot : suite.reserved12)
        slot = detail::unservedSlot;
    suite.setParamsVersion = ParamTrampolines::setParamsVersion;
    suite.addMultiGroup = ParamTrampolines::addMultiGroup;
    suite.addParam = ParamTrampolines::addParam;
    suite.addParamGroup = ParamTrampolines::addParamGroup;
    suite.setParamName = ParamTrampolines::setParamName;
    suite.setParamDescription = ParamTrampolines::setParamDescription;
    suite.changeParam = ParamTrampolines::changeParam;
    suite.getParamValue = ParamTrampolines::getParamValue;
    suite.addListEntry = ParamTrampolines::addListEntry;
    suite.clearList = ParamTrampolines::clearList;
    return suite;
}

}  // namespace

const premiere::ExportParamSuite& detail::exportParamSuite() {
    // Built once on first use; the fake host registers it through this reference.
    static const premiere::ExportParamSuite suite = makeSuite();
    return suite;
}

// May run before the exporter declares the parameter; addParam then keeps this value over the
// declared default.
void FakeHost::setParamValue(const std::string& identifier, premiere::ParamValue value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Param& param = params_[identifier];
    param.values.structVersion = 1;
    param.values.value = value;
}

// Returns a copy, or a default Param for an unknown identifier; the export loop reads frame size
// and frame duration this way.
FakeHost::Param FakeHost::param(const std::string& identifier) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = params_.find(identifier);
    return found != params_.end() ? found->second : Param{};
}

// This getter and the ones below copy under the lock, so tests can read while a plug-in thread
// calls in.
std::vector<std::string> FakeHost::declaredParams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return declaredParams_;
}

std::vector<FakeHost::Group> FakeHost::groups() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return groups_;
}

std::int32_t FakeHost::paramsVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paramsVersion_;
}

int FakeHost::multiGroups() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return multiGroups_;
}

}  // namespace fake_host
