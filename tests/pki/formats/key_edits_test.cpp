// The key readers on key files that openssl wrote and a test then edited,
// each edit judged beside openssl's own reading of the same file: every
// element's tag replaced (PKCS#1, SEC 1, PKCS#8 of each key type,
// SubjectPublicKeyInfo, named and explicit curves), and the public point of
// an EC key changed, taken from another key or written in another form.
// Each file goes through the certificate-input opener as the PEM block of
// its label, as a key file that a user selects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_store.h"
#include "pki/store/store_entry_records.h"
#include "pki/ssh_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

struct KeyFile {
  std::string name;
  std::string label;
  std::string der;
};

std::string Pem(const std::string& label, const std::string& der) {
  ByteString out;
  EXPECT_EQ(CertificateFormats::EncodePem(der.data(), static_cast<int>(der.size()), label.c_str(), out), 0);
  return Bytes(out);
}

// Whether the opener reads a key from the block.
bool WeRead(const KeyFile& file, const std::string& der) {
  const std::string pem = Pem(file.label, der);
  CertificateStore store;
  const int rc = CertificateFormats::OpenStore(store, pem.data(), static_cast<int>(pem.size()), false, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
  return rc == 0 && store.CurrentKey() != nullptr;
}

// Whether openssl reads the block and finds the key sound: the private key
// consistent (-check), the public key on its curve (-pubcheck).
bool OpensslReads(const KeyFile& file, const std::string& der) {
  std::string command = "openssl pkey -in {} -noout -check";
  if (file.label == "PUBLIC KEY") command = "openssl pkey -pubin -in {} -noout -pubcheck";
  if (file.label == "RSA PUBLIC KEY") command = "openssl rsa -RSAPublicKey_in -in {} -noout";
  return !pki_test::OpensslOnBytes(command + " >/dev/null 2>&1 && echo read", Pem(file.label, der)).empty();
}

// The header offsets of every element of the DER, depth first, and of the
// elements that an OCTET STRING or BIT STRING holds.
void ElementOffsets(const std::string& der, int start, int end, std::vector<int>& out) {
  for (int at = start; at < end;) {
    int32_t room = end - at;
    uint8_t tag = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(der.data());
    const uint8_t* contents = DecodeDerHeader(bytes + at, &room, &tag);
    if (contents == nullptr) return;
    const int from = static_cast<int>(contents - bytes);
    out.push_back(at);
    const int skip = tag == 0x03 ? 1 : 0;  // the unused-bits count
    if ((tag & 0x20) != 0) {
      ElementOffsets(der, from, from + room, out);
    } else if ((tag == 0x04 || tag == 0x03) && room > skip + 1 &&
               DerElement::IsSingleElement(bytes + from + skip, room - skip)) {
      ElementOffsets(der, from + skip, from + room, out);
    }
    at = from + room;
  }
}

class KeyEdits : public ssh_test::KeyFileTest {
 protected:
  // openssl's key files of every kind the readers take.
  std::vector<KeyFile> OpensslKeyFiles() {
    std::vector<KeyFile> files;
    auto add = [&](const std::string& name, const std::string& label, const std::string& pemPath) {
      ByteString der;
      ASSERT_EQ(CertificateFormats::DecodePem(ReadFile(pemPath).c_str(), label.c_str(), der, nullptr), 0) << name;
      files.push_back({name, label, Bytes(der)});
    };
    auto publicOf = [&](const std::string& name, const std::string& pemPath) {
      const std::string out = pemPath + ".pub.pem";
      pki_test::Run("openssl pkey -in " + pemPath + " -pubout -out " + out);
      add(name + " SubjectPublicKeyInfo", "PUBLIC KEY", out);
    };
    for (const char* kind : {"rsa", "dsa", "ec", "ec384.explicit"}) {
      const std::string traditional = pki_test::DataPath(std::string("pem/") + kind + ".trad.pem");
      const std::string label = std::string(kind) == "rsa" ? "RSA PRIVATE KEY"
                                : std::string(kind) == "dsa" ? "DSA PRIVATE KEY"
                                                             : "EC PRIVATE KEY";
      add(std::string(kind) + " traditional", label, traditional);
      add(std::string(kind) + " PKCS#8", "PRIVATE KEY", pki_test::DataPath(std::string("pem/") + kind + ".pkcs8.pem"));
      pki_test::Run("cp " + traditional + " " + Path(std::string(kind) + ".pem"));
      publicOf(kind, Path(std::string(kind) + ".pem"));
    }
    pki_test::Run("openssl rsa -in " + pki_test::DataPath("pem/rsa.trad.pem") + " -RSAPublicKey_out -out " +
                  Path("rsa.rsapub.pem"));
    add("rsa RSAPublicKey", "RSA PUBLIC KEY", Path("rsa.rsapub.pem"));
    pki_test::Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -pkeyopt ec_param_enc:explicit "
                  "-out " + Path("k1.pem") + " && openssl pkey -in " + Path("k1.pem") + " -traditional -out " +
                  Path("k1.trad.pem"));
    add("explicit secp256k1 traditional", "EC PRIVATE KEY", Path("k1.trad.pem"));
    publicOf("explicit secp256k1", Path("k1.pem"));
    for (const char* kind : {"ed25519", "x25519", "ed448", "x448"}) {
      pki_test::Run(std::string("openssl genpkey -algorithm ") + kind + " -out " + Path(std::string(kind) + ".pem"));
      add(std::string(kind) + " PKCS#8", "PRIVATE KEY", Path(std::string(kind) + ".pem"));
      publicOf(kind, Path(std::string(kind) + ".pem"));
    }
    return files;
  }
};

