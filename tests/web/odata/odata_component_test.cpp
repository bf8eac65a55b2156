// The OData component through its exported functions: its numbering and
// index rules on a fresh handle, saved responses read by "ReadFile" and
// "ReadJSONFile" with the entry values by path (EntryPropertiesXPath and
// the host's own paths), and requests to the fixture service of
// peers/odata_fixture_peer.py: a feed, the metadata schema, the settings
// that change the request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "foundation/frame/declared_components.h"
#include "net/client/scripted_peer.h"
#include "velquor/web/odata.h"
#include "web/component_host.h"
#include "web/logged_requests.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

using peer_test::ComponentHost;

struct Host : ComponentHost {
  std::vector<std::string> entries, properties;
  // Called in the first Entry event (another answer read, a reset): its
  // answer is kept.
  std::function<std::string(Host&)> inFirstEntry;
  std::string firstEntryAnswer;
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    if (id == VELQUOR_ODATA_EVENT_ENTRY) h.entries.push_back(text(0) + "|" + text(1));
    if (id == VELQUOR_ODATA_EVENT_ENTRY && h.entries.size() == 1 && h.inFirstEntry) {
      h.firstEntryAnswer = h.inFirstEntry(h);
    }
    if (id == VELQUOR_ODATA_EVENT_PROPERTY) h.properties.push_back(text(0) + "|" + text(1));
    return 0;
  }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(OData, VELQUOR_ODATA_METHOD_CONFIG), &Host::Sink, this) {}
};

constexpr char kAtomNs[] =
    "xmlns=\"http://www.w3.org/2005/Atom\" xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
    "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"";

std::string AtomEntry(int id, const std::string& name) {
  const std::string n = std::to_string(id);
  return "<entry><id>http://h/v2/Products(" + n + ")</id><title type=\"text\">" + name + "</title><summary>product " +
         n + "</summary><link rel=\"edit\" title=\"Product\" href=\"Products(" + n + ")\" m:etag=\"W/&quot;" + n +
         "&quot;\"/><category term=\"Shop.Product\"/><content type=\"application/xml\"><m:properties>"
         "<d:ID m:type=\"Edm.Int32\">" + n + "</d:ID><d:Name>" + name + "</d:Name></m:properties></content></entry>";
}

std::string AtomFeed() {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xml:base=\"http://h/v2/\" ") + kAtomNs +
         "><id>http://h/v2/Products</id><title type=\"text\">Products</title>" + AtomEntry(1, "Bread") +
         AtomEntry(2, "Milk") + AtomEntry(3, "Wine") + "</feed>";
}

constexpr char kJsonCollection[] =
    "{\"@odata.context\":\"http://h/v4/$metadata#Products\",\"value\":["
    "{\"@odata.id\":\"http://h/v4/Products(1)\",\"ID\":1,\"Name\":\"Bread\",\"Address\":{\"City\":\"Ely\"}},"
    "{\"@odata.id\":\"http://h/v4/Products(2)\",\"ID\":2,\"Name\":\"Milk\",\"Address\":{\"City\":\"Ayr\"}},"
    "{\"@odata.id\":\"http://h/v4/Products(3)\",\"ID\":3,\"Name\":\"Wine\",\"Address\":{\"City\":\"Rye\"}}]}";

// ---- A fresh handle ---------------------------------------------------------------------------

