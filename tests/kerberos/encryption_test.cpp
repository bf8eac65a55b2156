// Encryption, decryption and checksums: every AES type and rc4-hmac in both
// directions with MIT libkrb5 on every key usage the client uses, checksums
// byte for byte; des-cbc-md5 (which Debian's MIT no longer has) by its
// layout; tampering, short cipher texts and refused types.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/random_source.h"
#include "kerberos/kerberos_client.h"
#include "kerberos_peers.h"
#include "mit_crypto.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

using mit::RandomString;

int KeyBytes(int etype) { return etype == 17 || etype == 19 || etype == 23 ? 16 : etype == 3 ? 8 : 32; }

// The usages the client's messages and tokens use (9 is left out: MIT keeps
// it untranslated for rc4-hmac and only falls back to 8 when decrypting).
const int kUsages[] = {1, 2, 3, 6, 7, 8, 11, 12, 13, 22, 23, 24, 25};

TEST(KerberosEncryption, CrossDecryptsWithMitOnEveryUsage) {
  std::mt19937 random(17);
  for (int etype : {17, 18, 19, 20, 23}) {
    const std::string key = RandomString(random, static_cast<size_t>(KeyBytes(etype)));
    for (int usage : kUsages) {
      for (size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 200u}) {
        SCOPED_TRACE(std::to_string(etype) + " usage " + std::to_string(usage) + " length " + std::to_string(length));
        const std::string plain = RandomString(random, length);
        ByteString cipher, back;
        ASSERT_EQ(0, KerberosClient::Encrypt(etype, ByteStringOf(plain), ByteStringOf(key), usage, cipher, nullptr));
        EXPECT_EQ(static_cast<int>(length) + (etype == 23 ? 24 : 16 + KerberosClient::MacLength(etype)),
                  cipher.Length());
        std::string mitPlain;
        ASSERT_TRUE(mit::Decrypt(etype, key, usage, Str(cipher), &mitPlain));
        EXPECT_EQ(plain, mitPlain);

        ByteString mitCipher = ByteStringOf(mit::Encrypt(etype, key, usage, plain));
        ASSERT_FALSE(mitCipher.IsEmpty());
        ASSERT_EQ(0, KerberosClient::Decrypt(etype, mitCipher, ByteStringOf(key), usage, back, nullptr));
        EXPECT_EQ(plain, Str(back));
      }
    }
  }
}

TEST(KerberosEncryption, Rc4UsageTranslation) {
  const int cases[][2] = {{3, 8}, {9, 8}, {23, 13}, {8, 8}, {1, 1}, {13, 13}, {24, 24}};
  for (const auto& c : cases) EXPECT_EQ(c[1], KerberosClient::Rc4Usage(c[0])) << c[0];
  // Usages 3 and 8 share K1, so a cipher text made under one opens under the other.
  const ByteString key = ByteStringOf(std::string(16, '\x11'));
  ByteString cipher, plain;
  ASSERT_EQ(0, KerberosClient::Encrypt(23, ByteStringOf("message"), key, 3, cipher, nullptr));
  ASSERT_EQ(0, KerberosClient::Decrypt(23, cipher, key, 8, plain, nullptr));
  EXPECT_EQ("message", Str(plain));
}

TEST(KerberosEncryption, DesCbcMd5Layout) {
  const ByteString key = ByteStringOf("\x01\x23\x45\x67\x89\xAB\xCD\xEF");
  struct Case {
    int messageLength, cipherLength, padByte, padLength;
  } cases[] = {{16, 48, 0, 8}, {13, 40, 3, 3}, {1, 32, 7, 7}, {8, 40, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messageLength);
    const std::string message(static_cast<size_t>(c.messageLength), 'm');
    ByteString cipher, raw, plain;
    ASSERT_EQ(0, KerberosClient::Encrypt(3, ByteStringOf(message), key, 7, cipher, nullptr));
    EXPECT_EQ(c.cipherLength, cipher.Length());
    // The padding as the raw DES-CBC decryption shows it.
    ASSERT_EQ(0, KerberosClient::DesCbc(cipher, key, ByteStringOf(std::string(8, '\0')), false, raw));
    EXPECT_EQ(std::string(static_cast<size_t>(c.padLength), static_cast<char>(c.padByte)),
              Str(raw).substr(static_cast<size_t>(24 + c.messageLength)));
    ASSERT_EQ(0, KerberosClient::Decrypt(3, cipher, key, 2, plain, nullptr));
    EXPECT_EQ(message, Str(plain).substr(0, message.size()));  // the padding stays behind the message
  }
}

