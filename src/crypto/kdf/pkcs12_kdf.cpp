#include "crypto/kdf/pkcs12_kdf.h"

#include <cstring>

#include "crypto/hash/hmac.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

// `in` repeated to the next multiple of v bytes (empty stays empty), appended to out.
int AppendRepeated(ByteString& out, const ByteString& in, int v) {
  if (in.Length() == 0) return kOk;
  // A 10-byte input with v = 64 gives 64 bytes: six whole copies and the first 4 bytes of a
  // seventh.
  const int total = v * ((in.Length() + v - 1) / v);
  for (int done = 0; done < total;) {
    const int n = total - done < in.Length() ? total - done : in.Length();
    const int rc = out.AppendBytes(in.Bytes(), n);
    if (rc != kOk) return rc;
    done += n;
  }
  return kOk;
}

}  // namespace

Pkcs12KeyDerivation::Pkcs12KeyDerivation() { HashName.Assign("MD5"); }

int Pkcs12KeyDerivation::PreparePassword(ByteString& out) const {
  out.Clear();
  const int k = Password.Length();
  if (k == 0) return TerminateEmptyPassword != 0 ? out.Assign("\0\0", 2) : kOk;
  const auto* in = reinterpret_cast<const unsigned char*>(Password.Bytes());
  int units = 0;
  // The call without a buffer only measures. units counts bytes here, two per 16-bit unit: "ab"
  // gives 4, plus 2 for the terminator, so the result is 00 61 00 62 00 00.
  const bool utf8 = Utf8ToUtf16Le(nullptr, &units, in, k) == 1;
  const int bytes = (utf8 ? units : 2 * k) + 2;
  int rc = out.Resize(bytes);
  if (rc != kOk) return rc;
  auto* p = reinterpret_cast<unsigned char*>(out.MutableData());
  if (utf8) {
    Utf8ToUtf16Le(p, &units, in, k);
    for (int i = 0; i + 1 < units; i += 2) {
      const unsigned char t = p[i];
      p[i] = p[i + 1];
      p[i + 1] = t;
    }
  } else {
    for (int i = 0; i < k; ++i) {
      p[2 * i] = 0;
      p[2 * i + 1] = in[i];
    }
  }
  p[bytes - 2] = p[bytes - 1] = 0;
  return kOk;
}

int Pkcs12KeyDerivation::DeriveWithId(int id, int iterations, int length, ByteString& out) {
  const int hashId = CryptoProvider::HashIdFromName(HashName.Data());
  // v is the block size of the hash (RFC 7292 B.2): 128 for SHA-384 and SHA-512.
  BlockSize = HmacAlgorithm::BlockSize(CryptoProvider::HashAlgorithmIdOf(hashId));
  ByteString d;
  int rc = d.Resize(BlockSize);
  if (rc == kOk) {
    std::memset(d.MutableData(), id, static_cast<size_t>(BlockSize));
    rc = Derive(iterations, d, length, out);
  }
  LastError = rc;
  return rc;
}

int Pkcs12KeyDerivation::Derive(int iterations, const ByteString& d, int length, ByteString& out) {
  const int v = d.Length();
  if (length < 0 || v < 1) return LastError = kNumberOutOfRange;
  CryptoProvider provider;
  int rc = provider.BeginHash(CryptoProvider::HashIdFromName(HashName.Data()), CryptoProvider::kDefaultProvider);
  if (rc != kOk) return LastError = rc;
  MessageOperation* hash = provider.Message();
  const int u = CryptoProvider::DigestLengthOf(provider.OperationId());

  // I = S || P, each repeated to a multiple of v.
  WipingStringBuffer prepared, input, result, block;
  if ((rc = PreparePassword(prepared)) == kOk && (rc = AppendRepeated(input, Salt, v)) == kOk) {
    rc = AppendRepeated(input, prepared, v);
  }
  if (rc == kOk) rc = block.Resize(v);
  auto* b = reinterpret_cast<uint8_t*>(block.MutableData());
  while (rc == kOk && result.Length() < length) {
    // A = H^iterations(D || I).
    rc = provider.ResetOperation();
    if (rc == kOk) rc = hash->Update(d.Bytes(), v, 0);
    if (rc == kOk) rc = hash->Update(input.Bytes(), input.Length(), 1);
    // The first hash is already done above, so a count below 1 acts like 1. The digest is copied
    // out because the reset comes before it is hashed again.
    for (int k = 1; rc == kOk && k < iterations; ++k) {
      uint8_t a[64];
      std::memcpy(a, hash->ResultData(), static_cast<size_t>(u));
      rc = provider.ResetOperation();
      if (rc == kOk) rc = hash->Update(a, u, 1);
    }
    if (rc != kOk) break;
    const uint8_t* a = hash->ResultData();
    if ((rc = result.AppendBytes(a, u)) != kOk) break;
    if (result.Length() >= length) break;
    // B = A repeated to v bytes; every v-byte block of I becomes I_j + B + 1.
    for (int i = 0; i < v; ++i) b[i] = a[i % u];
    auto* in = reinterpret_cast<uint8_t*>(input.MutableData());
    for (int j = 0; j < input.Length(); j += v) {
      // The starting carry is the + 1 of the sum. Bytes are added from last to first, as one
      // big-endian number: FF + 01 + 1 = 101 hex stores 01 and carries 1. A carry out of the first
      // byte is dropped, and does not reach the neighbouring block.
      unsigned carry = 1;
      for (int i = v - 1; i >= 0; --i) {
        carry += static_cast<unsigned>(in[j + i]) + b[i];
        in[j + i] = static_cast<uint8_t>(carry);
        carry >>= 8;
      }
    }
  }
  if (rc == kOk) rc = out.Assign(result.Bytes(), length);
  return LastError = rc;
}

}  // namespace velquor
