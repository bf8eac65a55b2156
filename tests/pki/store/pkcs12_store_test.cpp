// The PKCS#12 record: its shell against openssl's reading of the MAC fields,
// the key of each certificate over real bag orders, deep copies and the
// selections inside a PFX.
#include <gtest/gtest.h>

#include <cctype>
// GCC 12 reports a false -Wmaybe-uninitialized inside libstdc++'s <regex> when
// it inlines at -O1 with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>

#include "pki/store/pkcs12_store.h"
#include "pki/store_test_support.h"

namespace velquor {
namespace {

using store_test::LoadPfx;
using store_test::StoreFixture;

// The iteration count and both lengths are taken from openssl at run time; only the digest OIDs
// are written into the table.
TEST(Pkcs12StoreParse, MacFieldsAsOpensslReadsThem) {
  struct Row {
    const char* file;
    bool legacy;
    const char* macOid;
  };
  const Row rows[] = {
      {"leaf_aes.p12", false, "2.16.840.1.101.3.4.2.1"},
      {"leaf_legacy.p12", true, "1.3.14.3.2.26"},
      {"certtool_ca_first.p12", false, "2.16.840.1.101.3.4.2.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // openssl prints this information on stderr, hence the redirection. The pipeline ends with the
    // status of cat, so a failing openssl shows up as text the pattern below does not match.
    const std::string info = store_test::Run(std::string("openssl pkcs12 ") + (row.legacy ? "-legacy " : "") +
                                             "-info -noout -passin pass:secret -in " + store_test::StorePath(row.file) +
                                             " 2>&1 | cat");
    std::smatch m;
    // The matches in `m` point into `info`, which therefore has to stay alive and unchanged until
    // the last comparison. The \s+ spans the line break in openssl's output.
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Iteration (\\d+)\\s+MAC length: (\\d+), salt length: (\\d+)")));
    Pkcs12Store pfx;
    const std::string bytes = StoreFixture(row.file);
    pfx.pfxData.Assign(bytes.data(), static_cast<int>(bytes.size()));
    // No password has been set: the MAC fields lie outside the protected contents, so Parse can
    // read them without one.
    ASSERT_EQ(pfx.Parse(), 0);
    EXPECT_EQ(pfx.version, 3);
    EXPECT_STREQ(pfx.macAlgorithm.CStr(), row.macOid);
    EXPECT_EQ(pfx.macIterations, std::stoi(m[1]));
    EXPECT_EQ(pfx.macDigest.Length(), std::stoi(m[2]));
    EXPECT_EQ(pfx.macSalt.Length(), std::stoi(m[3]));
  }
}

TEST(Pkcs12StoreParse, ShellErrors) {
  Pkcs12Store withoutMac;
  const std::string plain = StoreFixture("leaf_named.p12");
  withoutMac.pfxData.Assign(plain.data(), static_cast<int>(plain.size()));
  EXPECT_EQ(withoutMac.Parse(), 0);
  // An empty algorithm is the sign that the file has no MAC. The iteration count cannot tell,
  // since it then holds 1, the standard's default.
  EXPECT_TRUE(withoutMac.macAlgorithm.IsEmpty());
  EXPECT_EQ(withoutMac.macIterations, 1);

  struct Row {
    std::string der;
    int code;
  };
  // Ten bytes: a SEQUENCE header announcing 8, the version 3 in three bytes, and five bytes of
  // content info that hold just an OID. Lengths are passed explicitly because DER may contain zero
  // bytes, as the last row does.
  const std::string macFree = std::string("\x30\x08\x02\x01\x03\x30\x03\x06\x01\x2a", 10);
  // Code 447 is for a well-formed shell that ends after the version, 446 for a broken structure.
  // The third row announces 8 bytes and has 6. The last row begins with the same version and
  // content info as `macFree`, which parses, so its 446 comes from the MacData.
  const Row rows[] = {
      {std::string("\x30\x03\x02\x01\x03", 5), 447},                 // version only
      {std::string("\x31\x03\x02\x01\x03", 5), 446},                 // not a SEQUENCE
      {std::string("\x30\x08\x02\x01\x03\x30\x03\x06", 8), 446},     // cut short
      {macFree, 0},
      // MacData whose iteration count is 0.
      {std::string("\x30\x1d\x02\x01\x03\x30\x03\x06\x01\x2a\x30\x13\x30\x0b\x30\x05\x06\x01\x2a\x05\x00"
                   "\x04\x02\xaa\xbb\x04\x01\x01\x02\x01\x00",
                   31),
       446},
  };
  for (const Row& row : rows) {
    Pkcs12Store pfx;
    pfx.pfxData.Assign(row.der.data(), static_cast<int>(row.der.size()));
    EXPECT_EQ(pfx.Parse(), row.code) << testing::PrintToString(row.der);
  }
}

// What CurrentKey gives for the certificate at an index.
enum class Expect { kKeyBag, kOwnPublicKey, kNull };

// CurrentKey is checked on real files whose lists are then reshaped, so that pairing by
// localKeyId, pairing by the key itself and the fallback to the certificate's public key are each
// reached.
TEST(Pkcs12StoreCurrentKey, PairsKeysWithTheirCertificates) {
  struct Row {
    const char* label;
    const char* file;
    const char* password;
    bool legacy;
    bool dropKeyIds;
    bool reverseCertificates;
    int index;
    Expect expect;
  };
  // These files have at most one key bag, so a leaf at index 2 cannot be paired by position. With
  // ids it is found through its localKeyId, without them by comparing the keys.
  const Row rows[] = {
      // openssl: leaf, intermediate, root, then the key bag; the leaf and key share a localKeyId.
      {"openssl leaf", "leaf_named.p12", "", false, false, false, 0, Expect::kKeyBag},
      {"openssl intermediate", "leaf_named.p12", "", false, false, false, 1, Expect::kOwnPublicKey},
      {"openssl root", "leaf_named.p12", "", false, false, false, 2, Expect::kOwnPublicKey},
      // certtool: root, intermediate, leaf, each with its own localKeyId.
      {"certtool root first", "certtool_ca_first.p12", "secret", false, false, false, 0, Expect::kOwnPublicKey},
      {"certtool leaf last", "certtool_ca_first.p12", "secret", false, false, false, 2, Expect::kKeyBag},
      // Without localKeyIds: the bag at the certificate's index when it is its key.
      {"index pairing, AES", "leaf_aes.p12", "secret", false, true, false, 0, Expect::kKeyBag},
      {"index pairing, legacy", "leaf_legacy.p12", "secret", true, true, false, 0, Expect::kKeyBag},
      // CA first without localKeyIds: the root must not get the leaf's key.
      {"root before leaf", "leaf_unnamed.p12", "", false, true, true, 0, Expect::kOwnPublicKey},
      {"leaf after the CAs", "leaf_unnamed.p12", "", false, true, true, 2, Expect::kKeyBag},
      {"certtool, ids dropped", "certtool_ca_first.p12", "secret", false, true, false, 0, Expect::kOwnPublicKey},
      {"no key bags", "cas_only.p12", "", false, false, false, 0, Expect::kOwnPublicKey},
      {"index past the lists", "cas_only.p12", "", false, false, false, 5, Expect::kNull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Pkcs12Store pfx;
    ASSERT_TRUE(LoadPfx(row.file, row.password, row.legacy, pfx));
    // Both id lists go, while certificates and key bags stay as loaded, so the pairing has only
    // the keys and positions to work with.
    if (row.dropKeyIds) {
      pfx.certificateKeyIds.Clear();
      pfx.keyBagKeyIds.Clear();
    }
    // The id lists are not reversed along with the certificates, so the first id would then
    // describe the wrong certificate. Rows that set this flag therefore drop the ids too.
    if (row.reverseCertificates) {
      LazyPointerArray<Certificate> reversed;
      for (int i = pfx.certificates.Count() - 1; i >= 0; --i) reversed.AppendCopy(*pfx.certificates.At(i));
      pfx.certificates.CopyFrom(reversed);
    }
    pfx.currentIndex = row.index;
    AsymmetricKey* key = pfx.CurrentKey();
    switch (row.expect) {
      case Expect::kKeyBag:
        ASSERT_EQ(pfx.keyBags.Count(), 1);
        // The result is the store's own key object, not a copy, so it is valid only as long as the
        // store keeps that bag and must not be deleted.
        EXPECT_EQ(key, &pfx.keyBags.At(0)->key);
        EXPECT_TRUE(key->HasPrivateKey());
        break;
      case Expect::kOwnPublicKey:
        // Without a matching bag the caller still gets a key, but only the public one from the
        // certificate. Code that wants to sign or decrypt has to ask HasPrivateKey first; a
        // non-null result is not enough.
        EXPECT_EQ(key, &pfx.certificates.At(row.index)->tbs.subjectPublicKeyInfo.key);
        EXPECT_FALSE(key->HasPrivateKey());
        break;
      case Expect::kNull:
        EXPECT_EQ(key, nullptr);
        break;
    }
  }
  Pkcs12Store empty;
  // With neither a certificate nor a key bag at the current index there is nothing to fall back
  // to.
  EXPECT_EQ(empty.CurrentKey(), nullptr);
  // A key-only PFX: the bag at the index stands for itself.
  Pkcs12Store keysOnly;
  ASSERT_TRUE(store_test::LoadKey("leaf.key.der", keysOnly.keyBags.AppendNew()->key));
  EXPECT_EQ(keysOnly.CurrentKey(), &keysOnly.keyBags.At(0)->key);
}

TEST(Pkcs12StoreCopy, IsDeep) {
  Pkcs12Store original;
  ASSERT_TRUE(LoadPfx("leaf_aes.p12", "secret", false, original));
  // Values that differ from those of a fresh store, so a clone that left these fields out would be
  // seen.
  original.currentIndex = 2;
  original.errorText.Assign("Private key is not parsed.");
  Pkcs12Store* copy = original.Clone();
  ASSERT_NE(copy, nullptr);
  // The changes reach a text, raw bytes, a nested certificate, a nested RSA number and an id list,
  // each of which could be shared by mistake.
  original.password.Assign("changed");
  original.macSalt.Assign("salt");
  original.certificates.At(0)->tbs.subject.Assign("CN=changed");
  original.keyBags.At(0)->key.rsa.n.Assign("x");
  original.certificateKeyIds.Clear();

  EXPECT_STREQ(copy->password.CStr(), "secret");
  // The original's salt is now the four bytes of "salt"; the copy still has the eight from the
  // file.
  EXPECT_EQ(copy->macSalt.Length(), 8);
  EXPECT_EQ(copy->macIterations, 2048);
  EXPECT_EQ(copy->currentIndex, 2);
  EXPECT_STREQ(copy->errorText.CStr(), "Private key is not parsed.");
  EXPECT_EQ(store_test::Bytes(copy->pfxData), StoreFixture("leaf_aes.p12"));
  ASSERT_EQ(copy->certificates.Count(), 3);
  EXPECT_STREQ(copy->certificates.At(0)->tbs.subject.CStr(), "O=Velquor Tests, CN=store.example.com");
  // 256 bytes are a 2048-bit modulus, against the single byte now in the original.
  EXPECT_EQ(copy->keyBags.At(0)->key.rsa.n.Length(), 256);
  EXPECT_EQ(copy->certificateKeyIds.Count(), 3);
  EXPECT_EQ(copy->certificateKeyIds.GetItemLength(0), 20);
  delete copy;
}

TEST(Pkcs12StoreSelect, ThumbprintSubjectAndBytes) {
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  const std::string sha1 = store_test::OpensslHex("intermediate.der", "-fingerprint -sha1");
  const std::string sha256 = store_test::OpensslHex("root.der", "-fingerprint -sha256");
  const std::string md5 = store_test::OpensslHex("intermediate.der", "-fingerprint -md5");
  // Stops here if openssl gave no usable digest. The row with 39 digits also relies on this being
  // exactly 40.
  ASSERT_EQ(sha1.size(), 40u);
  std::string sha1Upper = sha1;
  // toupper is undefined for negative values, which a plain char may hold, hence the detour
  // through unsigned char.
  for (char& c : sha1Upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Row {
    std::string subject;
    int result;
    int current;
  };
  // The prefix is accepted in either case and with spaces or tabs around the equals sign. The
  // first three rows carry 40, 64 and 32 digits, and nothing else in the text says which digest is
  // meant.
  const Row rows[] = {
      {"THUMBPRINT = " + sha1Upper, 1, 1},
      {"Thumbprint=" + sha256, 2, 2},
      {"\tthumbprint =\t" + md5, 1, 1},
      // 39 digits are no thumbprint; the text then matches no subject.
      {"THUMBPRINT = " + sha1.substr(0, 39), -1, 0},
      {"CN=Store Root", 2, 2},
      {"store intermediate", 1, 1},
      {"*", 0, 0},
      {"CN=nobody", -1, 0},
  };
  for (const Row& row : rows) {
    // Starting at 2 makes the reset to 0 after a miss visible.
    pfx.currentIndex = 2;
    EXPECT_EQ(pfx.FindSubject(row.subject.c_str()), row.result) << row.subject;
    EXPECT_EQ(pfx.currentIndex, row.current) << row.subject;
  }
  EXPECT_EQ(pfx.FindThumbprint(("thumbprint=" + sha1).c_str()), 1);
  // Bare digits are not taken for a thumbprint; the prefix is required.
  EXPECT_EQ(pfx.FindThumbprint(sha1.c_str()), -1);

  const std::string root = StoreFixture("root.der");
  pfx.currentIndex = 0;
  EXPECT_EQ(pfx.SelectByEncoded(root.data(), static_cast<int>(root.size())), 2);
  EXPECT_EQ(pfx.currentIndex, 2);
  // One byte less than the full encoding is no match. Unlike FindSubject, this miss leaves the
  // selection where it was.
  EXPECT_EQ(pfx.SelectByEncoded(root.data(), static_cast<int>(root.size()) - 1), -1);
  EXPECT_EQ(pfx.currentIndex, 2);
}

}  // namespace
}  // namespace velquor
