// Every allocation of the main operations failing in turn ends in 200 or a
// clean result, never a crash or a leak (the sanitizer run checks leaks).

#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/memory.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/store/certificate_handle.h"
#include "pki/store/certificate_store.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "pki_test_support.h"
#include "store_test_support.h"

namespace velquor {
namespace {

// Runs op with the n-th allocation failing for every n below a bound that
// the operation stays well under, then without failures. alsoAllowed is a
// code the operation documents for every failure of its own.
void EveryAllocationFails(const char* name, const std::function<int()>& op, long bound = 300,
                          int alsoAllowed = kOutOfMemory) {
  // The trace puts the operation's name into each failure message, because every caller shares the
  // same expectation below and the code alone would not tell which sweep failed.
  SCOPED_TRACE(name);
  // Rounds whose n lies beyond the operation's last allocation just succeed: if it made 40
  // allocations, n = 40 to 299 would all return 0. A bound below the real count would leave the
  // last allocations untested without any message, so raise it when an operation grows.
  for (long n = 0; n < bound; ++n) {
    memory_test_seam::FailAfter(n);
    const int rc = op();
    // The code is captured first and the seam is reset before anything is checked, so that the
    // failure setting does not reach past the operation into the next round.
    memory_test_seam::Reset();
    // With the default argument the third comparison repeats the second. Operations below return
    // -2 for a broken condition of their own, which matches none of the three and so fails here.
    EXPECT_TRUE(rc == 0 || rc == kOutOfMemory || rc == alsoAllowed) << n << ": " << rc;
  }
  // Only this run demands success. Without it an operation that answered 200, or its alsoAllowed
  // code, at every n would pass the whole loop without ever having worked.
  EXPECT_EQ(0, op());
}

TEST(PkiMemoryTest, CertificateOperations) {
  // Read outside the lambda, so that the fixture's own allocations are not among those made to
  // fail.
  const std::string der = pki_test::ReadFixture("certs/rsa_sha256.der");
  EveryAllocationFails("certificate", [&] {
    Certificate certificate;
    int rc = X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), certificate);
    // Clone reports failure through a null pointer instead of a code, so the next line turns null
    // into kOutOfMemory. From there on rc == 0 implies that clone may be dereferenced.
    Certificate* clone = rc == 0 ? certificate.Clone() : nullptr;
    if (rc == 0 && clone == nullptr) rc = kOutOfMemory;
    if (rc == 0) rc = clone->Parse();
    DerBuffer out;
    if (rc == 0) rc = X509Codec::EncodeTbsCertificate(&clone->tbs, out);
    // These getters also run on a clone whose Parse or encoding failed. Their results are dropped
    // because they return no code here: the point is that they get through a failed allocation.
    if (clone != nullptr) {
      clone->GetSubjectAltNames(1);
      clone->GetCrlDistributionPoints();
      clone->GetThumbprint("SHA256");
      clone->GetEffectiveDate("dd-MMM-yyyy HH:mm:ss");
    }
    // The clone belongs to this lambda and has to be released in every round, also when a later
    // step failed. It is still null here if decoding or cloning failed.
    DeleteOwned(clone);
    return rc;
  }, 3000);
}