// Every element of every file with its tag replaced by a BOOLEAN, an OCTET
// STRING (a UTF8String in place of one) and a SET (a SEQUENCE in place of
// one): the readers take an edited file exactly when openssl does. The one
// place where they are stricter is the parameters of rsaEncryption, NULL or
// absent (RFC 8017, A.1), where openssl takes any element.
TEST_F(KeyEdits, TagsAsOpensslReadsThem) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::vector<KeyFile> files = OpensslKeyFiles();
  ASSERT_FALSE(HasFatalFailure());
  for (const KeyFile& file : files) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(WeRead(file, file.der));
    ASSERT_TRUE(OpensslReads(file, file.der));
    std::vector<int> offsets;
    ElementOffsets(file.der, 0, static_cast<int>(file.der.size()), offsets);
    for (const int at : offsets) {
      const auto tag = static_cast<uint8_t>(file.der[at]);
      const uint8_t replacements[] = {0x01, static_cast<uint8_t>(tag == 0x04 ? 0x0C : 0x04),
                                      static_cast<uint8_t>(tag == 0x31 ? 0x30 : 0x31)};
      for (const uint8_t replacement : replacements) {
        if (replacement == tag) continue;
        std::string edited = file.der;
        edited[at] = static_cast<char>(replacement);
        const bool ours = WeRead(file, edited);
        EXPECT_EQ(ours, tag != 0x05 && OpensslReads(file, edited))
            << "tag " << std::hex << int{tag} << " at " << std::dec << at << " made " << std::hex << int{replacement};
      }
    }
  }
}

