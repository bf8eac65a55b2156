// Block modes of SymmetricCipher: ECB, CBC, OFB and OFB-8, CFB and CFB-8,
// CTR, and CBC with ciphertext stealing (CS3: the last two blocks swapped).
// The chaining register is read at the start of each call and written back
// at its end, so chaining continues across Update calls.
#include <cstring>

#include "crypto/cipher/aes/aes_accel.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/cipher/xor_bytes.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

int SymmetricCipher::ForwardBlock(const uint8_t* in, uint8_t* out) {
  if (algorithm_ == kCipherAes) {
    aes_->EncryptBlock(in, out);  // the hot path: no dispatch
    return kOk;
  }
  return EncryptBlock(in, out, BlockBytes());
}

int SymmetricCipher::InverseBlock(const uint8_t* in, uint8_t* out) {
  if (algorithm_ == kCipherAes) {
    aes_->DecryptBlock(in, out);
    return kOk;
  }
  return DecryptBlock(in, out, BlockBytes());
}

int SymmetricCipher::RunBlockMode(const uint8_t* in, int length, uint8_t* out) {
  if (length <= 0) return kOk;
  if (algorithm_ == kCipherAes && !aes_->HasSchedule()) return kOutOfMemory;
  switch (mode_) {
    case CipherMode::ECB:
      return RunEcb(in, length, out);
    case CipherMode::CBC:
    case CipherMode::CBC_CTS:
      return RunCbc(in, length, out);
    case CipherMode::OFB:
      return RunOfb(in, length, out);
    case CipherMode::CFB:
      return RunCfb(in, length, out);
    case CipherMode::CTR:
      return RunCtr(in, length, out);
    default:
      return kCipherBadMode;
  }
}

// True when AES runs on AES-NI: the modes below then hand whole runs of
// blocks to the pipelined routines.
bool SymmetricCipher::AesNiBlocks() const {
#if defined(VELQUOR_AES_X86)
  return algorithm_ == kCipherAes && HasCpuFeature(kAesNiFeatures);
#else
  return false;
#endif
}

int SymmetricCipher::RunEcb(const uint8_t* in, int length, uint8_t* out) {
  const int b = BlockBytes();
#if defined(VELQUOR_AES_X86)
  if (AesNiBlocks()) {
    const size_t blocks = static_cast<size_t>(length / 16);
    if (encrypting_) AesNiEncrypt(aes_->Schedule(), aes_->Rounds(), in, out, blocks);
    else AesNiDecrypt(aes_->Schedule(), aes_->Rounds(), in, out, blocks);
    return kOk;
  }
#endif
  for (int i = 0; i + b <= length; i += b) {
    const int rc = encrypting_ ? ForwardBlock(in + i, out + i) : InverseBlock(in + i, out + i);
    if (rc != 0) return rc;
  }
  return kOk;
}

int SymmetricCipher::RunCbc(const uint8_t* in, int length, uint8_t* out) {
  const int b = BlockBytes();
  uint8_t* reg = reinterpret_cast<uint8_t*>(work1_.MutableData());
  uint8_t* tmp = reinterpret_cast<uint8_t*>(work2_.MutableData());
  std::memcpy(reg, chain_.Data(), static_cast<size_t>(b));
  int rc = kOk;
#if defined(VELQUOR_AES_X86)
  if (AesNiBlocks()) {
    if (encrypting_) {
      AesNiCbcEncrypt(aes_->Schedule(), aes_->Rounds(), reg, in, out, static_cast<size_t>(length / 16));
    } else {
      AesNiCbcDecrypt(aes_->Schedule(), aes_->Rounds(), reg, in, out, static_cast<size_t>(length / 16));
    }
    std::memcpy(chain_.MutableData(), reg, 16);
    return kOk;
  }
#endif
  if (encrypting_) {
    for (int i = 0; i + b <= length && rc == 0; i += b) {
      xor_bytes::Xor(tmp, reg, in + i, b);
      rc = ForwardBlock(tmp, reg);
      std::memcpy(out + i, reg, static_cast<size_t>(b));
    }
  } else {
    for (int i = 0; i + b <= length && rc == 0; i += b) {
      rc = InverseBlock(in + i, tmp);
      xor_bytes::Xor(out + i, tmp, reg, b);
      std::memcpy(reg, in + i, static_cast<size_t>(b));
    }
  }
  std::memcpy(chain_.MutableData(), reg, static_cast<size_t>(b));
  return rc;
}

