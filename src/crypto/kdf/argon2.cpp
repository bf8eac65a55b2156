/*
 * Derives an Argon2 tag in four stages: hash the parameters and inputs into H0, expand H0 into the
 * first two blocks of each lane, fill the remaining memory block by block, and hash the XOR of the
 * lanes' last blocks into the tag. One BLAKE2b state is reused for all the hashing, and its output
 * length is set before each new message. The fill function is picked once per derivation and mixes
 * the previous block with a reference block chosen from earlier ones. The fill order matters,
 * because each block depends on blocks already written.
 */
#include "crypto/kdf/argon2.h"

#include <cstring>
#include <initializer_list>

#include "crypto/byte_order.h"
#include "foundation/core/cpu_features.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

using byte_order::LoadLe64;
using byte_order::Rotr64;
using byte_order::StoreLe32;
using byte_order::StoreLe64;

constexpr int kBlockBytes = 8 * Argon2Deriver::kBlockWords;
constexpr int kSyncPoints = 4;  // slices per pass

// BLAKE2b's addition strengthened with twice the product of the low 32-bit halves, all modulo
// 2^64. For a = 3 and b = 5 it gives 8 + 30 = 38. The casts keep the product to the low halves
// while computing it in 64 bits.
inline uint64_t BlaMka(uint64_t a, uint64_t b) {
  return a + b + 2 * static_cast<uint64_t>(static_cast<uint32_t>(a)) * static_cast<uint32_t>(b);
}

inline void Gb(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d) {
  a = BlaMka(a, b);
  d = Rotr64(d ^ a, 32);
  c = BlaMka(c, d);
  b = Rotr64(b ^ c, 24);
  a = BlaMka(a, b);
  d = Rotr64(d ^ a, 16);
  c = BlaMka(c, d);
  b = Rotr64(b ^ c, 63);
}

// r keeps X XOR Y while q is permuted. Both inputs are fully read before dest is written, so dest
// may be the same block as x or y, which the address generation in Derive relies on.
void FillBlockPortable(uint64_t* dest, const uint64_t* x, const uint64_t* y, bool xorInto) {
  uint64_t r[Argon2Deriver::kBlockWords], q[Argon2Deriver::kBlockWords];
  for (int i = 0; i < Argon2Deriver::kBlockWords; ++i) r[i] = q[i] = x[i] ^ y[i];
  for (int row = 0; row < 8; ++row) Argon2Deriver::Permute(q + 16 * row, 2);
  // The block is an 8 by 8 matrix of word pairs. Column 1 takes words 2, 3, 18, 19 and so on up to
  // 114, 115. The columns must follow the rows, since the two passes do not commute.
  for (int col = 0; col < 8; ++col) Argon2Deriver::Permute(q + 2 * col, 16);
  if (xorInto) {
    for (int i = 0; i < Argon2Deriver::kBlockWords; ++i) dest[i] ^= r[i] ^ q[i];
  } else {
    for (int i = 0; i < Argon2Deriver::kBlockWords; ++i) dest[i] = r[i] ^ q[i];
  }
}

using FillFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, bool);

FillFunction ChooseFill() {
#if defined(__x86_64__)
  if (HasCpuFeature(kCpuAvx2)) return Argon2FillBlockAvx2;
#endif
  return FillBlockPortable;
}

// A block of words from 1024 little-endian bytes, and back.
void BlockFromBytes(uint64_t* block, const uint8_t* bytes) {
  for (int i = 0; i < Argon2Deriver::kBlockWords; ++i) block[i] = LoadLe64(bytes + 8 * i);
}
void BlockToBytes(uint8_t* bytes, const uint64_t* block) {
  for (int i = 0; i < Argon2Deriver::kBlockWords; ++i) StoreLe64(bytes + 8 * i, block[i]);
}

void AbsorbLe32(Blake2bDigest& state, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  state.Update(b, 4);
}

// The length prefix keeps neighbouring inputs apart: without it, salt "ab" with secret "c" would
// hash like salt "a" with secret "bc".
void AbsorbString(Blake2bDigest& state, const ByteString& s) {
  AbsorbLe32(state, static_cast<uint32_t>(s.Length()));
  state.Update(s.Bytes(), s.Length());
}

}  // namespace

