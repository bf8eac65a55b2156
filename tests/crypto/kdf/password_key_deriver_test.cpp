// PasswordKeyDeriver: the chained PBKDF1 key and IV against `openssl enc -P`,
// EVP_BytesToKey and the chain over pycryptodome's MD2 (vectors file), the
// hash names that choose PBKDF1 or PBKDF2 (the PBKDF2 results against
// `openssl kdf`), and the split of the derived bytes into key and IV.
#include <gtest/gtest.h>

#include <string>

#include "crypto/kdf/kdf_vectors.h"
#include "crypto/kdf/password_key_deriver.h"

namespace velquor {
namespace {

using kdf_test::Bytes;
using hash_test::ToHex;

struct Derived {
  int code = -1;
  std::string key, iv;
};

Derived DeriveWith(const char* hashName, const Bytes& password, const Bytes& salt, int iterations, int keyLength,
            int ivLength, int passwordFirst = 0) {
  PasswordKeyDeriver d;
  if (hashName != nullptr) d.HashName.Assign(hashName);
  d.Password.Assign(password.data(), static_cast<int>(password.size()));
  d.Salt.Assign(salt.data(), static_cast<int>(salt.size()));
  const uint8_t* key = nullptr;
  const uint8_t* iv = nullptr;
  Derived r;
  r.code = d.DeriveKeyAndIv(iterations, key, keyLength, iv, ivLength, passwordFirst);
  EXPECT_EQ(d.LastError, r.code);
  if (r.code != 0) return r;
  EXPECT_EQ(key == nullptr, keyLength < 1);
  if (key != nullptr) {
    EXPECT_EQ(key, d.KeyBytes.Bytes());
    r.key = ToHex(d.KeyBytes);
  }
  if (iv != nullptr) r.iv = ToHex(d.IvBytes);
  return r;
}

TEST(PasswordKeyDeriver, Pbkdf1ChainMatchesTheOracles) {
  const auto vectors = kdf_test::Load("pbkdf1", "kdf/pbkdf1_vectors.txt");
  ASSERT_GE(vectors.size(), 100u);
  for (const auto& v : vectors) {
    const Derived r = DeriveWith(v.fields[0].c_str(), v.Hex(3), v.Hex(4), v.Int(1), v.Int(5), v.Int(6), v.Int(2));
    const std::string label = v.fields[0] + " c=" + v.fields[1] + " first=" + v.fields[2] + " salt=" + v.fields[4];
    ASSERT_EQ(r.code, 0) << label;
    EXPECT_EQ(r.key, ToHex(v.Hex(7))) << label;
    EXPECT_EQ(r.iv, ToHex(v.Hex(8))) << label;
  }
}

TEST(PasswordKeyDeriver, HashNamesChooseTheFamily) {
  // PBKDF1 references: MD5 / SHA1, one pass, "secret", salt 0102030405060708, 24 + 8 bytes.
  const Bytes password = hash_test::FromText("secret"), salt = hash_test::FromHex("0102030405060708");
  std::string md5, sha1;
  for (const auto& v : kdf_test::Load("pbkdf1", "kdf/pbkdf1_vectors.txt")) {
    if (v.Int(1) != 1 || v.Int(2) != 0 || v.fields[3] != "736563726574" || v.fields[4] != "0102030405060708" ||
        v.Int(5) != 24 || v.Int(6) != 8)
      continue;
    if (v.fields[0] == "MD5") md5 = ToHex(v.Hex(7)) + ToHex(v.Hex(8));
    if (v.fields[0] == "SHA1") sha1 = ToHex(v.Hex(7)) + ToHex(v.Hex(8));
  }
  // PBKDF2 references: "password", "salt", 4096 iterations, 20 bytes.
  std::string sha256, hmacSha1;
  for (const auto& v : kdf_test::Load("pbkdf2")) {
    if (v.Int(1) != 4096 || v.fields[2] != "70617373776f7264" || v.fields[3] != "73616c74") continue;
    if (v.fields[0] == "SHA256") sha256 = ToHex(v.Hex(4));
    if (v.fields[0] == "SHA1") hmacSha1 = ToHex(v.Hex(4));
  }
  ASSERT_FALSE(md5.empty() || sha1.empty() || sha256.empty() || hmacSha1.empty());
  const Bytes pbkdf2Password = hash_test::FromText("password"), pbkdf2Salt = hash_test::FromText("salt");
  const struct {
    const char* name;
    const std::string* expected;  // null: refused with 3001
    bool pbkdf2;
  } cases[] = {
      {nullptr, &md5, false},  // the default name, "MD5"
      {"md5", &md5, false},
      {"Md5", &md5, false},
      {"SHA1", &sha1, false},
      {"sha1", &sha1, false},
      {"SHA-1", nullptr, false},
      {"MD5 ", nullptr, false},
      {"SHA256", nullptr, false},
      {"hmac-sha256", &sha256, true},
      {"HMACwithSHA256", &sha256, true},
      {"x-sha256-hmac", &sha256, true},
      {"hmac-sha1-sha512", &hmacSha1, true},  // "sha1" is tried first
      {"PBKDF2WithHmacSHA1", &hmacSha1, true},
      {"sha256-hmac", nullptr, true},  // the hash stands at the very start
      {"hmac", nullptr, true},
      {"hmac-md2", nullptr, true},
  };
  for (const auto& c : cases) {
    const Derived r = c.pbkdf2 ? DeriveWith(c.name, pbkdf2Password, pbkdf2Salt, 4096, 16, 4)
                               : DeriveWith(c.name, password, salt, 1, 24, 8);
    const char* label = c.name != nullptr ? c.name : "(default)";
    if (c.expected == nullptr) {
      EXPECT_EQ(r.code, 3001) << label;
    } else {
      ASSERT_EQ(r.code, 0) << label;
      EXPECT_EQ(r.key + r.iv, *c.expected) << label;
    }
  }
}

TEST(PasswordKeyDeriver, KeyAndIvSplit) {
  const Bytes password = hash_test::FromText("secret"), salt = hash_test::FromHex("0102030405060708");
  const Derived whole = DeriveWith("MD5", password, salt, 1, 32, 16);
  ASSERT_EQ(whole.code, 0);
  const std::string bytes = whole.key + whole.iv;  // 48 derived bytes as hex
  const struct {
    int keyLength, ivLength;
    std::string key, iv;
  } cases[] = {
      {24, 8, bytes.substr(0, 48), bytes.substr(48, 16)},
      {0, 8, "", bytes.substr(0, 16)},    // no key: the IV starts at the first byte
      {-4, 8, "", bytes.substr(0, 16)},   // a negative key length counts as 0
      {16, 0, bytes.substr(0, 32), ""},
      {16, -1, bytes.substr(0, 32), ""},
      {0, 0, "", ""},
  };
  for (const auto& c : cases) {
    const Derived r = DeriveWith("MD5", password, salt, 1, c.keyLength, c.ivLength);
    ASSERT_EQ(r.code, 0) << c.keyLength << "/" << c.ivLength;
    EXPECT_EQ(r.key, c.key) << c.keyLength << "/" << c.ivLength;
    EXPECT_EQ(r.iv, c.iv) << c.keyLength << "/" << c.ivLength;
  }
  // The password is text: bytes after a zero byte are not used.
  Bytes withZero = password;
  withZero.insert(withZero.end(), {0, 'x', 'y'});
  EXPECT_EQ(DeriveWith("MD5", withZero, salt, 1, 32, 16).key, whole.key);
  // A failed derivation leaves the earlier key in place.
  PasswordKeyDeriver d;
  d.Password.Assign("secret");
  const uint8_t* key = nullptr;
  const uint8_t* iv = nullptr;
  ASSERT_EQ(d.DeriveKeyAndIv(1, key, 16, iv, 0, 0), 0);
  const std::string before = ToHex(d.KeyBytes);
  d.HashName.Assign("SHA-1");
  EXPECT_EQ(d.DeriveKeyAndIv(1, key, 16, iv, 0, 0), 3001);
  EXPECT_EQ(d.LastError, 3001);
  EXPECT_EQ(ToHex(d.KeyBytes), before);
}

}  // namespace
}  // namespace velquor
