// The substitution step of consult with a list of 1,000 rules on a 64 KB text (Shift_JIS
// with ASCII words), beside a baseline that does the same replacements with std::string
// find/replace and no regard for character boundaries. bench/lexferry/substitution-vs-baseline
// runs both and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hostblock.h"
#include "lexferry.h"

namespace fs = std::filesystem;

namespace {

const int kRules = 1000;
const std::size_t kText = 64 * 1024;

struct fixture {
  fs::path folder;
  std::string text;
  std::vector<std::pair<std::string, std::string>> rules;

  fixture() {
    folder = fs::temp_directory_path() / "lexferry-bench";
    fs::create_directories(folder);
    std::ofstream list(folder / "correct.txt", std::ios::binary | std::ios::trunc);
    list << "# 1,000 rules\n";
    for (int i = 0; i < kRules; ++i) {
      std::string from = "w" + std::to_string(i) + " ", to = "word" + std::to_string(i) + " ";
      rules.emplace_back(from, to);
      list << from << ',' << to << '\n';
    }
    // Words of the list, words of no rule and hiragana, in turn, up to 64 KB.
    for (unsigned i = 0; text.size() < kText; ++i) {
      text += (i % 3 == 0) ? "w" + std::to_string((i * 7919u) % kRules) + " "
            : (i % 3 == 1) ? std::string("x") + std::to_string(i % 97) + " "
                           : std::string("\x82\xA0\x82\xA2\x82\xA4 ");
    }
    text.resize(kText);
  }
  ~fixture() { fs::remove_all(folder); }
};

fixture &data() {
  static fixture f;
  return f;
}

void BM_SubstitutionStep(benchmark::State &state) {
  fixture &f = data();
  std::string folder = f.folder.string();
  for (auto _ : state) {
    char *block = hostalloc(f.text.size() + 1);
    std::memcpy(block, f.text.c_str(), f.text.size() + 1);
    char *source = substitute(folder, block);
    benchmark::DoNotOptimize(source);
    hostfree(source);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText));
}
BENCHMARK(BM_SubstitutionStep)->Unit(benchmark::kMillisecond);

// Baseline: the list read the same way, each rule applied with std::string find/replace.
void BM_StdStringBaseline(benchmark::State &state) {
  fixture &f = data();
  std::string path = (f.folder / "correct.txt").string();
  for (auto _ : state) {
    std::string text = f.text;
    std::FILE *list = std::fopen(path.c_str(), "r");
    char line[128];
    while (std::fgets(line, sizeof line, list)) {
      if (line[0] == '#') continue;
      char *comma = std::strchr(line, ',');
      if (!comma) continue;
      std::string from(line, comma), to(comma + 1, std::strcspn(comma + 1, "\r\n"));
      if (from.empty()) continue;
      std::string out;
      std::size_t at = 0, hit;
      while ((hit = text.find(from, at)) != std::string::npos) {
        out.append(text, at, hit - at).append(to);
        at = hit + from.size();
      }
      out.append(text, at, std::string::npos);
      text.swap(out);
    }
    std::fclose(list);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText));
}
BENCHMARK(BM_StdStringBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
