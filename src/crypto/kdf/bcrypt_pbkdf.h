// The inner hash of bcrypt-pbkdf (bcrypt_hash), for OpenSSH-format private
// keys: the caller runs the outer derivation over SHA-512 digests and gives
// a Blowfish state (P-array and S-boxes) to work in.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// p: 18 words, s0-s3: 256 words each (overwritten). out is replaced by the
// 32-byte hash of password and salt (the callers pass two SHA-512 digests).
// 0, 200 when memory is exhausted, 435 for an empty password or salt.
int BcryptPbkdf(uint32_t* p, uint32_t* s0, uint32_t* s1, uint32_t* s2, uint32_t* s3, const uint8_t* password,
                int passwordLength, const uint8_t* salt, int saltLength, ByteString& out);

}  // namespace velquor
