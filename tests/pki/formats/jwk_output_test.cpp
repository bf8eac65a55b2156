// JWK output: the published JWK forms of Wycheproof test keys, fresh keys
// read by python3-jwcrypto (members and RFC 7638 thumbprint), the member
// attributes with JSON escaping, and the refusals.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "crypto/provider/crypto_provider.h"
#include "pki/jwk_test_support.h"
#include "pki/ssh_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using pki_test::Buffer;
using ssh_test::Bytes;
using ssh_test::HaveTools;

using jwk_test::Hex;
using jwk_test::PublishedForms;

std::string Jwk(AsymmetricKey& key, int includePrivate) {
  ByteString out;
  EXPECT_EQ(CertificateFormats::WriteJwk(key, includePrivate, out), 0);
  return Bytes(out);
}

// Runs the python script over one JSON text per line; its output.
std::string PythonOverLines(const std::string& script, const std::string& lines) {
  std::string out;
  EXPECT_TRUE(testing_oracle::RunSystemPython(script, lines, &out)) << out;
  return out;
}

// A JSON string literal of the text, for handing texts to python.
std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    if (c == '\r') continue;
    quoted += c;
  }
  return quoted + "\"";
}

TEST(JwkOutput, PublishedForms) {
  if (!HaveTools({"/usr/bin/python3"})) GTEST_SKIP() << "python3 missing";
  auto forms = PublishedForms();
  ASSERT_EQ(forms.size(), 4u);

  AsymmetricKey ec;
  ec.type = AsymmetricKey::kEc;
  ec.ec.curveIndex = 0;
  const std::string wx = Hex(forms["ec-p256"]["wx"]), wy = Hex(forms["ec-p256"]["wy"]);
  ec.ec.publicX.Assign(wx.data(), static_cast<int>(wx.size()));
  ec.ec.publicY.Assign(wy.data(), static_cast<int>(wy.size()));  // 33 bytes, a zero byte first
  ec.SetAttribute("JWK_2_kid", "none");
  // The writer's member order is the published one for this key.
  EXPECT_EQ(Jwk(ec, 0), forms["ec-p256"]["jwk"]);

  std::string lines;
  for (const char* name : {"ed25519", "ed448"}) {
    AsymmetricKey okp;
    okp.type = AsymmetricKey::kEdwards;
    okp.edwards.curveIndex = std::string(name) == "ed25519" ? EcKey::kEd25519 : EcKey::kEd448;
    const std::string pk = Hex(forms[name]["pk"]);
    okp.edwards.rawPublicKey.Assign(pk.data(), static_cast<int>(pk.size()));
    okp.SetAttribute("JWK_2_kid", "none");
    lines += "[" + JsonText(name) + "," + JsonText(Jwk(okp, 0)) + "," + JsonText(forms[name]["jwk"]) + "]\n";
  }
  // The RSA private key of the PKCS#8 bytes: the RSAPrivateKey in its OCTET STRING.
  const std::string pkcs8 = Hex(forms["rsa"]["pkcs8"]);
  const std::string octets = pki_test::ElementAt(pkcs8, {2});
  const std::size_t header = (octets[1] & 0x80) != 0 ? 2 + (octets[1] & 0x7f) : 2;
  AsymmetricKey rsa;
  rsa.type = AsymmetricKey::kRsa;
  ASSERT_EQ(CertificateFormats::DecodeRsaPrivateKey(octets.data() + header, static_cast<int>(octets.size() - header),
                                                    rsa.rsa),
            0);
  rsa.SetAttribute("JWK_2_alg", "RSA1_5");
  rsa.SetAttribute("JWK_2_kid", "none");
  lines += "[\"rsa\"," + JsonText(Jwk(rsa, 1)) + "," + JsonText(forms["rsa"]["jwk"]) + "]\n";
  // Same members and values; the order of the published objects differs.
  EXPECT_EQ(PythonOverLines("import json, sys\n"
                            "for line in open(sys.argv[1]):\n"
                            "    name, ours, published = json.loads(line)\n"
                            "    print(name, json.loads(ours) == json.loads(published))\n",
                            lines),
            "ed25519 True\ned448 True\nrsa True\n");
}

