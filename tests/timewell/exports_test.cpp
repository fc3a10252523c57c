// The time plug-in as a host sees it: the library loaded by path, its exports found by name,
// blocks handed over and freed as the host contract says.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "exports_support.h"
#include "udpresponder.h"

namespace {

TEST(TimewellExports, LoadRequestUnloadAsAHostDoes) {
  std::string why;
  void *lib = dynopen(pluginpath().c_str(), &why);
  ASSERT_NE(lib, nullptr) << why;
  auto load = reinterpret_cast<loadfn>(dynsym(lib, "load"));
  auto request = reinterpret_cast<requestfn>(dynsym(lib, "request"));
  auto unload = reinterpret_cast<unloadfn>(dynsym(lib, "unload"));
  ASSERT_TRUE(load && request && unload);

  EXPECT_EQ(load(block("C:\\host\\"), 8), 1);
  long len = 11;
  char *answer = request(block("GET Version"), &len);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(std::string(answer, static_cast<std::size_t>(len)), "SAORI/1.0 204 No Content\r\n\r\n");
  hostfree(answer);
  len = 0;
  answer = request(block(""), &len);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(len, 29);
  hostfree(answer);
  EXPECT_EQ(unload(), 1);
  dynclose(lib);
}

// The shipped random source, seen on the wire: each request carries a stamp of its own, and the
// plug-in takes the reply that echoes it.
TEST(TimewellExports, EveryRequestCarriesItsOwnStamp) {
  std::string why;
  void *lib = dynopen(pluginpath().c_str(), &why);
  ASSERT_NE(lib, nullptr) << why;
  auto request = reinterpret_cast<requestfn>(dynsym(lib, "request"));
  ASSERT_TRUE(request);
  std::set<std::string> stamps;
  const int kRequests = 4;
  for (int i = 0; i < kRequests; ++i) {
    std::string reply(48, '\0');
    reply[0] = 0x1C;   // version 3, server, stratum 2: a server that has the time
    reply[1] = 2;
    reply[40] = static_cast<char>(0xE0);   // a time in 2019: any time after 1970 would do
    udpresponder server(udpresponder::reply, reply);
    std::string text = "EXECUTE SAORI/1.0\r\nArgument0: Check\r\nArgument1: 127.0.0.1:" +
                       std::to_string(server.port()) + "\r\n\r\n";
    long len = static_cast<long>(text.size());
    char *answer = request(block(text), &len);
    ASSERT_NE(answer, nullptr);
    std::string a(answer, static_cast<std::size_t>(len));
    hostfree(answer);
    if (a.find("ERR_CONNECT") != std::string::npos) GTEST_SKIP() << "no connection outside tests/sandbox";
    EXPECT_NE(a.find("Result: OK\r\n"), std::string::npos) << a;
    std::string sent = server.request();
    ASSERT_EQ(sent.size(), 48u);
    EXPECT_EQ(sent.substr(0, 40), "\x0B" + std::string(39, '\0'));
    stamps.insert(sent.substr(40));
  }
  EXPECT_EQ(stamps.size(), static_cast<std::size_t>(kRequests)) << "a stamp came twice";
  dynclose(lib);
}

}  // namespace
