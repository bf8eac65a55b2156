// The WebDAV engine against real servers on 127.0.0.1: apache2 with mod_dav
// and mod_dav_fs, and nginx with its dav and dav_ext modules, each started
// here from a scratch folder with its own configuration; and scripted peers
// (python3) for the answers no server gives on purpose: a LOCK answer
// without a token, a 207 to LOCK and DELETE, a multistatus that does not
// parse. The requests as sent are read back from the HTTP engine
// (KeepSentRequest).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "web/dav/caldav_client_engine.h"
#include "web/dav/carddav_client_engine.h"
#include "web/dav/dav_scripted_answer.h"
#include "web/dav/webdav_client_engine.h"
#include "web/dav/webdav_servers.h"

namespace velquor {
namespace {

using peer_test::ScriptedPeer;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

struct Recorder : WebDavEventInterface {
  void DirList(const char* uri, const char* name, const char*, int64_t length, const char*, const char*) override {
    lines.push_back(std::string("DirList ") + uri + "|" + name + "|" + std::to_string(length));
  }
  void ResourceProperties(const char* uri, const char*) override { lines.push_back(std::string("Props ") + uri); }
  void Transfer(int32_t direction, int64_t, int32_t, const char* text, int32_t length) override {
    if (direction == 0 && *text != '\0') sent.push_back(text);
    if (direction == 1) received.append(text, static_cast<size_t>(length));
  }
  std::vector<std::string> sent;
  std::string received;  // the answers' bodies as they came
  void Error(int32_t code, const char* text) override {
    lines.push_back("Error " + std::to_string(code) + " " + text);
  }
  std::vector<std::string> lines;
};

using Server = peer_test::DavServer;

class WebDavServers : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    if (!server_.Start(GetParam())) GTEST_SKIP() << server_.Failure();
    engine.SetEventInterface(&recorder);
    engine.SetTimeout(10, true);
    engine.KeepSentRequest = 1;
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::string Error() const { return engine.lastErrorText.CStr(); }
  std::string SentHeaders() const { return engine.SentHeaders.CStr(); }
  std::string SentBody() const { return engine.SentBody.CStr(); }
  bool Apache() const { return GetParam() == Server::kApache; }
  int Put(const std::string& path, const std::string& data) {
    engine.ResourceData.Assign(data.c_str());
    return engine.PutResource(Url(path).c_str());
  }
  std::vector<std::string> PropertyNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < engine.PropertyCount(); ++i) names.push_back(engine.PropertyNames.GetItem(i));
    return names;
  }
  std::string Property(const char* name) {
    const char* value = "";
    return engine.GetProperty(name, value) == 0 ? value : "<none>";
  }

  peer_test::WebDavServerProcess server_;
  WebDavClientEngine engine;
  Recorder recorder;
};

