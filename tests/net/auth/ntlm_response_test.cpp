// NTLM responses against two other implementations: python3-ntlm-auth and
// python3-impacket compute the NT and LM hashes, DESL, the NTLMv2 hash and
// proofs, the NTLM2 session response and NTLMv1 from the same inputs (client
// challenge and timestamp injected), including non-ASCII credentials.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "crypto/random_source.h"
#include "net/auth/ntlm_authenticator.h"
#include "net/auth/ntlm_responses.h"
#include "ntlm_test_messages.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

// MD4 sits in OpenSSL's legacy provider, which Python's hashlib reaches only
// with a configuration that loads it (set before hashlib is imported).
constexpr const char* kOracle = R"PY(
import os, sys, tempfile, json, binascii
cnf = tempfile.NamedTemporaryFile('w', suffix='.cnf', delete=False)
cnf.write("openssl_conf = init\n[init]\nproviders = p\n[p]\ndefault = d\nlegacy = l\n[d]\nactivate = 1\n[l]\nactivate = 1\n")
cnf.close()
os.environ['OPENSSL_CONF'] = cnf.name
import hashlib, hmac
from ntlm_auth import compute_hash as ch
from ntlm_auth.compute_response import ComputeResponse as cr
from impacket import ntlm as imp
i = json.load(open(sys.argv[1]))
u, d, p = i['user'], i['domain'], i['password']
sc, cc = bytes.fromhex(i['server']), bytes.fromhex(i['client'])
ts = int(i['timestamp']).to_bytes(8, 'little')
info = bytes.fromhex(i['info'])
class Info:
    def pack(self): return info + b'\0\0\0\0'
h = lambda b: binascii.hexlify(b).decode()
out = {}
out['nt_hash'] = h(ch._ntowfv1(p))
out['nt_hash_impacket'] = h(imp.compute_nthash(p))
out['v2_hash'] = h(ch._ntowfv2(u, p, d))
out['v2_hash_impacket'] = h(imp.NTOWFv2(u, p, d))
out['lmv2'] = h(cr._get_LMv2_response(u, p, d, sc, cc))
out['ntlmv2'] = h(cr._get_NTLMv2_response(u, p, d, sc, cc, ts, Info())[0])
out['ntlm2_nt'] = h(cr._get_NTLM2_response(p, sc, cc)[0])
out['ntlm2_lm'] = h(cr._get_LMv1_with_session_security_response(cc))
if all(ord(c) < 128 for c in p):
    out['lm_hash'] = h(ch._lmowfv1(p))
    out['lm_hash_impacket'] = h(imp.compute_lmhash(p))
    out['v1_nt'] = h(cr._get_NTLMv1_response(p, sc)[0])
    out['v1_nt_impacket'] = h(imp.get_ntlmv1_response(imp.compute_nthash(p), sc))
    out['v1_lm'] = h(cr._get_LMv1_response(p, sc))
for k, v in out.items(): print(k, v)
)PY";

struct Inputs {
  std::string user, domain, password;
  std::string server = "0123456789abcdef";
  std::string client = "aaaaaaaaaaaaaaaa";
  uint64_t timestamp = 0;
  std::string info;  // pairs without the terminator
};

std::string Hex(const std::string& bytes) {
  ByteString s;
  s.AppendHex(bytes.data(), static_cast<int>(bytes.size()));
  return test_util::Str(s);
}

std::string Json(const Inputs& in) {
  std::ostringstream o;
  o << "{\"user\":\"" << in.user << "\",\"domain\":\"" << in.domain << "\",\"password\":\"" << in.password
    << "\",\"server\":\"" << in.server << "\",\"client\":\"" << in.client << "\",\"timestamp\":\"" << in.timestamp
    << "\",\"info\":\"" << Hex(in.info) << "\"}";
  return o.str();
}

std::map<std::string, std::string> Oracle(const Inputs& in) {
  std::string text;
  std::map<std::string, std::string> out;
  if (!testing_oracle::RunSystemPython(kOracle, Json(in), &text)) return out;
  std::istringstream lines(text);
  std::string key, value;
  while (lines >> key >> value) out[key] = value;
  return out;
}

