// The OAuth engine: its settings, the masking of its log lines, the signed
// JWT assertions (checked by openssl and python3-jwt), the payload of JWT
// access tokens, and every token request against the mock authorization
// server of peers/oauth_mock_peer.py, which logs what it gets.
#include <gtest/gtest.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "crypto/provider/crypto_provider.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/file_handle.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "tool_oracle.h"
#include "velquor.h"
#include "web/oauth/oauth_client_engine.h"
#include "web/oauth/oauth_test_fixture.h"

namespace velquor {
namespace {

using oauth_test::Base64UrlDecode;
using oauth_test::Config;
using oauth_test::FixedClock;
using oauth_test::OAuthJwt;
using oauth_test::OAuthTokenEndpoint;
using oauth_test::Request;
using oauth_test::Split;
using testing_oracle::RunSystemPython;
using testing_oracle::RunWithFile;


// ---- Settings ------------------------------------------------------------------------------

TEST(OAuthSettings, SetAndQueryRules) {
  // One engine serves the whole table, so the rows build on each other and their order counts:
  // "MAC" is set first, the unknown type "JWT" is then accepted with code 0 but changes nothing,
  // and the query still answers "MAC".
  OAuthClientEngine e;
  struct Case {
    const char* set;  // null: query only
    const char* query;
    const char* answer;
  } cases[] = {
      {"ReUseWebServer=yes", "ReUseWebServer", "1"},
      {"ReUseWebServer=no", "ReUseWebServer", "0"},
      {"EncodeBearerToken=yes", "EncodeBearerToken", "True"},
      {"IncludeEmptyRedirectURI=0", "IncludeEmptyRedirectURI", "False"},
      {"AuthorizationTokenType=MAC", "AuthorizationTokenType", "MAC"},
      {"AuthorizationTokenType=JWT", "AuthorizationTokenType", "MAC"},
      {"AuthorizationTokenType=bearer", "AuthorizationTokenType", "Bearer"},
      {"PKCEChallengeEncoding=2", "CodeChallengeMethod", "2"},
      {"JWTPayload=anything", "JWTPayload", ""},
      {"JWTSignatureAlgorithm=rsa-sha256", "JWTSignatureAlgorithm", "RSA-SHA256"},
      {"JWTSignatureAlgorithm=ES256", "JWTSignatureAlgorithm", "ES256"},
      {"PasswordGrantUsername=u", "Username", "u"},
      {"PollingInterval=0x10", "PollingInterval", "16"},
      {"FormVarCount=2", "FormVarCount", "2"},
      {"FormVarName[1]=a b", "FormVarName[1]", "a b"},
      {"FormVarName[5]=x", "FormVarName[5]", ""},
      {"Office365Resource=r", "Office365Resource", "r"},
      {nullptr, "WebServerHost", "localhost"},
      {nullptr, "JWTValidityTime", "3600"},
      {nullptr, "AccessTokenExp", "1000"},
      {nullptr, "TokenInfoFieldCount", "0"},
  };
  // A text with "=" assigns and a bare name queries. Values can come back in another form than
  // they went in: "yes" reads as "1" or "True" depending on the setting, and "0x10" is taken as
  // hexadecimal and reads as "16".
  for (const Case& c : cases) {
    // Starts at a value that is not success, so a Config call that left the code unwritten would
    // fail the check for 0 below.
    int code = -1;
    if (c.set != nullptr) {
      Config(e, c.set, &code);
      EXPECT_EQ(code, 0) << c.set;
    }
    EXPECT_EQ(Config(e, c.query), c.answer) << c.query;
  }
  // PKCEChallengeEncoding was the name assigned in the table and CodeChallengeMethod the name
  // queried; the field shows that both reach the same value.
  EXPECT_EQ(e.CodeChallengeMethod, 2);
  // The query-only names that pass an assignment on end in the base's refusal.
  for (const char* name : {"DeviceUserCode=x", "AccessTokenExp=5", "Microsoft365AdminConsentTenant=t"}) {
    // Here the start value is 0, the reverse of the table above, because a refusal has to write
    // something else.
    int code = 0;
    Config(e, name, &code);
    EXPECT_NE(code, 0) << name;
    EXPECT_STREQ(e.lastErrorText.CStr(), "Unknown config setting.") << name;
  }
  // FormVarName needs an index in brackets. Without one the name is known but cannot be applied,
  // which gives its own code instead of the "Unknown config setting." refusal.
  int code = 0;
  Config(e, "FormVarName=x", &code);
  EXPECT_EQ(code, 432);
  // An empty AuthorizationURL makes it derived again.
  Config(e, "AuthorizationURL=https://a/b");
  // The flag records whose URL is in AuthorizationURL: 0 after the host has set one, 1 when the
  // engine may build it itself.
  EXPECT_EQ(e.AuthorizationUrlIsDerived, 0);
  Config(e, "AuthorizationURL=");
  EXPECT_EQ(e.AuthorizationUrlIsDerived, 1);
}

// A page text set through Config replaces the host's finished page that would otherwise hide it. A
// success text clears the success page alone, while the license URL belongs to both pages and
// clears both.
TEST(OAuthSettings, PageTextsDropTheirPages) {
  OAuthClientEngine e;
  e.SuccessResponsePage.Assign("s");
  e.FailureResponsePage.Assign("f");
  Config(e, "ResponseSuccessHeading=Done");
  EXPECT_TRUE(e.SuccessResponsePage.IsEmpty());
  EXPECT_STREQ(e.FailureResponsePage.CStr(), "f");
  // The heading above has already emptied this page. It is filled again so that the check after
  // the license URL proves a new clearing and not the old one.
  e.SuccessResponsePage.Assign("s");
  Config(e, "ResponseLicenseURL=https://l");
  EXPECT_TRUE(e.SuccessResponsePage.IsEmpty());
  EXPECT_TRUE(e.FailureResponsePage.IsEmpty());
}

TEST(OAuthParams, ListRules) {
  OAuthClientEngine e;
  // The list is still empty, so even index 0 is out of range. The engine's own code is 169; the
  // exported interface reports the same text with 432, as the component test near the end shows.
  EXPECT_EQ(e.CheckParamIndex(0), 169);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid param index (out of range).");
  e.AddParam("scope", "y");
  // Names are compared without regard to case, so this second call overwrites the value "y" of
  // "scope" with "x" instead of adding an entry. The count stays 1.
  e.AddParam("Scope", "x");
  ASSERT_EQ(e.ParamCount(), 1);
  EXPECT_STREQ(e.GetParamValue(0), "x");
  EXPECT_STREQ(e.GetParam("SCOPE"), "x");
  // Growing the list from 1 to 3 appends entries with empty names that count as request
  // parameters, ready for the host to fill by index.
  e.SetParamCount(3);
  EXPECT_EQ(e.ParamCount(), 3);
  EXPECT_EQ(e.IsRequestParam(2), 1);
  EXPECT_STREQ(e.GetParamName(2), "");
  // A request parameter with an empty value is not added, so the count remains at the 3 set above.
  e.AddRequestParam("empty", "");
  EXPECT_EQ(e.ParamCount(), 3);
}

// ---- Log masking --------------------------------------------------------------------------

TEST(OAuthLogMasking, SecretsOfEveryKind) {
  // The type decides which masking rules apply, not the look of the line: "password=pw" is masked
  // in a RequestBody and left alone in ResponseHeaders. In a ResponseBody the secret's value is
  // masked wherever it recurs, so member "x" with the same "T1" is hidden as well.
  struct Case {
    const char* type;
    const char* line;
    const char* masked;
  } cases[] = {
      {"RequestBody", "grant_type=refresh_token&refresh_token=R1&client_secret=S2",
       "grant_type=refresh_token&refresh_token=******&client_secret=******"},
      // A final line feed goes with the value.
      {"RequestBody", "password=pw\n", "password=******"},
      // Every field of a name, not only the first.
      {"RequestBody", "client_secret=A&x=1&client_secret=B", "client_secret=******&x=1&client_secret=******"},
      {"RequestBody", "code=C0DE&code_verifier=V3R&grant_type=authorization_code",
       "code=******&code_verifier=******&grant_type=authorization_code"},
      {"RequestBody", "assertion=AA.BB.CC&client_assertion=DD.EE.FF&device_code=DC",
       "assertion=******&client_assertion=******&device_code=******"},
      {"RequestHeaders", "POST /t HTTP/1.1\r\nAuthorization: Basic dTpw\r\nHost: h\r\n",
       "POST /t HTTP/1.1\r\nAuthorization: Basic ******\r\nHost: h\r\n"},
      {"ResponseBody", "{\"access_token\":\"T1\",\"x\":\"T1\",\"expires_in\":5,\"id_token\":\"I2\"}",
       "{\"access_token\":\"******\",\"x\":\"******\",\"expires_in\":5,\"id_token\":\"******\"}"},
      // A number after the colon: the next quoted text is masked.
      {"ResponseBody", "{\"access_token\":5,\"n\":\"v\"}", "{\"access_token\":5,\"******\":\"v\"}"},
      {"ResponseHeaders", "password=pw", "password=pw"},
  };
  for (const Case& c : cases) {
    // MaskLogText rewrites the string it is given, so each row works on a fresh copy of its line.
    ByteString line;
    line.Assign(c.line);
    ASSERT_EQ(OAuthClientEngine::MaskLogText(line, c.type), 0);
    EXPECT_STREQ(line.CStr(), c.masked) << c.line;
  }
}

// ---- JWT -----------------------------------------------------------------------------------

TEST_F(OAuthJwt, HeaderAndClaimsExact) {
  // The fixture's clock stands at 5000000000, more than 32 bits can hold (4294967296 and up do not
  // fit), so a time cut to 32 bits would show here. The default validity of 3600 seconds gives exp
  // 5000003600.
  std::vector<std::string> parts = Split(Build());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Base64UrlDecode(parts[0]), R"({"typ":"JWT","alg":"RS256"})");
  EXPECT_EQ(Base64UrlDecode(parts[1]), R"({"iat":5000000000,"exp":5000003600})");
  // JWTs use Base64url without padding. A 256-byte signature takes 342 characters and would end in
  // "==" if padding were written.
  EXPECT_EQ(parts[2].find('='), std::string::npos);

