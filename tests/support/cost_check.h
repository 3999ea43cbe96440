#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace kor::test {

// Whether `run` costs about as much for each byte of `large` as for each byte of `small`: less
// than four times as much. Eight times the text then takes about eight times as long, and a cost
// that grows with the square of the size fails. The least of several runs of each, taken in
// turns, is compared; a busy machine may still spoil a measurement, so a failing one is taken
// again, five times at most, while a cost that grows faster than the text fails every time.
inline bool CostsInProportion(const std::string& small, const std::string& large,
                              const std::function<void(const std::string&)>& run, int runs = 3) {
    const auto seconds = [&](const std::string& text) {
        const auto start = std::chrono::steady_clock::now();
        run(text);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int attempt = 0; attempt < 6; ++attempt) {
        double smallBest = 1e9;
        double largeBest = 1e9;
        for (int i = 0; i < runs; ++i) {
            smallBest = std::min(smallBest, seconds(small));
            largeBest = std::min(largeBest, seconds(large));
        }
        if (largeBest / static_cast<double>(large.size()) < 4 * smallBest / static_cast<double>(small.size()))
            return true;
    }
    return false;
}

}  // namespace kor::test