TEST_P(WebDavServers, CollectionsResourcesAndListing) {
  ASSERT_EQ(engine.MakeDirectory(Url("/col/").c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("MKCOL /col/ HTTP/1.1\r\n"), std::string::npos) << SentHeaders();
  EXPECT_EQ(SentHeaders().find("Content-Type"), std::string::npos) << SentHeaders();
  ASSERT_EQ(Put("/col/a%20b.txt", "twelve bytes"), 0) << Error();
  ASSERT_EQ(Put("/col/c.txt", "x"), 0) << Error();
  engine.ResourceData.Clear();
  ASSERT_EQ(engine.GetResource(Url("/col/a%20b.txt").c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.ResourceData.CStr()), "twelve bytes");
  int32_t exists = -1;
  ASSERT_EQ(engine.CheckFileExists(Url("/col/c.txt").c_str(), exists), 0) << Error();
  EXPECT_EQ(exists, 1);
  ASSERT_EQ(engine.CheckFileExists(Url("/col/missing.txt").c_str(), exists), 0) << Error();
  EXPECT_EQ(exists, 0);

  // Depth 2 sends "Depth: 1": the collection and its members, one DirList
  // each, with the URIs as the server wrote them.
  engine.Depth = 2;
  recorder.lines.clear();
  engine.SentBody.Clear();
  ASSERT_EQ(engine.ListDirectory(Url("/col/").c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("PROPFIND /col/ HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(SentHeaders().find("\r\nDepth: 1\r\n"), std::string::npos) << SentHeaders();
  EXPECT_NE(SentHeaders().find("Content-Type: text/xml; charset=\"utf-8\"\r\n"), std::string::npos);
  EXPECT_EQ(SentBody(), "");
  ASSERT_EQ(engine.ResourceCount(), 3) << testing::PrintToString(recorder.lines);
  std::vector<std::string> seen;
  for (int i = 0; i < engine.ResourceCount(); ++i) {
    const char* result = "";
    engine.Configure(("IsDir[" + std::to_string(i) + "]").c_str(), result);
    seen.push_back(std::string(engine.GetResourceItem(i, WebDavClientEngine::kResourceUri)) + " " + result + " " +
                   std::to_string(engine.GetResourceContentLength(i)));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/col/ True 0", "/col/a%20b.txt False 12", "/col/c.txt False 1"}));
  size_t dirLists = 0;
  for (const std::string& line : recorder.lines) dirLists += line.rfind("DirList ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(dirLists, 3u);
  EXPECT_EQ(engine.PropertyCount(), 0);
  EXPECT_FALSE(engine.ListingMode);

  // DELETE of the collection and its members.
  ASSERT_EQ(engine.DeleteResource(Url("/col/").c_str()), 0) << Error();
  ASSERT_EQ(engine.CheckFileExists(Url("/col/c.txt").c_str(), exists), 0);
  EXPECT_EQ(exists, 0);
}

// The hrefs of a listing are XML text: a name with "&" or a character
// above ASCII comes back as the server encoded it in its URL, which the next
// request uses as it is.
TEST_P(WebDavServers, ListedUrisAreDecodedXmlText) {
  ASSERT_EQ(engine.MakeDirectory(Url("/t/").c_str()), 0) << Error();
  for (const char* name : {"/t/semi;colon&amp.txt", "/t/%C3%BC%20name.txt", "/t/a%3Cb%3E.txt"}) {
    ASSERT_EQ(Put(name, "x"), 0) << name << " " << Error();
  }
  engine.Depth = 2;
  ASSERT_EQ(engine.ListDirectory(Url("/t/").c_str()), 0) << Error();
  ASSERT_EQ(engine.ResourceCount(), 4);
  int files = 0;
  for (int i = 0; i < engine.ResourceCount(); ++i) {
    const std::string uri = engine.GetResourceItem(i, WebDavClientEngine::kResourceUri);
    EXPECT_EQ(uri.find("&amp;"), std::string::npos) << uri;
    EXPECT_EQ(uri.find("&#"), std::string::npos) << uri;
    if (uri == "/t/" || uri == Url("/t/")) continue;
    ++files;
    // An href is a path or a URL; either way it names the file.
    const std::string url = uri.rfind("http", 0) == 0 ? uri : Url(uri);
    int32_t exists = 0;
    ASSERT_EQ(engine.CheckFileExists(url.c_str(), exists), 0) << url << " " << Error();
    EXPECT_EQ(exists, 1) << url;
  }
  EXPECT_EQ(files, 3);
}

TEST_P(WebDavServers, PropfindBodiesReuseTheAnswersPrefixes) {
  ASSERT_EQ(Put("/f.txt", "hello"), 0) << Error();
  engine.Depth = 1;
  // allprop with the default namespace; the answer's namespaces come back.
  recorder.lines.clear();
  ASSERT_EQ(engine.FindProperties(Url("/f.txt").c_str()), 0) << Error();
  EXPECT_EQ(SentBody(), kDecl + "<propfind xmlns=\"DAV:\"><allprop/></propfind>");
  EXPECT_NE(SentHeaders().find("\r\nDepth: 0\r\n"), std::string::npos);
  EXPECT_EQ(Property("getcontentlength"), "5");
  // nginx lists only the properties it has.
  if (Apache()) {
    EXPECT_NE(Property("getetag"), "<none>");
  }
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"Props /f.txt"}));
  // The body is raised as the request's Transfer before it goes out.
  EXPECT_EQ(recorder.sent, (std::vector<std::string>{SentBody()}));
  ASSERT_GE(engine.NamespaceCount(), 1);
  const std::string prefix = engine.NamespacePrefixes.GetItem(0);
  EXPECT_EQ(std::string(engine.NamespaceUris.GetItem(0)), "DAV:");
  ASSERT_FALSE(prefix.empty());
  std::string declarations;
  for (int i = 0; i < engine.NamespaceCount(); ++i) {
    declarations += std::string(" xmlns:") + engine.NamespacePrefixes.GetItem(i) + "=\"" +
                    engine.NamespaceUris.GetItem(i) + "\"";
  }
  // A named property: the next body is declared with those prefixes.
  engine.SetPropertyCount(0);
  engine.SetPropertyCount(1);
  engine.SetPropertyName(0, "getcontentlength");
  engine.SetPropertyNamespaceUri(0, "DAV:");
  ASSERT_EQ(engine.FindProperties(Url("/f.txt").c_str()), 0) << Error();
  const std::string p = prefix + ":";
  EXPECT_EQ(SentBody(), kDecl + "<" + p + "propfind" + declarations + "><" + p + "prop><" + p + "getcontentlength/></" +
                            p + "prop></" + p + "propfind>");
  EXPECT_EQ(PropertyNames(), (std::vector<std::string>{"getcontentlength"}));
  EXPECT_EQ(Property("getcontentlength"), "5");
  EXPECT_EQ(std::string(engine.PropertyStatuses.GetItem(0)), "OK");
  // propname: the names without values.
  ASSERT_EQ(engine.FindPropertyNames(Url("/f.txt").c_str()), 0) << Error();
  EXPECT_NE(SentBody().find("propname/></"), std::string::npos) << SentBody();
  const std::vector<std::string> names = PropertyNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "getlastmodified"), names.end()) << testing::PrintToString(names);
  EXPECT_EQ(Property("getlastmodified"), "");
}

TEST_P(WebDavServers, PropertyUpdates) {
  ASSERT_EQ(Put("/p.txt", "p"), 0) << Error();
  engine.AddNamespace("D", "DAV:");
  engine.AddNamespace("V", "urn:vq:test");
  engine.SetPropertyCount(2);
  engine.SetPropertyName(0, "color");
  engine.SetPropertyNamespaceUri(0, "urn:vq:test");
  engine.SetPropertyValue(0, "blue");
  engine.SetPropertyOperation(0, kDavOperationSet);
  engine.SetPropertyName(1, "shape");
  engine.SetPropertyNamespaceUri(1, "urn:vq:test");
  engine.SetPropertyOperation(1, kDavOperationRemove);
  const int rc = engine.PatchProperties(Url("/p.txt").c_str());
  EXPECT_EQ(SentBody(), kDecl +
                            "<D:propertyupdate xmlns:D=\"DAV:\" xmlns:V=\"urn:vq:test\"><D:set><D:prop><V:color>blue"
                            "</V:color></D:prop></D:set><D:remove><D:prop><V:shape/></D:prop></D:remove>"
                            "</D:propertyupdate>");
  if (!Apache()) {
    // nginx has no PROPPATCH: the HTTP error comes back.
    EXPECT_NE(rc, 0);
    return;
  }
  ASSERT_EQ(rc, 0) << Error();
  // The answer replaces the list: the properties with their statuses.
  EXPECT_EQ(PropertyNames(), (std::vector<std::string>{"color", "shape"}));
  EXPECT_EQ(std::string(engine.PropertyStatuses.GetItem(0)), "OK");
  EXPECT_EQ(std::string(engine.PropertyNamespaceUris.GetItem(0)), "urn:vq:test");
  engine.SetPropertyCount(0);
  engine.AddNamespace("V", "urn:vq:test");
  engine.SetPropertyCount(1);
  engine.SetPropertyName(0, "color");
  engine.SetPropertyNamespaceUri(0, "urn:vq:test");
  engine.Depth = 1;
  ASSERT_EQ(engine.FindProperties(Url("/p.txt").c_str()), 0) << Error();
  EXPECT_EQ(Property("color"), "blue");
  // A value is text, escaped once: UTF-8 goes as it is, markup adds no
  // property of its own, and what apache stores reads back as written. A CR
  // goes as a reference, which apache's reader keeps (a raw one it would
  // store as a LF): apache stores the CRs, but answers them raw, which XML
  // (libxml2 as well) reads as line ends, one LF each.
  const struct {
    const char* value;
    const char* sent;
    const char* answered;  // in apache's answer, when checked
    const char* read;      // what reads back, when not the value
  } values[] = {
      {"gr\xc3\xbc\xc3\x9f" "e & <b>", ":color>gr\xc3\xbc\xc3\x9f" "e &amp; &lt;b&gt;</", nullptr, nullptr},
      {"a&lt;b", ":color>a&amp;lt;b</", nullptr, nullptr},
      {"</V:color><V:evil>x</V:evil><V:color>", "&lt;/V:color&gt;&lt;V:evil&gt;x&lt;/V:evil&gt;&lt;V:color&gt;", nullptr,
       nullptr},
      {"a \"q\" 'b' >", "a &quot;q&quot; &apos;b&apos; &gt;", nullptr, nullptr},
      {"a\r\nb\rc", ":color>a&#13;\nb&#13;c</", ":color>a\r\nb\rc</", "a\nb\nc"},
  };
  for (const auto& [value, sent, answered, read] : values) {
    SCOPED_TRACE(value);
    engine.SetPropertyCount(0);
    engine.AddNamespace("V", "urn:vq:test");
    engine.SetPropertyCount(1);
    engine.SetPropertyName(0, "color");
    engine.SetPropertyNamespaceUri(0, "urn:vq:test");
    engine.SetPropertyValue(0, value);
    engine.SetPropertyOperation(0, kDavOperationSet);
    ASSERT_EQ(engine.PatchProperties(Url("/p.txt").c_str()), 0) << Error();
    EXPECT_NE(SentBody().find(sent), std::string::npos) << SentBody();
    EXPECT_EQ(SentBody().find("<V:evil>"), std::string::npos) << SentBody();
    engine.SetPropertyCount(0);
    engine.Depth = 1;
    recorder.received.clear();
    ASSERT_EQ(engine.FindProperties(Url("/p.txt").c_str()), 0) << Error();
    if (answered != nullptr) {
      EXPECT_NE(recorder.received.find(answered), std::string::npos) << recorder.received;
    }
    EXPECT_EQ(Property("color"), read != nullptr ? read : value);
    EXPECT_EQ(Property("evil"), "<none>");
  }
}

TEST_P(WebDavServers, CopyAndMoveWithAnEncodedDestination) {
  ASSERT_EQ(Put("/src.txt", "copy me"), 0) << Error();
  const char* result = "";
  ASSERT_EQ(engine.Configure("EncodeURL=true", result), 0);
  ASSERT_EQ(engine.CopyOrMoveResource("COPY", Url("/src.txt").c_str(), Url("/copy of src.txt").c_str()), 0)
      << Error();
  EXPECT_NE(SentHeaders().find("\r\nDestination: " + Url("/copy%20of%20src.txt") + "\r\n"), std::string::npos)
      << SentHeaders();
  // EncodeURL encodes the request paths too: they are given unencoded.
  int32_t exists = 0;
  ASSERT_EQ(engine.CheckFileExists(Url("/copy of src.txt").c_str(), exists), 0);
  EXPECT_EQ(exists, 1);
  ASSERT_EQ(engine.CopyOrMoveResource("MOVE", Url("/src.txt").c_str(), Url("/moved here.txt").c_str()), 0)
      << Error();
  ASSERT_EQ(engine.CheckFileExists(Url("/src.txt").c_str(), exists), 0);
  EXPECT_EQ(exists, 0);
  ASSERT_EQ(engine.GetResource(Url("/moved here.txt").c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.ResourceData.CStr()), "copy me");
}

TEST_P(WebDavServers, LockRefreshUnlockAndLockAgain) {
  ASSERT_EQ(Put("/l.txt", "locked"), 0) << Error();
  engine.AddNamespace("D", "DAV:");
  engine.SetLockScope("exclusive");
  engine.SetLockType("write");
  engine.SetLockOwner("vq-owner");
  engine.SetLockTimeout(3600);
  ASSERT_EQ(engine.LockResource(Url("/l.txt").c_str()), 0) << Error();
  EXPECT_EQ(SentBody(), kDecl +
                            "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope><D:locktype>"
                            "<D:write/></D:locktype><D:owner><D:href>vq-owner</D:href></D:owner></D:lockinfo>");
  EXPECT_NE(SentHeaders().find("\r\nTimeout: Second-3600\r\n"), std::string::npos) << SentHeaders();
  const std::string token = engine.LockToken.CStr();
  EXPECT_FALSE(token.empty());
  EXPECT_EQ(std::string(engine.LockType.CStr()), "DAV:write");
  EXPECT_EQ(std::string(engine.LockScope.CStr()), "DAV:exclusive");
  // nginx reports no owner.
  if (Apache()) {
    EXPECT_EQ(std::string(engine.LockOwner.CStr()), "vq-owner");
  }
  EXPECT_NE(engine.GetLockTimeout(), 0);
  // The lock holds: a PUT without the token is refused.
  WebDavClientEngine other;
  other.ResourceData.Assign("intruder");
  EXPECT_NE(other.PutResource(Url("/l.txt").c_str()), 0);
  // The holder writes and deletes with the token in If (beside the entity
  // tag of the object written, which the HEAD after the write learnt); a
  // resource the lock does not cover gets no token.
  ASSERT_EQ(Put("/l.txt", "owner's"), 0) << Error();
  EXPECT_NE(SentHeaders().find("\r\nIf: <" + Url("/l.txt") + "> (<" + token + ">"), std::string::npos)
      << SentHeaders();
  ASSERT_EQ(Put("/free.txt", "free"), 0) << Error();
  EXPECT_EQ(SentHeaders().find("\r\nIf:"), std::string::npos) << SentHeaders();
  ASSERT_EQ(engine.DeleteResource(Url("/free.txt").c_str()), 0) << Error();
  EXPECT_EQ(SentHeaders().find(token), std::string::npos) << SentHeaders();
  ASSERT_EQ(engine.GetResource(Url("/l.txt").c_str()), 0) << Error();
  EXPECT_EQ(std::string(engine.ResourceData.CStr()), "owner's");
  // A second LOCK is a refresh: the token in If, no body.
  engine.SentBody.Clear();
  ASSERT_EQ(engine.LockResource(Url("/l.txt").c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("\r\nIf: <" + Url("/l.txt") + "> (<" + token + ">)\r\n"), std::string::npos)
      << SentHeaders();
  EXPECT_EQ(SentBody(), "");
  EXPECT_EQ(std::string(engine.LockToken.CStr()), token);
  ASSERT_EQ(engine.UnLockResource(Url("/l.txt").c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("\r\nLock-Token: <" + token + ">\r\n"), std::string::npos) << SentHeaders();
  EXPECT_TRUE(engine.LockToken.IsEmpty());
  // The next LOCK is a new lock from the fields the answer left: the
  // DAV names with the DAV prefix, which the server accepts.
  ASSERT_EQ(engine.LockResource(Url("/l.txt").c_str()), 0) << Error();
  EXPECT_NE(SentBody().find("<D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>"),
            std::string::npos)
      << SentBody();
  EXPECT_EQ(SentHeaders().find("\r\nIf:"), std::string::npos);
  EXPECT_NE(std::string(engine.LockToken.CStr()), token);
  // The holder, while locked; the object read is the one deleted: its
  // entity tag goes in the token's list when it is weak, as If-Match
  // beside it when it is strong.
  const std::string read = engine.ETag.CStr();
  ASSERT_FALSE(read.empty());
  ASSERT_EQ(engine.DeleteResource(Url("/l.txt").c_str()), 0) << Error();
  const std::string tokenList = "\r\nIf: <" + Url("/l.txt") + "> (<" + std::string(engine.LockToken.CStr()) + ">";
  const bool weak = read.rfind("W/", 0) == 0;
  EXPECT_NE(SentHeaders().find(weak ? tokenList + " [" + read + "])\r\n" : tokenList + ")\r\n"), std::string::npos)
      << SentHeaders();
  if (!weak) {
    EXPECT_NE(SentHeaders().find("\r\nIf-Match: " + read + "\r\n"), std::string::npos) << SentHeaders();
  }
  int32_t exists = 1;
  ASSERT_EQ(engine.CheckFileExists(Url("/l.txt").c_str(), exists), 0);
  EXPECT_EQ(exists, 0);
}

// The lock owner is text: markup in it is escaped (apache refused
// "R&D <dept>" with 400), so it adds no element such as a second lockscope,
// and it reads back as it was set.
TEST_P(WebDavServers, LockOwnerIsText) {
  const struct {
    const char* owner;
    const char* sent;
  } owners[] = {
      {"R&D <dept>", "<D:owner><D:href>R&amp;D &lt;dept&gt;</D:href></D:owner>"},
      {"x</D:href></D:owner><D:lockscope><D:shared/></D:lockscope><D:owner><D:href>y",
       "<D:href>x&lt;/D:href&gt;&lt;/D:owner&gt;&lt;D:lockscope&gt;"},
  };
  for (const auto& [owner, sent] : owners) {
    SCOPED_TRACE(owner);
    ASSERT_EQ(Put("/o.txt", "owned"), 0) << Error();
    engine.SetNamespaceCount(0);
    engine.AddNamespace("D", "DAV:");
    engine.SetLockToken("");
    engine.SetLockScope("exclusive");
    engine.SetLockType("write");
    engine.SetLockOwner(owner);
    ASSERT_EQ(engine.LockResource(Url("/o.txt").c_str()), 0) << Error();
    EXPECT_NE(SentBody().find(sent), std::string::npos) << SentBody();
    EXPECT_EQ(std::string(engine.LockScope.CStr()), "DAV:exclusive");
    // nginx reports no owner.
    if (Apache()) {
      EXPECT_EQ(std::string(engine.LockOwner.CStr()), owner);
    }
    ASSERT_EQ(engine.UnLockResource(Url("/o.txt").c_str()), 0) << Error();
  }
}

TEST_P(WebDavServers, CustomRequestIntoTheResponseReader) {
  ASSERT_EQ(Put("/c.txt", "custom"), 0) << Error();
  // The extra header lines go with every request (here the Depth a
  // custom PROPFIND needs).
  engine.SetOtherHeaders("Depth: 0");
  const std::string body = kDecl + "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getcontentlength/></D:prop></D:propfind>";
  ASSERT_EQ(engine.SendCustomRequest("PROPFIND", Url("/c.txt").c_str(), body.c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("PROPFIND /c.txt HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(SentHeaders().find("\r\nDepth: 0\r\n"), std::string::npos);
  EXPECT_EQ(SentBody(), body);
  const char* result = "";
  ASSERT_EQ(engine.Configure("XPath=/multistatus/response/propstat/prop/getcontentlength", result), 0) << Error();
  engine.Configure("XText", result);
  EXPECT_STREQ(result, "6");
  engine.Configure("XParent", result);
  EXPECT_STREQ(result, "prop");
  // The multistatus reader was not involved; the method and body are gone.
  EXPECT_EQ(engine.PropertyCount(), 0);
  EXPECT_TRUE(engine.HTTPMethod.IsEmpty());
  EXPECT_TRUE(engine.PostData.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavServers, ::testing::Values(Server::kApache, Server::kNginx),
                         [](const ::testing::TestParamInfo<Server>& info) {
                           return info.param == Server::kApache ? "apache2" : "nginx";
                         });

// An object read with a weak ETag (apache's for a file changed within the
// last second; here a file whose time is ahead of the clock, so that every
// answer has one) is not written over when another client changed it
// since: the update and the delete carry the weak ETag in the If header,
// which compares it weakly, and fail with the server's 412; read again,
// they go through. (apache does not check If-Unmodified-Since on a PUT or
// DELETE, which goes as well.) The same for the WebDAV, CardDAV and CalDAV
// engines, a second client making the change.
TEST(WebDavWeakETags, AChangeMadeSinceTheReadIsNotWrittenOver) {
  peer_test::WebDavServerProcess server;
  if (!server.Start(Server::kApache)) GTEST_SKIP() << server.Failure();
  using Engine = WebDavClientEngine;
  const struct {
    const char* what;
    const char* file;
    const char* text;
    std::function<std::unique_ptr<Engine>()> make;
    std::function<int(Engine&, const char*)> read;
    // The client's change, written back.
    std::function<int(Engine&, const char*, const char*)> write;
    // What the server holds, as the client read it.
    std::function<std::string(Engine&)> held;
  } kinds[] = {
      {"WebDAV", "w.txt", "first",
       [] { return std::make_unique<WebDavClientEngine>(); },
       [](Engine& e, const char* url) { return e.GetResource(url); },
       [](Engine& e, const char* url, const char* mark) {
         e.ResourceData.Assign(mark);
         return e.PutResource(url);
       },
       [](Engine& e) { return std::string(e.ResourceData.CStr()); }},
      {"CardDAV", "c.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-1\r\nFN:Carol\r\nNOTE:first\r\nEND:VCARD\r\n",
       [] { return std::make_unique<CardDavClientEngine>(); },
       [](Engine& e, const char* url) { return static_cast<CardDavClientEngine&>(e).GetContact(url); },
       [](Engine& e, const char* url, const char* mark) {
         auto& card = static_cast<CardDavClientEngine&>(e);
         card.SetNote(mark);
         return card.PutContact(url);
       },
       [](Engine& e) { return std::string(static_cast<CardDavClientEngine&>(e).Note.CStr()); }},
      {"CalDAV", "e.ics",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:e-1\r\n"
       "DTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000Z\r\nSUMMARY:first\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       [] { return std::make_unique<CalDavClientEngine>(); },
       [](Engine& e, const char* url) { return static_cast<CalDavClientEngine&>(e).GetEvent(url); },
       [](Engine& e, const char* url, const char* mark) {
         auto& cal = static_cast<CalDavClientEngine&>(e);
         cal.SetSummary(mark);
         return cal.PutEvent(url);
       },
       [](Engine& e) { return std::string(static_cast<CalDavClientEngine&>(e).Summary.CStr()); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    const std::string path = server.Root() + "/" + k.file;
    std::ofstream(path) << k.text;
    chmod(path.c_str(), 0666);
    const struct timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0);
    const std::string url = server.Url(std::string("/") + k.file);
    std::unique_ptr<Engine> mine = k.make();
    std::unique_ptr<Engine> theirs = k.make();
    for (Engine* e : {mine.get(), theirs.get()}) {
      e->SetTimeout(10, true);
      e->KeepSentRequest = 1;
    }
    ASSERT_EQ(k.read(*mine, url.c_str()), 0) << mine->lastErrorText.CStr();
    const std::string weak = mine->ETag.CStr();
    ASSERT_EQ(weak.rfind("W/\"", 0), 0u) << weak;
    const std::string date = mine->ObjectLastModified.CStr();
    ASSERT_FALSE(date.empty());
    ASSERT_EQ(k.read(*theirs, url.c_str()), 0) << theirs->lastErrorText.CStr();
    ASSERT_EQ(k.write(*theirs, url.c_str(), "theirs"), 0) << theirs->lastErrorText.CStr();

    EXPECT_EQ(k.write(*mine, url.c_str(), "mine"), 151);
    EXPECT_EQ(mine->StatusCode, 412);
    const std::string sent = mine->SentHeaders.CStr();
    EXPECT_NE(sent.find("\r\nIf: <" + url + "> ([" + weak + "])\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nIf-Unmodified-Since: " + date + "\r\n"), std::string::npos) << sent;
    EXPECT_EQ(mine->DeleteResource(url.c_str()), 151);
    EXPECT_EQ(mine->StatusCode, 412);
    ASSERT_EQ(k.read(*theirs, url.c_str()), 0) << theirs->lastErrorText.CStr();
    EXPECT_EQ(k.held(*theirs), "theirs");

    ASSERT_EQ(k.read(*mine, url.c_str()), 0) << mine->lastErrorText.CStr();
    ASSERT_EQ(k.write(*mine, url.c_str(), "mine"), 0) << mine->lastErrorText.CStr();
    ASSERT_EQ(k.read(*mine, url.c_str()), 0) << mine->lastErrorText.CStr();
    EXPECT_EQ(k.held(*mine), "mine");
    ASSERT_EQ(mine->DeleteResource(url.c_str()), 0) << mine->lastErrorText.CStr();
    EXPECT_NE(mine->GetResource(url.c_str()), 0);
  }
}

// The request heads an engine sent, each taken when its answer's status
// line came.
struct SentHeads : HttpEventInterface {
  const HttpClientEngine* engine = nullptr;
  std::vector<std::string> heads;
  void Status(const char*, int32_t, const char*) override { heads.push_back(engine->SentHeaders.CStr()); }
};

// apache (mod_dav_fs) and nginx answer a PUT without an ETag or a
// Last-Modified: the engine then learns them with a HEAD of the object it
// wrote, so that its next update of it is conditional, and a change another
// client made in between fails it with apache's 412 instead of being
// written over. nginx's dav module checks no condition of a PUT: the update
// carries it, and nginx writes over the change. The same for the WebDAV,
// CardDAV and CalDAV engines; the write's own answer stays the call's (its
// status line).
TEST(WebDavWrittenObjects, AChangeMadeSinceTheWriteIsNotWrittenOver) {
  using Engine = WebDavClientEngine;
  const struct {
    const char* what;
    const char* file;
    const char* text;  // the first write
    std::function<std::unique_ptr<Engine>()> make;
    std::function<int(Engine&, const char*)> write;   // the first write
    std::function<int(Engine&, const char*)> update;  // the second, of a field
  } kinds[] = {
      {"WebDAV", "w.txt", "first", [] { return std::make_unique<WebDavClientEngine>(); },
       [](Engine& e, const char* url) {
         e.ResourceData.Assign("first");
         return e.PutResource(url);
       },
       [](Engine& e, const char* url) {
         e.ResourceData.Assign("mine, later");
         return e.PutResource(url);
       }},
      {"CardDAV", "c.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-1\r\nFN:Carol\r\nNOTE:first\r\nEND:VCARD\r\n",
       [] { return std::make_unique<CardDavClientEngine>(); },
       [](Engine& e, const char* url) {
         auto& card = static_cast<CardDavClientEngine&>(e);
         card.ImportVcf("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-1\r\nFN:Carol\r\nNOTE:first\r\nEND:VCARD\r\n");
         return card.PutContact(url);
       },
       [](Engine& e, const char* url) {
         auto& card = static_cast<CardDavClientEngine&>(e);
         card.SetNote("mine, later");
         return card.PutContact(url);
       }},
      {"CalDAV", "e.ics", nullptr, [] { return std::make_unique<CalDavClientEngine>(); },
       [](Engine& e, const char* url) {
         auto& cal = static_cast<CalDavClientEngine&>(e);
         cal.ImportICS("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:e-1\r\n"
                       "DTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000Z\r\nSUMMARY:first\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n");
         return cal.PutEvent(url);
       },
       [](Engine& e, const char* url) {
         auto& cal = static_cast<CalDavClientEngine&>(e);
         cal.SetSummary("mine, later");
         return cal.PutEvent(url);
       }},
  };
  for (const Server server : {Server::kApache, Server::kNginx}) {
    SCOPED_TRACE(server == Server::kApache ? "apache2" : "nginx");
    peer_test::WebDavServerProcess process;
    if (!process.Start(server)) GTEST_SKIP() << process.Failure();
    for (const auto& k : kinds) {
      SCOPED_TRACE(k.what);
      const std::string url = process.Url(std::string("/") + k.file);
      std::unique_ptr<Engine> mine = k.make();
      SentHeads sent;
      sent.engine = mine.get();
      mine->httpEvents = &sent;
      mine->SetTimeout(10, true);
      mine->KeepSentRequest = 1;
      ASSERT_EQ(k.write(*mine, url.c_str()), 0) << mine->lastErrorText.CStr();
      // The write's answer, without a validator; the HEAD's gave them.
      EXPECT_EQ(std::string(mine->StatusLine.CStr()), "HTTP/1.1 201 Created");
      EXPECT_STREQ(mine->GetHeader("ETag"), "");
      ASSERT_EQ(sent.heads.size(), 2u);
      EXPECT_EQ(sent.heads[1].rfind("HEAD /", 0), 0u) << sent.heads[1];
      const std::string etag = mine->ETag.CStr();
      const std::string date = mine->ObjectLastModified.CStr();
      EXPECT_FALSE(etag.empty());
      EXPECT_FALSE(date.empty());

      WebDavClientEngine theirs;
      theirs.SetTimeout(10, true);
      theirs.ResourceData.Assign("theirs: a change of another client");
      ASSERT_EQ(theirs.PutResource(url.c_str()), 0) << theirs.lastErrorText.CStr();

      const int updated = k.update(*mine, url.c_str());
      ASSERT_GE(sent.heads.size(), 3u);
      const std::string& head = sent.heads[2];
      const std::string condition = etag.rfind("W/", 0) == 0 ? "\r\nIf: <" + url + "> ([" + etag + "])\r\n"
                                                             : "\r\nIf-Match: " + etag + "\r\n";
      EXPECT_NE(head.find(condition), std::string::npos) << head;
      WebDavClientEngine reader;
      reader.SetTimeout(10, true);
      ASSERT_EQ(reader.GetResource(url.c_str()), 0) << reader.lastErrorText.CStr();
      if (server == Server::kNginx) {
        EXPECT_EQ(updated, 0);
        continue;
      }
      EXPECT_EQ(updated, 151);
      EXPECT_EQ(mine->StatusCode, 412) << head;
      EXPECT_EQ(std::string(reader.ResourceData.CStr()), "theirs: a change of another client");
    }
  }
}

// ---- Scripted answers ---------------------------------------------------------------

using WebDavScripted = DavScripted<WebDavClientEngine, Recorder>;

TEST_F(WebDavScripted, LockAnswersWithoutTokenOr207) {
  {
    ScriptedPeer peer(folder_, OneAnswer("200 OK", "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery><D:activelock>"
                                                     "<D:locktype><D:write/></D:locktype><D:timeout>Second-60"
                                                     "</D:timeout></D:activelock></D:lockdiscovery></D:prop>"));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.LockResource(Url(peer, "/x").c_str()), kDavNoLockToken);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), "Server did not return a locktoken value.");
    EXPECT_EQ(std::string(engine.LockType.CStr()), "DAV:write");
    EXPECT_EQ(std::string(engine.LockTimeout.CStr()), "Second-60");
    const std::string log = peer.Log();
    EXPECT_NE(log.find("LOCK /x HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("<lockinfo xmlns=\"DAV:\"><owner><href></href></owner></lockinfo>"), std::string::npos) << log;
  }
  {
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<D:multistatus xmlns:D=\"DAV:\"/>"));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.LockResource(Url(peer, "/x").c_str()), kDavStatusError);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), "HTTP/1.1 207 Multi-Status");
  }
  for (const char* method : {"DELETE", "MKCOL"}) {
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<D:multistatus xmlns:D=\"DAV:\"/>"));
    REQUIRE_PEER(peer);
    const int rc = std::string(method) == "DELETE" ? engine.DeleteResource(Url(peer, "/d/").c_str())
                                                   : engine.MakeDirectory(Url(peer, "/d/").c_str());
    EXPECT_EQ(rc, kDavStatusError) << method;
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), "HTTP/1.1 207 Multi-Status");
    EXPECT_NE(peer.Log().find(std::string(method) + " /d/ HTTP/1.1"), std::string::npos);
    EXPECT_TRUE(engine.HTTPMethod.IsEmpty());
  }
}

