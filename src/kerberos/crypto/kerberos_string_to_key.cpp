// Long-term keys from passwords (DES, PBKDF2-based AES, MD4 for rc4-hmac) and
// the key derivations the encryption types rest on: n-fold, DK with AES,
// KDF-HMAC-SHA2 and the per-usage keys Kc, Ke and Ki.
#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/io/wire_buffer.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr const char* kUnsupportedText = "Unsupported encryption type.";
constexpr uint8_t kChecksumKeyByte = 0x99;
constexpr uint8_t kEncryptionKeyByte = 0xAA;
constexpr uint8_t kIntegrityKeyByte = 0x55;

// The 4 weak and 12 semi-weak DES keys in their odd-parity form.
constexpr uint8_t kWeakDesKeys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1}, {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE}, {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1}, {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1}, {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE}, {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E}, {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE}, {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
};

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Sets the low bit of each byte so that the byte has odd parity, then moves
// a weak or semi-weak key away by XORing its last byte with F0.
void FixParityAndWeakness(uint8_t key[8]) {
  for (int i = 0; i < 8; ++i) {
    uint8_t b = key[i] & 0xFE;
    const int ones = __builtin_popcount(b);
    key[i] = static_cast<uint8_t>(b | ((ones & 1) == 0 ? 1 : 0));
  }
  if (KerberosClient::IsWeakDesKey(key)) key[7] ^= 0xF0;
}

int Gcd(int a, int b) {
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

bool KerberosClient::IsWeakDesKey(const uint8_t key[8]) {
  for (const auto& weak : kWeakDesKeys) {
    if (std::memcmp(weak, key, 8) == 0) return true;
  }
  return false;
}

int KerberosClient::StringToKey(int etype, const ByteString& keyInput, const ByteString& salt,
                                const ByteString& s2kparams, ByteString& key, ComponentBase* errorSink) {
  key.Clear();
  switch (etype) {
    case kEtypeRc4Hmac: return Digest("MD4", keyInput, key);
    case kEtypeDesCbcMd5: return DesStringToKey(keyInput, salt, key);
    case kEtypeAes128Sha1:
    case kEtypeAes256Sha1:
    case kEtypeAes128Sha256:
    case kEtypeAes256Sha384: return AesStringToKey(etype, keyInput, salt, s2kparams, key);
    default:
      if (errorSink != nullptr) errorSink->SetLastErrorText(kUnsupportedText);
      return kerberos_codes::kUnsupportedEtype;
  }
}

int KerberosClient::DesStringToKey(const ByteString& keyInput, const ByteString& salt, ByteString& key) {
  key.Clear();
  WipingStringBuffer s;
  int rc = s.CopyFrom(keyInput);
  if (rc == kOk) rc = s.AppendString(salt);
  if (rc == kOk && s.Length() % 8 != 0) rc = s.AppendRepeated(8 - s.Length() % 8, 0);
  if (rc != kOk) return rc;
  uint8_t folded[8] = {};
  for (int block = 0; block * 8 < s.Length(); ++block) {
    const uint8_t* p = s.Bytes() + block * 8;
    for (int i = 0; i < 8; ++i) {
      folded[i] ^= block % 2 == 0 ? static_cast<uint8_t>(p[i] << 1) : static_cast<uint8_t>(ReverseBits(p[7 - i]) & 0xFE);
    }
  }
  FixParityAndWeakness(folded);
  WipingStringBuffer temporary, cipher;
  if ((rc = temporary.Assign(folded, 8)) != kOk) return rc;
  std::memset(folded, 0, sizeof folded);
  if ((rc = DesCbc(s, temporary, temporary, true, cipher)) != kOk) return rc;
  uint8_t result[8];
  std::memcpy(result, cipher.Bytes() + cipher.Length() - 8, 8);
  FixParityAndWeakness(result);
  rc = key.Assign(result, 8);
  std::memset(result, 0, sizeof result);
  return rc;
}

uint32_t KerberosClient::IterationCountFromParams(const ByteString& s2kparams) {
  uint32_t count = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t b = i < s2kparams.Length() ? s2kparams.Bytes()[i] : 0;
    count = (count << 8) | b;
  }
  return count;
}

