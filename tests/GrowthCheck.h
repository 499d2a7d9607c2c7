// How the cost of an operation grows with its input: the time of a control size and of ten times
// that size, each the best of a few runs so that a busy machine does not decide. A linear cost
// gives a ratio near 10, a quadratic one near 100; tests ask for well under the latter.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

// work(n) prepares an input of size n and returns the seconds its measured part took. The two
// sizes are measured in turns and each keeps its best time, so that a pause of the machine during
// one run (other tests run beside this one) weighs on neither side.
inline double GrowthRatio(const std::function<double(int n)>& work, int control, int runs = 5) {
  double small = 1e30, large = 1e30;
  for (int i = 0; i < runs; ++i) {
    small = std::min(small, work(control));
    large = std::min(large, work(control * 10));
  }
  return large / std::max(small, 1e-6);
}

// The processor seconds that f takes on this thread: time the thread spends waiting for a core
// (other tests run beside this one) does not count.
template <typename F>
double SecondsOf(F&& f) {
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  f();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

// Ten times the input may cost this many times the time: linear work stays far below, quadratic
// work far above.
constexpr double kLinearGrowthLimit = 35.0;
