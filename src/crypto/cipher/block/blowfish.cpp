// Blowfish (Schneier). The initial tables are the hexadecimal digits of pi,
// computed with Machin's formula in fixed point the first time they are needed.
#include "crypto/cipher/block/blowfish.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::StoreBe32;

namespace {

// 18 P-array words and four S-boxes of 256 words, 1042 in all.
constexpr int kStateWords = 18 + 4 * 256;
constexpr int kSBoxBytes = 256 * sizeof(uint32_t);

// Fixed-point numbers of kLimbs 32-bit limbs, limb 0 the integer part.
constexpr int kLimbs = 1 + kStateWords + 4;

// x /= d for the limbs from `lead` on (the limbs before it are zero).
void DivSmall(uint32_t* x, uint32_t d, int lead) {
  // Schoolbook long division from the top limb. rem stays below d, so each quotient fits in 32
  // bits: {1, 0} / 5 gives limb 0 = 0 with remainder 1, then 2^32 / 5 = 0x33333333.
  uint64_t rem = 0;
  for (int i = lead; i < kLimbs; ++i) {
    const uint64_t cur = (rem << 32) | x[i];
    x[i] = static_cast<uint32_t>(cur / d);
    rem = cur % d;
  }
}
// acc += x or acc -= x, where the limbs of x before `lead` are zero.
void AddTo(uint32_t* acc, const uint32_t* x, int lead) {
  uint64_t carry = 0;
  // Goes from the lowest limb up and stops above lead once no carry is left, which makes the ever
  // smaller terms of the series cheaper.
  for (int i = kLimbs - 1; i >= 0 && (i >= lead || carry != 0); --i) {
    const uint64_t s = static_cast<uint64_t>(acc[i]) + x[i] + carry;
    acc[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
}
void SubFrom(uint32_t* acc, const uint32_t* x, int lead) {
  uint64_t borrow = 0;
  for (int i = kLimbs - 1; i >= 0 && (i >= lead || borrow != 0); --i) {
    // Needs 64 bits: for x[i] = 0xFFFFFFFF with a borrow, sub is 2^32, so acc[i] stays as it was
    // and the borrow passes on.
    const uint64_t sub = static_cast<uint64_t>(x[i]) + borrow;
    borrow = acc[i] < sub ? 1 : 0;
    acc[i] = static_cast<uint32_t>(static_cast<uint64_t>(acc[i]) - sub);
  }
}
// acc += factor * atan(1/x) (the alternating series, term by term).
void AddArctan(uint32_t* acc, uint32_t x, uint32_t factor, uint32_t* power, uint32_t* term) {
  // power and term are scratch space of kLimbs limbs and may hold anything on entry. acc is added
  // to, not set, so the caller provides its starting value.
  std::memset(power, 0, sizeof(uint32_t) * kLimbs);
  power[0] = factor;
  int lead = 0;
  DivSmall(power, x, lead);
  const uint32_t x2 = x * x;
  for (uint32_t n = 0;; ++n) {
    while (lead < kLimbs && power[lead] == 0) ++lead;
    // power has shrunk to zero in every limb, so further terms would add nothing.
    if (lead == kLimbs) break;
    // The division by 2n + 1 must work on a copy, since power itself carries on to the next term.
    for (int i = 0; i < kLimbs; ++i) term[i] = i < lead ? 0 : power[i];
    DivSmall(term, 2 * n + 1, lead);
    if (n % 2 == 0) AddTo(acc, term, lead);
    else SubFrom(acc, term, lead);
    // Steps from factor / x^(2n+1) to factor / x^(2n+3), truncated to the last limb.
    DivSmall(power, x2, lead);
  }
}

struct PiState {
  uint32_t words[kStateWords];
  PiState() {
    // Being static, the arrays start at zero, which the sums in acc and neg rely on. Only one
    // PiState may be built, as a second would add to the old sums. They also keep over 16 KB off
    // the stack.
    static uint32_t acc[kLimbs], neg[kLimbs], power[kLimbs], term[kLimbs];
    AddArctan(acc, 5, 16, power, term);  // pi = 16 atan(1/5) - 4 atan(1/239)
    AddArctan(neg, 239, 4, power, term);
    SubFrom(acc, neg, 0);
    // Skips limb 0, the integer 3, so words[0] is 0x243F6A88. The four limbs past the copied words
    // absorb the truncation errors of the divisions.
    std::memcpy(words, acc + 1, sizeof(words));
  }
};

inline uint32_t F(const uint32_t* s0, const uint32_t* s1, const uint32_t* s2, const uint32_t* s3, uint32_t x) {
  return ((s0[x >> 24] + s1[(x >> 16) & 0xFF]) ^ s2[(x >> 8) & 0xFF]) + s3[x & 0xFF];
}

}  // namespace

const uint32_t* BlowfishInitialState() {
  static const PiState state;  // thread-safe one-time initialisation
  return state.words;
}

void BlowfishEncipher(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                      const uint32_t* s3, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // Unrolled: the rounds are one dependency chain, and bcrypt_pbkdf runs
  // this hundreds of thousands of times per derivation.
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    // Two rounds per pass with the halves trading roles, so no swap is needed between rounds.
    l ^= p[i];
    r ^= F(s0, s1, s2, s3, l);
    r ^= p[i + 1];
    l ^= F(s0, s1, s2, s3, r);
  }
  l ^= p[16];
  r ^= p[17];
  // The halves go out crossed. BlowfishDecipher therefore starts with the half that took p[17]
  // last and can cancel it first.
  left = r;
  right = l;
}

void BlowfishDecipher(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                      const uint32_t* s3, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // The same network with the subkeys backwards: the loop uses p[17] down to p[2], leaving p[1]
  // and p[0] for the end.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p[i];
    r ^= F(s0, s1, s2, s3, l);
    r ^= p[i - 1];
    l ^= F(s0, s1, s2, s3, r);
  }
  l ^= p[1];
  r ^= p[0];
  left = r;
  right = l;
}

