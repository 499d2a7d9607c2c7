// How the cost of an operation grows with its input: the time of a control size and of ten times
// that size, each the best of a few runs so that a busy machine does not decide. A linear cost
// gives a ratio near 10, a quadratic one near 100; tests ask for well under the latter.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// work(n) prepares an input of size n and returns the seconds its measured part took.
inline double GrowthRatio(const std::function<double(int n)>& work, int control, int runs = 3) {
  auto best = [&](int n) {
    double t = work(n);
    for (int i = 1; i < runs; ++i) t = std::min(t, work(n));
    return std::max(t, 1e-6);
  };
  const double small = best(control);
  return best(control * 10) / small;
}

// The seconds that f takes.
template <typename F>
double SecondsOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ten times the input may cost this many times the time: linear work stays far below, quadratic
// work far above.
constexpr double kLinearGrowthLimit = 35.0;