TEST(KerberosEncryption, TamperedCipherTextsAreRefused) {
  std::mt19937 random(5);
  for (int etype : {3, 17, 18, 19, 20, 23}) {
    SCOPED_TRACE(etype);
    const ByteString key = ByteStringOf(RandomString(random, static_cast<size_t>(KeyBytes(etype))));
    ByteString cipher;
    ASSERT_EQ(0, KerberosClient::Encrypt(etype, ByteStringOf("a message of some length"), key, 11, cipher, nullptr));
    for (int i = 0; i < cipher.Length(); ++i) {
      for (uint8_t flip : {0x01, 0x80}) {
        ByteString changed = cipher, plain;
        changed.MutableData()[i] ^= static_cast<char>(flip);
        KerberosClient sink;
        EXPECT_EQ(953, KerberosClient::Decrypt(etype, changed, key, 11, plain, &sink)) << "byte " << i;
        EXPECT_TRUE(plain.IsEmpty());
        EXPECT_STREQ("Integrity check error.", sink.lastErrorText.CStr());
      }
    }
    ByteString plain;
    if (etype != 3) {  // des-cbc-md5 has no key usage
      EXPECT_EQ(953, KerberosClient::Decrypt(etype, cipher, key, 12, plain, nullptr)) << "another usage";
    }
  }
}

TEST(KerberosEncryption, ShortCipherTextsFailBeforeAnyFieldIsRead) {
  for (int etype : {3, 17, 18, 19, 20, 23}) {
    const int h = etype == 3 ? 16 : etype == 23 ? 16 : KerberosClient::MacLength(etype);
    for (int length = 0; length <= 16 + h + 8; ++length) {
      SCOPED_TRACE(std::to_string(etype) + " length " + std::to_string(length));
      ByteString cipher = ByteStringOf(std::string(static_cast<size_t>(length), '\x5A')), plain;
      const int rc = KerberosClient::Decrypt(
          etype, cipher, ByteStringOf(std::string(static_cast<size_t>(KeyBytes(etype)), 'k')), 2, plain, nullptr);
      EXPECT_NE(0, rc);
      EXPECT_TRUE(plain.IsEmpty());
      if (etype != 3 && length < (etype == 23 ? 24 : 16 + h)) {
        EXPECT_EQ(432, rc);
      }
    }
  }
  // An empty message has no cipher text in the AES types.
  ByteString cipher;
  EXPECT_EQ(kCipherMessageTooShort,
            KerberosClient::Encrypt(18, ByteString(), ByteStringOf(std::string(32, 'k')), 2, cipher, nullptr));
}

TEST(KerberosEncryption, UnsupportedTypes) {
  for (int etype : {1, 16, 21, 22, 24}) {
    KerberosClient sink;
    ByteString cipher, plain, sum;
    EXPECT_EQ(954, KerberosClient::Encrypt(etype, ByteStringOf("x"), ByteStringOf("k"), 1, cipher, &sink));
    EXPECT_STREQ("Unsupported encryption type.", sink.lastErrorText.CStr());
    EXPECT_EQ(954, KerberosClient::Decrypt(etype, cipher, ByteStringOf("k"), 1, plain, &sink));
    int type = 99;
    EXPECT_EQ(0, KerberosClient::ComputeChecksum(etype, 6, ByteStringOf("k"), ByteStringOf("data"), sum, type));
    EXPECT_TRUE(sum.IsEmpty());
    EXPECT_EQ(0, type);
  }
}

