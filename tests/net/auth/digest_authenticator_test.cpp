// HTTP Digest: the worked example of RFC 2617, responses against Python's
// hashlib over the fields we write, the qop, nc, MD5-sess and auth-int
// rules, escaping, and curl --digest answering challenges of a loopback
// server whose responses we recompute.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "curl_peer.h"
#include "net/auth/digest_authenticator.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

std::string Build(DigestAuthenticator& d, bool algorithm = false) {
  ByteString out;
  EXPECT_EQ(d.BuildAuthorization(out, algorithm), 0) << Str(d.ErrorText);
  return Str(out);
}

DigestAuthenticator Prepared(const char* challenge, const char* body = nullptr) {
  DigestAuthenticator d;
  d.ParseChallenge(challenge);
  d.SetCredentials("Mufasa", 6, "Circle Of Life", 14);
  d.SetRequest("GET", "/dir/index.html", body, body != nullptr ? static_cast<int>(strlen(body)) : 0);
  return d;
}

TEST(DigestAuthenticator, Rfc2617Example) {
  DigestAuthenticator d = Prepared(
      "realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  EXPECT_EQ(Str(d.Qop), "auth");
  EXPECT_EQ(d.Cnonce.Length(), 8);
  d.Cnonce.Assign("0a4f113b");
  EXPECT_EQ(Build(d),
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
            "uri=\"/dir/index.html\", qop=\"auth\", nc=00000001, cnonce=\"0a4f113b\", "
            "response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
}

// Python computes the request digest from the fields of each header we wrote.
constexpr const char* kOracle = R"PY(
import sys, hashlib
H = lambda s: hashlib.md5(s).hexdigest()
for line in open(sys.argv[1], 'rb').read().split(b'\n'):
    if not line: continue
    user, realm, pw, method, uri, nonce, nc, cnonce, qop, alg, body = line.split(b'\t')
    a1 = user + b':' + realm + b':' + pw
    if alg.lower() == b'md5-sess': a1 = H(a1).encode() + b':' + nonce + b':' + cnonce
    a2 = method + b':' + uri + (b':' + H(body).encode() if qop == b'auth-int' else b'')
    mid = nonce + b':' + (nc + b':' + cnonce + b':' + qop + b':' if qop else b'')
    print(H(H(a1).encode() + b':' + mid + H(a2).encode()))
)PY";

TEST(DigestAuthenticator, ChallengeVariantsAgainstHashlib) {
  struct Case {
    const char* name;
    const char* challenge;
    const char* body;
    const char* qop;  // chosen
    const char* algorithm;
    bool hasOpaque;
  };
  const Case cases[] = {
      {"auth listed first", "realm=\"r\", qop=\"auth,auth-int\", nonce=\"n1\"", nullptr, "auth", "md5", false},
      {"auth-int listed first", "realm=\"r\", qop=\"auth-int,auth\", nonce=\"n1\"", "x=1", "auth-int", "md5", false},
      {"auth-int with an empty body", "realm=\"r\", qop=\"auth-int\", nonce=\"n1\"", nullptr, "auth-int", "md5", false},
      {"no qop", "realm=\"r\", nonce=\"n2\", opaque=\"o\"", nullptr, "", "md5", true},
      {"the first whole token that is a qop", "realm=\"r\", qop=\"authx, auth-conf,auth-int\", nonce=\"n3\"", nullptr,
       "auth-int", "md5", false},
      {"MD5-sess", "realm=\"r\", qop=\"auth\", nonce=\"n4\", algorithm=MD5-sess", nullptr, "auth", "MD5-sess", false},
      {"names in any case, unquoted values end at a comma",
       "Realm=\"Mixed Case\", NONCE=AbC,QOP=auth, ALGORITHM=MD5", nullptr, "auth", "MD5", false},
      {"the second's published form",  // RFC 7616's MD5 example challenge
       "realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
       "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
       nullptr, "auth", "MD5", true},
  };
  std::string input;
  std::vector<std::string> ours;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DigestAuthenticator d = Prepared(c.challenge, c.body);
    EXPECT_EQ(Str(d.Qop), c.qop);
    EXPECT_EQ(Str(d.Algorithm), c.algorithm);
    const std::string header = Build(d, true);
    auto p = curl_peer::Params(header.substr(7));
    EXPECT_EQ(p.count("opaque") != 0, c.hasOpaque);
    EXPECT_EQ(p["algorithm"], c.algorithm);
    EXPECT_EQ(p.count("nc") != 0, *c.qop != '\0');
    EXPECT_EQ(p.count("cnonce") != 0, *c.qop != '\0');
    input += p["username"] + "\t" + p["realm"] + "\tCircle Of Life\tGET\t" + p["uri"] + "\t" + p["nonce"] + "\t" +
             p["nc"] + "\t" + p["cnonce"] + "\t" + p["qop"] + "\t" + c.algorithm + "\t" + (c.body ? c.body : "") + "\n";
    ours.push_back(p["response"]);
  }
  std::string text;
  ASSERT_TRUE(testing_oracle::RunSystemPython(kOracle, input, &text));
  std::istringstream lines(text);
  for (size_t i = 0; i < ours.size(); ++i) {
    std::string want;
    lines >> want;
    EXPECT_EQ(ours[i], want) << cases[i].name;
  }
}

