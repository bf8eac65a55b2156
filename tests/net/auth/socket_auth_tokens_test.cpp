// The socket level's token operations: NTLM tokens as Base64 in both steps
// (our authenticate message read back by impacket), curl --ntlm answering a
// loopback server's challenge, Kerberos answers told apart, and the
// security-context steps that answer 306 until a token provider registers.
#include <gtest/gtest.h>

#include <string>

#include "curl_peer.h"
#include "net/auth/ntlm_responses.h"
#include "net/auth/security_context.h"
#include "net/socket_component_base.h"
#include "ntlm_test_messages.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

// Checks the tokens that the socket level makes for NTLM, Kerberos and GSSAPI, mostly through an
// Engine that adds nothing to its base. An empty server token asks for the first message and a
// Base64 one for the answer to it, and the helpers below convert between raw bytes and that Base64
// form. NTLM results are judged by independent programs, impacket and curl, while the
// security-context steps go to a fake provider that records its request. That provider is
// registered outside the engine, so the test using it has to unregister it.
class Engine : public SocketComponentBase {};

std::string Base64(const std::string& bytes) {
  ByteString s;
  s.AppendBase64(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0);
  return Str(s);
}

std::string Decode(const std::string& text) {
  ByteString s;
  s.Assign(text.c_str());
  s.DecodeBase64(0, 0, 0);
  return Str(s);
}

constexpr const char* kImpacketReader = R"PY(
import sys
from impacket import ntlm
m = ntlm.NTLMAuthChallengeResponse()
m.fromString(open(sys.argv[1], 'rb').read())
print(m['domain_name'].decode('utf-16-le'), m['user_name'].decode('utf-16-le'), len(m['lanman']), len(m['ntlm']), hex(m['flags']))
)PY";

TEST(SocketAuthTokens, NtlmTokensInBothSteps) {
  Engine e;
  e.Ntlm()->SetCredentials("NTLM", "EXAMPLE\\alice", "pw");
  ByteString out;
  out.Assign("stale");
  ASSERT_EQ(e.BuildNtlmToken(out, "NTLM", "web.example.org", ""), 0);
  EXPECT_EQ(Str(out), "TlRMTVNTUAABAAAAB5IIogcABwAoAAAAAAAAAAAAAAAAAAAAAAAAD0VYQU1QTEU=");

  ntlm_test::Challenge c;
  c.flags = 0x00800205;
  c.targetName = ntlm_test::Utf16("SERVER");
  c.targetInfo = ntlm_test::AvPair(2, ntlm_test::Utf16("EXAMPLE")) + ntlm_test::AvPair(0, "");
  ASSERT_EQ(e.BuildNtlmToken(out, "Negotiate", "web.example.org", Base64(ntlm_test::Build(c)).c_str()), 0);
  EXPECT_EQ(Str(out).find_first_of("\r\n"), std::string::npos);
  const std::string type3 = Decode(Str(out));
  // The length is given because the literal holds NUL bytes: 7 letters, a NUL and the four
  // little-endian bytes of message type 3 make 12.
  EXPECT_EQ(type3.substr(0, 12), std::string("NTLMSSP\0\3\0\0\0", 12));

  std::string read;
  if (!testing_oracle::RunSystemPython(kImpacketReader, type3, &read)) GTEST_SKIP() << "python3-impacket missing";
  // The response is 70 bytes: 16 of proof, 28 for the fixed head of the NTLMv2 blob, 18 for the
  // domain pair (a 4-byte header and 7 UTF-16 units) and 8 for the end pair with the bytes after
  // it.
  EXPECT_EQ(read, "EXAMPLE alice 0 " + std::to_string(16 + 28 + 18 + 8) + " 0xa2888205\n");
}

