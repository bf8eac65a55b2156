// The JSON parser: events, chunking, record formats, comments, errors, depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/cpu_features.h"
#include "foundation/json/json_parser.h"
#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "json_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using json_test::Canonical;
using json_test::RecordingParser;

struct Outcome {
  int code = 0;
  std::string error;
  std::vector<std::string> events;
  std::string tree;
  std::string serialised;
};

// Parses text cut at the given offsets (ascending) and finishes.
Outcome ParseInPieces(const std::string& text, const std::vector<size_t>& cuts, bool dom, int options = 3,
                      int format = 0, bool cache = false, bool validate = false) {
  RecordingParser p;
  p.BuildDOM = dom ? 1 : 0;
  p.ValidateValues = validate ? 1 : 0;
  p.CacheContent = cache ? 1 : 0;
  p.StringProcessingOptions = options;
  p.SetRecordStartDelimiter("<");
  p.SetRecordEndDelimiter(">");
  EXPECT_EQ(p.SetInputFormat(format), 0);
  Outcome o;
  size_t from = 0;
  std::vector<size_t> all = cuts;
  all.push_back(text.size());
  for (size_t cut : all) {
    if (o.code == 0 && cut > from) o.code = p.ParseChunk(text.data() + from, static_cast<int>(cut - from));
    from = cut;
  }
  if (text.empty()) o.code = p.ParseChunk("", 0);
  if (o.code == 0) o.code = p.FinishParse();
  o.error = p.lastErrorText.Data();
  o.events = p.events;
  o.tree = Canonical(p);
  ByteString s;
  p.SerializeNode(p.Root(), nullptr, s);
  o.serialised = s.Data();
  return o;
}

Outcome ParseWhole(const std::string& text, bool dom = true, int options = 3, int format = 0) {
  return ParseInPieces(text, {}, dom, options, format);
}

std::vector<std::string> Events(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(JsonParserEvents, ObjectInDomMode) {
  Outcome o = ParseWhole("{\"a\":1}");
  ASSERT_EQ(o.code, 0) << o.error;
  EXPECT_EQ(o.events, Events({"SD:", "S:json", "S:a", "C:1", "E:a", "E:json", "ED:"}));
}

TEST(JsonParserEvents, StreamingModeMatches) {
  Outcome o = ParseWhole(" {\"a\" : [true, \"x\"]}", false);
  ASSERT_EQ(o.code, 0) << o.error;
  EXPECT_EQ(o.events, Events({"W: ", "SD:", "S:json", "S:a", "W: ", "W: ", "S:", "C:true", "E:", "S:", "W: ",
                              "C:x", "E:", "E:a", "E:json", "ED:"}));
}

TEST(JsonParserEvents, ScalarDocumentsRaiseOnlyDocumentAndCharacters) {
  Outcome o = ParseWhole("\"hi\"");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.events, Events({"SD:", "C:hi", "ED:"}));
  EXPECT_EQ(o.tree, "S6869");
  o = ParseWhole("-12.5e3");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.tree, "N-12.5e3");
  o = ParseWhole("null");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.tree, "Z");
}

TEST(JsonParserEvents, BracketEventsInStreamingMode) {
  RecordingParser p;
  p.FireEventsOnBrackets = 1;
  p.StringProcessingOptions = 3;
  ASSERT_EQ(p.ParseChunk("{\"a\":[1,2]}"), 0);
  ASSERT_EQ(p.FinishParse(), 0);
  EXPECT_EQ(p.events, Events({"SD:", "S:json", "S:{", "S:a", "S:[", "C:1", "E:", "C:2", "E:", "E:]", "E:a", "E:}",
                              "E:json", "ED:"}));
}

