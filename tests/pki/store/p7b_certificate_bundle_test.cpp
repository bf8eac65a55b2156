// The PKCS#7 bundle: issuing order over every arrangement of a chain,
// bundles that end or cycle, and deep copies of the PKCS#7 records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pki/store/p7b_certificate_bundle.h"
#include "pki/store_test_support.h"

namespace velquor {
namespace {

// Reads the subjects in the bundle's present order, so one vector comparison after OrderChain
// checks the order and also that no certificate was lost or doubled.
std::vector<std::string> Subjects(P7bCertificateBundle& bundle) {
  std::vector<std::string> subjects;
  for (int i = 0; i < bundle.CertificateCount(); ++i) subjects.push_back(bundle.CertificateAt(i)->tbs.subject.CStr());
  return subjects;
}

// The fixture file holds root, leaf, intermediate, so even the order as loaded is not the issuing
// order.
TEST(P7bOrderChain, EveryArrangementGivesLeafIntermediateRoot) {
  P7bCertificateBundle fixture;
  ASSERT_TRUE(store_test::LoadP7b("root_leaf_intermediate.p7b", fixture));
  ASSERT_EQ(fixture.CertificateCount(), 3);
  const std::vector<std::string> issuingOrder = {"O=Velquor Tests, CN=store.example.com",
                                                 "O=Velquor Tests, CN=Store Intermediate",
                                                 "O=Velquor Tests, CN=Store Root"};
  // next_permutation climbs in sorted order and stops when it wraps, so the start must be the
  // lowest arrangement. From {0, 1, 2} the loop sees all six; from {1, 0, 2} it would miss the
  // first two.
  std::vector<int> order = {0, 1, 2};
  do {
    P7bCertificateBundle bundle;
    // Copies go into a new bundle on each pass, so the fixture keeps its order and the indexes in
    // `order` keep their meaning.
    for (int i : order) bundle.signedData.certificates.AppendCopy(*fixture.signedData.certificates.At(i));
    ASSERT_EQ(bundle.OrderChain(), 0);
    // The digits printed on failure are fixture indexes: 201 means the input was intermediate,
    // root, leaf.
    EXPECT_EQ(Subjects(bundle), issuingOrder) << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
}

// A self-signed certificate names itself as issuer and a cycle has no top, so a walk that simply
// followed issuer names would not end on either.
TEST(P7bOrderChain, LoneSelfSignedAndCycles) {
  P7bCertificateBundle lone;
  ASSERT_TRUE(store_test::LoadCertificate("root.der", lone.signedData.certificates.AppendNew()->certificate));
  ASSERT_EQ(lone.OrderChain(), 0);
  EXPECT_EQ(Subjects(lone), std::vector<std::string>{"O=Velquor Tests, CN=Store Root"});

  // Two certificates that name each other as issuer: the walk ends, and both stay.
  P7bCertificateBundle cycle;
  ASSERT_TRUE(store_test::LoadP7b("cycle.p7b", cycle));
  ASSERT_EQ(cycle.CertificateCount(), 2);
  ASSERT_EQ(cycle.OrderChain(), 0);
  // A cycle has no leaf to begin with, so the test leaves open which certificate comes first;
  // sorting reduces the check to which ones remain.
  auto subjects = Subjects(cycle);
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"CN=Cycle A", "CN=Cycle B"}));

  // An empty bundle is ordered with success, and a search of its list finds nothing.
  P7bCertificateBundle empty;
  EXPECT_EQ(empty.OrderChain(), 0);
  EXPECT_EQ(P7bCertificateBundle::FindIssuedBy(empty.signedData.certificates, "CN=Store Root", -1), -1);
}

TEST(P7bFindIssuedBy, ExactIssuerTextOtherThanSkip) {
  P7bCertificateBundle bundle;
  ASSERT_TRUE(store_test::LoadP7b("root_leaf_intermediate.p7b", bundle));  // root, leaf, intermediate
  auto& list = bundle.signedData.certificates;
  EXPECT_EQ(P7bCertificateBundle::FindIssuedBy(list, "O=Velquor Tests, CN=Store Root", -1), 0);  // itself
  // Skipping index 0 passes over the root's own entry and reaches the intermediate at 2. The next
  // call asks for what the intermediate issued and gets the leaf at 1.
  EXPECT_EQ(P7bCertificateBundle::FindIssuedBy(list, "O=Velquor Tests, CN=Store Root", 0), 2);
  EXPECT_EQ(P7bCertificateBundle::FindIssuedBy(list, "O=Velquor Tests, CN=Store Intermediate", 2), 1);
  // The same name in lower case finds nothing, because the issuer text is compared with its case.
  EXPECT_EQ(P7bCertificateBundle::FindIssuedBy(list, "o=velquor tests, cn=store root", 0), -1);
}

TEST(P7bSelect, SubjectThumbprintAndBytes) {
  P7bCertificateBundle bundle;
  ASSERT_TRUE(store_test::LoadP7b("root_leaf_intermediate.p7b", bundle));
  // Part of the subject is enough, since the full text starts with the organization. A match
  // returns the index and also makes it the current one.
  EXPECT_EQ(bundle.FindSubject("CN=store.example.com"), 1);
  EXPECT_EQ(bundle.currentIndex, 1);
  const char* sha1 = bundle.CertificateAt(2)->GetThumbprint("SHA1");
  EXPECT_EQ(bundle.FindSubject((std::string("thumbprint = ") + sha1).c_str()), 2);
  EXPECT_EQ(bundle.FindSubject("CN=nobody"), -1);
  // A miss does not keep the earlier selection: the current index goes back to 0, so callers must
  // look at the returned -1 to tell a miss from a match on the first certificate.
  EXPECT_EQ(bundle.currentIndex, 0);
  const std::string leaf = store_test::StoreFixture("leaf.der");
  EXPECT_EQ(bundle.SelectByEncoded(leaf.data(), static_cast<int>(leaf.size())), 1);
  // Comparing addresses shows that CurrentCertificate hands out the list's own element and not a
  // copy.
  EXPECT_EQ(bundle.CurrentCertificate(), bundle.CertificateAt(1));
}

