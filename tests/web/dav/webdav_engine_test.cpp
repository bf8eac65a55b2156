// The WebDAV engine without a peer: construction, Reset and Clear, the
// request bodies byte for byte, the Depth lines, the prefix rules, the lock
// timeout texts, the Destination encoding, the list operations with their
// errors, the resource records and the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/dav/webdav_client_engine.h"

namespace velquor {
namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Body(int (WebDavClientEngine::*build)(ByteString&), WebDavClientEngine& e) {
  ByteString out;
  EXPECT_EQ((e.*build)(out), 0) << e.lastErrorText.CStr();
  return out.CStr();
}

std::string Config(WebDavClientEngine& e, const char* text, int* code = nullptr) {
  const char* result = "";
  const int rc = e.Configure(text, result);
  if (code != nullptr) *code = rc;
  return result != nullptr ? result : "";
}

struct Recorder : WebDavEventInterface {
  void DirList(const char* uri, const char* name, const char* language, int64_t length, const char* type,
               const char* modified) override {
    lines.push_back(std::string("DirList ") + uri + "|" + name + "|" + language + "|" + std::to_string(length) + "|" +
                    type + "|" + modified);
  }
  void Transfer(int32_t direction, int64_t, int32_t, const char* text, int32_t) override {
    if (direction == 0) lines.push_back(std::string("Transfer0 ") + text);
  }
  std::vector<std::string> lines;
};

TEST(WebDavEngine, ConstructionResetAndClear) {
  WebDavClientEngine e;
  EXPECT_EQ(e.MultistatusReader.Engine, &e);
  EXPECT_EQ(std::string(e.HTTPVersion.CStr()), "1.1");
  EXPECT_EQ(e.Depth, 0);
  EXPECT_EQ(e.ParseMultistatus, 0);
  EXPECT_EQ(e.PropertyCount() + e.NamespaceCount() + e.ResourceCount(), 0);
  // Clear empties the WebDAV fields and keeps ResourceData.
  e.SetOtherHeaders("X-A: 1");
  e.SetLockToken("opaquelocktoken:1");
  e.SetLockScope("shared");
  e.SetLockType("write");
  e.SetLockOwner("me");
  e.SetLockTimeout(30);
  e.Depth = 3;
  e.ParseMultistatus = 1;
  e.SetPropertyCount(2);
  e.AddNamespace("D", "DAV:");
  e.AddResource("/a", "A", "", 1, "", "", false);
  e.LocalFile.SetFileName("/tmp/x");
  e.ResourceData.Assign("kept");
  e.SetTimeout(5, false);
  e.Clear();
  for (const ByteString* s : {&e.DavOtherHeaders, &e.LockToken, &e.LockScope, &e.LockType, &e.LockOwner,
                              &e.LockTimeout, &e.DirListContentLength, &e.LocalFile.fileName}) {
    EXPECT_TRUE(s->IsEmpty()) << s->CStr();
  }
  EXPECT_EQ(e.Depth, 0);
  EXPECT_EQ(e.ParseMultistatus, 0);
  EXPECT_EQ(e.PropertyCount() + e.NamespaceCount() + e.ResourceCount(), 0);
  EXPECT_EQ(std::string(e.ResourceData.CStr()), "kept");
  EXPECT_EQ(e.GetTimeout(), 60);
  // Reset restores the HTTP level too; ResetComponent clears and resets the
  // request state.
  e.SetHttpVersion("1.0");
  e.TransferredDataLimit = 9;
  EXPECT_TRUE(e.Reset());
  EXPECT_EQ(std::string(e.HTTPVersion.CStr()), "1.1");
  EXPECT_EQ(e.TransferredDataLimit, 0);
  e.SetLockToken("t");
  e.TransferredData.Assign("old");
  EXPECT_EQ(e.ResetComponent(), 0);
  EXPECT_TRUE(e.LockToken.IsEmpty());
  EXPECT_TRUE(e.TransferredData.IsEmpty());
}

TEST(WebDavEngine, PropfindBodies) {
  WebDavClientEngine e;
  // No namespaces, no properties: allprop in the default namespace, which
  // the list then holds.
  EXPECT_EQ(Body(&WebDavClientEngine::BuildPropfindBody, e),
            kDecl + "<propfind xmlns=\"DAV:\"><allprop/></propfind>");
  EXPECT_EQ(e.NamespaceCount(), 1);
  EXPECT_EQ(std::string(e.NamespacePrefixes.GetItem(0)), "xmlns");
  e.SetNamespaceCount(0);
  e.AddNamespace("D", "DAV:");
  e.SetPropertyCount(1);
  e.SetPropertyName(0, "getetag");
  e.SetPropertyNamespaceUri(0, "DAV:");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildPropfindBody, e),
            kDecl + "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/></D:prop></D:propfind>");
  // A property of a declared namespace takes its prefix; one of an
  // undeclared namespace the DAV prefix; a default-namespace entry none.
  e.AddNamespace("Z", "urn:z");
  e.AddNamespace("", "urn:default");
  e.SetPropertyCount(4);
  e.SetPropertyName(1, "color");
  e.SetPropertyNamespaceUri(1, "urn:z");
  e.SetPropertyName(2, "other");
  e.SetPropertyNamespaceUri(2, "urn:unknown");
  e.SetPropertyName(3, "plain");
  e.SetPropertyNamespaceUri(3, "urn:default");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildPropfindBody, e),
            kDecl +
                "<D:propfind xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\" xmlns=\"urn:default\"><D:prop><D:getetag/><Z:color/>"
                "<D:other/><plain/></D:prop></D:propfind>");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildPropnameBody, e),
            kDecl + "<D:propfind xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\" xmlns=\"urn:default\"><D:propname/></D:propfind>");
}