// The condition of an update or delete after a GET, by what the GET's
// answer gave: a strong ETag as If-Match; a weak one in the If header with
// the Last-Modified as If-Unmodified-Since; the date alone; nothing without
// either. A refusal (412) keeps what was held, so the DELETE after it has
// the same condition; a condition of the host's lines stands alone.
TEST_F(WebDavScripted, TheConditionIsWhatTheReadGave) {
  const std::string date = "Sat, 02 Jan 2027 10:00:00 GMT";
  const struct {
    const char* what;
    std::string answer;  // header lines of the GET's answer
    std::string host;    // OtherHeaders
    std::vector<std::string> sent;
    std::vector<std::string> notSent;
  } cases[] = {
      {"strong", "ETag: \"s1\"\r\nLast-Modified: " + date + "\r\n", "",
       {"If-Match: \"s1\""}, {"If:", "If-Unmodified-Since"}},
      {"weak", "ETag: W/\"w1\"\r\nLast-Modified: " + date + "\r\n", "",
       {"If: <URL> ([W/\"w1\"])", "If-Unmodified-Since: " + date}, {"If-Match"}},
      {"date only", "Last-Modified: " + date + "\r\n", "", {"If-Unmodified-Since: " + date}, {"If:", "If-Match"}},
      {"neither", "", "", {}, {"If:", "If-Match", "If-Unmodified-Since", "If-None-Match"}},
      {"weak, not for a list", "ETag: W/\"a]b\"\r\nLast-Modified: " + date + "\r\n", "",
       {"If-Unmodified-Since: " + date}, {"If:", "If-Match"}},
      {"the host's", "ETag: W/\"w1\"\r\nLast-Modified: " + date + "\r\n", "If-Unmodified-Since: " + date.substr(0, 5),
       {"If-Unmodified-Since: " + date.substr(0, 5)}, {"If:", "If-Match", "If-Unmodified-Since: " + date}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer peer(folder_, Answers({"HTTP/1.1 200 OK\r\n" + c.answer + "Content-Length: 1\r\nConnection: close\r\n\r\nx",
                                        "HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                                        "HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}));
    REQUIRE_PEER(peer);
    const std::string url = Url(peer, "/o.txt");
    engine.SetOtherHeaders(c.host.c_str());
    ASSERT_EQ(engine.GetResource(url.c_str()), 0) << engine.lastErrorText.CStr();
    engine.ResourceData.Assign("changed");
    EXPECT_EQ(engine.PutResource(url.c_str()), 151);
    EXPECT_EQ(engine.DeleteResource(url.c_str()), 151);
    const std::string log = peer.Log();
    for (const char* method : {"PUT", "DELETE"}) {
      const size_t at = log.find(std::string(method) + " /o.txt HTTP/1.1\nHEAD ");
      ASSERT_NE(at, std::string::npos) << log;
      const std::string head = " | " + log.substr(at, log.find('\n', log.find("\nHEAD ", at) + 1) - at) + " |";
      for (std::string line : c.sent) {
        if (line.rfind("If: <URL>", 0) == 0) line = "If: <" + url + ">" + line.substr(9);
        EXPECT_NE(head.find(" | " + line + " |"), std::string::npos) << method << " " << line << "\n" << head;
      }
      for (const std::string& line : c.notSent) {
        EXPECT_EQ(head.find(" | " + line), std::string::npos) << method << " " << line << "\n" << head;
      }
    }
  }
}

// After a PUT whose answer has neither ETag nor Last-Modified the engine
// asks for them with a HEAD (one request more), which the next update's
// condition then comes from; the PUT's answer stays the call's (status
// line, headers, body). An answer with either, a HEAD that fails, and the
// host's own condition lines ask for nothing.
TEST_F(WebDavScripted, AWriteWithoutValidatorsLearnsThemWithAHead) {
  const std::string date = "Sat, 02 Jan 2027 10:00:00 GMT";
  const std::string refused = "HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  auto put = [](const std::string& lines) {
    return "HTTP/1.1 201 Created\r\nX-Put: 1\r\n" + lines + "Content-Length: 7\r\nConnection: close\r\n\r\ncreated";
  };
  const struct {
    const char* what;
    std::vector<std::string> answers;  // the PUT's, the HEAD's when one is made, the update's
    std::string host;                  // OtherHeaders
    bool head;                         // a HEAD is made
    std::string condition;             // of the update ("" none)
  } cases[] = {
      {"no validator, the HEAD's ETag",
       {put(""), "HTTP/1.1 200 OK\r\nETag: \"h1\"\r\nLast-Modified: " + date + "\r\nContent-Length: 9\r\n"
                 "Connection: close\r\n\r\n", refused},
       "", true, "If-Match: \"h1\""},
      {"no validator, the HEAD's date",
       {put(""), "HTTP/1.1 200 OK\r\nLast-Modified: " + date + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
        refused},
       "", true, "If-Unmodified-Since: " + date},
      {"no validator, no HEAD",
       {put(""), "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", refused}, "",
       true, ""},
      {"the PUT's ETag", {put("ETag: \"p1\"\r\n"), refused}, "", false, "If-Match: \"p1\""},
      {"the PUT's date", {put("Last-Modified: " + date + "\r\n"), refused}, "", false, "If-Unmodified-Since: " + date},
      {"the host's condition", {put(""), refused}, "If-Match: \"mine\"", false, "If-Match: \"mine\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer peer(folder_, Answers(c.answers));
    REQUIRE_PEER(peer);
    const std::string url = Url(peer, "/o.txt");
    engine.SetOtherHeaders(c.host.c_str());
    engine.ClearValidators();
    engine.ResourceData.Assign("first");
    ASSERT_EQ(engine.PutResource(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(engine.lastErrorText.Length(), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(std::string(engine.StatusLine.CStr()), "HTTP/1.1 201 Created");
    EXPECT_EQ(engine.StatusCode, 201);
    EXPECT_STREQ(engine.GetHeader("X-Put"), "1");
    EXPECT_EQ(std::string(engine.TransferredData.CStr()), "created");
    EXPECT_NE(std::string(engine.TransferredHeaders.CStr()).find("X-Put: 1"), std::string::npos);
    engine.ResourceData.Assign("second");
    EXPECT_EQ(engine.PutResource(url.c_str()), 151);
    const std::string log = peer.Log();
    const size_t second = log.rfind("PUT /o.txt HTTP/1.1\nHEAD ");
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find("HEAD /o.txt HTTP/1.1\n") != std::string::npos, c.head) << log;
    const std::string update = " | " + log.substr(second, log.find('\n', log.find("\nHEAD ", second) + 1) - second) + " |";
    for (const char* name : {"If-Match", "If-Unmodified-Since", "If:", "If-None-Match"}) {
      const bool expected = !c.condition.empty() && c.condition.rfind(name, 0) == 0;
      EXPECT_EQ(update.find(std::string(" | ") + name) != std::string::npos, expected) << name << update;
    }
    if (!c.condition.empty()) {
      EXPECT_NE(update.find(" | " + c.condition + " |"), std::string::npos) << update;
    }
  }
}

TEST_F(WebDavScripted, UnlockWithoutTokenSendsNoHeaders) {
  ScriptedPeer peer(folder_, OneAnswer("204 No Content", ""));
  REQUIRE_PEER(peer);
  engine.SetOtherHeaders("X-Extra: 1");
  engine.KeepSentRequest = 1;
  ASSERT_EQ(engine.UnLockResource(Url(peer, "/u").c_str()), 0) << engine.lastErrorText.CStr();
  const std::string head = engine.SentHeaders.CStr();
  EXPECT_EQ(head.find("Lock-Token"), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Extra"), std::string::npos) << head;
}

TEST_F(WebDavScripted, AnAnswerThatDoesNotParseFailsTheRequest) {
  const std::string broken =
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a</D:href><D:propstat><D:prop><D:x>1</D:x></D:prop>"
      "</D:propstat></D:response><D:response><D:href>/b</D:bad></D:response></D:multistatus>";
  ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", broken));
  REQUIRE_PEER(peer);
  const int rc = engine.FindProperties(Url(peer, "/").c_str());
  EXPECT_EQ(rc, XmlParser::kUnbalancedTag);
  EXPECT_NE(std::string(engine.lastErrorText.CStr()).find("Unbalanced"), std::string::npos);
  // The Error event came once, during the transfer; the first response had
  // been read.
  size_t errors = 0;
  for (const std::string& line : recorder.lines) errors += line.rfind("Error 201", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 1u) << testing::PrintToString(recorder.lines);
  EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(), "Props /a"), recorder.lines.end());
  EXPECT_TRUE(engine.HTTPMethod.IsEmpty());
  EXPECT_TRUE(engine.PostData.IsEmpty());
}

// A multistatus with one property whose value is `size` bytes (a listing
// reads it as the display name).
std::string AnswerWithAValueOf(long size) {
  return MultistatusAnswer("body = b'<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/v</D:href><D:propstat>"
                           "<D:prop><D:displayname>' + b'v' * " + std::to_string(size) +
                           " + b'</D:displayname></D:prop></D:propstat></D:response></D:multistatus>'\n");
}

TEST_F(WebDavScripted, StatusLinesThatAreNotHttp) {
  const struct {
    const char* answer;  // a python bytes literal
    int code;
    const char* text;
  } cases[] = {
      {"b'HTTX/9.9 207 Multi-Status\\r\\nContent-Length: 0\\r\\n\\r\\n'", 151,
       "The status line is not an HTTP/1.x status line."},
      {"b'HTTP/0.9 200 OK\\r\\n\\r\\n'", 151, "The status line is not an HTTP/1.x status line."},
      {"b'HTTP/1.1\\r\\n\\r\\n'", 151, "The status line holds no three-digit status code."},
      {"b''", 57, "Connection closed."},
      {"b'\\r\\n'", 57, "Connection closed."},
      {"b'<multistatus xmlns=\"DAV:\"/>'", 57, "The answer holds no HTTP status line."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ScriptedPeer peer(folder_, RawAnswer(c.answer));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.FindProperties(Url(peer, "/").c_str()), c.code);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), c.text);
    EXPECT_EQ(engine.StatusCode, 0);
  }
}

