// The own certificate a server's connections take from one handle: one key
// object, one encoded certificate and one record of where it came from
// (store, password, subject)
// serve them all (not a copy per connection), a key set on one of them
// never reaches the others, and a change of the handle reaches the
// connections after it.
#include <gtest/gtest.h>

#include <string>

#include "pki/store/certificate_handle.h"
#include "tls/engine/server_test_support.h"
#include "tls/engine/tls_engine.h"

namespace velquor {
namespace {

using tls_test::Keys;

int LoadHandle(CertificateHandle& handle, const std::string& name) {
  const std::string path = Keys().File(name + ".both.pem");
  return handle.Load(path.data(), static_cast<int>(path.size()), "", "*", 6, nullptr);
}

TEST(OwnCertificateSharing, ConnectionsOfOneHandleShareTheKey) {
  ASSERT_TRUE(Keys().Ok());
  CertificateHandle server, other;
  ASSERT_EQ(LoadHandle(server, "ec"), 0);
  ASSERT_EQ(LoadHandle(other, "ec"), 0);
  TlsEngine first, second, elsewhere;
  ASSERT_EQ(first.LoadOwnCertificate(&server), 0);
  ASSERT_EQ(second.LoadOwnCertificate(&server), 0);
  ASSERT_EQ(elsewhere.LoadOwnCertificate(&other), 0);
  const AsymmetricKey& key = first.localCertificate.Key();
  ASSERT_EQ(key.type, AsymmetricKey::kEc);
  EXPECT_TRUE(key.HasPrivateKey());
  EXPECT_EQ(&second.localCertificate.Key(), &key);
  const TlsCertificateSource* source = first.localCertificate.Source();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(second.localCertificate.Source(), source);
  ASSERT_FALSE(first.localCertificate.Encoded().IsEmpty());
  EXPECT_EQ(&second.localCertificate.Encoded(), &first.localCertificate.Encoded());
  EXPECT_EQ(first.localCertificate.StoreType(), 6);
  EXPECT_STREQ(first.localCertificate.Store().CStr(), Keys().File("ec.both.pem").c_str());
  EXPECT_STREQ(first.localCertificate.Subject().CStr(), server.GetSubject());
  // Another handle (another server) keeps a key and a source of its own.
  EXPECT_NE(&elsewhere.localCertificate.Key(), &key);
  EXPECT_NE(elsewhere.localCertificate.Source(), source);
  EXPECT_EQ(elsewhere.localCertificate.Key().type, AsymmetricKey::kEc);

  // A key set on one connection's slot is a new object: the shared key
  // stays as it was for the others and for the next connection.
  CertificateHandle rsa;
  ASSERT_EQ(LoadHandle(rsa, "rsa"), 0);
  ASSERT_EQ(first.localCertificate.SetKey(*rsa.store.CurrentKey()), 0);
  EXPECT_EQ(first.localCertificate.Key().type, AsymmetricKey::kRsa);
  EXPECT_EQ(second.localCertificate.Key().type, AsymmetricKey::kEc);
  TlsEngine third;
  ASSERT_EQ(third.LoadOwnCertificate(&server), 0);
  EXPECT_EQ(&third.localCertificate.Key(), &second.localCertificate.Key());

  // The handle's selection changed: the connections after it take the new key.
  ASSERT_EQ(LoadHandle(server, "rsa"), 0);
  TlsEngine fourth;
  ASSERT_EQ(fourth.LoadOwnCertificate(&server), 0);
  EXPECT_EQ(fourth.localCertificate.Key().type, AsymmetricKey::kRsa);
  EXPECT_NE(&fourth.localCertificate.Key(), &first.localCertificate.Key());
  EXPECT_STREQ(fourth.localCertificate.Store().CStr(), Keys().File("rsa.both.pem").c_str());
  EXPECT_EQ(second.localCertificate.Source(), source);

  // A password set on the handle after it opened its store is the one the
  // next connection offers to its owner's certificate choice.
  ASSERT_EQ(server.SetStorePassword("changed", -1), 0);
  TlsEngine fifth;
  ASSERT_EQ(fifth.LoadOwnCertificate(&server), 0);
  EXPECT_STREQ(fifth.localCertificate.Password().CStr(), "changed");
  EXPECT_TRUE(fourth.localCertificate.Password().IsEmpty());
  EXPECT_EQ(fifth.localCertificate.Key().type, AsymmetricKey::kRsa);
}

}  // namespace
}  // namespace velquor
