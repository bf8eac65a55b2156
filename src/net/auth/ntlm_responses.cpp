// The NTLM computations over the library's MD4, MD5, HMAC-MD5 and DES.
#include "net/auth/ntlm_responses.h"

#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/random_source.h"
#include "foundation/strings/utf16_upper_case.h"

namespace velquor {
namespace ntlm {

namespace {
constexpr int kHashMd4 = 32;
constexpr int kHashMd5 = 24;
constexpr int kHmacMd5 = 46;

// Next code point of UTF-8 text at i; -1 when the bytes there are not UTF-8.
int32_t NextUtf8(const unsigned char* p, int length, int& i) {
  const unsigned c = p[i];
  int extra = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return static_cast<int32_t>(c);
  }
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return -1;
  }
  if (i + extra >= length) return -1;
  for (int k = 1; k <= extra; ++k) {
    const unsigned b = p[i + k];
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
    return -1;
  i += extra + 1;
  return static_cast<int32_t>(cp);
}

bool IsUtf8(const unsigned char* p, int length) {
  for (int i = 0; i < length;)
    if (NextUtf8(p, length, i) < 0) return false;
  return true;
}

int AppendUnit(ByteString& out, uint32_t u, bool upper) {
  if (upper) u = Utf16UpperUnit(static_cast<uint16_t>(u));
  const char pair[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out.AppendBytes(pair, 2);
}
}  // namespace

int ToUtf16Le(const ByteString& text, bool upper, ByteString& out) {
  out.Clear();
  const unsigned char* p = text.Bytes();
  const int length = text.Length();
  const bool utf8 = IsUtf8(p, length);
  for (int i = 0; i < length;) {
    uint32_t cp = utf8 ? static_cast<uint32_t>(NextUtf8(p, length, i)) : p[i++];
    int rc = kOk;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      rc = AppendUnit(out, 0xD800 | (cp >> 10), upper);
      if (rc == kOk) rc = AppendUnit(out, 0xDC00 | (cp & 0x3FF), upper);
    } else {
      rc = AppendUnit(out, cp, upper);
    }
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

int NtHash(const ByteString& password, uint8_t out[16]) {
  WipingStringBuffer wide;
  int rc = ToUtf16Le(password, false, wide);
  if (rc != kOk) return rc;
  WipingStringBuffer digest;
  rc = CryptoProvider::ComputeHash(kHashMd4, wide.Bytes(), wide.Length(), digest);
  if (rc != kOk) return rc;
  std::memcpy(out, digest.Data(), 16);
  return kOk;
}

void DesKeyFrom7(const uint8_t in[7], uint8_t out[8]) {
  uint64_t bits = 0;
  for (int i = 0; i < 7; ++i) bits = (bits << 8) | in[i];
  for (int i = 0; i < 8; ++i) {
    uint8_t b = static_cast<uint8_t>(((bits >> (49 - 7 * i)) & 0x7F) << 1);
    int ones = 0;
    for (int k = 1; k < 8; ++k) ones += (b >> k) & 1;
    if ((ones & 1) == 0) b |= 1;
    out[i] = b;
  }
}

namespace {
// One DES block under the key spread from 7 bytes (ECB, no padding).
int DesEncrypt7(const uint8_t key7[7], const uint8_t data[8], uint8_t out[8]) {
  constexpr int kCipherDes = 1;
  uint8_t key[8];
  DesKeyFrom7(key7, key);
  CryptoProvider provider;
  int rc = provider.BeginCipher(kCipherDes, key, 8, nullptr, 0, 0, CipherMode::ECB, CipherPadding::None,
                                CryptoProvider::kDefaultProvider, "");
  std::memset(key, 0, sizeof key);
  if (rc != kOk) return rc;
  WipingStringBuffer block;
  int length = 8;
  rc = provider.Cipher()->Encrypt(data, 0, length, block, 1);
  if (rc != kOk) return rc;
  if (block.Length() != 8) return kFailed;
  std::memcpy(out, block.Data(), 8);
  return kOk;
}
}  // namespace

int Desl(const uint8_t key[16], const uint8_t data[8], uint8_t out[24]) {
  uint8_t padded[21] = {};
  std::memcpy(padded, key, 16);
  int rc = kOk;
  for (int i = 0; i < 3 && rc == kOk; ++i) rc = DesEncrypt7(padded + 7 * i, data, out + 8 * i);
  std::memset(padded, 0, sizeof padded);
  return rc;
}

int LmHash(const ByteString& password, uint8_t out[16]) {
  static const uint8_t kConstant[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  uint8_t key[14] = {};
  for (int i = 0; i < 14 && i < password.Length(); ++i) {
    const uint8_t c = password.Bytes()[i];
    key[i] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
  }
  int rc = DesEncrypt7(key, kConstant, out);
  if (rc == kOk) rc = DesEncrypt7(key + 7, kConstant, out + 8);
  std::memset(key, 0, sizeof key);
  return rc;
}

int NtlmV2Hash(const uint8_t ntHash[16], const ByteString& user, const ByteString& domain, uint8_t out[16]) {
  ByteString data;
  ByteString wideDomain;
  if (ToUtf16Le(user, true, data) != kOk || ToUtf16Le(domain, false, wideDomain) != kOk ||
      data.AppendString(wideDomain) != kOk)
    return kOutOfMemory;
  ByteString mac;
  const int rc = CryptoProvider::ComputeHmac(kHmacMd5, ntHash, 16, data.Bytes(), data.Length(), mac);
  if (rc != kOk) return rc;
  std::memcpy(out, mac.Data(), 16);
  return kOk;
}

void MakeClientChallenge(uint8_t out[8]) {
  uint8_t random[8];
  RandomSource().Fill(random, 0, 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(random[i] % 255 + 1);
}

int BuildBlob(uint64_t timestamp, const uint8_t clientChallenge[8], const ByteString& avPairs, ByteString& out) {
  uint8_t head[28] = {1, 1, 0, 0};
  for (int i = 0; i < 8; ++i) head[8 + i] = static_cast<uint8_t>(timestamp >> (8 * i));
  std::memcpy(head + 16, clientChallenge, 8);
  static const uint8_t kTail[8] = {};
  out.Clear();
  if (out.AppendBytes(head, 28) != kOk || out.AppendString(avPairs) != kOk || out.AppendBytes(kTail, 8) != kOk)
    return kOutOfMemory;
  return kOk;
}

int V2Proof(const uint8_t v2Hash[16], const uint8_t serverChallenge[8], const ByteString& data, ByteString& out) {
  ByteString input;
  if (input.AppendBytes(serverChallenge, 8) != kOk || input.AppendString(data) != kOk) return kOutOfMemory;
  int rc = CryptoProvider::ComputeHmac(kHmacMd5, v2Hash, 16, input.Bytes(), input.Length(), out);
  if (rc != kOk) return rc;
  return out.AppendString(data) != kOk ? kOutOfMemory : kOk;
}

int Ntlm2SessionResponse(const uint8_t ntHash[16], const uint8_t serverChallenge[8],
                         const uint8_t clientChallenge[8], uint8_t out[24]) {
  uint8_t both[16];
  std::memcpy(both, serverChallenge, 8);
  std::memcpy(both + 8, clientChallenge, 8);
  ByteString sessionHash;
  const int rc = CryptoProvider::ComputeHash(kHashMd5, both, 16, sessionHash);
  if (rc != kOk) return rc;
  return Desl(ntHash, sessionHash.Bytes(), out);
}

}  // namespace ntlm
}  // namespace velquor
