// Key records: KeyMaterialBase, the base of RsaKey, DsaKey and EcKey (the
// kind of key and the fitting of a big-endian component to a width), and
// RsaKey, the eight RSA components of RFC 8017. Components are unsigned
// big-endian integers in byte strings, leading zero bytes allowed; an empty
// string means the component is absent.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

namespace key_codes {
constexpr int kComponentTooWide = 446;  // PadComponent: a dropped leading byte is nonzero
}  // namespace key_codes

class KeyMaterialBase {
 public:
  static constexpr int32_t kKindRsa = 0;
  static constexpr int32_t kKindDsa = 1;
  static constexpr int32_t kKindEc = 3;

  explicit KeyMaterialBase(int32_t kind) : keyKind(kind) {}
  virtual ~KeyMaterialBase() = default;

  // Brings a component to `width` bytes: zeros put in front, or leading zero
  // bytes dropped. 0; 446 when a byte that would be dropped is nonzero (the
  // value would change; it is left as it was); 200. Empty stays empty.
  static int PadComponent(int32_t width, ByteString& value);

  const int32_t keyKind;
};

class RsaKey : public KeyMaterialBase {
 public:
  RsaKey() : KeyMaterialBase(kKindRsa) {}
  RsaKey(const RsaKey&) = delete;
  RsaKey& operator=(const RsaKey&) = delete;

  // Empties every component; 0.
  int Clear();
  // Each component becomes the other's, in field order; the first failing
  // copy's code (200), earlier components keep their new values.
  int CopyFrom(const RsaKey& other);
  // Fills whichever of dP, dQ and qInv is empty from d, p and q (nothing
  // without all three). 0, 2003 (p or q below 2), 2002 (q has no inverse
  // mod p) or 200.
  int ComputeCrtValues();
  // Each empty one of dP (from d and p), dQ (from d and q) and qInv (from p
  // and q) whose sources are present; the codes of ComputeCrtValues.
  int FillMissingCrtValues();
  // With d, p and q present: recomputes dP, dQ and qInv from them.
  int RecomputeCrtValues();
  // The byte length of n without its leading zero bytes (0 for an empty n;
  // the full length when n is all zero bytes).
  int32_t ModulusSizeBytes() const;
  // n and d to ModulusSizeBytes, p, dP, q, dQ and qInv to half of it rounded
  // up; e untouched. The first failing code (446 when a component is wider
  // than its field, 1101 without n).
  int PadComponents();

  ByteString e;
  ByteString n;
  ByteString p;
  ByteString q;
  ByteString dP;
  ByteString dQ;
  ByteString qInv;
  ByteString d;
};

}  // namespace velquor