TEST(PkiMemoryTest, FailedAllocationsAreReported) {
  const ByteString pss = pki_test::Buffer(pki_test::ElementAt(pki_test::ReadFixture("pss_sha256.der"), {1}));
  // The text mixes a lone byte FC, which is not valid UTF-8, with the valid UTF-8 pair C3 9C, and
  // has a comma inside a quoted value, so splitting and character conversion both have work to do.
  const char* text = "C=US, O=\"Smith, Jones & Co\", CN=M\xFCller, E=a@example.com, CN=" "\xC3\x9C";
  EveryAllocationFails("algorithm identifier", [&] {
    AlgorithmIdentifier id;
    int rc = X509Codec::DecodeAlgorithmIdentifier(pss, &id);
    AlgorithmIdentifier copy;
    // The copy, not the original, is encoded afterwards, so the encoder runs on whatever CopyFrom
    // produced.
    if (rc == 0) rc = copy.CopyFrom(id);
    DerBuffer out;
    if (rc == 0) rc = X509Codec::EncodeAlgorithmIdentifier(&copy, out, 1);
    return rc;
  });
  EveryAllocationFails("name text and DER", [&] {
    DerBuffer der;
    int rc = X509Codec::EncodeName(text, der);
    PackedStringList pair;
    if (rc == 0) rc = pair.AppendText("2.5.4.3");
    // The value contains a zero byte, so its length 6 is passed explicitly; read as a C string it
    // would end after two bytes.
    if (rc == 0) rc = pair.AppendBytes("\x1E\x04\x00\x41\x03\xA9", 6);
    ByteString printed;
    if (rc == 0) rc = X509Codec::FormatAttributePairs(pair, printed);
    return rc;
  });
  EveryAllocationFails("canonical text", [&] {
    ByteString out;
    const int rc = CertificateFormats::CanonicalDistinguishedName(text, out);
    // Memory running out inside gives the input back unchanged.
    if (rc == 0 && out.Length() != 0 && pki_test::Bytes(out) != text) {
      // Attributes come out ordered by name: C, O, CN, E, CN becomes C, CN, CN, E, O, with the two
      // CN values in their input order. A half-converted text equals neither this nor the input
      // and fails.
      EXPECT_EQ("C=US,CN=M\xFC" "ller,CN=\xC3\x9C,E=a@example.com,O=\"Smith, Jones & Co\"", pki_test::Bytes(out));
    }
    return rc;
  });
  AsymmetricKey key;
  key.type = AsymmetricKey::kEdwards;
  key.edwards.curveIndex = EcKey::kEd25519;
  // A raw Ed25519 private key is 32 bytes of any value, so a constant fill will do.
  key.edwards.rawPrivateKey.Assign(std::string(32, '\x07').data(), 32);
  key.AddAttribute("Comment", "c");
  EveryAllocationFails("key holder", [&] {
    AsymmetricKey copy;
    int rc = copy.CopyFrom(key);
    AsymmetricKey pub;
    if (rc == 0) rc = copy.CopyPublicTo(pub);
    // Saving comes before the change and restoring after it, so that the restore meets attributes
    // that differ from the saved ones.
    if (rc == 0) rc = copy.SaveAttributes();
    if (rc == 0) rc = copy.SetAttribute("JWK_3_exp", "1");
    if (rc == 0) rc = copy.RestoreAttributes();
    return rc;
  });
}

TEST(PkiMemoryTest, KeyFilesUnderFailedAllocations) {
  const std::string des3 = pki_test::ReadFixture("pem/rsa.trad.des3.pem");
  const std::string pbes2 = pki_test::ReadFixture("pem/ec.pbes2.pem");
  EveryAllocationFails("encrypted PEM block", [&] {
    ByteString der;
    return CertificateFormats::DecodePem(des3.c_str(), "RSA PRIVATE KEY", der, "secret");
  });
  // The EncryptedPrivateKeyInfo reader reports every failure as 1424.
  EveryAllocationFails(
      "encrypted PKCS#8 and the EC reader",
      [&] {
        ByteString der;
        // No password is given here, unlike the block above: this PEM layer is only armor, and the
        // encryption sits inside the DER, where the next step removes it with "secret".
        int rc = CertificateFormats::DecodePem(pbes2.c_str(), "ENCRYPTED PRIVATE KEY", der, nullptr);
        PemArmor info;
        if (rc == 0) rc = PrivateKeyEncryption::DecryptPrivateKeyInfo(info, der.Data(), der.Length(), "secret");
        AsymmetricKey key;
        key.type = AsymmetricKey::kEc;
        if (rc == 0) rc = CertificateFormats::DecodeEcPrivateKey(info.Data(), info.Length(), key.ec);
        ByteString pem;
        // The traditional export is expected to refuse with 1424, which counts as success here.
        // Any other answer, 0 and 200 included, becomes -2 and fails the round.
        if (rc == 0) rc = CertificateFormats::ExportTraditionalPrivateKey(key, nullptr, pem) == 1424 ? 0 : -2;
        if (rc == 0) rc = CertificateFormats::ExportPkcs8PrivateKey(key, nullptr, pem);
        return rc;
      },
      300, 1424);
  EveryAllocationFails("XML keys", [&] {
    PackedStringList certificates;
    LazyPointerArray<AsymmetricKey> keys;
    return CertificateFormats::ReadXmlKeys(
        "<r><DSAKeyValue><P>Fw==</P><Q>Cw==</Q><G>Ag==</G></DSAKeyValue>"
        "<X509Data><X509Certificate>MAA=</X509Certificate>"
        "</X509Data></r>",
        certificates, keys);
  });
}

