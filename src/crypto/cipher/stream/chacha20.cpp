// ChaCha20 block function and stream, and the ChaCha20-Poly1305 AEAD (RFC 8439).
#include "crypto/cipher/stream/chacha20.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/stream/chacha20_accel.h"
#include "crypto/cipher/stream/keystream_xor.h"
#include "crypto/ct_utils.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::StoreLe32;

namespace {

// Expands to eight statements and evaluates its arguments repeatedly, so use it only on plain
// lvalues and never as the body of an unbraced if or loop.
#define QR(a, b, c, d)   \
  a += b;                \
  d = Rotl32(d ^ a, 16); \
  c += d;                \
  b = Rotl32(b ^ c, 12); \
  a += b;                \
  d = Rotl32(d ^ a, 8);  \
  c += d;                \
  b = Rotl32(b ^ c, 7);

// The 20 rounds (10 column and diagonal double rounds) of the block function.
inline void TwentyRounds(uint32_t x[16]) {
  for (int i = 0; i < 10; ++i) {
    QR(x[0], x[4], x[8], x[12]);
    QR(x[1], x[5], x[9], x[13]);
    QR(x[2], x[6], x[10], x[14]);
    QR(x[3], x[7], x[11], x[15]);
    // The diagonal half: b, c and d sit one, two and three columns to the right of a, wrapping
    // round, as in 0, 5, 10, 15.
    QR(x[0], x[5], x[10], x[15]);
    QR(x[1], x[6], x[11], x[12]);
    QR(x[2], x[7], x[8], x[13]);
    QR(x[3], x[4], x[9], x[14]);
  }
}

constexpr int kBadNonce = 3000;
constexpr int kBadKey = 3001;

}  // namespace

// Both lengths are checked before state_ is touched, so a rejected call leaves the previous key
// and position in place.
int ChaCha20Cipher::Setup(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen, uint64_t counter) {
  if (keyLen != 32) return kBadKey;
  if (nonceLen == 24) {
    // XChaCha20: HChaCha20 of the key and the first 16 nonce bytes gives the key
    // of a ChaCha20 with the nonce 0^32 || the last 8 nonce bytes.
    uint32_t x[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) x[4 + i] = LoadLe32(key + 4 * i);
    for (int i = 0; i < 4; ++i) x[12 + i] = LoadLe32(nonce + 4 * i);
    TwentyRounds(x);
    uint8_t subkey[32];
    uint8_t n12[12] = {};
    // These words are taken straight after the rounds, without the addition of the input state
    // that Block does.
    const uint32_t words[8] = {x[0], x[1], x[2], x[3], x[12], x[13], x[14], x[15]};
    for (int i = 0; i < 8; ++i) StoreLe32(subkey + 4 * i, words[i]);
    std::memcpy(n12 + 4, nonce + 16, 8);
    // Recurses only once, since the nonce passed down is 12 bytes long.
    const int rc = Setup(subkey, 32, n12, 12, counter);
    // x goes too, because eight of its words are the subkey.
    SecureZero(subkey, sizeof(subkey));
    SecureZero(x, sizeof(x));
    return rc;
  }
  if (nonceLen != 8 && nonceLen != 12) return kBadNonce;
  state_[0] = 0x61707865;
  state_[1] = 0x3320646e;
  state_[2] = 0x79622d32;
  state_[3] = 0x6b206574;
  for (int i = 0; i < 8; ++i) state_[4 + i] = LoadLe32(key + 4 * i);
  if (nonceLen == 12) {
    // Only the low 32 bits of counter fit here: 0x100000002 starts at block 2.
    state_[12] = static_cast<uint32_t>(counter);
    for (int i = 0; i < 3; ++i) state_[13 + i] = LoadLe32(nonce + 4 * i);
  } else {
    state_[12] = static_cast<uint32_t>(counter >> 32);
    state_[13] = static_cast<uint32_t>(counter);
    state_[14] = LoadLe32(nonce);
    state_[15] = LoadLe32(nonce + 4);
  }
  // Zero means no keystream is left over, so the next Xor starts on a fresh block.
  position_ = 0;
  return kOk;
}

