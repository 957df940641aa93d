// The chroma resampling of the 4:2:2 and 4:2:0 routes, written from the
// formulas one sample at a time, for the tests that check routes through the
// exports against an independent reference: 1-2-1 taps to halve, the 4-tap
// (-1, 9, 9, -1) / 16 filter to double, edges clamped, and interlaced frames
// resampled field by field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace chroma_reference {

// One 8-bit plane, rows back to back.
struct Plane {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> samples;

    Plane(int32_t w, int32_t h, uint8_t fill = 0)
        : width(w), height(h), samples(static_cast<size_t>(w) * h, fill) {}
    uint8_t& At(int32_t x, int32_t y) { return samples[static_cast<size_t>(y) * width + x]; }
    uint8_t At(int32_t x, int32_t y) const { return samples[static_cast<size_t>(y) * width + x]; }
    // The sample with the column and row clamped into the plane.
    int Clamped(int32_t x, int32_t y) const {
        return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
    }
    bool operator==(const Plane& o) const {
        return width == o.width && height == o.height && samples == o.samples;
    }
};

inline int Taps121(int a, int b, int c) {
    return (a + 2 * b + c + 2) >> 2;
}
inline uint8_t TapsUp(int before, int a, int b, int after) {
    return static_cast<uint8_t>(std::clamp((9 * (a + b) - before - after + 8) >> 4, 0, 255));
}

inline Plane HalveColumns(const Plane& s) {
    Plane d(s.width / 2, s.height);
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t k = 0; k < d.width; ++k)
            d.At(k, y) = static_cast<uint8_t>(
                Taps121(s.Clamped(2 * k - 1, y), s.At(2 * k, y), s.Clamped(2 * k + 1, y)));
    return d;
}

inline Plane HalveRows(const Plane& s) {
    Plane d(s.width, s.height / 2);
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x)
            d.At(x, y) = static_cast<uint8_t>(
                Taps121(s.Clamped(x, 2 * y - 1), s.At(x, 2 * y), s.Clamped(x, 2 * y + 1)));
    return d;
}

inline Plane DoubleColumns(const Plane& s) {
    Plane d(2 * s.width, s.height);
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t k = 0; k < s.width; ++k) {
            d.At(2 * k, y) = s.At(k, y);
            d.At(2 * k + 1, y) =
                TapsUp(s.Clamped(k - 1, y), s.At(k, y), s.Clamped(k + 1, y), s.Clamped(k + 2, y));
        }
    }
    return d;
}

inline Plane DoubleRows(const Plane& s) {
    Plane d(s.width, 2 * s.height);
    for (int32_t i = 0; i < s.height; ++i) {
        for (int32_t x = 0; x < s.width; ++x) {
            d.At(x, 2 * i) = s.At(x, i);
            d.At(x, 2 * i + 1) =
                TapsUp(s.Clamped(x, i - 1), s.At(x, i), s.Clamped(x, i + 1), s.Clamped(x, i + 2));
        }
    }
    return d;
}

// `resample` applied to the whole plane, or to each field of it on its own.
inline Plane PerField(const Plane& p, bool interlaced,
                      const std::function<Plane(const Plane&)>& resample) {
    if (!interlaced) return resample(p);
    Plane fields[2] = {Plane(p.width, p.height / 2), Plane(p.width, p.height / 2)};
    for (int32_t y = 0; y < p.height; ++y)
        std::memcpy(&fields[y % 2].At(0, y / 2),
                    p.samples.data() + static_cast<size_t>(y) * p.width,
                    static_cast<size_t>(p.width));
    const Plane out[2] = {resample(fields[0]), resample(fields[1])};
    Plane joined(out[0].width, 2 * out[0].height);
    for (int32_t y = 0; y < joined.height; ++y)
        std::memcpy(&joined.At(0, y),
                    out[y % 2].samples.data() + static_cast<size_t>(y / 2) * joined.width,
                    static_cast<size_t>(joined.width));
    return joined;
}

}  // namespace chroma_reference
