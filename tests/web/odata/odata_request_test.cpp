// The OData engine's request side without a service: URL and query
// encoding, the Accept and version headers per version code, the header
// name test behind the engine's own headers and If-Match, version switching
// from response headers, the checks that stop a request before it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

// The tests set the engine's fields directly, run one step of building a request or reading a
// version header, and compare the resulting URL, header text, return code or state. Engine calls
// Reset in its constructor, so a new one starts from the defaults, among them version code 3, the
// automatic mode. QueryUrl joins the two steps that make a full request URL. LogSink keeps the
// logged events as text; the one test that uses it declares it before the engine, so it outlives
// the engine that holds its pointer.
class LogSink : public ODataEventInterface {
 public:
  void Log(int32_t level, const char* text, const char* type) override {
    logs.push_back(std::to_string(level) + " " + text + " " + type);
  }
  std::vector<std::string> logs;
};

struct Engine : ODataClientEngine {
  Engine() { Reset(); }
};

// The order matters: the entity URL is built first, then the options are appended to the same
// string. EXPECT is used because gtest's ASSERT macros need a function returning void; after a
// failed step the partial URL is still returned and compared.
std::string QueryUrl(ODataClientEngine& e) {
  ByteString url;
  EXPECT_EQ(e.BuildEntityUrl(url), 0);
  EXPECT_EQ(e.AppendQueryOptions(url), 0);
  return url.Data();
}

TEST(ODataRequest, ResourcePathEncoding) {
  struct Case {
    const char* root;
    const char* path;
    // Copied to EncodeResourcePath. With 1, the UTF-8 bytes C3 A9 become %C3%A9 while "=" stays;
    // with 0, even a blank goes into the URL as it is. In both modes a slash ending the root is
    // not doubled, and an empty path adds none.
    int encode;
    const char* url;
  } cases[] = {
      // Segments and key syntax stay (RFC 3986 sections 2.2 and 3.3); what
      // a path segment may not hold is encoded.
      {"http://h/svc", "Products(1)", 1, "http://h/svc/Products(1)"},
      {"http://h/svc", "Customers('A B')", 1, "http://h/svc/Customers('A%20B')"},
      {"http://h/svc", "Categories(1)/Products", 1, "http://h/svc/Categories(1)/Products"},
      {"http://h/svc", "Orders(Id=1,Line='x')/$value", 1, "http://h/svc/Orders(Id=1,Line='x')/$value"},
      {"http://h/svc", "a*b-c.d_e~f", 1, "http://h/svc/a*b-c.d_e~f"},
      {"http://h/svc", "Caf\xC3\xA9=\x01", 1, "http://h/svc/Caf%C3%A9=%01"},
      {"http://h/svc", "Files('a?b#c%d\"')", 1, "http://h/svc/Files('a%3Fb%23c%25d%22')"},
      {"http://h/svc", "Products(1)", 0, "http://h/svc/Products(1)"},
      {"http://h/svc", "Customers('A B')", 0, "http://h/svc/Customers('A B')"},
      {"http://h/svc", "Categories(1)/Products", 0, "http://h/svc/Categories(1)/Products"},
      {"http://h/svc/", "Products", 1, "http://h/svc/Products"},
      {"http://h/svc", "", 1, "http://h/svc"},
  };
  for (const Case& c : cases) {
    Engine e;
    e.ServiceRootURI.Assign(c.root);
    e.ResourcePath.Assign(c.path);
    e.EncodeResourcePath = c.encode;
    EXPECT_EQ(QueryUrl(e), c.url) << c.path;
  }
}

