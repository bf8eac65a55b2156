// JSON output: escaping, number checks, subtree serialisation.
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/cpu_features.h"
#include "foundation/json/json_parser.h"

namespace velquor {
namespace {

std::string Escaped(const char* text, int codePage, bool slash = true) {
  ByteString out;
  EXPECT_EQ(EscapeString(text, out, codePage, slash), 0);
  return std::string(out.Data(), out.Length());
}

TEST(JsonWriter, EscapeString) {
  EXPECT_EQ(Escaped("\t\x01\"\\", 65001), "\\t\\u0001\\\"\\\\");
  EXPECT_EQ(Escaped("\b\f\n\r\x1f", 65001), "\\b\\f\\n\\r\\u001F");
  EXPECT_EQ(Escaped("a/b", 65001), "a\\/b");
  EXPECT_EQ(Escaped("a/b", 65001, false), "a/b");
  // A single-byte code page gets its high bytes escaped, 0xFF excepted.
  EXPECT_EQ(Escaped("\xE9\xFF", 28591), "\\u00E9\xFF");
  EXPECT_EQ(Escaped("\xE9\xFF", 65001), "\xE9\xFF");
  // Code page 0 is UTF-8: "é" stays two bytes of UTF-8 instead of "\u00C3\u00A9".
  EXPECT_EQ(Escaped("caf\xC3\xA9 \xF0\x9F\x98\x80", 0), "caf\xC3\xA9 \xF0\x9F\x98\x80");
}

// Each byte to escape, alone in runs of every length across the 16-byte
// moves of the escaping, gives in every scan variant what the portable one
// gives, slash escaped or not, in UTF-8 and in a single-byte code page.
TEST(JsonWriter, EscapingVariantsAgreeAcrossTheirSteps) {
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  const char specials[] = {'"', '\\', '/', '\n', '\x01', '\x1f', '\x7f', '\xc3', '\xff', ' '};
  for (int length = 1; length <= 50; ++length) {
    for (int at = 0; at < length; ++at) {
      for (char special : specials) {
        std::string text(static_cast<size_t>(length), 'a');
        text[static_cast<size_t>(at)] = special;
        for (int codePage : {65001, 28591}) {
          for (bool slash : {false, true}) {
            std::string portable;
            {
              ScopedCpuFeatures none(0);
              portable = Escaped(text.c_str(), codePage, slash);
            }
            for (const Variant& v : variants) {
              if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
              ScopedCpuFeatures features(v.mask);
              EXPECT_EQ(Escaped(text.c_str(), codePage, slash), portable)
                  << v.name << " length " << length << " at " << at << " byte " << static_cast<int>(special);
            }
          }
        }
      }
    }
  }
}

TEST(JsonWriter, NumberNormalisationAndGrammar) {
  struct Case {
    const char* in;
    const char* normalised;
    bool valid;
  } cases[] = {
      {"007", "7", true},        {"-007", "-7", true},     {"00.5", "0.5", true}, {"0e3", "0e3", true},
      {"+5", "+5", false},       {"-0", "0", true},        {" 12 ", "12", true},  {"", "", false},
      {"1.", "1.", false},       {".5", ".5", false},      {"1e", "1e", false},   {"1e+", "1e+", false},
      {"-1.25E-7", "-1.25E-7", true}, {"1,2", "1,2", false}, {"1]", "1]", false}, {"0x10", "x10", false},
      {"Infinity", "Infinity", false}, {"NaN", "NaN", false}, {"1 2", "1 2", false},
  };
  for (const Case& c : cases) {
    ByteString out;
    ASSERT_EQ(NormalizeNumber(c.in, out), 0);
    EXPECT_STREQ(out.Data(), c.normalised) << c.in;
    EXPECT_EQ(IsJsonNumber(out.Data(), out.Length()), c.valid) << c.in;
  }
}

// Values from outside are checked before normalisation: more than one sign is
// refused even where the normal form would be a number.
TEST(JsonWriter, NumberValuesAreNumbersBeforeNormalisation) {
  struct Case {
    const char* in;
    int code;
    const char* normalised;
  } cases[] = {
      {"--1", kNotANumber, nullptr}, {"-0-0-1", kNotANumber, nullptr}, {"0-1", kNotANumber, nullptr},
      {"-", kNotANumber, nullptr},   {"+5", kNotANumber, nullptr},     {" -007 ", 0, "-7"},
      {"-0", 0, "0"},                {"00.5e-3", 0, "0.5e-3"},         {"1e--3", kNotANumber, nullptr},
  };
  for (const Case& c : cases) {
    ByteString out;
    EXPECT_EQ(NormalizeNumberValue(c.in, out), c.code) << c.in;
    if (c.normalised != nullptr) {
      EXPECT_STREQ(out.Data(), c.normalised) << c.in;
    }
  }
}

TEST(JsonWriter, SerializeIndentedAndCompact) {
  JsonParser p;
  p.BuildDOM = 1;
  p.StringProcessingOptions = 3;
  ASSERT_EQ(p.ParseChunk("{\"a\":1,\"b\":[TRUE,null,False],\"e\":{}}"), 0);
  ByteString out;
  ASSERT_EQ(p.SerializeNode(p.Root(), "", out), 0);
  EXPECT_STREQ(out.Data(),
               "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    true,\r\n    null,\r\n    false\r\n  ],\r\n  \"e\": {\r\n  }\r\n}");
  ASSERT_EQ(p.SerializeNode(p.Root(), nullptr, out), 0);
  EXPECT_STREQ(out.Data(), "{\"a\":1,\"b\":[true,null,false],\"e\":{}}");

  JsonParser empty;
  empty.BuildDOM = 1;
  ASSERT_EQ(empty.ParseChunk("{}"), 0);
  ASSERT_EQ(empty.SerializeNode(empty.Root(), "", out), 0);
  EXPECT_STREQ(out.Data(), "{\r\n}");
}

TEST(JsonWriter, StoredFormsFollowStringProcessingOptions) {
  struct Case {
    int options;
    const char* in;
    const char* out;
  } cases[] = {
      {0, "[\"a\\u00e9\\/\"]", "[\"a\\u00e9\\/\"]"},  // stored as read, written as stored
      {3, "[\"a\\u00e9\\/\"]", "[\"a\xC3\xA9\\/\"]"},  // decoded, then escaped again
      {1, "[\"abc\"]", "[\"abc\"]"},                   // quotes added, no escaping
      {3, "[\"\"]", "[\"\"]"},
      {2, "{\"n\\\"\":\"a\\\"b\\u00e9\"}", "{\"n\\\"\":\"a\\\"b\xC3\xA9\"}"},  // decoded with its quotes: the inside escaped
  };
  for (const Case& c : cases) {
    JsonParser p;
    p.BuildDOM = 1;
    p.StringProcessingOptions = c.options;
    ASSERT_EQ(p.ParseChunk(c.in), 0);
    ByteString out;
    ASSERT_EQ(p.SerializeNode(p.Root(), nullptr, out), 0);
    EXPECT_STREQ(out.Data(), c.out) << c.in;
  }
}

TEST(JsonWriter, StateStack) {
  JsonWriterStateStack s;
  EXPECT_EQ(s.Push(2), -1);
  EXPECT_EQ(s.Pop(), -1);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(s.Push(i % 2), 0);
  EXPECT_EQ(s.Top()->kind, 1);
  EXPECT_EQ(s.Top()->state, 3);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(s.Pop(), 0);
  EXPECT_EQ(s.Top(), nullptr);
  EXPECT_EQ(s.stackState, 4);
  s.Clear();
  EXPECT_EQ(s.stackState, 0);
}

}  // namespace
}  // namespace velquor
