// The JSON engine: the incremental writer and its refusals, Save, parsing
// from files with their chunking, XErrorPath and the configuration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json/json_engine.h"
#include "velquor.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

std::string TempPath(const char* tag) {
  char path[] = "/tmp/velquor_json_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  close(fd);
  return std::string(path) + tag;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { e.parser.BuildDOM = 1; }
  JsonEngine e;
};

// What the sink does: set InputData again on the first start element, from
// within the parse that reads the old InputData.
struct Resetter {
  void* json = nullptr;
  int starts = 0;
};

int ResettingSink(void* context, int id, int, void**, int*) {
  auto* r = static_cast<Resetter*>(context);
  if (id == VELQUOR_JSON_EVENT_STARTELEMENT && r->starts++ == 0) {
    Velquor_JSON_Set(r->json, VELQUOR_JSON_PROP_INPUTDATA, 0, "{\"other\":1}", 0);
  }
  return 0;
}

// Parse keeps InputData's text where it lies; the text of the parse stays
// readable (XSubTree) after InputData is set again, after the parse or from
// one of its events: the old bytes go to the parser instead of being freed
// or overwritten under it (ASan shows a use after free otherwise).
TEST(JsonComponent, KeptTextOutlivesTheNextInputData) {
  std::string doc = "{\"items\":[";
  for (int i = 0; i < 2000; ++i) doc += std::to_string(i) + ",";
  doc += "0],\"last\":{\"tail\":\"end\"}}";
  for (const bool fromEvent : {false, true}) {
    SCOPED_TRACE(fromEvent ? "set from an event" : "set after the parse");
    Resetter resetter;
    void* json = fromEvent ? Velquor_JSON_Create(ResettingSink, &resetter, 0) : Velquor_JSON_Create(nullptr, nullptr, 0);
    ASSERT_NE(nullptr, json);
    resetter.json = json;
    ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.c_str(), 0));
    ASSERT_EQ(0, Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    if (!fromEvent) {
      ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, "{\"other\":1}", 0));
    }
    ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/last", 0));
    EXPECT_STREQ("\"last\":{\"tail\":\"end\"}",
                 static_cast<const char*>(Velquor_JSON_Get(json, VELQUOR_JSON_PROP_XSUBTREE, 0, nullptr, nullptr)));
    EXPECT_STREQ("{\"other\":1}",
                 static_cast<const char*>(Velquor_JSON_Get(json, VELQUOR_JSON_PROP_INPUTDATA, 0, nullptr, nullptr)));
    Velquor_JSON_Destroy(json);
  }
}

// The same bytes give the same answer whether the host sets them as
// InputData with their length or names a file holding them: documents with
// no value, form feeds as white space, and NUL bytes after the document or
// inside a string. Parse reports what is wrong inside the bytes; Flush what
// the end of the input leaves wrong.
TEST(JsonComponent, InputDataWithItsLengthAndInputFileAgree) {
  using namespace std::string_literals;
  constexpr int kNoTree = VELQUOR_JSON_ERR_NO_TREE;
  constexpr int kInvalid = VELQUOR_JSON_ERR_INVALID;
  const char* const noTree = "DOM tree unavailable: no JSON markup was found in input text.";
  struct Case {
    std::string doc;
    int parse;  // Parse's code
    int flush;  // Flush's code after a Parse that answered 0
    const char* error;
  } cases[] = {
      {"", 0, kNoTree, noTree},
      {"   ", 0, kNoTree, noTree},
      {"[1]", 0, 0, ""},
      {"[\f]", kInvalid, 0, "Invalid JSON markup."},
      {"\f[1]", 0, kInvalid, "Invalid JSON markup."},
      {"[1]\f", kInvalid, 0, "Unexpected content found after end of JSON document."},
      {"[1]\0garbage"s, kInvalid, 0, "Unexpected content found after end of JSON document."},
      {"[\"a\0b\"]"s, kInvalid, 0, "Invalid JSON string."},
  };
  const std::string path = TempPath(".json");
  for (const Case& c : cases) {
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(testing::Message() << (fromFile ? "InputFile " : "InputData ") << testing::PrintToString(c.doc));
      void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
      ASSERT_NE(nullptr, json);
      if (fromFile) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(c.doc.data(), 1, c.doc.size(), f);
        fclose(f);
        ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTFILE, 0, path.c_str(), 0));
      } else {
        const int length = static_cast<int>(c.doc.size());
        ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, c.doc.data(), length));
      }
      int rc = Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr);
      EXPECT_EQ(rc, c.parse);
      if (rc == 0) {
        EXPECT_EQ(Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_FLUSH, 0, nullptr, nullptr, nullptr), c.flush);
      }
      EXPECT_STREQ(Velquor_JSON_GetLastError(json), c.error);
      Velquor_JSON_Destroy(json);
    }
  }
  std::remove(path.c_str());
}

