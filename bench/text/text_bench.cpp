// The text helpers on texts from 1 KB to 16 MB, with bytes per second reported so that a flat
// time per byte (linear time) is visible at a glance. Each helper runs beside a named
// baseline in the same program:
//   replaceall / replacerange  beside the plain exact-fit rebuild (every append that
//                              outgrows the block copies the whole text), up to 256 KB;
//   sjisfind                   beside strstr (not character-aware, the C library's best);
//   urlencode                  beside libcurl's curl_easy_escape.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "textutil.h"

namespace {

// A page-like Shift_JIS text: markup, ASCII and double-byte characters.
std::string sample(std::size_t n) {
  static const char unit[] = "<td>1 + 1 = 2</td>\x82\xA0\x82\xA2 a=b&c \x83\x5C\\ <b>x</b>\n";
  std::string s;
  s.reserve(n + sizeof unit);
  while (s.size() < n) s += unit;
  s.resize(n);
  if (!s.empty() && (static_cast<unsigned char>(s.back()) >= 0x81)) s.back() = 'z';
  return s;
}

char *blockof(const std::string &s, int &capacity) {
  char *b = static_cast<char *>(std::malloc(s.size() + 1));
  std::memcpy(b, s.c_str(), s.size() + 1);
  capacity = static_cast<int>(s.size());
  return b;
}

void sizes(benchmark::internal::Benchmark *b, long top) {
  for (long n = 1 << 10; n <= top; n *= 4) b->Arg(n);
}
void allsizes(benchmark::internal::Benchmark *b) { sizes(b, 16 << 20); }
void smallsizes(benchmark::internal::Benchmark *b) { sizes(b, 256 << 10); }

void BM_replaceall(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    int capacity;
    char *b = blockof(text, capacity);
    replaceall(b, capacity, "=", "<eq>");   // grows the text
    benchmark::DoNotOptimize(b);
    std::free(b);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_replacerange(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    int capacity;
    char *b = blockof(text, capacity);
    replacerange(b, capacity, "<", ">", "");   // strips every tag
    benchmark::DoNotOptimize(b);
    std::free(b);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The baseline: the same rebuild with an exact-fit block that is replaced on every append
// that does not fit.
void exactfitappend(char *&buffer, int &capacity, const char *piece, std::size_t n) {
  std::size_t len = std::strlen(buffer);
  if (static_cast<std::size_t>(capacity) < len + n) {
    capacity = static_cast<int>(len + n);
    char *grown = static_cast<char *>(std::malloc(len + n + 1));
    std::memcpy(grown, buffer, len);
    std::free(buffer);
    buffer = grown;
  }
  std::memcpy(buffer + len, piece, n);
  buffer[len + n] = '\0';
}

void BM_replaceall_exactfit_baseline(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    int capacity;
    char *b = blockof(text, capacity);
    char *copy = strdup(b);
    b[0] = '\0';
    const char *rest = copy;
    while (const char *hit = sjisfind(rest, "=")) {
      exactfitappend(b, capacity, rest, static_cast<std::size_t>(hit - rest));
      exactfitappend(b, capacity, "<eq>", 4);
      rest = hit + 1;
    }
    exactfitappend(b, capacity, rest, std::strlen(rest));
    std::free(copy);
    benchmark::DoNotOptimize(b);
    std::free(b);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_sjisfind(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sjisfind(text.c_str(), "</table>"));   // absent
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_sjisfind_strstr_baseline(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(std::strstr(text.c_str(), "</table>"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_urlencode(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  std::string out(3 * text.size() + 1, '\0');
  for (auto _ : state)
    benchmark::DoNotOptimize(urlencode(text.c_str(), &out[0], static_cast<int>(3 * text.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_urlencode_curl_escape_baseline(benchmark::State &state) {
  std::string text = sample(static_cast<std::size_t>(state.range(0)));
  CURL *curl = curl_easy_init();
  for (auto _ : state) {
    char *e = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(e);
    curl_free(e);
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_replaceall)->Apply(allsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_replaceall_exactfit_baseline)->Apply(smallsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_replacerange)->Apply(allsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sjisfind)->Apply(allsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sjisfind_strstr_baseline)->Apply(allsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_urlencode)->Apply(allsizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_urlencode_curl_escape_baseline)->Apply(allsizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
