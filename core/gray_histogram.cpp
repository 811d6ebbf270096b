#include "core/gray_histogram.h"

#include <vector>

#include "core/point_ops.h"

namespace lumivex {

namespace {

// GCC's 128-bit integers; __extension__ tells -Wpedantic that the extension is meant.
__extension__ typedef unsigned __int128 U128;

// An unsigned 256-bit value as four 64-bit words, lowest first: just enough to compare
// products of Otsu's criterion exactly.
struct U256 {
    std::uint64_t words[4] = {};

    friend bool operator<(const U256& a, const U256& b) {
        for (int k = 3; k >= 0; --k) {
            if (a.words[k] != b.words[k]) {
                return a.words[k] < b.words[k];
            }
        }
        return false;
    }
};

U256 multiply(U128 a, U128 b) {
    const std::uint64_t aw[2] = {static_cast<std::uint64_t>(a),
                                 static_cast<std::uint64_t>(a >> 64)};
    const std::uint64_t bw[2] = {static_cast<std::uint64_t>(b),
                                 static_cast<std::uint64_t>(b >> 64)};
    U256 product;
    for (int i = 0; i < 2; ++i) {
        U128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const U128 sum = static_cast<U128>(aw[i]) * bw[j] + product.words[i + j] + carry;
            product.words[i + j] = static_cast<std::uint64_t>(sum);
            carry = sum >> 64;
        }
        product.words[i + 2] = static_cast<std::uint64_t>(carry);
    }
    return product;
}

U256 multiply(const U256& a, U128 b) {
    // a holds at most 176 bits and b at most 80 (see otsuThreshold), so the product fits.
    const std::uint64_t bw[2] = {static_cast<std::uint64_t>(b),
                                 static_cast<std::uint64_t>(b >> 64)};
    U256 product;
    for (int i = 0; i < 4; ++i) {
        U128 carry = 0;
        for (int j = 0; j < 2 && i + j < 4; ++j) {
            const U128 sum = static_cast<U128>(a.words[i]) * bw[j] + product.words[i + j] + carry;
            product.words[i + j] = static_cast<std::uint64_t>(sum);
            carry = sum >> 64;
        }
        if (i + 2 < 4) {
            product.words[i + 2] += static_cast<std::uint64_t>(carry);
        }
    }
    return product;
}

}  // namespace

GrayHistogram grayHistogram(const Image& image) {
    GrayHistogram histogram{};
    std::vector<std::uint8_t> grayBytes(image.rowBytes());
    for (int y = 0; y < image.height(); ++y) {
        grayRow(image.row(y), grayBytes.data(), image.width());
        for (std::size_t x = 0; x < grayBytes.size(); x += Image::kBytesPerPixel) {
            ++histogram[grayBytes[x]];
        }
    }
    return histogram;
}

std::optional<int> otsuThreshold(const GrayHistogram& histogram) {
    // With N pixels of gray sum S, and n0, s0 the count and sum of the class g <= T,
    // n0 · n1 · (mean0 - mean1)² = (s0 · N - n0 · S)² / (n0 · n1), compared by cross-multiplying.
    // Below 2^40 pixels, |s0 · N - n0 · S| < 2^88 and n0 · n1 < 2^80, so every product fits.
    U128 total = 0;
    U128 totalSum = 0;
    for (int g = 0; g < 256; ++g) {
        total += histogram[g];
        totalSum += static_cast<U128>(histogram[g]) * static_cast<unsigned>(g);
    }
    std::optional<int> best;
    U256 bestSquare;
    U128 bestClasses = 1;
    U128 n0 = 0;
    U128 s0 = 0;
    for (int t = 0; t < 255; ++t) {
        n0 += histogram[t];
        s0 += static_cast<U128>(histogram[t]) * static_cast<unsigned>(t);
        const U128 n1 = total - n0;
        if (n0 == 0 || n1 == 0) {
            continue;
        }
        const U128 a = s0 * total;
        const U128 b = n0 * totalSum;
        const U128 difference = a > b ? a - b : b - a;
        const U256 square = multiply(difference, difference);
        const U128 classes = n0 * n1;
        // square / classes > bestSquare / bestClasses, strictly: the smallest T wins a tie.
        if (!best || multiply(bestSquare, classes) < multiply(square, bestClasses)) {
            best = t;
            bestSquare = square;
            bestClasses = classes;
        }
    }
    return best;
}

}  // namespace lumivex
