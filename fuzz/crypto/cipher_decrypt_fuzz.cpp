// Hostile ciphertext, tags, IVs and settings text against the decryption
// paths of SymmetricCipher: every algorithm, mode and padding, pieces and
// final calls, and the authenticated modes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "crypto/cipher/symmetric_cipher.h"

using namespace velquor;

// Eight leading bytes choose the algorithm, mode, padding, lengths and split point; key, IV,
// settings text and ciphertext follow in that order. The ciphertext is decrypted in two calls on
// one cipher, a first piece and then a final call. Setup or first-piece errors end the run
// quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const int alg = data[0] % 18;
  const int mode = data[1] % 10;
  const int padding = data[2] % 6;
  const int keyLen = data[3] % 65;
  const int ivLen = data[4] % 33;
  const int split = data[5];
  const int tagBytes = data[6] % 20;
  const int settingsLen = data[7] % 40;
  data += 8;
  size -= 8;
  // Keeps bodyLen from going negative, so bodyLen + 1 below is at least 1 and valid as a divisor.
  if (size < static_cast<size_t>(keyLen + ivLen + settingsLen)) return 0;
  const uint8_t* key = data;
  const uint8_t* iv = data + keyLen;
  std::string settings(reinterpret_cast<const char*>(iv + ivLen), static_cast<size_t>(settingsLen));
  settings.erase(std::find(settings.begin(), settings.end(), '\0'), settings.end());
  const uint8_t* body = iv + ivLen + settingsLen;
  const int bodyLen = static_cast<int>(size) - keyLen - ivLen - settingsLen;

  SymmetricCipher c;
  if (c.Setup(alg, key, keyLen, iv, ivLen, 1, mode, padding, settings.c_str()) != 0) return 0;
  ByteString out;
  if (alg == kCipherAesGcm || alg == kCipherChaCha20Poly1305 || alg == kCipherAesOcb) {
    if (c.BeginAead(iv, ivLen, tagBytes, body, split % (bodyLen + 1), 0) != 0) return 0;
  }
  int first = bodyLen == 0 ? 0 : split % (bodyLen + 1);
  // Goes in as the bytes offered and comes back as the bytes taken. With 99 body bytes and split
  // 130, 30 are offered; if 16 are taken, the final call starts at offset 16 with 83.
  int consumed = first;
  if (c.Decrypt(body, 0, consumed, out, 0) != 0) return 0;
  if (consumed < 0 || consumed > first) __builtin_trap();
  int rest = bodyLen - consumed;
  // The final result is ignored, since arbitrary input may well be refused here.
  if (alg == kCipherAesGcm || alg == kCipherChaCha20Poly1305 || alg == kCipherAesOcb) {
    c.DecryptAead(body, consumed, rest, out, 1);
  } else {
    c.Decrypt(body, consumed, rest, out, 1);
  }
  return 0;
}
