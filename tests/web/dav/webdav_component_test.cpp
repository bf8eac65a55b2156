// The WebDAV component through its exported functions: the creation
// defaults, the property writes and index checks on a fresh handle, then
// every request kind against apache2 (mod_dav) and nginx (dav, dav_ext),
// started by the test on loopback, with the listing events, the host's
// callback streams and a failing event handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "velquor/web/webdav.h"
#include "web/component_host.h"
#include "web/dav/dav_scripted_answer.h"
#include "web/dav/webdav_servers.h"

namespace velquor {
namespace {

using peer_test::DavServer;

struct Host : peer_test::ComponentHost {
  std::vector<std::string> events;
  std::string downloaded;  // what the callback stream was given
  std::string upload;      // what the callback stream hands out
  size_t uploadAt = 0;
  int failDirList = 0;     // returned by the sink for DirList

  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_WEBDAV_EVENT_DIRLIST:
        h.events.push_back("DirList " + text(0) + "|" + text(1) + "|" +
                           std::to_string(*static_cast<int64_t*>(argv[3])) + "|" + text(4));
        return h.failDirList;
      case VELQUOR_WEBDAV_EVENT_RESOURCEPROPERTIES:
        h.events.push_back("Properties " + text(0) + (text(1).find("response") != std::string::npos ? " xml" : ""));
        return 0;
      case VELQUOR_WEBDAV_EVENT_ERROR: h.events.push_back("Error " + num(0) + " " + text(1)); return 0;
      case 501:  // the download stream's write
        h.downloaded.append(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
        return 0;
      case 500: {  // the upload stream's read
        const size_t n = std::min(static_cast<size_t>(lens[1]), h.upload.size() - h.uploadAt);
        std::memcpy(argv[1], h.upload.data() + h.uploadAt, n);
        h.uploadAt += n;
        lens[1] = static_cast<int>(n);
        return 0;
      }
      case 506: *static_cast<int64_t*>(argv[1]) = static_cast<int64_t>(h.upload.size()); return 0;
      default: return 0;
    }
  }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(WebDAV, VELQUOR_WEBDAV_METHOD_CONFIG), &Host::Sink, this) {}

  int DoPointer(int method, intptr_t value) {
    void* args[2] = {reinterpret_cast<void*>(value), nullptr};
    int lens[2] = {0, 0};
    return Velquor_WebDAV_Do(handle, method, 1, args, lens, nullptr);
  }
  int64_t Int64(int property, int index) {
    int64_t value = 0;
    Velquor_WebDAV_Get(handle, property, index, nullptr, &value);
    return value;
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
};

// ---- A fresh handle -------------------------------------------------------------------

TEST(WebDavComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_WEBDAV_PROP_AUTHSCHEME, 0},   {VELQUOR_WEBDAV_PROP_DEPTH, 0},         {VELQUOR_WEBDAV_PROP_FIREWALLPORT, 0},
      {VELQUOR_WEBDAV_PROP_FIREWALLTYPE, 0}, {VELQUOR_WEBDAV_PROP_FOLLOWREDIRECTS, 0}, {VELQUOR_WEBDAV_PROP_IDLE, 1},
      {VELQUOR_WEBDAV_PROP_LOCKTIMEOUT, 0},  {VELQUOR_WEBDAV_PROP_NAMESPACECOUNT, 0}, {VELQUOR_WEBDAV_PROP_PROPERTYCOUNT, 0},
      {VELQUOR_WEBDAV_PROP_PROXYPORT, 80},   {VELQUOR_WEBDAV_PROP_PROXYSSL, 0},      {VELQUOR_WEBDAV_PROP_RESOURCECOUNT, 0},
      {VELQUOR_WEBDAV_PROP_SSLPROVIDER, 0},  {VELQUOR_WEBDAV_PROP_TIMEOUT, 60},
      {VELQUOR_WEBDAV_PROP_SSLCERTSTORETYPE, 0},
  };
  for (const auto& c : kNumbers) EXPECT_EQ(h.Int(c.property), c.value) << "property " << c.property;
  const struct {
    int property;
    const char* value;
  } kTexts[] = {
      {VELQUOR_WEBDAV_PROP_LOCKTYPE, "write"},  {VELQUOR_WEBDAV_PROP_LOCKSCOPE, ""},   {VELQUOR_WEBDAV_PROP_LOCKTOKEN, ""},
      {VELQUOR_WEBDAV_PROP_LOCKOWNER, ""},      {VELQUOR_WEBDAV_PROP_LOCALFILE, ""},   {VELQUOR_WEBDAV_PROP_OTHERHEADERS, ""},
      {VELQUOR_WEBDAV_PROP_USER, ""},           {VELQUOR_WEBDAV_PROP_PROXYSERVER, ""},
      {VELQUOR_WEBDAV_PROP_SSLCERTSTORE, "MY"}, {VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTORE, "MY"},
  };
  for (const auto& c : kTexts) EXPECT_EQ(h.Text(c.property), c.value) << "property " << c.property;
}

