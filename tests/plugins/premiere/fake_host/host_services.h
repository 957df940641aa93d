#pragma once
// What the fake host's files share: the host that the suites' functions
// work on, and the pieces every suite uses alike. Not for tests.

#include <string>

#include "fake_host/fake_host.h"
#include "host/suites.h"

namespace fake_host::detail {

// Any non-zero result is a failure to the plug-ins; this one stands out.
constexpr premiere::HostResult kHostError = -1;

// The host alive now; with none, the test fails and the process ends.
FakeHost& host();

// Every slot the fake does not serve: it fails the test.
void unservedSlot();

std::u16string terminatedText(const char16_t* text);

// The Export Param Suite, over the host's parameters (export_params.cpp).
const premiere::ExportParamSuite& exportParamSuite();

}  // namespace fake_host::detail
