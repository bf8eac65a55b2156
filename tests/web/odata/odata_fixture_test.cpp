// The OData engine against the fixture service of peers/odata_fixture_peer.py
// (python3's http.server on 127.0.0.1): Atom feeds of versions 2 and 3, the
// verbose JSON that automatic mode asks for, version 4 JSON, metadata
// documents, paging to the last page, service and error documents, error
// statuses, If-Match on updates and deletes, custom methods and the host's
// redirect setting. The service logs every request it gets; the cases read
// the wire form from that log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "web/logged_requests.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {


class Sink : public ODataEventInterface {
 public:
  void Log(int32_t, const char* text, const char*) override {
    if (std::string(text).rfind("Changing OData Version", 0) == 0) versionLogs.push_back(text);
  }
  void Entry(const char* id, const char*, const char*, const char*) override { entries.push_back(id); }
  void Entity(const char* name) override { entities.push_back(name); }
  std::vector<std::string> versionLogs, entries, entities;
};

using Request = peer_test::LoggedRequest;

class ODataFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = service_.Start(VELQUOR_ODATA_PEER);
    if (!why.empty()) GTEST_SKIP() << why;
    engine_.Reset();
    engine_.Timeout = 20000;
    engine_.FollowRedirects = 1;
    engine_.SetEventInterface(&sink_);
  }

  std::string Root(const char* version) { return service_.Url(std::string("/") + version); }
  std::vector<Request> Requests() { return service_.Requests(); }
  Request Last() { return service_.Last(); }

  peer_test::LoggingService service_;
  ODataClientEngine engine_;
  Sink sink_;
};

// A resource path keeps its "/" and key syntax, so a router that splits
// the raw path at "/" finds it.
TEST_F(ODataFixture, KeyPathsReachARouterThatSplitsAtSlashes) {
  engine_.SetODataVersion(2);
  engine_.ServiceRootURI.Assign(Root("v4").c_str());
  engine_.ResourcePath.Assign("People(7)/Friends");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v4/People(7)/Friends");
  EXPECT_EQ(engine_.Entries.Count(), 2);
}

