// The S3 component through its exported functions against the npm s3rver:
// the signing region of a custom endpoint, the object type that
// GetObjectInfo reads back, objects sealed with a password (and one
// stored the old way) as the server keeps them, and its error document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "net/client/scripted_peer.h"
#include "velquor/web/s3.h"
#include "web/component_host.h"
#include "web/s3/s3rver_server.h"

namespace velquor {
namespace {

using peer_test::ComponentHost;

struct Host : ComponentHost {
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(S3, VELQUOR_S3_METHOD_CONFIG), nullptr, nullptr) {}
  void Use(const s3_test::S3rverServer& server) {
    ASSERT_EQ(Config("URL=" + server.Url()), "");
    ASSERT_EQ(SetInt(VELQUOR_S3_PROP_USEVIRTUALHOSTING, 0), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_ACCESSKEY, "S3RVER"), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_SECRETKEY, "S3RVER"), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_BUCKET, "alpha"), 0);
  }
  int Put(const std::string& name, const std::string& bytes) {
    if (int rc = SetBytes(VELQUOR_S3_PROP_OBJECTDATA, bytes); rc != 0) return rc;
    return Do(VELQUOR_S3_METHOD_CREATEOBJECT, {name});
  }
  // GetObject into bytes; its error text in error.
  int Get(const std::string& name, std::string& bytes) {
    SetBytes(VELQUOR_S3_PROP_OBJECTDATA, "");
    const int rc = Do(VELQUOR_S3_METHOD_GETOBJECT, {name});
    error = LastError();
    bytes = Bytes(VELQUOR_S3_PROP_OBJECTDATA);
    return rc;
  }
  std::string error;
  // A presigned link of the object for that many seconds.
  std::string Link(const std::string& name, int seconds) {
    std::string text = name;
    void* argv[3] = {text.data(), reinterpret_cast<void*>(static_cast<intptr_t>(seconds)), nullptr};
    int lens[3] = {};
    if (Velquor_S3_Do(handle, VELQUOR_S3_METHOD_GETLINK, 2, argv, lens, nullptr) != 0) return "error " + LastError();
    return argv[2] != nullptr ? static_cast<const char*>(argv[2]) : "";
  }
};

class S3rverPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = server.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    h.Use(server);
  }
  s3_test::S3rverServer server;
  Host h;
};

// A custom endpoint's host (an address) names no region: requests are
// signed for Region, and a link signed so is fetched by curl.
TEST_F(S3rverPeer, CustomEndpointSignsForTheRegionSetting) {
  ASSERT_EQ(h.Put("linked.txt", "linked body"), 0) << h.LastError();
  for (const char* region : {"us-east-1", "eu-central-1"}) {
    SCOPED_TRACE(region);
    ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_REGION, region), 0);
    const std::string link = h.Link("linked.txt", 300);
    EXPECT_NE(link.find(std::string("%2F") + region + "%2Fs3%2Faws4_request"), std::string::npos) << link;
    EXPECT_EQ(link.find("%2F127%2F"), std::string::npos) << link;
    if (access("/usr/bin/curl", X_OK) != 0) continue;
    peer_test::PeerFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string command = "/usr/bin/curl -s --max-time 20 -o " + folder.File("got") + " '" + link + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(peer_test::ReadWhole(folder.File("got")), "linked body");
  }
}

// GetObjectInfo gives the type the object was stored with.
TEST_F(S3rverPeer, ObjectInfoGivesTheContentType) {
  ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_CONTENTTYPE, "text/x-audit"), 0);
  ASSERT_EQ(h.Put("audit.log", "entry 1\n"), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_CONTENTTYPE, ""), 0);
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_GETOBJECTINFO, {"audit.log"}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_CONTENTTYPE), "text/x-audit");
}

// Two objects sealed under one password with ChaCha20 share no keystream;
// a reader with the password gets each back, one with another password or
// of a changed object gets 2010; an object stored the old way decrypts.
TEST_F(S3rverPeer, PasswordObjectsSealedApartAndOldOnesRead) {
  const std::string first(3000, 'a'), second(3000, 'b');
  ASSERT_EQ(h.SetInt(VELQUOR_S3_PROP_ENCRYPTIONALGORITHM, 11), 0);
  ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_ENCRYPTIONPASSWORD, "pw"), 0);
  ASSERT_EQ(h.Put("first.bin", first), 0) << h.LastError();
  ASSERT_EQ(h.Put("second.bin", second), 0) << h.LastError();
  Host raw;
  raw.Use(server);
  std::string one, two;
  ASSERT_EQ(raw.Get("first.bin", one), 0) << raw.error;
  ASSERT_EQ(raw.Get("second.bin", two), 0) << raw.error;
  ASSERT_EQ(one.size(), two.size());
  ASSERT_GT(one.size(), first.size());
  // The ciphertexts XORed with one plaintext do not give the other.
  const size_t header = one.size() - 32 - first.size();
  std::string recovered(first.size(), '\0');
  for (size_t i = 0; i < first.size(); ++i) recovered[i] = static_cast<char>(one[header + i] ^ two[header + i] ^ 'a');
  EXPECT_NE(recovered, second);
  std::string got;
  ASSERT_EQ(h.Get("first.bin", got), 0) << h.LastError();
  EXPECT_EQ(got, first);
  ASSERT_EQ(h.Get("second.bin", got), 0) << h.LastError();
  EXPECT_EQ(got, second);

  Host wrong;
  wrong.Use(server);
  ASSERT_EQ(wrong.SetInt(VELQUOR_S3_PROP_ENCRYPTIONALGORITHM, 11), 0);
  ASSERT_EQ(wrong.SetText(VELQUOR_S3_PROP_ENCRYPTIONPASSWORD, "not pw"), 0);
  EXPECT_EQ(wrong.Get("first.bin", got), 2010);
  EXPECT_EQ(wrong.error, "The object failed its integrity check: the password is wrong or the object was changed.");
  std::string changed = one;
  changed[header + 10] = static_cast<char>(changed[header + 10] ^ 1);
  ASSERT_EQ(raw.Put("changed.bin", changed), 0) << raw.LastError();
  EXPECT_EQ(h.Get("changed.bin", got), 2010);

  // An object stored before the envelope: the fixture made by that code.
  const std::string fixtures = std::string(VELQUOR_CSE_FIXTURES) + "/";
  ASSERT_EQ(raw.Put("old.bin", peer_test::ReadWhole(fixtures + "chacha20-md5chain.bin")), 0) << raw.LastError();
  ASSERT_EQ(h.Get("old.bin", got), 0) << h.LastError();
  EXPECT_EQ(got, peer_test::ReadWhole(fixtures + "plain.txt"));
}

// The server's error document is still read whole (it lies far below the
// bound of an error body), for an object meant for memory as for one meant
// for a LocalFile, which is not made.
TEST_F(S3rverPeer, ErrorDocumentOfAMissingObject) {
  const std::string file = "/tmp/vq-s3rver-missing-" + std::to_string(getpid());
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "to a LocalFile" : "into memory");
    ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_LOCALFILE, toFile ? file : ""), 0);
    std::string bytes;
    EXPECT_EQ(h.Get("missing.txt", bytes), 600);
    EXPECT_EQ(h.error, "NoSuchKey: The specified key does not exist.");
    EXPECT_EQ(bytes, "");
    EXPECT_NE(access(file.c_str(), F_OK), 0);
  }
  unlink(file.c_str());
}

}  // namespace
}  // namespace velquor
