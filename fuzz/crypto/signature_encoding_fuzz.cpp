// Peer signatures: the DER outline tests, the DER signature parser, DER to
// raw conversion at several widths, DSA verification of the bytes (raw and
// DER) with a small key, on the engine and through the crypto provider (its
// conversion at q's width first), and the raw -> DER -> raw round trip,
// which must give back the raw halves exactly.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_engine.h"
#include "crypto/pubkey/signature_encoding.h"

using velquor::ByteString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const int length = static_cast<int>(size);
  velquor::IsDerSignature(data, length);
  velquor::DsaEngine::IsDerSignature(data, length);
  velquor::SignatureValuePair pair;
  velquor::SignatureAlgorithmBase::ParseDerSignature(data, length, pair);
  for (int width : {1, 20, 32, 66}) {
    ByteString raw;
    velquor::DerToRawSignature(data, length, width, raw);
  }

  // A toy group (p = 2q + 1 = 167, q = 83, g = 4) keeps the arithmetic cheap.
  static velquor::DsaKey* key = [] {
    auto* k = new velquor::DsaKey;
    const uint8_t p = 167, q = 83, g = 4, y = 64;
    k->p.Assign(&p, 1), k->q.Assign(&q, 1), k->g.Assign(&g, 1), k->y.Assign(&y, 1);
    return k;
  }();
  static velquor::DsaEngine* engine = [] {
    auto* e = new velquor::DsaEngine;
    e->SetKey(*key);
    return e;
  }();
  static velquor::CryptoProvider* provider = [] {
    auto* c = new velquor::CryptoProvider;
    c->SetDsaKey(*key, velquor::CryptoProvider::kDefaultProvider);
    return c;
  }();
  const uint8_t digest[20] = {1, 2, 3};
  int32_t result = 0;
  engine->Verify(digest, 20, data, length, result);
  provider->DsaVerify(digest, 20, data, length, result);

  // Halves up to 100 bytes (P-521's are 66): a SEQUENCE length of one byte
  // after 0x81 at most, the longest form the outline test reads.
  if (length >= 2 && length <= 200 && length % 2 == 0) {
    ByteString der, back;
    if (velquor::RawToDerSignature(data, length, der) == 0 &&
        velquor::DerToRawSignature(der.Bytes(), der.Length(), length / 2, back) == 0) {
      if (back.Length() != length || std::memcmp(back.Data(), data, size) != 0) __builtin_trap();
    }
  }
  return 0;
}
