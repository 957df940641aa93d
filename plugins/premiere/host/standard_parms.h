#pragma once
// The standard parameters the host passes with every selector, and the two
// tables of host functions reached through them. Both plug-ins read the same
// layout. The records are packed: the pointer at byte 12 is not aligned.
//
//   standard parameters     byte 12: host function tables
//   host function tables    byte 4: memory functions, byte 28: utility functions
//   memory functions        byte 0: allocate a block
//   utility functions       byte 56: the basic suite

#include <cstddef>
#include <cstdint>

#include "host/suites.h"

namespace premiere {

#pragma pack(push, 1)

struct HostMemoryFunctions {
    // A block of `size` bytes the host owns; null when memory runs out.
    char* (*allocate)(std::int32_t size);
};

struct HostUtilityFunctions {
    std::uint8_t reserved[56];
    BasicSuite* (*basicSuite)();
};
static_assert(offsetof(HostUtilityFunctions, basicSuite) == 56, "basic suite getter at 56");

struct HostFunctionTables {
    std::uint8_t reserved0[4];
    HostMemoryFunctions* memory;
    std::uint8_t reserved12[16];
    HostUtilityFunctions* utility;
};
static_assert(offsetof(HostFunctionTables, memory) == 4, "memory functions at 4");
static_assert(offsetof(HostFunctionTables, utility) == 28, "utility functions at 28");

struct StandardParms {
    std::uint8_t reserved[12];
    HostFunctionTables* functions;
};
static_assert(offsetof(StandardParms, functions) == 12, "function tables at 12");
static_assert(sizeof(StandardParms) == 20, "the plug-ins read nothing past the tables");

#pragma pack(pop)

// The host's basic suite, or null when the record leads to none.
inline BasicSuite* basicSuiteOf(const StandardParms* parms) {
    if (parms == nullptr || parms->functions == nullptr || parms->functions->utility == nullptr ||
        parms->functions->utility->basicSuite == nullptr) {
        return nullptr;
    }
    return parms->functions->utility->basicSuite();
}

}  // namespace premiere
