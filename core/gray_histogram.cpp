#include "core/gray_histogram.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bands.h"
#include "core/point_ops.h"

namespace lumivex {

namespace {

// A compiler extension, which -Wpedantic refuses unless it is marked as one.
__extension__ using U128 = unsigned __int128;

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

// The gray kernel writes a run of pixels into a buffer that stays in the first-level cache;
// four tables in turn keep each count from waiting on the one before it.
constexpr int kRunPixels = 1024;
constexpr int kTables = 4;
// Adds the gray values of rows top to bottom - 1 to `histogram`.
void countGrayRows(const Image& image, int top, int bottom, GrayHistogram& histogram) {
    alignas(64) std::uint8_t gray[kRunPixels * Image::kBytesPerPixel];
    std::array<std::array<std::uint64_t, 256>, kTables> tables{};
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int start = 0; start < image.width(); start += kRunPixels) {
            const int count = std::min(kRunPixels, image.width() - start);
            grayRow(row + static_cast<std::size_t>(start) * Image::kBytesPerPixel, gray, count);
            int x = 0;
            for (; x + kTables <= count; x += kTables) {
                for (int t = 0; t < kTables; ++t) {
                    ++tables[t][gray[(x + t) * Image::kBytesPerPixel]];
                }
            }
            for (; x < count; ++x) {
                ++tables[0][gray[x * Image::kBytesPerPixel]];
            }
        }
    }
    for (int g = 0; g < 256; ++g) {
        for (const auto& table : tables) {
            histogram[g] += table[g];
        }
    }
}

}  // namespace

GrayHistogram grayHistogram(const Image& image) {
    if (image.empty()) {
        return {};
    }
    // Bands of rows go to the commands' threads, each with its own counts, added up at the end.
    const Bands bands =
        bandsFor(0, image.height(), image.rowBytes() * static_cast<std::size_t>(image.height()));
    std::vector<GrayHistogram> counts(static_cast<std::size_t>(bands.count), GrayHistogram{});
    runBands(bands, [&](int band, int top, int bottom) {
        countGrayRows(image, top, bottom, counts[static_cast<std::size_t>(band)]);
    });
    GrayHistogram histogram{};
    for (const GrayHistogram& count : counts) {
        for (int g = 0; g < 256; ++g) {
            histogram[g] += count[g];
        }
    }
    return histogram;
}

GrayStatistics grayStatistics(const GrayHistogram& histogram) {
    GrayStatistics statistics;
    U128 sum = 0;
    U128 squares = 0;
    bool first = true;
    for (int g = 0; g < 256; ++g) {
        const std::uint64_t n = histogram[g];
        if (n == 0) {
            continue;
        }
        if (first) {
            statistics.minimum = g;
            first = false;
        }
        statistics.maximum = g;
        statistics.count += n;
        sum += static_cast<U128>(n) * static_cast<unsigned>(g);
        squares += static_cast<U128>(n) * static_cast<unsigned>(g * g);
    }
    if (statistics.count == 0) {
        return statistics;
    }
    // N² · variance = N · Σg² − (Σg)², exact in integers, so that no rounding goes negative.
    const U128 count = statistics.count;
    const U128 spread = count * squares - sum * sum;
    const auto n = static_cast<long double>(statistics.count);
    statistics.mean = static_cast<double>(static_cast<long double>(sum) / n);
    statistics.deviation = static_cast<double>(std::sqrt(static_cast<long double>(spread)) / n);
    return statistics;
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