// Flush ends the input of a parse; an object that has only written has none,
// so Flush answers for the writer alone.
TEST(JsonComponent, FlushAfterWritingOnly) {
  void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
  ASSERT_NE(nullptr, json);
  auto call = [&](int method) { return Velquor_JSON_Do(json, method, 0, nullptr, nullptr, nullptr); };
  EXPECT_EQ(0, call(VELQUOR_JSON_METHOD_FLUSH));
  ASSERT_EQ(0, call(VELQUOR_JSON_METHOD_STARTARRAY));
  EXPECT_EQ(VELQUOR_JSON_ERR_INVALID, call(VELQUOR_JSON_METHOD_FLUSH));
  ASSERT_EQ(0, call(VELQUOR_JSON_METHOD_ENDARRAY));
  EXPECT_EQ(0, call(VELQUOR_JSON_METHOD_FLUSH));
  const void* written = Velquor_JSON_Get(json, VELQUOR_JSON_PROP_OUTPUTDATA, 0, nullptr, nullptr);
  EXPECT_STREQ("[]", static_cast<const char*>(written));
  Velquor_JSON_Destroy(json);
}

// A host that reads a document entry by entry through the C interface takes
// time linear in its width: the reads of all 32,000 items of a flat array,
// by index (XChildXText, XChildName, XChildElementType) and by path
// ("/json/[i]", "$[i]"), each stay within a small multiple of the time the
// document took to parse (stepping from the first item each time takes
// about a thousand times the parse).
TEST(JsonComponent, WalkingAWideArrayTakesLinearTime) {
  constexpr int kItems = 32000;
  std::string doc = "[";
  for (int i = 0; i < kItems; ++i) doc += (i > 0 ? "," : "") + std::to_string(i * 7);
  doc += "]";
  auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  auto text = [](void* json, int property, int index) {
    return static_cast<const char*>(Velquor_JSON_Get(json, property, index, nullptr, nullptr));
  };
  // The best of three runs of each, so that a busy moment of the machine
  // does not count.
  double parse = 1e9;
  void* json = nullptr;
  for (int run = 0; run < 3; ++run) {
    if (json != nullptr) Velquor_JSON_Destroy(json);
    const double start = seconds();
    json = Velquor_JSON_Create(nullptr, nullptr, 0);
    ASSERT_NE(nullptr, json);
    ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.c_str(), 0));
    ASSERT_EQ(0, Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    parse = std::min(parse, seconds() - start);
  }
  struct Walk {
    const char* name;
    std::function<bool(int i)> read;  // false when item i reads wrong
  } walks[] = {
      {"XChildXText, XChildName, XChildElementType",
       [&](int i) {
         return std::to_string(i * 7) == text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, i) &&
                std::string() == text(json, VELQUOR_JSON_PROP_XCHILDNAME, i) &&
                Velquor_JSON_Get(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, i, nullptr, nullptr) ==
                    reinterpret_cast<void*>(static_cast<intptr_t>(VELQUOR_JSON_TYPE_NUMBER));
       }},
      {"XChildXText backwards", [&](int i) {
         const int back = kItems - 1 - i;
         return std::to_string(back * 7) == text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, back);
       }},
      {"/json/[i]", [&](int i) {
         const std::string path = "/json/[" + std::to_string(i + 1) + "]";
         return Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, path.c_str(), 0) == 0 &&
                std::to_string(i * 7) == text(json, VELQUOR_JSON_PROP_XTEXT, 0);
       }},
      {"$[i]", [&](int i) {
         const std::string path = "$[" + std::to_string(i) + "]";
         return Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, path.c_str(), 0) == 0 &&
                std::to_string(i * 7) == text(json, VELQUOR_JSON_PROP_XTEXT, 0);
       }},
  };
  for (const Walk& w : walks) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      ASSERT_EQ(0, Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0));
      const double start = seconds();
      for (int i = 0; i < kItems; ++i) ASSERT_TRUE(w.read(i)) << w.name << " item " << i;
      best = std::min(best, seconds() - start);
    }
    RecordProperty(w.name, std::to_string(best / parse));
    EXPECT_LT(best, 100 * parse) << w.name << ": " << best * 1e3 << " ms, the parse " << parse * 1e3 << " ms";
  }
  Velquor_JSON_Destroy(json);
}

