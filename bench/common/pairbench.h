// Paired timing for benchmarks that compare our code with a baseline in one run, on a shared
// and noisy machine: samples of ours and of the baseline alternate (A B, B A, A B, ...), each
// pair gives one ratio, and the report is the median ratio with its min and max, beside the
// median time of each side. A single slow sample (another build starting, a page-fault storm)
// then moves one ratio, not the figure. Portable C++17, so the same program runs natively and
// under Wine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pairbench {

// Keeps the compiler from dropping a computation whose result is otherwise unused.
template <class T>
inline void keep(T const &value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

using clock = std::chrono::steady_clock;

// Seconds that f() takes.
template <class F>
double seconds(F &&f) {
  clock::time_point t0 = clock::now();
  f();
  return std::chrono::duration<double>(clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct result {
  double ours, base;            // median seconds per repetition
  double ratio, lowest, highest;  // ours / base, per pair
  int pairs;
};

// A side is a callable `double sample(long reps)`: it prepares reps repetitions untimed,
// runs them, and returns the seconds the runs alone took. Reps are chosen so that one sample
// of either side lasts about min_sample seconds.
template <class A, class B>
result compare(A &&ours, B &&base, int pairs, double min_sample = 0.005) {
  auto reps_for = [min_sample](auto &side) {
    side(1);   // warm caches and the allocator
    double t = side(1);
    long reps = t > 0 ? static_cast<long>(min_sample / t) + 1 : 1000;
    return std::min(reps, 1000000L);
  };
  const long ra = reps_for(ours), rb = reps_for(base);
  std::vector<double> ta, tb, ratio;
  for (int i = 0; i < pairs; ++i) {
    double a, b;
    if (i % 2 == 0) {
      a = ours(ra) / ra;
      b = base(rb) / rb;
    } else {
      b = base(rb) / rb;
      a = ours(ra) / ra;
    }
    ta.push_back(a);
    tb.push_back(b);
    ratio.push_back(a / b);
  }
  result r;
  r.ours = median(ta);
  r.base = median(tb);
  r.ratio = median(ratio);
  r.lowest = *std::min_element(ratio.begin(), ratio.end());
  r.highest = *std::max_element(ratio.begin(), ratio.end());
  r.pairs = pairs;
  return r;
}

// One line per comparison: name, size, both medians, throughput of ours, ratio and spread.
inline void print(const char *name, const char *baseline, std::size_t bytes, const result &r) {
  auto ms = [](double s) { return s * 1e3; };
  char size[32];
  if (bytes >= (1u << 20))
    std::snprintf(size, sizeof size, "%zuM", bytes >> 20);
  else
    std::snprintf(size, sizeof size, "%zuK", bytes >> 10);
  std::printf("%-13s %5s  ours %9.4f ms (%6.2f GB/s)  %-14s %9.4f ms  ratio %5.2f  (min %.2f, max %.2f, %d pairs)\n",
              name, size, ms(r.ours), bytes / r.ours / 1e9, baseline, ms(r.base), r.ratio,
              r.lowest, r.highest, r.pairs);
  std::fflush(stdout);
}

}  // namespace pairbench