void BlowfishEncryptBlock(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                          const uint32_t* s3, const uint8_t* in, uint8_t* out) {
  uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  BlowfishEncipher(p, s0, s1, s2, s3, l, r);
  StoreBe32(out, l);
  StoreBe32(out + 4, r);
}

void BlowfishDecryptBlock(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                          const uint32_t* s3, const uint8_t* in, uint8_t* out) {
  uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  BlowfishDecipher(p, s0, s1, s2, s3, l, r);
  StoreBe32(out, l);
  StoreBe32(out + 4, r);
}

void BlowfishExpandState(const uint8_t* key, int keyBytes, const uint8_t* salt, int saltBytes, uint32_t* p,
                         uint32_t* s0, uint32_t* s1, uint32_t* s2, uint32_t* s3) {
  // The key is read cyclically by bytes: a key A B C gives the words ABCA, BCAB and so on. P takes
  // 72 bytes, so key bytes beyond the 72nd have no effect. keyBytes must be at least 1, which
  // SetKey checks before calling.
  int k = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t w = 0;
    for (int b = 0; b < 4; ++b) {
      w = (w << 8) | key[k];
      if (++k == keyBytes) k = 0;
    }
    p[i] ^= w;
  }
  const bool salted = salt != nullptr && saltBytes > 0;
  // The salt position runs on from one table to the next. With a 16-byte salt, P uses 72 bytes, so
  // s0 starts at salt byte 8.
  int sp = 0;
  auto saltWord = [&]() {
    uint32_t w = 0;
    for (int b = 0; b < 4; ++b) {
      w = (w << 8) | salt[sp];
      if (++sp == saltBytes) sp = 0;
    }
    return w;
  };
  // l and r are never reset between tables: each output block is the input of the next encryption.
  uint32_t l = 0, r = 0;
  auto fill = [&](uint32_t* dst, int count) {
    for (int i = 0; i < count; i += 2) {
      if (salted) {
        l ^= saltWord();
        r ^= saltWord();
      }
      // Encrypts with the tables as they stand, partly replaced already, so the order P, s0, s1,
      // s2, s3 is part of the algorithm. A full run takes 9 + 4 * 128 = 521 encryptions.
      BlowfishEncipher(p, s0, s1, s2, s3, l, r);
      dst[i] = l;
      dst[i + 1] = r;
    }
  };
  fill(p, 18);
  fill(s0, 256);
  fill(s1, 256);
  fill(s2, 256);
  fill(s3, 256);
}

BlowfishCipher::BlowfishCipher() {
  // A failed allocation is not reported here; the null pointer stays in s_ and makes SetKey and
  // the block calls return kOutOfMemory.
  for (auto& s : s_) s = static_cast<uint32_t*>(AllocateBlock(kSBoxBytes));
}

BlowfishCipher::~BlowfishCipher() {
  SecureZero(p_, sizeof(p_));
  for (auto& s : s_) {
    if (s != nullptr) {
      // The S-boxes depend on the key, so they are wiped before the memory is given back.
      SecureZero(s, kSBoxBytes);
      FreeBlock(s, kSBoxBytes);
    }
  }
}

int BlowfishCipher::SetKey(const uint8_t* key, int keyBytes) {
  for (auto* s : s_)
    if (s == nullptr) return kOutOfMemory;
  if (keyBytes < 1) return kFailed;
  const uint32_t* init = BlowfishInitialState();
  // The expansion modifies the tables in place, so each SetKey starts again from the initial
  // state; otherwise the previous key would influence the new schedule.
  std::memcpy(p_, init, sizeof(p_));
  for (int i = 0; i < 4; ++i) std::memcpy(s_[i], init + 18 + 256 * i, kSBoxBytes);
  BlowfishExpandState(key, keyBytes, nullptr, 0, p_, s_[0], s_[1], s_[2], s_[3]);
  return kOk;
}

int BlowfishCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  // Checks only that the tables exist; a successful SetKey must have come first to fill them.
  if (s_[0] == nullptr || s_[1] == nullptr || s_[2] == nullptr || s_[3] == nullptr) return kOutOfMemory;
  BlowfishEncryptBlock(p_, s_[0], s_[1], s_[2], s_[3], in, out);
  return kOk;
}

int BlowfishCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  if (s_[0] == nullptr || s_[1] == nullptr || s_[2] == nullptr || s_[3] == nullptr) return kOutOfMemory;
  BlowfishDecryptBlock(p_, s_[0], s_[1], s_[2], s_[3], in, out);
  return kOk;
}

}  // namespace velquor