  e_.JWTIssuer.Assign("svc@x");
  e_.JWTAudience.Assign("https://t/token");
  e_.JWTSubject.Assign("me");
  // The slash, the quotes and the tab each need their JSON escape in the claim. The comparison is
  // on the exact text, so the escaped form of "/" and the order of the claims are both fixed by
  // it.
  e_.AuthorizationScope.Assign("a/b \"c\"\t");
  // A validity of 0 is used as it is and does not fall back to 3600: exp becomes equal to iat.
  e_.JWTValidityTime = 0;
  parts = Split(Build());
  EXPECT_EQ(Base64UrlDecode(parts[1]),
            R"({"iss":"svc@x","scope":"a\/b \"c\"\t","aud":"https:\/\/t\/token","iat":5000000000,)"
            R"("exp":5000000000,"sub":"me"})");

  // The client assertion: iss and sub default to the client, x5t the SHA-1
  // thumbprint of the certificate.
  e_.JWTIssuer.Clear();
  // The issuer and the subject set earlier have to go, since an explicit value would win over the
  // defaults taken from ClientId.
  e_.JWTSubject.Clear();
  e_.ClientId.Assign("client-1");
  e_.JWTServiceProvider = 1;
  parts = Split(Build());
  const std::string header = Base64UrlDecode(parts[0]);
  // The search text is 7 characters long, so the value starts at x5t + 7 and runs to the next
  // quote.
  const size_t x5t = header.find("\"x5t\":\"");
  ASSERT_NE(x5t, std::string::npos) << header;
  const std::string thumb = header.substr(x5t + 7, header.find('"', x5t + 7) - x5t - 7);
  // A SHA-1 digest has 20 bytes, that is 160 bits; at 6 bits a character this makes 27 characters
  // without padding.
  EXPECT_EQ(thumb.size(), 27u);
  std::string fingerprint;
  ASSERT_TRUE(RunWithFile("openssl x509 -noout -fingerprint -sha1 -in", folder_.Read("rsa.crt"), &fingerprint));
  std::string hex;
  // openssl prints a label, "=", and the digest as hex pairs with colons. The label has to be cut
  // off first, because letters of "Fingerprint" such as "F" and "e" would pass as hex digits. The
  // digit filter then drops the colons and the line feed.
  for (char c : fingerprint.substr(fingerprint.find('=') + 1)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  ByteString raw;
  raw.AppendHexDecoded(hex.c_str());
  // Compared with an explicit length, as a digest is binary and may hold zero bytes that would end
  // a C string early.
  EXPECT_EQ(Base64UrlDecode(thumb), std::string(raw.Data(), raw.Length()));
  EXPECT_NE(Base64UrlDecode(parts[1]).find(R"("iss":"client-1")"), std::string::npos);
  EXPECT_NE(Base64UrlDecode(parts[1]).find(R"("sub":"client-1")"), std::string::npos);
}

TEST_F(OAuthJwt, SignatureCheckedByOpensslAndPyJwt) {
  // jwt.decode below judges the token's times by the real clock. The fixture's 5000000000 lies in
  // the year 2128, so the fixed clock is taken off before the token is built.
  e_.clock = nullptr;
  e_.JWTIssuer.Assign("svc@x");
  const std::string token = Build();
  const std::vector<std::string> parts = Split(token);
  ASSERT_EQ(parts.size(), 3u);
  // The signature covers the two encoded parts with the dot between them, exactly as they stand in
  // the token, and not the decoded JSON.
  const std::string input = parts[0] + "." + parts[1];
  const std::string signature = Base64UrlDecode(parts[2]);
  // An RSA signature is as long as the key's modulus: 256 bytes for a 2048-bit key.
  EXPECT_EQ(signature.size(), 256u);
  FileHandle::WriteWholeFile(folder_.File("input").c_str(), input.data(), static_cast<int>(input.size()));
  FileHandle::WriteWholeFile(folder_.File("sig").c_str(), signature.data(), static_cast<int>(signature.size()));
  const std::string verify = "openssl dgst -sha256 -verify " + folder_.File("rsa.pub") + " -signature " +
                             folder_.File("sig") + " " + folder_.File("input") + " >/dev/null 2>&1";
  // openssl dgst -verify exits with 0 when the signature matches, so the exit status is the whole
  // result and the output can be discarded.
  EXPECT_EQ(std::system(verify.c_str()), 0);
  // PKCS#1 v1.5 is deterministic: openssl's own signature of the same input
  // with the same key is the same bytes.
  const std::string sign = "openssl dgst -sha256 -sign " + folder_.File("rsa.key") + " -out " +
                           folder_.File("sig2") + " " + folder_.File("input");
  ASSERT_EQ(std::system(sign.c_str()), 0);
  EXPECT_EQ(folder_.Read("sig2"), signature);

  std::string out;
  // The script reads the token from the file named by its first argument. The algorithm list is
  // given explicitly, which makes the decode fail for a token whose header names something other
  // than RS256.
  const std::string script = "import jwt,sys\n"
                             "print(jwt.decode(open(sys.argv[1]).read(), open('" + folder_.File("rsa.pub") +
                             "').read(), algorithms=['RS256'])['iss'])\n";
  ASSERT_TRUE(RunSystemPython(script, token, &out)) << out;
  EXPECT_EQ(out, "svc@x\n");
}

TEST_F(OAuthJwt, RefusalsAndTheirTexts) {
  int code = 0;
  // Config accepts ES256 as a setting, as the settings table shows; the refusal comes when an
  // assertion is built.
  Config(e_, "JWTSignatureAlgorithm=ES256");
  const std::string token = Build(&code);
  EXPECT_EQ(code, 814);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "Invalid JWT signature algorithm.");
  // The header is written up to the point of the refusal, so the output holds a header without
  // "alg". A caller must go by the return code and not by whether the token is empty.
  EXPECT_EQ(Base64UrlDecode(Split(token)[0]), R"({"typ":"JWT"})");