TEST_F(EngineTest, WriterProducesPiecesAndRefusesMisplacedTokens) {
  ASSERT_EQ(e.StartObject(), 0);
  ASSERT_EQ(e.PutProperty("a", "1", 3), 0);
  ASSERT_EQ(e.EndObject(), 0);
  EXPECT_STREQ(e.OutputData.Data(), "{\"a\":1}");
  EXPECT_EQ(e.StartObject(), 10232);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid Action: Data cannot be written in the current state.");

  struct Case {
    std::vector<int> before;  // kinds written first: 0 {, 1 }, 2 [, 3 ], 4 name, 5 value
    int kind;
    const char* refusal;
  } cases[] = {
      {{}, 1, "Invalid Action: EndObject, EndArray and Property operations are not permitted in the current state."},
      {{}, 3, "Invalid Action: EndObject, EndArray and Property operations are not permitted in the current state."},
      {{}, 4, "Invalid Action: EndObject, EndArray and Property operations are not permitted in the current state."},
      {{0}, 5, "Invalid Action: Only properties may be written in the current state."},
      {{0}, 2, "Invalid Action: Only properties may be written in the current state."},
      {{0, 4}, 1, "Invalid Action: EndObject, EndArray and Property operations are not allowed in the current state."},
      {{0, 4}, 4, "Invalid Action: EndObject, EndArray and Property operations are not allowed in the current state."},
      {{2}, 1, "Invalid Action: EndObject and Property operations are not allowed in the current state."},
      {{2}, 4, "Invalid Action: EndObject and Property operations are not allowed in the current state."},
      {{2, 3}, 5, "Invalid Action: Data cannot be written in the current state."},
  };
  for (const Case& c : cases) {
    e.ResetComponent();
    for (int k : c.before) ASSERT_EQ(k == 5 ? e.PutValue("v", 2) : e.PutToken("n", k), 0);
    std::string before = e.OutputData.Data();
    int rc = c.kind == 5 ? e.PutValue("v", 2) : e.PutToken("n", c.kind);
    EXPECT_EQ(rc, 10232) << c.refusal;
    EXPECT_STREQ(e.lastErrorText.Data(), c.refusal);
    EXPECT_EQ(e.OutputData.Data(), before);
  }
}

TEST_F(EngineTest, WriterValuesPrettyPrintAndFlush) {
  e.ResetComponent();
  ASSERT_EQ(e.StartArray(), 0);
  ASSERT_EQ(e.PutValue("x", 2), 0);
  ASSERT_EQ(e.PutValue("y/z", 2), 0);
  ASSERT_EQ(e.PutValue(" TRUE ", 4), 0);
  EXPECT_EQ(e.PutValue("yes", 4), 10232);
  EXPECT_STREQ(e.lastErrorText.Data(), "Bool values must be either 'true' or 'false'.");
  ASSERT_EQ(e.PutValue("-007", 3), 0);
  // A number from outside cannot carry other JSON.
  EXPECT_EQ(e.PutValue("1],\"admin\":[true", 3), 10232);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid number value.");
  // More than one sign is no number, though it would normalise to -1.
  EXPECT_EQ(e.PutValue("--1", 3), 10232);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid number value.");
  EXPECT_EQ(e.PutValue("-0-0-1", 3), 10232);
  ASSERT_EQ(e.PutValue("", 5), 0);
  ASSERT_EQ(e.PutRaw("{\"r\":1}"), 0);
  EXPECT_EQ(e.Flush(), 10232);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid Action: Flush operation is not permitted in the current state.");
  ASSERT_EQ(e.EndArray(), 0);
  EXPECT_STREQ(e.OutputData.Data(), "[\"x\",\"y\\/z\",true,-7,null,{\"r\":1}]");
  EXPECT_EQ(e.Flush(), 0);

  e.ResetComponent();
  e.PrettyPrint = 1;
  ASSERT_EQ(e.StartObject(), 0);
  ASSERT_EQ(e.PutProperty("a", "1", 3), 0);
  ASSERT_EQ(e.PutName("l"), 0);
  ASSERT_EQ(e.StartArray(), 0);
  ASSERT_EQ(e.PutValue("\xC3\xA9", 2), 0);
  ASSERT_EQ(e.EndArray(), 0);
  ASSERT_EQ(e.EndObject(), 0);
  EXPECT_STREQ(e.OutputData.Data(), "{\r\n  \"a\": 1,\r\n  \"l\": [\r\n    \"\xC3\xA9\"\r\n  ]\r\n}");
}

