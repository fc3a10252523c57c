// A host that loads and frees a plug-in around every request, as some hosts do: 1,200 rounds
// of open, load, one version request, unload and close, more than a process has thread-local
// storage indexes (1,088 on Windows). Each round must answer, and the process must still be
// able to take an index afterwards: a copy of the plug-in's C++ run-time that kept its index
// after being unloaded used to make the thread library abort the host after ~1,080 rounds.
#include <gtest/gtest.h>

#include <string>

#include "plugins.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const int kRounds = 1200;

TEST(Reload, SaoriPluginsAnswerEveryRound) {
  for (const char *path : {TIMEWELL_PATH, SUMFETCH_PATH, SJISTEXT_PATH}) {
    for (int round = 0; round < kRounds; ++round) {
      saori p(path);
      ASSERT_TRUE(p.lib && p.load && p.request && p.unload) << path << " round " << round;
      p.folder(".");
      std::string answer = p.ask("GET Version SAORI/1.0\r\n\r\n");
      ASSERT_EQ(answer.rfind("SAORI/1.0 204", 0), 0u) << path << " round " << round << ": " << answer;
      p.unload();
    }
  }
}

TEST(Reload, DictionaryPluginAnswersEveryRound) {
  for (int round = 0; round < kRounds; ++round) {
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
#ifdef _WIN32
  DWORD index = TlsAlloc();
  EXPECT_NE(index, TLS_OUT_OF_INDEXES) << "the plug-ins' copies kept their indexes";
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
#endif
}

}  // namespace