  Config(e_, "JWTSignatureAlgorithm=RSA-SHA256");
  // The algorithm is valid again, but the key is an elliptic-curve one. That is found at signing,
  // hence a different code and a text that names the missing RSA certificate.
  UseKey(folder_.Read("key.pem") + folder_.Read("cert.pem"));  // the folder's P-256 key
  Build(&code);
  EXPECT_EQ(code, 202);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "The JWT signature operation failed: RSA certificate is required");

  // Text that is no key at all fails while the key is read. The exact message is left open; that
  // there is a code and a text is what counts.
  UseKey("not a key");
  Build(&code);
  EXPECT_NE(code, 0);
  EXPECT_FALSE(e_.lastErrorText.IsEmpty());
}

TEST_F(OAuthJwt, ServiceAccountKeyFileAndText) {
  std::string key = folder_.Read("rsa.key");
  std::string escaped;
  // A JSON string may not hold a raw line feed, so each one in the PEM text becomes the two
  // characters "\" and "n". Parsing has to turn them back, which the comparison of JWTCertStore
  // with the key checks.
  for (char c : key) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  const std::string json = "{\"type\":\"service_account\",\"private_key\":\"" + escaped +
                           "\",\"client_email\":\"svc@p.example\",\"client_id\":\"123\","
                           "\"token_uri\":\"https://o.example/token\"}";
  FileHandle::WriteWholeFile(folder_.File("sa.json").c_str(), json.data(), static_cast<int>(json.size()));
  // The setting takes either the path of a key file or the JSON text itself, and both must leave
  // the engine in the same state.
  for (const std::string& value : {folder_.File("sa.json"), json}) {
    OAuthClientEngine e;
    // The JSON names no authorization address, so this URL has to survive. The old store password
    // on the next line must not: it belonged to another key and is cleared.
    e.ServerAuthURL.Assign("https://kept");
    e.JWTCertStorePassword.Assign("old");
    int code = -1;
    Config(e, "JWTJSONKey=" + value, &code);
    ASSERT_EQ(code, 0) << e.lastErrorText.CStr();
    EXPECT_EQ(e.JWTCertStoreType, 7);
    EXPECT_STREQ(e.JWTCertSubject.CStr(), "*");
    EXPECT_STREQ(e.JWTCertStorePassword.CStr(), "");
    EXPECT_STREQ(e.JWTIssuer.CStr(), "svc@p.example");
    EXPECT_STREQ(e.ClientId.CStr(), "123");
    EXPECT_STREQ(e.ServerTokenURL.CStr(), "https://o.example/token");
    EXPECT_STREQ(e.JWTAudience.CStr(), "https://o.example/token");
    EXPECT_STREQ(e.ServerAuthURL.CStr(), "https://kept");
    EXPECT_EQ(e.JWTCertStore.CStr(), key);
    // Building an assertion straight away shows that the imported key works without further
    // settings.
    ByteString token;
    EXPECT_EQ(e.BuildJwtAssertion(token), 0) << e.lastErrorText.CStr();
  }
  OAuthClientEngine e;
  int code = 0;
  // The value starts like JSON text but does not parse, so it is refused with a code.
  Config(e, "JWTJSONKey={not json", &code);
  EXPECT_NE(code, 0);
}

