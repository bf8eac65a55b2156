// EcKey: the key record of every supported elliptic curve, identified by a
// curve index 0-24. The prime curves hold the private scalar d and the affine
// public point (x, y) as unsigned big-endian values; Ed25519, Ed448, X25519
// and X448 (indexes 3-6) hold the RFC 8032 / RFC 7748 raw encodings. The
// record maps indexes to OIDs, field sizes and domain parameters, reads and
// writes the SEC 1 point form, derives a missing public key and generates
// key pairs.
#pragma once

#include <cstdint>

#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace ec_key_codes {
constexpr int kBadPoint = 1401;          // no curve parameters, bad coordinate or point, bad raw key
constexpr int kBadEdwardsKey = 0x81000;  // an Ed25519 or Ed448 private key of the wrong length
}  // namespace ec_key_codes

class EcKey : public KeyMaterialBase {
 public:
  static constexpr int kCurveCount = 25;
  static constexpr int kEd25519 = 3;
  static constexpr int kEd448 = 4;
  static constexpr int kX25519 = 5;
  static constexpr int kX448 = 6;

  EcKey() : KeyMaterialBase(kKindEc) {}
  ~EcKey() override = default;
  EcKey(const EcKey&) = delete;
  EcKey& operator=(const EcKey&) = delete;

  // Index 0, no parameters, every byte string emptied. 0.
  int Clear();
  // Curve, parameters and public fields; the private ones too when
  // withPrivate is non-zero (else the target's stay as they were). 0 or 200.
  int CopyFrom(const EcKey& other, int withPrivate);
  int CopyFrom(const EcKey& other) { return CopyFrom(other, 1); }

  // Table reads; -1 (or "") for an index outside 0-24 or an unknown OID.
  static int FieldSizeOfCurve(int index);
  static int CurveIdOfIndex(int index);
  static const char* CurveOidOfIndex(int index);
  static int CurveIndexFromOid(const char* oid);
  // out = the value left-padded with zeros to width, or with leading zero
  // bytes dropped down to width (a wider value with a nonzero first byte is
  // kept whole). A null input leaves out as it was. 0 or 200.
  static int PadLeft(const uint8_t* bytes, int length, int width, ByteString& out);

  // The shared parameters of this key's curve (cached); null when none.
  const EcCurveParameters* GetCurveParameters();
  // out = 04 || X || Y at the field size. 0, 1401 or 200.
  int EncodePublicPoint(ByteString& out);
  // Reads the SEC 1 forms 04/06/07 (not checked on the curve), 02/03
  // (decompressed) and 00 (infinity: both coordinates empty). 0, 1401, 200.
  int SetPublicPoint(const ByteString& encoded);

  // Whether the fields present suffice for use (presence and raw-key length
  // only; values are not checked against the curve).
  bool IsUsable() const;
  // Fills an absent public part from the private part. 0 or a code.
  int ComputePublicKey();
  // SetPublicPoint for a point read from a file: the point must lie on the
  // curve (coordinates below p, not the point at infinity), and a hybrid
  // form (06/07) must give the parity of Y. 0, 1401 or 200.
  int SetCheckedPublicPoint(const ByteString& encoded);
  // Whether the parts read from a file agree. A prime-curve key needs its
  // public point, which must lie on the curve and, beside a private scalar,
  // be that scalar times the base point; an Ed25519, Ed448, X25519 or X448
  // key holding both raw keys must hold the public key its private key
  // gives. 0, 1401 or the code of the arithmetic.
  int CheckParts();
  // A fresh key pair on the curve; the prime-curve scalar is drawn uniformly
  // in [1, n-1] by rejection. 0 or a code.
  static int Generate(int curveIndex, EcKey& key);

  static bool IsRawCurve(int index) { return index >= kEd25519 && index <= kX448; }

  ByteString privateScalar;
  ByteString publicX;
  ByteString publicY;
  int32_t curveIndex = 0;
  const EcCurveParameters* curveParameters = nullptr;
  ByteString rawPublicKey;
  ByteString rawPrivateKey;

 private:
  int DerivePublicPoint();
  // 0 when (publicX, publicY) is a point of the prime curve, else 1401.
  int CheckPointOnCurve();
};

}  // namespace velquor