TEST(JsonParserGrammar, AcceptedAndRejectedTexts) {
  struct Case {
    const char* text;
    int code;
    const char* error;
    const char* serialised;
  } cases[] = {
      {"[]", 0, "", "[]"},
      {"{}", 0, "", "{}"},
      {"[1,]", 0, "", "[1]"},
      {"{\"a\":1,}", 0, "", "{\"a\":1}"},
      {"{\"a\":True}", 0, "", "{\"a\":true}"},
      {"{\"a\":False,\"b\":NULL}", 0, "", "{\"a\":false,\"b\":null}"},
      {"True", 10232, "Invalid JSON markup.", nullptr},
      {"[1-2e+.]", 0, "", "[1-2e+.]"},
      {"({\"a\":1})", 0, "", "{\"a\":1}"},
      {"{\"a\":1})", 10232, "Unexpected content found after end of JSON document.", "{\"a\":1}"},
      {"// c\n{/* c */\"a\"/**/:1 // c\n}/* c */", 0, "", "{\"a\":1}"},
      {"[1 /x]", 10232, "Invalid JSON markup.", "[1]"},
      {"[1}", 10232, "Invalid JSON markup.", "[1]"},
      {"{\"a\" 1}", 10232, "Invalid JSON markup.", nullptr},
      {"[tru]", 10232, "Invalid JSON markup.", nullptr},
      {"[truex]", 10232, "Invalid JSON markup.", nullptr},
      {"{\"a\":1", 10232, "Invalid end state for parser.", "{\"a\":null}"},
      {"   ", 10234, "DOM tree unavailable: no JSON markup was found in input text.", ""},
      {"", 10234, "DOM tree unavailable: no JSON markup was found in input text.", ""},
      {"/* c */", 10234, "DOM tree unavailable: no JSON markup was found in input text.", ""},
      // White space is space, tab, line feed and carriage return (RFC 8259
      // section 2): a form feed is refused as a vertical tab is, also after
      // a run that the fast path takes 16 bytes a step.
      {"[\f]", 10232, "Invalid JSON markup.", nullptr},
      {"\f[1]", 10232, "Invalid JSON markup.", nullptr},
      {"[1]\f", 10232, "Unexpected content found after end of JSON document.", "[1]"},
      {"[\v]", 10232, "Invalid JSON markup.", nullptr},
      {"[1,                    \f2]", 10232, "Invalid JSON markup.", nullptr},
      {"[1, \t\r\n 2]", 0, "", "[1,2]"},
      {"[1,,2]", 10232, "Invalid JSON markup.", nullptr},
  };
  for (const Case& c : cases) {
    Outcome o = ParseWhole(c.text);
    EXPECT_EQ(o.code, c.code) << c.text;
    if (c.code != 0) {
      EXPECT_EQ(o.error, c.error) << c.text;
    }
    if (c.serialised != nullptr) {
      EXPECT_EQ(o.serialised, c.serialised) << c.text;
    }
  }
  // Without a tree a document with no value ends in the wrong state; with
  // no input since the reset there is nothing to end.
  for (const char* empty : {"", " \n"}) {
    Outcome o = ParseWhole(empty, false);
    EXPECT_EQ(o.code, 10232) << "\"" << empty << "\"";
    EXPECT_EQ(o.error, "Invalid end state for parser.");
  }
  JsonParser idle;
  idle.BuildDOM = 1;
  EXPECT_EQ(idle.FinishParse(), 0);
}

TEST(JsonParserStrings, ProcessingOptions) {
  // 3: quotes stripped, escapes decoded; 0: as written.
  Outcome o = ParseWhole("[\"a\\u00e9\\n\"]", true, 3);
  EXPECT_EQ(o.events[3], "C:a\xC3\xA9\n");
  o = ParseWhole("[\"a\\u00e9\\n\"]", true, 0);
  EXPECT_EQ(o.events[3], "C:\"a\\u00e9\\n\"");
  ByteString out;
  RecordingParser p;
  p.StringProcessingOptions = 3;
  struct Case {
    const char* raw;
    std::string decoded;
  } cases[] = {
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {"\"\\u0000x\"", std::string("\0x", 2)},     // U+0000 is kept
      {"\"\\ud83dx\"", "\xEF\xBF\xBDx"},           // a lone surrogate becomes U+FFFD
      {"\"\\q\\u12\"", "\\q\\u12"},                // unknown escapes and short \u stay
      {"\"\\/\\\\\\\"\\b\\f\\r\\t\"", "/\\\"\b\f\r\t"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(p.ProcessString(c.raw, static_cast<int>(strlen(c.raw)), out), 0);
    EXPECT_EQ(std::string(out.Data(), out.Length()), c.decoded) << c.raw;
  }
}

// Every split into two chunks, and one byte at a time, gives the events and
// the tree of the whole text, in both modes and for errors too.
TEST(JsonParserChunking, EverySplitGivesTheSameResult) {
  const char* docs[] = {
      "{\"name\":\"caf\\u00e9 \\ud83d\\ude00\", \"n\": -12.5e+3, \"list\" : [true, false, null, 0, \"\\\"q\\\"\"],"
      " \"o\": {\"x\\/y\": {}} , \"e\": []}",
      " ( [ 1 , 2.0e-3 , \"a\\\\b\" , TRUE ] ) ",
      "/* lead */ {\"a\" : // tail\n 1 } // end",
      "\"scalar \\u0041\"",
      "  12345  ",
      "false",
      "{\"a\":[1,{\"b\":\"x\"}],}",
      "{\"a\":[1,2 x]}",
      "[\"unterminated",
  };
  for (bool dom : {true, false}) {
    for (const char* d : docs) {
      std::string text = d;
      Outcome whole = ParseWhole(text, dom);
      for (size_t cut = 1; cut < text.size(); ++cut) {
        Outcome split = ParseInPieces(text, {cut}, dom, 3, 0, cut % 2 == 0);
        ASSERT_EQ(split.code, whole.code) << text << " cut " << cut;
        ASSERT_EQ(split.error, whole.error) << text << " cut " << cut;
        ASSERT_EQ(split.events, whole.events) << text << " cut " << cut;
        ASSERT_EQ(split.tree, whole.tree) << text << " cut " << cut;
      }
      std::vector<size_t> bytes;
      for (size_t i = 1; i < text.size(); ++i) bytes.push_back(i);
      Outcome single = ParseInPieces(text, bytes, dom);
      EXPECT_EQ(single.code, whole.code) << text;
      EXPECT_EQ(single.events, whole.events) << text;
      EXPECT_EQ(single.tree, whole.tree) << text;
    }
  }
}

// The same without events: tree-building parses then take the fast path for
// whole tokens and the state machine for tokens cut by a chunk end.
TEST(JsonParserChunking, FastPathGivesTheSameTreeAtEverySplit) {
  std::string text =
      "{\"name\":\"caf\\u00e9 \\ud83d\\ude00\", \"n\": -12.5e+3, \"list\" : [true, FALSE, null, 0, \"\\\"q\\\"\"],"
      " \"o\": {\"x\\/y\": {}} , /* c */ \"e\": [], \"t\": [1,]}";
  auto parse = [&](std::vector<size_t> cuts, bool cache) {
    JsonParser p;
    p.BuildDOM = 1;
    p.CacheContent = cache ? 1 : 0;
    p.StringProcessingOptions = 3;
    size_t from = 0;
    cuts.push_back(text.size());
    int rc = 0;
    for (size_t cut : cuts) {
      if (rc == 0 && cut > from) rc = p.ParseChunk(text.data() + from, static_cast<int>(cut - from));
      from = cut;
    }
    if (rc == 0) rc = p.FinishParse();
    EXPECT_EQ(rc, 0);
    return Canonical(p);
  };
  std::string whole = parse({}, false);
  EXPECT_EQ(whole, ParseWhole(text).tree);
  for (size_t cut = 1; cut < text.size(); ++cut) {
    ASSERT_EQ(parse({cut}, cut % 2 == 1), whole) << "cut " << cut;
    ASSERT_EQ(parse({cut / 2, cut}, false), whole) << "cuts " << cut / 2 << " " << cut;
  }
}

TEST(JsonParserChunking, StringScanVariantsAtBlockBoundaries) {
  // Names and values whose closing quote or escape falls on each byte of the
  // 16- and 32-byte steps of the string scan, literals and numbers at the
  // very end of the input: every scan variant, on the whole text, gives the
  // tree of the byte-at-a-time parse with events (which never takes the
  // fast path), its texts copied (short ones in whole moves) or read in the
  // kept text.
  std::vector<std::string> texts;
  std::string all = "{";
  for (int len = 0; len <= 40; ++len) {
    const std::string plain(static_cast<size_t>(len), 'a');
    for (const std::string& body : {plain, plain + "\\n", plain + "\\\"", plain + "\\u00e9z"}) {
      const std::string member = "\"" + body + "\":\"" + body + "\"";
      texts.push_back("{" + member + "}");
      all += member + ",";
    }
  }
  all += "\"end\":[TRUE,true,False,false,null,NULL,123456789012345678,1e5]}";
  texts.push_back(all);
  for (const char* tail : {"true", "false", "null", "-0.5", "\"abcdefghijklmnop\"", "\"a\""}) {
    texts.push_back(std::string("[1,") + tail + "]");
  }
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  for (const std::string& text : texts) {
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < text.size(); ++i) everyByte.push_back(i);
    const Outcome slow = ParseInPieces(text, everyByte, true);
    ASSERT_EQ(slow.code, 0) << text;
    for (const Variant& v : variants) {
      if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
      ScopedCpuFeatures features(v.mask);
      for (const int cache : {0, 1}) {
        // Without event handlers the tree is built by the fast path.
        JsonParser fast;
        fast.BuildDOM = 1;
        fast.CacheContent = cache;
        fast.StringProcessingOptions = 3;
        EXPECT_EQ(fast.ParseChunk(text.data(), static_cast<int>(text.size())), 0) << v.name << " " << text;
        EXPECT_EQ(fast.FinishParse(), 0) << v.name << " " << text;
        EXPECT_EQ(Canonical(fast), slow.tree) << v.name << " cache " << cache << " " << text;
        ByteString serialised;
        fast.SerializeNode(fast.Root(), nullptr, serialised);
        EXPECT_EQ(std::string(serialised.Data()), slow.serialised) << v.name << " cache " << cache << " " << text;
      }
    }
  }
}

