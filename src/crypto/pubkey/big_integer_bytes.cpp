/*
 * Converts between big integers and big-endian byte strings, where leading zeros matter to length.
 */
#include "crypto/pubkey/big_integer_bytes.h"

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {

int32_t SignificantLength(const ByteString& value) {
  const int32_t length = value.Length();
  int32_t zeros = 0;
  while (zeros < length && value.Bytes()[zeros] == 0) ++zeros;
  // 00 00 05 gives 1, but an all-zero value keeps its full length.
  return zeros == length ? length : length - zeros;
}

int ToUnsignedBytes(const BigInteger& value, int32_t width, ByteString& out) {
  const int32_t need = (value.BitLength() + 7) / 8;
  // Width 0 or less means the shortest form; a value is never cut to fit.
  if (width > 0 && need > width) return kArrayIndexOutOfRange;
  const int32_t size = width > 0 ? width : need;
  WipingStringBuffer bytes;
  int rc = bytes.SetLengthZeroFill(size);
  if (rc != 0) return rc;
  // Words are most significant first.
  uint8_t* dst = reinterpret_cast<uint8_t*>(bytes.MutableData());
  for (int32_t i = 0; i < need; ++i) {
    // Fills from the right: 0x010203 at width 4 becomes 00 01 02 03.
    const int32_t word = value.length - 1 - i / 4;
    dst[size - 1 - i] = static_cast<uint8_t>(value.words[word] >> (8 * (i % 4)));
  }
  return out.CopyFrom(bytes);
}

// An all-zero value ends up empty.
int StripLeadingZeros(ByteString& value) {
  int32_t zeros = 0;
  while (zeros < value.Length() && value.Bytes()[zeros] == 0) ++zeros;
  return zeros == 0 ? 0 : value.DropFront(zeros);
}

}  // namespace velquor