// An Ed25519 key: the big-integer layer, which the curves of the other kinds
// use, stops the process when memory runs out.
TEST(PkiMemoryTest, KeyReadersWritersAndPfx) {
  AsymmetricKey key;
  ASSERT_EQ(CertificateFormats::GenerateKey("Ed25519", 0, key), 0);
  ByteString openssh;
  // The empty password has to match the one given to the reader below.
  ASSERT_EQ(PrivateKeyEncryption::EncodeOpenSshKey(openssh, "", "c", nullptr, nullptr, &key.edwards, "", 0), 0);
  // The SSH readers report every failure of their own as 280.
  EveryAllocationFails(
      "OpenSSH reader and fingerprint",
      [&] {
        AsymmetricKey read;
        int rc = CertificateFormats::ReadOpenSshPrivateKey(read, openssh.Data(), openssh.Length(), "");
        ByteString text;
        if (rc == 0) rc = CertificateFormats::SshKeyFingerprint(read, text, "SHA256");
        return rc;
      },
      300, 280);
  EveryAllocationFails("key containers", [&] {
    ByteString pem;
    // One buffer serves both directions: the private key is written as text and read back, then
    // the public key taken from the key just read replaces it and is read by pointer and length.
    int rc = CertificateFormats::EncodePrivateKey(key, pem, 1);
    AsymmetricKey read;
    if (rc == 0) rc = CertificateFormats::ReadPemKey(read, pem.CStr());
    if (rc == 0) rc = CertificateFormats::EncodePublicKey(read, pem, 0);
    if (rc == 0) rc = CertificateFormats::ReadPublicKeyInfo(read, pem.Data(), pem.Length());
    return rc;
  });
  Certificate certificate;
  // Made once before the sweep, so that EncodePfx packs the same finished certificate in every
  // round; the one created inside only exercises creation.
  ASSERT_EQ(X509Codec::CreateCertificate(key, "CN=m", "01", 0, 1, nullptr, nullptr, nullptr, "", certificate), 0);
  EveryAllocationFails(
      "certificate creation and PFX",
      [&] {
        Certificate created;
        int rc = X509Codec::CreateCertificate(key, "CN=m", "01", 0, 1, nullptr, nullptr, nullptr, "", created);
        ByteString pfx;
        if (rc == 0) rc = X509Codec::EncodePfx(certificate, "pw", key, 0, nullptr, "1.2.840.113549.1.12.1.3", pfx);
        return rc;
      },
      200);
}

// The store's copies and reorderings: a failure returns 200 and leaves the
// entries, or the bundle's order, as they were.
TEST(PkiMemoryTest, CertificateStoreUnderFailedAllocations) {
  Pkcs12Store pfx;
  ASSERT_TRUE(store_test::LoadPfx("leaf_named.p12", "", false, pfx));
  P7bCertificateBundle bundle;
  ASSERT_TRUE(store_test::LoadP7b("root_leaf_intermediate.p7b", bundle));
  Certificate leaf;
  ASSERT_TRUE(store_test::LoadCertificate("leaf.der", leaf));
  AsymmetricKey leafKey;
  ASSERT_TRUE(store_test::LoadKey("leaf.key.der", leafKey));
  const std::string root = store_test::StoreFixture("root.der");
  EveryAllocationFails("store", [&] {
    CertificateStore store;
    int rc = kOk;
    const auto add = [&](const std::function<int()>& op) {
      // After the first failure rc stays set and the remaining adds are skipped. The count is
      // compared around each add, so a bundle that fails partway must not leave its first
      // certificates behind.
      const int before = store.entries.Count();
      if (rc == kOk && (rc = op()) != kOk) {
        EXPECT_EQ(store.entries.Count(), before);
      }
    };
    // The order of the adds matters: the pairing check below expects the plain leaf at index 1 and
    // 4 entries in total.
    add([&] { return store.AddPkcs12(pfx); });
    add([&] { return store.AddCertificate(leaf); });
    add([&] { return store.AddP7bBundle(bundle); });
    add([&] { return store.AddKey(leafKey); });
    int paired = 0;
    // Reached with kOk only if all four adds succeeded, which is why fixed numbers can be checked
    // after a failed pairing.
    if (rc == kOk && (rc = store.PairKeysWithCertificates(paired)) != kOk) {
      EXPECT_NE(store.entries.At(1)->certificate, nullptr);  // still the plain leaf
      EXPECT_EQ(store.entries.Count(), 4);
    }
    // Both selections run even on a store that a failed add left partly filled, and their results
    // are ignored.
    store.SelectBySubject("Store Root");
    store.SelectByEncoded(root.data(), static_cast<int>(root.size()));
    CertificateHandle handle;
    if (rc == kOk) rc = handle.store.CopyFrom(store);
    CertificateHandle* copy = rc == kOk ? handle.Clone() : nullptr;
    if (rc == kOk && copy == nullptr) rc = kOutOfMemory;
    if (copy != nullptr) copy->GetCertificatePem();
    DeleteOwned(copy);
    P7bCertificateBundle chain;
    if (rc == kOk) rc = chain.CopyFrom(bundle);
    // The bundle starts with the root, so after a failed ordering the root must still be at index
    // 0.
    if (rc == kOk && (rc = chain.OrderChain()) != kOk) {
      EXPECT_STREQ(chain.CertificateAt(0)->tbs.subject.CStr(), "O=Velquor Tests, CN=Store Root");
    }
    return rc;
  }, 600);
}