TEST(WebDavComponent, PropertyWrites) {
  Host h;
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_TIMEOUT), 2147483);
  // The extra header lines end in CR LF whether the host wrote it or not.
  EXPECT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_OTHERHEADERS, "X-A: 1"), 0);
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_OTHERHEADERS), "X-A: 1\r\n");
  EXPECT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_OTHERHEADERS, "X-A: 1\r\nX-B: 2\r\n"), 0);
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_OTHERHEADERS), "X-A: 1\r\nX-B: 2\r\n");
  EXPECT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_OTHERHEADERS, ""), 0);
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_OTHERHEADERS), "");
  // Depth is stored unchecked; LockTimeout -1 is infinite.
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_DEPTH, 7), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_DEPTH), 7);
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_LOCKTIMEOUT, -1), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_LOCKTIMEOUT), -1);
  // The client store refuses the key-store types; the accept store keeps them.
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_SSLCERTSTORETYPE, 23), 278);
  EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_SSLCERTSTORETYPE), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE, 23), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE), 23);
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROXYSSL, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_FIREWALLTYPE), 1);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_FIREWALLPORT), 80);
  EXPECT_EQ(h.SetBytes(VELQUOR_WEBDAV_PROP_RESOURCEDATA, std::string("a\0b", 3)), 0);
  EXPECT_EQ(h.Bytes(VELQUOR_WEBDAV_PROP_RESOURCEDATA), std::string("a\0b", 3));
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT, -1), 231);
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_CONNECTED, 1), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_RESOURCECOUNT, 1), -1);
}

TEST(WebDavComponent, IndexChecksOfTheLists) {
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_ADDNAMESPACE, {"x", "urn:x"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_SETPROPERTY, {"x:color", "red"}), 0);
  ASSERT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX, 0), "x");
  const struct {
    int property;
    int index;
    const char* text;
  } kOutside[] = {
      {VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX, 1, "Invalid array index."},
      {VELQUOR_WEBDAV_PROP_NAMESPACEURI, -1, "Invalid array index."},
      {VELQUOR_WEBDAV_PROP_PROPERTYNAME, 1, "Invalid property index."},
      {VELQUOR_WEBDAV_PROP_PROPERTYSTATUS, 1, "Invalid property index."},
      {VELQUOR_WEBDAV_PROP_RESOURCEURI, 0, "Invalid Resource Index."},
      {VELQUOR_WEBDAV_PROP_RESOURCEDISPLAYNAME, 0, "Invalid Resource Index."},
  };
  for (const auto& c : kOutside) {
    EXPECT_EQ(h.Text(c.property, c.index), "") << c.property;
    EXPECT_EQ(h.Code(), 432) << c.property;
    EXPECT_EQ(h.LastError(), c.text) << c.property;
    EXPECT_EQ(h.CheckIndex(c.property, c.index), 280) << c.property;
  }
  EXPECT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX, "y", 1), 432);
  EXPECT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_PROPERTYVALUE, "y", 1), 432);
  EXPECT_EQ(h.CheckIndex(VELQUOR_WEBDAV_PROP_PROPERTYVALUE, 0), 0);
  EXPECT_EQ(h.CheckIndex(VELQUOR_WEBDAV_PROP_DEPTH, 99), 0);
  // The two reads that answer an index outside the list themselves.
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 1), -1);
  EXPECT_EQ(h.LastError(), "Invalid property index.");
  EXPECT_EQ(h.Int64(VELQUOR_WEBDAV_PROP_RESOURCECONTENTLENGTH, 3), 0);
  // Operations: 0 to 2, others refused.
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 3, 0), 475);
  EXPECT_EQ(h.LastError(), "Invalid property operation: operation not supported.");
  EXPECT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 2, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 0), 2);
  EXPECT_EQ(h.Result(VELQUOR_WEBDAV_METHOD_GETPROPERTY, {"x:color"}), "red");
  EXPECT_EQ(h.Result(VELQUOR_WEBDAV_METHOD_GETPROPERTY, {"x:size"}), "error 472");
  void* none = nullptr;
  EXPECT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_GETPROPERTY, {"x:size"}, &none), 472);
  EXPECT_EQ(none, nullptr);  // no value: the result slot stays NULL
  EXPECT_EQ(h.LastError(), "No such property.");
}

