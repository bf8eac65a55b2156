// Walking the children of a wide element: every step form ([n], name[n],
// [last()-k], next(), prev(), the child accessors) reaches the child it
// names in any order of steps, also after an edit, and a walk through the C
// interface costs time linear in the number of children.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "velquor.h"
#include "xml/xml_parser.h"
#include "xml_recorder.h"

namespace velquor {
namespace {

using testing::ParseWhole;

// Children 1 to count of <r>: a, b and p:a in turn, each with n="its number",
// a comment and text before every fifth.
std::string WideDocument(int count, std::vector<std::string>* names) {
  static const char* const kNames[] = {"a", "b", "p:a"};
  std::string doc = "<r xmlns:p=\"urn:p\">";
  for (int i = 1; i <= count; ++i) {
    const std::string name = kNames[i % 3];
    names->push_back(name);
    if (i % 5 == 0) doc += "<!--c-->t";
    doc += "<" + name + " n=\"" + std::to_string(i) + "\">v" + std::to_string(i) + "</" + name + ">";
  }
  return doc + "</r>";
}

class XmlChildWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    parser.buildDom = 1;
    parser.preserveAll = 1;  // the comments stay among the children
    ASSERT_EQ(ParseWhole(parser, WideDocument(kCount, &names)), 0);
  }
  // The number of the child reached, 0 when the path fails.
  int Reached(const std::string& path) {
    if (parser.SetXPath(path.c_str(), 1) != 0) return 0;
    const char* n = parser.Document().GetAttributeValue(0);
    return std::atoi(n);
  }
  // The number of the k-th child that the name step `name` matches (by its
  // local or qualified name), 0 when there is none.
  int NthNamed(const std::string& name, int k) const {
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
      const std::string& q = names[i - 1];
      const std::string local = q.substr(q.find(':') == std::string::npos ? 0 : q.find(':') + 1);
      if ((q == name || local == name) && --k == 0) return i;
    }
    return 0;
  }
  static constexpr int kCount = 60;
  XmlParser parser;
  std::vector<std::string> names;
};

// Steps forward, back, in place and in jumps, around the step from which
// the index is used.
std::vector<std::vector<int>> Orders(int count) {
  std::vector<int> forward, backward;
  for (int k = 1; k <= count + 1; ++k) forward.push_back(k);
  backward.assign(forward.rbegin(), forward.rend());
  return {forward, backward, {9, 9, 9, 8, 8, 10, 7}, {50, 3, 51, 2, 60, 1, 30, 31, 29, 61, 30}};
}

TEST_F(XmlChildWalk, EveryStepFormReachesItsChildInAnyOrder) {
  for (const auto& order : Orders(kCount)) {
    for (const int k : order) {
      SCOPED_TRACE(k);
      EXPECT_EQ(Reached("/r/[" + std::to_string(k) + "]"), k <= kCount ? k : 0);
      EXPECT_EQ(Reached("/r/[last()-" + std::to_string(k - 1) + "]"), k <= kCount ? kCount - k + 1 : 0);
      for (const char* name : {"a", "b", "p:a"}) {
        EXPECT_EQ(Reached("/r/" + std::string(name) + "[" + std::to_string(k) + "]"), NthNamed(name, k)) << name;
      }
      if (k <= kCount) {
        EXPECT_EQ(Reached("/r/[" + std::to_string(k) + "]/next()"), k < kCount ? k + 1 : 0);
        EXPECT_EQ(Reached("/r/[" + std::to_string(k) + "]/prev()"), k > 1 ? k - 1 : 1);
        // The child accessors, as XChildName and XChildXText read them.
        ASSERT_EQ(parser.SetXPath("/r", 1), 0);
        EXPECT_STREQ(parser.Document().GetChildQualifiedName(static_cast<uint32_t>(k - 1)), names[k - 1].c_str());
        EXPECT_EQ(std::string(parser.Document().GetChildText(static_cast<uint32_t>(k - 1))), "v" + std::to_string(k));
      }
    }
  }
}

TEST_F(XmlChildWalk, AnEditIsSeenByTheNextStep) {
  EXPECT_EQ(Reached("/r/[20]"), 20);
  EXPECT_EQ(Reached("/r/a[14]"), NthNamed("a", 14));
  ASSERT_EQ(parser.SetXPath("/r/[20]", 1), 0);
  ASSERT_EQ(parser.RemoveCurrent(1), 0);
  names.erase(names.begin() + 19);
  EXPECT_EQ(Reached("/r/[20]"), 21);
  EXPECT_EQ(Reached("/r/[59]"), 60);
  EXPECT_EQ(Reached("/r/[60]"), 0);
  EXPECT_EQ(Reached("/r/a[14]"), NthNamed("a", 14) + 1);
  EXPECT_EQ(Reached("/r/[20]/prev()"), 19);
}

// ---- Through the C interface ----------------------------------------------------------

struct WalkTimes {
  double parse = 0, walk = 0;  // seconds, the least of three rounds
};

const char* Text(void* xml, int property, int i = 0) {
  return static_cast<const char*>(Velquor_XML_Get(xml, property, i, nullptr, nullptr));
}

// Parses <r> with count children on a fresh object, then reads XChildName
// and XChildXText of every child, and every child's XText through an "[i]"
// path, forward and back.
WalkTimes TimeWalk(int count) {
  std::string doc = "<r>";
  for (int i = 0; i < count; ++i) doc += "<c>" + std::to_string(i) + "</c>";
  doc += "</r>";
  using Clock = std::chrono::steady_clock;
  WalkTimes best{1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    void* xml = Velquor_XML_Create(nullptr, nullptr, 0);
    const auto t0 = Clock::now();
    Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0);
    EXPECT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    const auto t1 = Clock::now();
    size_t seen = 0;
    Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/r", 0);
    for (int i = 0; i < count; ++i) {
      seen += std::string(Text(xml, VELQUOR_XML_PROP_XCHILDNAME, i)) == "c";
      seen += std::string(Text(xml, VELQUOR_XML_PROP_XCHILDXTEXT, i)) == std::to_string(i);
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 1; k <= count; ++k) {
        const int i = pass == 0 ? k : count + 1 - k;
        const std::string path = "/r/[" + std::to_string(i) + "]";
        Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, path.c_str(), 0);
        seen += std::string(Text(xml, VELQUOR_XML_PROP_XTEXT)) == std::to_string(i - 1);
      }
    }
    const auto t2 = Clock::now();
    EXPECT_EQ(seen, 4u * count);
    Velquor_XML_Destroy(xml);
    best.parse = std::min(best.parse, std::chrono::duration<double>(t1 - t0).count());
    best.walk = std::min(best.walk, std::chrono::duration<double>(t2 - t1).count());
  }
  return best;
}

TEST(XmlChildWalkTime, LinearInTheNumberOfChildren) {
  WalkTimes times[3];
  const int counts[3] = {2000, 8000, 32000};
  for (int i = 0; i < 3; ++i) {
    times[i] = TimeWalk(counts[i]);
    std::printf("walk of %d children: parse %.2f ms, walk %.2f ms\n", counts[i], times[i].parse * 1e3,
                times[i].walk * 1e3);
  }
  // Four times the children take about four times as long (a walk that
  // steps from the first child each time takes sixteen times as long), and
  // a small multiple of the parse.
  EXPECT_LT(times[2].walk, 8 * times[1].walk);
  EXPECT_LT(times[2].walk, 40 * times[2].parse);
}

}  // namespace
}  // namespace velquor
