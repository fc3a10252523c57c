// POSIX only: the instance-id exports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exports_support.h"

namespace {

// The prefixed exports pass an instance id as their first argument. Each load gives its own
// positive id; the second argument is the folder block's length ("." is 1, "/opt/host/" is 10).
TEST(TimewellExports, InstanceIdExports) {
  std::string why;
  void *lib = dynopen(pluginpath().c_str(), &why);
  ASSERT_NE(lib, nullptr) << why;
  auto load = reinterpret_cast<long (*)(char *, long)>(dynsym(lib, "timewell_saori_load"));
  auto request = reinterpret_cast<char *(*)(long, char *, long *)>(dynsym(lib, "timewell_saori_request"));
  auto unload = reinterpret_cast<int (*)(long)>(dynsym(lib, "timewell_saori_unload"));
  ASSERT_TRUE(load && request && unload);

  long a = load(block("."), 1), b = load(block("/opt/host/"), 10);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  // 11 is the length of "GET Version".
  long len = 11;
  char *answer = request(b, block("GET Version"), &len);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(len, 28);
  // Answers of these exports are released with std::free, where the unprefixed exports' answers go
  // to hostfree.
  std::free(answer);
  EXPECT_EQ(unload(a), 1);
  len = 11;
  // After unload, the id gets no answer and the length is set to 0.
  EXPECT_EQ(request(a, block("GET Version"), &len), nullptr);   // unloaded: no answer
  EXPECT_EQ(len, 0);
  EXPECT_EQ(unload(a), 0);
  EXPECT_EQ(unload(b), 1);
  dynclose(lib);
}
}  // namespace