TEST(ODataComponent, NumbersDefaultsAndIndexRules) {
  const ComponentDescription& d = DescribeComponent_OData();
  EXPECT_EQ(d.properties.size(), 220u);
  EXPECT_EQ(d.methods.size() + 1, 15u);  // the rows and Config
  EXPECT_EQ(d.events.size(), 15u);
  EXPECT_STREQ(d.properties[VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE - 1].name,
               "SSLAcceptServerCertEffectiveDate");
  EXPECT_EQ(VELQUOR_ODATA_PROP_SSLSERVERCERTENCODED, 217);

  Host h;
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ODATAVERSION), 3);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_PROXYPORT), 80);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 0);
  EXPECT_EQ(h.Int(20000 + VELQUOR_ODATA_PROP_ENTRYINDEX), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNULLABLE), 1);
  // Without a listed entry the Entry members are the edit entry's.
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 2), 0);
  EXPECT_EQ(h.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, "Name", 1), 0);
  EXPECT_EQ(h.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "Rye", 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, 1), "Rye");
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL, 1), 0);
  EXPECT_EQ(h.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "", 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL, 1), 1);
  // Outside the list: IsNull 0 without an error, the others "" and 432.
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL, 5), 0);
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, 5), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid Index");
  EXPECT_EQ(h.CheckIndex(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, 2), 280);
  EXPECT_EQ(h.CheckIndex(VELQUOR_ODATA_PROP_ENTRYLINKSTITLE, 0), 280);
  EXPECT_EQ(h.CheckIndex(VELQUOR_ODATA_PROP_SCHEMAKEYS, 0), 280);
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 1 << 21), 435);
  // EntryIndex: -1 empties, a value past the list fails.
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, -1), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYINDEX), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 0), 432);
  EXPECT_EQ(h.LastError(), "Invalid index (out of bounds).");
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_SCHEMAENTITYINDEX, 1), 432);
  // Certificate store types, the timeout cap and the Reset method.
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_SSLCERTSTORETYPE, 23), 278);
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSTORETYPE, 23), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSTORETYPE), 23);
  EXPECT_EQ(h.SetInt(VELQUOR_ODATA_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(h.Do(10000 + VELQUOR_ODATA_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_TIMEOUT), 60);
  // Settings and their defaults.
  EXPECT_EQ(h.Config("EncodeResourcePath"), "1");
  EXPECT_EQ(h.Config("RequestFormat"), "0");
  EXPECT_EQ(h.Config("NameAndEmailFormat"), "0");
  EXPECT_EQ(h.Config("TransferredHeaders"), "");
  EXPECT_EQ(h.Config("EncodeResourcePath=no"), "");
  EXPECT_EQ(h.Config("EncodeResourcePath"), "0");
  EXPECT_EQ(h.Config("RequestFormat=0x1"), "");
  EXPECT_EQ(h.Config("RequestFormat"), "1");
}

// ---- Saved responses and entry values by path -------------------------------------------------

class ODataSavedResponses : public FileTestDir {};

TEST_F(ODataSavedResponses, AtomFeedPathsChooseTheirEntry) {
  Host h;
  WriteFile("feed.xml", AtomFeed());
  ASSERT_EQ(h.Config("ReadFile=" + Path("feed.xml")), "0") << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 3);
  EXPECT_EQ(h.entries.size(), 3u);
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_CHANNELTITLE), "Products");
  ASSERT_EQ(h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 2), 0);
  ASSERT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 2);
  const std::string third = h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH, 1);
  EXPECT_EQ(third, "/feed/entry[3]/content/properties/Name");
  h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 0);
  const struct {
    const char* path;
    const char* value;  // nullptr: 207
  } kPaths[] = {
      {"/feed/entry[3]/content/properties/Name", "Wine"},
      {"/FEED/ENTRY[2]/content/properties/Name", "Milk"},
      {"/feed/entry[4]/content/properties/Name", nullptr},
      {"/feed/entry[0]/content/properties/Name", nullptr},
      {"Name", "Bread"},  // a bare name on the current entry
      {"/content/properties/Name", nullptr},
      {"/feed/entry[3]", nullptr},
  };
  for (const auto& p : kPaths) {
    const std::string got = h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {p.path});
    EXPECT_EQ(got, p.value != nullptr ? p.value : "error 207") << p.path;
    if (p.value == nullptr) {
      EXPECT_EQ(h.LastError(), "Invalid xPath, please check if xPath is correct.") << p.path;
    }
  }
  // A write changes that entry's model only; the selection stays.
  ASSERT_EQ(h.Do(VELQUOR_ODATA_METHOD_SETENTRYPROPERTY, {"/feed/entry[2]/content/properties/Name", "Rye"}), 0)
      << h.LastError();
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/feed/entry[2]/content/properties/Name"}), "Rye");
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYINDEX), 0);
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYTITLE), "Bread");
  // The Atom document of the current entry, the same on every read.
  const std::string xml = h.Config("GenerateEntryXML");
  EXPECT_NE(xml.find("Bread"), std::string::npos) << xml;
  EXPECT_EQ(h.Config("GenerateEntryXML"), xml);
}