// The property list grows and is searched in time linear in its size:
// 40,000 entries took 5.3 s when each new one walked the list from its
// start; 200,000 now take a few milliseconds (the bound leaves room for the
// sanitizers and a loaded machine).
TEST(WebDavComponent, PropertyCountInLinearTime) {
  Host h;
  constexpr int kEntries = 200000;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT, kEntries), 0);
  // A name not in the list goes to the first empty entry after one walk
  // over all of them, and is found again by one more.
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_SETPROPERTY, {"name", "v"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_SETPROPERTY, {"name", "w"}), 0);
  ASSERT_EQ(h.Result(VELQUOR_WEBDAV_METHOD_GETPROPERTY, {"name"}), "w");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT), kEntries);
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_PROPERTYNAME, 0), "name");
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, kEntries - 1), 0);
  EXPECT_LT(seconds, 2.0);
}

TEST(WebDavComponent, ResetEmptiesTheLockFieldsAndLists) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_LOCKSCOPE, "exclusive"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_LOCKTOKEN, "opaquelocktoken:1"), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_SETPROPERTY, {"a", "b"}), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_TIMEOUT, 5), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_RESET), 0);
  for (int p : {VELQUOR_WEBDAV_PROP_LOCKTYPE, VELQUOR_WEBDAV_PROP_LOCKSCOPE, VELQUOR_WEBDAV_PROP_LOCKTOKEN}) {
    EXPECT_EQ(h.Text(p), "") << p;
  }
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT), 0);
  EXPECT_EQ(h.Int(VELQUOR_WEBDAV_PROP_TIMEOUT), 60);
}

// After Reset the LOCK body names no lock type until the host sets one.
TEST(WebDavComponent, LockAfterResetSendsNoLockType) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string answer =
      "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery><D:activelock><D:locktoken><D:href>opaquelocktoken:7</D:href>"
      "</D:locktoken></D:activelock></D:lockdiscovery></D:prop>";
  for (const bool reset : {false, true}) {
    peer_test::ScriptedPeer peer(folder, OneAnswer("200 OK", answer));
    REQUIRE_PEER(peer);
    Host h;
    h.SetInt(VELQUOR_WEBDAV_PROP_TIMEOUT, 10);
    if (reset) {
      ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_RESET), 0);
    }
    ASSERT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_LOCKSCOPE, "exclusive"), 0);
    ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_LOCKRESOURCE, {"http://127.0.0.1:" + std::to_string(peer.port()) + "/r"}), 0)
        << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_LOCKTOKEN), "opaquelocktoken:7");
    EXPECT_EQ(peer.Log().find("locktype") == std::string::npos, reset) << peer.Log();
    EXPECT_NE(peer.Log().find("exclusive"), std::string::npos) << peer.Log();
  }
}

// ---- Against the servers ----------------------------------------------------------------

class WebDavComponentServers : public ::testing::TestWithParam<DavServer> {
 protected:
  void SetUp() override {
    if (!server_.Start(GetParam())) GTEST_SKIP() << server_.Failure();
    h.SetInt(VELQUOR_WEBDAV_PROP_TIMEOUT, 10);
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  int Put(const std::string& path, const std::string& data) {
    h.SetBytes(VELQUOR_WEBDAV_PROP_RESOURCEDATA, data);
    return h.Do(VELQUOR_WEBDAV_METHOD_PUTRESOURCE, {Url(path)});
  }
  std::string Get(const std::string& path) {
    const int rc = h.Do(VELQUOR_WEBDAV_METHOD_GETRESOURCE, {Url(path)});
    return rc == 0 ? h.Bytes(VELQUOR_WEBDAV_PROP_RESOURCEDATA) : "error " + std::to_string(rc);
  }
  bool Exists(const std::string& path) {
    void* exists = nullptr;
    EXPECT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_CHECKFILEEXISTS, {Url(path)}, &exists), 0) << h.LastError();
    return exists != nullptr;
  }
  bool Apache() const { return GetParam() == DavServer::kApache; }

  peer_test::WebDavServerProcess server_;
  Host h;
};