// A value that cannot be held fails the answer with 474 and an Error event:
// past the 16777215 bytes of a property entry, or past TransferredDataLimit
// (a property of a response, a text of a listing).
TEST_F(WebDavScripted, ValuesTooLargeToHoldAreReported) {
  const struct {
    long size;
    int64_t limit;
    bool listing;
    int code;
    const char* text;  // in the error text
  } cases[] = {
      {(1L << 24) - 1, 0, false, 0, ""},
      {1L << 24, 0, false, kDavAnswerTooLarge, "A property value of the answer is larger than 16777215 bytes"},
      {200000, 100000, false, kDavAnswerTooLarge, " of the answer is larger than TransferredDataLimit."},
      {200000, 100000, true, kDavAnswerTooLarge, " of the answer is larger than TransferredDataLimit."},
      {50000, 100000, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ScriptedPeer peer(folder_, AnswerWithAValueOf(c.size));
    REQUIRE_PEER(peer);
    engine.TransferredDataLimit = c.limit;
    recorder.lines.clear();
    const int rc = c.listing ? engine.ListDirectory(Url(peer, "/").c_str()) : engine.FindProperties(Url(peer, "/").c_str());
    EXPECT_EQ(rc, c.code);
    if (c.code == 0) {
      const int got = c.listing ? static_cast<int>(std::strlen(engine.GetResourceItem(0, WebDavClientEngine::kResourceDisplayName)))
                                : engine.PropertyValues.GetItemLength(0);
      EXPECT_EQ(got, c.size);
      continue;
    }
    const std::string text = engine.lastErrorText.CStr();
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"Error 474 " + text}));
  }
}

