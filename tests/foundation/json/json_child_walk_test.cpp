// Reading the children of a wide array through the C interface, each once,
// in a random order costs a few times reading them in order, never the
// thousand times of a walk from child to child: a child is reached by its
// index in constant time, whether by XChildXText(i) or by an "[i]" path. The
// time is the thread's processor time, the least of several rounds, so that
// a loaded machine does not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"
#include "velquor.h"

namespace velquor {
namespace {

constexpr int kChildren = 64000;

const char* Text(void* json, int property, int i = 0) {
  return static_cast<const char*>(Velquor_JSON_Get(json, property, i, nullptr, nullptr));
}

// The value of child i, as the document writes it.
std::string ValueOf(int i) { return std::to_string(i * 7 + 3); }

// Reads every child once in the order given, one way or the other; the
// processor seconds taken, or a negative value when a child read wrong.
double ReadChildren(void* json, const std::vector<int>& order, bool byPath) {
  const double start = test_util::ThreadSeconds();
  std::string path;
  for (const int i : order) {
    const char* value;
    if (byPath) {
      path = "/json/[" + std::to_string(i + 1) + "]";
      if (Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, path.c_str(), 0) != 0) return -1;
      value = Text(json, VELQUOR_JSON_PROP_XTEXT);
    } else {
      value = Text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, i);
    }
    if (value != ValueOf(i)) return -1;
  }
  return test_util::ThreadSeconds() - start;
}

TEST(JsonChildWalkTime, RandomOrderCostsAFewTimesTheOrderedWalk) {
  std::string doc = "[";
  for (int i = 0; i < kChildren; ++i) doc += (i > 0 ? "," : "") + ValueOf(i);
  doc += "]";
  std::vector<int> ordered(kChildren);
  std::iota(ordered.begin(), ordered.end(), 0);
  std::vector<int> shuffled = ordered;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(169));
  for (const bool byPath : {false, true}) {
    SCOPED_TRACE(byPath ? "by path" : "by XChildXText");
    // The least of seven rounds each, on one parsed document, the two walks
    // taking turns.
    void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
    ASSERT_EQ(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.data(), static_cast<int>(doc.size())), 0);
    ASSERT_EQ(Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0), 0);
    double inOrder = 1e9, random = 1e9;
    for (int round = 0; round < 7; ++round) {
      const double a = ReadChildren(json, ordered, byPath);
      const double b = ReadChildren(json, shuffled, byPath);
      ASSERT_GE(a, 0);
      ASSERT_GE(b, 0);
      inOrder = std::min(inOrder, a);
      random = std::min(random, b);
    }
    Velquor_JSON_Destroy(json);
    std::printf("%d children %s: in order %.2f ms, in random order %.2f ms\n", kChildren,
                byPath ? "by path" : "by XChildXText", inOrder * 1e3, random * 1e3);
    // The bound is far from both sides. Here the random order costs 1.1 to
    // 1.8 times the ordered walk, and up to 10 times in processor time with
    // every core busy and half of them thrashing the shared cache (a random
    // order misses the cache on most reads; wall-clock time, which counts
    // the time the thread waits for a processor, went to 70 times). A walk
    // that steps from the last child read to the one asked for makes about
    // 21,000 steps per read in random order (a third of the array) against
    // one in order: modelled over this tree, 1,100 to 1,300 times the
    // ordered walk.
    EXPECT_LT(random, 50 * inOrder);
  }
}

}  // namespace
}  // namespace velquor