TEST_P(WebDavComponentServers, ResourcesCollectionsAndListing) {
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY, {Url("/col/")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY, {Url("/col/sub/")}), 0) << h.LastError();
  ASSERT_EQ(Put("/col/a.txt", "twelve bytes"), 0) << h.LastError();
  EXPECT_EQ(Get("/col/a.txt"), "twelve bytes");
  EXPECT_TRUE(Exists("/col/a.txt"));
  EXPECT_FALSE(Exists("/col/missing.txt"));

  // Depth 2 sends "Depth: 1": the collection and its members.
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_DEPTH, 2), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, {Url("/col/")}), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_WEBDAV_PROP_RESOURCECOUNT), 3) << h.Joined();
  int file = -1;
  int sub = -1;
  for (int i = 0; i < 3; ++i) {
    const std::string uri = h.Text(VELQUOR_WEBDAV_PROP_RESOURCEURI, i);
    if (uri == "/col/a.txt") file = i;
    if (uri == "/col/sub/") sub = i;
  }
  ASSERT_GE(file, 0) << h.Joined();
  ASSERT_GE(sub, 0) << h.Joined();
  EXPECT_EQ(h.Int64(VELQUOR_WEBDAV_PROP_RESOURCECONTENTLENGTH, file), 12);
  EXPECT_NE(h.Text(VELQUOR_WEBDAV_PROP_RESOURCELASTMODIFIED, file), "");
  EXPECT_EQ(h.Config("IsDir[" + std::to_string(sub) + "]"), "True");
  EXPECT_EQ(h.Config("IsDir[" + std::to_string(file) + "]"), "False");
  EXPECT_EQ(h.Config("IsDir[5]").substr(0, 9), "error 432");
  EXPECT_NE(h.Joined().find("DirList /col/a.txt|"), std::string::npos) << h.Joined();
  EXPECT_NE(h.Joined().find("|12|"), std::string::npos) << h.Joined();
  EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_RESOURCEURI, 3), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.CheckIndex(VELQUOR_WEBDAV_PROP_RESOURCEURI, 3), 280);
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_DEPTH, 0), 0);

  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_COPYRESOURCE, {Url("/col/a.txt"), Url("/col/b c.txt")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_MOVERESOURCE, {Url("/col/a.txt"), Url("/col/sub/a.txt")}), 0) << h.LastError();
  EXPECT_EQ(Get("/col/b%20c.txt"), "twelve bytes");
  EXPECT_EQ(Get("/col/sub/a.txt"), "twelve bytes");
  EXPECT_FALSE(Exists("/col/a.txt"));
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_DELETERESOURCE, {Url("/col/sub/")}), 0) << h.LastError();
  EXPECT_FALSE(Exists("/col/sub/a.txt"));
  // A missing resource fails with its status line.
  EXPECT_EQ(Get("/col/sub/a.txt"), "error 151");
  EXPECT_NE(h.LastError().find("404"), std::string::npos) << h.LastError();
}

TEST_P(WebDavComponentServers, PropertiesSetFoundAndRemoved) {
  ASSERT_EQ(Put("/p.txt", "x"), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_ADDNAMESPACE, {"z", "urn:velquor:test"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_SETPROPERTY, {"z:color", "red"}), 0);
  // SetProperty leaves the operation to the host: none yet is 477.
  EXPECT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, {Url("/p.txt")}), 477);
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 1, 0), 0);
  if (!Apache()) {
    // nginx's dav_ext module has no PROPPATCH: the refusal is reported.
    EXPECT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, {Url("/p.txt")}), 151);
    return;
  }
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, {Url("/p.txt")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_FINDPROPERTIES, {Url("/p.txt")}), 0) << h.LastError();
  EXPECT_NE(h.Joined().find("Properties /p.txt xml"), std::string::npos) << h.Joined();
  bool found = false;
  for (int i = 0; i < h.Int(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT); ++i) {
    if (h.Text(VELQUOR_WEBDAV_PROP_PROPERTYNAMESPACEURI, i) == "urn:velquor:test") {
      found = true;
      EXPECT_EQ(h.Text(VELQUOR_WEBDAV_PROP_PROPERTYVALUE, i), "red");
      // Removed on the next PROPPATCH.
      ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 2, i), 0);
    } else {
      ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_PROPERTYOPERATION, 0, i), 0);
    }
  }
  ASSERT_TRUE(found);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, {Url("/p.txt")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_FINDPROPERTYNAMES, {Url("/p.txt")}), 0) << h.LastError();
  for (int i = 0; i < h.Int(VELQUOR_WEBDAV_PROP_PROPERTYCOUNT); ++i) {
    EXPECT_NE(h.Text(VELQUOR_WEBDAV_PROP_PROPERTYNAMESPACEURI, i), "urn:velquor:test");
  }
}

