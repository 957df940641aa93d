#pragma once
// What the AVI writer tests share: little-endian reads from file bytes, the
// streams of the test files, and a walk of a written file's chunks.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "riff/chunk_tree.h"

namespace avi_test {

using Bytes = std::vector<std::uint8_t>;

template <class T>
T at(const Bytes& bytes, std::uint64_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

inline std::string textAt(const Bytes& bytes, std::uint64_t offset) {
    return offset + 4 <= bytes.size()
               ? std::string(bytes.begin() + offset, bytes.begin() + offset + 4)
               : std::string();
}

enum class Audio { none, pcm16, extensible40 };

// The codec's stream header stands in as 32 extra bytes of the video format.
inline void describeStreams(AviWriter& writer, Audio audio) {
    std::uint8_t streamHeader[32];
    for (int i = 0; i < 32; ++i)
        streamHeader[i] = static_cast<std::uint8_t>(0xA0 + i);
    writer.setMainHeader(64, 48, 40000);
    writer.stream(writer.addStream(avi::kVideo))
        .setVideoFormat(64, 48, 24, riff::makeFourcc("T8RG"), 25, 1, 64 * 48 * 4, 32, streamHeader);
    if (audio == Audio::none) return;
    const std::uint32_t mask = audio == Audio::pcm16 ? 3 : 0x33;
    writer.stream(writer.addStream(avi::kAudio)).setAudioFormat(1, 2, 48000, 16, mask);
}

// The whole tree of a file, every list walked.
inline std::vector<RiffChunk> chunkTree(fileio::File& file) {
    std::vector<RiffChunk> tree;
    file.seek(0);
    const bool ok = readChunkTree(tree, file, static_cast<std::uint64_t>(file.size()), {}, {});
    if (!ok) tree.clear();
    return tree;
}

inline const RiffChunk* findChild(const RiffChunk& parent, std::uint32_t id) {
    for (const RiffChunk& child : parent.children) {
        if (child.id() == id) return &child;
    }
    return nullptr;
}

}  // namespace avi_test