TEST_F(ODataSavedResponses, JsonCollectionPathsAndAtomFieldsOfAJsonEntry) {
  Host h;
  WriteFile("products.json", kJsonCollection);
  ASSERT_EQ(h.Config("ReadJSONFile=" + Path("products.json")), "0") << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 3);
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/json/value/[1]/Name"}), "Bread");
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/json/value/[3]/Address/City"}), "Rye");
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/json/value/[4]/Name"}), "error 207");
  // A path that selects no value gives no value: the result slot stays NULL.
  void* none = nullptr;
  EXPECT_EQ(h.Do(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/json/value/[4]/Name"}, &none), 207);
  EXPECT_EQ(none, nullptr);
  h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 1);
  bool found = false;
  for (int i = 0; i < h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT); ++i) {
    if (h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, i) != "Name") continue;
    found = true;
    EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH, i), "/json/value/[2]/Name");
  }
  EXPECT_TRUE(found);
  // A value changed in the list is what the entry's paths and EntryXML read.
  for (int i = 0; i < h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT); ++i) {
    if (h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, i) != "Name") continue;
    const std::string path = h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH, i);
    ASSERT_EQ(h.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "Oat milk", i), 0);
    EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "Oat milk");
    EXPECT_NE(h.Text(VELQUOR_ODATA_PROP_ENTRYXML).find("\"Name\":\"Oat milk\""), std::string::npos);
    ASSERT_EQ(h.Do(VELQUOR_ODATA_METHOD_SETENTRYPROPERTY, {path, "Rice milk"}), 0) << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, i), "Rice milk");
  }
  // A value set by path that the list does not hold (the entry's @odata.id)
  // changes the entry's text and keeps the edited list, as in an Atom entry.
  const int count = h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT);
  const std::string id = "/json/value/[2]/@odata.id";
  ASSERT_EQ(h.Do(VELQUOR_ODATA_METHOD_SETENTRYPROPERTY, {id, "http://h/v4/Products(9)"}), 0) << h.LastError();
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {id}), "http://h/v4/Products(9)");
  EXPECT_EQ(h.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/json/value/[2]/Name"}), "Rice milk");
  EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), count);
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYXML), "{\"Address\":{\"City\":\"Ayr\"},\"ID\":2,\"Name\":\"Rice milk\"}");
  // The Atom fields name nothing in a JSON entry: the write fails and the
  // entry stays (it used to succeed without a change).
  const std::string before = h.Text(VELQUOR_ODATA_PROP_ENTRYXML);
  for (int property : {VELQUOR_ODATA_PROP_ENTRYID, VELQUOR_ODATA_PROP_ENTRYTITLE, VELQUOR_ODATA_PROP_ENTRYSUMMARY,
                       VELQUOR_ODATA_PROP_ENTRYTYPE}) {
    EXPECT_EQ(h.SetText(property, "x"), 207) << property;
  }
  EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYXML), before);
}