// OFB-8 and CFB-8: a whole block per byte; the register shifts left by one
// byte and takes the keystream byte (OFB) or the ciphertext byte (CFB).
int SymmetricCipher::RunFeedback8(const uint8_t* in, int length, uint8_t* out, bool feedKeystream) {
  const int b = BlockBytes();
  uint8_t* reg = reinterpret_cast<uint8_t*>(chain_.MutableData());
  uint8_t* k = reinterpret_cast<uint8_t*>(work2_.MutableData());
  int rc = kOk;
  for (int i = 0; i < length && rc == 0; ++i) {
    rc = ForwardBlock(reg, k);
    const uint8_t fed = feedKeystream ? k[0] : encrypting_ ? static_cast<uint8_t>(in[i] ^ k[0]) : in[i];
    out[i] = static_cast<uint8_t>(in[i] ^ k[0]);
    std::memmove(reg, reg + 1, static_cast<size_t>(b - 1));
    reg[b - 1] = fed;
  }
  return rc;
}

// Full-block OFB and CFB keep the keystream block and the position in it
// between calls (as CTR does), so a message may be split at any byte.
int SymmetricCipher::RunOfb(const uint8_t* in, int length, uint8_t* out) {
  if (feedbackBits_ == 8) return RunFeedback8(in, length, out, true);
  const int b = BlockBytes();
  uint8_t* reg = reinterpret_cast<uint8_t*>(chain_.MutableData());
  int rc = kOk;
  if (ctrBlock_.Length() != b && (rc = ctrBlock_.SetLengthZeroFill(b)) != 0) return rc;
  uint8_t* k = reinterpret_cast<uint8_t*>(ctrBlock_.MutableData());
  for (int i = 0; i < length;) {
    if (ctrPosition_ == 0) {
      if ((rc = ForwardBlock(reg, k)) != 0) return rc;
      std::memcpy(reg, k, static_cast<size_t>(b));  // the register is the last keystream block
    }
    int n = b - ctrPosition_;
    if (n > length - i) n = length - i;
    xor_bytes::Xor(out + i, in + i, k + ctrPosition_, n);
    i += n;
    ctrPosition_ = (ctrPosition_ + n) % b;
  }
  return kOk;
}

int SymmetricCipher::RunCfb(const uint8_t* in, int length, uint8_t* out) {
  if (feedbackBits_ == 8) return RunFeedback8(in, length, out, false);
  const int b = BlockBytes();
  uint8_t* reg = reinterpret_cast<uint8_t*>(chain_.MutableData());
  int rc = kOk;
  if (ctrBlock_.Length() != b && (rc = ctrBlock_.SetLengthZeroFill(b)) != 0) return rc;
  uint8_t* k = reinterpret_cast<uint8_t*>(ctrBlock_.MutableData());
  for (int i = 0; i < length;) {
    if (ctrPosition_ == 0 && (rc = ForwardBlock(reg, k)) != 0) return rc;
    int n = b - ctrPosition_;
    if (n > length - i) n = length - i;
    // The ciphertext bytes take the place of the register bytes they were made with.
    if (encrypting_) {
      xor_bytes::Xor(out + i, in + i, k + ctrPosition_, n);
      std::memcpy(reg + ctrPosition_, out + i, static_cast<size_t>(n));
    } else {
      std::memcpy(reg + ctrPosition_, in + i, static_cast<size_t>(n));
      xor_bytes::Xor(out + i, in + i, k + ctrPosition_, n);
    }
    i += n;
    ctrPosition_ = (ctrPosition_ + n) % b;
  }
  return kOk;
}

void SymmetricCipher::IncrementCounter() {
  // Big-endian from the last byte; the carry stops at the second byte.
  uint8_t* c = reinterpret_cast<uint8_t*>(chain_.MutableData());
  for (int i = BlockBytes() - 1; i >= 1; --i) {
    if (++c[i] != 0) break;
  }
}