TEST(OAuthJwtPayload, DecodedWhenTheTokenIsAJwt) {
  OAuthClientEngine e;
  struct Case {
    const char* token;
    const char* payload;  // null: unchanged
  } cases[] = {
      {"h.eyJhIjoiPz8-In0.s", "{\"a\":\"?\?>\"}"},  // "-" of the URL-safe alphabet, length 4k+2
      {"h.eyJhIjoxfQ.s", "{\"a\":1}"},
      {"two.pieces", nullptr},
      {"a.b.c.d.e", nullptr},
      {"h.e+J9.s", nullptr},
  };
  for (const Case& c : cases) {
    // A marker, so that a row with a null payload can prove that the property was left alone and
    // not merely emptied.
    e.JWTPayload.Assign("before");
    e.AccessToken.Assign(c.token);
    // An opaque access token is normal in OAuth, so a token that does not look like a JWT returns
    // 0. Two or five pieces, or a "+" that is not in the URL-safe alphabet, count as such.
    EXPECT_EQ(e.DecodeAccessTokenPayload(), 0) << c.token;
    EXPECT_STREQ(e.JWTPayload.CStr(), c.payload != nullptr ? c.payload : "before") << c.token;
  }
  e.AccessToken.Assign("h.eyJhIjp7ImIiOiJjIn19.s");
  ASSERT_EQ(e.DecodeAccessTokenPayload(), 0);
  // After decoding, the payload can be walked by path under "/json"; the child queries are
  // relative to the element selected here.
  Config(e, "JWTXPath=/json/a");
  EXPECT_EQ(Config(e, "JWTXChildCount"), "1");
  EXPECT_EQ(Config(e, "JWTXChildName[0]"), "b");
  EXPECT_EQ(Config(e, "JWTXElement"), "a");
  e.AccessToken.Assign("h.bm90IGpzb24.s");  // "not json"
  // Three well-formed pieces make this a JWT candidate, so a payload that is not JSON is an error,
  // unlike the opaque tokens above.
  EXPECT_NE(e.DecodeAccessTokenPayload(), 0);
}

// ---- Token requests against the mock server -------------------------------------------------

TEST_F(OAuthTokenEndpoint, EveryRequestBody) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and therefore convert to plain function pointers. They get the
    // fixture's engine as an argument instead.
    void (*prepare)(OAuthClientEngine&);
    int (*run)(OAuthClientEngine&);
    const char* body;
  } cases[] = {
      {"code grant",
       [](OAuthClientEngine& e) {
         // A blank must go out as %20 and a literal "+" as %2B. Form decoders read "+" as a blank,
         // so an unencoded one in the secret would reach the server as another secret.
         e.AuthorizationCode.Assign("a b");
         e.ReturnURL.Assign("a/b:c");
         e.ClientSecret.Assign("s+1");
       },
       [](OAuthClientEngine& e) { return e.RequestToken(0); },
       "code=a%20b&redirect_uri=a%2Fb%3Ac&client_id=cid&client_secret=s%2B1&grant_type=authorization_code"},
      {"empty redirect included", [](OAuthClientEngine& e) { e.AuthorizationCode.Assign("c"); },
       [](OAuthClientEngine& e) { return e.RequestToken(0); },
       "code=c&redirect_uri=&client_id=cid&grant_type=authorization_code"},
      {"empty redirect left out",
       [](OAuthClientEngine& e) {
         e.AuthorizationCode.Assign("c");
         e.IncludeEmptyRedirectURI = 0;
       },
       [](OAuthClientEngine& e) { return e.RequestToken(0); }, "code=c&client_id=cid&grant_type=authorization_code"},
      {"PKCE verifier",
       [](OAuthClientEngine& e) {
         e.AuthorizationCode.Assign("c");
         e.IncludeEmptyRedirectURI = 0;
         e.CodeChallengeMethod = 2;
         e.PKCEVerifier.Assign("v-1");
       },
       [](OAuthClientEngine& e) { return e.RequestToken(0); },
       "code=c&client_id=cid&code_verifier=v-1&grant_type=authorization_code"},
      {"refresh sends no verifier",
       [](OAuthClientEngine& e) {
         e.RefreshToken.Assign("r 1");
         // The method and verifier are set as they would be left after a code grant; the refresh
         // body must still come without code_verifier.
         e.CodeChallengeMethod = 2;
         e.PKCEVerifier.Assign("v-1");
       },
       [](OAuthClientEngine& e) { return e.RequestToken(1); }, "refresh_token=r%201&client_id=cid&grant_type=refresh_token"},
      {"grant_type form variable and a name with a blank",
       [](OAuthClientEngine& e) {
         e.AuthorizationCode.Assign("c");
         e.IncludeEmptyRedirectURI = 0;
         // The count has to be set before the entries, as an index beyond it stores nothing.
         Config(e, "FormVarCount=3");
         // A variable named exactly "grant_type" replaces the default value and does not add a
         // second field. "Grant_Type" differs in case, so it is an extra field, here with an empty
         // value. Values are encoded, names go as given: "a b=x%20y".
         Config(e, "FormVarName[0]=grant_type");
         Config(e, "FormVarValue[0]=custom");
         Config(e, "FormVarName[1]=a b");
         Config(e, "FormVarValue[1]=x y");
         Config(e, "FormVarName[2]=Grant_Type");
       },
       [](OAuthClientEngine& e) { return e.RequestToken(0); },
       "code=c&client_id=cid&grant_type=custom&a b=x%20y&Grant_Type="},
      {"password grant: the owner's password, the client apart",
       [](OAuthClientEngine& e) {
         e.Username.Assign("u");
         // The owner's password and the client's secret are separate values, and each must land in
         // its own field of the body.
         Config(e, "PasswordGrantPassword=owner pw");
         e.ClientSecret.Assign("pw");
       },
       [](OAuthClientEngine& e) { return e.RequestPasswordToken(); },
       "username=u&password=owner%20pw&grant_type=password&client_id=cid&client_secret=pw"},
      {"client credentials after a grant_type variable",
       [](OAuthClientEngine& e) {
         // The variable carries the same grant type that the method sends itself, and the body
         // must hold it once. ClientId is set too but stays out, because IncludeClientCredsInBody
         // is 0 in this row.
         Config(e, "FormVarCount=1");
         Config(e, "FormVarName[0]=grant_type");
         Config(e, "FormVarValue[0]=client_credentials");
       },
       [](OAuthClientEngine& e) { return e.RequestClientCredentialsToken(); }, "grant_type=client_credentials"},
      {"client credentials in the body",
       [](OAuthClientEngine& e) {
         e.AuthorizationScope.Assign("s1 s2");
         e.ClientSecret.Assign("sec");
         e.IncludeClientCredsInBody = 1;
       },
       [](OAuthClientEngine& e) { return e.RequestClientCredentialsToken(); },
       "grant_type=client_credentials&scope=s1%20s2&client_id=cid&client_secret=sec"},
  };
  for (const Case& c : cases) {
    // The rows share the fixture's engine. Besides the reset, the switches, login and client
    // values that rows change are set back by hand, so that no row depends on the one before it.
    e_.ResetComponent();
    e_.IncludeEmptyRedirectURI = 1;
    e_.IncludeClientCredsInBody = 0;
    e_.Username.Clear();
    e_.ClientSecret.Clear();
    e_.ClientId.Assign("cid");
    e_.ServerTokenURL.Assign(Url("/token").c_str());
    c.prepare(e_);
    EXPECT_EQ(c.run(e_), 0) << c.name << ": " << e_.lastErrorText.CStr();
    // The body is compared as the server logged it, so field order and encoding are checked as
    // they were sent.
    EXPECT_EQ(Last().body, c.body) << c.name;
  }
  // No login is left behind for later requests.
  EXPECT_TRUE(e_.User.IsEmpty());
}