// Destinations, lock tokens and lock timeouts reach header lines: one with
// CR or LF (a token also with "<" or ">") is refused with the HTTP
// properties' code for a line break, and nothing goes out.
TEST_F(WebDavScripted, HeaderValuesThatWouldBreakALineAreRefused) {
  ScriptedPeer peer(folder_, OneAnswer("201 Created", ""));
  REQUIRE_PEER(peer);
  const std::string source = Url(peer, "/src");
  const std::string clean = Url(peer, "/h.txt");
  const struct {
    const char* what;
    const char* token;
    const char* timeout;
    std::function<int(WebDavClientEngine&)> call;
    const char* text;
  } cases[] = {
      {"COPY", "", "", [&](WebDavClientEngine& e) { return e.CopyOrMoveResource("COPY", source.c_str(), (clean + "\r\nX-Inj: 1").c_str()); },
       "Invalid character in Destination: CR, LF and NUL may not be part of a request value."},
      {"MOVE", "", "", [&](WebDavClientEngine& e) { return e.CopyOrMoveResource("MOVE", source.c_str(), (clean + "\nX-Inj: 2").c_str()); },
       "Invalid character in Destination: CR, LF and NUL may not be part of a request value."},
      {"PUT", "tok>)\r\nX-Inj: 3", "", [&](WebDavClientEngine& e) { return e.PutResource(source.c_str()); },
       "Invalid character in LockToken: CR, LF, NUL, < and > may not be part of a lock token."},
      {"DELETE", "tok>) (<other", "", [&](WebDavClientEngine& e) { return e.DeleteResource(source.c_str()); },
       "Invalid character in LockToken: CR, LF, NUL, < and > may not be part of a lock token."},
      {"COPY", "tok\nX-Inj: 4", "", [&](WebDavClientEngine& e) { return e.CopyOrMoveResource("COPY", source.c_str(), clean.c_str()); },
       "Invalid character in LockToken: CR, LF, NUL, < and > may not be part of a lock token."},
      {"UNLOCK", "tok\r\nX-Inj: 5", "", [&](WebDavClientEngine& e) { return e.UnLockResource(source.c_str()); },
       "Invalid character in LockToken: CR, LF, NUL, < and > may not be part of a lock token."},
      {"LOCK", "", "Second-60\r\nX-Inj: 6", [&](WebDavClientEngine& e) { return e.LockResource(source.c_str()); },
       "Invalid character in LockTimeout: CR, LF and NUL may not be part of a request value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.SetLockToken(c.token);
    engine.LockTimeout.Assign(c.timeout);
    EXPECT_EQ(c.call(engine), kHttpBadValue);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), c.text);
    EXPECT_TRUE(engine.HTTPMethod.IsEmpty());
  }
  // The first request on the wire is the clean one.
  engine.SetLockToken("");
  engine.LockTimeout.Clear();
  ASSERT_EQ(engine.CopyOrMoveResource("COPY", source.c_str(), clean.c_str()), 0) << engine.lastErrorText.CStr();
  const std::string log = peer.Log();
  EXPECT_EQ(log.rfind("COPY /src HTTP/1.1\n", 0), 0u) << log;
  EXPECT_EQ(log.find("X-Inj"), std::string::npos) << log;
}

