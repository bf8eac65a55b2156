// Wildcard matching: the pattern rules, agreement with the recursive
// definition on many small cases, and speed on pathological patterns.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "foundation/strings/wildcard_matcher.h"

namespace velquor {
namespace {

// Both strings end at their zero byte, so texts that contain one are tested separately through the
// overload with lengths.
struct MatchCase {
  const char* text;
  const char* pattern;
  bool caseInsensitive;
  bool expected;
};

// A set ends at its first "]", so in "[a-c]]" the second one is an ordinary character that the
// text must supply. A "-" directly before the "]" is a member and makes no range. A backslash
// takes the next character literally but matches nothing when it ends the pattern.
const MatchCase kMatchCases[] = {
    {"abc", "a*", false, true},
    {"abc", "*c", false, true},
    {"abc", "a?c", false, true},
    {"abc", "abc", false, true},
    {"abc", "ab", false, false},
    {"ab", "abc", false, false},
    {"ABC", "a*", false, false},
    {"ABC", "a*", true, true},
    {"abc", "A?C", true, true},
    {"b", "[a-c]", false, true},
    {"b", "[c-a]", false, true},
    {"d", "[a-c]", false, false},
    {"b", "[]", false, false},
    {"b", "[]b]", false, false},  // "[]" is an empty set
    {"anything", "\\", false, false},
    {"", "\\", false, false},
    {"a", "a\\", false, false},
    {"", "*", false, true},
    {"", "", false, true},
    {"", "**", false, true},
    {"a", "", false, false},
    {"", "a", false, false},
    {"", "?", false, false},
    {"", "*?", false, false},
    {"a*c", "a\\*c", false, true},
    {"abc", "a\\*c", false, false},
    {"A", "\\a", true, true},
    {"A", "[a]", true, false},  // sets compare exactly
    {"A", "[A-Z]", true, true},
    {"a", "[A-Z]", true, false},
    {"b", "[abc", false, true},  // matched and never closed: closed at the end
    {"d", "[abc", false, false},
    {"bx", "[abc", false, false},
    {"b]", "[a-c]]", false, true},
    {"-", "[a-]", false, true},
    {"a", "[a-]", false, true},
    {"x", "[a-cx]", false, true},
    {"*", "[*]", false, true},
    {"[", "\\[", false, true},
    {"ab", "[a][b]", false, true},
    {"\x80", "[\x80-a]", false, true},  // signed bytes: -128 to 97
    {"b", "[\x80-a]", false, false},
    {"\xff", "[\x01-\x7f]", false, false},
    {"\xff", "[\xfe-\x01]", false, true},  // -2 to 1
    {"abcabc", "*abc", false, true},
    {"mississippi", "m*iss*ppi", false, true},
    {"mississippi", "m*iss*x", false, false},
    {"mississippi", "*s*s*s*s*", false, true},
    {"mississippi", "*s*s*s*s*s*", false, false},
    {"aaa", "a*a*a*a", false, false},
    {"aaaa", "a*a*a*a", false, true},
    {"xyz", "*?", false, true},
    {"report-2024.txt", "*-20[0-9][0-9].txt", false, true},
    {"report-2024.TXT", "*-20[0-9][0-9].txt", true, true},
};

TEST(WildcardMatcherTest, PatternRules) {
  for (const MatchCase& c : kMatchCases) {
    EXPECT_EQ(WildcardMatcher::Match(c.text, c.pattern, c.caseInsensitive), c.expected)
        << "text \"" << c.text << "\" pattern \"" << c.pattern << "\" ci " << c.caseInsensitive;
  }
}

TEST(WildcardMatcherTest, NullTextsAndBytesWithLengths) {
  // Null behaves as an empty string on either side: it matches "*" and an empty pattern, but an
  // empty pattern does not match "a".
  EXPECT_TRUE(WildcardMatcher::Match(nullptr, "*", false));
  EXPECT_TRUE(WildcardMatcher::Match(nullptr, nullptr, false));
  EXPECT_FALSE(WildcardMatcher::Match("a", nullptr, false));
  // With explicit lengths a zero byte is ordinary text, which "?" can match.
  EXPECT_TRUE(WildcardMatcher::Match("a\0b", 3, "a?b", 3, false));
  EXPECT_TRUE(WildcardMatcher::Match("a\0b", 3, "a\0b", 3, false));
  EXPECT_FALSE(WildcardMatcher::Match("a\0b", 3, "a", 1, false));
  EXPECT_TRUE(WildcardMatcher::Match("abc", 2, "ab", 2, false)) << "only the given bytes count";
  // A negative length counts as empty, so the three bytes behind the pointer are ignored.
  EXPECT_TRUE(WildcardMatcher::Match("abc", -1, "", 0, false));
}

// The matcher as a literal recursive reading of its rules, for small inputs.
bool ReferenceMatch(const char* t, int tl, const char* p, int pl, bool ci) {
  // Folds ASCII letters only. It serves literals and escaped characters; sets are compared without
  // it even when case is ignored.
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
  if (pl == 0) return tl == 0;
  // With no text left, only stars can still match. Returning here also means that the cases below
  // may read t[0].
  if (tl == 0) {
    for (int i = 0; i < pl; ++i) {
      if (p[i] != '*') return false;
    }
    return true;
  }
  switch (p[0]) {
    case '*':
      if (pl == 1) return true;
      // k is the number of text bytes left for the rest of the pattern. It runs from all of them,
      // where the star takes none, down to 0, where it takes everything.
      for (int k = tl; k >= 0; --k) {
        if (ReferenceMatch(t + tl - k, k, p + 1, pl - 1, ci)) return true;
      }
      return false;
    case '?':
      return ReferenceMatch(t + 1, tl - 1, p + 1, pl - 1, ci);
    case '\\':
      if (pl == 1) return false;
      if (ci ? upper(p[1]) != upper(t[0]) : p[1] != t[0]) return false;
      return ReferenceMatch(t + 1, tl - 1, p + 2, pl - 2, ci);
    case '[': {
      // Sets compare signed bytes, so 0x80 is -128 and the range from 0x80 to "a" covers -128 to
      // 97, which leaves out "b" at 98.
      const signed char c = static_cast<signed char>(t[0]);
      for (int k = 1;;) {
        // Reaching the end or the "]" without a hit fails. This also makes "[]" match nothing.
        if (k >= pl || p[k] == ']') return false;
        signed char lo = static_cast<signed char>(p[k]);
        bool hit;
        // A range needs an end that exists and is not the "]". For "[a-]" this test fails, so "a"
        // and "-" are tried as single members.
        if (k + 2 < pl && p[k + 1] == '-' && p[k + 2] != ']') {
          signed char hi = static_cast<signed char>(p[k + 2]);
          // Either order of the ends is accepted, so "[c-a]" equals "[a-c]".
          hit = (c >= lo && c <= hi) || (c >= hi && c <= lo);
          k += 3;
        } else {
          hit = c == lo;
          ++k;
        }
        // The first hit decides. The remaining members are skipped unread, so that matching
        // resumes after the closing bracket.
        if (hit) {
          while (k < pl && p[k] != ']') ++k;
          // An unclosed set uses up the pattern, so the text must end with this byte: "[abc"
          // matches "b" but not "bx".
          if (k == pl) return tl == 1;
          return ReferenceMatch(t + 1, tl - 1, p + k + 1, pl - k - 1, ci);
        }
      }
    }
    default:
      if (ci ? upper(p[0]) != upper(t[0]) : p[0] != t[0]) return false;
      return ReferenceMatch(t + 1, tl - 1, p + 1, pl - 1, ci);
  }
}

TEST(WildcardMatcherTest, AgreesWithTheRecursiveRules) {
  // The fixed seed repeats the same cases in each run, so a failure can be reproduced.
  std::mt19937 random(20240101);
  // The star is listed twice to make it twice as likely as the other bytes. The terminator is
  // excluded below by the - 1.
  const char patternBytes[] = "abA*?*[]-\\";
  const char textBytes[] = "abA-[]*";
  int matches = 0;
  for (int round = 0; round < 50000; ++round) {
    std::string pattern, text;
    // Lengths of 0 to 7 keep the reference affordable, since it retries the rest of the pattern
    // for each split a star allows.
    const int pl = static_cast<int>(random() % 8), tl = static_cast<int>(random() % 8);
    for (int i = 0; i < pl; ++i) pattern += patternBytes[random() % (sizeof(patternBytes) - 1)];
    for (int i = 0; i < tl; ++i) text += textBytes[random() % (sizeof(textBytes) - 1)];
    const bool ci = (round & 1) != 0;
    const bool expected = ReferenceMatch(text.data(), tl, pattern.data(), pl, ci);
    matches += expected;
    ASSERT_EQ(WildcardMatcher::Match(text.data(), tl, pattern.data(), pl, ci), expected)
        << "text \"" << text << "\" pattern \"" << pattern << "\" ci " << ci;
  }
  EXPECT_GT(matches, 1000) << "the random cases should include many matches";
}

TEST(WildcardMatcherTest, PathologicalPatternsStayFast) {
  // At this length, trying every combination of star positions as ReferenceMatch does would not
  // finish in reasonable time. Most cases fail only because the last byte sought is missing, which
  // forces a naive matcher through all of them.
  const std::string as(100000, 'a');
  const std::string withB = as + "b";
  struct {
    const std::string* text;
    const char* pattern;
    bool expected;
  } cases[] = {
      {&as, "a*a*a*a*a*b", false},
      {&withB, "a*a*a*a*a*b", true},
      {&as, "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
      {&as, "*?*?*?*?*?*?*?*?*?*?*?*?*x", false},
      {&as, "*[a-a]*[a-a]*[a-a]*[a-a]*[b]", false},
      {&as, "*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false},
  };
  // One clock covers all the cases together, so the limit of 3000 milliseconds is for their sum.
  const auto start = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatcher::Match(c.text->c_str(), c.pattern, false), c.expected) << c.pattern;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 3000);
}

}  // namespace
}  // namespace velquor
