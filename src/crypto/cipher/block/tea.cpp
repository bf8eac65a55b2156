// TEA, XTEA and the corrected block TEA (XXTEA).
#include "crypto/cipher/block/tea.h"

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::StoreBe32;

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// The groupings give different ciphers, so both directions need the same variant. For x = 17 the
// non-zero variant yields 272 + 17 = 289 and the other 17 ^ 272 = 257.
inline uint32_t XteaF(uint32_t x, int variant) {
  return variant != 0 ? (((x << 4) ^ (x >> 5)) + x) : (((x >> 5) + x) ^ (x << 4));
}

}  // namespace

void TeaLoadKey(const uint8_t* key16, uint32_t k[4]) {
  for (int i = 0; i < 4; ++i) k[i] = LoadBe32(key16 + 4 * i);
}

void TeaEncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds) {
  // sum starts at kDelta and grows at the end of the loop, so round i, counted from 1, uses i *
  // kDelta.
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4), sum = kDelta;
  for (int i = 0; i < rounds; ++i) {
    y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
    z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    sum += kDelta;
  }
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}

void TeaDecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds) {
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4);
  // The value of sum in the last encryption round, modulo 2^32; for 32 rounds it is 0xC6EF3720. A
  // different round count from encryption would not restore the block.
  uint32_t sum = kDelta * static_cast<uint32_t>(rounds);
  for (int i = 0; i < rounds; ++i) {
    z -= ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    y -= ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
    sum -= kDelta;
  }
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}

void XteaEncryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds, int variant) {
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4), sum = 0;
  for (int i = 0; i < rounds; ++i) {
    // The two halves use different sums and key words. In the first round y uses k[0], as sum is
    // still 0, and z uses k[3], from bits 11 and 12 of kDelta.
    y += XteaF(z, variant) ^ (sum + k[sum & 3]);
    sum += kDelta;
    z += XteaF(y, variant) ^ (sum + k[(sum >> 11) & 3]);
  }
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}

void XteaDecryptBlock(const uint8_t* in, uint8_t* out, const uint32_t k[4], int rounds, int variant) {
  uint32_t y = LoadBe32(in), z = LoadBe32(in + 4);
  uint32_t sum = kDelta * static_cast<uint32_t>(rounds);
  for (int i = 0; i < rounds; ++i) {
    // Undoes z first, while y still has the value that went into it, then steps sum back before
    // undoing y.
    z -= XteaF(y, variant) ^ (sum + k[(sum >> 11) & 3]);
    sum -= kDelta;
    y -= XteaF(z, variant) ^ (sum + k[sum & 3]);
  }
  StoreBe32(out, y);
  StoreBe32(out + 4, z);
}

namespace {
// Here y is the following word and z the preceding one, both cyclic; p and e select the key word.
inline uint32_t Mx(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const uint32_t k[4]) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}
}  // namespace

int XxteaCipher::EncryptBuffer(const uint8_t* in, int length, uint8_t* out, const uint32_t k[4]) {
  // A remainder of one to three bytes is neither read nor written.
  const int n = length / 4;
  if (n < 2) return -1;
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(n);
  uint32_t* v = static_cast<uint32_t*>(AllocateBlock(bytes));
  if (v == nullptr) return -1;
  for (int i = 0; i < n; ++i) v[i] = LoadBe32(in + 4 * i);
  // Short buffers get more rounds: 32 for two words, down to 6 from 53 words on.
  uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n), sum = 0, z = v[n - 1];
  while (rounds-- > 0) {
    sum += kDelta;
    const uint32_t e = (sum >> 2) & 3;
    for (int p = 0; p < n; ++p) {
      const uint32_t y = v[(p + 1) % n];
      // The updated word becomes z for the next position, so a change runs along the buffer. The
      // last word takes as y the v[0] already changed in this round.
      z = v[p] += Mx(y, z, sum, static_cast<uint32_t>(p), e, k);
    }
  }
  // Output is written only now, so in and out may be the same buffer and a failed allocation
  // leaves out untouched.
  for (int i = 0; i < n; ++i) StoreBe32(out + 4 * i, v[i]);
  // The work array held plaintext, so it is erased before it goes back to the allocator.
  SecureZero(v, bytes);
  FreeBlock(v, bytes);
  return 0;
}

int XxteaCipher::DecryptBuffer(const uint8_t* in, int length, uint8_t* out, const uint32_t k[4]) {
  const int n = length / 4;
  if (n < 2) return -1;
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(n);
  uint32_t* v = static_cast<uint32_t*>(AllocateBlock(bytes));
  if (v == nullptr) return -1;
  for (int i = 0; i < n; ++i) v[i] = LoadBe32(in + 4 * i);
  const uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
  uint32_t sum = rounds * kDelta, y = v[0];
  for (uint32_t r = 0; r < rounds; ++r) {
    const uint32_t e = (sum >> 2) & 3;
    // Runs from the last word to the first, so that both neighbours hold what encryption saw when
    // it changed v[p].
    for (int p = n - 1; p >= 0; --p) {
      const uint32_t z = v[(p + n - 1) % n];
      y = v[p] -= Mx(y, z, sum, static_cast<uint32_t>(p), e, k);
    }
    sum -= kDelta;
  }
  for (int i = 0; i < n; ++i) StoreBe32(out + 4 * i, v[i]);
  SecureZero(v, bytes);
  FreeBlock(v, bytes);
  return 0;
}

}  // namespace velquor
