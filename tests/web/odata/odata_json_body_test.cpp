// The JSON request body: nesting from flat paths, value kinds, order, and
// the paths that would make it invalid JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/odata/odata_entry.h"
#include "web/odata/odata_json_body.h"

namespace velquor {
namespace {

struct Item {
  const char* path;
  const char* value;
  int type;
};

// Builds a body from items; the code in *code.
std::string Body(const std::vector<Item>& items, int* code = nullptr) {
  LazyPointerArray<ODataJsonPathValue> list;
  for (const Item& i : items) {
    ODataJsonPathValue* v = list.AppendNew();
    EXPECT_EQ(v->Init(i.path, i.value, i.type), 1);
  }
  ODataJsonBodyBuilder builder;
  const char* text = nullptr;
  int length = -1;
  const int rc = builder.Build(list, text, length);
  if (code != nullptr) *code = rc;
  return rc == 0 ? std::string(text, length) : std::string("error ") + std::to_string(rc);
}

TEST(ODataJsonBody, NestedObjectsAndArraysFromFlatPaths) {
  EXPECT_EQ(Body({{"Name", "Bob", 2},
                  {"Age", "42", 3},
                  {"Address/City", "Paris", 2},
                  {"Address/Zip", "75001", 2},
                  {"Tags/[1]", "red", 2},
                  {"Tags/[2]", "blue", 2},
                  {"Lines/[1]/Qty", "2", 3},
                  {"Lines/[2]/Qty", "5", 3},
                  {"Active", "true", 4}}),
            "{\"Active\":true,\"Address\":{\"City\":\"Paris\",\"Zip\":\"75001\"},\"Age\":42,"
            "\"Lines\":[{\"Qty\":2},{\"Qty\":5}],\"Name\":\"Bob\",\"Tags\":[\"red\",\"blue\"]}");
}

TEST(ODataJsonBody, ValuesAndNames) {
  struct Case {
    std::vector<Item> items;
    const char* body;
  } cases[] = {
      {{}, "{}"},
      // One object for names that differ only in case, named as the first item.
      {{{"A/x", "1", 3}, {"a/y", "2", 3}}, "{\"A\":{\"x\":1,\"y\":2}}"},
      {{{"n", "null", 5}}, "{\"n\":null}"},
      {{{"n", "null", 2}}, "{\"n\":\"null\"}"},
      {{{"n", "x", 9}}, "{\"n\":\"x\"}"},  // an unknown kind is quoted
      {{{"o", "{\"k\":1}", 0}}, "{\"o\":{\"k\":1}}"},
      // An empty bare value is written as null, so the body is JSON.
      {{{"n", "", 3}, {"b", "", 4}}, "{\"b\":null,\"n\":null}"},
      {{{"q", "a\"b\\c\n\x01/", 2}}, "{\"q\":\"a\\\"b\\\\c\\n\\u0001/\"}"},
      {{{"@odata.type", "#NS.Customer", 2}, {"Name", "Bob", 2}}, "{\"@odata.type\":\"#NS.Customer\",\"Name\":\"Bob\"}"},
      {{{"/json/Name", "Bob", 2}}, "{\"Name\":\"Bob\"}"},
      {{{"Tags/[1]/", "x", 2}}, "{\"Tags\":[\"x\"]}"},  // a final slash adds no segment
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.items), c.body);
}

TEST(ODataJsonBody, EscapesAtEveryPositionOfShortAndLongTexts) {
  // Texts are checked a word at a time: one byte to escape at each position
  // of every length up to three words, in a name and in a value, and plain
  // texts of bytes just beside the escaped ranges.
  struct Special {
    char c;
    const char* escaped;
  } specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001F"}, {'\n', "\\n"}};
  for (int length = 1; length <= 24; ++length) {
    for (int at = 0; at < length; ++at) {
      for (const Special& s : specials) {
        std::string text(static_cast<size_t>(length), 'x');
        text[static_cast<size_t>(at)] = s.c;
        const std::string escaped =
            text.substr(0, static_cast<size_t>(at)) + s.escaped + text.substr(static_cast<size_t>(at) + 1);
        EXPECT_EQ(Body({{text.c_str(), "1", 3}}), "{\"" + escaped + "\":1}") << length << " " << at;
        EXPECT_EQ(Body({{"v", text.c_str(), 2}}), "{\"v\":\"" + escaped + "\"}") << length << " " << at;
      }
    }
    std::string plain;
    for (int i = 0; i < length; ++i) plain += "\x20!#[]\x7f\x80\xff/"[i % 9];
    EXPECT_EQ(Body({{"v", plain.c_str(), 2}}), "{\"v\":\"" + plain + "\"}") << length;
  }
}

TEST(ODataJsonBody, ElementsInTheOrderOfTheirNumbers) {
  // Reversed lists on both sides of the length up to which the builder
  // orders items aside (longer lists are sorted in place).
  const int limit = ODataJsonBodyBuilder::kShortList;
  for (int count : {9, limit, limit + 1, 40}) {
    std::vector<Item> items;
    std::vector<std::string> paths, values;
    for (int i = 1; i <= count; ++i) {
      paths.push_back("L/[" + std::to_string(i) + "]");
      values.push_back(std::to_string(i));
    }
    for (int i = count - 1; i >= 0; --i) items.push_back({paths[i].c_str(), values[i].c_str(), 3});
    std::string expected = "{\"L\":[";
    for (int i = 1; i <= count; ++i) expected += (i > 1 ? "," : "") + std::to_string(i);
    EXPECT_EQ(Body(items), expected + "]}") << count;
  }
  EXPECT_TRUE(ODataPathLess("T/[2]", "T/[10]"));
  EXPECT_TRUE(ODataPathLess("T/[02]/a", "T/[10]"));
  EXPECT_FALSE(ODataPathLess("T/[10]", "T/[2]"));
  EXPECT_TRUE(ODataPathLess("Address", "Address/City"));
  EXPECT_TRUE(ODataPathLess("Z", "a"));  // byte order: upper case first
}

TEST(ODataJsonBody, EqualPathsKeepTheirOrderInLongLists) {
  // Forty items under one object, sorted stably by name: the merge sort runs.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("O/k" + std::to_string(100 + (i * 7) % 40));
  std::vector<Item> items;
  for (const std::string& n : names) items.push_back({n.c_str(), "1", 3});
  const std::string body = Body(items);
  for (int i = 100; i < 139; ++i) {
    EXPECT_LT(body.find("\"k" + std::to_string(i) + "\""), body.find("\"k" + std::to_string(i + 1) + "\""));
  }
}

TEST(ODataJsonBody, PathsThatWouldBreakTheBodyAreRefused) {
  const std::vector<Item> cases[] = {
      {{"", "x", 2}},
      {{"Name", "a", 2}, {"Name", "b", 2}},
      {{"name", "a", 2}, {"Name", "b", 2}},
      {{"Tags/[1]", "a", 2}, {"Tags/[1]", "b", 2}},
      {{"Address", "a", 2}, {"Address/City", "b", 2}},  // below a value already written
      {{"A/x", "1", 3}, {"a", "2", 3}},                 // a value for an open object
  };
  for (const auto& items : cases) {
    int code = 0;
    Body(items, &code);
    EXPECT_EQ(code, kODataBadBodyPath) << items[0].path;
  }
}

TEST(ODataJsonBody, ValueKindOfAPropertyType) {
  struct Case {
    const char* type;
    int kind;
  } cases[] = {
      {"", 2},           {"Edm.String", 2}, {"Edm.Int16", 3},   {"Edm.Int64", 3},   {"Edm.Double", 3},
      {"Edm.Float", 3},  {"Edm.Boolean", 4}, {"Edm.Decimal", 2}, {"Int32", 3},       {"Boolean", 4},
      {"edm.int32", 2},
  };
  for (const Case& c : cases) {
    ODataEntryProperty p;
    p.SetType(c.type);
    EXPECT_EQ(p.GetValueKind(), c.kind) << c.type;
  }
}

}  // namespace
}  // namespace velquor
