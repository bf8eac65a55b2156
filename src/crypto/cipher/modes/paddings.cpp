// Paddings of SymmetricCipher: PKCS#7, zero bytes, zeros and count, random
// and count. PKCS#7 is checked in constant time over the whole last block.
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/random_source.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {
int SymmetricCipher::AppendPadding(ByteString& data, int length) const {
  const int b = BlockBytes();
  const int n = b - length % b;  // 1..b
  if (padding_ != CipherPadding::Zeros && n > 255) return kCipherBadLength;  // the count must fit its byte
  const int old = data.Length();
  int rc = data.SetLengthZeroFill(old + n);
  if (rc != 0) return rc;
  uint8_t* p = reinterpret_cast<uint8_t*>(data.MutableData()) + old;
  switch (padding_) {
    case CipherPadding::PKCS7:
      std::memset(p, n, static_cast<size_t>(n));
      break;
    case CipherPadding::ZerosAndCount:
      p[n - 1] = static_cast<uint8_t>(n);
      break;
    case CipherPadding::RandomAndCount:
      RandomSource().Fill(p, 0, n - 1);
      p[n - 1] = static_cast<uint8_t>(n);
      break;
    default:  // zero bytes
      break;
  }
  return kOk;
}

int SymmetricCipher::Unpad(ByteString& out) const {
  const int len = out.Length();
  const bool counted = padding_ == CipherPadding::PKCS7 || padding_ == CipherPadding::ZerosAndCount ||
                       padding_ == CipherPadding::RandomAndCount;
  // A counted padding adds at least one byte, so an empty message cannot carry one.
  if (len == 0) return counted ? static_cast<int>(kCipherBadPadding) : 0;
  const uint8_t* p = out.Bytes();
  const int b = BlockBytes();
  switch (padding_) {
    case CipherPadding::PKCS7: {
      // Every byte of the last block is looked at, whatever the count says.
      const uint32_t count = p[len - 1];
      const int span = len < b ? len : b;
      uint32_t bad = ct::IsZeroMask(count) | ct::LessThanMask(static_cast<uint32_t>(span), count);
      for (int i = 0; i < span; ++i) {
        const uint32_t inPad = ct::LessThanMask(static_cast<uint32_t>(i), count);
        bad |= inPad & ~ct::EqualMask(p[len - 1 - i], count);
      }
      if (bad != 0) return kCipherBadPadding;
      return out.Resize(len - static_cast<int>(count));
    }
    case CipherPadding::ZerosAndCount:
    case CipherPadding::RandomAndCount: {
      const int count = p[len - 1];
      if (count == 0 || count > b || count > len) return kCipherBadPadding;
      return out.Resize(len - count);
    }
    case CipherPadding::Zeros: {
      int n = len;
      while (n > 0 && p[n - 1] == 0) --n;
      return out.Resize(n);
    }
    default:
      return kOk;
  }
}

}  // namespace velquor