class JwkPeer : public ssh_test::KeyFileTest {};

TEST_F(JwkPeer, FreshKeysReadByJwcrypto) {
  if (!HaveTools({"/usr/bin/python3", "openssl"})) GTEST_SKIP() << "python3 or openssl missing";
  std::string lines;
  for (const char* kind : {"rsa", "p256", "p384", "p521", "ed25519", "ed448"}) {
    AsymmetricKey key;
    MakeKey(kind, key);
    // The PEM file the key came from: for the Edwards curves openssl's PKCS#8.
    const std::string pem = Path(std::string(kind) + ".pem");
    for (int includePrivate : {0, 1}) {
      lines += "[";
      lines += JsonText(kind);
      lines += ',';
      lines += std::to_string(includePrivate);
      lines += ',';
      lines += JsonText(Jwk(key, includePrivate));
      lines += ',';
      lines += JsonText(pem);
      lines += "]\n";
    }
  }
  // jwcrypto takes the library's JWK; its members and its RFC 7638
  // thumbprint equal those jwcrypto makes itself from openssl's PEM file.
  const std::string out = PythonOverLines(
      "import json, sys\n"
      "from jwcrypto import jwk\n"
      "for line in open(sys.argv[1]):\n"
      "    name, private, ours, pem = json.loads(line)\n"
      "    theirs = jwk.JWK.from_pem(open(pem, 'rb').read())\n"
      "    mine = jwk.JWK(**json.loads(ours))\n"
      "    a = mine.export(private_key=bool(private), as_dict=True)\n"
      "    b = theirs.export(private_key=bool(private), as_dict=True)\n"
      "    b.pop('kid', None)  # from_pem names the key by its thumbprint\n"
      "    same = a == b\n"
      "    print(name, private, same, mine.thumbprint() == theirs.thumbprint(), mine.has_private == bool(private))\n",
      lines);
  std::string expected;
  for (const char* kind : {"rsa", "p256", "p384", "p521", "ed25519", "ed448"}) {
    expected += std::string(kind) + " 0 True True True\n" + kind + " 1 True True True\n";
  }
  EXPECT_EQ(out, expected);
}