TEST_F(OAuthTokenEndpoint, BasicHeaderOfAuthMethodOneIsClearedAfterwards) {
  e_.ClientId.Assign("cid");
  e_.ClientSecret.Assign("sec");
  e_.AuthMethod = 1;
  e_.AuthorizationCode.Assign("c");
  e_.IncludeEmptyRedirectURI = 0;
  e_.ServerTokenURL.Assign(Url("/token").c_str());
  ASSERT_EQ(e_.RequestToken(0), 0) << e_.lastErrorText.CStr();
  Request r = Last();
  // With the client in the Basic header, client_id and client_secret must not be repeated in the
  // body.
  EXPECT_EQ(r.body, "code=c&grant_type=authorization_code");
  EXPECT_EQ(r.Header("Authorization"), "Basic Y2lkOnNlYw==");  // base64 of cid:sec
  EXPECT_TRUE(e_.User.IsEmpty());
  EXPECT_TRUE(e_.Password.IsEmpty());
  // Id and secret are form-encoded before Base64 (RFC 6749 section 2.3.1),
  // in every grant that sends them in the header; the password grant sends
  // the owner's password in the body.
  e_.ClientId.Assign("id:with%colon");
  e_.ClientSecret.Assign("s/c");
  e_.Username.Assign("owner");
  Config(e_, "PasswordGrantPassword=pw:1");
  // Grant 0 is the code grant, 1 the password grant and 2 the client credentials grant; each must
  // send the same header.
  for (int grant = 0; grant < 3; ++grant) {
    const int rc = grant == 0   ? e_.RequestToken(0)
                   : grant == 1 ? e_.RequestPasswordToken()
                                : e_.RequestClientCredentialsToken();
    ASSERT_EQ(rc, 0) << grant << ": " << e_.lastErrorText.CStr();
    r = Last();
    const std::string header = r.Header("Authorization");
    ASSERT_EQ(header.rfind("Basic ", 0), 0u) << grant;
    // The encoding keeps the id's own colon as %3A, so the first ":" after Base64 decoding is the
    // separator and the server can split there.
    EXPECT_EQ(Base64UrlDecode(header.substr(6)), "id%3Awith%25colon:s%2Fc") << grant;
  }
  // The client credentials request was the last one, so one step back in the log is the password
  // grant.
  EXPECT_EQ(Last(1).body, "username=owner&password=pw%3A1&grant_type=password");
  // A later request carries no Basic header.
  e_.TokenInfoURL.Assign(Url("/tokeninfo").c_str());
  e_.AccessToken.Assign("good");
  EXPECT_EQ(e_.ValidateToken(), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(Last().Header("Authorization"), "");
}

TEST_F(OAuthTokenEndpoint, AnswersAndTheirTexts) {
  e_.ClientId.Assign("cid");
  e_.RefreshToken.Assign("r");
  e_.ServerTokenURL.Assign(Url("/token").c_str());
  ASSERT_EQ(e_.RequestToken(1), 0);
  EXPECT_EQ(e_.AccessTokenExp, 3599);
  EXPECT_EQ(e_.AuthorizationTokenType, 0);
  // The server rotates refresh tokens: the one in the answer replaces the "r" that was sent, and
  // the next refresh has to use it.
  EXPECT_STREQ(e_.RefreshToken.CStr(), "refresh-2");
  EXPECT_STREQ(e_.GetParam("id_token"), "id-3");
  EXPECT_NE(std::string(e_.JWTPayload.CStr()).find("\"grant\": \"refresh_token\""), std::string::npos)
      << e_.JWTPayload.CStr();

  struct Case {
    const char* path;
    int grantType;
    int code;
    const char* text;
  } cases[] = {
      {"/token/error", 0, 811, "Error: invalid_grant, description: bad"},
      {"/token/error", 4, 811, "Error: invalid_grant, description: bad"},
      {"/token/form", 0, 811, "Unexpected response: access_token=x&token_type=bearer"},
      // An RFC 6749 section 5.2 answer keeps the HTTP code and says why.
      {"/token/400", 0, 151,
       "HTTP protocol error. 400 Bad Request. Error: invalid_client, description: unknown client"},
  };
  for (const Case& c : cases) {
    // GrantType differs in two rows with the same path to show that an error answer is reported
    // the same way for either value.
    e_.GrantType = c.grantType;
    e_.ServerTokenURL.Assign(Url(c.path).c_str());
    EXPECT_EQ(e_.RequestToken(1), c.code) << c.path;
    if (c.text != nullptr) {
      EXPECT_STREQ(e_.lastErrorText.CStr(), c.text) << c.path;
    }
  }
  // The error answer's members stay readable.
  EXPECT_STREQ(e_.GetResponseParam("error"), "invalid_client");

  e_.GrantType = 0;
  // A stored access or refresh token would be used before the code. Both are cleared so that
  // GetAuthorization redeems the code at this endpoint.
  e_.AccessToken.Clear();
  e_.RefreshToken.Clear();
  e_.ServerTokenURL.Assign(Url("/token/mac").c_str());
  e_.AuthorizationCode.Assign("c");
  const char* value = "";
  EXPECT_EQ(e_.GetAuthorization(value), 806);
}

// Token answers that are no JSON object with a string access_token, or whose
// expires_in is no count of seconds, are refused and change nothing.
TEST_F(OAuthTokenEndpoint, MalformedAnswersAreRefused) {
  struct Case {
    const char* answer;
    const char* text;  // the start of the error text
  } cases[] = {
      {R"({"access_token":"abc", this is not json)", "Unexpected response: "},
      {R"({"access_token":"abc","token_type":"bearer")", "Unexpected response: "},
      {R"({"access_token":"abc"} trailing)", "Unexpected response: "},
      {"null", "Unexpected response: "},
      {R"({"access_token":null})", "The token answer's access_token is not a string."},
      {R"({"access_token":42})", "The token answer's access_token is not a string."},
      {R"({"access_token":""})", "The token answer's access_token is not a string."},
      {R"({"access_token":"ab\u0000cd"})", "The token answer's access_token is not a string."},
      {R"({"access_token":"abc","expires_in":99999999999999999999})", "The token answer's expires_in is not"},
      {R"({"access_token":"abc","expires_in":2147483648})", "The token answer's expires_in is not"},
      {R"({"access_token":"abc","expires_in":-5})", "The token answer's expires_in is not"},
      {R"({"access_token":"abc","expires_in":"12x"})", "The token answer's expires_in is not"},
      {R"({"access_token":"abc","expires_in":1.5})", "The token answer's expires_in is not"},
  };
  e_.ClientId.Assign("cid");
  e_.ServerTokenURL.Assign(Url("/token/echo").c_str());
  // The wanted answer travels as the form variable "answer", which the echo endpoint sends back as
  // its response. That way the table can hold arbitrary answers without a server path for each.
  Config(e_, "FormVarCount=1");
  Config(e_, "FormVarName[0]=answer");
  for (const Case& c : cases) {
    e_.AccessToken.Clear();
    // 1000 is a marker: a refused answer must leave it in place, even where access_token was fine
    // and expires_in alone was at fault. The refresh token is what makes GetAuthorization send a
    // request.
    e_.AccessTokenExp = 1000;
    e_.RefreshToken.Assign("r");
    Config(e_, std::string("FormVarValue[0]=") + c.answer);
    const char* value = "";
    EXPECT_EQ(e_.GetAuthorization(value), 811) << c.answer;
    // rfind with start 0 can match at the beginning alone, so this is a prefix test; the rest of
    // the text may quote the answer.
    EXPECT_EQ(std::string(e_.lastErrorText.CStr()).rfind(c.text, 0), 0u) << c.answer << ": " << e_.lastErrorText.CStr();
    EXPECT_TRUE(e_.AccessToken.IsEmpty()) << c.answer;
    EXPECT_EQ(e_.AccessTokenExp, 1000) << c.answer;
  }
  // The largest count of seconds, as a number or a string, is taken.
  for (const char* answer : {R"({"access_token":"abc","expires_in":2147483647})",
                             R"({"access_token":"abc","expires_in":"2147483647"})"}) {
    // Without this the token taken in the first round would satisfy GetAuthorization and the
    // second answer would not be requested. 2147483647 is the largest 32-bit signed value; the
    // refused 2147483648 above is one more.
    e_.AccessToken.Clear();
    e_.RefreshToken.Assign("r");
    Config(e_, std::string("FormVarValue[0]=") + answer);
    const char* value = "";
    ASSERT_EQ(e_.GetAuthorization(value), 0) << answer << ": " << e_.lastErrorText.CStr();
    EXPECT_STREQ(value, "Bearer abc");
    EXPECT_EQ(e_.AccessTokenExp, 2147483647);
  }
}

// A token answer of 200,000 members is read in one pass over them.
TEST_F(OAuthTokenEndpoint, WideAnswerInLinearTime) {
  constexpr int kMembers = 200000;
  e_.ClientId.Assign("cid");
  e_.RefreshToken.Assign("r");
  e_.ServerTokenURL.Assign(Url("/token/wide?n=" + std::to_string(kMembers)).c_str());
  // The time includes the server's work and the transfer as well as the parsing.
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  // The helper returns the memory growth, so the request's result leaves the lambda through rc.
  // The ratio test below is skipped under AddressSanitizer, whose own bookkeeping adds to resident
  // memory.
  const long growth = test_util::PeakResidentGrowthKib([&] { rc = e_.RequestToken(1); });
  ASSERT_EQ(rc, 0) << e_.lastErrorText.CStr();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_STREQ(e_.AccessToken.CStr(), "wide");
  EXPECT_EQ(e_.AccessTokenExp, 60);
  // The numbered members and three others, 200003 in all. Reading "m199999", the highest number,
  // shows that the list was not cut short.
  EXPECT_EQ(e_.ParamCount(), kMembers + 3);
  EXPECT_STREQ(e_.GetResponseParam("expires_in"), "60");
  EXPECT_STREQ(e_.GetParam("m199999"), "v199999");
  std::printf("token answer of %d members (%d bytes): %.3f s, peak growth %ld KiB (%.1f times the answer)\n", kMembers,
              e_.TransferredData.Length(), seconds, growth, growth * 1024.0 / e_.TransferredData.Length());
  // Quadratic reading took minutes; linear takes well under a second
  // (a few under the sanitizers).
  EXPECT_LT(seconds, 20.0);
#if !defined(__SANITIZE_ADDRESS__)
  // The tree's records outweigh members this short (oauth.h).
  EXPECT_LT(growth * 1024.0 / e_.TransferredData.Length(), 12.0);
#endif
}

TEST_F(OAuthTokenEndpoint, SignedAssertionsAcceptedByTheServer) {
  UseKey(folder_.Read("rsa.key") + folder_.Read("rsa.crt"));
  e_.ClientProfile = kProfileJwt;
  e_.JWTIssuer.Assign("svc@x");
  e_.ServerTokenURL.Assign(Url("/jwt").c_str());
  const char* value = "";
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(std::string(value).rfind("Bearer ", 0), 0u);
  // The server puts the issuer it read from the assertion into the token it returns, which the
  // engine then decodes into JWTPayload.
  EXPECT_NE(std::string(e_.JWTPayload.CStr()).find("jwt:svc@x"), std::string::npos);
  EXPECT_EQ(Last().body.rfind("assertion=", 0), 0u);
  EXPECT_NE(Last().body.find("&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer"), std::string::npos);

  // The client assertion of a client without a secret (private_key_jwt).
  e_.ClientProfile = kProfileApplication;
  e_.JWTServiceProvider = 1;
  e_.ClientId.Assign("client-1");
  // With no issuer set, iss falls back to ClientId, which is why the server's token names
  // "client-1" below.
  e_.JWTIssuer.Clear();
  e_.JWTAudience.Assign(Url("/jwt").c_str());
  e_.AuthorizationCode.Assign("c");
  e_.AccessToken.Clear();
  ASSERT_EQ(e_.RequestToken(0), 0) << e_.lastErrorText.CStr();
  EXPECT_NE(std::string(e_.JWTPayload.CStr()).find("jwt:client-1"), std::string::npos) << e_.JWTPayload.CStr();
  EXPECT_NE(Last().body.find("&client_assertion_type=urn%3Aietf%3Aparams%3Aoauth%3Aclient-assertion-type%3Ajwt-bearer"
                             "&client_assertion="),
            std::string::npos);

  // An assertion that cannot be built is returned, and nothing is sent.
  const size_t before = Requests().size();
  UseKey("no key");
  EXPECT_NE(e_.RequestToken(0), 0);
  EXPECT_EQ(Requests().size(), before);
}

TEST_F(OAuthTokenEndpoint, DeviceFlowPollsThroughSlowDown) {
  e_.ClientProfile = kProfileDevice;
  e_.ClientId.Assign("cid");
  e_.ServerAuthURL.Assign(Url("/device").c_str());
  e_.ServerTokenURL.Assign(Url("/devicetoken").c_str());
  const char* value = "";
  // The device flow needs two calls. The first fetches the codes and stops with 809, so that the
  // host can show the user code and the address; the second polls for the token.
  EXPECT_EQ(e_.GetAuthorization(value), 809);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "DeviceUserCode must be set before calling this method.");
  EXPECT_STREQ(e_.AuthorizationURL.CStr(), "http://127.0.0.1/verify");
  EXPECT_EQ(Config(e_, "DeviceUserCode"), "UC-1");
  EXPECT_STREQ(e_.AuthorizationCode.CStr(), "dc1");
  EXPECT_EQ(e_.PollingInterval, 1);
  // pending, slow_down (the interval grows by 5 s), then the token.
  e_.PollingInterval = 0;
  // With the interval at 0 the first polls need no wait, and the 5 seconds added by slow_down give
  // exactly 5. The log then holds four requests: the device request and the three polls.
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(e_.PollingInterval, 5);
  EXPECT_EQ(Requests().size(), 4u);
  // RFC 8628 section 3.4's grant type and device_code by default.
  EXPECT_EQ(Last().body, "device_code=dc1&client_id=cid&grant_type=urn:ietf:params:oauth:grant-type:device_code");
  // A grant type the host sets goes as set (the draft's with code=).
  e_.AccessToken.Clear();
  // Both tokens from the first round are dropped so that the call polls again with the device code
  // still held in AuthorizationCode.
  e_.RefreshToken.Clear();
  e_.PollingInterval = 0;
  Config(e_, "DeviceGrantType=http://oauth.net/grant_type/device/1.0");
  ASSERT_EQ(e_.GetAuthorization(value), 0) << e_.lastErrorText.CStr();
  // The grant type also picks the name of the code field: "code" for this value, "device_code" for
  // the default one.
  EXPECT_EQ(Last().body, "code=dc1&client_id=cid&grant_type=http://oauth.net/grant_type/device/1.0");

  // A device code that runs out while the server still waits.
  e_.AccessToken.Clear();
  e_.ServerTokenURL.Assign(Url("/devicetoken/never").c_str());
  e_.PollingInterval = 1;
  // Before a token arrives this field holds the life of the device code. With 2 seconds of life
  // and a 1-second interval, polling ends soon and returns the server's last error.
  e_.AccessTokenExp = 2;
  EXPECT_EQ(e_.PollDeviceToken(), 811);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "Error: authorization_pending");
}