TEST(WebDavEngine, PropertyUpdateBody) {
  WebDavClientEngine e;
  ByteString out;
  // Nothing to send: 477 before any request.
  EXPECT_EQ(e.BuildPropertyUpdateBody(out), kDavNoOperations);
  EXPECT_EQ(e.PatchProperties("http://127.0.0.1:1/x"), kDavNoOperations);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()),
            "PatchProperties cannot be performed when no property operations are specified.");
  e.AddNamespace("D", "DAV:");
  e.SetPropertyCount(3);
  e.SetPropertyName(0, "displayname");
  e.SetPropertyNamespaceUri(0, "DAV:");
  e.SetPropertyOperation(0, kDavOperationRemove);
  e.SetPropertyName(1, "skipped");
  e.SetPropertyName(2, "displayname");
  e.SetPropertyNamespaceUri(2, "DAV:");
  e.SetPropertyValue(2, "x");
  e.SetPropertyOperation(2, kDavOperationSet);
  EXPECT_EQ(Body(&WebDavClientEngine::BuildPropertyUpdateBody, e),
            kDecl +
                "<D:propertyupdate xmlns:D=\"DAV:\"><D:remove><D:prop><D:displayname/></D:prop></D:remove>"
                "<D:set><D:prop><D:displayname>x</D:displayname></D:prop></D:set></D:propertyupdate>");
}

TEST(WebDavEngine, LockInfoBodyAndLockNamesReadBack) {
  WebDavClientEngine e;
  e.AddNamespace("D", "DAV:");
  e.SetLockScope("exclusive");
  e.SetLockType("write");
  e.SetLockOwner("http://example.com/me");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildLockInfoBody, e),
            kDecl +
                "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/>"
                "</D:locktype><D:owner><D:href>http://example.com/me</D:href></D:owner></D:lockinfo>");
  // The names a LOCK answer leaves ("DAV:write") go out with the DAV prefix
  // again, not as an undeclared "DAV" prefix.
  e.SetLockScope("DAV:shared");
  e.SetLockType("DAV:write");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildLockInfoBody, e),
            kDecl +
                "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/>"
                "</D:locktype><D:owner><D:href>http://example.com/me</D:href></D:owner></D:lockinfo>");
  // Other names, and empty fields, as the table says.
  e.SetNamespaceCount(0);
  e.SetLockScope("x:custom");
  e.SetLockType("");
  e.SetLockOwner("");
  EXPECT_EQ(Body(&WebDavClientEngine::BuildLockInfoBody, e),
            kDecl + "<lockinfo xmlns=\"DAV:\"><lockscope><x:custom/></lockscope><owner><href></href></owner></lockinfo>");
}

