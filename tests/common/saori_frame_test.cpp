// The SAORI request frame: request bytes in, exact answer bytes out, with a command table
// that knows "Check" and "Set" (echoing its parameter) and "Quiet" (no content).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "hostblock.h"
#include "saori.h"

namespace {

bool echodispatch(void *, const std::string &command, const std::string &argument, saorireply &reply) {
  if (command == "Quiet") {
    reply.status = saoristatus::nocontent;
    return true;
  }
  if (command != "Check" && command != "Set") return false;
  reply.status = saoristatus::ok;
  reply.lines = "Result: [" + argument + "]\r\n";
  return true;
}

const std::string k400 = "SAORI/1.0 400 Bad Request\r\n\r\n";
const std::string k204 = "SAORI/1.0 204 No Content\r\n\r\n";
std::string ok(const std::string &arg) {
  return "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\nResult: [" + arg + "]\r\n\r\n";
}

// Sends the bytes exactly as a host does and returns the answer's bytes.
std::string roundtrip(const std::string &request) {
  char *block = hostalloc(request.size());
  std::memcpy(block, request.data(), request.size());
  long len = static_cast<long>(request.size());
  char *answer = saorirequest(block, &len, echodispatch, nullptr);
  EXPECT_NE(answer, nullptr);
  if (!answer) return "<none>";
  std::string a(answer, static_cast<std::size_t>(len));
  hostfree(answer);
  return a;
}

struct framecase {
  const char *what;
  std::string request;
  std::string answer;
};

TEST(SaoriFrame, AnswersEveryRequestForm) {
  const std::string exec = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\n";
  const framecase cases[] = {
      {"empty request", "", k400},
      {"version", "GET Version SAORI/1.0\r\n\r\n", k204},
      {"version, nothing after", "GET Version", k204},
      {"version, lower case", "get version SAORI/1.0\r\n\r\n", k400},
      {"one letter short", "GET Versio", k400},
      {"unknown request", "NOTIFY SAORI/1.0\r\n\r\n", k400},
      {"execute", exec + "Argument0: Check\r\nArgument1: ntp.example\r\n\r\n", ok("ntp.example")},
      {"execute glued to letters", "EXECUTEX\r\nArgument0: Set\r\nArgument1: a\r\n\r\n", ok("a")},
      {"no Argument1", exec + "Argument0: Check\r\n\r\n", k400},
      {"no Argument0", exec + "Argument1: x\r\n\r\n", k400},
      {"command with trailing space", exec + "Argument0: Check \r\nArgument1: x\r\n\r\n", k400},
      {"command in lower case", exec + "Argument0: check\r\nArgument1: x\r\n\r\n", k400},
      {"LF line ends run the value on", "EXECUTE\nArgument0: Check\nArgument1: x\n\n", k400},
      {"empty Argument1", exec + "Argument0: Check\r\nArgument1: \r\n\r\n", ok("")},
      {"only Argument10", exec + "Argument0: Check\r\nArgument10: x\r\n\r\n", k400},
      {"value kept untrimmed", exec + "Argument0: Set\r\nArgument1:  a\tb \r\n", ok(" a\tb ")},
      {"value to the end of text", exec + "Argument0: Set\r\nArgument1: tail", ok("tail")},
      {"first occurrence wins", exec + "Argument0: Set\r\nArgument1: Argument1: y\r\nArgument1: z\r\n", ok("Argument1: y")},
      {"no content command", exec + "Argument0: Quiet\r\nArgument1: \r\n\r\n", k204},
      {"bytes after NUL ignored", exec + "Argument0: Check\r\n" + std::string(1, '\0') + "Argument1: x\r\n", k400},
      {"Shift_JIS value", exec + "Argument0: Set\r\nArgument1: \x83\x5C\x82\xA0\r\n", ok("\x83\x5C\x82\xA0")},
  };
  for (const framecase &c : cases) EXPECT_EQ(roundtrip(c.request), c.answer) << c.what;
  EXPECT_EQ(k400.size(), 29u);
  EXPECT_EQ(k204.size(), 28u);
}

TEST(SaoriFrame, GetArgumentTable) {
  struct {
    const char *text;
    int n;
    int found;
    const char *value;
  } cases[] = {
      {"Argument0: a\r\nArgument1: b\r\n", 1, 1, "b"},
      {"Argument10: x\r\n", 1, 0, "(kept)"},
      {"Argument10: x\r\n", 10, 1, "x"},
      {"Argument1:x\r\n", 1, 0, "(kept)"},
      {"argument1: x\r\n", 1, 0, "(kept)"},
      {"Argument1: a\nb\r\nc", 1, 1, "a\nb"},
      {"Argument1: ", 1, 1, ""},
      {"", 0, 0, "(kept)"},
  };
  for (const auto &c : cases) {
    std::string out = "(kept)";
    EXPECT_EQ(getargument(c.text, c.n, out), c.found) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST(SaoriFrame, HandsBackExactBlockAndLength) {
  char *block = hostalloc(11);
  std::memcpy(block, "GET Version", 11);
  long len = 11;
  char *answer = saorirequest(block, &len, echodispatch, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(len, 28);
  EXPECT_EQ(std::string(answer, 28), k204);
  hostfree(answer);
}

TEST(SaoriFrame, LengthsNoBlockCanHaveReadAsEmpty) {
  // A host never sends these; if one did, it must get the empty request's answer, not a crash.
  for (long bad : {-1L, static_cast<long>(INT_MIN), LONG_MIN}) {
    char *block = hostalloc(4);
    std::memcpy(block, "GET ", 4);
    long len = bad;
    char *answer = saorirequest(block, &len, echodispatch, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer, static_cast<std::size_t>(len)), k400) << bad;
    hostfree(answer);
  }
  EXPECT_EQ(saorirequest(hostalloc(1), nullptr, echodispatch, nullptr), nullptr);
}

TEST(SaoriFrame, LargeRequestWithArgumentsAtTheEnd) {
  std::string big = "EXECUTE SAORI/1.0\r\nX-Padding: " + std::string(1 << 20, 'p') +
                    "\r\nArgument0: Set\r\nArgument1: far\r\n\r\n";
  EXPECT_EQ(roundtrip(big), ok("far"));
}

}  // namespace
