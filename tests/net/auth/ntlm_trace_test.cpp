// The token trace: NTLM, SPNEGO and Kerberos dumps, the raw-data lines, and
// what the trace keeps out (the password, and unless asked, the responses).
#include <gtest/gtest.h>

#include <string>

#include "net/auth/ntlm_authenticator.h"
#include "ntlm_test_messages.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

std::string Dump(const std::string& token, bool secrets = false) {
  NtlmAuthenticator a;
  a.TraceSecrets = secrets;
  ByteString in;
  in.Assign(token.data(), static_cast<int>(token.size()));
  ByteString out;
  EXPECT_EQ(a.DumpToken(in, out), 0);
  return test_util::Str(out);
}

std::string Range(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(first + i);
  return s;
}

TEST(NtlmTrace, Dumps) {
  ntlm_test::Challenge versionOnly;
  versionOnly.flags = 0x02000201;
  ntlm_test::Challenge named;
  named.flags = 0x00800205;
  named.targetName = ntlm_test::Utf16("SERVER");
  const std::string stamp("\x00\x80\x3e\xd5\x00\xb1\x9d\x01", 8);
  named.targetInfo = ntlm_test::AvPair(2, ntlm_test::Utf16("DOM")) + ntlm_test::AvPair(7, stamp) +
                     ntlm_test::AvPair(0, "");
  named.version = false;
  const std::string namedBytes = ntlm_test::Build(named);
  ByteString namedBase64;
  namedBase64.AppendBase64(namedBytes.data(), static_cast<int>(namedBytes.size()), 1, 64, 0);
  const std::string versionBytes = ntlm_test::Build(versionOnly);
  ByteString versionBase64;
  versionBase64.AppendBase64(versionBytes.data(), static_cast<int>(versionBytes.size()), 1, 64, 0);

  struct Case {
    const char* name;
    std::string token;
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", "Token is empty.\r\n"},
      {"negotiate", std::string("NTLMSSP\0\1\0\0\0\x07\x82\x08\xa2", 16) + std::string(16, '\0') + std::string("\0\0\0\0\0\0\0\x0f", 8),
       "Found NTLM token:\r\n\tLength: 40\r\n\tNTLMSSP Signature: NTLMSSP\r\n\tNTLM Message Type: Negotiate\r\n"
       "\tFlags: 0xa2088207\r\n\tOS Version: Version 0.0 (Build 0); NTLM Current Revision 15\r\n"
       "\tRaw Data: TlRMTVNTUAABAAAAB4IIogAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADw==\r\n"},
      {"challenge with a version and no target information", versionBytes,
       "Found NTLM token:\r\n\tLength: 56\r\n\tNTLMSSP Signature: NTLMSSP\r\n\tNTLM Message Type: Challenge\r\n"
       "\tFlags: 0x2000201\r\n\tChallenge: 0123456789abcdef\r\n"
       "\tOS Version: Version 6.1 (Build 7601); NTLM Current Revision 15\r\n\tRaw Data: " +
           test_util::Str(versionBase64) + "\r\n"},
      {"challenge with a Unicode target name and raw pair values", namedBytes,
       "Found NTLM token:\r\n\tLength: " + std::to_string(namedBytes.size()) +
           "\r\n\tNTLMSSP Signature: NTLMSSP\r\n\tNTLM Message Type: Challenge\r\n\tFlags: 0x800205\r\n"
           "\tTarget Name: SERVER\r\n\tChallenge: 0123456789abcdef\r\n\tTarget Information: Type: 2 (Domain name), Data: " +
           ntlm_test::Utf16("DOM") + "\tType: 7 (Timestamp), Data: " + stamp + "\t\r\n\tRaw Data: " +
           test_util::Str(namedBase64) + "\r\n"},
      {"truncated challenge", std::string("NTLMSSP\0\2\0", 10),
       "Found NTLM token:\r\n\tLength: 10\r\n\tNTLMSSP Signature: NTLMSSP\r\n\tNTLM Message Type: Challenge\r\n"
       "\tFlags: 0x0\r\n\tChallenge: 0000000000000000\r\n\tRaw Data: TlRMTVNTUAACAA==\r\n"},
      {"bare SPNEGO response", std::string("\xa1\x03\x0a\x01\x00", 5), "Unknown token type.\r\n\tRaw Data: oQMKAQA=\r\n"},
      {"GSS-API token of another mechanism", std::string("\x60\x0b\x06\x09\x2a\x86\x48\x86\xf7\x12\x01\x02\x02", 13),
       "Found GSS-API token:\r\n\tOID: 1.2.840.113554.1.2.2\r\nUnknown token OID.\tRaw Data: (masked)\r\n"},
      {"45 bytes", Range(1, 45),
       "Unknown token type.\r\n\tRaw Data: AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywt\r\n"},
      {"49 bytes", Range(1, 49),
       "Unknown token type.\r\n\tRaw Data: AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8w\r\nMQ==\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dump(c.token), c.text) << c.name;
}

// A Negotiate answer as impacket encodes it: SPNEGO NegTokenInit with two
// mechanisms and a Kerberos AP-REQ as mechanism token.
constexpr const char* kSpnegoEncoder = R"PY(
import struct
from pyasn1.codec.der import encoder
from impacket.krb5.asn1 import AP_REQ
from impacket.krb5 import constants
from impacket.krb5.types import Principal
from impacket.krb5.asn1 import seq_set
from impacket.spnego import SPNEGO_NegTokenInit, TypesMech, ASN1_AID, ASN1_OID, asn1encode
from impacket.krb5.gssapi import KRB5_AP_REQ
ap = AP_REQ()
ticket = ap['ticket']
ticket['tkt-vno'] = 5
ticket['realm'] = 'EXAMPLE.ORG'
seq_set(ticket, 'sname', Principal('HTTP/web.example.org', type=constants.PrincipalNameType.NT_SRV_INST.value).components_to_asn1)
ticket['enc-part']['etype'] = 18
ticket['enc-part']['kvno'] = 2
ticket['enc-part']['cipher'] = b'\x00' * 16
ap['pvno'] = 5
ap['msg-type'] = 14
ap['ap-options'] = constants.encodeFlags([constants.APOptions.mutual_required.value])
ap['authenticator']['etype'] = 23
ap['authenticator']['cipher'] = b'\x01' * 32
blob = SPNEGO_NegTokenInit()
blob['MechTypes'] = [TypesMech['MS KRB5 - Microsoft Kerberos 5'], TypesMech['NTLMSSP - Microsoft NTLM Security Support Provider']]
blob['MechToken'] = struct.pack('B', ASN1_AID) + asn1encode(struct.pack('B', ASN1_OID) + asn1encode(TypesMech['KRB5 - Kerberos 5']) + KRB5_AP_REQ + encoder.encode(ap))
print(blob.getData().hex())
)PY";

TEST(NtlmTrace, SpnegoWithKerberosApReq) {
  std::string hex;
  if (!testing_oracle::RunSystemPython(kSpnegoEncoder, "", &hex)) GTEST_SKIP() << "python3-impacket missing";
  const auto bytes = test_util::HexBytes(hex);
  const std::string token(bytes.begin(), bytes.end());
  const std::string body =
      "Found GSS-API token:\r\n\tOID: 1.3.6.1.5.5.2\r\n\tFound SPNEGO token. Init token (NegTokenInit):\r\n"
      "\t\tFound mech types: \r\n\t\t\t1.2.840.48018.1.2.2\r\n\t\t\t1.3.6.1.4.1.311.2.2.10\r\n"
      "\t\tFound mech token, length is 182. Kerberos KRB_AP_REQ token:\r\n\t\t\tPvno : 5\r\n"
      "\t\t\tNSG Type : AP-REQ (14)\r\n\t\t\tAPOptions: use-session-key(0) mutual-required(1) 0020000000\r\n"
      "\t\t\tTicket: \r\n\t\t\t\tTkt-vno: 5\r\n\t\t\t\tRealm: EXAMPLE.ORG\r\n\t\t\t\tPrincipal Name: type(2)\r\n"
      "\t\t\t\t\tName: HTTP\r\n\t\t\t\t\tName: web.example.org\r\n\t\t\tAuthenticator Encryption Type: 23\r\n";
  EXPECT_EQ(Dump(token), body + "\tRaw Data: (masked)\r\n");
  const std::string shown = Dump(token, true);
  EXPECT_EQ(shown.substr(0, body.size()), body);
  EXPECT_NE(shown.find("\tRaw Data: YIHlBgYrBgEFBQKg"), std::string::npos);

  // A cut token ends the dump without the raw data and reports the DER code.
  NtlmAuthenticator a;
  ByteString cut, out;
  cut.Assign(token.data(), 40);
  EXPECT_EQ(a.DumpToken(cut, out), 446);
  EXPECT_EQ(test_util::Str(out).find("Raw Data"), std::string::npos);
}

// A whole exchange's trace: the parameters line shows the password's length
// only; responses are masked unless the owner asks for them.
TEST(NtlmTrace, ExchangeTraceKeepsSecretsOut) {
  for (bool secrets : {false, true}) {
    NtlmAuthenticator a;
    a.TraceSecrets = secrets;
    a.SetCredentials("NTLM", "EXAMPLE\\alice", "s3cr3t-pw");
    ByteString token, empty;
    ASSERT_EQ(a.GetToken(token, "NTLM", "web.example.org", empty), 0);
    ntlm_test::Challenge c;
    c.flags = 0x00000205;
    c.targetName = ntlm_test::Utf16("SERVER");
    const std::string bytes = ntlm_test::Build(c);
    ByteString challenge;
    challenge.Assign(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(a.GetToken(token, "NTLM", "web.example.org", challenge), 0);
    const std::string trace = test_util::Str(a.Trace);
    SCOPED_TRACE(trace);
    EXPECT_EQ(trace.rfind("Getting authentication token.\r\nParameters:\r\n\tprotocol=\"NTLM\", user=\"alice\", "
                          "domain=\"EXAMPLE\", password(len)=\"9\", server=\"web.example.org\", server side=\"False\"\r\n"
                          "Generating negotiate data.\r\nGenerated token - Found NTLM token:",
                          0),
              0u);
    EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
    EXPECT_NE(trace.find("Input token - Found NTLM token:"), std::string::npos);
    EXPECT_NE(trace.find("\tNTLM Message Type: Authenticate\r\n\tFlags: 0xa2888205\r\n"
                         "\tOS Version: Version 0.0 (Build 0); NTLM Current Revision 15\r\n"
                         "\tDomain Name: EXAMPLE\r\n\tUser: alice\r\n"),
              std::string::npos);
    const std::string nt = ntlm_test::Field(std::string(token.Data(), static_cast<size_t>(token.Length())), 20);
    ByteString ntHex;
    ntHex.AppendHex(nt.data(), static_cast<int>(nt.size()));
    EXPECT_EQ(trace.find(test_util::Str(ntHex)) != std::string::npos, secrets);
    EXPECT_EQ(trace.find("\tNTLM/NTLMv2 Response: (masked)\r\n") != std::string::npos, !secrets);
    EXPECT_EQ(trace.substr(trace.size() - 42), "\r\nFinished getting authentication token.\r\n");
  }
}

}  // namespace
}  // namespace velquor