// Escapes at every distance from each other and after prefixes that put
// them on each side of the 16-byte steps of the decoder decode to the text
// they stand for; numbers of every length up to 40 before each terminator
// (and before bytes that make them invalid) give the outcome of the
// byte-at-a-time parse with events. Every scan variant and string option.
TEST(JsonParserChunking, EscapeAndNumberRunsInEveryScanVariant) {
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  std::string strings = "[";
  std::vector<std::string> decoded;
  for (int prefix : {0, 1, 7, 15, 16, 17, 31}) {
    for (int gap = 0; gap <= 40; ++gap) {
      const std::string head(static_cast<size_t>(prefix), 'p');
      const std::string middle(static_cast<size_t>(gap), 'g');
      strings += "\"" + head + "\\u00e9" + middle + "\\n" + middle + "\\ud83d\\ude00\\\\\",";
      decoded.push_back(head + "\xC3\xA9" + middle + "\n" + middle + "\xF0\x9F\x98\x80\\");
    }
  }
  strings += "\"\"]";
  decoded.push_back("");
  for (const Variant& v : variants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    JsonParser p;
    p.BuildDOM = 1;
    p.StringProcessingOptions = 3;
    ASSERT_EQ(p.ParseChunk(strings.data(), static_cast<int>(strings.size())), 0) << v.name;
    ASSERT_EQ(p.FinishParse(), 0) << v.name;
    size_t i = 0;
    for (const JsonNode& item : p.Children(p.Root())) {
      ASSERT_LT(i, decoded.size());
      const JsonTextView value = p.ValueView(&item);
      EXPECT_EQ(std::string(value.data, static_cast<size_t>(value.length)), decoded[i]) << v.name << " item " << i;
      ++i;
    }
    EXPECT_EQ(i, decoded.size()) << v.name;
  }

  std::vector<std::string> texts = {strings};
  std::string numbers = "[";
  for (int length = 1; length <= 40; ++length) {
    std::string digits;
    for (int i = 0; i < length; ++i) digits += static_cast<char>(i == 1 ? '.' : (i == 5 ? 'e' : '0' + i % 10));
    for (const char* after : {",", " ,", "\n,"}) numbers += "-" + digits + after;
    for (const char* end : {"]", "}", "x]", "\"]"}) texts.push_back("[" + digits + end);
  }
  numbers += "0]";
  texts.push_back(numbers);
  for (const std::string& text : texts) {
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < text.size(); ++i) everyByte.push_back(i);
    for (int options : {0, 2, 3}) {
      const Outcome slow = ParseInPieces(text, everyByte, true, options);
      for (const Variant& v : variants) {
        if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
        ScopedCpuFeatures features(v.mask);
        JsonParser fast;
        fast.BuildDOM = 1;
        fast.StringProcessingOptions = options;
        int rc = fast.ParseChunk(text.data(), static_cast<int>(text.size()));
        if (rc == 0) rc = fast.FinishParse();
        EXPECT_EQ(rc, slow.code) << v.name << " options " << options << " " << text;
        EXPECT_EQ(Canonical(fast), slow.tree) << v.name << " options " << options << " " << text;
      }
    }
  }
}

