// The OAuth engine against the npm oauth2-mock-server (pinned by
// scripts/install-deps.sh): the password grant with the owner's login in the
// body and the client in a Basic header whose id holds ":" and "%", and an
// RFC 6749 section 5.2 error answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "net/client/scripted_peer.h"
#include "web/oauth/oauth_client_engine.h"
#include "web/oauth/oauth_test_fixture.h"

namespace velquor {
namespace {

using oauth_test::Base64UrlDecode;
using oauth_test::Config;
using oauth_test::Split;

class OAuthMockServerPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string script = std::string(VELQUOR_NPM_PEERS) + "/oauth2-mock-server/dist/oauth2-mock-server.js";
    if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
    if (access(script.c_str(), R_OK) != 0) {
      GTEST_SKIP() << script << " is missing (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(folder_.ok());
    ASSERT_TRUE(peer_.Start({"/usr/bin/node", script, "-a", "127.0.0.1", "-p", "0"}, folder_.File("peer.out")));
    port_ = peer_.WaitForNumberAfter("listening on http://127.0.0.1:");
    ASSERT_GT(port_, 0) << peer_.Why();
    e_.Timeout = 20000;
    e_.ServerTokenURL.Assign(("http://127.0.0.1:" + std::to_string(port_) + "/token").c_str());
  }
  // The payload of a JWT the server issued.
  static std::string Payload(const std::string& token) {
    const auto parts = Split(token);
    return parts.size() == 3 ? Base64UrlDecode(parts[1]) : "";
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess peer_;
  OAuthClientEngine e_;
  int port_ = 0;
};

TEST_F(OAuthMockServerPeer, PasswordGrantWithTheClientInABasicHeader) {
  e_.GrantType = kGrantPassword;
  e_.AuthMethod = 1;
  e_.ClientId.Assign("id:with%colon");
  e_.ClientSecret.Assign("client secret");
  Config(e_, "PasswordGrantUsername=owner");
  Config(e_, "PasswordGrantPassword=owner's pw");
  const char* value = "";
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(std::string(value).rfind("Bearer ", 0), 0u) << value;
  // The token is the owner's; the id token names the client as the server
  // read it from the header: all of the form-encoded id, not "id".
  const std::string access = Payload(e_.AccessToken.CStr());
  EXPECT_NE(access.find("\"sub\":\"owner\""), std::string::npos) << access;
  const std::string id = Payload(e_.GetParam("id_token"));
  EXPECT_NE(id.find("\"aud\":\"id%3Awith%25colon\""), std::string::npos) << id;
  EXPECT_GT(e_.AccessTokenExp, 0);
}

TEST_F(OAuthMockServerPeer, ErrorAnswerNamesTheError) {
  e_.ClientId.Assign("cid");
  e_.RefreshToken.Assign("r");
  Config(e_, "FormVarCount=1");
  Config(e_, "FormVarName[0]=grant_type");
  Config(e_, "FormVarValue[0]=urn:example:unknown");
  EXPECT_EQ(e_.RequestToken(1), 151);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "HTTP protocol error. 400 Bad Request. Error: invalid_grant");
  EXPECT_TRUE(e_.AccessToken.IsEmpty());
}

}  // namespace
}  // namespace velquor