TEST(KerberosChecksum, KeyedChecksumsMatchMit) {
  std::mt19937 random(23);
  const struct {
    int etype, checksumType, length;
  } types[] = {{17, 15, 12}, {18, 16, 12}, {19, 19, 16}, {20, 20, 24}, {23, -138, 16}};
  for (const auto& t : types) {
    const std::string key = RandomString(random, static_cast<size_t>(KeyBytes(t.etype)));
    for (int usage : {-1, 0, 6, 7, 17, 23, 25}) {
      for (size_t length : {0u, 1u, 64u, 1000u}) {
        SCOPED_TRACE(std::to_string(t.etype) + " usage " + std::to_string(usage) + " length " + std::to_string(length));
        const std::string data = RandomString(random, length);
        ByteString sum;
        int type = 0;
        ASSERT_EQ(0, KerberosClient::ComputeChecksum(t.etype, usage, ByteStringOf(key), ByteStringOf(data), sum, type));
        EXPECT_EQ(t.checksumType, type);
        EXPECT_EQ(t.length, sum.Length());
        const int mitUsage = usage < 1 ? 6 : usage;  // usages below 1 are the authenticator checksum's
        EXPECT_EQ(krb5_peers::Hex(mit::Checksum(t.checksumType, t.etype, key, mitUsage, data).data(), t.length),
                  krb5_peers::Hex(sum.Data(), sum.Length()));
      }
    }
  }
}

// rsa-md5-des: DES-CBC under the key XOR F0 of a confounder and the MD5 of
// the confounder and the data; opened here with the DES and MD5 operations.
TEST(KerberosChecksum, DesKeysGetTheKeyedRsaMd5DesChecksum) {
  const ByteString key = ByteStringOf("\x01\x23\x45\x67\x89\xAB\xCD\xEF");
  ByteString sum, opened, digest;
  int type = 0;
  ASSERT_EQ(0, KerberosClient::ComputeChecksum(3, 6, key, ByteStringOf("TGS-REQ body"), sum, type));
  EXPECT_EQ(8, type);
  ASSERT_EQ(24, sum.Length());
  ByteString variant = key;
  for (int i = 0; i < 8; ++i) variant.MutableData()[i] ^= static_cast<char>(0xF0);
  ASSERT_EQ(0, KerberosClient::DesCbc(sum, variant, ByteStringOf(std::string(8, '\0')), false, opened));
  ASSERT_EQ(0, KerberosClient::Digest("MD5", ByteStringOf(Str(opened).substr(0, 8) + "TGS-REQ body"), digest));
  EXPECT_EQ(Str(digest), Str(opened).substr(8));
  // Another key does not open it to the same digest.
  ASSERT_EQ(0, KerberosClient::DesCbc(sum, key, ByteStringOf(std::string(8, '\0')), false, opened));
  EXPECT_NE(Str(digest), Str(opened).substr(8));
}

// A fixed confounder through the random source makes the cipher text
// reproducible; MIT opens it and finds the message.
ssize_t FixedRandom(void* buffer, std::size_t length, unsigned) {
  for (std::size_t i = 0; i < length; ++i) static_cast<unsigned char*>(buffer)[i] = static_cast<unsigned char>(i);
  return static_cast<ssize_t>(length);
}

TEST(KerberosEncryption, ConfounderComesFromTheRandomSource) {
  random_source_test_seam::SetReadFunction(FixedRandom);
  const ByteString key = ByteStringOf(std::string(32, '\x33'));
  ByteString first, second;
  const int rcFirst = KerberosClient::Encrypt(20, ByteStringOf("fixed"), key, 24, first, nullptr);
  const int rcSecond = KerberosClient::Encrypt(20, ByteStringOf("fixed"), key, 24, second, nullptr);
  random_source_test_seam::SetReadFunction(nullptr);
  ASSERT_EQ(0, rcFirst);
  ASSERT_EQ(0, rcSecond);
  EXPECT_EQ(Str(first), Str(second));
  std::string plain;
  ASSERT_TRUE(mit::Decrypt(20, Str(key), 24, Str(first), &plain));
  EXPECT_EQ("fixed", plain);
  ByteString third;
  ASSERT_EQ(0, KerberosClient::Encrypt(20, ByteStringOf("fixed"), key, 24, third, nullptr));
  EXPECT_NE(Str(first), Str(third));
}

}  // namespace
}  // namespace velquor
