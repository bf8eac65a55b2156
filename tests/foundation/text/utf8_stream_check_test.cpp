// Utf8StreamCheck against python3's strict UTF-8 decoder: every sequence
// of one to four bytes drawn from the bytes at the edges of the ranges,
// checked whole and cut into two pieces at every point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/utf8_code_point.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

TEST(Utf8StreamCheck, AgreesWithPython3WholeAndSplit) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::vector<std::string> samples;
  for (unsigned char a : edges) {
    samples.emplace_back(1, static_cast<char>(a));
    for (unsigned char b : edges) {
      samples.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
      if (a < 0xE0) continue;  // longer sequences only after a lead byte of three or four
      for (unsigned char c : edges) {
        samples.push_back(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        if (a < 0xF0) continue;
        for (unsigned char d : {0x80, 0xBF, 0x41, 0xC2}) {
          samples.push_back(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                        static_cast<char>(d)});
        }
      }
    }
  }
  // Long ASCII runs around a multi-byte code point, for the word-at-a-time path.
  samples.push_back(std::string(13, 'a') + "\xc3\xa9" + std::string(9, 'b'));
  samples.push_back(std::string(16, 'a') + "\xc3" + std::string(9, 'b'));
  samples.push_back(std::string(8, 'a') + "\xf0\x9f\x98\x80");
  std::string input;
  for (const std::string& s : samples) {
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : s) {
      input.push_back(hex[c >> 4]);
      input.push_back(hex[c & 15]);
    }
    input.push_back('\n');
  }
  std::string verdicts;
  ASSERT_TRUE(testing_oracle::RunPython(R"PY(
import sys
out = []
for line in open(sys.argv[1]):
    try:
        bytes.fromhex(line.strip()).decode("utf-8", "strict")
        out.append("1")
    except UnicodeDecodeError:
        out.append("0")
print("".join(out))
)PY", input, &verdicts));
  ASSERT_GE(verdicts.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const std::string& s = samples[i];
    const bool valid = verdicts[i] == '1';
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      Utf8StreamCheck check;
      const bool fed = check.Feed(s.data(), static_cast<int>(cut)) &&
                       check.Feed(s.data() + cut, static_cast<int>(s.size() - cut));
      EXPECT_EQ(fed && check.AtBoundary(), valid) << "sample " << i << " cut " << cut;
    }
  }
}

}  // namespace
}  // namespace velquor
