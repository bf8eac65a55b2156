// Keccak-f[1600] and the sponge buffering, padding and squeezing.
#include "crypto/hash/keccak.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/cpu_features.h"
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

// Rotation by a constant offset; lane 0's offset is 0, which Rotl64 cannot take.
#define KECCAK_RHO(x, r) ((r) == 0 ? (x) : Rotl64(x, r))

// One round from state a to state e (both indexed by block word x + 5y),
// one output plane at a time: the five lanes of a plane are gathered through
// theta, rho and pi, and chi writes them out at once, so only a plane's worth
// of values is live beside the column parities. The parities of e for the
// next round are summed as its lanes are written.
#define KECCAK_PLANE(e, y, i0, r0, i1, r1, i2, r2, i3, r3, i4, r4, rc)  \
  {                                                                     \
    const uint64_t b0 = KECCAK_RHO(a[i0] ^ d[(i0) % 5], r0);            \
    const uint64_t b1 = Rotl64(a[i1] ^ d[(i1) % 5], r1);                \
    const uint64_t b2 = Rotl64(a[i2] ^ d[(i2) % 5], r2);                \
    const uint64_t b3 = Rotl64(a[i3] ^ d[(i3) % 5], r3);                \
    const uint64_t b4 = Rotl64(a[i4] ^ d[(i4) % 5], r4);                \
    const uint64_t o0 = b0 ^ (~b1 & b2) ^ (rc);                         \
    const uint64_t o1 = b1 ^ (~b2 & b3);                                \
    const uint64_t o2 = b2 ^ (~b3 & b4);                                \
    const uint64_t o3 = b3 ^ (~b4 & b0);                                \
    const uint64_t o4 = b4 ^ (~b0 & b1);                                \
    e[5 * (y)] = o0, e[5 * (y) + 1] = o1, e[5 * (y) + 2] = o2;          \
    e[5 * (y) + 3] = o3, e[5 * (y) + 4] = o4;                           \
    n0 ^= o0, n1 ^= o1, n2 ^= o2, n3 ^= o3, n4 ^= o4;                   \
  }

// c holds the column parities of a on entry and those of e on return.
__attribute__((always_inline)) inline void Round(const uint64_t* a, uint64_t* e, uint64_t c[5], uint64_t rc) {
  const uint64_t d[5] = {c[4] ^ Rotl64(c[1], 1), c[0] ^ Rotl64(c[2], 1), c[1] ^ Rotl64(c[3], 1),
                         c[2] ^ Rotl64(c[4], 1), c[3] ^ Rotl64(c[0], 1)};
  uint64_t n0 = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  KECCAK_PLANE(e, 0, 0, 0, 6, 44, 12, 43, 18, 21, 24, 14, rc)
  KECCAK_PLANE(e, 1, 3, 28, 9, 20, 10, 3, 16, 45, 22, 61, 0)
  KECCAK_PLANE(e, 2, 1, 1, 7, 6, 13, 25, 19, 8, 20, 18, 0)
  KECCAK_PLANE(e, 3, 4, 27, 5, 36, 11, 10, 17, 15, 23, 56, 0)
  KECCAK_PLANE(e, 4, 2, 62, 8, 55, 14, 39, 15, 41, 21, 2, 0)
  c[0] = n0, c[1] = n1, c[2] = n2, c[3] = n3, c[4] = n4;
}

#undef KECCAK_PLANE
#undef KECCAK_RHO

// The 24 rounds, alternating between the state and a second one. Inlined
// into each entry point below, so that the BMI build gets andn for chi and
// rorx (no copy before a rotate) for rho and theta.
__attribute__((always_inline)) inline void PermuteRounds(uint64_t lanes[25]) {
  uint64_t a[25], e[25], c[5];
  for (int w = 0; w < 25; ++w) a[w] = lanes[kLaneOfWord[w]];
  for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
  for (int round = 0; round < 24; round += 2) {
    Round(a, e, c, kRoundConstants[round]);
    Round(e, a, c, kRoundConstants[round + 1]);
  }
  for (int w = 0; w < 25; ++w) lanes[kLaneOfWord[w]] = a[w];
}

void PermutePortable(uint64_t lanes[25]) { PermuteRounds(lanes); }

#if defined(__x86_64__)
__attribute__((target("bmi,bmi2"))) void PermuteBmi(uint64_t lanes[25]) { PermuteRounds(lanes); }
#endif

}  // namespace

void KeccakHash::Permute(uint64_t lanes[25]) {
#if defined(__x86_64__)
  if (HasCpuFeature(kCpuBmi2)) return PermuteBmi(lanes);
#endif
  PermutePortable(lanes);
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