// The LM and NT responses of our authenticate message for the inputs.
void OurResponses(const Inputs& in, bool v2, bool negotiateFirst, std::string& lm, std::string& nt) {
  NtlmAuthenticator a;
  std::string user = in.domain.empty() ? in.user : in.domain + "\\" + in.user;
  a.SetCredentials("NTLM", user.c_str(), in.password.c_str());
  a.UseNtlmV2 = v2;
  NtlmMessageBuffer m;
  if (negotiateFirst) a.BuildNegotiateMessage(m);
  ntlm_test::Challenge c;
  c.flags = 0x00800205 | (negotiateFirst ? 0x00080000 : 0);
  c.targetName = ntlm_test::Utf16("Server");
  const auto sc = test_util::HexBytes(in.server);
  c.serverChallenge.assign(sc.begin(), sc.end());
  c.targetInfo = in.info + ntlm_test::AvPair(0, "");
  const std::string bytes = ntlm_test::Build(c);
  ByteString token;
  token.Assign(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(a.ReadChallengeMessage(token), 0);
  const auto cc = test_util::HexBytes(in.client);
  ASSERT_EQ(a.BuildAuthenticateMessage(m, cc.data(), in.timestamp), 0);
  const std::string msg(m.Data(), static_cast<size_t>(m.Length()));
  lm = Hex(ntlm_test::Field(msg, 12));
  nt = Hex(ntlm_test::Field(msg, 20));
}

TEST(NtlmResponses, AgreeWithNtlmAuthAndImpacket) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  Inputs published;  // the inputs of the protocol document's worked examples
  published.user = "User";
  published.domain = "Domain";
  published.password = "Password";
  published.info = ntlm_test::AvPair(2, ntlm_test::Utf16("Domain")) + ntlm_test::AvPair(1, ntlm_test::Utf16("Server"));
  Inputs nonAscii;  // UTF-8 credentials; the user name is made capital beyond ASCII
  nonAscii.user = "j\xc3\xbcrgen";
  nonAscii.domain = "F\xc3\xb6rde";
  nonAscii.password = "P\xc3\xa4sswort\xe2\x82\xac";
  nonAscii.server = "f0e1d2c3b4a59687";
  nonAscii.client = "0102030405060708";
  nonAscii.timestamp = ntlm::Timestamp(1767139200);
  nonAscii.info = ntlm_test::AvPair(7, std::string("\x00\x80\x3e\xd5\xde\xb1\x9d\x01", 8));

  for (const Inputs* in : {&published, &nonAscii}) {
    SCOPED_TRACE(in->user);
    auto want = Oracle(*in);
    ASSERT_FALSE(want.empty()) << "python3-ntlm-auth or python3-impacket missing";
    ByteString password;
    password.Assign(in->password.c_str());
    uint8_t ntHash[16];
    ASSERT_EQ(ntlm::NtHash(password, ntHash), 0);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(ntHash), 16)), want["nt_hash"]);
    EXPECT_EQ(want["nt_hash"], want["nt_hash_impacket"]);
    ByteString user, domain;
    user.Assign(in->user.c_str());
    domain.Assign(in->domain.c_str());
    uint8_t v2Hash[16];
    ASSERT_EQ(ntlm::NtlmV2Hash(ntHash, user, domain, v2Hash), 0);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(v2Hash), 16)), want["v2_hash"]);
    EXPECT_EQ(want["v2_hash"], want["v2_hash_impacket"]);

    std::string lm, nt;
    OurResponses(*in, true, true, lm, nt);
    EXPECT_EQ(nt, want["ntlmv2"]);
    EXPECT_EQ(lm, "") << "a target name came, so no LMv2";
    // Without TARGET_INFO in the kept word the LMv2 response is sent.
    NtlmAuthenticator a;
    std::string full = in->domain + "\\" + in->user;
    a.SetCredentials("NTLM", full.c_str(), in->password.c_str());
    ntlm_test::Challenge c;
    const auto sc = test_util::HexBytes(in->server);
    c.serverChallenge.assign(sc.begin(), sc.end());
    const std::string bytes = ntlm_test::Build(c);
    ByteString token;
    token.Assign(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(a.ReadChallengeMessage(token), 0);
    NtlmMessageBuffer m;
    const auto cc = test_util::HexBytes(in->client);
    ASSERT_EQ(a.BuildAuthenticateMessage(m, cc.data(), in->timestamp), 0);
    EXPECT_EQ(Hex(ntlm_test::Field(std::string(m.Data(), static_cast<size_t>(m.Length())), 12)), want["lmv2"]);

    OurResponses(*in, false, true, lm, nt);
    EXPECT_EQ(nt, want["ntlm2_nt"]);
    EXPECT_EQ(lm, want["ntlm2_lm"]);

    if (want.count("v1_nt") != 0) {
      OurResponses(*in, false, false, lm, nt);
      EXPECT_EQ(nt, want["v1_nt"]);
      EXPECT_EQ(nt, want["v1_nt_impacket"]);
      EXPECT_EQ(lm, want["v1_lm"]);
      uint8_t lmHash[16];
      ntlm::LmHash(password, lmHash);
      EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(lmHash), 16)), want["lm_hash"]);
      EXPECT_EQ(want["lm_hash"], want["lm_hash_impacket"]);
    }
  }
}