TEST_F(OAuthTokenEndpoint, ValidateToken) {
  e_.TokenInfoURL.Assign(Url("/tokeninfo").c_str());
  e_.AccessToken.Assign("good");
  ASSERT_EQ(e_.ValidateToken(), 0) << e_.lastErrorText.CStr();
  EXPECT_EQ(Config(e_, "TokenInfoFieldCount"), "2");
  EXPECT_EQ(Config(e_, "TokenInfoFieldName[0]"), "audience");
  EXPECT_EQ(Config(e_, "TokenInfoFieldName[1]"), "expires_in");
  // The token is encoded; a URL with a query goes on with "&".
  e_.TokenInfoURL.Assign(Url("/tokeninfo?x=1").c_str());
  // Each of these characters would break the query if sent raw: "&" would end the value, and "#"
  // would start a fragment and cut it off.
  e_.AccessToken.Assign("a&b=#");
  EXPECT_EQ(e_.ValidateToken(), 151);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "invalid_token");
  EXPECT_EQ(Last().target, "/tokeninfo?x=1&access_token=a%26b%3D%23");
  // The fields are filled from a refusal as well, replacing "audience" and "expires_in" of the
  // successful answer, so the host can read the reason.
  EXPECT_EQ(Config(e_, "TokenInfoFieldName[0]"), "error");
  EXPECT_EQ(Config(e_, "TokenInfoFieldValue[0]"), "invalid_token");
  // An answer that is not JSON cannot give fields; the body itself becomes part of the error text.
  e_.TokenInfoURL.Assign(Url("/tokeninfo/html").c_str());
  EXPECT_EQ(e_.ValidateToken(), 811);
  EXPECT_STREQ(e_.lastErrorText.CStr(), "Unexpected response: <html><body>no</body></html>");
}

