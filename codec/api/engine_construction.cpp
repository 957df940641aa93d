// Construction and destruction of the engine.
#include <iterator>

#include "api/format_maps.h"
#include "engine/entropy/huff_coder.h"
#include "engine/tervolin_engine.h"

namespace {

constexpr const char* kProfileSectionNames[] = {
    "hufftables init comp",
    "hufftables init decomp",
    "compress finalize",
    "decorrsplit",
    "convert",
    "decorr2",
    "calc predict scores",
    "predict",
    "calc freq",
    "huffencode",
    "huffdecode",
    "unpredict",
    "undecorrjoin",
};

}  // namespace

// The configuration defaults and the processing objects are set where they
// are declared. Construction allocates only the route table's storage; the
// format maps are constant tables.
Tervolin::Tervolin(bool enable8BitRoutes, bool enableHighBitDepthRoutes)
    : enable8BitRoutes(enable8BitRoutes),
      enableHighBitDepthRoutes(enableHighBitDepthRoutes),
      maxCodeLengths(MaxCodeLengthMap()),
      counterpartFormats(CounterpartFormatMap()),
      nativeFormats(NativeFormatMap()) {
    static_assert(std::size(kProfileSectionNames) == std::tuple_size<decltype(profileSections)>());
    for (size_t i = 0; i < profileSections.size(); ++i) {
        profileSections[i].name = kProfileSectionNames[i];
    }
    workers.SetThreadCount(0);
    RebuildRoutes(colorSpace, fullRange != 0);
}

Tervolin::~Tervolin() = default;
