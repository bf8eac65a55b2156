// The response readers on bodies given directly: Atom feeds with their
// Channel fields and next links, single entries, error and service
// documents, and the JSON collection, entry and error forms of version 4 and
// the verbose form; bodies that are no OData document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

class EntrySink : public ODataEventInterface {
 public:
  void Entry(const char* id, const char* title, const char* summary, const char* etag) override {
    entries.push_back(std::string(id) + "|" + title + "|" + summary + "|" + etag);
  }
  std::vector<std::string> entries;
};

struct Engine : ODataClientEngine {
  Engine() { Reset(); }
};

constexpr char kFeedStart[] =
    "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/"
    "metadata\" xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\">";

std::string Entry(int i) {
  const std::string n = std::to_string(i);
  return "<entry><id>urn:e" + n + "</id><title>T" + n + "</title><summary>S" + n +
         "</summary><link rel=\"edit\" href=\"E(" + n + ")\" m:etag=\"W/&quot;" + n +
         "&quot;\"/><content type=\"application/xml\"><m:properties><d:Id>" + n +
         "</d:Id></m:properties></content></entry>";
}

TEST(ODataResponse, FeedEntriesAndChannel) {
  const std::string feed = std::string(kFeedStart) +
                           "<title type=\"3\">Products</title><subtitle type=\"html\">sub</subtitle>"
                           "<rights type=\"-2x\">r</rights><id>urn:feed</id><icon>i.png</icon><logo>l.png</logo>"
                           "<updated>2026</updated><generator>gen</generator>"
                           "<author><name>Ann</name><email>ann@x</email><uri>http://ann</uri></author>"
                           "<contributor><name>Bob</name></contributor>"
                           "<category term=\"t\" scheme=\"s\" label=\"l\"/>" +
                           Entry(1) + Entry(2) +
                           "<link rel=\"self\" href=\"Products\" title=\"self\" type=\"application/atom+xml\"/>"
                           "<link rel=\"next\" hreflang=\"en\" length=\"5\" "
                           "href=\"http://h/Products?$skiptoken=abc%2Cd&amp;$top=5\"/></feed>";
  Engine e;
  EntrySink sink;
  e.SetEventInterface(&sink);
  ASSERT_EQ(e.ParseXmlResponse(feed.c_str()), 0) << e.lastErrorText.Data();
  EXPECT_STREQ(e.ResponseKind.Data(), "feed");
  ASSERT_EQ(e.Entries.Count(), 2);
  EXPECT_EQ(sink.entries, (std::vector<std::string>{"urn:e1|T1|S1|W/\"1\"", "urn:e2|T2|S2|W/\"2\""}));
  EXPECT_EQ(e.EntryIndex, 0);
  EXPECT_STREQ(e.ResourcePath.Data(), "E(1)");
  EXPECT_STREQ(e.Entries.At(1)->PropertyAt(0)->Value.Data(), "2");
  struct Field {
    const ByteString& value;
    const char* expected;
  } fields[] = {{e.ChannelTitle, "Products"},     {e.ChannelSubtitle, "sub"},        {e.ChannelRights, "r"},
                {e.ChannelId, "urn:feed"},        {e.ChannelIcon, "i.png"},          {e.ChannelLogo, "l.png"},
                {e.ChannelUpdated, "2026"},       {e.ChannelGenerator, "gen"},       {e.ChannelAuthorName, "Ann"},
                {e.ChannelAuthorEmail, "ann@x"},  {e.ChannelAuthorUri, "http://ann"}, {e.ChannelContributorName, "Bob"},
                {e.ChannelContributorEmail, ""},  {e.ChannelCategoryTerm, "t"},      {e.ChannelCategoryScheme, "s"},
                {e.ChannelCategoryLabel, "l"},    {e.ChannelLinkRel, "next"},        {e.ChannelLinkHrefLang, "en"},
                {e.ChannelLinkLength, "5"},       {e.ChannelLinkTitle, ""},          {e.ChannelLinkType, ""}};
  for (const Field& f : fields) EXPECT_STREQ(f.value.Data(), f.expected);
  EXPECT_EQ(e.ChannelTitleTextType, 3);
  EXPECT_EQ(e.ChannelSubtitleTextType, 0);
  EXPECT_EQ(e.ChannelRightsTextType, -2);
  // The token alone, decoded once: the query options after it are not part
  // of it, and QueryService encodes it back to abc%2Cd.
  EXPECT_STREQ(e.QuerySkipToken.Data(), "abc,d");
}