void Argon2Deriver::Permute(uint64_t* w, int stride) {
  uint64_t* v[16];
  // Maps the sixteen logical words to their places in the block. With stride 2 they are
  // contiguous; with stride 16, k = 5 is w[33].
  for (int k = 0; k < 16; ++k) v[k] = w + (k / 2) * stride + k % 2;
  Gb(*v[0], *v[4], *v[8], *v[12]);
  Gb(*v[1], *v[5], *v[9], *v[13]);
  Gb(*v[2], *v[6], *v[10], *v[14]);
  Gb(*v[3], *v[7], *v[11], *v[15]);
  // The first four calls mix the columns of the 4 by 4 word matrix, these four its diagonals.
  Gb(*v[0], *v[5], *v[10], *v[15]);
  Gb(*v[1], *v[6], *v[11], *v[12]);
  Gb(*v[2], *v[7], *v[8], *v[13]);
  Gb(*v[3], *v[4], *v[9], *v[14]);
}

void Argon2Deriver::FillBlock(uint64_t* dest, const uint64_t* x, const uint64_t* y, bool xorInto) {
  ChooseFill()(dest, x, y, xorInto);
}

// Long outputs chain 64-byte digests and keep the first 32 bytes of each, except for the last,
// which is used whole. A length of 100 gives 32 + 32 + 36 bytes.
void Argon2Deriver::HashLong(Blake2bDigest& state, int length, uint8_t* dest) {
  if (length <= 64) {
    state.Final(dest);
    return;
  }
  uint8_t v[64];
  state.Final(v);
  std::memcpy(dest, v, 32);
  dest += 32;
  int remaining = length - 32;
  while (remaining > 64) {
    state.SetOutputLength(64);
    state.Update(v, 64);
    state.Final(v);
    std::memcpy(dest, v, 32);
    dest += 32;
    remaining -= 32;
  }
  // BLAKE2b mixes the output length into its starting state, so it must be set before the update,
  // and a short last digest is not a prefix of the 64-byte one.
  state.SetOutputLength(remaining);
  state.Update(v, 64);
  state.Final(v);
  std::memcpy(dest, v, static_cast<size_t>(remaining));
  SecureZero(v, sizeof v);
}