int KerberosClient::Pbkdf2(const ByteString& password, const ByteString& salt, uint32_t iterations, int keyBits,
                           const char* hmacName, ByteString& out) {
  out.Clear();
  if (out.SetLengthZeroFill(keyBits / 8) != kOk) return kOutOfMemory;
  const int count = iterations > 0x7FFFFFFFu ? -1 : static_cast<int>(iterations);
  return CryptoProvider::DerivePbkdf2(HmacIdForName(hmacName), password.Bytes(), password.Length(), salt.Bytes(),
                                      salt.Length(), count, keyBits / 8, reinterpret_cast<uint8_t*>(out.MutableData()));
}

int KerberosClient::AesStringToKey(int etype, const ByteString& keyInput, const ByteString& salt,
                                   const ByteString& s2kparams, ByteString& key) {
  key.Clear();
  const int keyBits = KerberosKeyLength(etype) * 8;
  const bool sha1 = etype == kEtypeAes128Sha1 || etype == kEtypeAes256Sha1;
  const uint32_t iterations = !s2kparams.IsEmpty() ? IterationCountFromParams(s2kparams) : sha1 ? 4096u : 32768u;
  const ByteString kerberos("kerberos");
  WipingStringBuffer tkey;
  if (sha1) {
    const int rc = Pbkdf2(keyInput, salt, iterations, keyBits, "HMACSHA1", tkey);
    return rc != kOk ? rc : DeriveKeyDk(tkey, kerberos, keyBits, key);
  }
  ByteString saltp;
  int rc = saltp.Assign(EncryptionTypeName(etype));
  if (rc == kOk) rc = saltp.AppendChar(0);
  if (rc == kOk) rc = saltp.AppendString(salt);
  if (rc == kOk) rc = Pbkdf2(keyInput, saltp, iterations, keyBits, HmacNameOf(etype), tkey);
  return rc != kOk ? rc : KdfHmacSha2(HmacNameOf(etype), tkey, kerberos, keyBits, key);
}

