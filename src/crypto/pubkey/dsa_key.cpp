/*
 * Clears, copies, completes and pads the DSA key record. A copy or padding that fails midway
 * returns that step's code and leaves the earlier fields already changed.
 */
#include "crypto/pubkey/dsa_key.h"

#include <initializer_list>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"

namespace velquor {

int DsaKey::Clear() {
  for (ByteString* c : {&p, &q, &g, &y, &J, &x, &spare}) c->Clear();
  spareValue = 0;
  return 0;
}

int DsaKey::CopyFrom(const DsaKey& other) {
  if (&other == this) return 0;
  // Both arrays must list the fields in the same order, since they are paired by index.
  const ByteString* from[] = {&other.p, &other.q, &other.g, &other.y, &other.J, &other.x, &other.spare};
  ByteString* to[] = {&p, &q, &g, &y, &J, &x, &spare};
  for (int i = 0; i < 7; ++i) {
    const int rc = to[i]->CopyFrom(*from[i]);
    if (rc != 0) return rc;
  }
  spareValue = other.spareValue;
  return 0;
}

int DsaKey::ComputePublicValue() {
  // A missing input or a y already present is no error: the record stays as it is.
  if (p.IsEmpty() || q.IsEmpty() || g.IsEmpty() || x.IsEmpty() || !y.IsEmpty()) return 0;
  BigInteger value;
  int rc = UnsignedFromBytes(g).ModPowSecret(UnsignedFromBytes(x), UnsignedFromBytes(p), value);
  return rc != 0 ? rc : value.ToBytes(y);
}

int DsaKey::PadComponents() {
  const int32_t l8 = p.Length();
  // The width of p is its own byte length (the multiple of 8 bytes that the
  // usual sizes give), so no nonzero byte is ever dropped.
  const int32_t wide = SignificantLength(p);
  int32_t narrow = 20;
  // A 256-byte p gives 28 with a 28-byte q and 32 with a 32-byte q; a 128-byte p keeps 20 unless
  // the step below widens it for a longer q.
  if (l8 > 382) {
    narrow = 32;
  } else if (l8 >= 255) {
    const int32_t ql = q.Length();
    narrow = (ql >= 31 && ql <= 33) ? 32 : 28;
  }
  const int32_t qWidth = SignificantLength(q);
  if (qWidth > narrow) narrow = qWidth;
  ByteString* fields[] = {&p, &g, &q, &y, &x};
  const int32_t widths[] = {wide, wide, narrow, wide, narrow};
  for (int i = 0; i < 5; ++i) {
    const int rc = PadComponent(widths[i], *fields[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace velquor
