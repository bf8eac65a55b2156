// DsaKey: the DSA key record (FIPS 186): domain parameters p, q, g, the
// public value y, the cofactor J and the private value x, each an unsigned
// big-endian integer (empty means absent, leading zero bytes allowed).
#pragma once

#include <cstdint>

#include "crypto/pubkey/key_material.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class DsaKey : public KeyMaterialBase {
 public:
  DsaKey() : KeyMaterialBase(kKindDsa) {}
  DsaKey(const DsaKey&) = delete;
  DsaKey& operator=(const DsaKey&) = delete;

  // Empties every byte string and zeroes spareValue; 0.
  int Clear();
  // Copies the seven byte strings in field order, then spareValue; the first
  // failing copy's code (200).
  int CopyFrom(const DsaKey& other);
  // With p, q, g and x present and y absent: y = g^x mod p. 0 or a code.
  int ComputePublicValue();
  // p, g and y to the byte length of p, q and x to the subgroup width (20,
  // 28 or 32 bytes by the size of p and q, never below q's own length).
  // The first failing code (446 when a component is wider than its field).
  int PadComponents();

  ByteString p;
  ByteString q;
  ByteString g;
  ByteString y;
  ByteString J;
  ByteString x;
  ByteString spare;        // carried with the record, set by no operation
  int32_t spareValue = 0;  // carried with the record, set by no operation
};

}  // namespace velquor