TEST_P(WebDavComponentServers, LockGuardsTheResourceUntilUnlocked) {
  ASSERT_EQ(Put("/l.txt", "v1"), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_LOCKSCOPE, "exclusive"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_WEBDAV_PROP_LOCKOWNER, "davcomp"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_WEBDAV_PROP_LOCKTIMEOUT, 60), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_LOCKRESOURCE, {Url("/l.txt")}), 0) << h.LastError();
  const std::string token = h.Text(VELQUOR_WEBDAV_PROP_LOCKTOKEN);
  ASSERT_NE(token, "");
  // Another handle without the token is refused; this one writes.
  Host other;
  other.SetBytes(VELQUOR_WEBDAV_PROP_RESOURCEDATA, "v2");
  EXPECT_EQ(other.Do(VELQUOR_WEBDAV_METHOD_PUTRESOURCE, {Url("/l.txt")}), 151);
  EXPECT_NE(other.LastError().find("423"), std::string::npos) << other.LastError();
  ASSERT_EQ(Put("/l.txt", "v3"), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_UNLOCKRESOURCE, {Url("/l.txt")}), 0) << h.LastError();
  EXPECT_EQ(other.Do(VELQUOR_WEBDAV_METHOD_PUTRESOURCE, {Url("/l.txt")}), 0) << other.LastError();
  EXPECT_EQ(Get("/l.txt"), "v2");
}

TEST_P(WebDavComponentServers, CallbackStreamsCarryTheBodies) {
  h.upload = std::string(70000, 'u') + "end";
  ASSERT_EQ(h.DoPointer(VELQUOR_WEBDAV_METHOD_SETUPLOADSTREAM, 1), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_PUTRESOURCE, {Url("/s.bin")}), 0) << h.LastError();
  EXPECT_EQ(h.uploadAt, h.upload.size());
  ASSERT_EQ(h.DoPointer(VELQUOR_WEBDAV_METHOD_SETUPLOADSTREAM, 0), 0);
  ASSERT_EQ(h.DoPointer(VELQUOR_WEBDAV_METHOD_SETDOWNLOADSTREAM, 1), 0);
  ASSERT_EQ(h.Do(VELQUOR_WEBDAV_METHOD_GETRESOURCE, {Url("/s.bin")}), 0) << h.LastError();
  EXPECT_TRUE(h.downloaded == h.upload) << h.downloaded.size() << " of " << h.upload.size();
  // Stream removed: the body lands in ResourceData again.
  ASSERT_EQ(h.DoPointer(VELQUOR_WEBDAV_METHOD_SETDOWNLOADSTREAM, 0), 0);
  h.downloaded.clear();
  EXPECT_EQ(Get("/s.bin").size(), h.upload.size());
  EXPECT_EQ(h.downloaded, "");
}

// A handler that fails DirList is reported through the Error event.
TEST_P(WebDavComponentServers, FailingDirListHandlerRaisesError) {
  ASSERT_EQ(Put("/f.txt", "x"), 0) << h.LastError();
  h.failDirList = 5;
  h.SetInt(VELQUOR_WEBDAV_PROP_DEPTH, 2);
  h.Do(VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, {Url("/")});
  EXPECT_NE(h.Joined().find("Error 5 An unhandled error occurred in the DirList event handler"), std::string::npos)
      << h.Joined();
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavComponentServers, ::testing::Values(DavServer::kApache, DavServer::kNginx),
                         [](const ::testing::TestParamInfo<DavServer>& info) {
                           return info.param == DavServer::kApache ? "apache2" : "nginx";
                         });

}  // namespace
}  // namespace velquor
