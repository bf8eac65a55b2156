// Drives SymmetricCipher the way its callers do: pieces through Update (the
// unconsumed rest carried in front of the next piece), then Final.
#pragma once

#include <string>
#include <vector>

#include "cipher_test_util.h"
#include "crypto/cipher/symmetric_cipher.h"

namespace cipher_test {

// Runs one message through a cipher object and hands back the first non-zero status together with
// the bytes written up to then. The first RunCipher works on the caller's object, so a test can
// send several messages through it; the second wraps a new object. A refused Setup ends the run
// with no output. Otherwise, unless a piece fails, the closing call runs even when no input is
// left for it.
struct CipherRun {
  int status = 0;
  Bytes out;
};

// Runs the message in pieces of `step` bytes (0: everything in Final).
inline CipherRun RunCipher(velquor::SymmetricCipher& c, int alg, const Bytes& key, const Bytes& iv, bool decrypt,
                           int mode, int padding, const char* settings, const Bytes& input, size_t step = 0) {
  CipherRun r;
  r.status = c.Setup(alg, key.data(), static_cast<int>(key.size()), iv.empty() ? nullptr : iv.data(),
                     static_cast<int>(iv.size()), decrypt ? 1 : 0, mode, padding, settings);
  if (r.status != 0) return r;
  velquor::ByteString out;
  Bytes pending;
  size_t pos = 0;
  if (step > 0) {
    while (pos < input.size()) {
      size_t n = std::min(step, input.size() - pos);
      pending.insert(pending.end(), input.begin() + static_cast<long>(pos), input.begin() + static_cast<long>(pos + n));
      pos += n;
      int len = static_cast<int>(pending.size());
      // len goes in as the bytes offered and comes back as the bytes consumed. If 5 are offered
      // and 0 taken, the next piece is appended to those 5.
      r.status = decrypt ? c.Decrypt(pending.data(), 0, len, out, 0) : c.Encrypt(pending.data(), 0, len, out, 0);
      if (r.status != 0) {
        // Output of the earlier pieces is kept when a later one fails.
        r.out.assign(out.Bytes(), out.Bytes() + out.Length());
        return r;
      }
      pending.erase(pending.begin(), pending.begin() + len);
    }
  } else {
    pending = input;
  }
  int len = static_cast<int>(pending.size());
  r.status = decrypt ? c.Decrypt(pending.data(), 0, len, out, 1) : c.Encrypt(pending.data(), 0, len, out, 1);
  r.out.assign(out.Bytes(), out.Bytes() + out.Length());
  return r;
}

inline CipherRun RunCipher(int alg, const Bytes& key, const Bytes& iv, bool decrypt, int mode, int padding,
                           const char* settings, const Bytes& input, size_t step = 0) {
  velquor::SymmetricCipher c;
  return RunCipher(c, alg, key, iv, decrypt, mode, padding, settings, input, step);
}

}  // namespace cipher_test