TEST(DigestAuthenticator, NonceCountGrowsUntilTheNextChallenge) {
  DigestAuthenticator d = Prepared("realm=\"r\", qop=\"auth\", nonce=\"n\"");
  auto first = curl_peer::Params(Build(d).substr(7));
  auto second = curl_peer::Params(Build(d).substr(7));
  EXPECT_EQ(first["nc"], "00000001");
  EXPECT_EQ(second["nc"], "00000002");
  EXPECT_EQ(first["cnonce"], second["cnonce"]);
  EXPECT_NE(first["response"], second["response"]);
  d.ParseChallenge("realm=\"r\", qop=\"auth\", nonce=\"m\"");
  auto third = curl_peer::Params(Build(d).substr(7));
  EXPECT_EQ(third["nc"], "00000001");
  EXPECT_EQ(third["cnonce"].size(), 8u);
}

TEST(DigestAuthenticator, Refusals) {
  struct Case {
    const char* name;
    const char* challenge;
    const char* user;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"no nonce", "realm=\"r\"", "u", 0, ""},
      {"no user", "realm=\"r\", nonce=\"n\"", "", 0, ""},
      {"qop without auth", "realm=\"r\", nonce=\"n\", qop=\"xyz\"", "u", 1,
       "Digest authentication error: unknown qop value."},
      {"qop with auth inside a longer token", "realm=\"r\", nonce=\"n\", qop=\"authx\"", "u", 1,
       "Digest authentication error: unknown qop value."},
      {"qop auth-conf, which HTTP does not know", "realm=\"r\", nonce=\"n\", qop=\"auth-conf\"", "u", 1,
       "Digest authentication error: unknown qop value."},
      {"unknown algorithm with a qop", "realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256", "u", 1,
       "Digest authentication error: unsupported algorithm."},
      {"unknown algorithm", "realm=\"r\", nonce=\"n\", algorithm=SHA-256", "u", 1,
       "Digest authentication error: unsupported algorithm."},
      {"line break in a value", "realm=\"r\", nonce=\"n\"", "u\r\nX-Injected: 1", 1,
       "Digest authentication error: a value holds a line break."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DigestAuthenticator d;
    d.ParseChallenge(c.challenge);
    d.SetCredentials(c.user, static_cast<int>(strlen(c.user)), "pw", 2);
    ByteString out;
    out.Assign("unchanged");
    EXPECT_EQ(d.BuildAuthorization(out, false), c.code);
    EXPECT_EQ(Str(d.ErrorText), c.text);
    // No challenge: out as it was; a refusal: nothing half written, nothing counted.
    EXPECT_EQ(Str(out), c.code == 0 ? "unchanged" : "");
    EXPECT_EQ(d.NonceCount, 0u);
  }
}

