// extractresult on result pages from 4 KB to 16 MB with the answer on the last line (the
// whole page is read), and downloadfile of a 1 KB, 10 MB and 16 MB body (the most of a page
// that is kept) from the local stand-in web server named by ONDREL_BENCH_WEBPORT
// (download-vs-curl sets it; without it the download cases are skipped). Bytes per second show that both stay linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "download.h"
#include "extract.h"
#include "sumfetch.h"

namespace {

std::string scratch(const char *name) {
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/sumfetch-bench-" + name;
}

void BM_extractresult(benchmark::State &state) {
  std::string path = scratch("page.html");
  {
    std::ofstream page(path, std::ios::binary);
    std::string filler = "<p>filler line of a long result page, nothing to see here</p>\n";
    for (long n = 0; n < state.range(0); n += static_cast<long>(filler.size())) page << filler;
    page << "<td><img src=/images/calc_img.gif></td><td><b>2<sup>10</sup> = 1024</b></td>\n";
  }
  for (auto _ : state) {
    char *answer = nullptr;
    extractresult(path.c_str(), answer);
    if (!answer) state.SkipWithError("no answer");
    std::free(answer);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_extractresult)->RangeMultiplier(8)->Range(4 << 10, 16 << 20)->Unit(benchmark::kMicrosecond);

void BM_calcurl(benchmark::State &state) {
  std::string expression = "(12345 * 6789) / 3 + 2^10 - sqrt(2) \x82\xA0";
  for (auto _ : state) benchmark::DoNotOptimize(calcurl(expression));
}
BENCHMARK(BM_calcurl);

void BM_downloadfile(benchmark::State &state) {
  const char *port = std::getenv("ONDREL_BENCH_WEBPORT");
  if (!port) {
    state.SkipWithError("ONDREL_BENCH_WEBPORT not set: no local web server");
    return;
  }
  std::string url = "http://127.0.0.1:" + std::string(port) + "/_size/" + std::to_string(state.range(0));
  std::string out = scratch("download.out");
  for (auto _ : state)
    if (!downloadfile("", "sumfetch_bench", url.c_str(), out.c_str())) state.SkipWithError("download failed");
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(out.c_str());
}
BENCHMARK(BM_downloadfile)->Arg(1 << 10)->Arg(10 << 20)->Arg(kDownloadPageLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