TEST(ODataResponse, FeedEntryPropertiesMatchTheEntrysOwnDocument) {
  // The list read from the feed's tree while loading equals the one the
  // entry reads from its own text: complex values, nulls, types, attributes.
  const std::string feed = std::string(kFeedStart) +
                           "<entry><id>urn:x</id><content type=\"application/xml\"><m:properties>"
                           "<d:Id m:type=\"Edm.Int32\">4</d:Id><d:Addr m:type=\"NS.Address\"><d:City>Lyon</d:City>"
                           "<d:Geo><d:Lat>45.7</d:Lat></d:Geo></d:Addr><d:Gone m:null=\"true\"/><d:Note></d:Note>"
                           "</m:properties></content></entry>"
                           "<entry><id>urn:y</id><m:properties><d:Media>1</d:Media></m:properties></entry></feed>";
  Engine e;
  ASSERT_EQ(e.ParseXmlResponse(feed.c_str()), 0) << e.lastErrorText.Data();
  ASSERT_EQ(e.Entries.Count(), 2);
  for (int n = 0; n < 2; ++n) {
    ODataEntry* loaded = e.Entries.At(n);
    ODataEntry own;
    ASSERT_EQ(own.SetEntryXml(("<entry " + std::string(loaded->NamespaceDecls().Data()) + ">" +
                               loaded->EntryContents().Data() + "</entry>").c_str()),
              0);
    ASSERT_EQ(loaded->GetPropertyCount(), own.GetPropertyCount());
    ASSERT_EQ(loaded->GetPropertyCount(), n == 0 ? 5 : 1);
    for (int i = 0; i < own.GetPropertyCount(); ++i) {
      const ODataEntryProperty* a = loaded->PropertyAt(i);
      const ODataEntryProperty* b = own.PropertyAt(i);
      EXPECT_STREQ(a->Name.Data(), b->Name.Data());
      EXPECT_STREQ(a->Value.Data(), b->Value.Data());
      EXPECT_STREQ(a->Type.Data(), b->Type.Data());
      EXPECT_STREQ(a->XPath.Data(), b->XPath.Data());
      EXPECT_STREQ(a->Attributes.Data(), b->Attributes.Data());
      EXPECT_EQ(a->IsNull, b->IsNull);
    }
  }
  EXPECT_STREQ(e.Entries.At(0)->PropertyAt(2)->Name.Data(), "Addr/Geo/Lat");
  EXPECT_STREQ(e.Entries.At(0)->PropertyAt(2)->XPath.Data(), "content/properties/Addr/Geo/Lat");
  EXPECT_EQ(e.Entries.At(0)->PropertyAt(3)->IsNull, 1);
  // A list the host sizes before reading it is read from the document
  // first, then takes the count.
  ASSERT_EQ(e.ParseXmlResponse(feed.c_str()), 0);
  ASSERT_EQ(e.Entries.At(1)->SetPropertyCount(3), 0);
  EXPECT_EQ(e.Entries.At(1)->GetPropertyCount(), 3);
  EXPECT_FALSE(e.Entries.At(1)->PropertyAt(0)->Name.IsEmpty());
}

TEST(ODataResponse, SkipTokenFollowsTheLastPage) {
  struct Case {
    const char* links;
    const char* token;
  } cases[] = {
      {"<link rel=\"next\" href=\"P?$skiptoken=7\"/>", "7"},
      {"<link rel=\"next\" href=\"P?$top=2&amp;$skiptoken=a%2Bb+c&amp;x=1\"/>", "a%2Bb+c"},
      {"<link rel=\"next\" href=\"P?$skip=2\"/>", "P?$skip=2"},  // no token: the link marks the page
      {"<link rel=\"next\" href=\"P?%24skiptoken=8\"/>", "8"},
      {"<link rel=\"previous\" href=\"P?$skiptoken=1\"/>", ""},
      {"<link href=\"P?$skiptoken=1\"/>", ""},
      {"", ""},  // the last page: the loop ends instead of fetching it again
  };
  for (const Case& c : cases) {
    Engine e;
    e.QuerySkipToken.Assign("old");
    const std::string feed = std::string(kFeedStart) + Entry(1) + c.links + "</feed>";
    ASSERT_EQ(e.ParseXmlResponse(feed.c_str()), 0) << c.links;
    // Decoded once: "%2B" is a plus, a literal plus stays one.
    std::string expected = c.token;
    if (expected == "a%2Bb+c") expected = "a+b+c";
    EXPECT_EQ(e.QuerySkipToken.Data(), expected) << c.links;
  }
}

