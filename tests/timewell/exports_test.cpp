// The time plug-in as a host sees it: the library loaded by path, its exports found by name,
// blocks handed over and freed as the host contract says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exports_support.h"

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

}  // namespace
