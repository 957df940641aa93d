// Writes the seed corpus of decompress_fuzzer: for each of its streams, a few
// frames the library compresses (natural-looking, flat and noisy content),
// each prefixed with the stream's index byte. Run it from the repository
// root after changing the fuzzer's streams or the frame format:
//   build/release/bin/make_decompress_corpus fuzz/corpus/decompress
#include <tervolin.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "decompress_streams.h"

namespace {

// Picks one byte by content kind: 0 gives smooth waves, 128 plus or minus 60 with up to 4 of
// noise, so it stays within 68 to 192; 1 gives a flat value per plane; any other kind gives pure
// noise. The noise state advances on every call, so the bytes depend on the order of calls.
uint8_t Sample(int content, int x, int y, int plane, uint32_t* noise) {
    *noise = *noise * 1103515245u + 12345u;
    switch (content) {
        case 0:
            return static_cast<uint8_t>(128 + 60 * std::sin(x * 0.2 + plane) * std::cos(y * 0.15) +
                                        (*noise >> 16) % 5);
        case 1:
            return static_cast<uint8_t>(40 + plane);
        default:
            // Takes the low 8 bits of the generator's high half.
            return static_cast<uint8_t>(*noise >> 16);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    tervolin_library_init();
    int32_t handle = 0;
    tervolin_open(&handle);
    int written = 0;
    for (int s = 0; s < kFuzzStreamCount; ++s) {
        const FuzzStream& config = kFuzzStreams[s];
        TervolinFrameTypeEx in = FuzzStreamSource(config);
        TervolinFrameType target = FuzzStreamTarget(config);
        int32_t maxFrameSize = 0;
        // The maximum frame size learned here sizes each output buffer below.
        if (tervolin_compress_begin(handle, reinterpret_cast<TervolinFrameType*>(&in), &target,
                                    nullptr, nullptr, &maxFrameSize) != TERVOLIN_OK) {
            return 1;
        }
        const TervolinFrameType type = {config.width, config.height, config.format};
        TervolinPlanes planes;
        // The first call, without a buffer, only fills in each plane's size so the buffer can be
        // sized; the second call sets the plane pointers into it, so `pixels` must not grow
        // afterwards.
        tervolin_init_planes_common(handle, &type, &planes, nullptr);
        std::vector<uint8_t> pixels;
        for (const TervolinPlane& plane : planes.plane)
            pixels.resize(pixels.size() + plane.size);
        tervolin_init_planes_common(handle, &type, &planes, pixels.data());
        // A seed per stream makes each stream's noise differ while every run writes the same
        // files.
        uint32_t noise = 7u + static_cast<uint32_t>(s);
        for (int content = 0; content < 3; ++content) {
            for (int p = 0; p < 4; ++p) {
                auto* row = static_cast<uint8_t*>(planes.plane[p].data);
                // A null data pointer marks an unused plane. Rows continue while their start is
                // inside the plane, and x runs over the whole pitch, so any row padding gets
                // sample bytes too.
                for (int y = 0; row && y * planes.plane[p].pitch < planes.plane[p].size; ++y) {
                    for (int x = 0; x < planes.plane[p].pitch; ++x) {
                        row[y * planes.plane[p].pitch + x] = Sample(content, x, y, p, &noise);
                    }
                }
            }
            // One byte more than the maximum holds the stream index ahead of the compressed frame.
            std::vector<uint8_t> frame(static_cast<size_t>(maxFrameSize) + 1);
            frame[0] = static_cast<uint8_t>(s);
            int32_t size = 0;
            if (tervolin_compress(handle, &planes, frame.data() + 1, &size) != TERVOLIN_OK)
                return 1;
            const std::string path = std::string(argv[1]) + "/stream" + std::to_string(s) +
                                     "_content" + std::to_string(content);
            FILE* file = std::fopen(path.c_str(), "wb");
            if (!file) return 1;
            std::fwrite(frame.data(), 1, static_cast<size_t>(size) + 1, file);
            std::fclose(file);
            ++written;
        }
        // Ends this stream's compression before the next stream begins with other settings.
        tervolin_compress_end(handle);
    }
    tervolin_close(handle);
    tervolin_library_close();
    std::printf("%d files\n", written);
    return 0;
}
