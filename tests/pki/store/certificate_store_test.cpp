// The certificate store: what each entry kind answers, copies made by the
// Add operations, selection by subject and by bytes, pairing keys with
// certificates, and what Clear keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/memory.h"
#include "pki/store/certificate_store.h"
#include "pki/store_test_support.h"

namespace velquor {
namespace {

using store_test::LoadCertificate;
using store_test::LoadKey;
using store_test::LoadP7b;
using store_test::LoadPfx;
using store_test::StoreFixture;

// These are the normalised forms, O before CN with a comma and a space between, as the store
// reports them whatever spelling a search used.
constexpr const char* kLeaf = "O=Velquor Tests, CN=store.example.com";
constexpr const char* kIntermediate = "O=Velquor Tests, CN=Store Intermediate";
constexpr const char* kRoot = "O=Velquor Tests, CN=Store Root";

TEST(CertificateStoreEntry, EachKindGivesItsCertificateAndKey) {
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  AsymmetricKey leafKey;
  ASSERT_TRUE(LoadKey("leaf.key.der", leafKey));
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  P7bCertificateBundle bundle;
  ASSERT_TRUE(LoadP7b("root_leaf_intermediate.p7b", bundle));
  SecurityKeyStore token;
  // The token is filled as a certificate itself and carries its key in a member. The JWK below is
  // the reverse: it is filled as a key and carries certificates in its chain.
  ASSERT_TRUE(LoadCertificate("leaf.der", token));
  ASSERT_TRUE(LoadKey("leaf.key.der", token.key));
  JwkStore jwk;
  ASSERT_TRUE(LoadKey("leaf.key.der", jwk));
  // The chain gets the intermediate, which doesn't belong to the leaf key, so the JWK row below
  // can't pass by answering with the leaf.
  ASSERT_TRUE(LoadCertificate("intermediate.der", *jwk.chain.AppendNew()));

  CertificateStore store;
  // The order of these calls fixes the entry indexes 0 to 5 that the rows below rely on.
  ASSERT_EQ(store.AddCertificate(leaf), 0);
  ASSERT_EQ(store.AddPkcs12(pfx), 0);
  ASSERT_EQ(store.AddKey(leafKey), 0);
  ASSERT_EQ(store.AddP7bBundle(bundle), 0);
  ASSERT_EQ(store.AddSecurityKey(token), 0);
  ASSERT_EQ(store.AddJwk(jwk), 0);
  // Adding selects nothing, so the index stays at -1. Reading still works in that state: the
  // copies test below gets its certificate from X509 without setting an index.
  EXPECT_EQ(store.currentIndex, -1);
  ASSERT_EQ(store.entries.Count(), 6);
  int paired = 0;
  ASSERT_EQ(store.PairKeysWithCertificates(paired), 0);  // the leaf entry pairs with the key entry
  EXPECT_EQ(paired, 1);
  // Pairing turns certificate entry 0 into a pair but leaves key entry 2 in place, so the count
  // stays at 6 and the "key" row below still finds a key.
  ASSERT_EQ(store.entries.Count(), 6);
  ASSERT_NE(store.entries.At(0)->keyPair, nullptr);
  // Appended after pairing, so it takes index 6 and is the seventh row.
  store.entries.AppendNew();  // an empty entry

  struct Row {
    const char* kind;
    const char* subject;  // null: no certificate
    bool privateKey;
    bool jwk;
  };
  // Row i describes entry i. The bundle answers with the root and the PFX with the leaf, as no
  // certificate inside them has been selected yet.
  const Row rows[] = {
      {"keyPair", kLeaf, true, false},  {"pkcs12", kLeaf, true, false},         {"key", nullptr, true, false},
      {"p7b", kRoot, false, false},     {"securityKey", kLeaf, true, false},    {"jwk", kIntermediate, true, true},
      {"empty", nullptr, false, false},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(rows[i].kind);
    store.currentIndex = i;
    Certificate* certificate = store.X509();
    if (rows[i].subject == nullptr) {
      EXPECT_EQ(certificate, nullptr);
    } else {
      ASSERT_NE(certificate, nullptr);
      EXPECT_STREQ(certificate->tbs.subject.CStr(), rows[i].subject);
    }
    EXPECT_EQ(store.HasPrivateKey(), rows[i].privateKey);
    EXPECT_EQ(store.CurrentJwk() != nullptr, rows[i].jwk);
    EXPECT_EQ(store.IsPkcs12Entry(), i == 1);
    EXPECT_EQ(store.IsP7bEntry(), i == 3);
    // False for each row, since the one plain certificate entry became a pair above.
    EXPECT_EQ(store.IsCertificateEntry(), false);
    ByteString der;
    // Having no certificate is not an error: the call returns 0 and leaves the output empty, which
    // the length check expects for the key and empty entries.
    ASSERT_EQ(store.GetCertificateDer(der), 0);
    EXPECT_EQ(der.Length(), certificate != nullptr ? certificate->encoded.Length() : 0);
  }
  // A P7B index outside the bundle has no certificate and no key.
  store.currentIndex = 3;
  // The bundle holds three certificates, so index 7 is past its end; the store must answer null
  // and not read beyond the array.
  store.CurrentP7b()->currentIndex = 7;
  EXPECT_EQ(store.X509(), nullptr);
  EXPECT_EQ(store.CurrentKey(), nullptr);

  PodArray<Certificate*> all;
  // Collecting ignores the current index: all three bundle certificates are counted although the
  // bundle points at 7. The key entry and the empty entry add nothing, which gives 9.
  ASSERT_EQ(store.CollectCertificates(all), 0);
  EXPECT_EQ(all.Count(), 1 + 3 + 3 + 1 + 1);  // pair, PFX, bundle, token, x5c chain
}

TEST(CertificateStoreAdd, StoresCopiesNotTheCallersObjects) {
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  CertificateStore store;
  ASSERT_EQ(store.AddCertificate(leaf), 0);
  // Changing the caller's object after the call shows whether the store took a copy or kept a
  // reference.
  leaf.tbs.subject.Assign("CN=changed");
  EXPECT_STREQ(store.X509()->tbs.subject.CStr(), kLeaf);
  EXPECT_NE(store.X509(), &leaf);
  EXPECT_TRUE(store.IsCertificateEntry());
  ByteString der;
  ASSERT_EQ(store.GetCertificateDer(der), 0);
  EXPECT_EQ(store_test::Bytes(der), StoreFixture("leaf.der"));
  // A certificate that keeps no DER bytes is encoded anew from its fields.
  store.X509()->encoded.Clear();
  // The subject is set to the value it already had, so the new encoding can be checked against the
  // same name.
  store.X509()->tbs.subject.Assign(kLeaf);
  ASSERT_EQ(store.GetCertificateDer(der), 0);
  Certificate reread;
  ASSERT_TRUE(store_test::DecodeInto(store_test::Bytes(der), reread));
  EXPECT_STREQ(reread.tbs.subject.CStr(), kLeaf);
  // Only the common name is searched for, because openssl lays out a subject line differently from
  // version to version.
  EXPECT_NE(pki_test::OpensslOnBytes("openssl x509 -inform DER -noout -subject -in {}", store_test::Bytes(der))
                .find("store.example.com"),
            std::string::npos);

  CertificateStore empty;
  // The "x" shows that the call empties its output when there is no certificate and doesn't leave
  // the old content there.
  der.Assign("x");
  EXPECT_EQ(empty.GetCertificateDer(der), 0);
  EXPECT_TRUE(der.IsEmpty());
  EXPECT_EQ(empty.CurrentEntry(), nullptr);
  EXPECT_FALSE(empty.HasPrivateKey());
}

// A store of certificate entries in the order given.
void FillCertificates(CertificateStore& store, std::initializer_list<const char*> files) {
  // Entries go behind those already in the store, so a test can mix calls with AddKey to get the
  // order it wants. A failed ASSERT leaves only this helper, not the test that called it.
  for (const char* file : files) {
    Certificate certificate;
    ASSERT_TRUE(LoadCertificate(file, certificate));
    ASSERT_EQ(store.AddCertificate(certificate), 0);
  }
}

TEST(CertificateStoreSelect, BySubjectAmongSeveralEntries) {
  struct Row {
    const char* subject;
    int code;
    const char* current;  // subject of the current entry's certificate
  };
  // The rows cover a different case, a different order of parts, a part of the name, a miss, and
  // the two forms that ask for no particular subject. After a miss the certificate read is still
  // that of the first entry.
  const Row rows[] = {
      {"o=VELQUOR tests, cn=STORE INTERMEDIATE", 0, kIntermediate},
      {"CN=Store Intermediate,O=Velquor Tests", 0, kIntermediate},  // equal once both are normalised
      {"Intermediate", 0, kIntermediate},
      {"CN=Elsewhere", 272, kLeaf},
      {"*", 0, kLeaf},
      {"", 0, kLeaf},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subject);
    // Each row gets a fresh store, so the entry read after a miss can't be left over from an
    // earlier row.
    CertificateStore store;
    FillCertificates(store, {"leaf.der", "intermediate.der"});
    EXPECT_EQ(store.SelectBySubject(row.subject), row.code);
    EXPECT_STREQ(store.X509()->tbs.subject.CStr(), row.current);
    if (row.code == 0) {
      // currentSubject holds the full subject that was found, not the search text: "Intermediate"
      // gives kIntermediate.
      EXPECT_STREQ(store.currentSubject.CStr(), row.current);
    }
  }
  // "*" passes over a key entry to the first certificate.
  CertificateStore keyFirst;
  AsymmetricKey key;
  ASSERT_TRUE(LoadKey("root.key.der", key));
  ASSERT_EQ(keyFirst.AddKey(key), 0);
  FillCertificates(keyFirst, {"intermediate.der"});
  EXPECT_EQ(keyFirst.SelectBySubject("*"), 0);
  EXPECT_EQ(keyFirst.currentIndex, 1);
  // Keys only: "*" keeps the first entry; a subject finds nothing.
  CertificateStore keysOnly;
  ASSERT_EQ(keysOnly.AddKey(key), 0);
  ASSERT_EQ(keysOnly.AddKey(key), 0);
  EXPECT_EQ(keysOnly.SelectBySubject("*"), 0);
  EXPECT_EQ(keysOnly.SelectBySubject("CN=Store Root"), 272);
  // Several entries have no thumbprint selector.
  CertificateStore two;
  FillCertificates(two, {"leaf.der", "intermediate.der"});
  // This is the correct thumbprint of entry 1, so the 272 comes from the selector not being
  // supported among several entries. SingleEntries below has it working inside one PFX.
  const std::string selector = std::string("thumbprint=") + two.entries.At(1)->certificate->GetThumbprint("SHA1");
  EXPECT_EQ(two.SelectBySubject(selector.c_str()), 272);
  CertificateStore none;
  // An empty store returns 0 for any subject here, not 272, so a caller has to look at X509 as
  // well as the code.
  EXPECT_EQ(none.SelectBySubject("CN=x"), 0);
  EXPECT_EQ(none.X509(), nullptr);
}

TEST(CertificateStoreSelect, SingleEntries) {
  CertificateStore single;
  FillCertificates(single, {"leaf.der"});
  // One certificate is compared like several: another subject is no match
  // (the entry stays the one read), its own subject and "*" select it.
  EXPECT_EQ(single.SelectBySubject("CN=Someone Else"), 272);
  EXPECT_STREQ(single.X509()->tbs.subject.CStr(), kLeaf);
  EXPECT_EQ(single.SelectBySubject(kLeaf), 0);
  EXPECT_EQ(single.currentIndex, 0);
  EXPECT_STREQ(single.currentSubject.CStr(), kLeaf);
  EXPECT_EQ(single.SelectBySubject("*"), 0);
  // A single key has no subject to match.
  CertificateStore lone;
  AsymmetricKey key;
  ASSERT_TRUE(LoadKey("root.key.der", key));
  ASSERT_EQ(lone.AddKey(key), 0);
  EXPECT_EQ(lone.SelectBySubject("*"), 0);
  // The key is the root's own, yet it doesn't match the root's subject: only certificates have
  // one.
  EXPECT_EQ(lone.SelectBySubject("CN=Store Root"), 272);

  // One PFX of three certificates is searched inside and stays the entry.
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  CertificateStore store;
  ASSERT_EQ(store.AddPkcs12(pfx), 0);
  EXPECT_EQ(store.SelectBySubject("Store Root"), 0);
  // The search moves the index inside the PFX, not the index of store entries. The file holds the
  // leaf at 0, the intermediate at 1 and the root at 2.
  EXPECT_EQ(store.entries.At(0)->pkcs12->currentIndex, 2);
  EXPECT_STREQ(store.currentSubject.CStr(), kRoot);
  EXPECT_FALSE(store.HasPrivateKey());  // the root's key is not in the file
  // The selector is accepted with a capital letter and with spaces around the equals sign, here
  // with a SHA256 value.
  const std::string selector = std::string("Thumbprint = ") + pfx.certificates.At(1)->GetThumbprint("SHA256");
  EXPECT_EQ(store.SelectBySubject(selector.c_str()), 0);
  EXPECT_STREQ(store.currentSubject.CStr(), kIntermediate);
  EXPECT_EQ(store.SelectBySubject("CN=Elsewhere"), 272);
  // After the intermediate was selected, "*" goes back to the first certificate and doesn't keep
  // the current one. The leaf's key is in the file, so HasPrivateKey turns true again.
  EXPECT_EQ(store.SelectBySubject("*"), 0);
  EXPECT_STREQ(store.currentSubject.CStr(), kLeaf);
  EXPECT_TRUE(store.HasPrivateKey());

  P7bCertificateBundle bundle;
  ASSERT_TRUE(LoadP7b("root_leaf_intermediate.p7b", bundle));
  CertificateStore p7b;
  ASSERT_EQ(p7b.AddP7bBundle(bundle), 0);
  EXPECT_EQ(p7b.SelectBySubject("store.example.com"), 0);
  EXPECT_STREQ(p7b.currentSubject.CStr(), kLeaf);
  // A P7B bundle carries certificates without keys, so even the selected leaf has none.
  EXPECT_FALSE(p7b.HasPrivateKey());
  EXPECT_EQ(p7b.SelectBySubject("CN=Elsewhere"), 272);
}

TEST(CertificateStoreSelect, ByEncodedBytes) {
  const std::string intermediate = StoreFixture("intermediate.der");
  const int length = static_cast<int>(intermediate.size());
  CertificateStore two;
  FillCertificates(two, {"leaf.der", "intermediate.der"});
  // The result is the index of the matching entry and not a status code: 1 is a success here and
  // -1 means not found.
  EXPECT_EQ(two.SelectByEncoded(intermediate.data(), length), 1);
  EXPECT_EQ(two.currentIndex, 1);
  // One byte less must not match, which rules out a comparison by prefix. The miss also leaves the
  // selection where it was.
  EXPECT_EQ(two.SelectByEncoded(intermediate.data(), length - 1), -1);
  EXPECT_EQ(two.currentIndex, 1);

  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  CertificateStore store;
  ASSERT_EQ(store.AddPkcs12(pfx), 0);
  // 0 is the index of the PFX entry; which certificate matched inside it shows only in the PFX's
  // own currentIndex, here 1.
  EXPECT_EQ(store.SelectByEncoded(intermediate.data(), length), 0);
  EXPECT_EQ(store.entries.At(0)->pkcs12->currentIndex, 1);
  const std::string other = StoreFixture("pss_sha1.der");
  EXPECT_EQ(store.SelectByEncoded(other.data(), static_cast<int>(other.size())), -1);

  CertificateStore empty;
  EXPECT_EQ(empty.SelectByEncoded(intermediate.data(), length), -1);
}

TEST(CertificateStorePairing, MovesPairsToTheFront) {
  CertificateStore store;
  FillCertificates(store, {"intermediate.der"});
  AsymmetricKey leafKey;
  ASSERT_TRUE(LoadKey("leaf.key.der", leafKey));
  ASSERT_EQ(store.AddKey(leafKey), 0);
  // The order is now intermediate, key, leaf, root. Pairing takes the leaf from index 2 to the
  // front as a pair and keeps the rest in order: pair, intermediate, key, root. The key entry
  // stays beside the key held in the pair, so the count is still 4.
  FillCertificates(store, {"leaf.der", "root.der"});
  int paired = 0;
  ASSERT_EQ(store.PairKeysWithCertificates(paired), 0);
  EXPECT_EQ(paired, 1);
  ASSERT_EQ(store.entries.Count(), 4);
  ASSERT_NE(store.entries.At(0)->keyPair, nullptr);
  EXPECT_STREQ(store.entries.At(0)->keyPair->certificate.tbs.subject.CStr(), kLeaf);
  EXPECT_TRUE(store.entries.At(0)->keyPair->key.HasPrivateKey());
  EXPECT_STREQ(store.entries.At(1)->certificate->tbs.subject.CStr(), kIntermediate);
  EXPECT_NE(store.entries.At(2)->key, nullptr);
  EXPECT_STREQ(store.entries.At(3)->certificate->tbs.subject.CStr(), kRoot);

  CertificateStore unmatched;
  FillCertificates(unmatched, {"root.der"});
  ASSERT_EQ(unmatched.AddKey(leafKey), 0);
  ASSERT_EQ(unmatched.PairKeysWithCertificates(paired), 0);
  // paired still held 1 from the first store, so this also shows that the call resets it when
  // nothing matches.
  EXPECT_EQ(paired, 0);
  EXPECT_NE(unmatched.entries.At(0)->certificate, nullptr);
}

TEST(CertificateStoreLifecycle, ClearAndCopy) {
  CertificateStore store;
  FillCertificates(store, {"leaf.der", "intermediate.der"});
  store.currentIndex = 1;
  store.detectedType = 7;
  store.password.Assign("secret");
  store.content.Assign("bytes");
  store.fileName.Assign("/tmp/store.pem");
  store.currentSubject.Assign(kIntermediate);

  CertificateStore copy;
  // Copied before the Clear, so the checks at the end show that the copy keeps its own entries and
  // password.
  ASSERT_EQ(copy.CopyFrom(store), 0);
  ASSERT_EQ(store.Clear(), 0);
  EXPECT_EQ(store.X509(), nullptr);
  EXPECT_EQ(store.currentIndex, -1);
  // The password goes with the entries; the description of the input stays.
  EXPECT_TRUE(store.password.IsEmpty());
  EXPECT_EQ(store.detectedType, 7);
  EXPECT_STREQ(store.content.CStr(), "bytes");
  EXPECT_STREQ(store.fileName.CStr(), "/tmp/store.pem");
  EXPECT_STREQ(store.currentSubject.CStr(), kIntermediate);

  // Its bytes are wiped, not only dropped, also with ZeroMemory off.
  std::vector<std::string> freed;
  // The observer gets each block as it is freed and records its bytes at that moment. The lambda
  // captures nothing and reaches the vector through the context pointer.
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(static_cast<const char*>(block), size);
      },
      &freed);
  const std::string longPassword(150, 'p');
  store.password.Assign(longPassword.c_str());
  store.Clear();
  // The observer holds a pointer to the local vector, so it has to be removed before that goes out
  // of scope, and before later frees add blocks that have nothing to do with the password.
  memory_test_seam::Reset();
  // Without a recorded block the loop below would pass without checking anything.
  ASSERT_FALSE(freed.empty());
  for (const std::string& block : freed) EXPECT_EQ(block.find('p'), std::string::npos);

  ASSERT_EQ(copy.entries.Count(), 2);
  EXPECT_EQ(copy.currentIndex, 1);
  EXPECT_STREQ(copy.X509()->tbs.subject.CStr(), kIntermediate);
  EXPECT_STREQ(copy.password.CStr(), "secret");
  EXPECT_EQ(copy.detectedType, 7);
}

}  // namespace
}  // namespace velquor