// ---- Through the exported interface ----------------------------------------------------------

TEST(OAuthComponent, PropertyRulesAndGetAuthorization) {
  void* o = Velquor_OAuth_Create(nullptr, nullptr, 0);
  ASSERT_NE(o, nullptr);
  // Integer properties are passed in the pointer argument itself, not through an address.
  // GrantType ignores the out-of-range 9 and stays 0, while ClientProfile accepts the same number.
  Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_GRANTTYPE, 0, reinterpret_cast<void*>(9), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(Velquor_OAuth_Get(o, VELQUOR_OAUTH_PROP_GRANTTYPE, 0, nullptr, nullptr)), 0);
  Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_CLIENTPROFILE, 0, reinterpret_cast<void*>(9), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(Velquor_OAuth_Get(o, VELQUOR_OAUTH_PROP_CLIENTPROFILE, 0, nullptr, nullptr)), 9);
  // Profile 9 runs no step: without a token 801, with one the Bearer value.
  void* args[2] = {nullptr, nullptr};
  int lens[2] = {0, 0};
  // The result goes into the slot after the inputs: args[0] for a method without inputs, args[1]
  // for Config with its one input.
  EXPECT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, args, lens, nullptr), 801);
  EXPECT_EQ(args[0], nullptr) << "a failed grant gives no header value";
  Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_ACCESSTOKEN, 0, const_cast<char*>("a/b+c="), 0);
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, args, lens, nullptr), 0);
  EXPECT_STREQ(static_cast<const char*>(args[0]), "Bearer a%2Fb%2Bc%3D");
  // args[0] still points to the last result and is reused here as the input; the next call without
  // inputs overwrites it again.
  args[0] = const_cast<char*>("EncodeBearerToken=false");
  Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_CONFIG, 1, args, lens, nullptr);
  ASSERT_EQ(Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, args, lens, nullptr), 0);
  EXPECT_STREQ(static_cast<const char*>(args[0]), "Bearer a/b+c=");
  // UsePKCE and the setting share one value.
  Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_USEPKCE, 0, reinterpret_cast<void*>(1), 0);
  args[0] = const_cast<char*>("CodeChallengeMethod");
  Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_CONFIG, 1, args, lens, nullptr);
  // UsePKCE is a yes or no, the setting a method number: turning it on with 1 selects method 2.
  EXPECT_STREQ(static_cast<const char*>(args[1]), "2");
  // A parameter index outside the list.
  EXPECT_STREQ(static_cast<const char*>(Velquor_OAuth_Get(o, VELQUOR_OAUTH_PROP_PARAMNAME, 0, nullptr, nullptr)), "");
  EXPECT_EQ(Velquor_OAuth_GetLastErrorCode(o), 432);
  EXPECT_STREQ(Velquor_OAuth_GetLastError(o), "Invalid param index (out of range).");
  EXPECT_EQ(Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_PARAMVALUE, 0, const_cast<char*>("v"), 0), 432);
  EXPECT_STREQ(Velquor_OAuth_GetLastError(o), "Invalid param index (out of range).");
  // AccessTokenExp can be read but not set through the interface, and the attempt returns -1.
  EXPECT_EQ(Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_ACCESSTOKENEXP, 0, nullptr, 0), -1);
  Velquor_OAuth_Destroy(o);
}