TEST(JsonParserChunking, RecordFormatsAtEverySplit) {
  struct Case {
    const char* text;
    int format;
  } cases[] = {{"{\"a\":1} [2,\"x\"]\n\"s\" ", 1}, {" <{\"a\":1}> <[\"b\"]> ", 2}, {"<{\"a\":1}]", 2}};
  for (const Case& c : cases) {
    std::string text = c.text;
    Outcome whole = ParseInPieces(text, {}, false, 3, c.format);
    for (size_t cut = 1; cut < text.size(); ++cut) {
      Outcome split = ParseInPieces(text, {cut}, false, 3, c.format);
      ASSERT_EQ(split.code, whole.code) << text << " cut " << cut;
      ASSERT_EQ(split.events, whole.events) << text << " cut " << cut;
    }
  }
}

TEST(JsonParserRecords, SequencesAndDelimitedRecords) {
  Outcome o = ParseWhole("{\"a\":1} {\"b\":2}", false, 3, 1);
  ASSERT_EQ(o.code, 0) << o.error;
  int starts = 0, ends = 0;
  for (const std::string& e : o.events) {
    starts += e == "SD:";
    ends += e == "ED:";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 2);

  o = ParseWhole("<{\"a\":1}> <{\"b\":2}>", false, 3, 2);
  ASSERT_EQ(o.code, 0) << o.error;
  starts = ends = 0;
  for (const std::string& e : o.events) {
    starts += e == "SD:";
    ends += e == "ED:";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 2);

  o = ParseWhole("<{\"a\":1}]", false, 3, 2);
  EXPECT_EQ(o.code, 10232);
  EXPECT_EQ(o.error, "Invalid record end delimiter found.");
  o = ParseWhole("{\"a\":1}", false, 3, 2);
  EXPECT_EQ(o.error, "Invalid record start delimiter found.");
}

TEST(JsonParserOptions, InputFormatChecks) {
  JsonParser p;
  EXPECT_EQ(p.SetInputFormat(4), 202);
  EXPECT_STREQ(p.lastErrorText.Data(), "Invalid InputFormat value.");
  p.IgnoreExtraChars = 1;
  EXPECT_EQ(p.SetInputFormat(1), 202);
  EXPECT_STREQ(p.lastErrorText.Data(), "IgnoreExtraChars must be False when InputFormat is set to a non-zero value.");
  EXPECT_EQ(p.SetInputFormat(0), 0);
  p.BuildDOM = 1;
  EXPECT_EQ(p.ParseChunk("{\"a\":1} trailing"), 0);  // ignored with IgnoreExtraChars
  EXPECT_EQ(p.FinishParse(), 0);
}

TEST(JsonParserDepth, HostileNestingEndsAtTheLimit) {
  // Deeper than the limit ends with its code as soon as the limit is passed,
  // in both modes, so memory follows the limit and not the input.
  for (bool dom : {true, false}) {
    Outcome o = ParseWhole(std::string(100000, '['), dom);
    EXPECT_EQ(o.code, VELQUOR_JSON_ERR_TOO_DEEP);
    EXPECT_EQ(o.error, "The document nests deeper than 10000 levels.");
    o = ParseWhole(std::string(VELQUOR_JSON_MAX_DEPTH, '[') + "{\"a\":" + std::string(VELQUOR_JSON_MAX_DEPTH, ']'), dom);
    EXPECT_EQ(o.code, VELQUOR_JSON_ERR_TOO_DEEP);
    o = ParseWhole(std::string(VELQUOR_JSON_MAX_DEPTH, '['), dom);
    EXPECT_EQ(o.code, 10232);
    EXPECT_EQ(o.error, "Invalid end state for parser.");
  }
  // At the limit (far beyond what Python's json module reads by default), a
  // balanced document parses, serialises and is released without recursion.
  const int depth = VELQUOR_JSON_MAX_DEPTH;
  std::string deep = std::string(depth, '[') + std::string(depth, ']');
  JsonParser p;
  p.BuildDOM = 1;
  p.CacheContent = 1;
  ASSERT_EQ(p.ParseChunk(deep.data(), static_cast<int>(deep.size())), 0);
  ASSERT_EQ(p.FinishParse(), 0);
  ByteString out;
  ASSERT_EQ(p.SerializeNode(p.Root(), nullptr, out), 0);
  EXPECT_EQ(std::string(out.Data(), out.Length()), deep);
  p.SetCurrent(p.Root());
  EXPECT_EQ(p.RemoveCurrent(), 0);
}