int Argon2Deriver::Derive(const uint8_t* password, int passwordLength, ByteString& out) {
  // Without a pass the tag would not depend on the password at all.
  if (type < 0 || type > 2 || passes < 1 || lanes < 1 || lanes > 0xFFFFFF || tagLength < 4 ||
      static_cast<int64_t>(memory) < 8 * static_cast<int64_t>(lanes)) {
    return kNumberOutOfRange;
  }
  if (password == nullptr || passwordLength < 0) passwordLength = 0;
  Blake2bDigest state;
  // H0 over the parameters and inputs.
  uint8_t h0[72];
  state.SetOutputLength(64);
  for (int32_t v : {lanes, tagLength, memory, passes, int32_t{0x13}, type}) AbsorbLe32(state, static_cast<uint32_t>(v));
  AbsorbLe32(state, static_cast<uint32_t>(passwordLength));
  state.Update(password, passwordLength);
  AbsorbString(state, salt);
  AbsorbString(state, secret);
  AbsorbString(state, associatedData);
  state.Final(h0);

  // Memory is rounded down to four equal segments per lane: 4099 blocks over 3 lanes give segments
  // of 341, lanes of 1364 and 4092 blocks in all. H0 has absorbed the unrounded figure. The check
  // of 8 blocks per lane ensures a segment has at least two blocks.
  const uint32_t segment = static_cast<uint32_t>(memory) / (kSyncPoints * static_cast<uint32_t>(lanes));
  const uint32_t laneLength = kSyncPoints * segment;
  const uint32_t blockCount = laneLength * static_cast<uint32_t>(lanes);
  const size_t bytes = static_cast<size_t>(blockCount) * kBlockBytes;
  uint64_t* mem = static_cast<uint64_t*>(AllocateBlock(bytes));
  if (mem == nullptr) return kOutOfMemory;
  // The first pass writes every block but the first two of each lane, so the
  // memory needs no zeroing.
  auto block = [&](uint32_t lane, uint32_t index) {
    return mem + (static_cast<size_t>(lane) * laneLength + index) * kBlockWords;
  };

  // The first two blocks of every lane.
  uint8_t bytesOut[kBlockBytes];
  for (uint32_t l = 0; l < static_cast<uint32_t>(lanes); ++l) {
    for (uint32_t i = 0; i < 2; ++i) {
      // The last eight of the 72 bytes are not digest but block index and lane, rewritten for each
      // starting block so that no two share an input.
      StoreLe32(h0 + 64, i);
      StoreLe32(h0 + 68, l);
      state.SetOutputLength(64);
      AbsorbLe32(state, kBlockBytes);
      state.Update(h0, 72);
      HashLong(state, kBlockBytes, bytesOut);
      BlockFromBytes(block(l, i), bytesOut);
    }
  }

  const FillFunction fill = ChooseFill();
  alignas(64) uint64_t zero[kBlockWords] = {};
  alignas(64) uint64_t input[kBlockWords];
  alignas(64) uint64_t address[kBlockWords];
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (uint32_t slice = 0; slice < kSyncPoints; ++slice) {
      // Lanes can run one after another because a reference into another lane reaches only
      // segments finished before this slice.
      for (uint32_t lane = 0; lane < static_cast<uint32_t>(lanes); ++lane) {
        // Argon2i, and Argon2id in the first half of its first pass, choose references from a
        // counter instead of memory contents, so the access pattern does not depend on the
        // password.
        const bool independent = type == 1 || (type == 2 && pass == 0 && slice < 2);
        uint32_t first = pass == 0 && slice == 0 ? 2 : 0;
        if (independent) {
          std::memset(input, 0, sizeof input);
          input[0] = static_cast<uint64_t>(pass);
          input[1] = lane;
          input[2] = slice;
          input[3] = blockCount;
          input[4] = static_cast<uint64_t>(passes);
          input[5] = static_cast<uint64_t>(type);
        }
        auto nextAddresses = [&] {
          ++input[6];
          fill(address, zero, input, false);
          fill(address, zero, address, false);
        };
        // The very first segment starts at index 2 and so misses the refill at index 0; its first
        // 128 addresses are made here.
        if (independent && first != 0) nextAddresses();
        for (uint32_t i = first; i < segment; ++i) {
          const uint32_t j = slice * segment + i;
          // Block 0 of a lane follows the lane's last block, which happens only from the second
          // pass on.
          const uint64_t* previous = block(lane, j == 0 ? laneLength - 1 : j - 1);
          uint64_t pseudo;
          if (independent) {
            if (i % kBlockWords == 0) nextAddresses();
            pseudo = address[i % kBlockWords];
          } else {
            pseudo = previous[0];
          }
          const uint32_t j1 = static_cast<uint32_t>(pseudo), j2 = static_cast<uint32_t>(pseudo >> 32);
          const uint32_t refLane = pass == 0 && slice == 0 ? lane : j2 % static_cast<uint32_t>(lanes);
          const bool sameLane = refLane == lane;
          uint32_t area;
          // Counts the blocks that may be referenced, leaving out the previous block. With
          // segments of 4, pass 1, slice 1 and i = 2, the same lane offers 16 - 4 + 2 - 1 = 13
          // blocks and another lane 12.
          if (pass == 0) {
            area = sameLane ? j - 1 : slice * segment - (i == 0 ? 1 : 0);
          } else {
            area = sameLane ? laneLength - segment + i - 1 : laneLength - segment - (i == 0 ? 1 : 0);
          }
          // Squaring j1 favours recent blocks. Continuing the same-lane example, j1 = 0x80000000
          // gives x = 0x40000000 and y = 3; start is 8, so position is (8 + 13 - 1 - 3) % 16 = 1.
          // As y is below area, the subtraction cannot go negative.
          const uint64_t x = (static_cast<uint64_t>(j1) * j1) >> 32;
          const uint64_t y = (static_cast<uint64_t>(area) * x) >> 32;
          const uint32_t start = pass == 0 ? 0 : ((slice + 1) * segment) % laneLength;
          const uint32_t position = static_cast<uint32_t>((start + area - 1 - y) % laneLength);
          fill(block(lane, j), previous, block(refLane, position), pass != 0);
        }
      }
    }
  }

  // The tag from the XOR of the last blocks.
  uint64_t* last = input;
  std::memcpy(last, block(0, laneLength - 1), kBlockBytes);
  for (uint32_t l = 1; l < static_cast<uint32_t>(lanes); ++l) {
    const uint64_t* b = block(l, laneLength - 1);
    for (int w = 0; w < kBlockWords; ++w) last[w] ^= b[w];
  }
  BlockToBytes(bytesOut, last);
  SecureZero(mem, bytes);
  FreeBlock(mem, bytes);
  int rc = out.Resize(tagLength);
  if (rc == kOk) {
    state.SetOutputLength(tagLength < 64 ? tagLength : 64);
    AbsorbLe32(state, static_cast<uint32_t>(tagLength));
    state.Update(bytesOut, kBlockBytes);
    HashLong(state, tagLength, reinterpret_cast<uint8_t*>(out.MutableData()));
  }
  SecureZero(bytesOut, sizeof bytesOut);
  SecureZero(h0, sizeof h0);
  SecureZero(input, sizeof input);
  SecureZero(address, sizeof address);
  return rc;
}

}  // namespace velquor
