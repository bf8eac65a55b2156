// Parsing of configuration texts and the value tests of ConfigSetting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/frame/config_setting.h"
#include "foundation/core/memory.h"

namespace velquor {
namespace {

// One row gives an input text and the five results Parse must leave for it. The tests below build
// a new ConfigSetting for each row, so row order carries no meaning.
struct ParseCase {
  const char* text;
  const char* name;
  const char* value;
  // The characters between the brackets without outer spaces, kept even when they form no number:
  // "1x" stays readable here while index is -1.
  const char* indexText;
  // -1 covers both a missing and an invalid index, while other negative numbers pass through, as
  // -2 does. Large numbers keep their low 32 bits: 4294967299 - 4294967296 = 3.
  int index;
  // True when no '=' stands outside the brackets. "Name=" is therefore an assignment of an empty
  // value, not a query.
  bool isQuery;
};

// Outer spaces go before the quotes do, so spaces inside a quoted value survive. An '=' within the
// brackets belongs to the index, and the first one after them splits name from value.
const ParseCase kParseCases[] = {
    {"Name = \"a b\" ", "Name", "a b", "", -1, false},
    {"Item(3)=x", "Item", "x", "3", 3, false},
    {"Item[3]=x", "Item", "x", "3", 3, false},
    {"Item[ 3 ]", "Item", "", "3", -1, true},  // spaces make the number invalid
    {"Item(-2)=v", "Item", "v", "-2", -2, false},
    {"Item(+4)=v", "Item", "v", "+4", 4, false},
    {"Item()=v", "Item", "v", "", -1, false},
    {"Item(+)=v", "Item", "v", "+", -1, false},
    {"Item(1x)=v", "Item", "v", "1x", -1, false},
    {"Item(2]=v", "Item", "v", "2", 2, false},
    {"Item(4294967299)=v", "Item", "v", "4294967299", 3, false},  // wraps, defined
    {"Na(1)me=v", "Name", "v", "1", 1, false},
    {"Item(a=b)=c", "Item", "c", "a=b", -1, false},
    {"Item(3", "Item", "", "", -1, true},  // never closed: no index
    {"LogLevel", "LogLevel", "", "", -1, true},
    {"LogLevel ", "LogLevel ", "", "", -1, true},  // a query keeps its spaces
    {" Name = v ", "Name", "v", "", -1, false},
    {"Name=", "Name", "", "", -1, false},
    {"Name =", "Name ", "", "", -1, false},  // nothing after '=': name as collected
    {"Name=   ", "Name", "", "", -1, false},
    {"Name=\"abc", "Name", "\"abc", "", -1, false},  // only an opening quote stays
    {"Name=\" \"", "Name", " ", "", -1, false},
    {"Name=\"", "Name", "", "", -1, false},
    {"Name=\"\"", "Name", "", "", -1, false},
    {"Name=a\"b\"c", "Name", "a\"b\"c", "", -1, false},
    {"Name=\"a\\\"b\"", "Name", "a\\\"b", "", -1, false},  // taken literally
    {"Name=a=b", "Name", "a=b", "", -1, false},
    {"Name=\tv\t", "Name", "\tv\t", "", -1, false},  // only spaces are trimmed
    {"=v", "", "v", "", -1, false},
    {"", "", "", "", -1, true},
};

TEST(ConfigSettingTest, ParseTable) {
  for (const ParseCase& c : kParseCases) {
    ConfigSetting setting;
    // A failed ASSERT ends the whole table, since the fields mean nothing after a failed Parse;
    // the EXPECTs below let the remaining rows run.
    ASSERT_EQ(setting.Parse(c.text, false), kOk) << c.text;
    // Building the string from Data and Length checks the stored length too, which a comparison up
    // to the terminator would not.
    EXPECT_EQ(std::string(setting.name.Data(), setting.name.Length()), c.name) << c.text;
    EXPECT_EQ(std::string(setting.value.Data(), setting.value.Length()), c.value) << c.text;
    EXPECT_EQ(std::string(setting.indexText.Data(), setting.indexText.Length()), c.indexText) << c.text;
    EXPECT_EQ(setting.index, c.index) << c.text;
    EXPECT_EQ(setting.isQuery, c.isQuery) << c.text;
  }
}

TEST(ConfigSettingTest, NullTextAndReparseLeaveNothingBehind) {
  ConfigSetting setting;
  EXPECT_EQ(setting.index, -1);
  EXPECT_FALSE(setting.isQuery);
  ASSERT_EQ(setting.Parse("Item(7)=x", false), kOk);
  // The same object is reused on purpose: the name, value and index 7 of the first text must all
  // be gone. Null also differs from "", which parses as a query.
  ASSERT_EQ(setting.Parse(nullptr, false), kOk);
  EXPECT_TRUE(setting.name.IsEmpty());
  EXPECT_TRUE(setting.value.IsEmpty());
  EXPECT_TRUE(setting.indexText.IsEmpty());
  EXPECT_EQ(setting.index, -1);
  EXPECT_FALSE(setting.isQuery);
}

TEST(ConfigSettingTest, ParseReportsExhaustedMemory) {
  std::string text = "Name=" + std::string(300, 'v');
  ConfigSetting setting;
  memory_test_seam::FailAfter(0);
  // EXPECT rather than ASSERT, because an early return would skip the Reset below and leave the
  // failure armed for later tests.
  EXPECT_EQ(setting.Parse(text.c_str(), false), kOutOfMemory);
  memory_test_seam::Reset();
  // The object that ran out of memory must still be usable for a complete parse.
  ASSERT_EQ(setting.Parse(text.c_str(), false), kOk);
  EXPECT_EQ(setting.value.Length(), 300);
}

// The rows cover a prefix in both directions, a query whose trailing space counts as part of its
// name, and a null name, which matches like an empty one.
TEST(ConfigSettingTest, NameIsFoldsCaseAndComparesWholeNames) {
  struct {
    const char* text;
    const char* name;
    bool expected;
  } cases[] = {
      {"LogLevel=1", "LogLevel", true},  {"loglevel=1", "LOGLEVEL", true}, {"LogLevel(2)=1", "LogLevel", true},
      {"LogLevel ", "LogLevel", false},  {"LogLevel=1", "LogLeve", false},  {"LogLeve=1", "LogLevel", false},
      {"=1", "", true},                  {"=1", nullptr, true},             {"Log_Level=1", "Log-Level", false},
  };
  for (const auto& c : cases) {
    ConfigSetting setting;
    ASSERT_EQ(setting.Parse(c.text, false), kOk);
    EXPECT_EQ(setting.NameIs(c.name), c.expected) << c.text << " vs " << (c.name ? c.name : "(null)");
  }
}

// Sends the value through Parse, so the getters see it trimmed and unquoted. Returns the caller's
// own object for chaining. ASSERT would not compile here, as it needs a function returning void.
ConfigSetting& WithValue(ConfigSetting& setting, const std::string& value) {
  std::string text = "Name=" + value;
  EXPECT_EQ(setting.Parse(text.c_str(), false), kOk);
  return setting;
}

// The whole value must match, with case ignored for the words: "01" and "truex" are false, and so
// is a quoted "1 ", whose space the quotes preserve.
TEST(ConfigSettingTest, OnlyTrueYesAndOneAreTrue) {
  struct {
    const char* value;
    int expected;
  } cases[] = {
      {"TRUE", 1}, {"true", 1}, {"True", 1}, {"yes", 1}, {"Yes", 1}, {"YES", 1}, {"1", 1},   {"\"yes\"", 1},
      {"on", 0},   {"2", 0},    {"-1", 0},   {"", 0},    {"01", 0},  {"11", 0},  {"y", 0},   {"truex", 0},
      {"FALSE", 0}, {"no", 0},  {"\"1 \"", 0},
  };
  for (const auto& c : cases) {
    ConfigSetting setting;
    WithValue(setting, c.value);
    EXPECT_EQ(setting.GetBoolValue(), c.expected) << c.value;
    // IsTrue must agree with GetBoolValue on every row.
    EXPECT_EQ(setting.IsTrue(), c.expected == 1) << c.value;
  }
}

// Reading stops at the first character that is no digit, so "12abc" gives 12 and "abc" 0. Excess
// bits are dropped: 4294967297 is 2^32 + 1 and gives 1, and 0x1FFFFFFFF leaves 32 set bits, which
// is -1.
TEST(ConfigSettingTest, IntegerValues) {
  struct {
    const char* value;
    int32_t expected;
  } cases[] = {
      {"0x1F", 31},   {"0X1f", 31},        {"no", 0},          {"NO", 0},         {"FALSE", 0},
      {"TRUE", 1},    {"yes", 1},          {"12abc", 12},      {"abc", 0},        {"-5", -5},
      {"+7", 7},      {"0x", 0},           {"0xg", 0},         {"0x10", 16},      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},          {"4294967297", 1},  {"0x1FFFFFFFF", -1}, {" 9 ", 9},
  };
  for (const auto& c : cases) {
    ConfigSetting setting;
    EXPECT_EQ(WithValue(setting, c.value).GetIntValue(), c.expected) << c.value;
  }
}

// Both columns hold the same 64 bits read as signed and unsigned, hence -1 beside UINT64_MAX.
// 18446744073709551617 is 2^64 + 1 and wraps to 1. "TRUE" gives 0 here but 1 from GetIntValue.
TEST(ConfigSettingTest, SixtyFourBitValuesWrapWithDefinedBehaviour) {
  struct {
    const char* value;
    int64_t asInt64;
    uint64_t asUInt64;
  } cases[] = {
      {"9223372036854775807", INT64_MAX, 9223372036854775807ULL},
      {"-9223372036854775808", INT64_MIN, 9223372036854775808ULL},
      {"18446744073709551615", -1, UINT64_MAX},
      {"18446744073709551617", 1, 1},  // wraps
      {"0xFFFFFFFFFFFFFFFF", -1, UINT64_MAX},
      {"0x7fffffffffffffff", INT64_MAX, 9223372036854775807ULL},
      {"0x1F", 31, 31},
      {"-1", -1, UINT64_MAX},
      {"5000000000", 5000000000LL, 5000000000ULL},
      {"TRUE", 0, 0},  // no boolean words in the 64-bit reads
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    ConfigSetting setting;
    WithValue(setting, c.value);
    EXPECT_EQ(setting.GetInt64Value(), c.asInt64) << c.value;
    EXPECT_EQ(setting.GetUInt64Value(), c.asUInt64) << c.value;
  }
}

}  // namespace
}  // namespace velquor