TEST(JwkOutput, MemberAttributesStayJson) {
  if (!HaveTools({"/usr/bin/python3"})) GTEST_SKIP() << "python3 missing";
  AsymmetricKey key;
  key.type = AsymmetricKey::kEdwards;
  ASSERT_EQ(CryptoProvider::GenerateEcKey(EcKey::kEd25519, key.edwards, CryptoProvider::kDefaultProvider, nullptr), 0);
  const struct {
    const char* name;
    const char* value;
    const char* member;    // the member name python reads back
    const char* expected;  // its value as JSON
  } cases[] = {
      {"JWK_2_kid", "a \"quoted\" \\ key\nid\x01", "kid", "\"a \\\"quoted\\\" \\\\ key\\nid\\u0001\""},
      {"JWK_2_na\"me", "v", "na\"me", "\"v\""},
      {"JWK_3_exp", "1700000000", "exp", "1700000000"},
      {"JWK_3_nbf", "1,\"d\":\"injected\"", "nbf", "\"1,\\\"d\\\":\\\"injected\\\"\""},
      {"JWK_4_ext", "true", "ext", "true"},
      {"JWK_4_ok", "yes", "ok", "\"yes\""},
      {"JWK_1_key_ops", "[\"sign\", \"verify\"]", "key_ops", "[\"sign\", \"verify\"]"},
      {"JWK_0_extra", "{\"a\": 1}", "extra", "{\"a\": 1}"},
      {"JWK_0_broken", "{\"a\": 1}, \"b\": {", "broken", "\"{\\\"a\\\": 1}, \\\"b\\\": {\""},
      {"JWK_5_gone", "whatever", "gone", "null"},
      {"JWK_x_free", "{\"b\": 2}", "free", "{\"b\": 2}"},
      {"JWK_2_", "empty name", "", "\"empty name\""},
      {"JWK_2_x", "skipped: written by the writer", "x", nullptr},
      {"JWK_2_d", "skipped also without the private part", "d", nullptr},
      {"Comment", "not a member", "Comment", nullptr},
  };
  for (const auto& c : cases) key.AddAttribute(c.name, c.value);
  const std::string text = Jwk(key, 0);
  std::string script =
      "import json, sys\n"
      "members = json.loads(open(sys.argv[1]).read())\n"
      "print(list(members)[:3])\n"
      "for name, value in members.items():\n"
      "    print(json.dumps(name), json.dumps(value, separators=(', ', ': ')))\n";
  std::string expected = "['kty', 'crv', 'x']\n\"kty\" \"OKP\"\n\"crv\" \"Ed25519\"\n";
  ByteString x;
  x.AppendBase64(key.edwards.rawPublicKey.Data(), 32, 0, 0, 1);
  expected += "\"x\" \"" + Bytes(x) + "\"\n";
  for (const auto& c : cases) {
    if (c.expected == nullptr) continue;
    std::string name;
    for (const char* p = c.member; *p != 0; ++p) name += *p == '"' ? std::string("\\\"") : std::string(1, *p);
    expected += "\"" + name + "\" " + c.expected + "\n";
  }
  EXPECT_EQ(PythonOverLines(script, text), expected) << text;
}

TEST(JwkOutput, ValueEncodingsAndRefusals) {
  // e stored with or without a leading zero byte gives AQAB.
  for (const std::string& e : {std::string("\x01\x00\x01", 3), std::string("\x00\x01\x00\x01", 4)}) {
    AsymmetricKey rsa;
    rsa.type = AsymmetricKey::kRsa;
    rsa.rsa.n.Assign("\x00\xc5", 2);
    rsa.rsa.e.Assign(e.data(), static_cast<int>(e.size()));
    EXPECT_EQ(Jwk(rsa, 0), "{\"kty\":\"RSA\",\"n\":\"xQ\",\"e\":\"AQAB\"}");
  }
  // P-521 coordinates are padded to 66 bytes, 88 characters.
  AsymmetricKey p521;
  p521.type = AsymmetricKey::kEc;
  p521.ec.curveIndex = 2;
  p521.ec.publicX.Assign("\x01\x02", 2);
  p521.ec.publicY.Assign("\x03", 1);
  p521.ec.privateScalar.Assign("\x04", 1);
  const std::string text = Jwk(p521, 1);
  for (const char* member : {"\"x\":\"", "\"y\":\"", "\"d\":\""}) {
    const std::size_t at = text.find(member);
    ASSERT_NE(at, std::string::npos) << member;
    EXPECT_EQ(text.find('"', at + 5) - (at + 5), 88u) << member;
  }

  ByteString out;
  AsymmetricKey dsa;
  dsa.type = AsymmetricKey::kDsa;
  EXPECT_EQ(CertificateFormats::WriteJwk(dsa, 0, out), 1424);
  EXPECT_EQ(Bytes(out), "{");
  AsymmetricKey brainpool320;
  brainpool320.type = AsymmetricKey::kEc;
  brainpool320.ec.curveIndex = 15;
  EXPECT_EQ(CertificateFormats::WriteJwk(brainpool320, 0, out), 1424);
  EXPECT_EQ(Bytes(out), "{\"kty\":\"EC\"");
  p521.AddAttribute("JWK_2", "too short for a member name");
  EXPECT_EQ(CertificateFormats::WriteJwk(p521, 0, out), 432);
}

}  // namespace
}  // namespace velquor
