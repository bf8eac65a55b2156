/*
 * Connects the EcOperation calls to EcEngine. SetKey comes first: it fills both key_, which
 * callers read through Key(), and engine_, which does the curve work.
 */
#include "crypto/provider/elliptic_curve_signer.h"

#include "foundation/core/result_codes.h"

namespace velquor {

int EllipticCurveSigner::SetKey(EcKey& key) {
  key_.CopyFrom(key, 1);
  return engine_.SetKey(key);
}

int EllipticCurveSigner::EdDsaVerify(const uint8_t* message, int32_t len, const uint8_t* signature, int32_t sigLen,
                                     int32_t& valid, int32_t prehashed, const uint8_t* context, int32_t contextLen) {
  // The engine reports its verdict through valid, so a caller must test that and not the return
  // value.
  engine_.EdDsaVerify(message, len, signature, sigLen, valid, prehashed, context, contextLen);
  return kOk;
}

int EllipticCurveSigner::Agree(EcKey& peer, int32_t kind, ByteString& out, const uint8_t*, int32_t,
                               const uint8_t*, int32_t, const uint8_t*, int32_t) {
  return engine_.Agree(peer, kind, out);
}

// Callers that need a derived key take the raw secret from Agree.
int EllipticCurveSigner::AgreeWithKdf(EcKey&, const char*, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                      const uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                      ByteString&) {
  return kUnsupportedAlgorithm;
}

}  // namespace velquor
