// Keccak-f[1600] and the sponge buffering, padding and squeezing.
#include "crypto/hash/keccak.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"

namespace velquor {

using byte_order::LoadLe64;
using byte_order::Rotl64;
using byte_order::StoreLe64;

namespace {

constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808aull,
    0x8000000080008000ull, 0x000000000000808bull, 0x0000000080000001ull,
    0x8000000080008081ull, 0x8000000000008009ull, 0x000000000000008aull,
    0x0000000000000088ull, 0x0000000080008009ull, 0x000000008000000aull,
    0x000000008000808bull, 0x800000000000008bull, 0x8000000000008089ull,
    0x8000000000008003ull, 0x8000000000008002ull, 0x8000000000000080ull,
    0x000000000000800aull, 0x800000008000000aull, 0x8000000080008081ull,
    0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull,
};

// Lane index (5x + y) of block word w = x + 5y.
constexpr uint8_t kLaneOfWord[25] = {0, 5, 10, 15, 20, 1, 6, 11, 16, 21, 2, 7, 12,
                                     17, 22, 3, 8, 13, 18, 23, 4, 9, 14, 19, 24};

}  // namespace

void KeccakHash::Permute(uint64_t lanes[25]) {
  // Locals a<w> hold block word w = x + 5y.
  uint64_t a0 = lanes[0], a1 = lanes[5], a2 = lanes[10], a3 = lanes[15], a4 = lanes[20];
  uint64_t a5 = lanes[1], a6 = lanes[6], a7 = lanes[11], a8 = lanes[16], a9 = lanes[21];
  uint64_t a10 = lanes[2], a11 = lanes[7], a12 = lanes[12], a13 = lanes[17], a14 = lanes[22];
  uint64_t a15 = lanes[3], a16 = lanes[8], a17 = lanes[13], a18 = lanes[18], a19 = lanes[23];
  uint64_t a20 = lanes[4], a21 = lanes[9], a22 = lanes[14], a23 = lanes[19], a24 = lanes[24];
  for (int round = 0; round < 24; ++round) {
    const uint64_t c0 = a0 ^ a5 ^ a10 ^ a15 ^ a20;
    const uint64_t c1 = a1 ^ a6 ^ a11 ^ a16 ^ a21;
    const uint64_t c2 = a2 ^ a7 ^ a12 ^ a17 ^ a22;
    const uint64_t c3 = a3 ^ a8 ^ a13 ^ a18 ^ a23;
    const uint64_t c4 = a4 ^ a9 ^ a14 ^ a19 ^ a24;
    const uint64_t d0 = c4 ^ Rotl64(c1, 1);
    const uint64_t d1 = c0 ^ Rotl64(c2, 1);
    const uint64_t d2 = c1 ^ Rotl64(c3, 1);
    const uint64_t d3 = c2 ^ Rotl64(c4, 1);
    const uint64_t d4 = c3 ^ Rotl64(c0, 1);
    const uint64_t b0 = (a0 ^ d0);
    const uint64_t b10 = Rotl64(a1 ^ d1, 1);
    const uint64_t b20 = Rotl64(a2 ^ d2, 62);
    const uint64_t b5 = Rotl64(a3 ^ d3, 28);
    const uint64_t b15 = Rotl64(a4 ^ d4, 27);
    const uint64_t b16 = Rotl64(a5 ^ d0, 36);
    const uint64_t b1 = Rotl64(a6 ^ d1, 44);
    const uint64_t b11 = Rotl64(a7 ^ d2, 6);
    const uint64_t b21 = Rotl64(a8 ^ d3, 55);
    const uint64_t b6 = Rotl64(a9 ^ d4, 20);
    const uint64_t b7 = Rotl64(a10 ^ d0, 3);
    const uint64_t b17 = Rotl64(a11 ^ d1, 10);
    const uint64_t b2 = Rotl64(a12 ^ d2, 43);
    const uint64_t b12 = Rotl64(a13 ^ d3, 25);
    const uint64_t b22 = Rotl64(a14 ^ d4, 39);
    const uint64_t b23 = Rotl64(a15 ^ d0, 41);
    const uint64_t b8 = Rotl64(a16 ^ d1, 45);
    const uint64_t b18 = Rotl64(a17 ^ d2, 15);
    const uint64_t b3 = Rotl64(a18 ^ d3, 21);
    const uint64_t b13 = Rotl64(a19 ^ d4, 8);
    const uint64_t b14 = Rotl64(a20 ^ d0, 18);
    const uint64_t b24 = Rotl64(a21 ^ d1, 2);
    const uint64_t b9 = Rotl64(a22 ^ d2, 61);
    const uint64_t b19 = Rotl64(a23 ^ d3, 56);
    const uint64_t b4 = Rotl64(a24 ^ d4, 14);
    a0 = b0 ^ (~b1 & b2);
    a1 = b1 ^ (~b2 & b3);
    a2 = b2 ^ (~b3 & b4);
    a3 = b3 ^ (~b4 & b0);
    a4 = b4 ^ (~b0 & b1);
    a5 = b5 ^ (~b6 & b7);
    a6 = b6 ^ (~b7 & b8);
    a7 = b7 ^ (~b8 & b9);
    a8 = b8 ^ (~b9 & b5);
    a9 = b9 ^ (~b5 & b6);
    a10 = b10 ^ (~b11 & b12);
    a11 = b11 ^ (~b12 & b13);
    a12 = b12 ^ (~b13 & b14);
    a13 = b13 ^ (~b14 & b10);
    a14 = b14 ^ (~b10 & b11);
    a15 = b15 ^ (~b16 & b17);
    a16 = b16 ^ (~b17 & b18);
    a17 = b17 ^ (~b18 & b19);
    a18 = b18 ^ (~b19 & b15);
    a19 = b19 ^ (~b15 & b16);
    a20 = b20 ^ (~b21 & b22);
    a21 = b21 ^ (~b22 & b23);
    a22 = b22 ^ (~b23 & b24);
    a23 = b23 ^ (~b24 & b20);
    a24 = b24 ^ (~b20 & b21);
    a0 ^= kRoundConstants[round];
  }
  lanes[0] = a0, lanes[5] = a1, lanes[10] = a2, lanes[15] = a3, lanes[20] = a4;
  lanes[1] = a5, lanes[6] = a6, lanes[11] = a7, lanes[16] = a8, lanes[21] = a9;
  lanes[2] = a10, lanes[7] = a11, lanes[12] = a12, lanes[17] = a13, lanes[22] = a14;
  lanes[3] = a15, lanes[8] = a16, lanes[13] = a17, lanes[18] = a18, lanes[23] = a19;
  lanes[4] = a20, lanes[9] = a21, lanes[14] = a22, lanes[19] = a23, lanes[24] = a24;
}

