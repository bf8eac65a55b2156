// The PKCS#12 derivation against `openssl kdf PKCS12KDF` for diversifiers 1,
// 2 and 3 over SHA-1, SHA-256, SHA-384 and SHA-512 (v = 128 for the last
// two), with a UTF-8 password given as UTF-16BE, and its edge cases.
#include <gtest/gtest.h>

#include "crypto/kdf/kdf_vectors.h"
#include "crypto/kdf/pkcs12_kdf.h"

namespace velquor {
namespace {

using kdf_test::Bytes;

int DeriveById(Pkcs12KeyDerivation& d, int id, int iterations, int length, ByteString& out) {
  switch (id) {
    case 1:
      return d.DeriveKey(iterations, length, out);
    case 2:
      return d.DeriveIv(iterations, length, out);
    default:
      return d.DeriveMacKey(iterations, length, out);
  }
}

TEST(Pkcs12Kdf, MatchesOpenssl) {
  const auto vectors = kdf_test::Load("pkcs12");
  ASSERT_GE(vectors.size(), 48u);
  for (const auto& v : vectors) {
    Pkcs12KeyDerivation d;
    d.HashName.Assign(v.fields[0].c_str());
    const Bytes password = v.Hex(3), salt = v.Hex(4), expected = v.Hex(5);
    d.Password.Assign(password.data(), static_cast<int>(password.size()));
    d.Salt.Assign(salt.data(), static_cast<int>(salt.size()));
    ByteString out;
    ASSERT_EQ(DeriveById(d, v.Int(1), v.Int(2), static_cast<int>(expected.size()), out), 0);
    EXPECT_EQ(hash_test::ToHex(out), v.fields[5]) << v.fields[0] << " id " << v.fields[1] << " iterations "
                                                  << v.fields[2];
    EXPECT_EQ(d.BlockSize, v.fields[0] == "SHA384" || v.fields[0] == "SHA512" ? 128 : 64);
  }
}

TEST(Pkcs12Kdf, PreparedPassword) {
  const struct {
    const char* utf8;
    std::string bmp;
  } cases[] = {
      {"", ""},
      {"a", std::string("\0a\0\0", 4)},
      {"\xC3\xA4", std::string("\0\xE4\0\0", 4)},              // U+00E4
      {"\xE2\x82\xAC", std::string("\x20\xAC\0\0", 4)},        // U+20AC
      {"\xF0\x9F\x98\x80", std::string("\xD8\x3D\xDE\x00\0\0", 6)},  // a surrogate pair
      {"\xFF", std::string("\0\xFF\0\0", 4)},                  // not UTF-8: one character per byte
  };
  for (const auto& c : cases) {
    Pkcs12KeyDerivation d;
    d.Password.Assign(c.utf8);
    ByteString out;
    ASSERT_EQ(d.PreparePassword(out), 0);
    EXPECT_EQ(std::string(out.Data(), static_cast<size_t>(out.Length())), c.bmp) << c.utf8;
  }
}

TEST(Pkcs12Kdf, EdgeCases) {
  Pkcs12KeyDerivation d;
  d.HashName.Assign("SHA1");
  d.Password.Assign("password");
  d.Salt.Assign("saltsalt");
  ByteString a, b;
  // A 24-byte key takes two blocks; its first 20 bytes are the 20-byte key.
  ASSERT_EQ(d.DeriveKey(5, 24, a), 0);
  ASSERT_EQ(d.DeriveKey(5, 20, b), 0);
  EXPECT_EQ(hash_test::ToHex(a).substr(0, 40), hash_test::ToHex(b));
  // Iterations 0 and 1 hash once.
  ASSERT_EQ(d.DeriveIv(0, 8, a), 0);
  ASSERT_EQ(d.DeriveIv(1, 8, b), 0);
  EXPECT_EQ(hash_test::ToHex(a), hash_test::ToHex(b));
  ASSERT_EQ(d.DeriveKey(1, 0, a), 0);
  EXPECT_EQ(a.Length(), 0);
  // No digest of that name.
  d.HashName.Assign("SHA-3");
  b.Assign("kept");
  EXPECT_EQ(d.DeriveKey(1, 8, b), 9998);
  EXPECT_EQ(d.LastError, 9998);
  EXPECT_EQ(b.Length(), 4);
}

}  // namespace
}  // namespace velquor