int SymmetricCipher::RunCtr(const uint8_t* in, int length, uint8_t* out) {
  const int b = BlockBytes();
  int rc = kOk;
  if (ctrBlock_.Length() != b && (rc = ctrBlock_.SetLengthZeroFill(b)) != 0) return rc;
  uint8_t* ks = reinterpret_cast<uint8_t*>(ctrBlock_.MutableData());
  const uint8_t* counter = reinterpret_cast<const uint8_t*>(chain_.Data());
  int i = 0;
#if defined(VELQUOR_AES_X86)
  if (AesNiBlocks() && ctrPosition_ == 0 && length >= 16) {
    const int blocks = length / 16;
    AesNiCtr(aes_->Schedule(), aes_->Rounds(), reinterpret_cast<uint8_t*>(chain_.MutableData()), in, out,
             static_cast<size_t>(blocks));
    i = 16 * blocks;
  }
#endif
  while (i < length) {
    if (ctrPosition_ == 0 && (rc = ForwardBlock(counter, ks)) != 0) return rc;
    int n = b - ctrPosition_;
    if (n > length - i) n = length - i;
    xor_bytes::Xor(out + i, in + i, ks + ctrPosition_, n);
    i += n;
    ctrPosition_ += n;
    if (ctrPosition_ == b) {
      IncrementCounter();
      ctrPosition_ = 0;
    }
  }
  return kOk;
}

int SymmetricCipher::RunCts(const uint8_t* input, int length, ByteString& out, bool final) {
  const int b = BlockBytes();
  int rc = ctsPending_.AppendBytes(input, length);
  if (rc != 0) return rc;
  const int pending = ctsPending_.Length();
  // Emit the largest whole-block prefix that leaves more than one and at most two blocks pending.
  int emit = 0;
  if (pending > 2 * b) emit = ((pending - 2 * b + b - 1) / b) * b;
  uint8_t* o = nullptr;
  if (emit > 0) {
    const int old = out.Length();
    if ((rc = out.Resize(old + emit)) != 0) return rc;
    o = reinterpret_cast<uint8_t*>(out.MutableData()) + old;
    if ((rc = RunCbc(ctsPending_.Bytes(), emit, o)) != 0) return rc;
    ctsPending_.DropFront(emit);
  }
  if (!final) return kOk;
  const int rest = ctsPending_.Length();
  if (rest <= b) return kCipherMessageTooShort;
  const int m = rest - b;  // 1..b
  const int old = out.Length();
  if ((rc = out.Resize(old + rest)) != 0) return rc;
  o = reinterpret_cast<uint8_t*>(out.MutableData()) + old;
  const uint8_t* p = ctsPending_.Bytes();
  uint8_t x[64], y[64], z[64];
  if (b > 64) return kCipherBadLength;
  if (encrypting_) {
    // X = CBC(first block), Y = CBC(last m bytes zero-padded) chained on X; output Y then X's first m bytes.
    if ((rc = RunCbc(p, b, x)) != 0) return rc;
    std::memset(z, 0, static_cast<size_t>(b));
    std::memcpy(z, p + b, static_cast<size_t>(m));
    if ((rc = RunCbc(z, b, y)) != 0) return rc;
    std::memcpy(o, y, static_cast<size_t>(b));
    std::memcpy(o + b, x, static_cast<size_t>(m));
  } else {
    // Input Y then X' (m bytes). Z = D(Y) ^ X' padded; X = X' || last b - m bytes of Z.
    if ((rc = InverseBlock(p, z)) != 0) return rc;
    uint8_t xp[64] = {};
    std::memcpy(xp, p + b, static_cast<size_t>(m));
    xor_bytes::Xor(z, z, xp, b);
    std::memcpy(x, p + b, static_cast<size_t>(m));
    std::memcpy(x + m, z + m, static_cast<size_t>(b - m));
    if ((rc = RunCbc(x, b, y)) != 0) return rc;
    std::memcpy(o, y, static_cast<size_t>(b));
    std::memcpy(o + b, z, static_cast<size_t>(m));
    SecureZero(xp, sizeof(xp));
  }
  SecureZero(x, sizeof(x));
  SecureZero(y, sizeof(y));
  SecureZero(z, sizeof(z));
  SecureZero(ctsPending_.MutableData(), static_cast<size_t>(ctsPending_.Length()));
  ctsPending_.Clear();
  return kOk;
}

}  // namespace velquor
