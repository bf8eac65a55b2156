// The JSON form of an entry: properties and annotations, the edit link and
// ETag, the id from the context, value changes and the request body.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "velquor/web/odata.h"
#include "web/odata/odata_entry.h"

namespace velquor {
namespace {

// Loads the entry at path of a response text, as the response reader does.
void LoadJson(ODataEntry& entry, const char* response, const char* path = "/json", int level = 0, int position = 1,
              const char* context = "", const char* resource = "Customers") {
  JsonParser parser;
  parser.BuildDOM = 1;
  parser.CacheContent = 1;
  ASSERT_EQ(parser.ParseChunk(response), 0);
  ASSERT_EQ(parser.SetXPath(path), 0);
  ASSERT_EQ(entry.Load(parser, level, position, context, resource), 0);
}

TEST(ODataJsonEntry, PropertiesOfAnEntryObject) {
  ODataEntry entry;
  LoadJson(entry, "{\"@odata.etag\":\"abc\",\"Id\":5,\"Name\":\"x\",\"Tags\":[\"a\",\"b\"],\"Addr\":{\"City\":\"y\"},"
                  "\"Flag\":true,\"Gone\":null,\"Word\":\"null\",\"Empty\":\"\"}");
  struct Case {
    const char* name;
    const char* value;
    const char* type;
    int isNull;
  } expected[] = {
      {"Id", "5", "Int32", 0},     {"Name", "x", "", 0},         {"Tags/[1]", "a", "", 0},
      {"Tags/[2]", "b", "", 0},    {"Addr/City", "y", "", 0},    {"Flag", "true", "Boolean", 0},
      {"Gone", "", "", 1},         {"Word", "", "", 1},          {"Empty", "", "", 0},
  };
  ASSERT_EQ(entry.GetPropertyCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < entry.GetPropertyCount(); ++i) {
    const ODataEntryProperty* p = entry.PropertyAt(i);
    EXPECT_STREQ(p->Name.Data(), expected[i].name);
    EXPECT_STREQ(p->XPath.Data(), expected[i].name);
    EXPECT_STREQ(p->Value.Data(), expected[i].value) << expected[i].name;
    EXPECT_STREQ(p->Type.Data(), expected[i].type) << expected[i].name;
    EXPECT_EQ(p->IsNull, expected[i].isNull) << expected[i].name;
  }
  EXPECT_STREQ(entry.GetETag(), "");  // no edit link: the ETag comes from the response reader
  EXPECT_STREQ(entry.GetResourcePath(), "Customers");
  EXPECT_STREQ(entry.GetEntryXml(), entry.JsonText().Data());
}

// The response reader's way: the list is read from the response's tree into
// the entry's blocks, which the next list reuses. Copies and values the host
// sets must not point into them.
TEST(ODataJsonEntry, ReloadedEntryKeepsCopiesAndHostValues) {
  JsonParser parser;
  auto load = [&parser](ODataEntry& entry, const char* response) {
    parser.ResetParser();
    parser.BuildDOM = 1;
    parser.CacheContent = 1;
    parser.StringProcessingOptions = 3;
    ASSERT_EQ(parser.ParseChunk(response), 0);
    ASSERT_EQ(parser.SetXPath("/json"), 0);
    ASSERT_EQ(entry.LoadFromTree(parser, 0, 1, "", "C"), 0);
  };
  ODataEntry entry;
  load(entry, "{\"Id\":1,\"Name\":\"first name\",\"Note\":\"a \\u0026 b\"}");
  ASSERT_EQ(entry.GetPropertyCount(), 3);
  ASSERT_EQ(entry.PropertyAt(1)->SetValue("set by the host"), 0);
  std::unique_ptr<ODataEntry> copy(entry.Clone());
  ASSERT_NE(copy, nullptr);
  // Names longer than the blocks were sized for go to their own storage.
  const std::string deep = "{\"" + std::string(60, 'a') + "\":{\"" + std::string(60, 'b') + "\":{\"x\":[1,2]}},\"y\":\"z\"}";
  for (int round = 0; round < 2; ++round) {
    load(entry, deep.c_str());
    ASSERT_EQ(entry.GetPropertyCount(), 3);
    const std::string prefix = std::string(60, 'a') + "/" + std::string(60, 'b') + "/x/";
    EXPECT_EQ(std::string(entry.PropertyAt(0)->Name.Data()), prefix + "[1]");
    EXPECT_EQ(std::string(entry.PropertyAt(1)->XPath.Data()), prefix + "[2]");
    EXPECT_STREQ(entry.PropertyAt(1)->Value.Data(), "2");
    EXPECT_STREQ(entry.PropertyAt(2)->Name.Data(), "y");
    EXPECT_EQ(entry.PropertyAt(2)->Name.Length(), 1);
    load(entry, "{\"Id\":2,\"Name\":\"second\"}");
    ASSERT_EQ(entry.GetPropertyCount(), 2);
    EXPECT_STREQ(entry.PropertyAt(1)->Value.Data(), "second");
  }
  ASSERT_EQ(copy->GetPropertyCount(), 3);
  EXPECT_STREQ(copy->PropertyAt(0)->Type.Data(), "Int32");
  EXPECT_STREQ(copy->PropertyAt(1)->Value.Data(), "set by the host");
  EXPECT_STREQ(copy->PropertyAt(2)->Value.Data(), "a & b");
  // A list the host sizes itself is made of records of its own.
  ASSERT_EQ(entry.SetPropertyCount(4), 0);
  ASSERT_EQ(entry.PropertyAt(3)->SetName("Extra"), 0);
  EXPECT_STREQ(entry.PropertyAt(1)->Value.Data(), "second");
  EXPECT_STREQ(entry.PropertyAt(3)->Name.Data(), "Extra");
  // The tree replaced before the list is read: after DetachFromTree the
  // list comes from the entry's own text, and without it nothing is read
  // from the other document's nodes.
  for (const bool detached : {true, false}) {
    load(entry, "{\"Id\":3,\"Name\":\"third\"}");
    if (detached) entry.DetachFromTree();
    parser.ResetParser();
    parser.StringProcessingOptions = 3;
    ASSERT_EQ(parser.ParseChunk("{\"Other\":1}"), 0);
    if (detached) {
      ASSERT_EQ(entry.GetPropertyCount(), 2);
      EXPECT_STREQ(entry.PropertyAt(1)->Value.Data(), "third");
      EXPECT_STREQ(entry.GetResourcePath(), "C");
    } else {
      EXPECT_EQ(entry.PropertyAt(0), nullptr);
      EXPECT_STREQ(entry.GetValue("/json/Other"), "");
    }
  }
}

// A server's entry nested as deep as the JSON reader takes is refused
// before the walk over its members fills the stack; a deep but plausible
// one is read.
TEST(ODataJsonEntry, NestingPastTheWalksDepthIsRefused) {
  struct Case {
    int depth;
    int result;
  };
  for (const Case& k : {Case{256, 0}, Case{257, VELQUOR_ODATA_ERR_RESPONSE}, Case{9999, VELQUOR_ODATA_ERR_RESPONSE}}) {
    SCOPED_TRACE(k.depth);
    std::string json, path;
    for (int i = 0; i < k.depth; ++i) json += "{\"a\":";
    json += "1";
    json += std::string(k.depth, '}');
    ODataEntry entry;
    LoadJson(entry, json.c_str());
    EXPECT_EQ(entry.LoadProperties(), k.result);
    if (k.result != 0) continue;
    ASSERT_EQ(entry.GetPropertyCount(), 1);
    for (int i = 0; i < k.depth; ++i) path += i > 0 ? "/a" : "a";
    EXPECT_EQ(std::string(entry.PropertyAt(0)->Name.Data()), path);
  }
}

TEST(ODataJsonEntry, TypeAnnotationsApplyToTheMemberThatFollows) {
  ODataEntry before, after;
  LoadJson(before, "{\"Price@odata.type\":\"#Edm.Decimal\",\"Price\":\"1.5\"}");
  LoadJson(after, "{\"Price\":\"1.5\",\"Price@odata.type\":\"#Edm.Decimal\"}");
  ASSERT_EQ(before.GetPropertyCount(), 1);
  EXPECT_STREQ(before.PropertyAt(0)->Type.Data(), "Edm.Decimal");
  ASSERT_EQ(after.GetPropertyCount(), 1);
  EXPECT_STREQ(after.PropertyAt(0)->Type.Data(), "");
}

TEST(ODataJsonEntry, EditLinkAndETag) {
  struct Case {
    const char* json;
    const char* href;
    const char* etag;
  } cases[] = {
      {"{\"@odata.editLink\":\"C(1)\",\"@odata.etag\":\"e1\"}", "C(1)", "e1"},
      {"{\"@odata.etag\":\"e1\",\"@ODATA.EDITLINK\":\"C(1)\"}", "C(1)", "e1"},
      {"{\"@odata.mediaEditLink\":\"C(1)/$value\",\"@odata.mediaEtag\":\"m\"}", "Customers", "m"},
      // The edit link clears what the media link gave when there is no etag.
      {"{\"@odata.mediaEditLink\":\"x\",\"@odata.mediaEtag\":\"m\",\"@odata.editLink\":\"C(2)\"}", "C(2)", ""},
  };
  for (const Case& c : cases) {
    ODataEntry entry;
    LoadJson(entry, c.json);
    EXPECT_STREQ(entry.GetResourcePath(), c.href) << c.json;
    EXPECT_STREQ(entry.GetETag(), c.etag) << c.json;
  }
}

TEST(ODataJsonEntry, IdTypeAndMetadataLevel) {
  // The service's @odata.id at any level; without it the read or edit link,
  // else the set and the key, never the entry's place in the list.
  struct Case {
    const char* json;
    const char* context;
    int level;
    const char* id;
  } cases[] = {
      {"{\"@odata.id\":\"http://h/svc/Customers(7)\",\"ID\":7}", "http://h/svc/$metadata#Customers", 0,
       "http://h/svc/Customers(7)"},
      {"{\"@odata.id\":\"Customers(7)\",\"ID\":7}", "http://h/svc/$metadata#Customers", 2, "Customers(7)"},
      {"{\"ID\":7}", "http://h/svc/$metadata#Customers", 0, "http://h/svc/Customers(7)"},
      {"{\"Name\":\"a\",\"id\":\"O'Neil\"}", "http://h/svc/$metadata#Customers", 0,
       "http://h/svc/Customers('O''Neil')"},
      {"{\"ID\":7}", "http://h/svc/$metadata#Customers/$entity", 0, "http://h/svc/Customers(7)"},
      {"{\"@odata.readLink\":\"Customers(8)\",\"ID\":7}", "http://h/svc/$metadata#Customers", 0,
       "http://h/svc/Customers(8)"},
      {"{\"@odata.editLink\":\"http://o/C(9)\"}", "http://h/svc/$metadata#Customers", 0, "http://o/C(9)"},
      {"{\"Name\":\"no key\"}", "http://h/svc/$metadata#Customers", 0, ""},
      {"{\"ID\":7}", "$metadata#Customers", 0, ""},
      {"{\"ID\":7}", "http://h/svc/", 0, ""},
  };
  for (const Case& c : cases) {
    ODataEntry entry;
    LoadJson(entry, c.json, "/json", c.level, 3, c.context);
    EXPECT_STREQ(entry.GetId(), c.id) << c.json << " " << c.context;
  }
  ODataEntry typed;
  LoadJson(typed, "{\"@odata.type\":\"#NS.C\"}", "/json", 0, 1, "http://h/svc/$metadata#C");
  EXPECT_STREQ(typed.GetCategory(), "#NS.C");
  ODataEntry full;
  LoadJson(full, "{\"@odata.id\":\"http://h/svc/C(9)\"}", "/json", 1, 1, "http://h/svc/$metadata#C");
  EXPECT_STREQ(full.GetId(), "http://h/svc/C(9)");
  EXPECT_STREQ(full.JsonContext().Data(), "");  // not kept at the full level

  struct Level {
    const char* contentType;
    int level;
  } levels[] = {
      {"application/json;odata.metadata=full", 1}, {"application/json;odata.metadata=none", 2},
      {"application/json;odata.metadata=minimal", 0}, {"odata.metadata=full", 0}, {"application/json", 0},
  };
  for (const Level& l : levels) EXPECT_EQ(ODataEntry::GetJsonMetadataLevel(l.contentType), l.level) << l.contentType;
}

TEST(ODataJsonEntry, EntriesOfACollection) {
  const char* response = "{\"value\":[{\"Name\":\"a\"},{\"Name\":\"b\",\"N\":2}]}";
  ODataEntry second;
  LoadJson(second, response, "/json/value/[2]", 0, 2);
  ASSERT_EQ(second.GetPropertyCount(), 2);
  EXPECT_STREQ(second.PropertyAt(0)->Value.Data(), "b");
  EXPECT_STREQ(second.GetValue("/json/N"), "2");
  EXPECT_STREQ(second.GetValue("/json/Missing"), "");
}

TEST(ODataJsonEntry, SetValueChangesTheMemberAtItsPath) {
  ODataEntry entry;
  LoadJson(entry, "{\"Name\":\"outer\",\"Addr\":{\"Name\":\"inner\",\"N\":1},\"Count\":3,\"Esc\":\"a\\u0041\"}");
  ASSERT_EQ(entry.SetValue("/json/Addr/Name", "new \"one\""), 0);
  EXPECT_STREQ(entry.JsonText().Data(),
               "{\"Name\":\"outer\",\"Addr\":{\"Name\":\"new \\\"one\\\"\",\"N\":1},\"Count\":3,\"Esc\":\"a\\u0041\"}");
  EXPECT_STREQ(entry.GetValue("/json/Addr/Name"), "new \"one\"");
  EXPECT_STREQ(entry.GetValue("/json/Name"), "outer");
  ASSERT_EQ(entry.SetValue("Count", "4"), 0);
  EXPECT_STREQ(entry.GetValue("/json/Count"), "4");
  ASSERT_EQ(entry.SetValue("Esc", "b"), 0);  // an escaped value is found all the same
  EXPECT_STREQ(entry.GetValue("/json/Esc"), "b");
  EXPECT_EQ(entry.SetValue("/json/Nope", "x"), 207);
  EXPECT_EQ(entry.SetValue("", "x"), 207);
  // The property list follows the new text.
  ASSERT_EQ(entry.GetPropertyCount(), 5);
  EXPECT_STREQ(entry.PropertyAt(1)->Value.Data(), "new \"one\"");
  // Once the host edited the list (Esc dropped, Name changed), a member set
  // by path that the list does not hold changes the text and keeps the list.
  ASSERT_EQ(entry.SetPropertyCount(4), 0);
  ASSERT_EQ(entry.PropertyAt(0)->SetValue("edited"), 0);
  ASSERT_EQ(entry.SetValue("/json/Esc", "c"), 0);
  EXPECT_STREQ(entry.GetValue("/json/Esc"), "c");
  EXPECT_STREQ(entry.GetValue("/json/Name"), "edited");
  ASSERT_EQ(entry.GetPropertyCount(), 4);
  ByteString body;
  ASSERT_EQ(entry.WriteJsonBody(body), 0);
  EXPECT_STREQ(body.Data(), "{\"Addr\":{\"N\":1,\"Name\":\"new \\\"one\\\"\"},\"Count\":4,\"Name\":\"edited\"}");
}

TEST(ODataJsonEntry, RequestBodyFromTheProperties) {
  ODataEntry entry;
  LoadJson(entry, "{\"@odata.etag\":\"e\",\"Id@odata.type\":\"#Edm.Int64\",\"Id\":7,\"Code@odata.type\":\"#Edm.String\","
                  "\"Code\":7,\"Plain\":8,\"Ok\":false,\"Gone\":null,\"Tags\":[\"a\"]}");
  ByteString out;
  ASSERT_EQ(entry.WriteJsonBody(out), 0);
  EXPECT_STREQ(out.Data(), "{\"Code\":\"7\",\"Gone\":null,\"Id\":7,\"Ok\":false,\"Plain\":8,\"Tags\":[\"a\"]}");
}

TEST(ODataJsonEntry, AnUnparsableTextIsAnErrorNotAnEntry) {
  ODataEntry entry;
  ASSERT_EQ(entry.SetJsonText("{\"a\":", 1), 0);
  entry.IsJson = 1;
  EXPECT_NE(entry.GetPropertyCount(), 0);
  EXPECT_STREQ(entry.GetId(), "");
  EXPECT_STREQ(entry.GetValue("/json/a"), "");
}

}  // namespace
}  // namespace velquor