void ChaCha20Cipher::Reset() {
  SecureZero(state_, sizeof(state_));
  SecureZero(work_, sizeof(work_));
  SecureZero(keystream_, sizeof(keystream_));
  position_ = 0;
}

// Leaves the block counter alone; each caller increments word 12 itself afterwards.
void ChaCha20Cipher::Block() {
  uint32_t x[16];
  std::memcpy(x, state_, sizeof(x));
  TwentyRounds(x);
  for (int i = 0; i < 16; ++i) {
    const uint32_t v = x[i] + state_[i];
    work_[i] = x[i];
    StoreLe32(keystream_ + 4 * i, v);
  }
}

void ChaCha20Cipher::Xor(const uint8_t* in, int length, uint8_t* out) {
  int i = 0;
#if defined(VELQUOR_CHACHA_X86)
  // The wide routines start on a block boundary, so they are skipped while part of an earlier
  // block is unused. With both features, 1600 bytes split into 1024 here, 512 in the AVX2 step and
  // 64 in the generic loop.
  if (position_ == 0 && length >= 1024 && HasCpuFeature(kCpuAvx512)) {
    const int groups = length / 1024;
    ChaCha20XorAvx512(state_, in, out, static_cast<size_t>(groups));
    i = 1024 * groups;
  }
  if (position_ == 0 && length - i >= 512 && HasCpuFeature(kCpuAvx2)) {
    const int groups = (length - i) / 512;
    ChaCha20XorAvx2(state_, in + i, out + i, static_cast<size_t>(groups));
    i += 512 * groups;
  }
#endif
  // The callback makes a block and then advances the counter, so state_ describes the next unused
  // block, as the wide routines expect.
  keystream_xor::Xor(keystream_, position_, in, i, length, out, [this] {
    Block();
    ++state_[12];
  });
}

int ChaCha20Poly1305Cipher::Init(const uint8_t* key, int keyLen, const uint8_t* nonce, int nonceLen,
                                 uint64_t counter) {
  // Clearing first means a failed Setup leaves ready_ false, and Process and Tag then refuse to
  // run.
  Clear();
  const int rc = chacha_.Setup(key, keyLen, nonce, nonceLen, counter);
  if (rc != 0) return rc;
  ready_ = true;
  chacha_.Block();
  ++chacha_.state_[12];
  mac_.Init(chacha_.keystream_);
  // The rest of this block is discarded with the MAC key, and position_ 0 makes the message begin
  // with the next block.
  SecureZero(chacha_.keystream_, sizeof(chacha_.keystream_));
  chacha_.position_ = 0;
  return kOk;
}

void ChaCha20Poly1305Cipher::Clear() {
  aadBytes_ = 0;
  aadDone_ = false;
  ready_ = false;
  ciphertextBytes_ = 0;
  macBytes_ = 0;
  chacha_.Reset();
}

// Zero-fills the MAC input to a multiple of 16: after 20 bytes it adds 12, after 32 none. Counting
// the padding in macBytes_ makes a second call harmless.
void ChaCha20Poly1305Cipher::PadMac() {
  static const uint8_t zeros[16] = {};
  const int rem = static_cast<int>(macBytes_ & 15);
  if (rem != 0) {
    mac_.Update(zeros, 16 - rem);
    macBytes_ += static_cast<uint64_t>(16 - rem);
  }
}

void ChaCha20Poly1305Cipher::AddAad(const uint8_t* aad, int length) {
  if (length > 0) {
    // Counted before padding, because the tag covers the real length.
    aadBytes_ += static_cast<uint64_t>(length);
    mac_.Update(aad, length);
    macBytes_ += static_cast<uint64_t>(length);
  }
  PadMac();
  aadDone_ = true;
}