// Certificate input in DER, Base64 and PEM; the opener's own steps pass
// 200 on instead of trying the next format.
TEST(PkiMemoryTest, OpeningInput) {
  const std::string leaf = pki_test::ReadFixture("stores/leaf.der");
  ByteString base64;
  base64.AppendBase64(leaf.data(), static_cast<int>(leaf.size()), 1, 64, 0);
  const std::string text(base64.Data(), static_cast<std::size_t>(base64.Length()));
  const std::string chain = pki_test::Run("openssl x509 -inform DER -in " + pki_test::DataPath("stores/root.der")) +
                            pki_test::Run("openssl x509 -inform DER -in " + pki_test::DataPath("stores/leaf.der"));
  for (const std::string* input : {&leaf, &text, &chain}) {
    // The first 12 bytes of the input label the sweep; for the PEM chain that is "-----BEGIN C".
    EveryAllocationFails(input->substr(0, 12).c_str(), [&] {
      CertificateStore store;
      ByteString log, error;
      // Passing the error and log buffers puts their allocations into the sweep as well.
      int rc = store.Open(input->data(), static_cast<int>(input->size()), false, nullptr, &error, &log);
      CertificateStore copy;
      if (rc == 0) rc = copy.CopyFrom(store);
      if (rc == 0) rc = store.SelectBySubject("*");
      return rc;
    }, 3000);
  }
}

// Selection through the handle: Load of a P7B bundle and SetEncoded inside
// it, Load of a PEM chain by subject and SetEncoded as a store of its own
// (PFX keys would reach the big-integer layer). The handle answers 200 or
// succeeds; a subject miss that the store's name matching turns into 272 is
// the only other answer.
TEST(PkiMemoryTest, HandleSelectionUnderFailedAllocations) {
  const std::string p7b = store_test::StoreFixture("root_leaf_intermediate.p7b");
  const std::string intermediate = store_test::StoreFixture("intermediate.der");
  const std::string chain = pki_test::Run("openssl x509 -inform DER -in " + store_test::StorePath("leaf.der")) +
                            pki_test::Run("openssl x509 -inform DER -in " + store_test::StorePath("root.der"));
  // An empty chain would make the second Load fail for a reason unrelated to memory, so the test
  // stops here.
  ASSERT_FALSE(chain.empty());
  EveryAllocationFails(
      "handle",
      [&] {
        CertificateHandle handle;
        int rc = handle.Load(p7b.data(), static_cast<int>(p7b.size()), "", "*", 12, nullptr);
        if (rc == 0) rc = handle.SetEncoded(intermediate.data(), static_cast<int>(intermediate.size()));
        // The intermediate is in the bundle, so selecting it must keep the bundle loaded and the
        // store length equal to the P7B size. A handle that had replaced its store would report
        // another length and give -2.
        if (rc == 0 && handle.GetStoreLength() != static_cast<int>(p7b.size())) rc = -2;  // found inside
        ByteString log;
        if (rc == 0) rc = handle.Load(chain.data(), static_cast<int>(chain.size()), "", "CN=Store Root", 7, &log);
        // The PEM chain holds just the leaf and the root, so this time the same certificate is not
        // found inside.
        if (rc == 0) rc = handle.SetEncoded(intermediate.data(), static_cast<int>(intermediate.size()));
        return rc;
      },
      4000, 272);
}

}  // namespace
}  // namespace velquor
