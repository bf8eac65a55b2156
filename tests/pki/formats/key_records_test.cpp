// Key records against openssl: the PKCS#1, DSA and SEC 1 readers on files
// that `openssl genpkey` and `openssl pkey -traditional` wrote (compared with
// their `openssl pkey -text` dumps), the writers read back by openssl, the
// XML key reader and the distinguished-name splitter.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

std::map<std::string, std::string> Dump(const char* fixture) {
  return pki_test::KeyDump(pki_test::ReadFixture(fixture));
}

std::string Unsigned(std::string s) {
  while (s.size() > 1 && s[0] == 0) s.erase(0, 1);
  return s;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::string Der(const char* fixture, const char* label) {
  ByteString der;
  EXPECT_EQ(CertificateFormats::DecodePem(pki_test::ReadFixture(fixture).c_str(), label, der, nullptr), 0) << fixture;
  return Bytes(der);
}

TEST(KeyRecords, RsaReader) {
  auto d = Dump("pem/rsa.txt");
  const std::string der = Der("pem/rsa.trad.pem", "RSA PRIVATE KEY");
  RsaKey key;
  ASSERT_EQ(CertificateFormats::DecodeRsaPrivateKey(der.data(), static_cast<int>(der.size()), key), 0);
  EXPECT_EQ(Bytes(key.n), Unsigned(d["modulus"]));
  EXPECT_EQ(Bytes(key.e), d["publicExponent"]);
  EXPECT_EQ(Unsigned(Bytes(key.d)), Unsigned(d["privateExponent"]));
  EXPECT_EQ(Unsigned(Bytes(key.p)), Unsigned(d["prime1"]));
  EXPECT_EQ(Unsigned(Bytes(key.q)), Unsigned(d["prime2"]));
  EXPECT_EQ(Unsigned(Bytes(key.dP)), Unsigned(d["exponent1"]));
  EXPECT_EQ(Unsigned(Bytes(key.dQ)), Unsigned(d["exponent2"]));
  EXPECT_EQ(Unsigned(Bytes(key.qInv)), Unsigned(d["coefficient"]));

  // e keeps a leading zero byte, n loses its own; a missing field ends the
  // read.
  DerBuffer odd;
  odd.AppendInteger(0);
  odd.AppendElement("\x00\xC1\x01", 3, 0x02);
  odd.AppendElement("\x00\x01\x00\x01", 4, 0x02);
  odd.AppendInteger(5);
  odd.WrapContentsAnyLength(0x30);
  RsaKey partial;
  EXPECT_EQ(CertificateFormats::DecodeRsaPrivateKey(odd.Data(), odd.Length(), partial), 447);
  EXPECT_EQ(Bytes(partial.n), "\xC1\x01");
  EXPECT_EQ(Bytes(partial.e), std::string("\x00\x01\x00\x01", 4));
  EXPECT_EQ(Bytes(partial.d), "\x05");
}

TEST(KeyRecords, DsaReaderForms) {
  auto d = Dump("pem/dsa.txt");
  // Form B: SEQUENCE { version, AlgorithmIdentifier { OID, { p, q, g } }, y, x
  // }.
  DerBuffer parameters;
  for (const char* name : {"P", "Q", "G"})
    parameters.AppendUnsignedInteger(d[name].data(), static_cast<int>(d[name].size()));
  parameters.WrapContentsAnyLength(0x30);
  DerBuffer formB;
  formB.AppendOid("1.2.840.10040.4.1");
  formB.AppendBytes(parameters.Data(), parameters.Length());
  formB.WrapContentsAnyLength(0x30);
  DerBuffer algorithm;
  algorithm.AppendInteger(0);
  algorithm.AppendBytes(formB.Data(), formB.Length());
  algorithm.AppendUnsignedInteger(d["pub"].data(), static_cast<int>(d["pub"].size()));
  algorithm.AppendUnsignedInteger(d["priv"].data(), static_cast<int>(d["priv"].size()));
  algorithm.WrapContentsAnyLength(0x30);

  const struct {
    const char* name;
    std::string der;
  } forms[] = {
      {"A (traditional)", Der("pem/dsa.trad.pem", "DSA PRIVATE KEY")},
      {"B", Bytes(algorithm)},
      {"C (PKCS#8, y computed)", Der("pem/dsa.pkcs8.pem", "PRIVATE KEY")},
  };
  for (const auto& f : forms) {
    DsaKey key;
    ASSERT_EQ(CertificateFormats::DecodeDsaPrivateKey(f.der.data(), static_cast<int>(f.der.size()), key), 0) << f.name;
    EXPECT_EQ(Unsigned(Bytes(key.p)), Unsigned(d["P"])) << f.name;
    EXPECT_EQ(Unsigned(Bytes(key.q)), Unsigned(d["Q"])) << f.name;
    EXPECT_EQ(Unsigned(Bytes(key.g)), Unsigned(d["G"])) << f.name;
    EXPECT_EQ(Unsigned(Bytes(key.y)), Unsigned(d["pub"])) << f.name;
    EXPECT_EQ(Unsigned(Bytes(key.x)), Unsigned(d["priv"])) << f.name;
  }

  // Form A hands back the y of the file even when it is wrong.
  DerBuffer wrongY;
  wrongY.AppendInteger(0);
  for (const char* name : {"P", "Q", "G"})
    wrongY.AppendUnsignedInteger(d[name].data(), static_cast<int>(d[name].size()));
  wrongY.AppendInteger(7);
  wrongY.AppendUnsignedInteger(d["priv"].data(), static_cast<int>(d["priv"].size()));
  wrongY.WrapContentsAnyLength(0x30);
  DsaKey key;
  ASSERT_EQ(CertificateFormats::DecodeDsaPrivateKey(wrongY.Data(), wrongY.Length(), key), 0);
  EXPECT_EQ(Bytes(key.y), "\x07");

  // Form C whose OCTET STRING is not one whole element.
  std::string formC = Der("pem/dsa.pkcs8.pem", "PRIVATE KEY");
  const std::string x = pki_test::ElementAt(formC, {2});
  DerBuffer broken;
  broken.AppendInteger(0);
  const std::string alg = pki_test::ElementAt(formC, {1});
  broken.AppendBytes(alg.data(), static_cast<int>(alg.size()));
  broken.AppendElement("\x02\x05\x01", 3, 0x04);
  broken.WrapContentsAnyLength(0x30);
  EXPECT_EQ(CertificateFormats::DecodeDsaPrivateKey(broken.Data(), broken.Length(), key), 446);
}

TEST(KeyRecords, EcReader) {
  const struct {
    const char* file;
    const char* label;
    const char* dump;
    int curve;
  } cases[] = {
      {"pem/ec.trad.pem", "EC PRIVATE KEY", "pem/ec.txt", 0},
      {"pem/ec.pkcs8.pem", "PRIVATE KEY", "pem/ec.txt", 0},
      {"pem/ec384.explicit.trad.pem", "EC PRIVATE KEY", "pem/ec384.txt", 1},
      {"pem/ec384.explicit.pkcs8.pem", "PRIVATE KEY", "pem/ec384.txt", 1},
  };
  for (const auto& c : cases) {
    auto d = Dump(c.dump);
    const std::string der = Der(c.file, c.label);
    EcKey key;
    key.curveIndex = -1;
    ASSERT_EQ(CertificateFormats::DecodeEcPrivateKey(der.data(), static_cast<int>(der.size()), key), 0) << c.file;
    EXPECT_EQ(key.curveIndex, c.curve) << c.file;
    EXPECT_EQ(Bytes(key.privateScalar), d["priv"]) << c.file;
    ByteString point;
    ASSERT_EQ(key.EncodePublicPoint(point), 0);
    EXPECT_EQ(Bytes(point), d["pub"]) << c.file;
  }

}

// What the SEC 1 reader refuses: no named curve (no default), another
// algorithm inside PKCS#8, a privateKey that is no OCTET STRING (a DSA key
// under the EC label), d = 0 and d >= n; and what it takes that openssl
// writes: a key without its optional public point (`openssl ec
// -no_public`), whose point is computed, bare and in PKCS#8.
TEST(KeyRecords, EcReaderRefusalsAndAbsentPublicKey) {
  const std::string p256("\xa0\x0a\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07", 12);  // [0] prime256v1
  const std::string order = FromHex(
      "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
  // ECPrivateKey { 1, OCTET STRING d, extra... }.
  auto sec1 = [](const std::string& d, const std::string& extra) {
    DerBuffer key;
    key.AppendInteger(1);
    key.AppendElement(d.data(), static_cast<int>(d.size()), 0x04);
    key.AppendBytes(extra.data(), static_cast<int>(extra.size()));
    key.WrapContentsAnyLength(0x30);
    return Bytes(key);
  };
  const std::string good = Der("pem/ec.trad.pem", "EC PRIVATE KEY");
  const std::string goodPkcs8 = Der("pem/ec.pkcs8.pem", "PRIVATE KEY");
  const std::string rsaOid("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01", 11);
  const std::string otherAlgorithm = pki_test::ReplaceElementAt(goodPkcs8, {1, 0}, rsaOid);
  const std::string dsa = Der("pem/dsa.trad.pem", "DSA PRIVATE KEY");
  const struct {
    const char* name;
    std::string der;
    int code;
  } cases[] = {
      {"version and privateKey alone", sec1("\x01\x02\x03", ""), 1401},
      {"[1] public key but no curve", pki_test::ReplaceElementAt(good, {2}, ""), 1401},
      {"implicitCA (NULL) parameters", sec1("\x01\x02\x03", std::string("\xa0\x02\x05\x00", 4)), 1401},
      {"a DSA key under the EC label", dsa, 446},
      {"PKCS#8 of another algorithm", otherAlgorithm, 446},
      {"d = 0", sec1(std::string(1, '\0'), p256), 1401},
      {"d = n", sec1(order, p256), 1401},
      {"d = n + 1", sec1(FromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632552"), p256),
       1401},
      {"d = n - 1", sec1(FromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550"), p256),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.der.empty());
    EcKey key;
    EXPECT_EQ(CertificateFormats::DecodeEcPrivateKey(c.der.data(), static_cast<int>(c.der.size()), key), c.code);
    EXPECT_EQ(key.privateScalar.IsEmpty(), c.code != 0);
  }

  // openssl ec -no_public: the point comes from d and matches openssl's.
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string fixture = pki_test::DataPath("pem/ec.trad.pem");
  auto dump = Dump("pem/ec.txt");
  for (const char* form : {"", " -topk8 -nocrypt"}) {
    SCOPED_TRACE(form);
    const std::string der = pki_test::Run(std::string("openssl ec -no_public -in ") + fixture +
                                          " -outform DER" + (std::string(form).empty() ? "" : " | openssl pkcs8" +
                                          std::string(form) + " -inform DER -outform DER"));
    ASSERT_FALSE(der.empty());
    EcKey key;
    ASSERT_EQ(CertificateFormats::DecodeEcPrivateKey(der.data(), static_cast<int>(der.size()), key), 0);
    EXPECT_EQ(key.curveIndex, 0);
    ByteString point;
    ASSERT_EQ(key.EncodePublicPoint(point), 0);
    EXPECT_EQ(Bytes(point), dump["pub"]);
  }
}

// The key of a fixture in a key holder.
void LoadKey(const char* type, AsymmetricKey& key) {
  const std::string t = type;
  if (t == "RSA") {
    const std::string der = Der("pem/rsa.trad.pem", "RSA PRIVATE KEY");
    key.type = AsymmetricKey::kRsa;
    ASSERT_EQ(CertificateFormats::DecodeRsaPrivateKey(der.data(), static_cast<int>(der.size()), key.rsa), 0);
  } else if (t == "DSA") {
    const std::string der = Der("pem/dsa.trad.pem", "DSA PRIVATE KEY");
    key.type = AsymmetricKey::kDsa;
    ASSERT_EQ(CertificateFormats::DecodeDsaPrivateKey(der.data(), static_cast<int>(der.size()), key.dsa), 0);
  } else if (t == "EC") {
    const std::string der = Der("pem/ec.pkcs8.pem", "PRIVATE KEY");
    key.type = AsymmetricKey::kEc;
    ASSERT_EQ(CertificateFormats::DecodeEcPrivateKey(der.data(), static_cast<int>(der.size()), key.ec), 0);
  } else {
    auto d = Dump("ED25519.txt");
    key.type = AsymmetricKey::kEdwards;
    key.edwards.curveIndex = EcKey::kEd25519;
    key.edwards.rawPrivateKey.Assign(d["priv"].data(), static_cast<int>(d["priv"].size()));
  }
}

// The fixture key as openssl prints it, for comparison with what it reads from
// us.
std::string OpensslText(const char* type) {
  const std::string t = type;
  if (t == "ED25519") return pki_test::ReadFixture("ED25519.txt");
  const std::string file = t == "RSA" ? "pem/rsa.txt" : t == "DSA" ? "pem/dsa.txt" : "pem/ec.txt";
  return pki_test::ReadFixture(file);
}

TEST(KeyRecords, ExportsAreReadByOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  for (const char* type : {"RSA", "DSA", "EC", "ED25519"}) {
    for (const char* password : {"", "secret"}) {
      AsymmetricKey key;
      LoadKey(type, key);
      ByteString pem;
      ASSERT_EQ(CertificateFormats::ExportPkcs8PrivateKey(key, password, pem), 0) << type;
      const char* label =
          password[0] != 0 ? "-----BEGIN ENCRYPTED PRIVATE KEY-----\r\n" : "-----BEGIN PRIVATE KEY-----\r\n";
      EXPECT_EQ(Bytes(pem).find(label), 0u) << type;
      EXPECT_EQ(pki_test::OpensslOnBytes(std::string("openssl pkey -in {} -passin pass:") + password + " -text -noout",
                                         Bytes(pem)),
                OpensslText(type))
          << type << " " << password;

      ByteString traditional;
      const int rc = CertificateFormats::ExportTraditionalPrivateKey(key, password, traditional);
      if (std::string(type) == "RSA" || std::string(type) == "DSA") {
        ASSERT_EQ(rc, 0) << type;
        EXPECT_EQ(Bytes(traditional).find(std::string("-----BEGIN ") + type + " PRIVATE KEY-----\r\n"), 0u);
        EXPECT_EQ(
            pki_test::OpensslOnBytes(std::string("openssl pkey -in {} -passin pass:") + password + " -text -noout",
                                     Bytes(traditional)),
            OpensslText(type))
            << type << " " << password;
      } else {
        EXPECT_EQ(rc, 1424) << type;
      }
    }
  }
}

TEST(KeyRecords, PublicExportsAndRefusals) {
  AsymmetricKey rsa;
  LoadKey("RSA", rsa);
  ByteString pem;
  ASSERT_EQ(CertificateFormats::ExportTraditionalPublicKey(rsa, pem), 0);
  EXPECT_EQ(Bytes(pem).find("-----BEGIN RSA PUBLIC KEY-----\r\n"), 0u);
  if (pki_test::HaveOpenssl()) {
    EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -RSAPublicKey_in -in {} -pubout -outform DER", Bytes(pem)),
              pki_test::Run("openssl pkey -in " + pki_test::DataPath("pem/rsa.pkcs8.pem") + " -pubout -outform DER"));
  }
  AsymmetricKey dsa;
  LoadKey("DSA", dsa);
  ASSERT_EQ(CertificateFormats::ExportTraditionalPublicKey(dsa, pem), 0);
  ByteString der;
  ASSERT_EQ(CertificateFormats::DecodePem(pem.CStr(), "DSA PUBLIC KEY", der, nullptr), 0);
  auto d = Dump("pem/dsa.txt");
  DerBuffer body;
  body.Assign(der.Data(), der.Length());
  ByteString y;
  ASSERT_EQ(body.StripHeader(), 0);
  ASSERT_EQ(body.GetUnsignedInteger(3, y), 0);  // SEQUENCE { p, q, g, y }
  EXPECT_EQ(Unsigned(Bytes(y)), Unsigned(d["pub"]));

  AsymmetricKey ec;
  LoadKey("EC", ec);
  EXPECT_EQ(CertificateFormats::ExportTraditionalPublicKey(ec, pem), 1424);
  AsymmetricKey publicOnly;
  ASSERT_EQ(rsa.CopyPublicTo(publicOnly), 0);
  EXPECT_EQ(CertificateFormats::ExportPkcs8PrivateKey(publicOnly, nullptr, pem), 290);
  EXPECT_EQ(CertificateFormats::ExportTraditionalPrivateKey(publicOnly, nullptr, pem), 290);
}

TEST(KeyRecords, TraditionalDsaBody) {
  auto d = Dump("pem/dsa.txt");
  DsaKey key;
  key.p.Assign(d["P"].data(), static_cast<int>(d["P"].size()));
  key.q.Assign(d["Q"].data(), static_cast<int>(d["Q"].size()));
  key.g.Assign(d["G"].data(), static_cast<int>(d["G"].size()));
  key.x.Assign(d["priv"].data(), static_cast<int>(d["priv"].size()));
  ByteString der;
  ASSERT_EQ(CertificateFormats::EncodeDsaKey(key, 0, der), 0);
  EXPECT_EQ(Unsigned(Bytes(key.y)), Unsigned(d["pub"]));  // computed and stored
  EXPECT_EQ(Bytes(der), Der("pem/dsa.trad.pem", "DSA PRIVATE KEY"));

  // Domain parameters alone are no public key: refused, out unchanged.
  DsaKey parameters;
  parameters.p.Assign("\x17", 1);
  parameters.q.Assign("\x0b", 1);
  parameters.g.Assign("\x02", 1);
  const ByteString before = der;
  EXPECT_EQ(CertificateFormats::EncodeDsaKey(parameters, 1, der), 445);
  EXPECT_TRUE(der.Equals(before));
}

std::string B64(const std::string& bytes) {
  ByteString b;
  b.AppendBase64(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0);
  return Bytes(b);
}

TEST(XmlKeys, ElementTable) {
  auto r = Dump("pem/rsa.txt");
  auto s = Dump("pem/dsa.txt");
  const std::string cert = pki_test::ReadFixture("pss_sha256.der");
  const std::string rsa = "<RSAKeyValue><Modulus>" + B64(r["modulus"]) + "</Modulus><Exponent>" +
                          B64(r["publicExponent"]) + "</Exponent><D>" + B64(r["privateExponent"]) + "</D><P>" +
                          B64(r["prime1"]) + "</P><Q>" + B64(r["prime2"]) + "</Q><InverseQ>" + B64(r["coefficient"]) +
                          "</InverseQ></RSAKeyValue>";
  const std::string dsa = "<DSAKeyValue><P>" + B64(s["P"]) + "</P><Q>" + B64(s["Q"]) + "</Q><G>" + B64(s["G"]) +
                          "</G><Y>" + B64(s["pub"]) + "</Y></DSAKeyValue>";
  const std::string x509 =
      "<ds:X509Data "
      "xmlns:ds='http://www.w3.org/2000/09/xmldsig#'><ds:X509Certificate>" +
      B64(cert) + "</ds:X509Certificate></ds:X509Data>";
  const struct {
    const char* name;
    std::string text;
    int code;
    int keys;
    int certificates;
  } cases[] = {
      {"keys and a prefixed X509Data, nested",
       "<a><KeyInfo><KeyValue>" + rsa + "</KeyValue>" + x509 + "</KeyInfo><b>" + dsa + "</b></a>", 0, 2, 1},
      {"a prefixed RSAKeyValue is searched, not read",
       "<r "
       "xmlns:p='urn:x'><p:RSAKeyValue><p:Modulus>AQ==</p:Modulus></"
       "p:RSAKeyValue></r>",
       280, 0, 0},
      {"a missing Exponent fails the whole read",
       "<r>" + dsa + "<RSAKeyValue><Modulus>AQ==</Modulus></RSAKeyValue></r>", 208, 1, 0},
      {"X509Data without its certificate", "<X509Data><Other/></X509Data>", 208, 0, 0},
      {"none of the names", "<r><KeyValue/></r>", 280, 0, 0},
      {"empty", "", 280, 0, 0},
      {"not XML", "<RSAKeyValue><Modulus>", 0, 0, 0},
  };
  for (const auto& c : cases) {
    PackedStringList certificates;
    LazyPointerArray<AsymmetricKey> keys;
    const int rc = CertificateFormats::ReadXmlKeys(c.text.c_str(), certificates, keys);
    if (std::string(c.name) == "not XML") {
      EXPECT_NE(rc, 0) << c.name;
      EXPECT_NE(rc, 280) << c.name;
      continue;
    }
    EXPECT_EQ(rc, c.code) << c.name;
    EXPECT_EQ(keys.Count(), c.keys) << c.name;
    EXPECT_EQ(certificates.Count(), c.certificates) << c.name;
    if (std::string(c.name).rfind("keys and", 0) == 0) {
      ASSERT_EQ(keys.Count(), 2);
      // Breadth first: the DSA key two levels down before the RSA key three
      // levels down.
      EXPECT_EQ(keys.At(0)->type, AsymmetricKey::kDsa);
      EXPECT_EQ(Bytes(keys.At(0)->dsa.y), s["pub"]);
      EXPECT_TRUE(keys.At(0)->dsa.x.IsEmpty());
      EXPECT_EQ(keys.At(1)->type, AsymmetricKey::kRsa);
      EXPECT_EQ(Bytes(keys.At(1)->rsa.n), r["modulus"]);
      EXPECT_EQ(Bytes(keys.At(1)->rsa.qInv), r["coefficient"]);
      EXPECT_EQ(std::string(certificates.GetItem(0), static_cast<std::size_t>(certificates.GetItemLength(0))), cert);
    }
  }
}

TEST(NameText, SplitDistinguishedName) {
  const struct {
    const char* text;
    std::vector<std::string> entries;
  } cases[] = {
      {"CN=a, O=b", {"CN=a", "O=b"}},
      {"CN=a\\, b,O=c", {"CN=a, b", "O=c"}},
      {"CN=\"x, y\", O=\"q\\\"\"", {"CN=x, y", "O=q\""}},
      {"CN=\\41BC", {"CN=ABC"}},
      {"CN=a,,O=b, ", {"CN=a", "", "O=b"}},
      {"  ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    PackedStringList list;
    ASSERT_EQ(CertificateFormats::SplitDistinguishedName(c.text, list), 0) << c.text;
    ASSERT_EQ(list.Count(), static_cast<int>(c.entries.size())) << c.text;
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetItem(i), c.entries[i]) << c.text;
  }
}

}  // namespace
}  // namespace velquor