// A next link to another origin (127.0.0.2) is followed without the
// service's credentials, whether the engine makes them (User and Password)
// or the host's own header lines carry them (Authorization and Cookie
// lines, as a redirect there leaves them behind), also where that origin
// redirects within itself; the service's own requests, a next link to it
// included, keep them.
TEST_F(ODataFixture, NextLinkToAnotherOriginGoesWithoutCredentials) {
  constexpr char kLines[] = "Authorization: Bearer t0k3n\r\nCookie: sid=42\r\nX-Client: odata-test\r\n";
  const struct {
    const char* source;
    const char* user;
    const char* otherHeaders;
    bool hop;
  } cases[] = {
      {"User and Password", "ann", "", false},
      {"OtherHeaders", "", kLines, false},
      {"OtherHeaders, a redirect on the other origin", "", kLines, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    engine_.QuerySkipToken.Clear();
    engine_.SetODataVersion(2);
    engine_.ServiceRootURI.Assign(Root("v4").c_str());
    engine_.ResourcePath.Assign("Roaming");
    engine_.OtherQueryOptions.Assign(c.hop ? "hop=1" : "");
    ASSERT_EQ(engine_.SetUser(c.user), 0);
    ASSERT_EQ(engine_.SetPassword(*c.user != 0 ? "secret" : ""), 0);
    ASSERT_EQ(engine_.ODataOtherHeaders.Assign(c.otherHeaders), 0);
    const bool lines = *c.otherHeaders != 0;
    auto credentialed = [&](const Request& r) {
      const std::string authorization = r.Header("Authorization");
      return authorization.rfind(lines ? "Bearer " : "Basic ", 0) == 0 && r.Named("Authorization").size() == 1 &&
             r.Has("Cookie") == lines;
    };
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    EXPECT_TRUE(credentialed(Last()));
    ASSERT_STREQ(engine_.QuerySkipToken.Data(), "r2");
    const size_t before = Requests().size();
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    std::vector<Request> sent = Requests();
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(sent.size(), c.hop ? 2u : 1u);
    EXPECT_EQ(sent.front().target, c.hop ? "/hop/v4/Roaming?$skiptoken=r2&page=2" : "/v4/Roaming?$skiptoken=r2&page=2");
    EXPECT_EQ(sent.back().target, "/v4/Roaming?$skiptoken=r2&page=2");
    for (const Request& next : sent) {
      EXPECT_EQ(next.Header("Host").rfind("127.0.0.2:", 0), 0u) << next.Header("Host");
      EXPECT_FALSE(next.Has("Authorization")) << next.Header("Authorization");
      EXPECT_FALSE(next.Has("Cookie"));
      EXPECT_EQ(next.Header("X-Client"), lines ? "odata-test" : "");
      EXPECT_EQ(next.Header("OData-MaxVersion"), "4.0");
    }
    ASSERT_EQ(engine_.Entries.Count(), 1);
    EXPECT_STREQ(engine_.User.CStr(), c.user);
    // The service again, then a next link to its own origin.
    engine_.QuerySkipToken.Clear();
    engine_.OtherQueryOptions.Clear();
    engine_.ResourcePath.Assign("People");
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    EXPECT_TRUE(credentialed(Last()));
    ASSERT_FALSE(engine_.QuerySkipToken.IsEmpty());
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    EXPECT_EQ(Last().target, "/v4/People?$skiptoken=o3&style=token");
    EXPECT_TRUE(credentialed(Last()));
  }
}

TEST_F(ODataFixture, AutomaticModeReadsVerboseJsonThenAtomPagesToTheEnd) {
  engine_.ServiceRootURI.Assign(Root("v2").c_str());
  engine_.ResourcePath.Assign("Products");
  // Automatic mode asks for verbose JSON; its entries are read (they were
  // dropped and the request reported success with none).
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  Request first = Last();
  EXPECT_EQ(first.Header("Accept"), "application/json;odata=verbose");
  EXPECT_EQ(first.Header("OData-MaxVersion"), "4.0");
  EXPECT_EQ(first.Header("MaxDataServiceVersion"), "3.0");
  ASSERT_EQ(engine_.Entries.Count(), 2);
  EXPECT_STREQ(engine_.ResourcePath.Data(), (Root("v2") + "/Products(1)").c_str());
  EXPECT_EQ(engine_.EffectiveVersion, 0);
  EXPECT_EQ(engine_.ODataVersion, 3);
  EXPECT_EQ(sink_.versionLogs, std::vector<std::string>{"Changing OData Version to 2.0;NetFx"});
  EXPECT_STREQ(engine_.QuerySkipToken.Data(), "2+1 &x");

  // The next pages in Atom at version 2.0, until there is no next link.
  engine_.ResourcePath.Assign("Products");
  int pages = 1, entries = engine_.Entries.Count();
  while (!engine_.QuerySkipToken.IsEmpty() && pages < 10) {
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    ++pages;
    entries += engine_.Entries.Count();
    engine_.ResourcePath.Assign("Products");
  }
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(entries, 3);
  Request second = Last();
  EXPECT_EQ(second.target, "/v2/Products?$skiptoken=2%2B1%20%26x");
  EXPECT_EQ(second.Header("Accept"), "application/atom+xml,application/atomsvc+xml,application/xml");
  EXPECT_EQ(second.Header("MinDataServiceVersion"), "2.0");
  EXPECT_EQ(second.Header("MaxDataServiceVersion"), "2.0");
  EXPECT_STREQ(engine_.ResponseKind.Data(), "feed");
  EXPECT_STREQ(engine_.ChannelTitle.Data(), "Products");
  EXPECT_EQ(sink_.versionLogs.size(), 1u);
  EXPECT_EQ(sink_.entries.size(), 3u);
}

// Every next link is followed as the service wrote it, whatever its form,
// and $top is the service's to keep across the pages; an entry's id is its
// @odata.id, or else is made from its key.
TEST_F(ODataFixture, NextLinksAreFollowedAsTheyAre) {
  const struct {
    const char* style;
    const char* top;
    int entries;
    int pages;
  } cases[] = {
      {"token", "", 7, 3},  {"encoded", "", 7, 3}, {"skip", "", 7, 3},
      {"token", "5", 5, 2}, {"encoded", "5", 5, 2}, {"skip", "5", 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " $top=" + c.top);
    engine_.ServiceRootURI.Assign(Root("v4").c_str());
    engine_.QuerySkipToken.Clear();
    engine_.QueryTop.Assign(c.top);
    engine_.OtherQueryOptions.Assign((std::string("style=") + c.style).c_str());
    std::vector<std::string> ids;
    std::vector<std::string> links;
    int pages = 0;
    do {
      links.push_back(engine_.NextLink.Data());
      engine_.ResourcePath.Assign("People");
      ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
      ++pages;
      for (int i = 0; i < engine_.Entries.Count(); ++i) ids.push_back(engine_.Entries.At(i)->GetId());
    } while (!engine_.QuerySkipToken.IsEmpty() && pages < 10);
    EXPECT_EQ(pages, c.pages);
    ASSERT_EQ(static_cast<int>(ids.size()), c.entries);
    for (int i = 0; i < c.entries; ++i) {
      const int id = 7 + i;
      EXPECT_EQ(ids[i], id % 2 ? "urn:people:" + std::to_string(id) : Root("v4") + "/People(" + std::to_string(id) + ")");
    }
    // Each page after the first asked for exactly the link of the one before.
    const std::vector<Request> requests = Requests();
    ASSERT_GE(requests.size(), static_cast<size_t>(pages));
    for (int p = 1; p < pages; ++p) {
      const std::string link = links[p];
      EXPECT_EQ(Root("v4").substr(0, Root("v4").size() - 3) + requests[requests.size() - pages + p].target, link);
    }
  }
}

// A held next link continues only the query it came with. After the first
// page of Products (a next link, and ResourcePath the first entry's edit
// link), a change of the resource path, the root or a query option starts
// that query, without the link's token; so does a path the host set that
// is neither the one sent nor one that selecting an entry set. The same
// query goes on to the next page. A link to another host (Roaming's) is
// not asked for once the query changed.
TEST_F(ODataFixture, AChangedQueryIsNotTheHeldNextPage) {
  const std::string page2 = "/v4/Products?$skiptoken=2%2B1%20%26x&$top=2";
  const struct {
    const char* what;
    const char* first;  // the resource path of the first page
    void (*change)(ODataClientEngine&);
    const char* target;  // of the request that follows
  } cases[] = {
      {"ResourcePath", "Products", [](ODataClientEngine& e) { e.ResourcePath.Assign("People"); }, "/v4/People"},
      {"a path the engine did not set", "Products", [](ODataClientEngine& e) { e.ResourcePath.Assign("Products(2)"); },
       "/v4/Products(2)"},
      {"QueryFilter", "Products", [](ODataClientEngine& e) { e.QueryFilter.Assign("ID gt 1"); },
       "/v4/Products(1)?$filter=ID%20gt%201"},
      {"OtherQueryOptions", "Products", [](ODataClientEngine& e) { e.OtherQueryOptions.Assign("a=1"); },
       "/v4/Products(1)?a=1"},
      {"QueryTop", "Products", [](ODataClientEngine& e) { e.QueryTop.Assign("1"); }, "/v4/Products(1)?$top=1"},
      {"ServiceRootURI", "Products",
       [](ODataClientEngine& e) { e.ServiceRootURI.Assign((std::string(e.ServiceRootURI.Data()) + "/").c_str()); },
       "/v4/Products(1)"},
      {"ResourcePath, the link to another host", "Roaming",
       [](ODataClientEngine& e) { e.ResourcePath.Assign("Products"); }, "/v4/Products"},
      {"nothing", "Products", [](ODataClientEngine&) {}, page2.c_str()},
      {"the path as sent", "Products", [](ODataClientEngine& e) { e.ResourcePath.Assign("Products"); }, page2.c_str()},
      {"the path an entry's selection set", "Products", [](ODataClientEngine& e) { e.SetEntryIndex(1); },
       page2.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.SetODataVersion(2);
    engine_.ServiceRootURI.Assign(Root("v4").c_str());
    engine_.ResourcePath.Assign(c.first);
    engine_.OtherQueryOptions.Clear();
    engine_.QueryFilter.Clear();
    engine_.QueryTop.Clear();
    engine_.QuerySkipToken.Clear();
    ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    ASSERT_FALSE(engine_.NextLink.IsEmpty());
    c.change(engine_);
    EXPECT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
    EXPECT_EQ(Last().target, c.target);
    EXPECT_EQ(Last().Header("Host"), service_.Url("").substr(7));
  }
}

TEST_F(ODataFixture, Version3AtomFeedAndEntry) {
  engine_.SetODataVersion(1);
  engine_.ServiceRootURI.Assign(Root("v3").c_str());
  engine_.ResourcePath.Assign("Products");
  engine_.QueryTop.Assign("2");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v3/Products?$top=2");
  ASSERT_EQ(engine_.Entries.Count(), 2);
  ODataEntry* e = engine_.Entries.At(1);
  EXPECT_STREQ(e->GetTitle(), "Milk");
  ASSERT_EQ(e->GetPropertyCount(), 3);
  EXPECT_STREQ(e->PropertyAt(2)->Value.Data(), "3.5");
  EXPECT_STREQ(e->GetETag(), "W/\"2\"");
  EXPECT_TRUE(sink_.versionLogs.empty());

  engine_.QueryTop.Clear();
  engine_.QuerySkipToken.Clear();
  engine_.ResourcePath.Assign("Products(3)");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v3/Products(3)");
  EXPECT_STREQ(engine_.ResponseKind.Data(), "entry");
  ASSERT_EQ(engine_.Entries.Count(), 1);
  EXPECT_STREQ(engine_.Entries.At(0)->GetTitle(), "Wine");

  engine_.ResourcePath.Clear();
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_STREQ(engine_.ResponseKind.Data(), "service");
}

TEST_F(ODataFixture, Version4JsonPagingMetadataAndUpdates) {
  engine_.SetODataVersion(0);  // the host's 2.0 against a 4.0 service
  engine_.ServiceRootURI.Assign(Root("v4").c_str());
  engine_.ResourcePath.Assign("Products");
  engine_.OtherQueryOptions.Assign("$expand=Category,Supplier");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v4/Products?$expand=Category%2CSupplier");
  EXPECT_EQ(engine_.EffectiveVersion, 2);
  EXPECT_EQ(engine_.ODataVersion, 0);
  EXPECT_STREQ(engine_.ResponseKind.Data(), "/json/value");
  EXPECT_EQ(engine_.Entries.Count(), 2);
  EXPECT_STREQ(engine_.QuerySkipToken.Data(), "2+1 &x");
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().Header("Accept"), "application/json;odata.metadata=full");
  EXPECT_EQ(Last().target, "/v4/Products?$skiptoken=2%2B1%20%26x&$top=2");  // the next link as it is
  EXPECT_EQ(engine_.Entries.Count(), 1);
  EXPECT_TRUE(engine_.QuerySkipToken.IsEmpty());
  EXPECT_EQ(sink_.versionLogs, std::vector<std::string>{"Changing OData Version to 4.0"});

  // GetSchema keeps the Accept of the query before it.
  engine_.OtherQueryOptions.Clear();
  ASSERT_EQ(engine_.GetSchema(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v4/$metadata");
  EXPECT_EQ(Last().Header("Accept"), "application/json;odata.metadata=full");
  EXPECT_STREQ(engine_.ResponseKind.Data(), "edmx");
  EXPECT_EQ(sink_.entities, std::vector<std::string>{"Products"});
  ASSERT_NE(engine_.CurrentEntityType(), nullptr);
  EXPECT_STREQ(engine_.CurrentEntityType()->NavigationPropertyAt(0)->GetRefConstraintProperty(), "CategoryID");

  // A single entry with its ETag; the update sends it in If-Match, also
  // when a host header merely mentions if-match.
  engine_.ResourcePath.Assign("Products(1)");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_STREQ(engine_.ResourcePath.Data(), "Products(1)");
  engine_.ODataOtherHeaders.Assign("X-If-Match-Policy: strict\r\n");
  ASSERT_EQ(engine_.UpdateEntry(), 0) << engine_.lastErrorText.Data();
  Request put = Last();
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.target, "/v4/Products(1)");
  EXPECT_EQ(put.Header("If-Match"), "W/\"1\"");
  EXPECT_EQ(put.Header("X-If-Match-Policy"), "strict");
  EXPECT_EQ(put.Header("Content-Type"), "application/json");
  EXPECT_NE(put.body.find("\"Name\":\"Bread\""), std::string::npos) << put.body;
  // The host's own If-Match wins.
  engine_.ODataOtherHeaders.Assign("If-Match: *\r\n");
  ASSERT_EQ(engine_.DeleteEntry(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().method, "DELETE");
  EXPECT_EQ(Last().Header("If-Match"), "*");
  EXPECT_EQ(engine_.Entries.Count(), 0);

  // A custom method goes out as written, with its body; POST comes back.
  engine_.ODataOtherHeaders.Clear();
  ASSERT_EQ(engine_.CustomRequest("merge", (Root("v4") + "/Products(2)").c_str(), "{\"Name\":\"M\"}"), 0);
  EXPECT_EQ(Last().method, "MERGE");
  EXPECT_EQ(Last().body, "{\"Name\":\"M\"}");
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.EditEntry.SetJsonText("{\"Name\":\"New\"}", 1), 0);
  engine_.EditEntry.IsJson = 1;
  ASSERT_EQ(engine_.CreateEntry(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().method, "POST");
  EXPECT_EQ(Last().body, "{\"Name\":\"New\"}");
  EXPECT_STREQ(engine_.ResponseKind.Data(), "/json/entry");
}

TEST_F(ODataFixture, PropertyUpdateAndDeletesInAFeed) {
  engine_.SetODataVersion(1);
  engine_.ServiceRootURI.Assign(Root("v3").c_str());
  engine_.ResourcePath.Assign("Products(1)");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  // One value in XML form: the element with its declarations and
  // attributes, the new text; the entry model takes the value.
  ASSERT_EQ(engine_.UpdateProperty("/entry/content/properties/Name", "Rye"), 0) << engine_.lastErrorText.Data();
  Request put = Last();
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.target, "/v3/Products(1)");
  EXPECT_EQ(put.Header("Content-Type"), "application/xml");
  EXPECT_EQ(put.Header("If-Match"), "W/\"1\"");
  EXPECT_NE(put.body.find("standalone=\"yes\""), std::string::npos) << put.body;
  EXPECT_NE(put.body.find(">Rye</d:Name>"), std::string::npos) << put.body;
  EXPECT_NE(put.body.find("xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\""), std::string::npos);
  EXPECT_STREQ(engine_.CurrentEntry()->GetValue("/entry/content/properties/Name"), "Rye");
  EXPECT_STREQ(engine_.CurrentEntry()->GetETag(), "W/\"99\"");  // from the answer's ETag
  EXPECT_EQ(engine_.UpdateProperty("/entry/nothing", "x"), 208);
  EXPECT_EQ(Requests().size(), 2u);

  // Deleting the first entry of a page selects the next one in its place;
  // deleting the last selects the new last one and its edit link.
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  ASSERT_EQ(engine_.Entries.Count(), 2);
  ASSERT_EQ(engine_.SetEntryIndex(1), 0);
  EXPECT_STREQ(engine_.ResourcePath.Data(), "Products(2)");
  ASSERT_EQ(engine_.DeleteEntry(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v3/Products(2)");
  EXPECT_EQ(Last().Header("If-Match"), "W/\"2\"");
  EXPECT_EQ(engine_.EntryIndex, 0);
  EXPECT_STREQ(engine_.ResourcePath.Data(), "Products(1)");
  ASSERT_EQ(engine_.DeleteEntry(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(engine_.Entries.Count(), 0);
  EXPECT_EQ(engine_.CurrentEntry(), &engine_.EditEntry);
}

TEST_F(ODataFixture, JsonPropertyUpdates) {
  engine_.ServiceRootURI.Assign(Root("v4").c_str());
  engine_.ResourcePath.Assign("Products(2)");
  engine_.SetODataVersion(2);
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  // A number the entry has goes out unquoted and the entry takes it; a
  // member it lacks goes out as a string and the entry stays as it was.
  ASSERT_EQ(engine_.UpdateProperty("Price", "9.5"), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().method, "PATCH");
  EXPECT_EQ(Last().body, "{\"Price\":9.5}");
  EXPECT_EQ(Last().Header("If-Match"), "W/\"2\"");
  EXPECT_STREQ(engine_.CurrentEntry()->GetValue("/json/Price"), "9.5");
  EXPECT_STREQ(engine_.CurrentEntry()->GetETag(), "W/\"99\"");
  ASSERT_EQ(engine_.UpdateProperty("Color", "red"), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().body, "{\"Color\":\"red\"}");
  EXPECT_STREQ(engine_.CurrentEntry()->GetValue("/json/Color"), "");
  // The method override is gone again: a custom GET goes out as GET.
  ASSERT_EQ(engine_.CustomRequest("", (Root("v4") + "/Products(1)").c_str(), nullptr), 0);
  EXPECT_EQ(Last().method, "GET");
}

TEST_F(ODataFixture, Version1ServiceKeepsAutomaticMode) {
  engine_.ServiceRootURI.Assign(Root("v1").c_str());
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(engine_.EffectiveVersion, 3);
  EXPECT_TRUE(sink_.versionLogs.empty());
  EXPECT_EQ(engine_.Entries.Count(), 2);  // verbose JSON
  engine_.RequestFormat = 1;
  engine_.EditEntry.SetEntryXml("<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>New</title></entry>");
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.CreateEntry(), 0) << engine_.lastErrorText.Data();
  engine_.ResourcePath.Assign("Products");
  ASSERT_EQ(engine_.CreateEntry(), 0) << engine_.lastErrorText.Data();
  std::vector<std::string> seen;
  for (const Request& r : Requests()) seen.push_back(r.method + " " + r.target);
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /v1/Products", "GET /v1/$metadata", "POST /v1/Products",
                                            "GET /v1/$metadata", "POST /v1/Products"}));
}

TEST_F(ODataFixture, Version2MetadataThroughAutomaticCreate) {
  engine_.ServiceRootURI.Assign(Root("v2").c_str());
  engine_.ResourcePath.Assign("Products");
  engine_.RequestFormat = 1;
  engine_.EditEntry.SetEntryXml("<entry xmlns=\"http://www.w3.org/2005/Atom\"><title>New</title></entry>");
  ASSERT_EQ(engine_.CreateEntry(), 0) << engine_.lastErrorText.Data();
  std::vector<Request> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v2/$metadata");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/atom+xml");
  EXPECT_EQ(requests[1].Header("MaxDataServiceVersion"), "2.0");
  EXPECT_EQ(sink_.entities, (std::vector<std::string>{"Products", "Categories"}));
  EXPECT_STREQ(engine_.ResponseKind.Data(), "entry");
  // The schema went with the next XML response; the version stays 2.0, so
  // a second create posts without fetching it again.
  ASSERT_EQ(engine_.CreateEntry(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(ODataFixture, ErrorStatusesAndBodies) {
  struct Case {
    const char* url;
    int code;
    const char* text;
  } cases[] = {
      {"/err/404", 151, "HTTP protocol error. 404 Not Found."},
      {"/err/500", 902, "Internal failure"},
      {"/err/500empty", 151, "HTTP protocol error. 500 Internal Server Error."},
      {"/err/xml", 902, "Code: 42, Message: Bad"},
  };
  for (const Case& c : cases) {
    engine_.ServiceRootURI.Assign(service_.Url(c.url).c_str());
    EXPECT_EQ(engine_.QueryService(), c.code) << c.url;
    EXPECT_STREQ(engine_.lastErrorText.Data(), c.text) << c.url;
  }
}

TEST_F(ODataFixture, RedirectsFollowTheHostsSetting) {
  engine_.ServiceRootURI.Assign(service_.Url("/redirect").c_str());
  engine_.FollowRedirects = 0;
  EXPECT_NE(engine_.QueryService(), 0);
  EXPECT_EQ(engine_.FollowRedirects, 0);
  EXPECT_EQ(Requests().size(), 1u);
  engine_.FollowRedirects = 1;
  ASSERT_EQ(engine_.QueryService(), 0) << engine_.lastErrorText.Data();
  EXPECT_EQ(Last().target, "/v4/Products");
  EXPECT_EQ(engine_.Entries.Count(), 2);
}

}  // namespace
}  // namespace velquor