TEST(WebDavEngine, DepthAndCommonHeaders) {
  WebDavClientEngine e;
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""}, {1, "Depth: 0\r\n"}, {2, "Depth: 1\r\n"}, {3, "Depth: infinity\r\n"}, {4, ""}, {-1, ""}};
  for (const auto& [depth, line] : cases) {
    e.Depth = depth;
    ByteString out;
    e.AppendDepthHeader(out);
    EXPECT_EQ(std::string(out.CStr()), line) << depth;
  }
  // OtherHeaders end in CR LF; a proxy adds Cache-Control.
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"X-A: 1", "X-A: 1\r\n"}, {"X-A: 1\r\n", "X-A: 1\r\n"}, {"", ""}};
  for (const auto& [in, stored] : headers) {
    e.SetOtherHeaders(in.c_str());
    EXPECT_EQ(std::string(e.DavOtherHeaders.CStr()), stored);
  }
  e.SetOtherHeaders("X-A: 1");
  e.SetProxyServer("proxy");
  ByteString out;
  e.AppendCommonHeaders(out);
  EXPECT_EQ(std::string(out.CStr()), "X-A: 1\r\nCache-Control: no-cache\r\n");
}

TEST(WebDavEngine, LockTimeoutTexts) {
  WebDavClientEngine e;
  e.SetLockTimeout(-1);
  EXPECT_EQ(std::string(e.LockTimeout.CStr()), "Infinite");
  EXPECT_EQ(e.GetLockTimeout(), -1);
  e.SetLockTimeout(0);
  EXPECT_TRUE(e.LockTimeout.IsEmpty());
  e.SetLockTimeout(3600);
  EXPECT_EQ(std::string(e.LockTimeout.CStr()), "Second-3600");
  e.LockTimeout.Assign("SECOND-30");
  EXPECT_EQ(e.GetLockTimeout(), 30);
  EXPECT_EQ(std::string(e.LockTimeout.CStr()), "SECOND-30");
  e.LockTimeout.Assign("soon");
  EXPECT_EQ(e.GetLockTimeout(), 0);
}

TEST(WebDavEngine, DestinationEncoding) {
  WebDavClientEngine e;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h:8080/a b/c?x=1/2", "http://h:8080/a%20b/c?x=1%2F2"},
      {"http://h", "http://h"},
      {"/dir/f~1.txt", "/dir/f%7E1.txt"},
      {"https://h/%41*-.@_", "https://h/%2541*-.@_"},
      {"http://h/\xC3\xA9", "http://h/%C3%A9"},
  };
  for (const auto& [in, out] : cases) {
    ByteString encoded;
    EXPECT_EQ(e.EncodeDestinationUrl(in.c_str(), encoded), 0);
    EXPECT_EQ(std::string(encoded.CStr()), out) << in;
  }
}

TEST(WebDavEngine, PropertyListOperations) {
  WebDavClientEngine e;
  EXPECT_EQ(e.SetPropertyCount(-1), kDavNegativeSize);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()), "Array size cannot be negative.");
  EXPECT_EQ(e.SetPropertyCount(2), 0);
  EXPECT_EQ(e.GetPropertyOperation(1), 0);
  for (int bad : {-1, 2}) {
    EXPECT_EQ(e.SetPropertyName(bad, "x"), kDavBadPropertyIndex);
    EXPECT_EQ(e.SetPropertyStatus(bad, "x"), kDavBadPropertyIndex);
    EXPECT_EQ(e.SetPropertyOperation(bad, 1), kDavBadPropertyIndex);
    EXPECT_EQ(e.GetPropertyOperation(bad), -1);
  }
  EXPECT_EQ(std::string(e.lastErrorText.CStr()), "Invalid property index.");
  for (int op : {-1, 3}) EXPECT_EQ(e.SetPropertyOperation(0, op), kDavBadOperation);
  EXPECT_EQ(e.SetPropertyOperation(0, 2), 0);
  EXPECT_EQ(e.GetPropertyOperation(0), 2);
  const char* value = nullptr;
  EXPECT_EQ(e.GetProperty("nothing", value), kDavNoSuchProperty);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()), "No such property.");
  // SetProperty: the empty entries are taken first, then one is appended.
  WebDavClientEngine f;
  EXPECT_EQ(f.SetProperty("displayname", "x"), 0);
  EXPECT_EQ(f.PropertyCount(), 1);
  EXPECT_EQ(f.GetPropertyOperation(0), 0);
  ASSERT_EQ(f.GetProperty("displayname", value), 0);
  EXPECT_STREQ(value, "x");
  f.SetProperty("displayname", "y");
  f.SetPropertyCount(2);
  f.SetProperty("other", "z");
  EXPECT_EQ(f.PropertyCount(), 2);
  f.SetProperty("third", "w");
  EXPECT_EQ(f.PropertyCount(), 3);
  f.GetProperty("displayname", value);
  EXPECT_STREQ(value, "y");
  // Namespaces.
  EXPECT_EQ(e.SetNamespaceCount(-2), kDavNegativeSize);
  EXPECT_EQ(e.SetNamespacePrefix(0, "D"), kDavBadArrayIndex);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()), "Invalid array index.");
  EXPECT_EQ(e.AddNamespace("D", "DAV:"), 0);
  EXPECT_EQ(e.CheckNamespaceIndex(0), 0);
  EXPECT_EQ(e.CheckNamespaceIndex(1), kDavBadArrayIndex);
}