TEST(ODataResponse, EntryErrorAndServiceDocuments) {
  Engine e;
  EntrySink sink;
  e.SetEventInterface(&sink);
  const std::string entry = Entry(7);
  const std::string doc = entry.substr(0, 6) + " xmlns=\"http://www.w3.org/2005/Atom\" xmlns:m=\"urn:m\" xmlns:d=\"urn:d\"" +
                          entry.substr(6);
  ASSERT_EQ(e.ParseXmlResponse(doc.c_str()), 0) << e.lastErrorText.Data();
  EXPECT_STREQ(e.ResponseKind.Data(), "entry");
  ASSERT_EQ(e.Entries.Count(), 1);
  EXPECT_STREQ(e.ResourcePath.Data(), "E(7)");
  EXPECT_EQ(sink.entries.back(), "urn:e7|T7|S7|W/\"7\"");

  struct Case {
    const char* body;
    int code;
    const char* text;
  } cases[] = {
      {"<error><code>42</code><message>Bad</message></error>", 902, "Code: 42, Message: Bad"},
      {"<error><message>Bad</message></error>", 902, "Message: Bad"},
      {"<m:error xmlns:m=\"urn:m\"><m:code>7</m:code></m:error>", 902, "Code: 7"},
      {"<error/>", 902, ""},
      {"<service xmlns=\"http://www.w3.org/2007/app\"><workspace/></service>", 0, nullptr},
      {"<service xmlns=\"http://www.w3.org/2007/app\"/>", 208, nullptr},
      {"<FEED xmlns=\"http://www.w3.org/2005/Atom\"/>", 209, nullptr},
      {"<html><body>hello</body></html>", 902, "<html><body>hello</body></html>"},
      {"<feed><unclosed>", 0, nullptr},  // malformed: the reader's code
  };
  for (const Case& c : cases) {
    Engine x;
    const int rc = x.ParseXmlResponse(c.body);
    if (c.code == 0 && c.text == nullptr && std::string(c.body).find("unclosed") != std::string::npos) {
      EXPECT_NE(rc, 0) << c.body;
      continue;
    }
    EXPECT_EQ(rc, c.code) << c.body;
    if (c.text != nullptr) {
      EXPECT_STREQ(x.lastErrorText.Data(), c.text) << c.body;
    }
  }
}

