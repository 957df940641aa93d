#pragma once
// The host's description of a planar frame buffer.

#include <cstddef>
#include <cstdint>

namespace vegas {

#pragma pack(push, 1)
// Offsets are bytes from the buffer start; an offset of 0 means the plane is
// absent.
struct PlaneLayout {
    std::int32_t pitch0;
    std::int32_t offset1;
    std::int32_t pitch1;
    std::int32_t offset2;
    std::int32_t pitch2;
};
#pragma pack(pop)

static_assert(sizeof(PlaneLayout) == 20, "host record size");
static_assert(offsetof(PlaneLayout, offset1) == 4 && offsetof(PlaneLayout, pitch1) == 8 &&
                  offsetof(PlaneLayout, offset2) == 12 && offsetof(PlaneLayout, pitch2) == 16,
              "host record layout");

}  // namespace vegas
