// Synthetic 8-bit residuals and symbol counts for the Huffman tests and
// benchmarks. Prediction residuals of real images follow a two-sided
// geometric distribution around 0 (and 255, which is -1 modulo 256).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace residual_data {

// Probability of the residual byte b under P(d) ~ theta^|d|, d = b as int8.
inline std::vector<double> TwoSidedGeometric(double theta) {
    std::vector<double> p(256);
    double sum = 0;
    for (int b = 0; b < 256; ++b) {
        const int d = b < 128 ? b : b - 256;
        p[static_cast<size_t>(b)] = std::pow(theta, std::abs(d));
        sum += p[static_cast<size_t>(b)];
    }
    for (double& v : p)
        v /= sum;
    return p;
}

inline double EntropyBits(const std::vector<double>& p) {
    double h = 0;
    for (double v : p) {
        if (v > 0) h -= v * std::log2(v);
    }
    return h;
}

// The theta whose distribution has `bits` of entropy per symbol (0.1 .. 7.9).
inline double ThetaForEntropy(double bits) {
    double low = 1e-6, high = 1 - 1e-9;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (EntropyBits(TwoSidedGeometric(mid)) < bits ? low : high) = mid;
    }
    return (low + high) / 2;
}

// `n` residual bytes drawn from the distribution of about `bits` entropy.
inline std::vector<uint8_t> Residuals(size_t n, double bits, uint32_t seed) {
    const std::vector<double> p = TwoSidedGeometric(ThetaForEntropy(bits));
    std::discrete_distribution<int> pick(p.begin(), p.end());
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& s : out)
        s = static_cast<uint8_t>(pick(rng));
    return out;
}

inline std::vector<uint64_t> CountsOf(const std::vector<uint8_t>& symbols) {
    std::vector<uint64_t> counts(256);
    for (uint8_t s : symbols)
        ++counts[s];
    return counts;
}

}  // namespace residual_data