// With ValidateValues, values are read as RFC 8259 writes them: Python's
// json module takes exactly the same of these documents, and a document
// gives the same result whole, cut at any byte, with and without the tree.
TEST(JsonParserValidate, ValuesAsRfc8259WritesThem) {
  std::vector<std::string> docs = {
      "[0, -0, 1.5, -0.5e+3, 1E+2, 2e-7, 10]", "[01]", "[-01]", "[00]", "[1.]", "[1.e5]", "[.5]", "[-]", "[+1]",
      "[1e]", "[1e+]", "[1e5.5]", "[1-2]", "{\"n\": 1x}", "[true, false, null]", "[TRUE]", "{\"a\": Null}",
      "[\"a\\u00e9\\n\\/\\\"\\\\ \\b\\f\\r\\t\"]", "[\"a\tb\"]", "{\"a\tb\": 1}", "[\"\\x\"]", "[\"\\u12\"]",
      "[\"\\u12g4\"]", "{\"k\\u0000x\": \"v\\u0000\"}", "01", "1.", "-1.25", "\"root\"", "\"raw\x01\"",
      "[1e5e5]", "[1.5-]", "[-0.0e-0, 123456789012345, 1234567890123456, 12345678901234567]", "[--1]", "[1.5.5]",
      "[\"a long string of more than sixteen bytes\\u00e9\", \"short\\t\"]", "[\"0123456789abcde\\q\"]",
  };
  // Each again with room after it, so that every value is checked by the
  // masks of 16 bytes as well as byte by byte.
  for (std::size_t i = 0, count = docs.size(); i < count; ++i) docs.push_back(docs[i] + std::string(20, ' '));
  std::string script = "import json, sys\nfor line in open(sys.argv[1]):\n    try:\n        json.loads(bytes.fromhex(line).decode())\n"
                       "        print('ok')\n    except ValueError:\n        print('no')\n";
  std::string input;
  for (const std::string& d : docs) {
    for (unsigned char c : d) input += "0123456789abcdef"[c >> 4], input += "0123456789abcdef"[c & 15];
    input += "\n";
  }
  std::string python;
  ASSERT_TRUE(testing_oracle::RunPython(script, input, &python));
  std::string ours;
  for (const std::string& d : docs) {
    const Outcome whole = ParseInPieces(d, {}, true, 0, 0, false, true);
    ours += whole.code == 0 ? "ok\n" : "no\n";
    for (bool dom : {true, false}) {
      for (size_t cut = 1; cut < d.size(); ++cut) {
        const Outcome split = ParseInPieces(d, {cut}, dom, 0, 0, false, true);
        EXPECT_EQ(split.code == 0, whole.code == 0) << d << " cut at " << cut << (dom ? " with" : " without") << " the tree";
      }
    }
  }
  EXPECT_EQ(ours, python);
  // Without ValidateValues the lenient forms stay readable.
  EXPECT_EQ(ParseWhole("[01, 1., TRUE, \"\\x\"]", true, 0).code, 0);
  const Outcome number = ParseInPieces("[01]", {}, true, 0, 0, false, true);
  EXPECT_EQ(number.error, "Invalid JSON number.");
  EXPECT_EQ(ParseInPieces("[\"\\x\"]", {}, true, 0, 0, false, true).error, "Invalid JSON string.");
  EXPECT_EQ(ParseInPieces("[True]", {}, true, 0, 0, false, true).error, "Invalid JSON literal.");
}

