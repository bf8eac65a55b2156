// What a peer hands the elliptic-curve engine, from arbitrary bytes on a
// prime curve chosen by the first byte: a signature (DER or raw r||s) for
// EcEngine::Verify, or a SEC 1 point for EcKey::SetPublicPoint followed by
// key agreement. Verify must answer 0 with a verdict of 0 or 1, and a DER
// signature it accepts must also pass as the raw halves it converts to (at
// the order's width); a
// point SetPublicPoint accepts must agree (or, uncompressed and off the
// curve, give 1401; the point at infinity 1403) on exactly the field width,
// and a compressed one always agrees.
#include <cstddef>
#include <cstdint>

#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/signature_encoding.h"

using velquor::ByteString;
using velquor::EcEngine;
using velquor::EcKey;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr int kPrimeCurves[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
constexpr int kCurveCount = sizeof kPrimeCurves / sizeof kPrimeCurves[0];
const uint8_t kDigest[32] = {0x9a, 0x41, 0x07, 0xe3, 0x5c, 0x22, 0x8b, 0x6f, 0x13, 0xd0, 0x77,
                             0x2e, 0xc4, 0x58, 0x01, 0xb9, 0x3a, 0x6d, 0xf2, 0x84, 0x19, 0xe7,
                             0x50, 0x0c, 0xab, 0x36, 0x95, 0x4f, 0xd8, 0x21, 0x7e, 0x63};

// One engine per curve with the fixed private scalar 0x5a1733 (below every
// order), made on first use.
EcEngine& EngineFor(int slot) {
  static EcEngine* engines[kCurveCount] = {};
  if (engines[slot] == nullptr) {
    EcKey key;
    key.curveIndex = kPrimeCurves[slot];
    const uint8_t scalar[3] = {0x5a, 0x17, 0x33};
    key.privateScalar.Assign(scalar, 3);
    Require(key.ComputePublicKey() == 0);
    engines[slot] = new EcEngine;
    Require(engines[slot]->SetKey(key) == 0);
  }
  return *engines[slot];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 600) return 0;
  const int slot = data[0] % kCurveCount;
  EcEngine& engine = EngineFor(slot);
  const uint8_t* body = data + 2;
  const int length = static_cast<int>(size - 2);
  const int fieldBytes = EcKey::FieldSizeOfCurve(kPrimeCurves[slot]);

  if ((data[1] & 1) == 0) {
    int32_t valid = -1;
    Require(engine.Verify(kDigest, 32, body, length, valid) == 0);
    Require(valid == 0 || valid == 1);
    if (valid == 1 && length > 0 && body[0] == 0x30) {
      ByteString raw;
      // Raw r||s is taken at twice the order's width only.
      const int width = (velquor::EcCurveParameters::BitLength(engine.key.GetCurveParameters()->order) + 7) / 8;
      if (velquor::DerToRawSignature(body, length, width, raw) == 0) {
        int32_t again = -1;
        Require(engine.Verify(kDigest, 32, raw.Bytes(), raw.Length(), again) == 0 && again == 1);
      }
    }
    return 0;
  }

  EcKey peer;
  peer.curveIndex = kPrimeCurves[slot];
  ByteString encoded;
  encoded.Assign(body, length);
  if (peer.SetPublicPoint(encoded) != 0) return 0;
  ByteString secret;
  const int rc = engine.Agree(peer, velquor::ec_codes::kRawSecret, secret);
  // The form 0x00 is the point at infinity: no public key to agree with.
  if (body[0] == 0) {
    Require(peer.publicX.IsEmpty() && peer.publicY.IsEmpty() && rc == velquor::ec_codes::kNoPublicKey);
    return 0;
  }
  Require(peer.publicX.Length() == fieldBytes && peer.publicY.Length() == fieldBytes);
  const bool compressed = length > 0 && (body[0] == 2 || body[0] == 3);
  Require(rc == 0 || (rc == velquor::ec_codes::kBadKey && !compressed));
  if (rc == 0) Require(secret.Length() == fieldBytes);
  return 0;
}