// The EC public point beside the private scalar, and alone: each of its
// bytes changed (the point leaves the curve), the point of another key (on
// the curve, not the scalar's), the byte the search first found (byte 120 of
// the P-256 SEC 1 file set to fd), and the other SEC 1 forms of the point.
// The readers take a file exactly when openssl finds the key sound.
TEST_F(KeyEdits, EcPointsAsOpensslChecksThem) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::string own = pki_test::DataPath("pem/ec.trad.pem");
  const std::string other = Path("other.pem");
  pki_test::Run("openssl ecparam -genkey -noout -name prime256v1 -out " + other);
  struct Form {
    const char* name;
    const char* label;
    std::string command;  // openssl writes the file
  };
  const Form forms[] = {
      {"SEC 1", "EC PRIVATE KEY", "openssl ec -in " + own},
      {"SEC 1, compressed point", "EC PRIVATE KEY", "openssl ec -conv_form compressed -in " + own},
      {"SEC 1, hybrid point", "EC PRIVATE KEY", "openssl ec -conv_form hybrid -in " + own},
      {"PKCS#8", "PRIVATE KEY", "openssl pkey -in " + own},
      {"SubjectPublicKeyInfo", "PUBLIC KEY", "openssl pkey -pubout -in " + own},
      {"SubjectPublicKeyInfo, hybrid point", "PUBLIC KEY", "openssl ec -pubout -conv_form hybrid -in " + own},
  };
  const std::string otherPoint = pki_test::KeyDump(pki_test::Run("openssl ec -noout -text -in " + other))["pub"];
  ASSERT_EQ(otherPoint.size(), 65u);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    KeyFile file{form.name, form.label, ""};
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(pki_test::Run(form.command + " -outform PEM").c_str(), form.label, der,
                                            nullptr),
              0);
    file.der = Bytes(der);
    ASSERT_TRUE(WeRead(file, file.der));
    // The point is the contents of the last BIT STRING of the file.
    const std::size_t bits = file.der.rfind(std::string("\x03", 1));
    ASSERT_NE(bits, std::string::npos);
    const std::size_t point = bits + 3;
    const std::size_t length = file.der.size() - point;
    std::vector<std::pair<std::string, std::string>> edits;
    for (std::size_t i = 0; i < length; ++i) {
      std::string edited = file.der;
      edited[point + i] = static_cast<char>(edited[point + i] ^ 0x01);
      edits.emplace_back("byte " + std::to_string(i) + " of the point", edited);
    }
    if (length == otherPoint.size()) {
      std::string swapped = file.der;
      swapped.replace(point, length, form.name == std::string("SEC 1, hybrid point") ||
                                             form.name == std::string("SubjectPublicKeyInfo, hybrid point")
                                         ? std::string(1, static_cast<char>(0x06 | (otherPoint[64] & 1))) +
                                               otherPoint.substr(1)
                                         : otherPoint);
      edits.emplace_back("the point of another key", swapped);
    }
    if (form.name == std::string("SEC 1")) {
      ASSERT_EQ(file.der.size(), 121u);
      std::string found = file.der;
      found[120] = static_cast<char>(0xfd);
      edits.emplace_back("byte 120 set to fd", found);
    }
    for (const auto& [what, edited] : edits) {
      EXPECT_EQ(WeRead(file, edited), OpensslReads(file, edited)) << what;
    }
  }
}