// The tree-building path checks numbers and string bodies with masks of 16
// and 32 bytes, escapes and control bytes in the scan that finds a string's
// end: in every scan variant it takes exactly what the byte-by-byte grammar
// takes. Numbers: every text of up to five of the bytes below, alone and
// with digits before or after it so that it spans a 16-byte step; strings:
// each escape form and control byte at offsets around the 16- and 64-byte
// steps.
TEST(JsonParserValidate, FastChecksTakeWhatTheGrammarTakesInEveryScanVariant) {
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  std::vector<std::string> numbers;
  const char alphabet[] = "01-+.eE";
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> next;
    for (const std::string& t : level) {
      for (int c = 0; c < 7; ++c) next.push_back(t + alphabet[c]);
    }
    for (const std::string& t : next) {
      numbers.push_back(t);
      numbers.push_back("1234567890123" + t);
      numbers.push_back(t + "0123456789012");
    }
    level = std::move(next);
  }
  std::vector<std::string> strings;
  for (const char* escape : {"\\n", "\\\"", "\\/", "\\\\", "\\b", "\\f", "\\r", "\\t", "\\u00e9", "\\uD83D",
                             "\\x", "\\u12", "\\u12g4", "\\U0041", "\x01", "\x1f", "\t", " ", "\x7f", "\xc3\xa9"}) {
    for (int at : {0, 1, 14, 15, 16, 17, 31, 32, 47, 62, 63, 64, 65, 100}) {
      strings.push_back(std::string(static_cast<size_t>(at), 's') + escape + std::string(static_cast<size_t>(at % 7), 't'));
      strings.push_back(std::string(static_cast<size_t>(at), 's') + escape);
    }
  }
  for (const Variant& v : variants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    auto parses = [](const std::string& doc) {
      JsonParser p;
      p.BuildDOM = 1;
      p.ValidateValues = 1;
      int rc = p.ParseChunk(doc.data(), static_cast<int>(doc.size()));
      return (rc == 0 ? p.FinishParse() : rc) == 0;
    };
    const std::string room(40, ' ');
    for (const std::string& t : numbers) {
      const bool valid = IsJsonNumber(t.data(), static_cast<int>(t.size()));
      EXPECT_EQ(parses("[" + t + "]" + room), valid) << v.name << " " << t;
      EXPECT_EQ(parses("{\"k\":" + t + "}" + room), valid) << v.name << " " << t;
    }
    for (const std::string& t : strings) {
      const Outcome slow = ParseInPieces("[\"" + t + "\"]", {1, 2}, true, 0, 0, false, true);
      EXPECT_EQ(parses("[\"" + t + "\"]" + room), slow.code == 0) << v.name << " " << t;
      EXPECT_EQ(parses("{\"" + t + "\":1}" + room), slow.code == 0) << v.name << " name " << t;
    }
  }
}

// Lists of numbers without spaces go by 64-byte masks from their fourth item:
// in every scan variant, with and without Validate, the tree, the result and
// each item's place in the text are those of the byte-by-byte path, for
// numbers of every length across the block ends and for a list that another
// byte, a nested value or a refused number interrupts at each place.
TEST(JsonParserChunking, NumberListsInEveryScanVariant) {
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  struct Doc {
    std::string text;
    std::vector<std::pair<int, int>> items;  // each item's value start and end, spaces outside
  };
  auto list = [](const std::vector<std::string>& items, const std::string& after) {
    Doc d{"[", {}};
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) d.text += ',';
      const std::string& item = items[i];
      const int at = static_cast<int>(d.text.size());
      const int lead = static_cast<int>(item.find_first_not_of(' '));
      d.text += item;
      d.items.emplace_back(at + lead, at + static_cast<int>(item.find_last_not_of(' ')) + 1);
    }
    d.text += "]" + after;
    return d;
  };
  std::vector<Doc> docs;
  for (int length = 1; length <= 70; ++length) {
    std::vector<std::string> items;
    for (int i = 0; i < 12; ++i) {
      std::string number = i % 2 ? "-" : "";
      for (int k = static_cast<int>(number.size()); k < length; ++k) number += static_cast<char>('1' + (i + k) % 9);
      items.push_back(number);
    }
    docs.push_back(list(items, ""));
    docs.push_back(list(items, std::string(70, ' ')));
  }
  for (const char* odd : {"01", "1.", "-", "1e5", "2.5E-3", " 7", "7 ", "\"s\"", "[1,2,3]", "{}", "true", "1x", "1}"}) {
    for (int at = 0; at < 30; ++at) {
      std::vector<std::string> items;
      for (int i = 0; i < 30; ++i) items.push_back(i == at ? odd : std::to_string(i * 37 % 1000));
      docs.push_back(list(items, std::string(64, ' ')));
    }
  }
  for (const Doc& d : docs) {
    for (bool validate : {false, true}) {
      const Outcome slow = ParseInPieces(d.text, {}, true, 0, 0, false, validate);
      for (const Variant& v : variants) {
        if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
        ScopedCpuFeatures features(v.mask);
        // Kept whole, so that the numbers are read in place and their
        // places can be checked.
        JsonParser fast;
        fast.BuildDOM = 1;
        fast.CacheContent = 1;
        fast.ValidateValues = validate ? 1 : 0;
        int rc = fast.ParseChunk(d.text.data(), static_cast<int>(d.text.size()));
        if (rc == 0) rc = fast.FinishParse();
        ASSERT_EQ(rc, slow.code) << v.name << " " << d.text;
        EXPECT_EQ(Canonical(fast), slow.tree) << v.name << " " << d.text;
        // Cut after the fifth comma, the second chunk (a heap block of its
        // own, so that the sanitizer build sees a read before it) is read in
        // place from a number whose list began in the first.
        const size_t cut = d.text.find(',', d.text.find(',', d.text.find(',', d.text.find(',', d.text.find(',') + 1) + 1) + 1) + 1);
        if (cut != std::string::npos) {
          JsonParser split;
          split.BuildDOM = 1;
          split.ValidateValues = validate ? 1 : 0;
          int code = split.ParseChunk(d.text.data(), static_cast<int>(cut + 1));
          const std::vector<char> rest(d.text.begin() + static_cast<std::ptrdiff_t>(cut + 1), d.text.end());
          if (code == 0) code = split.ParseChunk(rest.data(), static_cast<int>(rest.size()));
          if (code == 0) code = split.FinishParse();
          EXPECT_EQ(code, slow.code) << v.name << " cut at " << cut + 1 << " " << d.text;
          EXPECT_EQ(Canonical(split), slow.tree) << v.name << " cut at " << cut + 1 << " " << d.text;
        }
        if (rc != 0) continue;
        size_t i = 0;
        for (const JsonNode& item : fast.Children(fast.Root())) {
          ASSERT_LT(i, d.items.size());
          if (item.Type() == kJsonNumber) {
            EXPECT_EQ(fast.ValueStartOf(&item), d.items[i].first) << v.name << " item " << i << " " << d.text;
            EXPECT_EQ(fast.EndOf(&item), d.items[i].second) << v.name << " item " << i << " " << d.text;
          }
          ++i;
        }
      }
    }
  }
}