TEST(DigestAuthenticator, ReadsChallengesAsTheyAreWritten) {
  struct Case {
    const char* challenge;
    const char* realm;
    const char* nonce;
    const char* qop;
  };
  const Case cases[] = {
      {"realm=\"a\\\"b\", nonce=\"n\"", "a\"b", "n", ""},
      {"realm=\"a\\\\b\", nonce=\"n\"", "a\\b", "n", ""},
      {"realm = \"r\" , nonce= \"n\"\t,qop =auth", "r", "n", "auth"},
      {"realm=\"r, with = signs\", nonce=n", "r, with = signs", "n", ""},
      {"realm=r  , nonce=n  ", "r", "n", ""},
      {"stale, realm=\"r\",, nonce=\"n\"", "r", "n", ""},
      {"realm=\"r\", qop=\" auth-int , auth \", nonce=\"n", "r", "n", "auth-int"},  // no closing quote: to the end
  };
  for (const Case& c : cases) {
    DigestAuthenticator d;
    EXPECT_EQ(d.ParseChallenge(c.challenge), 0);
    EXPECT_EQ(Str(d.Realm), c.realm) << c.challenge;
    EXPECT_EQ(Str(d.Nonce), c.nonce) << c.challenge;
    EXPECT_EQ(Str(d.Qop), c.qop) << c.challenge;
  }
}

TEST(DigestAuthenticator, QuotedValuesAreEscapedAndParsingIsBounded) {
  DigestAuthenticator d;
  d.ParseChallenge("realm=\"a\\\\b\", nonce=\"n");
  EXPECT_EQ(Str(d.Realm), "a\\b");
  d.SetCredentials("say \"hi\"", 8, "pw", 2);
  auto header = Build(d);
  EXPECT_NE(header.find("username=\"say \\\"hi\\\"\", realm=\"a\\\\b\""), std::string::npos) << header;
  EXPECT_EQ(curl_peer::Params(header.substr(7))["username"], "say \"hi\"");

  for (const char* odd : {"", "   ", "nonce", "=", "nonce=", "realm=\"", ",,,,", "qop"}) {
    DigestAuthenticator e;
    EXPECT_EQ(e.ParseChallenge(odd), 0) << odd;
    EXPECT_TRUE(e.Nonce.IsEmpty()) << odd;
  }
}

// curl answers the loopback server's challenge; we recompute its response
// from the same fields and the password. curl reads an escaped quote and a
// qop list as we do (white space around "=" it does not take).
TEST(DigestAuthenticator, AgreesWithCurl) {
  if (!curl_peer::HaveCurl()) GTEST_SKIP() << "curl missing";
  struct Case {
    const char* challenge;
  };
  const Case cases[] = {
      {"realm=\"loopback\", qop=\"auth\", nonce=\"5f2a9c\", opaque=\"op4\""},
      {"realm=\"loopback\", nonce=\"77e1\""},
      {"realm=\"loopback\", qop=\"auth\", algorithm=MD5-sess, nonce=\"a1b2c3\""},
      {"realm=\"loop\\\"back\", qop=\"auth\", nonce=\"e5c\""},
      {"realm=\"loopback\", qop=\"authx, auth\", nonce=\"b7\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.challenge);
    int checked = 0;
    const int rc = curl_peer::Run(
        {"--silent", "--max-time", "8", "--digest", "--user", "alice:w0nder land", "http://127.0.0.1:PORT/res?x=1"},
        [&](const std::string& request) {
          const std::string auth = curl_peer::Header(request, "Authorization");
          if (auth.rfind("Digest ", 0) != 0)
            return curl_peer::Response(401, "WWW-Authenticate: Digest " + std::string(c.challenge) + "\r\n");
          auto p = curl_peer::Params(auth.substr(7));
          DigestAuthenticator d;
          d.ParseChallenge(c.challenge);
          d.SetCredentials("alice", 5, "w0nder land", 11);
          d.SetRequest("GET", p["uri"].c_str(), nullptr, 0);
          if (!d.Qop.IsEmpty()) {
            d.Cnonce.Assign(p["cnonce"].c_str());
            d.NonceCount = static_cast<uint32_t>(std::stoul(p["nc"], nullptr, 16)) - 1;
          }
          auto ours = curl_peer::Params(Build(d).substr(7));
          EXPECT_EQ(p["uri"], "/res?x=1");
          EXPECT_EQ(ours["response"], p["response"]);
          ++checked;
          return curl_peer::Response(200, "");
        });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(checked, 1);
  }
}

}  // namespace
}  // namespace velquor