TEST(Pkcs7RecordCopies, CarryEveryPart) {
  P7bCertificateBundle original;
  ASSERT_TRUE(store_test::LoadP7b("root_leaf_intermediate.p7b", original));
  original.currentIndex = 2;
  CmsCertificateChoice* choice = original.signedData.certificates.At(0);
  choice->extended.info.version = 1;
  ASSERT_TRUE(store_test::LoadCertificate("leaf.der", choice->extended.info.certificate));
  AsnAttribute* attribute = choice->extended.info.attributes.AppendNew();
  attribute->oid.Assign("1.2.840.113549.1.9.3");
  attribute->flag = 1;
  attribute->value.Assign("\x06\x01\x2a", 3);
  choice->extended.signature.Assign("sig");
  Pkcs7SignerInfo* signer = original.signedData.signerInfos.AppendNew();
  signer->issuer.Assign("CN=Store Root");
  // One authenticated and two unauthenticated attributes: the unequal counts would expose a copy
  // that swapped the lists.
  signer->authenticatedAttributes.AppendCopy(*attribute);
  signer->unauthenticatedAttributes.AppendCopy(*attribute);
  signer->unauthenticatedAttributes.AppendCopy(*attribute);
  original.signedData.digestAlgorithms.AppendNew()->algorithm.Assign("2.16.840.1.101.3.4.2.1");

  P7bCertificateBundle* copy = original.Clone();
  ASSERT_NE(copy, nullptr);
  // These pointers still lead into the original. Changing a value, a nested subject and a list
  // size after the clone reveals any storage the two bundles share.
  attribute->value.Assign("changed");
  choice->extended.info.certificate.tbs.subject.Assign("CN=changed");
  signer->unauthenticatedAttributes.Resize(0);

  EXPECT_EQ(copy->currentIndex, 2);
  EXPECT_EQ(store_test::Bytes(copy->data), store_test::StoreFixture("root_leaf_intermediate.p7b"));
  const CmsCertificateChoice* copied = copy->signedData.certificates.At(0);
  EXPECT_EQ(copied->extended.info.version, 1);
  // The record holds two certificates, the leaf in its extended part and the root beside it; the
  // copy must keep them apart.
  EXPECT_STREQ(copied->extended.info.certificate.tbs.subject.CStr(), "O=Velquor Tests, CN=store.example.com");
  ASSERT_EQ(copied->extended.info.attributes.Count(), 1);
  EXPECT_EQ(copy->signedData.certificates.At(0)->extended.info.attributes.At(0)->value.Length(), 3);
  EXPECT_EQ(copy->signedData.certificates.At(0)->extended.info.attributes.At(0)->flag, 1);
  EXPECT_STREQ(copied->extended.signature.CStr(), "sig");
  EXPECT_STREQ(copied->certificate.tbs.subject.CStr(), "O=Velquor Tests, CN=Store Root");
  Pkcs7SignerInfo* copiedSigner = copy->signedData.signerInfos.At(0);
  EXPECT_STREQ(copiedSigner->issuer.CStr(), "CN=Store Root");
  EXPECT_EQ(copiedSigner->authenticatedAttributes.Count(), 1);
  EXPECT_EQ(copiedSigner->unauthenticatedAttributes.Count(), 2);
  EXPECT_STREQ(copy->signedData.digestAlgorithms.At(0)->algorithm.CStr(), "2.16.840.1.101.3.4.2.1");
  // Clone passes ownership to the caller.
  delete copy;

  // A signer copied over a longer one keeps only the other's attributes.
  Pkcs7SignerInfo longer;
  longer.authenticatedAttributes.AppendNew();
  longer.authenticatedAttributes.AppendNew();
  Pkcs7SignerInfo shorter;
  shorter.authenticatedAttributes.AppendNew()->oid.Assign("1.2.3");
  ASSERT_EQ(longer.CopyFrom(shorter), 0);
  // Appending would give three attributes, and overwriting in place without shrinking would leave
  // two.
  ASSERT_EQ(longer.authenticatedAttributes.Count(), 1);
  EXPECT_STREQ(longer.authenticatedAttributes.At(0)->oid.CStr(), "1.2.3");

  Pkcs7RecipientInfo recipient;
  EXPECT_STREQ(recipient.oaepHashAlgorithm.algorithm.CStr(), "1.3.14.3.2.26");
  EXPECT_STREQ(recipient.oaepMaskHashAlgorithm.algorithm.CStr(), "1.3.14.3.2.26");
  recipient.encryptedKey.Assign("key");
  // A value other than the default, so a clone that merely ran the constructor would be noticed.
  recipient.oaepHashAlgorithm.algorithm.Assign("2.16.840.1.101.3.4.2.1");
  Pkcs7RecipientInfo* recipientCopy = recipient.Clone();
  ASSERT_NE(recipientCopy, nullptr);
  EXPECT_STREQ(recipientCopy->encryptedKey.CStr(), "key");
  EXPECT_STREQ(recipientCopy->oaepHashAlgorithm.algorithm.CStr(), "2.16.840.1.101.3.4.2.1");
  delete recipientCopy;
}

}  // namespace
}  // namespace velquor
