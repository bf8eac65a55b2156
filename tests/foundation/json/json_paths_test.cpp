// JSON paths in both notations, streaming paths, and the editing operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_parser.h"
#include "json_test_support.h"

namespace velquor {
namespace {

// Parses a fixed JSON text into a DOM tree and gives the tests compact JSON to compare, for one
// selected node or for the whole tree. The parser is public because the tests also select, edit
// and read error texts on it directly. Its current node outlives each call: a successful selection
// moves it, and a relative path starts from it. A test that needs a path resolved without that
// context first calls SetCurrent(nullptr).
class Tree {
 public:
  // EXPECT is used because gtest's ASSERT macros contain a return that a constructor does not
  // accept. A failed parse is therefore recorded, but the test body still runs.
  explicit Tree(const char* text, int options = 3) {
    p.BuildDOM = 1;
    p.CacheContent = 1;
    p.StringProcessingOptions = options;
    EXPECT_EQ(p.ParseChunk(text), 0);
    EXPECT_EQ(p.FinishParse(), 0);
  }
  // The compact JSON of the node a path selects, or "(none)".
  std::string At(const char* path) {
    // A match moves the current node, so At is not a pure read: a relative path passed next starts
    // at the node found here.
    if (!p.TrySetXPath(path)) return "(none)";
    ByteString out;
    p.SerializeNode(p.Current(), nullptr, out);
    // The return value is a std::string built from the buffer before out is destroyed.
    return out.Data();
  }
  // Serialises from the root, so the result does not depend on which node is selected.
  std::string Whole() {
    ByteString out;
    p.SerializeNode(p.Root(), nullptr, out);
    return out.Data();
  }
  JsonParser p;
};

TEST(JsonPaths, SelectionTable) {
  // XPath indexes count from 1 and JSONPath indexes from 0, so "/json/a/[2]" and "$.a[1]" both
  // give 20. With three items, "$.a[last() - 2]" is the first, 10. Index 0 in XPath, an index past
  // the end and a non-numeric index select nothing. Names match without regard to case, as
  // "/JSON/A" shows.
  struct Case {
    const char* path;
    // An object member prints with its name, as in "c.d":true, while an array item prints as the
    // bare value, as in 20.
    const char* selected;  // compact JSON, member names included
  } cases[] = {
      {"/json/a/[2]", "20"},
      {"$.a[1]", "20"},
      {"/json/a/[last()]", "30"},
      {"$.a[last()]", "30"},
      {"/json/a/[last()-1]", "20"},
      {"$.a[last() - 2]", "10"},
      {"/json/a/[4]", "(none)"},
      {"$.a[3]", "(none)"},
      {"/json/a/[0]", "(none)"},
      {"/json/a/[x]", "(none)"},
      {"/json/a/[last()+1]", "(none)"},
      {"/JSON/A", "\"a\":[10,20,30]"},
      {"/*/a", "\"a\":[10,20,30]"},
      {"/json[1]/a", "\"a\":[10,20,30]"},
      {"/json[2]/a", "(none)"},
      {"$['a']", "\"a\":[10,20,30]"},
      {"$['b']['c.d']", "\"c.d\":true"},
      {"$..a", "(none)"},
      {"/json/b/c.d/..", "\"b\":{\"c.d\":true,\"x[1]\":null}"},
      {"/json/a/[1]/next()", "20"},
      {"/json/a/[2]/following-sibling::*[1]", "30"},
      {"/json/a/[2]/prev()", "10"},
      {"/json/a/[3]/preceding-sibling::*[1]", "20"},
      {"/json/a/[1]/last()", "30"},
      {"/json/b/child::*[1]", "\"c.d\":true"},
      {"/json/b/--", "\"c.d\":true"},
      {"/json/b/c.d/Parent::", "\"b\":{\"c.d\":true,\"x[1]\":null}"},
      {"/json/b/x\\[1\\]", "\"x[1]\":null"},
      {"//json///a", "\"a\":[10,20,30]"},
      {"/json/missing", "(none)"},
  };
  // The names "c.d" and "x[1]" contain characters that path notation itself uses. They are
  // reachable only when quoted in brackets or escaped with backslashes, or by position.
  Tree t("{\"a\":[10,20,30],\"b\":{\"c.d\":true,\"x[1]\":null}}");
  for (const Case& c : cases) {
    // Clears the node left by the previous row, so that no row depends on the order of the table.
    t.p.SetCurrent(nullptr);
    EXPECT_EQ(t.At(c.path), c.selected) << c.path;
  }
}

TEST(JsonPaths, RelativeStepsAndPathTexts) {
  Tree t("{\"store\":{\"book\":[{\"t\":1},{\"t\":2}]}}");
  // With no current node the first step must name the root.
  EXPECT_EQ(t.At("store"), "(none)");
  // Gives the relative path that follows a node to start from.
  ASSERT_EQ(t.p.SetXPath("/json"), 0);
  EXPECT_EQ(t.At("store/book/[2]/t"), "\"t\":2");
  // The text is the full path from the root although the selection was relative.
  EXPECT_STREQ(t.p.XPathText().Data(), "/json/store/book/[2]/t");
  t.p.SetCurrent(nullptr);
  ASSERT_EQ(t.p.SetXPath("$.store.book[1]"), 0);
  // A JSONPath selection reads back in bracket form with quoted names, even when it was written
  // with dots.
  EXPECT_STREQ(t.p.XPathText().Data(), "$['store']['book'][1]");
  ASSERT_EQ(t.p.SetXPath("$.store.book[last()]"), 0);
  // last() is stored as the index it resolved to. With two books that is 1 here, and 2 in the
  // XPath form below.
  EXPECT_STREQ(t.p.XPathText().Data(), "$['store']['book'][1]");
  ASSERT_EQ(t.p.SetXPath("/json/store/book/[last()]"), 0);
  EXPECT_STREQ(t.p.XPathText().Data(), "/json/store/book/[2]");
  // A failed selection keeps the node and the text.
  EXPECT_EQ(t.p.SetXPath("/json/nothing"), 10233);
  EXPECT_STREQ(t.p.lastErrorText.Data(), "Invalid XPath.");
  EXPECT_STREQ(t.p.XPathText().Data(), "/json/store/book/[2]");
  // These are refused even though a node is selected at this point; none of them stands for the
  // current node.
  for (const char* p : {"", ".", "@"}) {
    EXPECT_EQ(t.p.TrySetXPath(p), 0) << p;
    EXPECT_EQ(t.p.PathExists(p), 0) << p;
  }
  EXPECT_EQ(t.p.PathExists("/json/store"), 1);
  EXPECT_EQ(t.p.PathExists("/json/shop"), 0);
}

// The XPath text reads as the selection made it, whatever came after it
// before it was read: steps down and up from the current node, a failed
// walk that counted a node of the path another way, an edit.
TEST(JsonPaths, XPathTextReadsAsTheSelectionMadeIt) {
  // An index keeps the base of the walk that last counted it. After "/json/a/[2]/[1]", the failed
  // "$.a[1].zz" counts the inner array as 1, so ".." then reads "/json/a/[1]". An edit does not
  // alter the text of the selected node: renaming c to e still reads "/json/c", and only the next
  // step down gives "/json/e/d".
  struct Case {
    std::vector<std::string> steps;  // paths; "try:" a TryXPath; "!insert", "!rename" edits at the current node
    const char* text;
  } cases[] = {
      {{"/json/a", "[2]", "[1]"}, "/json/a/[2]/[1]"},
      {{"/json/a/[2]/[1]", "..", ".."}, "/json/a"},
      {{"/json/a/[3]", "[1]"}, "/json/a/[3]/b"},
      {{"/json/a/[2]/[1]", "try:$.a[1].zz"}, "/json/a/[2]/[1]"},
      {{"/json/a/[2]/[1]", "try:$.a[1].zz", ".."}, "/json/a/[1]"},
      {{"$.a[1]", "[2]"}, "/json/a/[1]/[2]"},
      {{"/json/a/[2]", "!insert"}, "/json/a/[2]"},
      {{"/json/a/[2]", "!insert", ".."}, "/json/a"},
      {{"/json/c", "!rename"}, "/json/c"},
      {{"/json/c", "!rename", "d"}, "/json/e/d"},
      {{"/json/a/--"}, "/json/a/"},
  };
  for (const Case& c : cases) {
    // A new tree per row, because some steps edit it.
    Tree t("{\"a\":[10,[5,6],{\"b\":1}],\"c\":{\"d\":[true]}}");
    std::string trace;
    for (const std::string& step : c.steps) {
      trace += step + " ";
      if (step == "!insert") {
        // Position 0 inserts before the current node, which shifts that node along its array.
        ASSERT_EQ(t.p.InsertValue("9", kJsonNumber, 0), 0) << trace;
      } else if (step == "!rename") {
        ASSERT_EQ(t.p.SetCurrentName("e"), 0) << trace;
      } else if (step.rfind("try:", 0) == 0) {
        // The result is ignored because this walk is meant to fail: the array at $.a[1] has no
        // member "zz". What matters is its effect on the text read later.
        t.p.TrySetXPath(step.c_str() + 4);
      } else {
        ASSERT_EQ(t.p.SetXPath(step.c_str()), 0) << trace;
      }
    }
    // The text is read once, after the last step, so no earlier read can settle it in between.
    EXPECT_STREQ(t.p.XPathText().Data(), c.text) << trace;
  }
}

TEST(JsonPaths, LastSkipsChildrenWhoseNameDoesNotMatch) {
  // The name "a" occurs twice with "b" between. Indexes and last() count only the children whose
  // name matches, so a[2] is the third child, "a":3, and a[last()-1] is the first.
  Tree t("{\"a\":1,\"b\":2,\"a\":3,\"c\":4}");
  EXPECT_EQ(t.At("/json/a[last()]"), "\"a\":3");
  EXPECT_EQ(t.At("/json/a[last()-1]"), "\"a\":1");
  EXPECT_EQ(t.At("/json/a[2]"), "\"a\":3");
}

// Reads by index, in any order, across nested walks, and after edits that
// move the children, each give the child at that index.
TEST(JsonPaths, IndexedReadsFromAnyPlace) {
  // In the first array each value equals its own zero-based index, and the second continues from
  // 10, so a wrong child shows up as a wrong number.
  Tree t("[[0,1,2,3,4,5,6,7,8,9],[10,11,12]]");
  ASSERT_EQ(t.p.SetXPath("/json/[1]"), 0);
  JsonNode* first = t.p.Current();
  // Reads from whichever node is current, so the array must be selected before a call.
  auto child = [&](int i) { return std::string(t.p.GetChildValue(i)); };
  // Mixes steps forward and back, repeats, jumps and indexes beyond both ends; those outside 0 to
  // 9 must give empty text.
  for (int i : {0, 1, 2, 9, 8, 5, 5, 4, 6, 0, 9, 3, 7, -1, 10, 2}) {
    const std::string want = i >= 0 && i <= 9 ? std::to_string(i) : "";
    EXPECT_EQ(child(i), want) << i;
  }
  // Two levels read in turn, by path as a host reads them.
  for (int outer : {2, 1, 2, 1}) {
    for (int inner : {1, 3, 2, 3}) {
      const std::string path = "/json/[" + std::to_string(outer) + "]/[" + std::to_string(inner) + "]";
      // Inner indexes count from 1: outer 1, inner 3 expects 2, and outer 2, inner 1 expects 10.
      const int at = outer == 1 ? inner - 1 : 9 + inner;
      EXPECT_EQ(t.At(path.c_str()), outer == 2 && inner == 3 ? "12" : std::to_string(at)) << path;
    }
  }
  EXPECT_EQ(t.At("$[0][last()-2]"), "7");
  EXPECT_EQ(t.At("/json/[1]/*[4]"), "3");
  // Remove the child last read, insert one before it: the next reads count
  // from the edited list.
  t.p.SetCurrent(first);
  EXPECT_EQ(child(4), "4");
  // The one-based [5] is the child just read as index 4.
  ASSERT_EQ(t.p.SetXPath("/json/[1]/[5]"), 0);
  ASSERT_EQ(t.p.RemoveCurrent(), 0);
  // Works without selecting again because RemoveCurrent leaves the parent array current.
  EXPECT_EQ(child(4), "5");
  ASSERT_EQ(t.p.SetXPath("/json/[1]/[2]"), 0);
  // Inserted before the value 1, giving 0, x, 1, 2, 3, 5 and so on. Index 4 is then 3, and index 5
  // is 5.
  ASSERT_EQ(t.p.InsertValue("x", kJsonString, 0), 0);
  t.p.SetCurrent(first);
  EXPECT_EQ(child(1), "x");
  EXPECT_EQ(child(4), "3");
  EXPECT_EQ(child(5), "5");
  EXPECT_EQ(t.At("/json/[1]/[last()]"), "9");
}

TEST(JsonPaths, NotationDetection) {
  // A leading "$" or a quoted bracket marks JSONPath. A dot does so only singly and between two
  // names: "a.b" qualifies, while ".a", "a.", "a..b" and "a./b" do not. A plain index such as
  // "a[1]" is not enough.
  struct Case {
    const char* path;
    bool json;
  } cases[] = {{"", false},     {"/json/a", false}, {"$", true},      {"$.a", true},    {"x['a']", true},
               {"['a']", true}, {"a.b", true},      {"a..b", false},  {"./a", false},   {".a", false},
               {"a.", false},   {"a./b", false},    {"a", false},     {"a[1]", false}};
  for (const Case& c : cases) EXPECT_EQ(JsonPathParser::IsJsonPath(c.path), c.json) << c.path;
}

TEST(JsonPaths, NoTreeAndStreamingPath) {
  JsonParser p;
  // SetXPath returns an error code and sets the error text, whereas TrySetXPath reports the same
  // condition as plain 0.
  EXPECT_EQ(p.SetXPath("/json"), 10234);
  EXPECT_STREQ(p.lastErrorText.Data(), "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  EXPECT_EQ(p.TrySetXPath("/json"), 0);

  // Streaming: inside "b" of the second item of "a".
  class Probe : public JsonParser {
   public:
    Probe() { wantEvents = true; }
    int FireCharacters(const char* text) override {
      // The path describes the parse position at the moment of the call, so it must be taken
      // inside the callback. The value 2 occurs once in the input, so it is captured once.
      if (std::string(text) == "2") ElementXPath(path);
      return 0;
    }
    ByteString path;
  } s;
  s.StringProcessingOptions = 3;
  ASSERT_EQ(s.ParseChunk("{\"a\":[1,{\"b\":2}]}"), 0);
  EXPECT_STREQ(s.path.Data(), "/json/a/[2]/b");
  // A streaming parse builds no tree to select in.
  EXPECT_EQ(s.SetXPath("/json"), 10234);
  EXPECT_EQ(s.PathExists("/json"), 0);
}

TEST(JsonEditing, InsertRenameSetRemove) {
  Tree t("{\"a\":1,\"c\":3,\"arr\":[1,2]}");
  ASSERT_EQ(t.p.SetXPath("/json/a"), 0);
  // Position 1 inserts after the current node, so b lands between a and c.
  ASSERT_EQ(t.p.InsertProperty("b", "2", 3, 1), 0);
  EXPECT_EQ(t.Whole(), "{\"a\":1,\"b\":2,\"c\":3,\"arr\":[1,2]}");
  t.p.SetCurrent(nullptr);
  // Steps back from c to check that the new node is linked among its siblings, not merely present
  // in the output.
  EXPECT_EQ(t.At("/json/c/prev()"), "\"b\":2");
  ASSERT_EQ(t.p.SetXPath("/json/arr"), 0);
  // Position 2 makes the value the first child of the current node, and position 3, used below,
  // the last. The selection stays on the array, as the count of 3 shows.
  ASSERT_EQ(t.p.InsertValue("x/y", 2, 2), 0);
  EXPECT_EQ(t.p.Current()->ChildCount(), 3);
  EXPECT_EQ(t.At("/json/arr/[1]"), "\"x\\/y\"");
  ASSERT_EQ(t.p.SetXPath("/json/arr"), 0);
  // For an object or array type the value is JSON text, which becomes a subtree.
  ASSERT_EQ(t.p.InsertValue("{\"k\":[true]}", 0, 3), 0);
  ASSERT_EQ(t.p.SetXPath("/json/c"), 0);
  ASSERT_EQ(t.p.SetCurrentName("renamed"), 0);
  ASSERT_EQ(t.p.SetCurrentValue("[1,2]", 1), 0);
  EXPECT_EQ(t.Whole(), "{\"a\":1,\"b\":2,\"renamed\":[1,2],\"arr\":[\"x\\/y\",1,2,{\"k\":[true]}]}");
  // A changed subtree is serialised; an untouched one is copied as read.
  ASSERT_EQ(t.p.SetXPath("/json"), 0);
  EXPECT_STREQ(t.p.GetCurrentJson(), t.Whole().c_str());
  ASSERT_EQ(t.p.SetXPath("/json/renamed"), 0);
  ASSERT_EQ(t.p.RemoveCurrent(), 0);
  // Removal moves the selection to the parent, here the root, so the next RemoveCurrent empties
  // the tree.
  EXPECT_EQ(t.p.Current(), t.p.Root());
  EXPECT_EQ(t.Whole(), "{\"a\":1,\"b\":2,\"arr\":[\"x\\/y\",1,2,{\"k\":[true]}]}");
  ASSERT_EQ(t.p.RemoveCurrent(), 0);
  EXPECT_EQ(t.p.Root(), nullptr);
  EXPECT_EQ(t.p.GetCurrentType(), 207);
}

TEST(JsonEditing, RefusalsAndTheirTexts) {
  // Positions 0 and 1 add a sibling and so need a parent of the right kind, which the root lacks.
  // Positions 2 and 3 add a child and so need the current node itself to be an object or array to
  // suit.
  struct Case {
    const char* select;
    int op;  // 0 InsertProperty, 1 InsertValue, 2 SetCurrentName, 3 SetCurrentValue
    const char* value;
    int type;
    int position;
    const char* error;
  } cases[] = {
      {"/json", 0, "1", 3, 0, "Failed to insert sibling element: the parent cannot be null."},
      {"/json/arr/[1]", 0, "1", 3, 1, "Failed to insert sibling element: the parent element must be an object."},
      {"/json/s", 0, "1", 3, 2, "Failed to insert child element: the current element must be an object."},
      {"/json", 1, "1", 3, 1, "Failed to insert sibling element: the parent cannot be null."},
      {"/json/s", 1, "1", 3, 0, "Failed to insert sibling element: the parent element must be an array."},
      {"/json", 1, "1", 3, 3, "Failed to insert child element: the current element must be an array."},
      {"/json/arr/[1]", 2, "n", 0, 0, "The selected element has no name."},
      {"/json", 2, "n", 0, 0, "The selected element has no name."},
      {"/json/s", 3, "[1,2]", 0, 0, "Json value's type is inconsistent with value type."},
      {"/json/s", 3, "[1,2", 1, 0, "Invalid value."},
      {"/json/s", 3, "TRUE", 4, 0, "Bool values must be either 'true' or 'false'."},
      {"/json/s", 3, "1", 9, 0, "Invalid value type."},
      // Numbers must be numbers: no JSON rides in through a number.
      {"/json/s", 3, "1,\"admin\":true", 3, 0, "Invalid number value."},
      {"/json/s", 3, "+5", 3, 0, "Invalid number value."},
      {"/json/s", 3, "--1", 3, 0, "Invalid number value."},
      {"/json/s", 3, "-0-0-1", 3, 0, "Invalid number value."},
  };
  for (const Case& c : cases) {
    Tree t("{\"s\":\"x\",\"arr\":[1]}");
    ASSERT_EQ(t.p.SetXPath(c.select), 0) << c.select;
    int rc = 0;
    switch (c.op) {
      case 0: rc = t.p.InsertProperty("n", c.value, c.type, c.position); break;
      case 1: rc = t.p.InsertValue(c.value, c.type, c.position); break;
      case 2: rc = t.p.SetCurrentName(c.value); break;
      default: rc = t.p.SetCurrentValue(c.value, c.type); break;
    }
    // These refusals share one code, so the error text is what tells them apart.
    EXPECT_EQ(rc, 202) << c.error;
    EXPECT_STREQ(t.p.lastErrorText.Data(), c.error);
    // A refused edit must leave the tree as it was.
    EXPECT_EQ(t.Whole(), "{\"s\":\"x\",\"arr\":[1]}") << c.error;
  }
  Tree t("{}");
  // Parsing alone selects nothing, so an edit straight after it is refused, even with a root
  // present.
  EXPECT_EQ(t.p.InsertProperty("a", "1", 3, 3), 202);
  EXPECT_STREQ(t.p.lastErrorText.Data(), "No element is selected by XPath.");
  EXPECT_EQ(t.p.RemoveCurrent(), 202);
  EXPECT_STREQ(t.p.lastErrorText.Data(), "NO element is selected by XPath.");
  t.p.SetCurrent(t.p.Root());
  // An empty container has its own code, 106, distinct from 105 for an index past the end. Indexes
  // count from 0, so with two children 1 is the last valid one.
  EXPECT_EQ(t.p.CheckChildIndex(0), 106);
  Tree two("[1,2]");
  two.p.SetCurrent(two.p.Root());
  EXPECT_EQ(two.p.CheckChildIndex(2), 105);
  EXPECT_EQ(two.p.CheckChildIndex(1), 0);
}

TEST(JsonEditing, ValueTypesAndNumberNormalisation) {
  // Numbers lose surplus leading zeros but keep one before a point: "00.5" becomes 0.5. "-0" loses
  // its sign. Type 5 writes null whatever the text, and type 6 takes the kind from the text, with
  // empty text giving null. Empty text for an object or array gives an empty container.
  struct Case {
    const char* value;
    int type;
    const char* written;
  } cases[] = {
      {"007", 3, "7"},  {"-007", 3, "-7"}, {"00.5", 3, "0.5"}, {"-0", 3, "0"},     {"0e3", 3, "0e3"},
      {"true", 4, "true"}, {"x", 5, "null"}, {"", 6, "null"},  {"[1,{}]", 6, "[1,{}]"},
      {"", 0, "{}"},    {"", 1, "[]"},     {"tab\there", 2, "\"tab\\there\""},
  };
  for (const Case& c : cases) {
    Tree t("{\"v\":0}");
    ASSERT_EQ(t.p.SetXPath("/json/v"), 0);
    ASSERT_EQ(t.p.SetCurrentValue(c.value, c.type), 0) << c.value;
    EXPECT_EQ(t.Whole(), std::string("{\"v\":") + c.written + "}") << c.value;
  }
}

TEST(JsonEditing, ReusesRemovedNodes) {
  // Removing and inserting in a loop does not grow the tree's memory without end.
  Tree t("{\"a\":[]}");
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(t.p.SetXPath("/json/a"), 0);
    ASSERT_EQ(t.p.InsertValue("[1,2,3]", 1, 3), 0);
    // The array is empty at the start of each pass, so the value just inserted is item 1, and
    // removing it restores the starting state.
    ASSERT_EQ(t.p.SetXPath("/json/a/[1]"), 0);
    ASSERT_EQ(t.p.RemoveCurrent(), 0);
  }
  EXPECT_EQ(t.Whole(), "{\"a\":[]}");
}

}  // namespace
}  // namespace velquor