// A saved answer asked for from an Entry event would replace the document
// and the entries being read: it is refused and the first answer reads on
// whole; a Reset from the event ends the reading of that answer, and the
// call that read it fails with 301 "Interrupted." as the reset follows.
TEST_F(ODataSavedResponses, AnswersAskedForFromAnEntryEvent) {
  WriteFile("feed.xml", AtomFeed());
  WriteFile("products.json", kJsonCollection);
  const struct {
    const char* first;
    const char* firstId;
    int properties;
  } answers[] = {
      {"ReadFile=feed.xml", "http://h/v2/Products(1)", 2},
      {"ReadJSONFile=products.json", "http://h/v4/Products(1)", 3},
  };
  for (const auto& a : answers) {
    for (const char* inEvent : {"ReadFile=feed.xml", "ReadJSONFile=products.json", "Reset"}) {
      SCOPED_TRACE(std::string(a.first) + ", then " + inEvent);
      Host h;
      const std::string nested = inEvent;
      h.inFirstEntry = [&](Host& host) -> std::string {
        if (nested == "Reset") return std::to_string(host.Do(VELQUOR_ODATA_METHOD_RESET, {}));
        const size_t eq = nested.find('=');
        return host.Config(nested.substr(0, eq + 1) + Path(nested.substr(eq + 1)));
      };
      const std::string f = a.first;
      const size_t eq = f.find('=');
      const std::string answer = h.Config(f.substr(0, eq + 1) + Path(f.substr(eq + 1)));
      if (nested == "Reset") {
        EXPECT_EQ(h.firstEntryAnswer, "0");
        EXPECT_EQ(answer, "error 301 Interrupted.");
        EXPECT_EQ(h.entries.size(), 1u);
        EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 0);
        continue;
      }
      EXPECT_EQ(h.firstEntryAnswer, "error 143 Busy performing current action.");
      EXPECT_EQ(answer, "0");
      EXPECT_EQ(h.entries.size(), 3u);
      ASSERT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 3);
      h.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 0);
      EXPECT_EQ(h.Text(VELQUOR_ODATA_PROP_ENTRYID), a.firstId);
      EXPECT_EQ(h.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), a.properties);
    }
  }
}

TEST_F(ODataSavedResponses, FilesThatCannotBeReadOrParsed) {
  Host h;
  EXPECT_EQ(h.Config("ReadFile=" + Path("missing.xml")), "error 302 Can't read file for reading.");
  EXPECT_EQ(h.Config("ReadJSONFile=" + Path("missing.json")), "error 302 Can't read file for reading.");
  WriteFile("error.json", "{\"error\":{\"code\":\"42\",\"message\":\"Bad\"}}");
  EXPECT_EQ(h.Config("ReadJSONFile=" + Path("error.json")), "902");
  EXPECT_EQ(h.LastError(), "Code: 42, Message: Bad");
  WriteFile("empty.xml", "");
  const std::string answer = h.Config("ReadFile=" + Path("empty.xml"));
  EXPECT_NE(answer, "0");
  EXPECT_EQ(answer.find("error"), std::string::npos) << answer;
}

// An entry whose text cannot be read into its lists: the counts read 0 with
// the reader's error kept (they read the error code as a count), and the
// indexed members find no element.
TEST(ODataComponentEngine, CountsOfAnEntryThatCannotBeRead) {
  ODataClientEngine e;
  e.Reset();
  ASSERT_EQ(e.EditEntry.SetContents("<content><m:properties><d:A>1</d:B>", 1), 0);
  e.ClearLastError();
  EXPECT_EQ(e.EntryPropertyCount(), 0);
  EXPECT_NE(e.lastErrorCode, 0);
  EXPECT_NE(std::string(e.lastErrorText.Data()), "");
  EXPECT_EQ(e.CheckEntryPropertyIndex(0), 432);
  e.ClearLastError();
  EXPECT_EQ(e.EntryLinkCount(), 0);
  EXPECT_NE(e.lastErrorCode, 0);
}

// ---- The fixture service ------------------------------------------------------------------------

class ODataComponentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = service_.Start(VELQUOR_ODATA_PEER);
    if (!why.empty()) GTEST_SKIP() << why;
    h_.SetInt(VELQUOR_ODATA_PROP_TIMEOUT, 20);
  }
  std::string Root(const char* version) { return service_.Url(std::string("/") + version); }
  peer_test::LoggedRequest Last() { return service_.Last(); }

  peer_test::LoggingService service_;
  Host h_;
};