// Every allocation of a parse, serialisation and edit failing in turn ends in
// 200 or a clean result, never a crash or a leak.
TEST(JsonParserMemory, EveryFailedAllocationIsReported) {
  const std::string doc =
      "{\"k\":[1,\"two \\u00e9\",{\"x\":null,\"long\":\"" + std::string(300, 'z') + "\"}],\"t\":true}";
  bool completed = false;
  for (long n = 0; n < 400 && !completed; ++n) {
    JsonParser p;
    p.BuildDOM = 1;
    p.CacheContent = 1;
    p.StringProcessingOptions = 3;
    memory_test_seam::FailAfter(n);
    int rc = p.ParseChunk(doc.data(), static_cast<int>(doc.size()));
    if (rc == 0) rc = p.FinishParse();
    ByteString out;
    if (rc == 0) rc = p.SerializeNode(p.Root(), "", out);
    if (rc == 0) rc = p.SetXPath("/json/k");
    if (rc == 0) rc = p.InsertValue("[1,2,{\"a\":[]}]", 1, 3);
    memory_test_seam::Reset();
    EXPECT_TRUE(rc == 0 || rc == 200 || rc == 10000) << n << ": " << rc << " " << p.lastErrorText.Data();
    completed = rc == 0;
  }
  EXPECT_TRUE(completed);
}

// The tree of a released parser leaves its storage for the next tree of
// about its size, which is then built in the same pages; with ZeroMemory
// set, the texts of the tree are wiped before its storage is released.
TEST(JsonParserMemory, TreeStorageIsKeptAndWipedWhenAsked) {
  std::string doc = "[";
  for (int i = 0; i < 20000; ++i) doc += (i > 0 ? ",\"" : "\"") + std::string("secret-") + std::to_string(i) + "\"";
  doc += "]";
  auto parse = [&](JsonParser& p) {
    p.BuildDOM = 1;
    EXPECT_EQ(p.ParseChunk(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_EQ(p.FinishParse(), 0);
    return static_cast<const void*>(p.Root());
  };
  ReleaseKeptBlocks();
  const void* first = nullptr;
  {
    JsonParser p;
    first = parse(p);
  }
  {
    JsonParser p;
    EXPECT_EQ(parse(p), first);
  }
  struct Freed {
    bool secret = false;
  } freed;
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        const auto* bytes = static_cast<const char*>(block);
        auto* f = static_cast<Freed*>(context);
        for (std::size_t i = 0; i + 7 <= size && !f->secret; ++i) f->secret = std::memcmp(bytes + i, "secret-", 7) == 0;
      },
      &freed);
  g_zero_memory_flag.store(1);
  {
    JsonParser p;
    parse(p);
  }
  g_zero_memory_flag.store(0);
  memory_test_seam::Reset();
  EXPECT_FALSE(freed.secret);
  ReleaseKeptBlocks();
}

// A parser that builds the tree and keeps the document, values without
// quotes and escapes decoded.
void KeepWhole(JsonParser& p) {
  p.BuildDOM = 1;
  p.CacheContent = 1;
  p.StringProcessingOptions = 3;
}

TEST(JsonParserCache, CachedInputGivesTextAsRead) {
  JsonParser p;
  KeepWhole(p);
  ASSERT_EQ(p.ParseChunk("{\"a\": [1, 2] , \"b\":\"x\"}"), 0);
  ASSERT_EQ(p.SetXPath("/json/a"), 0);
  EXPECT_STREQ(p.GetCurrentJson(), "\"a\": [1, 2]");
  ASSERT_EQ(p.SetXPath("/json"), 0);
  EXPECT_STREQ(p.GetCurrentJson(), "{\"a\": [1, 2] , \"b\":\"x\"}");
  p.ShowXTextForComplexElement = 1;
  ASSERT_EQ(p.SetXPath("/json/a"), 0);
  EXPECT_STREQ(p.GetCurrentValueText(), "[1, 2]");
}

