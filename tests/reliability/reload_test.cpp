// A host that loads and frees a plug-in around every request, as some hosts do: rounds of
// open, load, one version request, unload and close. Each round must answer, and no round may
// keep a thread-local storage index: a copy of the plug-in's C++ run-time that kept its index
// after being unloaded used to make the thread library abort the host once the process's
// 1,088 indexes were gone, after ~1,080 rounds. On Windows the free indexes are counted before
// and after, which shows one lost index as plainly as a thousand, so 120 rounds of each
// plug-in do; elsewhere 1,200 rounds (16 s) run as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
const int kRounds = 120;

// How many thread-local storage indexes the process can still take.
std::size_t freeindexes() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) TlsFree(index);
  return taken.size();
}
#else
const int kRounds = 1200;
#endif

// What a process can still take after the first round (the first loads may leave the system's
// own libraries loaded, with what they took) and after the last.
struct indexcount {
#ifdef _WIN32
  std::size_t first = 0;
  void after(int round) {
    if (round == 0) first = freeindexes();
  }
  bool kept() const { return freeindexes() != first; }
#else
  void after(int) {}
  bool kept() const { return false; }
#endif
};

TEST(Reload, SaoriPluginsAnswerEveryRound) {
  for (const char *path : {TIMEWELL_PATH, SUMFETCH_PATH, SJISTEXT_PATH}) {
    indexcount indexes;
    for (int round = 0; round < kRounds; ++round) {
      {
        saori p(path);
        ASSERT_TRUE(p.lib && p.load && p.request && p.unload) << path << " round " << round;
        p.folder(".");
        std::string answer = p.ask("GET Version SAORI/1.0\r\n\r\n");
        ASSERT_EQ(answer.rfind("SAORI/1.0 204", 0), 0u) << path << " round " << round << ": " << answer;
        p.unload();
      }
      indexes.after(round);
    }
    EXPECT_FALSE(indexes.kept()) << path << " kept thread-local storage indexes";
  }
}

TEST(Reload, DictionaryPluginAnswersEveryRound) {
  indexcount indexes;
  for (int round = 0; round < kRounds; ++round) {
    {
      dictionary p(LEXFERRY_PATH);
      ASSERT_TRUE(p.lib && p.load && p.getversion && p.unload) << "round " << round;
      p.text(p.load, ".");
      long len = 0;
      char *answer = p.getversion(&len);
      ASSERT_TRUE(answer != nullptr) << "round " << round;
      EXPECT_EQ(std::string(answer, static_cast<std::size_t>(len)), "DICTIONARY/1.0");
      hostfree(answer);
      p.unload();
    }
    indexes.after(round);
  }
  EXPECT_FALSE(indexes.kept()) << "the plug-in kept thread-local storage indexes";
}

}  // namespace