TEST(WebDavEngine, ResourcesFromAddResource) {
  WebDavClientEngine e;
  Recorder r;
  e.SetEventInterface(&r);
  e.AddResource("/a%20b/", "Tom & Jerry \xC3\xA9\xE2\x98\xBA &unknown; &", "en", 12345678901LL, "text/plain",
                "Mon, 01 Jan 2027 00:00:00 GMT", true);
  e.AddResource("/f", "", "", 0, "", "", false);
  ASSERT_EQ(e.ResourceCount(), 2);
  EXPECT_EQ(std::string(e.GetResourceItem(0, WebDavClientEngine::kResourceDisplayName)),
            "Tom & Jerry \xC3\xA9\xE2\x98\xBA &unknown; &");
  EXPECT_EQ(e.GetResourceContentLength(0), 12345678901LL);
  EXPECT_EQ(std::string(e.DirListContentLength.CStr()), "0");
  EXPECT_EQ(r.lines[0], "DirList /a%20b/|Tom & Jerry \xC3\xA9\xE2\x98\xBA &unknown; &|en|12345678901|text/plain|"
                        "Mon, 01 Jan 2027 00:00:00 GMT");
  EXPECT_EQ(Config(e, "IsDir[0]"), "True");
  EXPECT_EQ(Config(e, "IsDir(1)"), "False");
  int code = 0;
  for (const char* bad : {"IsDir[2]", "IsDir"}) {
    Config(e, bad, &code);
    EXPECT_EQ(code, kDavBadResourceIndex) << bad;
  }
  EXPECT_EQ(std::string(e.lastErrorText.CStr()), "Invalid Resource Index.");
  EXPECT_EQ(e.CheckResourceIndex(2), kDavBadResourceIndex);
  EXPECT_EQ(Config(e, "DirListContentLength"), "0");
}

TEST(WebDavEngine, SettingsAndResponseReader) {
  WebDavClientEngine e;
  int code = 0;
  Config(e, "TransferredDataLimit=5000000000", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Config(e, "TransferredDataLimit"), "5000000000");
  Config(e, "UseEncoding=ISO-8859-1", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Config(e, "UseEncoding"), "ISO-8859-1");
  EXPECT_EQ(Config(e, "XChildCount"), "0");
  // The response reader as SendCustomRequest leaves it.
  e.ResponseReader.parser.buildDom = 1;
  e.ResponseReader.parser.keepOriginalText = 1;
  ASSERT_EQ(e.ResponseReader.Input("<a:r xmlns:a=\"urn:a\"><a:c>one</a:c><b>two</b></a:r>"), 0);
  ASSERT_EQ(e.ResponseReader.Finish(1), 0);
  Config(e, "XPath=/r", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Config(e, "XPath"), "/a:r");
  EXPECT_EQ(Config(e, "XElement"), "a:r");
  EXPECT_EQ(Config(e, "XChildCount"), "2");
  EXPECT_EQ(Config(e, "XChildName[0]"), "a:c");
  EXPECT_EQ(Config(e, "XChildXText[1]"), "two");
  EXPECT_EQ(Config(e, "XChildName[5]"), "");
  Config(e, "XPath=/r/c", &code);
  EXPECT_EQ(Config(e, "XText"), "one");
  EXPECT_EQ(Config(e, "XParent"), "r");
  EXPECT_EQ(Config(e, "XSubTree"), "<a:c>one</a:c>");
  Config(e, "XPath=/r/none", &code);
  EXPECT_EQ(code, XmlParser::kNoSuchChild);
  // Names this level does not know go on to the HTTP level.
  Config(e, "NoSuchSetting", &code);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(Config(e, "FollowRedirects"), "0");
}

}  // namespace
}  // namespace velquor