TEST(ODataResponse, JsonCollectionEntryAndError) {
  Engine e;
  EntrySink sink;
  e.SetEventInterface(&sink);
  e.ResourcePath.Assign("Products");
  // nextLink before value: members are read whatever their order.
  const char* collection =
      "{\"@odata.context\":\"http://h/$metadata#Products\",\"@odata.nextLink\":\"http://h/Products?$skiptoken=9&$top=2\","
      "\"value\":[{\"@odata.id\":\"http://h/Products(1)\",\"@odata.etag\":\"W/\\\"1\\\"\",\"@odata.editLink\":\"Products(1)\","
      "\"Id\":1},{\"Id\":2}]}";
  ASSERT_EQ(e.ParseJsonResponse(collection, "application/json;odata.metadata=full"), 0) << e.lastErrorText.Data();
  EXPECT_STREQ(e.ResponseKind.Data(), "/json/value");
  ASSERT_EQ(e.Entries.Count(), 2);
  EXPECT_STREQ(e.QuerySkipToken.Data(), "9");
  EXPECT_STREQ(e.ResourcePath.Data(), "Products(1)");
  EXPECT_EQ(sink.entries[0], "http://h/Products(1)|||W/\"1\"");
  EXPECT_STREQ(e.Entries.At(1)->PropertyAt(0)->Value.Data(), "2");
  // The entries are reused by the next response: nothing of the edit link
  // and ETag they had stays, and the id comes from the new context and key.
  ASSERT_EQ(e.ParseJsonResponse("{\"@odata.context\":\"http://h/$metadata#Items\",\"value\":[{\"Id\":5}]}", ""), 0);
  ASSERT_EQ(e.Entries.Count(), 1);
  EXPECT_STREQ(e.Entries.At(0)->GetETag(), "");
  EXPECT_STREQ(e.Entries.At(0)->GetId(), "http://h/Items(5)");
  // The last page clears the token.
  ASSERT_EQ(e.ParseJsonResponse("{\"@odata.context\":\"c\",\"value\":[]}", ""), 0);
  EXPECT_STREQ(e.QuerySkipToken.Data(), "");
  EXPECT_EQ(e.Entries.Count(), 0);

  ASSERT_EQ(e.ParseJsonResponse("{\"@odata.context\":\"http://h/$metadata#Products/$entity\",\"@odata.etag\":\"W/\\\"3\\\"\","
                                "\"Id\":3}",
                                "application/json"),
            0);
  EXPECT_STREQ(e.ResponseKind.Data(), "/json/entry");
  ASSERT_EQ(e.Entries.Count(), 1);
  EXPECT_STREQ(e.Entries.At(0)->GetETag(), "W/\"3\"");

  struct Case {
    const char* body;
    int code;
    const char* text;
  } cases[] = {
      {"{\"error\":{\"code\":\"E1\",\"message\":\"went wrong\"}}", 902, "Code: E1, Message: went wrong"},
      {"{\"error\":{\"code\":\"E2\"}}", 902, "Code: E2"},
      {"{\"error\":{\"code\":\"\",\"message\":{\"lang\":\"en\",\"value\":\"verbose\"}}}", 902, "Code: , Message: verbose"},
      // No OData form: the body is not read, and the request does not
      // report success for it.
      {"{}", 902, "{}"},
      {"[1,2]", 902, "[1,2]"},
      {"{\"x\":", -1, nullptr},
  };
  for (const Case& c : cases) {
    Engine x;
    const int rc = x.ParseJsonResponse(c.body, "application/json");
    if (c.code < 0) {
      EXPECT_NE(rc, 0) << c.body;
      continue;
    }
    EXPECT_EQ(rc, c.code) << c.body;
    EXPECT_STREQ(x.lastErrorText.Data(), c.text) << c.body;
  }
}

// The entries of a collection borrow their property texts from the
// response's tree: responses that do not replace them (an error, a body
// that is no JSON) must leave their lists readable, read before or after.
TEST(ODataResponse, JsonEntriesOutliveResponsesThatKeepThem) {
  Engine e;
  const char* collection =
      "{\"@odata.context\":\"http://h/$metadata#P\",\"value\":[{\"Id\":1,\"Name\":\"first\",\"A\":{\"B\":\"nested\"}},"
      "{\"Id\":2,\"Name\":\"second\"}]}";
  ASSERT_EQ(e.ParseJsonResponse(collection, "application/json"), 0) << e.lastErrorText.Data();
  ASSERT_EQ(e.Entries.Count(), 2);
  ODataEntryProperty* name = e.Entries.At(0)->PropertyAt(1);  // read now; entry 2's list is read later
  ASSERT_NE(name, nullptr);
  const char* bodies[] = {"{\"error\":{\"code\":\"E1\"}}", "{\"x\":", "{\"error\":{\"code\":\"E2\"}}", "[1,"};
  for (const char* body : bodies) {
    EXPECT_NE(e.ParseJsonResponse(body, "application/json"), 0) << body;
    ASSERT_EQ(e.Entries.Count(), 2) << body;
    EXPECT_STREQ(name->Name.Data(), "Name") << body;
    EXPECT_STREQ(name->Value.Data(), "first") << body;
    EXPECT_STREQ(name->XPath.Data(), "Name") << body;
    EXPECT_STREQ(e.Entries.At(0)->PropertyAt(2)->Name.Data(), "A/B") << body;
    EXPECT_STREQ(e.Entries.At(0)->PropertyAt(2)->Value.Data(), "nested") << body;
    EXPECT_STREQ(e.Entries.At(0)->PropertyAt(0)->Type.Data(), "Int32") << body;
    // The id is made from the response's context, which outlives its tree.
    EXPECT_STREQ(e.Entries.At(1)->GetId(), "http://h/P(2)") << body;
  }
  ASSERT_EQ(e.Entries.At(1)->GetPropertyCount(), 2);
  EXPECT_STREQ(e.Entries.At(1)->PropertyAt(1)->Value.Data(), "second");
  // A value the host changes is its own copy.
  ASSERT_EQ(name->SetValue("changed"), 0);
  EXPECT_NE(e.ParseJsonResponse("{\"x\":", "application/json"), 0);
  EXPECT_STREQ(name->Value.Data(), "changed");
  // The next collection replaces them.
  ASSERT_EQ(e.ParseJsonResponse("{\"@odata.context\":\"c\",\"value\":[{\"Id\":7}]}", "application/json"), 0);
  ASSERT_EQ(e.Entries.Count(), 1);
  EXPECT_STREQ(e.Entries.At(0)->PropertyAt(0)->Value.Data(), "7");
}