TEST(OAuthAuthorizationUrl, OrderEncodingStateAndPkce) {
  OAuthClientEngine e;
  e.ClientId.Assign("c 1");
  // The server address already has a query, so the engine must go on with "&" and not add a second
  // "?".
  e.ServerAuthURL.Assign("https://as.example/auth?x=1");
  e.ReturnURL.Assign("http://localhost:5/");
  e.AuthorizationScope.Assign("a b");
  ByteString url;
  ASSERT_EQ(e.GetAuthorizationURL(url), 0);
  const std::string first = url.CStr();
  const std::string expected = "https://as.example/auth?x=1&client_id=c%201&response_type=code&redirect_uri=http%3A%2F%2F"
                               "localhost%3A5%2F&scope=a%20b&state=";
  EXPECT_EQ(first.substr(0, expected.size()), expected);
  // 16 bytes are 128 bits, which take 22 characters at 6 bits each without padding.
  EXPECT_EQ(first.size() - expected.size(), 22u);  // 16 random bytes
  // The state is random, so the check is against the value the engine keeps to compare with the
  // one that comes back.
  EXPECT_EQ(first.substr(expected.size()), e.ExpectedState.CStr());
  // A second call sends this call's scope and a fresh challenge.
  e.AuthorizationScope.Assign("z");
  e.CodeChallengeMethod = 2;
  ASSERT_EQ(e.GetAuthorizationURL(url), 0);
  const std::string second = url.CStr();
  EXPECT_NE(second.find("&scope=z&"), std::string::npos) << second;
  EXPECT_EQ(second.find("scope=a"), std::string::npos) << second;
  // 32 random bytes give 43 Base64url characters, the shortest verifier that RFC 7636 allows.
  EXPECT_EQ(e.PKCEVerifier.Length(), 43);
  EXPECT_NE(second.find("&code_challenge_method=S256&state="), std::string::npos) << second;
  // The host's own state is sent as it is.
  e.AddParam("state", "mine");
  ASSERT_EQ(e.GetAuthorizationURL(url), 0);
  EXPECT_STREQ(e.ExpectedState.CStr(), "mine");
  // The first and the last match are at the same place, so the host's state replaces the generated
  // one and is not sent beside it.
  EXPECT_EQ(std::string(url.CStr()).find("state=mine"), std::string(url.CStr()).rfind("state="));
}

}  // namespace
}  // namespace velquor