TEST_F(EngineTest, ParseFileInChunksAndSaveToFile) {
  // 300000 bytes: chunks of 131071, 131071 and 37858.
  std::string doc = "[";
  while (doc.size() < 300000 - 20) doc += "\"abcdefghijklmnop\",";
  doc += "1";
  doc.append(300000 - 1 - doc.size(), ' ');
  doc += "]";
  ASSERT_EQ(doc.size(), 300000u);
  std::string in = TempPath(".json");
  FILE* f = fopen(in.c_str(), "wb");
  fwrite(doc.data(), 1, doc.size(), f);
  fclose(f);

  class Counting : public DataStream {
   public:
    explicit Counting(const std::string& d) : data(d) {}
    int Read(void* b, int n) override {
      reads.push_back(n);
      int left = static_cast<int>(data.size() - at);
      if (n > left) n = left;
      memcpy(b, data.data() + at, static_cast<size_t>(n));
      at += static_cast<size_t>(n);
      return n;
    }
    int Write(const void*, int) override { return -1; }
    int64_t GetLength() override { return static_cast<int64_t>(data.size()); }
    int64_t Seek(int64_t, int) override { return -1; }
    int Close() override { ++closes; return 0; }
    std::string data;
    size_t at = 0;
    std::vector<int> reads;
    int closes = 0;
  } stream(doc);
  e.SetInputStream(&stream);
  ASSERT_EQ(e.Parse(), 0) << e.lastErrorText.Data();
  EXPECT_EQ(stream.reads, (std::vector<int>{131071, 131071, 37858}));
  EXPECT_EQ(stream.closes, 1);
  EXPECT_EQ(e.Flush(), 0);

  e.ResetComponent();
  e.parser.BuildDOM = 1;
  e.InputFile.Assign(in.c_str());
  ASSERT_EQ(e.Parse(), 0) << e.lastErrorText.Data();
  EXPECT_EQ(e.Flush(), 0);
  ASSERT_EQ(e.parser.SetXPath("/json/[last()]"), 0);
  EXPECT_STREQ(e.parser.GetCurrentValueText(), "1");

  std::string out = TempPath(".out");
  e.OutputFile.Assign(out.c_str());
  ASSERT_EQ(e.Save(), 0);
  std::string saved = ReadFile(out);
  EXPECT_EQ(saved, doc.substr(0, doc.find("1 ") + 1) + "]");

  e.InputFile.Assign("/nonexistent/dir/x.json");
  EXPECT_EQ(e.Parse(), 302);
  EXPECT_STREQ(e.lastErrorText.Data(), "Can't open file for reading.");
  e.OutputFile.Assign("/nonexistent/dir/x.json");
  EXPECT_EQ(e.Save(), 302);
  EXPECT_STREQ(e.lastErrorText.Data(), "Cannot open file for writing.");
  std::remove(in.c_str());
  std::remove(out.c_str());
}