TEST_F(ODataComponentFixture, AFeedThroughTheComponent) {
  h_.SetInt(VELQUOR_ODATA_PROP_ODATAVERSION, 0);
  h_.SetText(VELQUOR_ODATA_PROP_SERVICEROOTURI, Root("v2"));
  h_.SetText(VELQUOR_ODATA_PROP_RESOURCEPATH, "Products");
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_QUERYSERVICE), 0) << h_.LastError();
  ASSERT_GE(h_.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT), 2);
  EXPECT_EQ(h_.entries.front().substr(h_.entries.front().find('|')), "|Bread");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_ENTRYTITLE), "Bread");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_ENTRYETAG), "W/\"1\"");
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {"/feed/entry[2]/content/properties/Name"}), "Milk");
  EXPECT_NE(h_.Config("TransferredHeaders").find("DataServiceVersion"), std::string::npos);
  void* found = nullptr;
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_HASXPATH, {"/feed/title"}, &found), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(found), 1);
  // With EncodeResourcePath off the path goes out as it is.
  h_.Config("EncodeResourcePath=false");
  h_.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, -1);
  h_.SetText(VELQUOR_ODATA_PROP_RESOURCEPATH, "Products(1)");
  h_.SetText(VELQUOR_ODATA_PROP_QUERYSKIPTOKEN, "");
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_QUERYSERVICE), 0) << h_.LastError();
  EXPECT_EQ(Last().target, "/v2/Products(1)");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_ENTRYXML).find("<entry"), 0u);
}

TEST_F(ODataComponentFixture, AJsonEntryCreatedFromAFreshHandle) {
  // The version automatic, so the service's metadata chooses the JSON body;
  // the count is set on the fresh handle before anything was read.
  ASSERT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 4), 0);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 4);
  const char* properties[][3] = {
      {"Name", "Rye \"bread\"", ""}, {"ID", "7", "Edm.Int32"}, {"Address/City", "Lyon", ""}, {"Tags/[1]", "new", ""}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, properties[i][0], i), 0) << i;
    ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, properties[i][1], i), 0) << i;
    ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE, properties[i][2], i), 0) << i;
  }
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 4);
  h_.SetText(VELQUOR_ODATA_PROP_SERVICEROOTURI, Root("v4"));
  h_.SetText(VELQUOR_ODATA_PROP_RESOURCEPATH, "Products");
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_CREATEENTRY), 0) << h_.LastError();
  const peer_test::LoggedRequest post = Last();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, "{\"Address\":{\"City\":\"Lyon\"},\"ID\":7,\"Name\":\"Rye \\\"bread\\\"\",\"Tags\":[\"new\"]}");
}

// CreateEntry on a fresh handle sends what the host set, in Atom at
// version 3.0, and refuses an entry the host set nothing of.
TEST_F(ODataComponentFixture, AnAtomEntryCreatedFromAFreshHandle) {
  h_.SetInt(VELQUOR_ODATA_PROP_ODATAVERSION, 1);
  h_.SetText(VELQUOR_ODATA_PROP_SERVICEROOTURI, Root("v3"));
  h_.SetText(VELQUOR_ODATA_PROP_RESOURCEPATH, "Products");
  const size_t before = service_.Requests().size();
  EXPECT_EQ(h_.Do(VELQUOR_ODATA_METHOD_CREATEENTRY), 907);
  EXPECT_EQ(h_.LastError(), "The entry has no properties to create.");
  EXPECT_EQ(service_.Requests().size(), before);

  ASSERT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 2), 0);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 2);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, "Name", 0), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "Rye & Oat", 0), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, "ID", 1), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "7", 1), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE, "Edm.Int32", 1), 0);
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_CREATEENTRY), 0) << h_.LastError();
  const peer_test::LoggedRequest post = Last();
  EXPECT_EQ(post.method, "POST");
  EXPECT_NE(post.body.find("<d:Name>Rye &amp; Oat</d:Name>"), std::string::npos) << post.body;
  EXPECT_NE(post.body.find("<d:ID m:type=\"Edm.Int32\">7</d:ID>"), std::string::npos) << post.body;
}

