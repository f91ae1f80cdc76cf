// The middle and the extremes of a benchmark's repeated measurements: every
// ratio a benchmark prints is a median of rounds, shown with its spread so a
// figure from a busy machine reads as such.
#pragma once

#include <algorithm>
#include <vector>

struct Spread {
    double median = 0, low = 0, high = 0;
};

// `values` must not be empty; an even count takes the mean of the middle two.
inline Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

inline double Median(std::vector<double> values) { return SpreadOf(std::move(values)).median; }
