// SASL client messages: DIGEST-MD5, CRAM-MD5 and PLAIN accepted by Cyrus
// SASL's sample server, CRAM-MD5 against Python's hmac, and the directive,
// qop, nonce-count, rspauth, PLAIN and XOAUTH2 rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "curl_peer.h"
#include "net/auth/sasl_authenticator.h"
#include "sasl_sample_server.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using sasl_peer::Base64;
using test_util::Str;

std::string Decode(const ByteString& base64) {
  ByteString s;
  s.CopyFrom(base64);
  s.DecodeBase64(0, 0, 0);
  return Str(s);
}

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// One exchange with the sample server; returns its output up to the verdict.
std::string Exchange(const char* mechanism, const char* password, const char* authzid, bool* rspauthOk = nullptr) {
  sasl_peer::Server server(mechanism);
  if (!server.Running()) return "server did not start";
  server.NextChallenge();  // the mechanism list
  server.Send(Base64(mechanism));
  const std::string m = mechanism;
  if (m == "PLAIN") {
    ByteString out;
    SaslAuthenticator::BuildPlain("alice", password, authzid, out);
    server.Send(Str(out));
  } else if (m == "CRAM-MD5") {
    SaslCramMd5 response;
    EXPECT_EQ(response.Respond(server.NextChallenge().c_str(), "alice", password), 0);
    server.Send(Str(response));
  } else {
    SaslAuthenticator sasl;
    sasl.SetDigestUri(("imap/" + HostName()).c_str());
    EXPECT_EQ(sasl.ParseDigestChallenge(server.NextChallenge().c_str()), 0);
    EXPECT_EQ(Str(sasl.Realm), "testrealm");
    ByteString out;
    EXPECT_EQ(sasl.BuildDigestResponse("alice", password, authzid, out), 0);
    server.Send(Str(out));
    const std::string rspauth = server.NextChallenge();
    if (rspauth.empty()) return server.Log();
    const int rc = sasl.ParseDigestChallenge(rspauth.c_str());
    if (rspauthOk != nullptr) *rspauthOk = rc == 0 && sasl.Step == 3;
    server.Send("");
  }
  return server.Verdict();
}

TEST(SaslAuthenticator, CyrusSampleServerAccepts) {
  if (!sasl_peer::Available()) GTEST_SKIP() << "sasl2-bin missing";
  struct Case {
    const char* mechanism;
    const char* authzid;
  };
  const Case cases[] = {{"DIGEST-MD5", nullptr}, {"DIGEST-MD5", "alice"}, {"CRAM-MD5", nullptr}, {"PLAIN", nullptr},
                        {"PLAIN", "alice"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mechanism) + (c.authzid ? " with authzid" : ""));
    bool rspauthOk = false;
    const std::string verdict = Exchange(c.mechanism, "secret", c.authzid, &rspauthOk);
    EXPECT_NE(verdict.find("Negotiation complete"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("Username: alice"), std::string::npos) << verdict;
    if (std::string(c.mechanism) == "DIGEST-MD5") {
      EXPECT_TRUE(rspauthOk) << "the server's rspauth is the expected one";
    }
    const std::string refused = Exchange(c.mechanism, "wrong", c.authzid);
    EXPECT_EQ(refused.find("Negotiation complete"), std::string::npos) << refused;
  }
}

TEST(SaslAuthenticator, GetDirective) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"realm=\"a,b\",nonce=\"n\"", "realm", "a,b"},
      {"realm=\"a,b\",nonce=\"n\"", "nonce", "n"},
      {"qop=auth,charset=utf-8", "qop", "auth"},
      {"qop=auth,charset=utf-8", "charset", "utf-8"},
      {"algorithm=md5-sess", "algorithm", "md5-sess"},
      {"realm=\"first\",realm=\"second\"", "realm", "first"},
      {"nonce=\"unterminated", "nonce", "unterminated"},
      {"nonce=\"ends here\"", "nonce", "ends here"},
      {"realm=\"x\\\"y\"", "realm", "x\\\"y"},  // no escapes: the text after the quote runs to the comma
      {"Realm=\"x\"", "realm", ""},
      {"", "realm", ""},
  };
  for (const Case& c : cases) {
    ByteString text, out;
    text.Assign(c.text);
    EXPECT_EQ(SaslAuthenticator::GetDirective(text, c.name, out), 0);
    EXPECT_EQ(Str(out), c.value) << c.text << " / " << c.name;
  }
}

TEST(SaslAuthenticator, DigestChallengeChoices) {
  struct Case {
    const char* challenge;
    const char* qop;
    const char* algorithm;
    const char* realmInResponse;
  };
  const Case cases[] = {
      {"realm=\"r\",nonce=\"n\",qop=\"auth-int,auth\",algorithm=md5-sess", "auth-int", "md5-sess", "realm=\"r\""},
      {"realm=\"r\",nonce=\"n\",qop=\"auth-conf\",algorithm=md5-sess", "auth", "md5-sess", "realm=\"r\""},
      {"realm=\"r\",nonce=\"n\",qop=\"auth\"", "auth", "MD5", "realm=\"r\""},
      {"realm=\"one\",realm=\"two\",nonce=\"n\",qop=\"auth\",algorithm=md5-sess", "auth", "md5-sess", "realm=\"one\""},
      {"nonce=\"n\",qop=\"auth\",algorithm=md5-sess", "auth", "md5-sess", "realm=\"\""},
      {"nonce=\"n\",qop=\"auth-conf\",algorithm=sha", "", "sha", "realm=\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.challenge);
    SaslAuthenticator sasl;
    sasl.SetDigestUri("imap/mail.example.org");
    ASSERT_EQ(sasl.ParseDigestChallenge(Base64(c.challenge).c_str()), 0);
    EXPECT_EQ(Str(sasl.Qop), c.qop);
    EXPECT_EQ(Str(sasl.Algorithm), c.algorithm);
    EXPECT_EQ(sasl.Step, 2);
    EXPECT_EQ(sasl.Cnonce.Length(), *c.qop ? 24 : 0);
    ByteString out;
    ASSERT_EQ(sasl.BuildDigestResponse("bob", "pw", nullptr, out), 0);
    const std::string message = Decode(out);
    EXPECT_NE(message.find(c.realmInResponse), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - 14), ",charset=utf-8");
    EXPECT_EQ(message.find("authzid"), std::string::npos);
  }
}