TEST(ODataRequest, QueryOptionsInOrderAndEncoded) {
  Engine e;
  e.ServiceRootURI.Assign("http://h/svc");
  e.ResourcePath.Assign("Products");
  e.OtherQueryOptions.Assign("$expand=Category,Supplier");
  e.QueryFilter.Assign("Price gt 5");
  e.QueryOrderBy.Assign("Name desc");
  e.QuerySelect.Assign("Name,Price");
  // Skip and top are text fields, and no number check is made while the URL is built: "ten"
  // arrives as $skip=ten.
  e.QuerySkip.Assign("ten");
  e.QueryTop.Assign("5");
  // A slash is encoded here, a+b/c giving a%2Bb%2Fc, although OtherQueryOptions keeps its slashes,
  // as the second engine below shows.
  e.QuerySkipToken.Assign("a+b/c");
  EXPECT_EQ(QueryUrl(e),
            "http://h/svc/Products?$expand=Category%2CSupplier&$filter=Price%20gt%205&$orderby=Name%20desc"
            "&$select=Name%2CPrice&$skip=ten&$top=5&$skiptoken=a%2Bb%2Fc");

  // The query table keeps $ & * - . / = @ _ and encodes ~, blanks, commas,
  // parentheses and apostrophes; a root with a query gets "&".
  Engine q;
  q.ServiceRootURI.Assign("http://h/svc?key=1");
  q.OtherQueryOptions.Assign("a/b=@c&d*e-f.g_h ~(i),'j'");
  q.QueryTop.Assign("1");
  EXPECT_EQ(QueryUrl(q), "http://h/svc?key=1&a/b=@c&d*e-f.g_h%20%7E%28i%29%2C%27j%27&$top=1");
}

TEST(ODataRequest, PathAndQueryHelpers) {
  ByteString url;
  // The slash is written even when the URL is still empty. A null segment succeeds and adds
  // nothing.
  EXPECT_EQ(ODataClientEngine::AppendPathSegment(url, "x", 0), 0);
  EXPECT_STREQ(url.Data(), "/x");
  EXPECT_EQ(ODataClientEngine::AppendPathSegment(url, nullptr, 0), 0);
  // An empty option must not write a separator: the next one, "a=1", still has to get the "?", and
  // only "b=2" the "&".
  EXPECT_EQ(ODataClientEngine::AppendQueryOption(url, "", 1), 0);
  EXPECT_STREQ(url.Data(), "/x");
  EXPECT_EQ(ODataClientEngine::AppendQueryOption(url, "a=1", 1), 0);
  EXPECT_EQ(ODataClientEngine::AppendQueryOption(url, "b=2", 1), 0);
  EXPECT_STREQ(url.Data(), "/x?a=1&b=2");
}

TEST(ODataRequest, AcceptAndVersionHeadersPerVersionCode) {
  const char* atom = "application/atom+xml,application/atomsvc+xml,application/xml";
  struct Case {
    // Codes 0 and 1 ask for Atom whatever the format; from 2 on, format 0 selects JSON and 1 Atom.
    // Codes out of range send both headers of code 3, but their Accept differs: with format 0, -1
    // asks for Atom and 9 for verbose JSON.
    int version;
    int format;
    const char* accept;  // null: Accept untouched
    const char* headers;
  } cases[] = {
      {0, 0, atom, "MaxDataServiceVersion: 2.0\r\nMinDataServiceVersion: 2.0\r\n"},
      {0, 1, atom, "MaxDataServiceVersion: 2.0\r\nMinDataServiceVersion: 2.0\r\n"},
      {1, 0, atom, "MaxDataServiceVersion: 3.0\r\nMinDataServiceVersion: 3.0\r\n"},
      {1, 1, atom, "MaxDataServiceVersion: 3.0\r\nMinDataServiceVersion: 3.0\r\n"},
      {2, 0, "application/json;odata.metadata=full", "OData-MaxVersion: 4.0\r\n"},
      {2, 1, atom, "OData-MaxVersion: 4.0\r\n"},
      {2, 7, nullptr, "OData-MaxVersion: 4.0\r\n"},
      {3, 0, "application/json;odata=verbose", "MaxDataServiceVersion: 3.0\r\nOData-MaxVersion: 4.0\r\n"},
      {3, 1, atom, "MaxDataServiceVersion: 3.0\r\nOData-MaxVersion: 4.0\r\n"},
      {3, 7, nullptr, "MaxDataServiceVersion: 3.0\r\nOData-MaxVersion: 4.0\r\n"},
      {-1, 0, atom, "MaxDataServiceVersion: 3.0\r\nOData-MaxVersion: 4.0\r\n"},
      {9, 0, "application/json;odata=verbose", "MaxDataServiceVersion: 3.0\r\nOData-MaxVersion: 4.0\r\n"},
  };
  for (const Case& c : cases) {
    Engine e;
    // A marker that tells an Accept left alone, as with format 7, from one that was cleared or
    // rewritten.
    e.SetAccept("before");
    e.SetODataVersion(c.version);
    e.RequestFormat = c.format;
    EXPECT_EQ(e.SetAcceptForVersion(), 0);
    EXPECT_EQ(e.AddVersionHeaders(), 0);
    EXPECT_STREQ(e.Accept.Data(), c.accept != nullptr ? c.accept : "before") << c.version << "/" << c.format;
    EXPECT_STREQ(e.OtherHeaders.Data(), c.headers) << c.version << "/" << c.format;
  }
}