// "ResetTransferredData" through Config, as a host asks for it.
void ResetTransferredData(ODataClientEngine& e) {
  ConfigSetting setting;
  ASSERT_EQ(setting.Parse("ResetTransferredData", false), 0);
  const char* answer = nullptr;
  EXPECT_EQ(e.Config(&setting, answer), 0);
}

// Empties TransferredData from the first Entry event, and takes a block of
// the body's size as the next user of that memory would.
class ResettingSink : public ODataEventInterface {
 public:
  ResettingSink(ODataClientEngine& engine, size_t size) : e(engine), filler(size, 'x') {}
  void Entry(const char* id, const char*, const char*, const char*) override {
    ids.push_back(id);
    if (ids.size() > 1) return;
    ResetTransferredData(e);
    reused.assign(filler);
  }
  ODataClientEngine& e;
  std::string filler, reused;
  std::vector<std::string> ids;
};

// A JSON answer is read in place in TransferredData, and its entries read
// the tree until the next answer: when the host empties TransferredData,
// after the answer or from an Entry event while the answer is read, the
// tree keeps the bytes it reads.
TEST(ODataResponse, JsonEntriesKeepTheirBodyWhenTransferredDataIsReset) {
  std::string collection = "{\"@odata.context\":\"http://h/$metadata#P\",\"value\":[";
  for (int i = 1; i <= 40; ++i) {
    collection += (i > 1 ? ",{\"Id\":" : "{\"Id\":") + std::to_string(i) + ",\"Name\":\"n" + std::to_string(i) + "\"}";
  }
  collection += "]}";
  for (const bool fromEvent : {false, true}) {
    SCOPED_TRACE(fromEvent ? "from the Entry event" : "after the answer");
    Engine e;
    ResettingSink sink(e, collection.size());
    if (fromEvent) e.SetEventInterface(&sink);
    ASSERT_EQ(e.TransferredData.Assign(collection.c_str()), 0);
    ASSERT_EQ(e.ParseJsonResponse(e.TransferredData.Data(), "application/json"), 0) << e.lastErrorText.Data();
    std::string reused;
    if (!fromEvent) {
      ResetTransferredData(e);
      reused.assign(sink.filler);
    }
    EXPECT_EQ(e.TransferredData.Length(), 0);
    ASSERT_EQ(e.Entries.Count(), 40);
    if (fromEvent) {
      ASSERT_EQ(sink.ids.size(), 40u);
      EXPECT_EQ(sink.ids[39], "http://h/P(40)");
    }
    for (int i = 0; i < 40; i += 13) {
      const std::string n = std::to_string(i + 1);
      ODataEntry& entry = *e.Entries.At(i);
      EXPECT_EQ(std::string(entry.GetId()), "http://h/P(" + n + ")");
      ASSERT_EQ(entry.GetPropertyCount(), 2);
      EXPECT_EQ(std::string(entry.PropertyAt(1)->Value.Data()), "n" + n);
      EXPECT_EQ(std::string(entry.JsonText().Data()), "{\"Id\":" + n + ",\"Name\":\"n" + n + "\"}");
    }
  }
}

