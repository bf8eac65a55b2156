#include "crypto/kdf/bcrypt_pbkdf.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/block/blowfish.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

int BcryptPbkdf(uint32_t* p, uint32_t* s0, uint32_t* s1, uint32_t* s2, uint32_t* s3, const uint8_t* password,
                int passwordLength, const uint8_t* salt, int saltLength, ByteString& out) {
  // The key schedule takes a key of at least one byte.
  if (password == nullptr || salt == nullptr || passwordLength < 1 || saltLength < 1) return kNumberOutOfRange;
  const uint32_t* initial = BlowfishInitialState();
  std::memcpy(p, initial, 18 * sizeof(uint32_t));
  uint32_t* boxes[4] = {s0, s1, s2, s3};
  for (int i = 0; i < 4; ++i) std::memcpy(boxes[i], initial + 18 + 256 * i, 256 * sizeof(uint32_t));
  // The expensive schedule: salted with the salt, then 64 rounds of the plain
  // schedule with the salt and with the password as keys.
  BlowfishExpandState(password, passwordLength, salt, saltLength, p, s0, s1, s2, s3);
  for (int round = 0; round < 64; ++round) {
    BlowfishExpandState(salt, saltLength, nullptr, 0, p, s0, s1, s2, s3);
    BlowfishExpandState(password, passwordLength, nullptr, 0, p, s0, s1, s2, s3);
  }
  static const char kMagic[] = "OxychromaticBlowfishSwatDynamite";  // 32 bytes, no terminator used
  uint32_t c[8];
  for (int i = 0; i < 8; ++i) c[i] = byte_order::LoadBe32(reinterpret_cast<const uint8_t*>(kMagic) + 4 * i);
  for (int round = 0; round < 64; ++round) {
    for (int i = 0; i < 8; i += 2) BlowfishEncipher(p, s0, s1, s2, s3, c[i], c[i + 1]);
  }
  uint8_t bytes[32];
  for (int i = 0; i < 8; ++i) byte_order::StoreLe32(bytes + 4 * i, c[i]);
  out.Clear();
  const int rc = out.Assign(bytes, 32);
  SecureZero(bytes, sizeof bytes);
  SecureZero(c, sizeof c);
  return rc;
}

}  // namespace velquor
