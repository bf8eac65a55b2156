/*
 * Fits big-endian RSA components to fixed widths and derives the CRT values dP, dQ and qInv from
 * d, p and q. An empty string means an absent component throughout, so the derivations skip what
 * lacks a source. ComputeCrtValues and RecomputeCrtValues both end in FillMissingCrtValues, while
 * PadComponents takes its widths from n and applies PadComponent to one field after another.
 */
#include "crypto/pubkey/key_material.h"

#include <cstring>
#include <initializer_list>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"

namespace velquor {

int KeyMaterialBase::PadComponent(int32_t width, ByteString& value) {
  const int32_t length = value.Length();
  if (length == 0 || length == width) return 0;
  if (length > width) {
    // The surplus bytes are all checked before any is dropped, so a refused value stays whole.
    // With width 2, 00 00 07 becomes 00 07, while 01 00 07 gives 446.
    const int32_t drop = length - width;
    for (int32_t i = 0; i < drop; ++i) {
      if (value.Bytes()[i] != 0) return key_codes::kComponentTooWide;
    }
    return value.DropFront(drop);
  }
  ByteString padded;
  int rc = padded.SetLengthZeroFill(width);
  if (rc != 0) return rc;
  std::memcpy(padded.MutableData() + (width - length), value.Data(), static_cast<size_t>(length));
  return value.CopyFrom(padded);
}

int RsaKey::Clear() {
  for (ByteString* c : {&e, &n, &p, &q, &dP, &dQ, &qInv, &d}) c->Clear();
  return 0;
}

int RsaKey::CopyFrom(const RsaKey& other) {
  if (&other == this) return 0;
  // The two lists must name the components in the same order, since they are paired by index.
  const ByteString* from[] = {&other.e, &other.n, &other.p, &other.q, &other.dP, &other.dQ, &other.qInv, &other.d};
  ByteString* to[] = {&e, &n, &p, &q, &dP, &dQ, &qInv, &d};
  for (int i = 0; i < 8; ++i) {
    const int rc = to[i]->CopyFrom(*from[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

int RsaKey::ComputeCrtValues() {
  if (d.IsEmpty() || p.IsEmpty() || q.IsEmpty()) return 0;
  if (!dP.IsEmpty() && !dQ.IsEmpty() && !qInv.IsEmpty()) return 0;
  return FillMissingCrtValues();
}

int RsaKey::FillMissingCrtValues() {
  int rc = 0;
  BigInteger value;
  if (dP.IsEmpty() && !d.IsEmpty() && !p.IsEmpty()) {
    // With p = 11, q = 5 and d = 27, dP = 27 mod 10 = 7, dQ = 27 mod 4 = 3 and qInv = 9, as 5 * 9
    // = 45 = 1 mod 11.
    rc = UnsignedFromBytes(d).Mod(UnsignedFromBytes(p).Subtract(BigInteger::One), value);
    if (rc == 0) rc = value.ToBytes(dP);
    if (rc != 0) return rc;
  }
  if (dQ.IsEmpty() && !d.IsEmpty() && !q.IsEmpty()) {
    rc = UnsignedFromBytes(d).Mod(UnsignedFromBytes(q).Subtract(BigInteger::One), value);
    if (rc == 0) rc = value.ToBytes(dQ);
    if (rc != 0) return rc;
  }
  if (qInv.IsEmpty() && !p.IsEmpty() && !q.IsEmpty()) {
    rc = UnsignedFromBytes(q).ModInverse(UnsignedFromBytes(p), value);
    if (rc == 0) rc = value.ToBytes(qInv);
  }
  return rc;
}

int RsaKey::RecomputeCrtValues() {
  if (d.IsEmpty() || p.IsEmpty() || q.IsEmpty()) return 0;
  // The old values must be emptied first, because ComputeCrtValues only fills empty fields.
  dP.Clear();
  dQ.Clear();
  qInv.Clear();
  return ComputeCrtValues();
}

int32_t RsaKey::ModulusSizeBytes() const { return SignificantLength(n); }

int RsaKey::PadComponents() {
  const int32_t k = ModulusSizeBytes();
  if (k == 0) return 1101;
  // Rounding up leaves room for the primes of a modulus with an odd byte count: k = 257 gives 129.
  // Fields padded before a failing one keep their new width.
  const int32_t half = (k + 1) / 2;
  ByteString* fields[] = {&n, &d, &p, &dP, &q, &dQ, &qInv};
  const int32_t widths[] = {k, k, half, half, half, half, half};
  for (int i = 0; i < 7; ++i) {
    const int rc = PadComponent(widths[i], *fields[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace velquor
