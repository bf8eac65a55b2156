// The provider's cipher selection: provider ids mapped to their
// SymmetricCipher algorithms, messages through Cipher() equal to libcrypto's,
// and the object kept for the same id and replaced for another.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/hash_test_util.h"
#include "crypto/provider/crypto_provider.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::ToHex;

int Len(const Bytes& b) { return static_cast<int>(b.size()); }

// libcrypto's encryption (the tag appended for an AEAD cipher).
Bytes PeerEncrypt(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& plain, bool aead) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The 32 spare bytes leave room for padding, at most one block. The 43-byte test message grows
  // to 48 under the CBC rows, and out is cut to n + m once both lengths are known.
  Bytes out(plain.size() + 32);
  int n = 0, m = 0;
  EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), Len(plain));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  out.resize(static_cast<size_t>(n + m));
  if (aead) {
    uint8_t tag[16];
    // The tag exists only after EVP_EncryptFinal_ex, so this order is fixed. Appending it gives
    // the 43 + 16 = 59 bytes that are compared with the provider's AEAD output.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag);
    out.insert(out.end(), tag, tag + 16);
  }
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

TEST(ProviderCipher, SelectedIdsEncryptAsLibcrypto) {
  // 43 is a multiple of neither 8 nor 16, so the CBC rows must pad by 5 bytes. key and iv are
  // pools from which each row takes the prefix it needs.
  const Bytes plain = hash_test::FromText("a message of some forty-three bytes, padded"), key(32, 0x42), iv(16, 0x24);
  const struct {
    const char* name;
    int providerId;
    // The id Algorithm() reports belongs to a different numbering from providerId, so each row
    // pins one step of the mapping between the two.
    int symmetricId;
    int keyBytes;
    int mode;
    const EVP_CIPHER* peer;
  } rows[] = {
      {"aes", 0, kCipherAes, 32, CipherMode::CBC, EVP_aes_256_cbc()},
      {"rijndael", 12, kCipherRijndael, 16, CipherMode::CBC, EVP_aes_128_cbc()},  // 128-bit blocks are AES
      {"TripleDES", 2, kCipher3Des, 24, CipherMode::CBC, EVP_des_ede3_cbc()},
      {"aes-gcm", 15, kCipherAesGcm, 32, CipherMode::GCM, EVP_aes_256_gcm()},
      {"chacha20-poly1305", 17, kCipherChaCha20Poly1305, 32, 0, EVP_chacha20_poly1305()},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(CryptoProvider::CipherIdFromName(row.name), row.providerId) << row.name;
    const bool aead = row.providerId >= 15;
    // CBC takes the block-sized IV libcrypto names, 16 bytes for AES and 8 for triple DES, while
    // both AEAD ciphers use a 12-byte nonce, libcrypto's default for them.
    const int ivBytes = aead ? 12 : EVP_CIPHER_get_iv_length(row.peer);
    const Bytes k(key.begin(), key.begin() + row.keyBytes), v(iv.begin(), iv.begin() + ivBytes);
    CryptoProvider provider;
    ASSERT_EQ(provider.BeginCipher(row.providerId, k.data(), row.keyBytes, v.data(), ivBytes, 0, row.mode,
                                   CipherPadding::PKCS7, CryptoProvider::kDefaultProvider, nullptr),
              0)
        << row.providerId;
    SymmetricCipher* cipher = provider.Cipher();
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(cipher->Algorithm(), row.symmetricId) << row.providerId;
    ByteString out;
    if (aead) {
      // The AEAD path has a second step: the nonce is handed over again with the tag length, 16,
      // matching what PeerEncrypt appends.
      ASSERT_EQ(cipher->BeginAead(v.data(), ivBytes, 16, nullptr, 0, 0), 0) << row.providerId;
      ASSERT_EQ(cipher->EncryptAead(plain.data(), 0, Len(plain), out, 1), 0) << row.providerId;
    } else {
      int length = Len(plain);
      ASSERT_EQ(cipher->Encrypt(plain.data(), 0, length, out, 1), 0) << row.providerId;
    }
    EXPECT_EQ(ToHex(out), ToHex(PeerEncrypt(row.peer, k, v, plain, aead))) << row.providerId;
  }
}

TEST(ProviderCipher, SameIdReusesTheObjectAnotherReplacesIt) {
  // The text is exactly 16 bytes, one whole AES block, as CBC without padding requires.
  const Bytes key(16, 0x11), iv(16, 0x22), plain = hash_test::FromText("sixteen bytes!!!");
  CryptoProvider provider;
  ASSERT_EQ(provider.BeginCipher(0, key.data(), 16, iv.data(), 16, 0, CipherMode::CBC, CipherPadding::None, 2, nullptr),
            0);
  // Kept only to compare addresses after the second BeginCipher; the provider owns the object.
  const CryptoOperation* first = provider.Operation();
  ByteString ciphertext;
  int length = Len(plain);
  ASSERT_EQ(provider.Cipher()->Encrypt(plain.data(), 0, length, ciphertext, 1), 0);
  // Decrypting on the same provider and id keeps the object.
  ASSERT_EQ(provider.BeginCipher(0, key.data(), 16, iv.data(), 16, 1, CipherMode::CBC, CipherPadding::None, 2, nullptr),
            0);
  EXPECT_EQ(provider.Operation(), first);
  ByteString decrypted;
  length = ciphertext.Length();
  // A correct round trip shows that the kept object took the new direction and started again from
  // the IV instead of continuing the chain left by Encrypt.
  ASSERT_EQ(provider.Cipher()->Decrypt(ciphertext.Bytes(), 0, length, decrypted, 1), 0);
  EXPECT_EQ(ToHex(decrypted), ToHex(plain));
  // Another cipher id, or a hash, drops the object.
  ASSERT_EQ(provider.BeginCipher(5, key.data(), 16, iv.data(), 16, 0, CipherMode::CBC, CipherPadding::None, 2, nullptr),
            0);
  EXPECT_EQ(provider.Cipher()->Algorithm(), kCipherTwofish);
  ASSERT_EQ(provider.BeginHash(25, 2), 0);
  // The current operation is now a hash, so the cipher accessor answers null instead of a stale
  // pointer.
  EXPECT_EQ(provider.Cipher(), nullptr);
  EXPECT_NE(provider.Message(), nullptr);
}

}  // namespace
}  // namespace velquor