// What Parse accepts, Save writes back as JSON that Python's json module
// reads as the same document: U+0000 in names and values included; with
// Validate off the lenient values are read, with it on they are refused.
TEST_F(EngineTest, SavedDocumentsAreTheDocumentsRead) {
  const char* answer = nullptr;
  for (const char* raw : {"ReturnRawString=false", "ReturnRawString=true"}) {
    e.ResetComponent();
    e.parser.BuildDOM = 1;
    ASSERT_EQ(e.Configure(raw, answer), 0);
    const std::string doc = "{\"k\\u0000x\":1,\"kx\":2,\"v\":\"a\\u0000b\\u00e9\",\"n\":[-0.5e+3,true,null]}";
    e.InputData.Assign(doc.c_str());
    ASSERT_EQ(e.Parse(), 0) << raw;
    ASSERT_EQ(e.Flush(), 0) << raw;
    ASSERT_EQ(e.Save(), 0) << raw;
    const std::string saved(e.OutputData.Data(), static_cast<std::size_t>(e.OutputData.Length()));
    std::string same;
    ASSERT_TRUE(testing_oracle::RunPython("import json, sys\na, b = open(sys.argv[1]).read().split('\\n')\n"
                                          "print(json.loads(a) == json.loads(b), len(json.loads(b)))\n",
                                          doc + "\n" + saved, &same));
    EXPECT_EQ(same, "True 4\n") << raw << ": " << saved;
  }
  e.ResetComponent();
  e.parser.BuildDOM = 1;
  for (const char* lenient : {"[01]", "[1.]", "[-]", "[+1]", "[1e]", "[TRUE]", "[\"\\x\"]"}) {
    e.parser.ResetParser();
    e.Validate = 1;
    e.InputData.Assign(lenient);
    EXPECT_EQ(e.Parse(), 10232) << lenient;
    e.parser.ResetParser();
    e.Validate = 0;
    EXPECT_EQ(e.Parse(), 0) << lenient;
  }
  // A value set from JSON text is read the same way.
  e.Validate = 1;
  e.parser.ResetParser();
  e.InputData.Assign("{\"a\":1}");
  ASSERT_EQ(e.Parse(), 0);
  ASSERT_EQ(e.SetXPath("/json/a"), 0);
  EXPECT_EQ(e.SetValue("[01]", 6), VELQUOR_JSON_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(e.SetValue("[1]", 6), 0);
}

TEST_F(EngineTest, FileParsingKeepsTheConfiguredFormats) {
  std::string in = TempPath(".jsonl");
  FILE* f = fopen(in.c_str(), "wb");
  fputs("{\"a\":1}\n{\"b\":\"x/y\"}\n", f);
  fclose(f);
  const char* result = nullptr;
  ASSERT_EQ(e.Configure("EscapeForwardSlashes=false", result), 0);
  e.parser.BuildDOM = 0;
  ASSERT_EQ(e.Configure("InputFormat=1", result), 0);
  e.InputFile.Assign(in.c_str());
  ASSERT_EQ(e.Parse(), 0) << e.lastErrorText.Data();
  EXPECT_EQ(e.Flush(), 0);
  EXPECT_EQ(e.parser.InputFormat(), 1);
  EXPECT_EQ(e.parser.EscapeForwardSlashes, 0);
  // With a tree the record formats are refused.
  e.parser.BuildDOM = 1;
  EXPECT_EQ(e.Parse(), 202);
  EXPECT_STREQ(e.lastErrorText.Data(), "When InputFormat is not SINGLE(0), BuildDOM should be set to false.");
  std::remove(in.c_str());
}

TEST_F(EngineTest, ErrorReportPathAndConfig) {
  e.XErrorPath.Assign("/json/error/message");
  e.parser.StringProcessingOptions = 3;
  e.InputData.Assign("{\"error\":{\"message\":\"quota exceeded\"}}");
  EXPECT_EQ(e.Parse(), -1);
  EXPECT_STREQ(e.lastErrorText.Data(), "quota exceeded");
  e.ResetComponent();
  e.InputData.Assign("{\"data\":1}");
  EXPECT_EQ(e.Parse(), 0);

  const char* r = nullptr;
  struct Case {
    const char* set;
    const char* query;
    const char* answer;
  } cases[] = {
      {"CacheContent=false", "CacheContent", "0"},
      {"CloseInputStreamAfterProcess=no", "CloseInputStreamAfterProcess", "False"},
      {"CloseOutputStreamAfterProcess=yes", "CloseOutputStreamAfterProcess", "True"},
      {"EscapeForwardSlashes=FALSE", "EscapeForwardSlashes", "False"},
      {"ReturnRawString=true", "ReturnRawString", "1"},
      {"ReturnRawString=false", "ReturnRawString", "0"},
      {"IgnoreExtraChars=1", "IgnoreExtraChars", "1"},
      {"FireEventsOnBrackets=0", "FireEventsOnBrackets", "0"},
      {"StringProcessingOptions=1", "StringProcessingOptions", "1"},
      {"XpathNotation=2", "XpathNotation", "2"},
      {"ShowXTextForComplexElement=True", "ShowXTextForComplexElement", "1"},
      {"RecordStartDelimiter=<", "RecordStartDelimiter", "<"},
      {"RecordEndDelimiter=>", "RecordEndDelimiter", ">"},
      {"PrettyPrint=true", "PrettyPrint", "True"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(e.Configure(c.set, r), 0) << c.set;
    ASSERT_EQ(e.Configure(c.query, r), 0) << c.query;
    EXPECT_STREQ(r, c.answer) << c.query;
  }
  EXPECT_EQ(e.Configure("InputFormat=7", r), 202);
  EXPECT_EQ(e.Configure("ElementXPath=x", r), -1);
  EXPECT_STREQ(e.lastErrorText.Data(), "Unknown config setting.");
}

}  // namespace
}  // namespace velquor