TEST(ODataRequest, HostHeadersOverrideByNameOnly) {
  struct Case {
    const char* host;
    // 0 when the host already gives If-Match. The name is compared without regard to case, on each
    // line, ignoring blanks around it, so "  If-Match : " on a second line counts.
    int ifMatchSent;
  } cases[] = {
      {"", 1},
      {"If-Match: *\r\n", 0},
      {"if-match:*", 0},
      {"X-A: 1\r\n  If-Match : \"7\"\r\n", 0},
      // A longer name or a value that merely contains the name: the engine's
      // line stays (a substring test dropped it, losing the ETag check).
      {"X-If-Match-Policy: strict\r\n", 1},
      {"X-Note: if-match is sent\r\n", 1},
      {"If-None-Match: *\r\n", 1},
  };
  for (const Case& c : cases) {
    Engine e;
    e.ODataOtherHeaders.Assign(c.host);
    e.EditEntry.SetETag("W/\"5\"");
    EXPECT_EQ(e.AddIfMatch(), 0);
    EXPECT_EQ(e.OtherHeaders.StartsWith("If-Match:W/\"5\"\r\n"), c.ifMatchSent) << c.host;
  }
  Engine e;
  // The host's 4.01 suppresses the engine's own 4.0 line. OtherHeaders stays empty because the
  // host's line is not copied there, yet HasRequestHeader finds it; part of a name or an empty
  // name does not match.
  e.ODataOtherHeaders.Assign("OData-MaxVersion: 4.01\r\n");
  e.SetODataVersion(2);
  EXPECT_EQ(e.AddVersionHeaders(), 0);
  EXPECT_STREQ(e.OtherHeaders.Data(), "");
  EXPECT_EQ(e.HasRequestHeader("OData-MaxVersion"), 1);
  EXPECT_EQ(e.HasRequestHeader("MaxVersion"), 0);
  EXPECT_EQ(e.HasRequestHeader(""), 0);

  // No ETag: no If-Match line at all.
  Engine none;
  EXPECT_EQ(none.AddIfMatch(), 0);
  EXPECT_STREQ(none.OtherHeaders.Data(), "");
}

TEST(ODataRequest, VersionHeadersSwitchTheEffectiveVersion) {
  LogSink sink;
  Engine e;
  e.SetEventInterface(&sink);
  struct Step {
    const char* name;
    const char* value;
    int effective;
    // The total logged so far, not the count for this step. The steps share one engine, so their
    // order matters: a repeated 2.0 logs nothing because the version is already in effect. Values
    // without a match, such as "1.0;NetFx" or a bare "4", change nothing, while text after "2.0"
    // is accepted.
    size_t logs;
  } steps[] = {
      {"DataServiceVersion", "1.0;NetFx", 3, 0}, {"dataserviceversion", "2.0;NetFx", 0, 1},
      {"DataServiceVersion", "2.0;NetFx", 0, 1}, {"X-Other", "4.0", 0, 1},
      {"OData-Version", "4", 0, 1},              {"OData-Version", "4.0", 2, 2},
      {"OData-Version", "", 2, 2},               {"OData-Version", "AUTO", 3, 3},
      {"DataServiceVersion", "3.0", 1, 4},
  };
  for (const Step& s : steps) {
    e.OnHeader(s.name, s.value);
    EXPECT_EQ(e.EffectiveVersion, s.effective) << s.name << ": " << s.value;
    EXPECT_EQ(sink.logs.size(), s.logs) << s.name << ": " << s.value;
  }
  EXPECT_EQ(sink.logs[0], "1 Changing OData Version to 2.0;NetFx Info");
  // Response headers move only EffectiveVersion, which ends at 1; the version the host configured
  // stays at 3.
  EXPECT_EQ(e.ODataVersion, 3);
}