TEST(SaslAuthenticator, NonceCountAndResponseAuth) {
  const std::string challenge = Base64("realm=\"r\",nonce=\"n\",qop=\"auth\",algorithm=md5-sess");
  SaslAuthenticator sasl;
  EXPECT_EQ(sasl.ParseDigestChallenge(""), 0);
  EXPECT_EQ(sasl.ParseDigestChallenge(nullptr), 0);
  EXPECT_EQ(sasl.Step, 1) << "an empty challenge changes nothing";
  sasl.SetDigestUri("imap/h");
  ASSERT_EQ(sasl.ParseDigestChallenge(challenge.c_str()), 0);
  ByteString first, second;
  sasl.BuildDigestResponse("bob", "pw", nullptr, first);
  sasl.BuildDigestResponse("bob", "pw", nullptr, second);
  auto a = curl_peer::Params(Decode(first));
  auto b = curl_peer::Params(Decode(second));
  EXPECT_EQ(a["nc"], "00000001");
  EXPECT_EQ(b["nc"], "00000002");
  EXPECT_EQ(a["cnonce"], b["cnonce"]);
  EXPECT_EQ(a["digest-uri"], "imap/h");

  EXPECT_NE(sasl.ParseDigestChallenge(Base64("rspauth=0123456789abcdef0123456789abcdef").c_str()), 0);
  EXPECT_EQ(sasl.Step, 2) << "a different rspauth leaves the step";
  EXPECT_NE(sasl.ParseDigestChallenge(Base64("rspauth=").c_str()), 0);
  EXPECT_EQ(sasl.Step, 2);
}

TEST(SaslAuthenticator, ValuesAreQuotedSafely) {
  SaslAuthenticator sasl;
  sasl.SetDigestUri("imap/h");
  sasl.ParseDigestChallenge(Base64("realm=\"r\",nonce=\"n\",qop=\"auth\",algorithm=md5-sess").c_str());
  ByteString out;
  ASSERT_EQ(sasl.BuildDigestResponse("a\"b\\c", "pw", nullptr, out), 0);
  EXPECT_EQ(Decode(out).rfind("username=\"a\\\"b\\\\c\",realm=\"r\"", 0), 0u) << Decode(out);
  ByteString refused;
  refused.Assign("kept");
  EXPECT_NE(sasl.BuildDigestResponse("bob\r\nx", "pw", nullptr, refused), 0);
  EXPECT_EQ(Str(refused), "kept");
}

TEST(SaslAuthenticator, PlainAndXoauth2Messages) {
  struct Plain {
    const char* user;
    const char* password;
    const char* authzid;
    std::string message;
  };
  const Plain plains[] = {
      {"alice", "pw", "admin", std::string("admin\0alice\0pw", 14)},
      {"", "pw", "admin", std::string("admin\0\0pw", 9)},
      {"alice", "pw", nullptr, std::string("\0alice\0pw", 9)},
  };
  for (const Plain& p : plains) {
    ByteString out;
    out.Assign("old");
    EXPECT_EQ(SaslAuthenticator::BuildPlain(p.user, p.password, p.authzid, out), 0);
    EXPECT_EQ(Decode(out), p.message);
  }
  struct Xoauth2 {
    const char* token;
    std::string message;
  };
  const Xoauth2 tokens[] = {
      {"ya29.tok", "user=u@example.org\1auth=Bearer ya29.tok\1\1"},
      {"Bearer ya29.tok", "user=u@example.org\1auth=Bearer ya29.tok\1\1"},
      {"x Bearer y", "user=u@example.org\1auth=x Bearer y\1\1"},
  };
  for (const Xoauth2& x : tokens) {
    ByteString out;
    EXPECT_EQ(SaslAuthenticator::BuildXoauth2("u@example.org", x.token, out), 0);
    EXPECT_EQ(Decode(out), x.message) << x.token;
  }
}

TEST(SaslAuthenticator, CramMd5AgainstHmac) {
  const std::string challenge = "<1896.697170952@postoffice.example.net>";
  std::string want;
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "import sys, hmac, hashlib\n"
      "c = open(sys.argv[1], 'rb').read()\n"
      "print('tim ' + hmac.new(b'tanstaaftanstaaf', c, hashlib.md5).hexdigest())\n",
      challenge, &want));
  want.erase(want.find_last_not_of("\n") + 1);
  SaslCramMd5 response;
  EXPECT_EQ(response.Respond(Base64(challenge).c_str(), "tim", "tanstaaftanstaaf"), 0);
  EXPECT_EQ(Decode(response), want);
  EXPECT_EQ(want.size(), 4u + 32u);
}

}  // namespace
}  // namespace velquor
