// The stored form of an object that client-side encryption with a password
// writes: a header that names the cipher and holds the object's own random
// salt and IV with the PBKDF2 count, the ciphertext, and an HMAC-SHA-256
// tag over both. The key of each object comes from the password and its
// salt, so no two objects share a key or keystream, and a wrong password or
// a changed object fails the tag check before anything is decrypted.
//
//   bytes 0-5   "VQCSE" and a zero byte
//   byte 6      format version, 1
//   byte 7      EncryptionAlgorithm (0-12)
//   bytes 8-11  PBKDF2 iteration count, big-endian
//   byte 12     salt length S (8-64), then S salt bytes
//   next byte   IV length V (the cipher's), then V IV bytes
//   then        the ciphertext (CBC with PKCS#7 padding, or a stream cipher)
//   last 32     HMAC-SHA-256 over everything before it
//
// PBKDF2-HMAC-SHA-256 of the password over the salt gives the cipher's key
// followed by the 32-byte MAC key.
#pragma once

#include <cstdint>

namespace velquor {

constexpr int kEnvelopeTagLength = 32;
constexpr int kEnvelopeSaltLength = 16;
constexpr int kEnvelopeMaxField = 64;
// The count written, and the most a stored header may ask for (a larger
// one is refused rather than run for minutes).
constexpr uint32_t kEnvelopeIterations = 100000;
constexpr uint32_t kEnvelopeMaxIterations = 1000000;

struct CloudEnvelope {
  int32_t algorithm = 0;
  uint32_t iterations = 0;
  int saltLength = 0;
  uint8_t salt[kEnvelopeMaxField] = {};
  int ivLength = 0;
  uint8_t iv[kEnvelopeMaxField] = {};

  int HeaderLength() const { return 13 + saltLength + 1 + ivLength; }
  // The header's HeaderLength() bytes into out.
  void Write(uint8_t* out) const;
  // The header at the start of data: 1 read into out, 0 when data does not
  // start with the magic (an object written before the envelope), -1 for a
  // header that is cut or holds values no writer makes. ivLengthOf gives
  // the IV length of an algorithm (-1 for none).
  static int Parse(const uint8_t* data, int length, int (*ivLengthOf)(int32_t), CloudEnvelope& out);
};

}  // namespace velquor