int KerberosClient::NFold(int outBits, const ByteString& in, ByteString& out) {
  out.Clear();
  const int length = in.Length();
  const int k = length * 8;
  const int n = outBits;
  if (k == 0 || n <= 0 || n % 8 != 0) return kOk;
  const int lcm = k / Gcd(k, n) * n;
  if (out.SetLengthZeroFill(n / 8) != kOk) return kOutOfMemory;
  // The input repeated lcm / k times, copy c rotated right by 13 * c bits.
  // Every copy starts on a byte, so each is a byte rotation and a shift.
  ByteString streamBytes;
  if (streamBytes.SetLengthZeroFill(lcm / 8) != kOk) return kOutOfMemory;
  uint8_t* stream = reinterpret_cast<uint8_t*>(streamBytes.MutableData());
  const uint8_t* src = in.Bytes();
  for (int copy = 0; copy < lcm / k; ++copy) {
    const int rotation = static_cast<int>((13LL * copy) % k);
    const int bytes = rotation / 8;
    const int bits = rotation % 8;
    uint8_t* to = stream + copy * length;
    for (int i = 0; i < length; ++i) {
      const unsigned hi = src[(i - bytes + length) % length];
      const unsigned lo = src[(i - bytes - 1 + 2 * length) % length];
      to[i] = static_cast<uint8_t>(bits == 0 ? hi : (hi >> bits) | (lo << (8 - bits)));
    }
  }
  // The n-bit pieces added with ones'-complement addition (end-around carry).
  uint8_t* acc = reinterpret_cast<uint8_t*>(out.MutableData());
  for (int start = 0; start < lcm / 8; start += n / 8) {
    unsigned carry = 0;
    for (int b = n / 8 - 1; b >= 0; --b) {
      const unsigned sum = acc[b] + stream[start + b] + carry;
      acc[b] = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
    while (carry != 0) {
      for (int b = n / 8 - 1; b >= 0 && carry != 0; --b) {
        const unsigned sum = acc[b] + carry;
        acc[b] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
      }
    }
  }
  return kOk;
}

int KerberosClient::DeriveKeyDk(const ByteString& baseKey, const ByteString& constant, int keyBits, ByteString& out) {
  out.Clear();
  const int keyBytes = keyBits / 8;
  if (keyBytes < 1) return kOk;
  ByteString block;
  int rc = NFold(128, constant, block);
  WipingStringBuffer next;
  while (rc == kOk && out.Length() < keyBytes) {
    ByteString iv;
    if ((rc = AesCipher(block, baseKey, iv, CipherMode::CBC, true, next)) != kOk) break;
    const int take = keyBytes - out.Length() < next.Length() ? keyBytes - out.Length() : next.Length();
    if ((rc = out.AppendBytes(next.Data(), take)) == kOk) rc = block.CopyFrom(next);
  }
  return rc;
}

int KerberosClient::KdfHmacSha2(const char* hmacName, const ByteString& key, const ByteString& label, int keyBits,
                                ByteString& out) {
  out.Clear();
  WireBuffer message;
  int rc = message.PutUInt32(1);
  if (rc == kOk) rc = message.PutBytes(label.Data(), 0, label.Length());
  if (rc == kOk) rc = message.PutByte(0);
  if (rc == kOk) rc = message.PutUInt32(static_cast<uint32_t>(keyBits));
  ByteString data;
  if (rc == kOk) rc = data.Assign(message.Bytes(), message.Length());
  WipingStringBuffer k1;
  if (rc == kOk) rc = Hmac(hmacName, key, data, k1);
  if (rc != kOk) return rc;
  if (k1.IsEmpty()) return kerberos_codes::kTooShort;
  const int take = keyBits / 8 < k1.Length() ? keyBits / 8 : k1.Length();
  return out.Assign(k1.Data(), take);
}

int KerberosClient::DeriveUsageKey(int etype, int usage, uint8_t constantByte, const ByteString& baseKey,
                                   int keyBits, ByteString& out) {
  out.Clear();
  ByteString constant;
  int rc = UInt32ToBytes(static_cast<uint32_t>(usage), true, constant);
  if (rc == kOk) rc = constant.AppendChar(static_cast<char>(constantByte));
  if (rc != kOk) return rc;
  if (etype == kEtypeAes128Sha1 || etype == kEtypeAes256Sha1) return DeriveKeyDk(baseKey, constant, keyBits, out);
  return KdfHmacSha2(HmacNameOf(etype), baseKey, constant, keyBits, out);
}

int KerberosClient::DeriveEncryptionKeys(int etype, int usage, const ByteString& baseKey, ByteString& ke,
                                         ByteString& ki) {
  const int keBits = KerberosKeyLength(etype) * 8;
  const int kiBits = etype == kEtypeAes256Sha384 ? 192 : keBits;
  const int rc = DeriveUsageKey(etype, usage, kEncryptionKeyByte, baseKey, keBits, ke);
  return rc != kOk ? rc : DeriveUsageKey(etype, usage, kIntegrityKeyByte, baseKey, kiBits, ki);
}

int KerberosClient::DeriveChecksumKey(int etype, int usage, const ByteString& baseKey, ByteString& kc) {
  const int kcBits = etype == kEtypeAes256Sha384 ? 192 : KerberosKeyLength(etype) * 8;
  return DeriveUsageKey(etype, usage, kChecksumKeyByte, baseKey, kcBits, kc);
}

}  // namespace velquor
