// S3 objects on two threads at once, each its own handle: what one builds
// must not touch state of the other (the thread pass of the test command runs
// this under ThreadSanitizer, which reports any shared table built lazily).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "velquor/web/s3.h"

namespace velquor {
namespace {

// The path of presigned links for an object whose name needs encoding; the
// first link's text, or the first error.
std::string PresignedPaths(int rounds) {
  void *h = Velquor_S3_Create(nullptr, nullptr, 0);
  if (h == nullptr) return "no handle";
  Velquor_S3_Set(h, VELQUOR_S3_PROP_ACCESSKEY, 0, "AKIDLOCAL", 0);
  Velquor_S3_Set(h, VELQUOR_S3_PROP_SECRETKEY, 0, "local/secret", 0);
  Velquor_S3_Set(h, VELQUOR_S3_PROP_BUCKET, 0, "alpha", 0);
  std::string first;
  for (int i = 0; i < rounds; ++i) {
    char name[] = "a b/c+d.txt";
    void *argv[3] = {name, reinterpret_cast<void *>(intptr_t{300}), nullptr};
    int lens[3] = {};
    const int rc = Velquor_S3_Do(h, VELQUOR_S3_METHOD_GETLINK, 2, argv, lens, nullptr);
    const std::string link = rc == 0 && argv[2] != nullptr ? static_cast<const char *>(argv[2]) : "error";
    if (i == 0) first = link.substr(0, link.find('?'));
    if (link.substr(0, link.find('?')) != first) {
      first = "changed: " + link;
      break;
    }
  }
  Velquor_S3_Destroy(h);
  return first;
}

TEST(S3OnThreads, PresignedLinksOnTwoObjects) {
  std::string a, b;
  std::thread one([&] { a = PresignedPaths(200); });
  std::thread two([&] { b = PresignedPaths(200); });
  one.join();
  two.join();
  EXPECT_EQ(a, "https://alpha.s3.us-east-1.amazonaws.com/a%20b%2Fc%2Bd.txt");
  EXPECT_EQ(b, a);
}

}  // namespace
}  // namespace velquor