// A key whose public part is written beside the private part names one key
// only when the two agree. openssl ignores the [1] publicKey of an RFC 8410
// PKCS#8 key and the other readers have no such peer: the verdicts are the
// library's own.
TEST_F(KeyEdits, PublicKeysBesideThePrivateKeyMustBeItsOwn) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  // OneAsymmetricKey version 1 (v2) of an Ed25519 private key with the
  // public key of the same or of another key, both made by openssl.
  for (const char* kind : {"ed25519", "x25519"}) {
    SCOPED_TRACE(kind);
    pki_test::Run(std::string("openssl genpkey -algorithm ") + kind + " -out " + Path("a.pem") +
                  " && openssl genpkey -algorithm " + kind + " -out " + Path("b.pem"));
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(ReadFile(Path("a.pem")).c_str(), "PRIVATE KEY", der, nullptr), 0);
    for (const char* publicOf : {"a.pem", "b.pem"}) {
      const std::string raw = pki_test::KeyDump(pki_test::Run("openssl pkey -noout -text -in " + Path(publicOf)))["pub"];
      ASSERT_EQ(raw.size(), 32u);
      DerBuffer v2;
      v2.AppendInteger(1);
      const std::string rest = Bytes(der).substr(5);  // after SEQUENCE header and version 0
      v2.AppendBytes(rest.data(), static_cast<int>(rest.size()));
      const std::string bits = std::string(1, '\0') + raw;
      v2.AppendElement(bits.data(), static_cast<int>(bits.size()), 0x81);
      v2.WrapContentsAnyLength(0x30);
      const KeyFile file{kind, "PRIVATE KEY", Bytes(v2)};
      EXPECT_EQ(WeRead(file, file.der), std::string(publicOf) == "a.pem") << publicOf;
    }
  }

  // A JSON Web Key whose x and y are those of another key than its d, all
  // three from openssl's dump of P-256 keys.
  pki_test::Run("openssl ecparam -genkey -noout -name prime256v1 -out " + Path("c.pem") +
                " && openssl ecparam -genkey -noout -name prime256v1 -out " + Path("d.pem"));
  auto jwk = [&](const std::string& privateOf, const std::string& publicOf) {
    auto base64Url = [](const std::string& bytes) {
      ByteString text;
      text.AppendBase64(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 1);
      std::string unpadded = Bytes(text);
      while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
      return unpadded;
    };
    const auto d = pki_test::KeyDump(pki_test::Run("openssl ec -noout -text -in " + Path(privateOf)));
    const auto q = pki_test::KeyDump(pki_test::Run("openssl ec -noout -text -in " + Path(publicOf)));
    std::string scalar = d.at("priv");
    while (scalar.size() > 32 && scalar[0] == 0) scalar.erase(0, 1);
    return "{\"kty\":\"EC\",\"crv\":\"P-256\",\"x\":\"" + base64Url(q.at("pub").substr(1, 32)) + "\",\"y\":\"" +
           base64Url(q.at("pub").substr(33, 32)) + "\",\"d\":\"" + base64Url(scalar) + "\"}";
  };
  for (const char* publicOf : {"c.pem", "d.pem"}) {
    JwkStore key;
    EXPECT_EQ(key.Parse(jwk("c.pem", publicOf).c_str()), std::string(publicOf) == "c.pem" ? 0 : 1401) << publicOf;
  }
}

// An OpenSSH ECDSA private key of ssh-keygen with a byte of the point in
// its private section changed: ssh-keygen refuses it, and so does the
// reader.
TEST_F(KeyEdits, OpenSshPointOffTheCurve) {
  if (!ssh_test::HaveTools({"ssh-keygen"})) GTEST_SKIP() << "ssh-keygen is not installed";
  pki_test::Run("ssh-keygen -q -t ecdsa -b 256 -N '' -f " + Path("id"));
  const std::string text = ReadFile(Path("id"));
  ByteString body;
  ASSERT_EQ(CertificateFormats::DecodePem(text.c_str(), "OPENSSH PRIVATE KEY", body, nullptr), 0);
  AsymmetricKey key;
  ASSERT_EQ(CertificateFormats::ReadOpenSshPrivateKey(key, body.Data(), body.Length(), ""), 0);
  ByteString point;
  ASSERT_EQ(key.ec.EncodePublicPoint(point), 0);
  // The point stands twice in the file: in the public blob and in the
  // private section, which the reader reads.
  std::string edited = Bytes(body);
  const std::size_t at = edited.rfind(Bytes(point));
  ASSERT_NE(at, std::string::npos);
  edited[at + 40] = static_cast<char>(edited[at + 40] ^ 0x01);
  AsymmetricKey read;
  EXPECT_EQ(CertificateFormats::ReadOpenSshPrivateKey(read, edited.data(), static_cast<int>(edited.size()), ""), 280);
  ByteString armoured;
  ASSERT_EQ(CertificateFormats::EncodePem(edited.data(), static_cast<int>(edited.size()), "OPENSSH PRIVATE KEY",
                                          armoured),
            0);
  const std::string path = PutFile("edited", Bytes(armoured));
  EXPECT_EQ(pki_test::Run("ssh-keygen -y -f " + path), "");
}

}  // namespace
}  // namespace velquor