// LockScope and LockType are written as element names: a value that is no
// XML name (markup of its own, a blank, an expanded name of another
// namespace) is refused before anything is sent; the names of the header
// and the "DAV:" form a LOCK answer leaves go out, and a refresh, which
// has no body, does not look at them.
TEST_F(WebDavScripted, LockNamesThatAreNoXmlNamesAreRefused) {
  const std::string answer =
      "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery><D:activelock><D:locktoken><D:href>opaquelocktoken:9</D:href>"
      "</D:locktoken></D:activelock></D:lockdiscovery></D:prop>";
  ScriptedPeer peer(folder_, OneAnswer("200 OK", answer));
  REQUIRE_PEER(peer);
  const std::string url = Url(peer, "/l.txt");
  const struct {
    const char* scope;
    const char* type;
    const char* field;
  } refused[] = {
      {"exclusive/></D:lockscope><D:lockscope><D:shared", "write", "LockScope"},
      {"exclusive", "write x", "LockType"},
      {"shared", "http://example.org/ns/write", "LockType"},
      {"<shared>", "", "LockScope"},
      {"a:b:c", "write", "LockScope"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.scope);
    engine.SetLockScope(c.scope);
    engine.SetLockType(c.type);
    EXPECT_EQ(engine.LockResource(url.c_str()), kHttpBadValue);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()), std::string("Invalid ") + c.field +
                                                             ": the value is not an XML name (such as exclusive, "
                                                             "shared or write).");
    EXPECT_TRUE(engine.HTTPMethod.IsEmpty());
  }
  engine.SetLockScope("DAV:shared");
  engine.SetLockType("write");
  ASSERT_EQ(engine.LockResource(url.c_str()), 0) << engine.lastErrorText.CStr();
  const std::string log = peer.Log();
  EXPECT_EQ(log.rfind("LOCK /l.txt HTTP/1.1\n", 0), 0u) << log;
  EXPECT_NE(log.find("<lockscope><shared/></lockscope><locktype><write/></locktype>"), std::string::npos) << log;

  ScriptedPeer again(folder_, OneAnswer("200 OK", answer));
  REQUIRE_PEER(again);
  engine.SetLockToken("opaquelocktoken:9");
  engine.SetLockType("http://example.org/ns/write");
  ASSERT_EQ(engine.LockResource(Url(again, "/l.txt").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_NE(again.Log().find("(<opaquelocktoken:9>)"), std::string::npos) << again.Log();
  EXPECT_EQ(again.Log().find("example.org/ns"), std::string::npos) << again.Log();
}

}  // namespace
}  // namespace velquor