// The two calls differ on failure: MakeNtlmToken leaves the output as it was, BuildNtlmToken
// clears it. The first input is cut inside the message type, the second before the signature's
// closing NUL.
TEST(SocketAuthTokens, FailuresKeepTheOutputAndSetTheText) {
  Engine e;
  ByteString out;
  out.Assign("kept");
  EXPECT_EQ(e.MakeNtlmToken(out, "NTLM", "h", Base64(std::string("NTLMSSP\0\1", 9)).c_str()), -1);
  EXPECT_EQ(Str(out), "kept");
  EXPECT_EQ(Str(e.lastErrorText), "Could not process server's NTLM authentication token: invalid message type.");
  EXPECT_EQ(e.BuildNtlmToken(out, "NTLM", "h", Base64("NTLMSSP").c_str()), 1080);
  EXPECT_EQ(Str(out), "") << "BuildNtlmToken has emptied it";
}

TEST(SocketAuthTokens, IsKerberosToken) {
  const std::string oid("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02", 9);
  struct Case {
    std::string bytes;
    bool kerberos;
  };
  // The OID counts only with something before it: it is found at offset 4 and at offset 1, but not
  // at offset 0, with or without a byte after it, nor when cut to 8 bytes.
  const Case cases[] = {
      {"\x60\x0b\x06\x09" + oid, true},
      {"\x06" + oid, true},
      {oid, false},
      {oid + "\x01", false},
      {"\x60" + oid.substr(0, 8), false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SocketComponentBase::IsKerberosToken(Base64(c.bytes).c_str()), c.kerberos) << test_util::SpacedHex(c.bytes.data(), static_cast<int>(c.bytes.size()));
  EXPECT_FALSE(SocketComponentBase::IsKerberosToken(nullptr));
}

// Joins the fields of the last request with "|" so that one comparison checks them all. The token
// is copied by its length, which keeps NUL bytes. On failure it sets the error text and leaves out
// untouched.
class FakeProvider : public SecurityTokenProvider {
 public:
  int Step(const SecurityTokenRequest& r, ByteString& out, ByteString& errorText) override {
    seen = std::string(r.scheme) + "|" + r.server + "|" + std::to_string(r.step) + "|" +
           std::string(reinterpret_cast<const char*>(r.token), static_cast<size_t>(r.tokenLength)) + "|" +
           std::to_string(r.flags);
    credentials = std::string(r.user) + "|" + r.domain + "|" + r.password + "|" + r.spn;
    if (fail) return errorText.Assign("no ticket"), 1;
    return out.Assign("token-bytes");
  }
  std::string seen;
  std::string credentials;
  bool fail = false;
};

TEST(SocketAuthTokens, SecurityContextStepsWithoutAndWithAProvider) {
  Engine e;
  ByteString out;
  out.Assign("kept");
  EXPECT_EQ(e.MakeSaslGssapiToken(out, Base64("wrapped").c_str(), "alice"), 306);
  EXPECT_EQ(Str(out), "kept");
  EXPECT_EQ(Str(e.lastErrorText), "This functionality is not currently available.");
  EXPECT_EQ(e.BuildNtlmToken(out, "Kerberos", "web.example.org", ""), 306);
  int flags = -1;
  EXPECT_EQ(e.UnwrapSecurityToken(out, "", 0, flags), 306);

  FakeProvider provider;
  RegisterSecurityTokenProvider(&provider);
  EXPECT_EQ(e.BuildNtlmToken(out, "Kerberos", "web.example.org", ""), 0);
  EXPECT_EQ(Decode(Str(out)), "token-bytes");
  EXPECT_EQ(provider.seen, "Kerberos|web.example.org|0||0");
  e.Ntlm()->SetCredentials("Kerberos", "CORP\\alice", "pw");
  e.KerberosSPN.Assign("HTTP/web.example.org");
  EXPECT_EQ(e.BuildNtlmToken(out, "Kerberos", "web.example.org", ""), 0);
  EXPECT_EQ(provider.credentials, "alice|CORP|pw|HTTP/web.example.org") << "the engine's credentials and SPN";
  EXPECT_EQ(e.MakeSaslGssapiToken(out, Base64("layer").c_str(), "alice"), 0);
  // 21 counts the NULs too: 10 characters up to the token, 4 bytes of answer, 5 of "alice" and 2
  // of "|0".
  EXPECT_EQ(provider.seen, std::string("GSSAPI||1|\1\0\0\0alice|0", 21)) << "the answer: no layer, size 0, authzid";
  provider.fail = true;
  out.Assign("kept");
  EXPECT_EQ(e.MakeNtlmToken(out, "Kerberos", "h", ""), 1);
  EXPECT_EQ(Str(out), "kept");
  EXPECT_EQ(Str(e.lastErrorText), "no ticket");
  // The provider is a local, so its pointer must not stay registered for later tests. The checks
  // above are EXPECTs, so a failed one still reaches this line.
  RegisterSecurityTokenProvider(nullptr);
}

// curl runs NTLM against the loopback server: its negotiate and authenticate
// messages go through our trace, and its NTLMv2 proof matches ours over the
// blob it sent.
TEST(SocketAuthTokens, CurlNtlmExchange) {
  if (!curl_peer::HaveCurl()) GTEST_SKIP() << "curl missing";
  ntlm_test::Challenge c;
  c.flags = 0x00890205 | 0x02000000;
  c.targetName = ntlm_test::Utf16("EXAMPLE");
  c.targetInfo = ntlm_test::AvPair(2, ntlm_test::Utf16("EXAMPLE")) + ntlm_test::AvPair(1, ntlm_test::Utf16("WEB")) +
                 ntlm_test::AvPair(0, "");
  const std::string challenge = ntlm_test::Build(c);
  int verified = 0;
  std::string traces;
  const int rc = curl_peer::Run(
      {"--silent", "--max-time", "8", "--ntlm", "--user", "EXAMPLE\\alice:w0nder", "http://127.0.0.1:PORT/"},
      [&](const std::string& request) {
        const std::string auth = curl_peer::Header(request, "Authorization");
        if (auth.rfind("NTLM ", 0) != 0) return curl_peer::Response(401, "WWW-Authenticate: NTLM\r\n");
        const std::string token = Decode(auth.substr(5));
        NtlmAuthenticator reader;
        reader.TraceSecrets = true;
        ByteString bytes, trace;
        bytes.Assign(token.data(), static_cast<int>(token.size()));
        EXPECT_EQ(reader.DumpToken(bytes, trace), 0);
        traces += Str(trace);
        // Bytes 8 to 11 hold the message type. Type 1 gets the challenge; another type falls
        // through and is checked as the authenticate message, whose NT response is described at
        // offset 20.
        if (ntlm_test::Le(token, 8, 4) == 1)
          return curl_peer::Response(401, "WWW-Authenticate: NTLM " + Base64(challenge) + "\r\n");
        const std::string nt = ntlm_test::Field(token, 20);
        EXPECT_GT(nt.size(), 16u);
        ByteString password, user, domain, blob, proof;
        password.Assign("w0nder");
        user.Assign("alice");
        domain.Assign("EXAMPLE");
        // The blob holds values curl chose itself, so the proof can be recomputed only over these
        // exact bytes, together with the server challenge sent above.
        blob.Assign(nt.data() + 16, static_cast<int>(nt.size() - 16));
        uint8_t ntHash[16], v2Hash[16];
        ntlm::NtHash(password, ntHash);
        ntlm::NtlmV2Hash(ntHash, user, domain, v2Hash);
        ntlm::V2Proof(v2Hash, reinterpret_cast<const uint8_t*>(c.serverChallenge.data()), blob, proof);
        EXPECT_EQ(Str(proof).substr(0, 16), nt.substr(0, 16));
        ++verified;
        return curl_peer::Response(200, "");
      });
  EXPECT_EQ(rc, 0);
  // Without this count the proof check could pass by never running, since it sits in a callback
  // that only an authenticate message takes to its end.
  EXPECT_EQ(verified, 1);
  SCOPED_TRACE(traces);
  EXPECT_NE(traces.find("\tNTLM Message Type: Negotiate\r\n"), std::string::npos);
  EXPECT_NE(traces.find("\tNTLM Message Type: Authenticate\r\n"), std::string::npos);
  EXPECT_NE(traces.find("\tUser: alice\r\n"), std::string::npos);
  EXPECT_NE(traces.find("\tDomain Name: EXAMPLE\r\n"), std::string::npos);
}

}  // namespace
}  // namespace velquor
