// Fuzz target: arbitrary bytes as an AVI file. Parses them headers-only and
// in full, asks for the streams of both types, reads the first bytes of the
// tree's header chunks through the reader and reads, bounded, the data chunks
// the lists name, as the plug-ins do. Any crash, memory error, leak or
// allocation the input cannot justify (the CI run sets a malloc limit) is a
// finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "avi/avi_reader.h"
#include "plugins/common/support/file_doubles.h"

namespace {

// Bytes read of each named chunk, and chunks read per list: enough to touch
// every offset the lists can produce without making big inputs slow.
constexpr std::uint64_t kChunkBytes = 256;
constexpr std::size_t kChunksPerList = 64;

void readTree(AviReader& reader, const std::vector<RiffChunk>& chunks, std::uint8_t* buffer) {
    for (const RiffChunk& chunk : chunks) {
        reader.readChunkData(chunk, buffer, chunk.size < kChunkBytes ? chunk.size : kChunkBytes);
        readTree(reader, chunk.children, buffer);
    }
}

void readChunks(fileio::File& file, const std::vector<AviChunkEntry>& chunks, std::uint8_t* buffer) {
    for (std::size_t i = 0; i < chunks.size() && i < kChunksPerList; ++i) {
        if (!file.seek(chunks[i].offset)) continue;
        file.read(buffer, chunks[i].size < kChunkBytes ? chunks[i].size : kChunkBytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plugin_test::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
    std::uint8_t buffer[kChunkBytes];
    AviReader reader;
    for (bool headersOnly : {true, false}) {
        file.seek(0);
        reader.parse(file, headersOnly);
        reader.findStreams(avi::kVideo);
        reader.findStreams(avi::kAudio);
        readTree(reader, reader.chunks(), buffer);
        for (const auto& stream : reader.streams()) {
            stream->formatExtraData();
            readChunks(file, stream->idx1Chunks, buffer);
            readChunks(file, stream->odmlChunks, buffer);
        }
    }
    return 0;
}