// The text as read of an unchanged node runs from the byte after the bracket
// or comma before it to the end of its value, white space and comments
// included, also after an edit beside it; where that is not sure (an edit
// among siblings with comments about) the node is written out instead.
TEST(JsonParserCache, TextAsReadAroundCommentsAndEdits) {
  struct Case {
    const char* doc;
    const char* removed;  // selected and removed first, or null
    bool insertBefore;    // a value inserted before the node first
    const char* path;
    const char* text;
  } cases[] = {
      {R"({"a": 1, "b": [1, 2] })", nullptr, false, "/json/b", R"( "b": [1, 2])"},
      {R"({"a":1, /* c */ "b":2})", nullptr, false, "/json/b", R"( /* c */ "b":2)"},
      {"{\"a\":1, // x\n \"b\":2}", nullptr, false, "/json/b", " // x\n \"b\":2"},
      {R"({"e": [ /* ] */ ], "f":{}})", nullptr, false, "/json/e", R"("e": [ /* ] */ ])"},
      {R"({"e": [ ], "f":{ }})", nullptr, false, "/json/f", R"( "f":{ })"},
      {R"(["x\n", "y"])", nullptr, false, "/json/[1]", R"("x\n")"},
      {R"({"a\u0062": "\u0063"})", nullptr, false, "/json/ab", R"("a\u0062": "\u0063")"},
      {R"((  {"a":1}) )", nullptr, false, "/json", R"({"a":1})"},
      {R"({"a":1, "b":2, "c":3})", "/json/b", false, "/json/c", R"( "c":3)"},
      {R"({"a":1, "b":2})", "/json/a", false, "/json/b", R"( "b":2)"},
      {R"({"a":1, /**/ "b":2, "c":3})", "/json/b", false, "/json/c", R"("c":3)"},
      {R"([1, [2, 3]])", nullptr, true, "/json/[3]", R"( [2, 3])"},
      {R"([1 /**/, [2, 3]])", nullptr, true, "/json/[3]", R"([2,3])"},
  };
  for (const Case& c : cases) {
    JsonParser p;
    KeepWhole(p);
    ASSERT_EQ(p.ParseChunk(c.doc), 0) << c.doc;
    ASSERT_EQ(p.FinishParse(), 0) << c.doc;
    if (c.removed != nullptr) {
      ASSERT_EQ(p.SetXPath(c.removed), 0) << c.doc;
      ASSERT_EQ(p.RemoveCurrent(), 0) << c.doc;
    }
    if (c.insertBefore) {
      ASSERT_EQ(p.SetXPath("/json/[2]"), 0) << c.doc;
      ASSERT_EQ(p.InsertValue("9", kJsonNumber, 0), 0) << c.doc;
    }
    ASSERT_EQ(p.SetXPath(c.path), 0) << c.doc;
    EXPECT_STREQ(p.GetCurrentJson(), c.text) << c.doc;
  }
}

// XText of an object or array with ShowXTextForComplexElement: its JSON
// text as read, or written out once it changed; a scalar's value as stored.
TEST(JsonParserCache, ComplexXTextAsReadOrWrittenOut) {
  JsonParser p;
  KeepWhole(p);
  p.ShowXTextForComplexElement = 1;
  ASSERT_EQ(p.ParseChunk(R"({"e": [ 1, {"k" : "v"} ], "s": ""})"), 0);
  ASSERT_EQ(p.FinishParse(), 0);
  ASSERT_EQ(p.SetXPath("/json/e"), 0);
  EXPECT_STREQ(p.GetCurrentValueText(), R"([ 1, {"k" : "v"} ])");
  ASSERT_EQ(p.SetXPath("/json/s"), 0);
  EXPECT_STREQ(p.GetCurrentValueText(), "");
  ASSERT_EQ(p.SetXPath("/json/e/[1]"), 0);
  ASSERT_EQ(p.SetCurrentValue("2", kJsonNumber), 0);
  ASSERT_EQ(p.SetXPath("/json/e"), 0);
  EXPECT_STREQ(p.GetCurrentValueText(), R"([2,{"k":"v"}])");
}

// A tree read in place keeps its texts when the kept input is let go
// (CacheContent turned off), from a copy of its own or of the caller's bytes.
TEST(JsonParserCache, TextsOutliveTheKeptInput) {
  const std::string doc = R"({"a":"x y","b":[1,2.5,true],"c":{"d":null}})";
  for (const bool borrowed : {false, true}) {
    std::vector<char> bytes(doc.begin(), doc.end());
    JsonParser p;
    KeepWhole(p);
    ASSERT_EQ(p.ParseChunk(bytes.data(), static_cast<int>(bytes.size()), borrowed), 0);
    ASSERT_EQ(p.FinishParse(), 0);
    p.SetCacheContent(0);
    std::fill(bytes.begin(), bytes.end(), '#');
    ASSERT_EQ(p.SetXPath("/json/a"), 0);
    EXPECT_STREQ(p.GetCurrentValueText(), "x y") << borrowed;
    EXPECT_STREQ(p.GetCurrentJson(), "") << borrowed;  // without the cache
    ASSERT_EQ(p.SetXPath("/json/b"), 0);
    EXPECT_STREQ(p.GetChildValue(1), "2.5") << borrowed;
    ByteString out;
    ASSERT_EQ(p.SerializeNode(p.Root(), nullptr, out), 0);
    EXPECT_STREQ(out.Data(), R"({"a":"x y","b":[1,2.5,true],"c":{"d":null}})") << borrowed;
  }
}

// An empty name or value read as a C string is a text that outlives the
// tree (the OData entries keep such pointers past it); the sanitizer run
// sees a read of the tree's freed storage.
TEST(JsonParserCache, EmptyTextsOutliveTheTree) {
  const char* texts[3] = {};
  {
    JsonParser p;
    KeepWhole(p);
    ASSERT_EQ(p.ParseChunk("{\"\":\"\", \"a\":[]}"), 0);
    ASSERT_EQ(p.SetXPath("/json"), 0);
    texts[0] = p.GetChildName(0);
    texts[1] = p.GetChildValue(0);
    texts[2] = p.GetChildValue(1);
  }
  for (const char* text : texts) EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace velquor
