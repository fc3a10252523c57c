// The substitution step of consult with a list of 1,000 rules on a 64 KB text (Shift_JIS
// with ASCII words), beside a baseline that does the same replacements with std::string
// find/replace and no regard for character boundaries, samples interleaved (see
// ../common/pairbench.h); prints the median ratio with its min and max.
//   bench_lexferry_substitution [PAIRS]      (default 30)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../common/pairbench.h"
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

// Ours: the step as consult runs it, on a host block of the text.
void substitutionstep(fixture &f, const std::string &folder) {
  char *block = hostalloc(f.text.size() + 1);
  std::memcpy(block, f.text.c_str(), f.text.size() + 1);
  char *source = substitute(folder, block);
  pairbench::keep(source);
  hostfree(source);
}

// Baseline: the list read the same way, each rule applied with std::string find/replace.
std::string baseline(const fixture &f, const std::string &path) {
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
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 30;
  fixture &f = data();
  const std::string folder = f.folder.string(), path = (f.folder / "correct.txt").string();
  {   // both do the same replacements on this text
    char *block = hostalloc(f.text.size() + 1);
    std::memcpy(block, f.text.c_str(), f.text.size() + 1);
    char *source = substitute(folder, block);
    if (!source || baseline(f, path) != source) {
      std::fprintf(stderr, "baseline disagrees with the substitution step\n");
      return 1;
    }
    hostfree(source);
  }
  auto r = pairbench::compare(
      [&](long reps) {
        return pairbench::seconds([&] {
          for (long i = 0; i < reps; ++i) substitutionstep(f, folder);
        });
      },
      [&](long reps) {
        return pairbench::seconds([&] {
          for (long i = 0; i < reps; ++i) pairbench::keep(baseline(f, path));
        });
      },
      pairs, 0.02);
  std::printf("substitution step, %d rules on %zu KB: ours %.2f ms, std::string find/replace %.2f ms\n",
              kRules, kText >> 10, r.ours * 1e3, r.base * 1e3);
  std::printf("ratio ours / baseline: median %.2f  (min %.2f, max %.2f, %d pairs; below 1: ours is faster)\n",
              r.ratio, r.lowest, r.highest, r.pairs);
  return 0;
}