KeccakHash::KeccakHash() : KeccakHash(72, 512) {}

KeccakHash::KeccakHash(int rateBytes, int outputBits)
    : rate_(rateBytes), outputBits_(outputBits), pendingCount_(0), paddingFlag_(0) {
  std::memset(lanes_, 0, sizeof lanes_);
  std::memset(pending_, 0, sizeof pending_);
}

int KeccakHash::Reset() {
  std::memset(lanes_, 0, sizeof lanes_);
  pendingCount_ = 0;
  output_.Clear();
  return 0;
}

int KeccakHash::SetRate(int rateBytes) {
  if (rateBytes < 8 || rateBytes > kMaxRate || rateBytes % 8 != 0 || pendingCount_ != 0) return -1;
  rate_ = rateBytes;
  return 0;
}

int KeccakHash::SetOutputBits(int bits) {
  if (bits < 0 || bits % 8 != 0) return -1;
  outputBits_ = bits;
  return 0;
}

int KeccakHash::CopyFrom(const KeccakHash& other) {
  if (&other == this) return 0;
  std::memcpy(lanes_, other.lanes_, sizeof lanes_);
  std::memcpy(pending_, other.pending_, sizeof pending_);
  pendingCount_ = other.pendingCount_;
  rate_ = other.rate_;
  outputBits_ = other.outputBits_;
  paddingFlag_ = other.paddingFlag_;
  return 0;
}

int KeccakHash::AbsorbBlocks(uint64_t lanes[25], const uint8_t* data, int length) const {
  const int words = rate_ / 8;
  for (int left = length; left >= rate_; left -= rate_, data += rate_) {
    for (int w = 0; w < words; ++w) lanes[kLaneOfWord[w]] ^= LoadLe64(data + 8 * w);
    Permute(lanes);
  }
  return 0;
}

void KeccakHash::Update(const uint8_t* data, int length) {
  if (data == nullptr || length < 1) return;
  const int room = rate_ - pendingCount_;
  if (length < room) {
    std::memcpy(pending_ + pendingCount_, data, static_cast<size_t>(length));
    pendingCount_ += length;
    return;
  }
  if (pendingCount_ != 0) {
    std::memcpy(pending_ + pendingCount_, data, static_cast<size_t>(room));
    AbsorbBlocks(lanes_, pending_, rate_);
    data += room;
    length -= room;
    pendingCount_ = 0;
  }
  AbsorbBlocks(lanes_, data, length);
  const int rest = length % rate_;
  std::memcpy(pending_, data + (length - rest), static_cast<size_t>(rest));
  pendingCount_ = rest;
}

const uint8_t* KeccakHash::Finish(uint8_t domain) {
  uint8_t last[kMaxRate];
  std::memcpy(last, pending_, static_cast<size_t>(pendingCount_));
  std::memset(last + pendingCount_, 0, static_cast<size_t>(rate_ - pendingCount_));
  last[pendingCount_] ^= domain;
  last[rate_ - 1] ^= 0x80;
  AbsorbBlocks(lanes_, last, rate_);
  pendingCount_ = 0;

  output_.Clear();
  const int outLength = outputBits_ / 8;
  if (output_.SetLengthZeroFill(outLength) != kOk) return nullptr;
  uint8_t* out = reinterpret_cast<uint8_t*>(output_.MutableData());
  uint8_t block[kMaxRate];
  for (int done = 0; done < outLength;) {
    if (done != 0) Permute(lanes_);
    for (int w = 0; w < rate_ / 8; ++w) StoreLe64(block + 8 * w, lanes_[kLaneOfWord[w]]);
    const int take = outLength - done < rate_ ? outLength - done : rate_;
    std::memcpy(out + done, block, static_cast<size_t>(take));
    done += take;
  }
  SecureZero(block, sizeof block);
  return out;
}

const uint8_t* KeccakHash::Final() { return Finish(paddingFlag_ != 0 ? 0x01 : 0x06); }

const uint8_t* ShakeHash::Final() { return Finish(0x1F); }

}  // namespace velquor
