/*
 * Hashes a byte stream in 128-byte blocks with BLAKE2b. Update gathers input in block_ and passes
 * a full block to Compress only when more data follows, so that Final can mark the last one.
 * Compress mixes block_ and the byte counter t_ into the chaining state h_, so the counter must be
 * advanced before each call. Update and Final run Init themselves when initialised_ is 0, which is
 * how Final and SetKey make the next hash start afresh.
 */
#include "crypto/hash/blake2b.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// The SHA-512 initial values.
constexpr uint64_t kIv[8] = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                             0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                             0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};

// Each row orders the 16 message words for one round; there are ten distinct orders, so rounds 10
// and 11 repeat rows 0 and 1.
constexpr uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

using byte_order::LoadLe64;
using byte_order::Rotr64;
using byte_order::StoreLe64;

}  // namespace

Blake2bDigest::~Blake2bDigest() {
  SecureZero(block_, sizeof block_);
  SecureZero(h_, sizeof h_);
}

// Init mixes the length into h_[0] and Final reads it again for the copy, so it must not change in
// between. A 32-byte digest is therefore not a prefix of the 64-byte one.
void Blake2bDigest::SetOutputLength(int bytes) { outputLength_ = bytes < 1 ? 1 : (bytes > 64 ? 64 : bytes); }

// A key that is too long is refused before anything changes; otherwise any hash in progress is
// dropped.
int Blake2bDigest::SetKey(const uint8_t* key, int length) {
  if (length > 64) return kUnsupportedAlgorithm;
  initialised_ = 0;
  return key_.Assign(key, length < 0 ? 0 : length);
}

void Blake2bDigest::Init() {
  std::memcpy(h_, kIv, sizeof h_);
  const uint64_t kk = static_cast<uint64_t>(key_.Length());
  // A 32-byte key with 64 bytes of output gives 0x01012040: output length in the lowest byte, key
  // length in the next.
  h_[0] ^= 0x01010000ull ^ (kk << 8) ^ static_cast<uint64_t>(outputLength_);
  t_[0] = t_[1] = 0;
  std::memset(block_, 0, sizeof block_);
  buffered_ = 0;
  if (kk > 0) {
    std::memcpy(block_, key_.Bytes(), kk);
    // The zero-padded key counts as a full block. Update compresses it when data arrives; with no
    // data, Final takes it as the last block.
    buffered_ = 128;
  }
  initialised_ = 1;
}

void Blake2bDigest::Update(const uint8_t* data, int length) {
  if (!initialised_) Init();
  if (data == nullptr || length < 1) return;
  size_t left = static_cast<size_t>(length);
  // The last block stays buffered until more data comes: it may be the final one.
  while (left > 0) {
    if (buffered_ == 128) {
      t_[0] += 128;
      // A sum below 128 means the low word wrapped, so the carry goes to the high word.
      if (t_[0] < 128) ++t_[1];
      Compress(false);
      buffered_ = 0;
    }
    const size_t take = left < 128 - buffered_ ? left : 128 - buffered_;
    std::memcpy(block_ + buffered_, data, take);
    buffered_ += static_cast<uint32_t>(take);
    data += take;
    left -= take;
  }
}

void Blake2bDigest::Final(uint8_t* out) {
  if (!initialised_) Init();
  // Only real bytes are counted, not the padding: a 3-byte message gives a counter of 3.
  t_[0] += buffered_;
  if (t_[0] < buffered_) ++t_[1];
  // The tail may still hold bytes of the previous block.
  std::memset(block_ + buffered_, 0, 128 - buffered_);
  Compress(true);
  uint8_t bytes[64];
  for (int i = 0; i < 8; ++i) StoreLe64(bytes + 8 * i, h_[i]);
  std::memcpy(out, bytes, static_cast<size_t>(outputLength_));
  SecureZero(bytes, sizeof bytes);
  initialised_ = 0;
}

int Blake2bDigest::Final(ByteString& out) {
  uint8_t digest[64];
  Final(digest);
  out.Clear();
  // The state is already closed here, so if Assign fails the digest is lost and the input must be
  // hashed again.
  const int rc = out.Assign(digest, outputLength_);
  SecureZero(digest, sizeof digest);
  return rc;
}

void Blake2bDigest::Compress(bool last) {
  uint64_t m[16], v[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLe64(block_ + 8 * i);
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = kIv[i];
  }
  v[12] ^= t_[0];
  v[13] ^= t_[1];
  // Sets the final block apart from an identical one in mid-stream.
  if (last) v[14] = ~v[14];
  auto g = [&](int a, int b, int c, int d, uint64_t x, uint64_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = Rotr64(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = Rotr64(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = Rotr64(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = Rotr64(v[b] ^ v[c], 63);
  };
  for (int r = 0; r < 12; ++r) {
    const uint8_t* s = kSigma[r];
    // Four calls mix the columns of the 4x4 state, then four mix its diagonals, so changes spread
    // between columns.
    g(0, 4, 8, 12, m[s[0]], m[s[1]]);
    g(1, 5, 9, 13, m[s[2]], m[s[3]]);
    g(2, 6, 10, 14, m[s[4]], m[s[5]]);
    g(3, 7, 11, 15, m[s[6]], m[s[7]]);
    g(0, 5, 10, 15, m[s[8]], m[s[9]]);
    g(1, 6, 11, 12, m[s[10]], m[s[11]]);
    g(2, 7, 8, 13, m[s[12]], m[s[13]]);
    g(3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
  SecureZero(m, sizeof m);
  SecureZero(v, sizeof v);
}

}  // namespace velquor
