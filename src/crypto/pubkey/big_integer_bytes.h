// Conversions between key components (unsigned big-endian byte strings) and
// BigInteger, shared by the RSA and DSA engines and their key records.
#pragma once

#include <cstdint>

#include "crypto/bigint/big_integer.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

inline BigInteger UnsignedFromBytes(const uint8_t* data, int32_t length) {
  return BigInteger(data, data == nullptr || length < 0 ? 0 : length, 1);
}
inline BigInteger UnsignedFromBytes(const ByteString& value) {
  return BigInteger(value.Bytes(), value.Length(), 1);
}

// The length without leading zero bytes; the full length when every byte is zero.
int32_t SignificantLength(const ByteString& value);

// out = the magnitude of a non-negative value, big-endian, left-padded with
// zeros to `width` bytes (minimal when width is 0). 0, 200, or 432 when the
// value needs more than width bytes (out unchanged).
int ToUnsignedBytes(const BigInteger& value, int32_t width, ByteString& out);

// Removes every leading zero byte (a zero value becomes empty); 0 or 200.
int StripLeadingZeros(ByteString& value);

}  // namespace velquor
