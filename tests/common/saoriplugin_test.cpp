// The export frame of the SAORI plug-ins below its macro: the classic exports' one state, the
// instance-id exports' state per instance, the unknown-instance answer, and a load step that
// fails. Blocks are the host's; the sanitizer build sees any the frame fails to free.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "saoriplugin.h"

namespace {

struct counter {
  std::string folder;
  int requests = 0;
};

void counterload(counter &c, const char *folder, long len) {
  if (len == 5 && std::memcmp(folder, "throw", 5) == 0) {
    c.folder = "half";
    throw std::bad_alloc();
  }
  c.folder.assign(folder, len > 0 ? static_cast<std::size_t>(len) : 0);
}

// "Count" answers how many requests this state has had; "Folder" what load was given.
bool counterdispatch(void *instance, const std::string &command, const std::string &, saorireply &reply) {
  counter &c = *static_cast<counter *>(instance);
  ++c.requests;
  if (command == "Count")
    reply.line("Result", std::to_string(c.requests));
  else if (command == "Folder")
    reply.line("Result", c.folder);
  else
    return false;
  reply.status = saoristatus::ok;
  return true;
}

char *block(const std::string &s) {
  char *b = hostalloc(s.size());
  std::memcpy(b, s.data(), s.size());
  return b;
}

std::string execute(const std::string &command) {
  return "EXECUTE SAORI/1.0\r\nArgument0: " + command + "\r\nArgument1: \r\n\r\n";
}

// The Result value, or "<null>" (then with length 0) when there was no answer.
template <class F>
std::string result(F request) {
  long len = -7;
  char *a = request(&len);
  if (!a) return len == 0 ? "<null>" : "<null with length " + std::to_string(len) + ">";
  std::string s(a, static_cast<std::size_t>(len));
  hostfree(a);
  std::string::size_type at = s.find("Result: ");
  return at == std::string::npos ? s : s.substr(at + 8, s.find('\r', at) - at - 8);
}

TEST(SaoriPlugin, ClassicExportsShareOneState) {
  saoriplugin<counter> app(counterload, counterdispatch);
  EXPECT_EQ(app.load(block("C:\\host\\"), 8), 1);
  auto ask = [&](const std::string &command) {
    std::string r = execute(command);
    return result([&](long *len) { *len = static_cast<long>(r.size()); return app.request(block(r), len); });
  };
  EXPECT_EQ(ask("Count"), "1");
  EXPECT_EQ(ask("Count"), "2");
  EXPECT_EQ(ask("Folder"), "C:\\host\\");
  EXPECT_EQ(app.unload(), 1);
}

TEST(SaoriPlugin, EveryInstanceHasItsOwnState) {
  saoriinstances<counter> set(counterload, counterdispatch);
  long a = set.load(block("/a/"), 3), b = set.load(block("/opt/b/"), 7);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  auto ask = [&](long id, const std::string &command) {
    std::string r = execute(command);
    return result([&](long *len) { *len = static_cast<long>(r.size()); return set.request(id, block(r), len); });
  };
  EXPECT_EQ(ask(a, "Count"), "1");
  EXPECT_EQ(ask(a, "Count"), "2");
  EXPECT_EQ(ask(b, "Count"), "1");
  EXPECT_EQ(ask(b, "Folder"), "/opt/b/");
  EXPECT_EQ(ask(a, "Folder"), "/a/");
  // Unknown and unloaded instances: no answer, the block freed all the same.
  EXPECT_EQ(ask(a + b + 1, "Count"), "<null>");
  EXPECT_EQ(set.unload(a), 1);
  EXPECT_EQ(ask(a, "Count"), "<null>");
  EXPECT_EQ(set.unload(a), 0);
  EXPECT_EQ(ask(b, "Count"), "3") << "unloading one instance touched another";
  EXPECT_EQ(set.unload(b), 1);
}

// A load step that throws leaves what it had done; the export still answers and frees the
// block, and requests are answered from that state.
TEST(SaoriPlugin, LoadStepThatThrows) {
  saoriplugin<counter> app(counterload, counterdispatch);
  EXPECT_EQ(app.load(block("throw"), 5), 1);
  std::string r = execute("Folder");
  EXPECT_EQ(result([&](long *len) { *len = static_cast<long>(r.size()); return app.request(block(r), len); }), "half");

  saoriinstances<counter> set(counterload, counterdispatch);
  long id = set.load(block("throw"), 5);
  EXPECT_GT(id, 0);
  EXPECT_EQ(result([&](long *len) { *len = static_cast<long>(r.size()); return set.request(id, block(r), len); }), "half");
  EXPECT_EQ(set.unload(id), 1);
}

}  // namespace