// NTOWFv2 of user names in many scripts, from ntlm_auth and impacket. Both
// peers upper-case with Python's str.upper, which maps "\u00df" to "SS" and
// characters outside the Basic Multilingual Plane too; Windows upper-cases
// each UTF-16 unit to one unit. So each peer is also given the name as a str
// whose upper() does what Windows does, and for names where the two rules
// agree the peers' plain answers must match as well. Besides the names given,
// every BMP character that has an upper case is tried, 24 to a name.
constexpr const char* kUpperCaseOracle = R"PY(
import os, sys, tempfile
cnf = tempfile.NamedTemporaryFile('w', suffix='.cnf', delete=False)
cnf.write("openssl_conf = init\n[init]\nproviders = p\n[p]\ndefault = d\nlegacy = l\n[d]\nactivate = 1\n[l]\nactivate = 1\n")
cnf.close()
os.environ['OPENSSL_CONF'] = cnf.name
from ntlm_auth import compute_hash as ch
from impacket import ntlm as imp
class WindowsUpper(str):
    def upper(self):
        one = lambda c: ord(c) <= 0xFFFF and len(c.upper()) == 1 and ord(c.upper()) <= 0xFFFF
        return ''.join(c.upper() if one(c) else c for c in self)
lines = open(sys.argv[1], 'rb').read().split()
domain = bytes.fromhex(lines[0].decode()).decode()
names = [bytes.fromhex(x.decode()).decode() for x in lines[1:]]
cased = [chr(u) for u in range(0x10000) if not 0xD800 <= u <= 0xDFFF and chr(u).upper() != chr(u)]
names += [''.join(cased[i:i + 24]) for i in range(0, len(cased), 24)]
for name in names:
    windows = WindowsUpper(name)
    print(name.encode().hex(), ch._ntowfv2(windows, 'Secret1', domain).hex(),
          imp.NTOWFv2(windows, 'Secret1', domain).hex(), ch._ntowfv2(name, 'Secret1', domain).hex(),
          imp.NTOWFv2(name, 'Secret1', domain).hex(), int(windows.upper() == name.upper()))
)PY";