int ChaCha20Poly1305Cipher::Process(const uint8_t* in, int length, uint8_t* out, bool encrypting) {
  if (!ready_) return kFailed;
  if (length <= 0) return kOk;
  ciphertextBytes_ += static_cast<uint64_t>(length);
  // Counted once up front, since the stitched and separate paths between them absorb all the
  // ciphertext.
  macBytes_ += static_cast<uint64_t>(length);
#if defined(VELQUOR_CHACHA_X86) && defined(VELQUOR_POLY1305_LIMB64)
  // Whole groups with the keystream and the MAC stitched together: with
  // AVX-512 both on the vector units, 1024 bytes a group; with AVX2 (and BMI2)
  // the MAC on the scalar units beside the vector keystream, 512 bytes a group.
  const bool avx512 = HasCpuFeature(kCpuAvx512);
  const int groupBytes = avx512 ? 1024 : 512;
  const bool stitched = HasCpuFeature(kCpuAvx2) && (avx512 || HasCpuFeature(kCpuBmi2));
  // A partly used keystream block or a partial MAC block rules out stitching. With AVX-512, 2500
  // bytes give two groups, and the last 452 fall through to the code below.
  if (length >= groupBytes && chacha_.position_ == 0 && mac_.pending_ == 0 && stitched) {
    const int groups = length / groupBytes;
    // The last limb is r_[1] * 5/4, used for reduction modulo 2^130 - 5; it is exact because
    // Poly1305 clamping clears the low two bits of r_[1].
    poly1305_detail::Limbs limbs{mac_.h_[0], mac_.h_[1], mac_.h_[2],
                                 mac_.r_[0], mac_.r_[1], mac_.r_[1] + (mac_.r_[1] >> 2)};
    if (avx512) {
      ChaCha20Poly1305XorAvx512(chacha_.state_, limbs, in, out, static_cast<size_t>(groups), encrypting);
    } else {
      ChaCha20Poly1305XorAvx2(chacha_.state_, limbs, in, out, static_cast<size_t>(groups), encrypting);
    }
    // Only the accumulator is copied back; r does not change during a message.
    mac_.h_[0] = limbs.h0;
    mac_.h_[1] = limbs.h1;
    mac_.h_[2] = limbs.h2;
    SecureZero(&limbs, sizeof limbs);
    in += groupBytes * groups;
    out += groupBytes * groups;
    length -= groupBytes * groups;
    if (length == 0) return kOk;
  }
#endif
  // When decrypting, the MAC must read the ciphertext before Xor, which would overwrite it if in
  // and out are the same buffer. When encrypting, the ciphertext exists only after Xor.
  if (!encrypting) mac_.Update(in, length);
  chacha_.Xor(in, length, out);
  if (encrypting) mac_.Update(out, length);
  return kOk;
}

int ChaCha20Poly1305Cipher::Tag(uint8_t* tag, int& tagLen, bool compute) {
  // A null tag returns before ready_ is cleared, so the message can still be finished by another
  // call.
  if (tag == nullptr || !ready_) return kFailed;
  ready_ = false;  // one tag per message
  PadMac();
  uint8_t lengths[16];
  const uint64_t aadLen = aadBytes_;
  // Two little-endian 64-bit lengths, AAD first: 300 ciphertext bytes give lengths[8] = 0x2c and
  // lengths[9] = 0x01.
  for (int i = 0; i < 8; ++i) {
    lengths[i] = static_cast<uint8_t>(aadLen >> (8 * i));
    lengths[8 + i] = static_cast<uint8_t>(ciphertextBytes_ >> (8 * i));
  }
  mac_.Update(lengths, 16);
  const uint8_t* computed = mac_.Final();
  if (compute) {
    // Clamps the request to 0-16 and reports the count back through tagLen: 20 becomes 16, -3
    // becomes 0.
    const int n = tagLen < 0 ? 0 : (tagLen > 16 ? 16 : tagLen);
    std::memcpy(tag, computed, static_cast<size_t>(n));
    tagLen = n;
    return kOk;
  }
  // The length test comes first, so 16 bytes of tag are read only when the caller states that
  // many.
  return tagLen == 16 && ct::BytesEqual(tag, computed, 16) ? 0 : 1000;
}

}  // namespace velquor