// The edit entry's paths are those GetEntryProperty and SetEntryProperty
// take, before any answer and after one; a value changed in the property
// list is what the paths, EntryXML and GenerateEntryXML read.
TEST_F(ODataComponentFixture, EntryPathsReadTheListWhereItChanged) {
  ASSERT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 1), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, "Note", 0), 0);
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "first", 0), 0);
  std::string path = h_.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH, 0);
  EXPECT_EQ(path, "/entry/content/properties/Note");
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "first");
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "second", 0), 0);
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "second");
  EXPECT_NE(h_.Text(VELQUOR_ODATA_PROP_ENTRYXML).find(">second<"), std::string::npos);
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_SETENTRYPROPERTY, {path, "third"}), 0) << h_.LastError();
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, 0), "third");
  // A title set by path keeps the edited list.
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYTITLE, "Memo"), 0);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT), 1);
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "third");

  // An entry of a feed: its property's path, changed through the list.
  h_.SetInt(VELQUOR_ODATA_PROP_ODATAVERSION, 1);
  h_.SetText(VELQUOR_ODATA_PROP_SERVICEROOTURI, Root("v3"));
  h_.SetText(VELQUOR_ODATA_PROP_RESOURCEPATH, "Products");
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_QUERYSERVICE), 0) << h_.LastError();
  ASSERT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_ENTRYINDEX, 1), 0);
  int name = -1;
  for (int i = 0; i < h_.Int(VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT); ++i) {
    if (h_.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, i) == "Name") name = i;
  }
  ASSERT_GE(name, 0);
  path = h_.Text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH, name);
  EXPECT_EQ(path, "/feed/entry[2]/content/properties/Name");
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "Milk");
  ASSERT_EQ(h_.SetText(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, "Oat milk", name), 0);
  EXPECT_EQ(h_.Result(VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, {path}), "Oat milk");
  EXPECT_NE(h_.Text(VELQUOR_ODATA_PROP_ENTRYXML).find("Oat milk"), std::string::npos);
  EXPECT_NE(h_.Config("GenerateEntryXML").find("Oat milk"), std::string::npos);
}

TEST_F(ODataComponentFixture, TheSchemaThroughTheComponent) {
  h_.SetText(VELQUOR_ODATA_PROP_SERVICEROOTURI, Root("v4"));
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_GETSCHEMA), 0) << h_.LastError();
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAENTITYCOUNT), 1);
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAENTITYNAME), "Products");
  h_.properties.clear();
  ASSERT_EQ(h_.Do(VELQUOR_ODATA_METHOD_SETSCHEMAENTITY, {"Products"}), 0) << h_.LastError();
  EXPECT_EQ(h_.properties, (std::vector<std::string>{"ID|Edm.Int32", "Name|Edm.String"}));
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAPROPERTYCOUNT), 2);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAKEYSCOUNT), 1);
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAKEYS, 0), "ID");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAKEYS, 1), "");
  EXPECT_EQ(h_.Code(), 432);
  ASSERT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_SCHEMAPROPERTYINDEX, 1), 0);
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAPROPERTYNAME), "Name");
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAPROPERTYNULLABLE), 1);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAPROPERTYISCOMPLEXTYPE), 0);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMATYPEFIELDCOUNT), 0);
  EXPECT_EQ(h_.SetInt(VELQUOR_ODATA_PROP_SCHEMAPROPERTYINDEX, 2), 432);
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCOUNT), 1);
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNAME), "Category");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONPARTNER), "Products");
  EXPECT_EQ(h_.Int(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTCOUNT), 1);
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTPROPERTY), "CategoryID");
  EXPECT_EQ(h_.Text(VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTREFERENCEDPROPERTY), "ID");
}

}  // namespace
}  // namespace velquor