TEST(NtlmResponses, UserNamesUpperCaseAsWindowsDoesAgainstNtlmAuthAndImpacket) {
  const char* domain = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1";  // Greek, kept as it is
  const char* names[] = {
      "\xd0\x94\xd0\xbc\xd0\xb8\xd1\x82\xd1\x80\xd0\xb8\xd0\xb9",  // Cyrillic
      "\xce\xa3\xcf\x89\xce\xba\xcf\x81\xce\xac\xcf\x84\xce\xb7\xcf\x82",  // Greek with a final sigma
      "\xc3\xbfves",                                       // Latin-1: its capital lies outside Latin-1
      "Stra\xc3\x9f" "e",                                  // sharp s: stays, where the peers' rule gives SS
      "\xc4\xb1span",                                      // dotless i
      "\xd4\xb1\xd6\x80\xd5\xa1\xd5\xb4",            // Armenian
      "\xef\xbd\x81\xef\xbd\x82\xef\xbd\x83",       // fullwidth
      "\xf0\x90\x90\xa8x",                               // outside the BMP: the surrogates stay
      "\xe5\xb1\xb1\xe7\x94\xb0",                      // no case at all
  };
  std::string input = Hex(domain) + "\n";
  for (const char* n : names) input += Hex(n) + "\n";
  std::string text;
  ASSERT_TRUE(testing_oracle::RunSystemPython(kUpperCaseOracle, input, &text))
      << "python3-ntlm-auth and python3-impacket are needed";
  ByteString password, domainText;
  password.Assign("Secret1");
  domainText.Assign(domain);
  uint8_t ntHash[16];
  ASSERT_EQ(ntlm::NtHash(password, ntHash), 0);
  std::istringstream lines(text);
  int checked = 0, peersAgree = 0;
  std::string nameHex, windows, windowsImpacket, plain, plainImpacket;
  int sameRule = 0;
  while (lines >> nameHex >> windows >> windowsImpacket >> plain >> plainImpacket >> sameRule) {
    const auto bytes = test_util::HexBytes(nameHex);
    ByteString user;
    user.Assign(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    uint8_t v2[16];
    ASSERT_EQ(ntlm::NtlmV2Hash(ntHash, user, domainText, v2), 0);
    const std::string ours = Hex(std::string(reinterpret_cast<char*>(v2), 16));
    EXPECT_EQ(ours, windows) << nameHex;
    EXPECT_EQ(ours, windowsImpacket) << nameHex;
    if (sameRule) {
      EXPECT_EQ(ours, plain) << nameHex;
      EXPECT_EQ(ours, plainImpacket) << nameHex;
      ++peersAgree;
    }
    ++checked;
  }
  EXPECT_GT(checked, 40);
  EXPECT_LT(peersAgree, checked) << "sharp s and the surrogates are where the rules part";

  // A name that is not UTF-8 is read as ISO-8859-1: the same hash as its UTF-8 form.
  ByteString latin1, utf8;
  latin1.Assign("\xFFves");
  utf8.Assign("\xc3\xbfves");
  uint8_t a[16], b[16];
  ASSERT_EQ(ntlm::NtlmV2Hash(ntHash, latin1, domainText, a), 0);
  ASSERT_EQ(ntlm::NtlmV2Hash(ntHash, utf8, domainText, b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 16), std::string(reinterpret_cast<char*>(b), 16));
}

TEST(NtlmResponses, LmHashUsesOnlyFourteenBytes) {
  ByteString a, b;
  a.Assign("abcdefghijklmnXYZ");
  b.Assign("ABCDEFGHIJKLMN");
  uint8_t ha[16], hb[16];
  ntlm::LmHash(a, ha);
  ntlm::LmHash(b, hb);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ha), 16), std::string(reinterpret_cast<char*>(hb), 16));
}

TEST(NtlmResponses, DesKeysHaveOddParity) {
  const uint8_t in[7] = {0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
  uint8_t out[8];
  ntlm::DesKeyFrom7(in, out);
  for (uint8_t b : out) EXPECT_EQ(__builtin_popcount(b) % 2, 1) << int(b);
  EXPECT_EQ(out[0] & 0xFE, 0xFE) << "the top 7 bits of the first key byte";
}

uint8_t g_fill = 0;
ssize_t FillWith(void* buffer, std::size_t length, unsigned) {
  std::memset(buffer, g_fill, length);
  return static_cast<ssize_t>(length);
}

TEST(NtlmResponses, ClientChallengeBytesLieInOneTo255) {
  for (uint8_t fill : {0x00, 0xFE, 0xFF}) {
    g_fill = fill;
    random_source_test_seam::SetReadFunction(FillWith);
    uint8_t cc[8];
    ntlm::MakeClientChallenge(cc);
    random_source_test_seam::SetReadFunction(nullptr);
    for (uint8_t b : cc) {
      EXPECT_GE(b, 1);
      EXPECT_EQ(b, fill % 255 + 1);
    }
  }
}

}  // namespace
}  // namespace velquor