TEST(ODataRequest, RequestsThatStopBeforeSending) {
  // The service root is left empty, and that is what stops these calls. The two error texts differ
  // in their ending, which shows whether the action's check or the schema's refused.
  Engine e;
  EXPECT_EQ(e.QueryService(), 901);
  EXPECT_STREQ(e.lastErrorText.Data(), "The ServiceRootURI must be set before do action.");
  EXPECT_EQ(e.GetSchema(), 901);
  EXPECT_STREQ(e.lastErrorText.Data(), "The ServiceRootURI must be set before get schema.");
  // Automatic mode: create and property updates fetch the schema first.
  EXPECT_EQ(e.CreateEntry(), 901);
  EXPECT_EQ(e.UpdateProperty("/entry/title", "x"), 901);
  EXPECT_STREQ(e.lastErrorText.Data(), "The ServiceRootURI must be set before get schema.");
}

TEST(ODataRequest, ResetStateKeepsTheRequestFields) {
  Engine e;
  e.ServiceRootURI.Assign("http://h/");
  e.QueryTop.Assign("3");
  e.RequestFormat = 1;
  e.EncodeResourcePath = 0;
  // Differs from the default 3, so the return to 3 below shows that the reset restored both
  // version fields.
  e.SetODataVersion(2);
  e.SetOtherHeaders("X: 1\r\n");
  e.ResponseKind.Assign("feed");
  e.ChannelTitle.Assign("t");
  ASSERT_NE(e.Entries.AppendNew(), nullptr);
  e.EntryIndex = 0;
  EXPECT_EQ(e.ResetComponent(), 0);
  EXPECT_EQ(e.Timeout, 60000);
  EXPECT_EQ(e.Entries.Count(), 0);
  EXPECT_TRUE(e.OtherHeaders.IsEmpty());
  EXPECT_TRUE(e.ResponseKind.IsEmpty());
  EXPECT_TRUE(e.ChannelTitle.IsEmpty());
  EXPECT_EQ(e.ODataVersion, 3);
  EXPECT_EQ(e.EffectiveVersion, 3);
  EXPECT_STREQ(e.ServiceRootURI.Data(), "http://h/");
  EXPECT_STREQ(e.QueryTop.Data(), "3");
  EXPECT_EQ(e.RequestFormat, 1);
  EXPECT_EQ(e.EncodeResourcePath, 0);
}

TEST(ODataRequest, EntryIndexSelection) {
  Engine e;
  // With no entries loaded, even index 0 is out of bounds.
  EXPECT_EQ(e.SetEntryIndex(0), 432);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid index (out of bounds).");
  for (int i = 0; i < 2; ++i) {
    ODataEntry* entry = e.Entries.AppendNew();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->SetEntryXml(("<entry xmlns=\"http://www.w3.org/2005/Atom\"><link rel=\"edit\" href=\"P(" +
                                  std::to_string(i) + ")\"/></entry>").c_str()),
              0);
  }
  // Selecting an entry also copies its edit link to ResourcePath, so the next request addresses
  // that entry.
  EXPECT_EQ(e.SetEntryIndex(1), 0);
  EXPECT_STREQ(e.ResourcePath.Data(), "P(1)");
  EXPECT_EQ(e.CurrentEntry(), e.Entries.At(1));
  // -1 is accepted rather than refused: it empties the list and makes EditEntry the current entry.
  // That entry has no properties here, so property index 0 is then refused.
  EXPECT_EQ(e.SetEntryIndex(-1), 0);
  EXPECT_EQ(e.Entries.Count(), 0);
  EXPECT_EQ(e.CurrentEntry(), &e.EditEntry);
  EXPECT_EQ(e.CheckEntryPropertyIndex(0), 432);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid Index");
  EXPECT_EQ(e.CheckSchemaKeyIndex(0), 432);
}

}  // namespace
}  // namespace velquor