// Atom entries read their texts and values from the feed's document until
// the next answer replaces it: they keep them through answers that fail,
// a JSON answer and a reset of the reader, whether read before or not.
TEST(ODataResponse, AtomEntriesOutliveTheFeedsDocument) {
  const std::string feed = std::string(kFeedStart) +
                           "<entry><id>urn:x</id><title>First</title><content type=\"application/xml\"><m:properties>"
                           "<d:Id m:type=\"Edm.Int32\">4</d:Id><d:Name>Bread &amp; milk</d:Name></m:properties>"
                           "</content></entry><entry><id>urn:y</id><content type=\"application/xml\"><m:properties>"
                           "<d:Name>Wine</d:Name></m:properties></content></entry></feed>";
  for (const char* next : {"<feed><broken", "{\"x\":1}", "reset"}) {
    SCOPED_TRACE(next);
    Engine e;
    ASSERT_EQ(e.ParseXmlResponse(feed.c_str()), 0) << e.lastErrorText.Data();
    ASSERT_EQ(e.Entries.Count(), 2);
    ODataEntryProperty* name = e.Entries.At(0)->PropertyAt(1);  // read now; entry 2 is read later
    ASSERT_NE(name, nullptr);
    if (std::string(next) == "reset") {
      e.KeepEntryTexts();
      e.Xml.parser.Clear();
    } else if (next[0] == '{') {
      EXPECT_NE(e.ParseJsonResponse(next, "application/json"), 0);
    } else {
      EXPECT_NE(e.ParseXmlResponse(next), 0);
    }
    ASSERT_EQ(e.Entries.Count(), 2);
    EXPECT_STREQ(name->Value.Data(), "Bread & milk");
    EXPECT_STREQ(e.Entries.At(0)->GetTitle(), "First");
    EXPECT_NE(std::string(e.Entries.At(1)->GetEntryXml()).find("<d:Name>Wine</d:Name>"), std::string::npos);
    ASSERT_EQ(e.Entries.At(1)->GetPropertyCount(), 1);
    EXPECT_STREQ(e.Entries.At(1)->PropertyAt(0)->Value.Data(), "Wine");
    ODataEntry* copy = e.Entries.At(1)->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->PropertyAt(0)->Value.Data(), "Wine");
    delete copy;
  }
}

TEST(ODataResponse, VerboseJson) {
  Engine e;
  EntrySink sink;
  e.SetEventInterface(&sink);
  const char* collection =
      "{\"d\":{\"results\":[{\"__metadata\":{\"uri\":\"http://h/P(1)\",\"type\":\"NS.P\",\"etag\":\"W/\\\"1\\\"\"},"
      "\"Cat\":{\"__deferred\":{\"uri\":\"http://h/P(1)/Cat\"}},\"Id\":1,\"Name\":\"a\"},"
      "{\"__metadata\":{\"uri\":\"http://h/P(2)\"},\"Id\":2,\"Name\":\"b\"}],"
      "\"__next\":\"http://h/P?$skiptoken=2\"}}";
  ASSERT_EQ(e.ParseJsonResponse(collection, "application/json;odata=verbose"), 0) << e.lastErrorText.Data();
  ASSERT_EQ(e.Entries.Count(), 2);
  EXPECT_STREQ(e.QuerySkipToken.Data(), "2");
  EXPECT_STREQ(e.ResourcePath.Data(), "http://h/P(1)");
  EXPECT_EQ(sink.entries, (std::vector<std::string>{"http://h/P(1)|||W/\"1\"", "http://h/P(2)|||"}));
  ODataEntry* first = e.Entries.At(0);
  ASSERT_EQ(first->GetPropertyCount(), 2);
  EXPECT_STREQ(first->PropertyAt(0)->Name.Data(), "Id");
  EXPECT_STREQ(first->PropertyAt(1)->Value.Data(), "a");

  // Version 1 collections are bare arrays; a single entry is the object.
  ASSERT_EQ(e.ParseJsonResponse("{\"d\":[{\"Id\":5}]}", "application/json"), 0);
  EXPECT_EQ(e.Entries.Count(), 1);
  EXPECT_STREQ(e.QuerySkipToken.Data(), "");
  ASSERT_EQ(e.ParseJsonResponse("{\"d\":{\"__metadata\":{\"uri\":\"http://h/P(9)\",\"etag\":\"x\"},\"Id\":9}}", ""), 0);
  EXPECT_STREQ(e.ResponseKind.Data(), "/json/entry");
  EXPECT_STREQ(e.Entries.At(0)->GetETag(), "x");
  EXPECT_EQ(sink.entries.back(), "http://h/P(9)|||x");
  EXPECT_EQ(e.ParseJsonResponse("{\"d\":5}", ""), 902);
}

}  // namespace
}  // namespace velquor
