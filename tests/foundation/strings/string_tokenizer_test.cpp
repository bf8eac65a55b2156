// Cutting texts into tokens in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strings/string_tokenizer.h"

namespace velquor {
namespace {

// Every token up to the end, and the status after the last call.
std::vector<std::string> AllTokens(StringTokenizer& tokenizer) {
  std::vector<std::string> tokens;
  // The bound ends the loop even if the tokenizer never reports the end.
  for (int guard = 0; guard < 100; ++guard) {
    char* token = tokenizer.NextToken();
    // Only the status tells the end, because an empty token can be a real one when delimiters are
    // not skipped.
    if (tokenizer.status == StringTokenizer::kNoMoreTokens) {
      EXPECT_STREQ(token, "");
      break;
    }
    EXPECT_GE(token, tokenizer.text.Data());
    EXPECT_LE(token, tokenizer.text.Data() + tokenizer.text.Length()) << "tokens point into the tokenizer's text";
    tokens.emplace_back(token);
  }
  return tokens;
}

TEST(StringTokenizerTest, DefaultDelimitersSkipRuns) {
  StringTokenizer tokenizer;
  ASSERT_EQ(tokenizer.SetText("  a  b "), kOk);
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "b"}));
  // Asking again after the end stays at the end and does not start over.
  EXPECT_STREQ(tokenizer.NextToken(), "");
  EXPECT_EQ(tokenizer.status, StringTokenizer::kNoMoreTokens);

  ASSERT_EQ(tokenizer.SetText("one\r\ntwo\tthree"), kOk);
  // The status left by the previous text must be cleared, or the new one would seem finished
  // already.
  EXPECT_EQ(tokenizer.status, 0);
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(StringTokenizerTest, GivenDelimitersAndEmptyTokens) {
  StringTokenizer tokenizer;
  ASSERT_EQ(tokenizer.SetText("a,,b,", 5, ","), kOk);
  // The trailing comma adds no empty token.
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "b"}));

  ASSERT_EQ(tokenizer.SetText("a,,b", 4, ","), kOk);
  // This has to follow SetText, which turns skipping back on.
  tokenizer.skipLeadingDelimiters = false;
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "", "b"}));

  ASSERT_EQ(tokenizer.SetText("a b,c", 5, nullptr), kOk);
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a b,c"})) << "an empty set cuts nothing";

  // A negative length counts as empty text.
  ASSERT_EQ(tokenizer.SetText("abc", -3, ","), kOk);
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{}));
  EXPECT_TRUE(tokenizer.skipLeadingDelimiters) << "SetText resets the tokenizer";
}

TEST(StringTokenizerTest, DelimitersCanChangeBetweenTokens) {
  StringTokenizer tokenizer;
  ASSERT_EQ(tokenizer.SetText("a b;c d"), kOk);
  EXPECT_STREQ(tokenizer.NextToken(), "a");
  // Each call goes on just behind the delimiter that ended the token before. After "a" the rest is
  // "b;c d", and cutting at the semicolon leaves "c d".
  EXPECT_STREQ(tokenizer.NextToken(";"), "b");
  EXPECT_STREQ(tokenizer.NextToken(" "), "c");
  EXPECT_STREQ(tokenizer.NextToken(nullptr), "d");
  EXPECT_STREQ(tokenizer.NextToken(), "");
  EXPECT_EQ(tokenizer.status, StringTokenizer::kNoMoreTokens);

  // Reset drops the text and brings back the default delimiters, the start position and a status
  // of 0, even after the end was reached.
  tokenizer.Reset();
  EXPECT_TRUE(tokenizer.text.IsEmpty());
  EXPECT_STREQ(tokenizer.delimiters.Data(), " \r\n\t");
  EXPECT_EQ(tokenizer.position, 0);
  EXPECT_EQ(tokenizer.status, 0);
}

}  // namespace
}  // namespace velquor
