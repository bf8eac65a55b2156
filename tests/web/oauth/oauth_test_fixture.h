// The fixtures of the OAuth tests: a scratch folder with an RSA key and
// certificate made by openssl, and the mock authorization server of
// peers/oauth_mock_peer.py with the requests it logged.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"
#include "net/client/scripted_peer.h"
#include "web/logged_requests.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {
namespace oauth_test {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

// An engine whose browser launch runs the test's command (empty: nothing is
// opened) and records the URL it was given.
class BrowserPlayingEngine : public OAuthClientEngine {
 public:
  // The URL is copied, so a test can still read it after the engine's call returns. Whatever
  // command held on entry is overwritten, and the result is that of Assign.
  int FireLaunchBrowser(ByteString& url, ByteString& command) override {
    ++launches;
    launchedUrl = url.CStr();
    return command.Assign(browserCommand.c_str());
  }
  std::string browserCommand;
  std::string launchedUrl;
  int launches = 0;
};

// Even an unsigned 32-bit value is too small: 5000000000 cut to 32 bits would be 705032704.
inline int64_t FixedClock() { return INT64_C(5000000000); }  // past 2038: needs 64 bits

// A null result becomes an empty string, since a std::string must not be built from a null
// pointer.
inline std::string Config(OAuthClientEngine& e, const std::string& text, int* code = nullptr) {
  const char* result = "";
  const int rc = e.Configure(text.c_str(), result);
  if (code != nullptr) *code = rc;
  return result != nullptr ? result : "";
}

// Base64url text usually comes without its padding, so "QUI" is filled up to "QUI=" before
// decoding. The result is built with its length and keeps zero bytes.
inline std::string Base64UrlDecode(std::string text) {
  ByteString b;
  while (text.size() % 4 != 0) text += "=";
  b.Assign(text.c_str());
  b.DecodeBase64(1, 0, 0);
  return std::string(b.Data(), b.Length());
}

// Empty parts are kept: "a.b." gives "a", "b" and "", and an empty token gives one empty part.
inline std::vector<std::string> Split(const std::string& token) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t dot = token.find('.', at);
    parts.push_back(token.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
    if (dot == std::string::npos) return parts;
    at = dot + 1;
  }
}

class OAuthJwt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.ok()) GTEST_SKIP() << "no scratch folder or openssl";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder_.File("rsa.key") +
                             " -out " + folder_.File("rsa.crt") + " -subj /CN=jwt -days 1 >/dev/null 2>&1 && " +
                             "openssl pkey -in " + folder_.File("rsa.key") + " -pubout -out " +
                             folder_.File("rsa.pub") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl cannot make an RSA key";
    e_.clock = FixedClock;
    // The store gets the PEM text itself, key first and certificate after it, not a file path.
    UseKey(folder_.Read("rsa.key") + folder_.Read("rsa.crt"));
  }
  void UseKey(const std::string& pem) {
    e_.JWTCertStore.Assign(pem.c_str());
    e_.JWTCertStoreType = 7;
    e_.JWTCertSubject.Assign("*");
  }
  // The text is returned even when the call fails, so a test that expects an error has to pass
  // code.
  std::string Build(int* code = nullptr) {
    ByteString out;
    const int rc = e_.BuildJwtAssertion(out);
    if (code != nullptr) *code = rc;
    return out.CStr();
  }
  PeerFolder folder_;
  BrowserPlayingEngine e_;
};

using Request = peer_test::LoggedRequest;

class OAuthTokenEndpoint : public OAuthJwt {
 protected:
  void SetUp() override {
    OAuthJwt::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it must be
    // checked here before the key files are used.
    if (IsSkipped() || HasFatalFailure()) return;
    e_.clock = nullptr;
    if (!peer_.Start({"/usr/bin/python3", VELQUOR_OAUTH_PEER, folder_.File("requests.log"), folder_.File("rsa.pub"),
                      "120"},
                     folder_.File("peer.out"))) {
      GTEST_SKIP() << "python3 cannot start";
    }
    port_ = peer_.WaitForNumberAfter("PORT ");
    if (port_ <= 0) GTEST_SKIP() << "the mock authorization server did not start: " << peer_.Why();
    e_.Timeout = 20000;
    // The key set by the base SetUp is taken out again; a test that needs one calls UseKey.
    e_.JWTCertStore.Clear();
    e_.JWTCertStoreType = 0;
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<Request> Requests() { return peer_test::ParseRequestLog(folder_.Read("requests.log")); }
  // The last request logged, or the one back that many before it.
  Request Last(size_t back = 0) {
    // With three requests logged, back 0 gives index 2 and back 3 gives an empty Request; without
    // the size check the unsigned index would wrap.
    const std::vector<Request> list = Requests();
    return list.size() <= back ? Request{} : list[list.size() - 1 - back];
  }
  // As a member of the derived class it is destroyed before folder_, which holds the peer's log
  // and output.
  PeerProcess peer_;
  int port_ = 0;
};

}  // namespace oauth_test
}  // namespace velquor
