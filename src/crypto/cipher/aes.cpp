// AES and Rijndael with the four forward and four inverse 32-bit round
// tables, all generated at compile time from the S-box definition.
#include "crypto/cipher/aes.h"

#include <array>
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/aes_accel.h"
#include "foundation/memory.h"
#include "foundation/result_codes.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::StoreBe32;

namespace {

// Expands AES and Rijndael keys into round-key schedules and runs single blocks through them. A
// cipher object allocates its schedule when constructed, Setup fills it for one direction, and the
// block functions walk it one block's width per round. 16-byte blocks go to processor instructions
// where present and otherwise to the AesCt functions, while larger Rijndael blocks use the lookup
// tables built here at compile time. The block functions take the schedule and round count as
// given, so the key must first be expanded for the matching direction.
constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Xors together a times each power of two that is set in b, reducing as it goes. GfMul(0x80, 3) is
// 0x80 ^ 0x1B = 0x9B.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

// te and td merge the byte substitution with the column mixing; sbox and inv alone serve the last
// round, which does not mix. rcon goes well past ten entries because wide blocks need more words:
// a 16-byte key with 32-byte blocks reaches index 28.
struct Tables {
  uint8_t sbox[256];
  uint8_t inv[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint32_t rcon[32];
};

constexpr uint32_t Rotr8(uint32_t x) { return (x >> 8) | (x << 24); }

constexpr Tables BuildTables() {
  Tables t{};
  // Powers and logarithms of the generator 3 give the inverses in GF(2^8).
  uint8_t exp[256] = {};
  uint8_t log[256] = {};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = static_cast<uint8_t>(p ^ XTime(p));
  }
  // S-box: multiplicative inverse followed by the affine map.
  for (int x = 0; x < 256; ++x) {
    // The inverse of 3^n is 3^(255 - n). For x = 1 the logarithm is 0, and % 255 turns index 255,
    // which the loop above never fills, into 0. Zero has no inverse and maps to 0.
    const uint8_t invx = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    uint8_t s = invx;
    uint8_t r = invx;
    for (int i = 0; i < 4; ++i) {
      r = static_cast<uint8_t>((r << 1) | (r >> 7));
      s ^= r;
    }
    s ^= 0x63;
    t.sbox[x] = s;
    t.inv[s] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    // The top byte is row 0 of the column. For x = 0, s is 0x63 and the word is C6 63 63 A5, as
    // asserted below.
    const uint32_t e = (static_cast<uint32_t>(GfMul(s, 2)) << 24) | (static_cast<uint32_t>(s) << 16) |
                       (static_cast<uint32_t>(s) << 8) | GfMul(s, 3);
    const uint8_t v = t.inv[x];
    const uint32_t d = (static_cast<uint32_t>(GfMul(v, 14)) << 24) | (static_cast<uint32_t>(GfMul(v, 9)) << 16) |
                       (static_cast<uint32_t>(GfMul(v, 13)) << 8) | GfMul(v, 11);
    t.te[0][x] = e;
    t.td[0][x] = d;
    for (int k = 1; k < 4; ++k) {
      // The byte of row k contributes the same column turned by k places, so each table is the
      // previous one rotated by a byte.
      t.te[k][x] = Rotr8(t.te[k - 1][x]);
      t.td[k][x] = Rotr8(t.td[k - 1][x]);
    }
  }
  uint8_t rc = 1;
  for (int i = 0; i < 32; ++i) {
    t.rcon[i] = static_cast<uint32_t>(rc) << 24;
    rc = XTime(rc);
  }
  return t;
}

constexpr Tables kT = BuildTables();
static_assert(kT.sbox[0] == 0x63 && kT.sbox[0x53] == 0xED && kT.inv[0x63] == 0);
static_assert(kT.te[0][0] == 0xC66363A5u && kT.td[0][0] == 0x51F4A750u);

#define TE0 kT.te[0]
#define TE1 kT.te[1]
#define TE2 kT.te[2]
#define TE3 kT.te[3]
#define TD0 kT.td[0]
#define TD1 kT.td[1]
#define TD2 kT.td[2]
#define TD3 kT.td[3]
#define SB kT.sbox
#define ISB kT.inv

// SubWord and InvMixColumns of the key schedules, without key-indexed tables.
inline uint32_t SubWord(uint32_t w) {
#if defined(VELQUOR_AES_X86)
  if (HasCpuFeature(kAesNiFeatures)) return AesNiSubWord(w);
#elif defined(VELQUOR_AES_ARM)
  if (HasCpuFeature(kCpuArmAes)) return AesArmSubWord(w);
#endif
  return AesCtSubWord(w);
}

inline uint32_t InvMixColumnWord(uint32_t w) { return AesCtInvMixColumnWord(w); }

// The larger of key and block decides: a 16-byte key with a 32-byte block takes 14 rounds.
int RoundsFor(int keyBytes, int blockBytes) {
  const int larger = keyBytes > blockBytes ? keyBytes : blockBytes;
  return larger <= 16 ? 10 : (larger <= 24 ? 12 : 14);
}

// Forward Rijndael schedule of nb * (rounds + 1) words.
void ExpandForward(uint32_t* w, const uint8_t* key, int nk, int nb, int rounds) {
  const int total = nb * (rounds + 1);
  for (int i = 0; i < nk; ++i) w[i] = LoadBe32(key + 4 * i);
  // Each word is the one nk back xored with its predecessor, which is first rotated, substituted
  // and given a round constant at multiples of nk. Keys longer than 6 words get one more
  // substitution halfway: for nk = 8 at words 12, 20 and so on.
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = SubWord((temp << 8) | (temp >> 24)) ^ kT.rcon[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
}

// Turns a forward schedule into the one of the equivalent inverse cipher.
void InvertSchedule(uint32_t* w, int nb, int rounds) {
  // Reversing the order of the rounds lets decryption walk the schedule upwards too. Words keep
  // their place within a round; with 10 rounds, round 0 trades with 10 and round 5 stays.
  for (int i = 0, j = rounds; i < j; ++i, --j) {
    for (int c = 0; c < nb; ++c) {
      const uint32_t t = w[i * nb + c];
      w[i * nb + c] = w[j * nb + c];
      w[j * nb + c] = t;
    }
  }
  // The td tables mix columns before the round key is xored in, so the inner keys must be mixed
  // the same way. The first and last round keys meet no mixing and stay as they are.
  for (int r = 1; r < rounds; ++r) {
    for (int c = 0; c < nb; ++c) w[r * nb + c] = InvMixColumnWord(w[r * nb + c]);
  }
}

int AesRoundsForBits(int bits) { return bits == 128 ? 10 : bits == 192 ? 12 : bits == 256 ? 14 : 0; }

}  // namespace

// The schedule needs room for 4 * (rounds + 1) words, 44 for 128 bits and 60 for 256. For other
// key sizes the result is 0 and the schedule is not written.
int AesExpandEncryptKey(uint32_t* schedule, const uint8_t* key, int bits) {
  const int rounds = AesRoundsForBits(bits);
  if (rounds == 0) return 0;
  ExpandForward(schedule, key, bits / 32, 4, rounds);
  return rounds;
}

int AesExpandDecryptKey(uint32_t* schedule, const uint8_t* key, int bits) {
  const int rounds = AesExpandEncryptKey(schedule, key, bits);
  if (rounds != 0) InvertSchedule(schedule, 4, rounds);
  return rounds;
}

void AesTableEncryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = LoadBe32(in) ^ rk[0];
  uint32_t s1 = LoadBe32(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe32(in + 8) ^ rk[2];
  uint32_t s3 = LoadBe32(in + 12) ^ rk[3];
  rk += 4;
  for (int r = 1; r < rounds; ++r, rk += 4) {
    // Each lookup does the substitution, row shift and column mixing for one byte. All four
    // results are held in t0 to t3 because each of them reads the whole old state.
    const uint32_t t0 = TE0[s0 >> 24] ^ TE1[(s1 >> 16) & 0xFF] ^ TE2[(s2 >> 8) & 0xFF] ^ TE3[s3 & 0xFF] ^ rk[0];
    const uint32_t t1 = TE0[s1 >> 24] ^ TE1[(s2 >> 16) & 0xFF] ^ TE2[(s3 >> 8) & 0xFF] ^ TE3[s0 & 0xFF] ^ rk[1];
    const uint32_t t2 = TE0[s2 >> 24] ^ TE1[(s3 >> 16) & 0xFF] ^ TE2[(s0 >> 8) & 0xFF] ^ TE3[s1 & 0xFF] ^ rk[2];
    const uint32_t t3 = TE0[s3 >> 24] ^ TE1[(s0 >> 16) & 0xFF] ^ TE2[(s1 >> 8) & 0xFF] ^ TE3[s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((static_cast<uint32_t>(SB[a >> 24]) << 24) | (static_cast<uint32_t>(SB[(b >> 16) & 0xFF]) << 16) |
            (static_cast<uint32_t>(SB[(c >> 8) & 0xFF]) << 8) | SB[d & 0xFF]) ^
           k;
  };
  // The input was fully read into s0 to s3 by now, so out may be the same buffer as in.
  StoreBe32(out, last(s0, s1, s2, s3, rk[0]));
  StoreBe32(out + 4, last(s1, s2, s3, s0, rk[1]));
  StoreBe32(out + 8, last(s2, s3, s0, s1, rk[2]));
  StoreBe32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// Needs a schedule from AesExpandDecryptKey. Rows shift the opposite way from encryption: column 0
// takes its row 1 byte from s3, not s1.
void AesTableDecryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = LoadBe32(in) ^ rk[0];
  uint32_t s1 = LoadBe32(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe32(in + 8) ^ rk[2];
  uint32_t s3 = LoadBe32(in + 12) ^ rk[3];
  rk += 4;
  for (int r = 1; r < rounds; ++r, rk += 4) {
    const uint32_t t0 = TD0[s0 >> 24] ^ TD1[(s3 >> 16) & 0xFF] ^ TD2[(s2 >> 8) & 0xFF] ^ TD3[s1 & 0xFF] ^ rk[0];
    const uint32_t t1 = TD0[s1 >> 24] ^ TD1[(s0 >> 16) & 0xFF] ^ TD2[(s3 >> 8) & 0xFF] ^ TD3[s2 & 0xFF] ^ rk[1];
    const uint32_t t2 = TD0[s2 >> 24] ^ TD1[(s1 >> 16) & 0xFF] ^ TD2[(s0 >> 8) & 0xFF] ^ TD3[s3 & 0xFF] ^ rk[2];
    const uint32_t t3 = TD0[s3 >> 24] ^ TD1[(s2 >> 16) & 0xFF] ^ TD2[(s1 >> 8) & 0xFF] ^ TD3[s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((static_cast<uint32_t>(ISB[a >> 24]) << 24) | (static_cast<uint32_t>(ISB[(b >> 16) & 0xFF]) << 16) |
            (static_cast<uint32_t>(ISB[(c >> 8) & 0xFF]) << 8) | ISB[d & 0xFF]) ^
           k;
  };
  StoreBe32(out, last(s0, s3, s2, s1, rk[0]));
  StoreBe32(out + 4, last(s1, s0, s3, s2, rk[1]));
  StoreBe32(out + 8, last(s2, s1, s0, s3, rk[2]));
  StoreBe32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

// Every path gets the same schedule layout, so a key expanded once serves whichever path is picked
// at run time. The table version above is not among them.
void AesEncryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
#if defined(VELQUOR_AES_X86)
  if (HasCpuFeature(kAesNiFeatures)) return AesNiEncrypt(rk, rounds, in, out, 1);
#elif defined(VELQUOR_AES_ARM)
  if (HasCpuFeature(kCpuArmAes)) return AesArmEncrypt(rk, rounds, in, out, 1);
#endif
  AesCtEncryptBlock(rk, rounds, in, out);
}

void AesDecryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
#if defined(VELQUOR_AES_X86)
  if (HasCpuFeature(kAesNiFeatures)) return AesNiDecrypt(rk, rounds, in, out, 1);
#elif defined(VELQUOR_AES_ARM)
  if (HasCpuFeature(kCpuArmAes)) return AesArmDecrypt(rk, rounds, in, out, 1);
#endif
  AesCtDecryptBlock(rk, rounds, in, out);
}

// Both sizes must be multiples of 4. The schedule takes blockBytes / 4 * (rounds + 1) words, up to
// 120 for 32-byte blocks.
int RijndaelExpandKey(uint32_t* schedule, const uint8_t* key, int keyBytes, int blockBytes, bool inverse) {
  const int rounds = RoundsFor(keyBytes, blockBytes);
  ExpandForward(schedule, key, keyBytes / 4, blockBytes / 4, rounds);
  if (inverse) InvertSchedule(schedule, blockBytes / 4, rounds);
  return rounds;
}

namespace {
// ShiftRows offsets of rows 1 to 3 for a block of nb columns.
inline void ShiftOffsets(int nb, int& c1, int& c2, int& c3) {
  c1 = 1;
  c2 = nb == 8 ? 3 : 2;
  c3 = nb == 8 ? 4 : 3;
}
}  // namespace

void RijndaelEncryptBlock(const uint32_t* rk, int blockBytes, int rounds, const uint8_t* in, uint8_t* out) {
  if (blockBytes == 16) {
    AesEncryptBlock(rk, rounds, in, out);
    return;
  }
  const int nb = blockBytes / 4;
  int c1, c2, c3;
  ShiftOffsets(nb, c1, c2, c3);
  // Eight words bound the state, so blockBytes may be at most 32.
  uint32_t s[8];
  uint32_t t[8];
  for (int c = 0; c < nb; ++c) s[c] = LoadBe32(in + 4 * c) ^ rk[c];
  rk += nb;
  for (int r = 1; r < rounds; ++r, rk += nb) {
    for (int c = 0; c < nb; ++c) {
      // Columns wrap modulo nb: with nb = 6, column 5 takes its row 1 byte from column 0. The new
      // state is built in t because later columns still read the old s.
      t[c] = TE0[s[c] >> 24] ^ TE1[(s[(c + c1) % nb] >> 16) & 0xFF] ^ TE2[(s[(c + c2) % nb] >> 8) & 0xFF] ^
             TE3[s[(c + c3) % nb] & 0xFF] ^ rk[c];
    }
    std::memcpy(s, t, sizeof(uint32_t) * nb);
  }
  for (int c = 0; c < nb; ++c) {
    const uint32_t v = (static_cast<uint32_t>(SB[s[c] >> 24]) << 24) |
                       (static_cast<uint32_t>(SB[(s[(c + c1) % nb] >> 16) & 0xFF]) << 16) |
                       (static_cast<uint32_t>(SB[(s[(c + c2) % nb] >> 8) & 0xFF]) << 8) | SB[s[(c + c3) % nb] & 0xFF];
    StoreBe32(out + 4 * c, v ^ rk[c]);
  }
}

void RijndaelDecryptBlock(const uint32_t* rk, int blockBytes, int rounds, const uint8_t* in, uint8_t* out) {
  if (blockBytes == 16) {
    AesDecryptBlock(rk, rounds, in, out);
    return;
  }
  const int nb = blockBytes / 4;
  int c1, c2, c3;
  ShiftOffsets(nb, c1, c2, c3);
  uint32_t s[8];
  uint32_t t[8];
  for (int c = 0; c < nb; ++c) s[c] = LoadBe32(in + 4 * c) ^ rk[c];
  rk += nb;
  for (int r = 1; r < rounds; ++r, rk += nb) {
    for (int c = 0; c < nb; ++c) {
      // nb is added before subtracting since % of a negative number is negative in C++. For c = 0,
      // c1 = 1 and nb = 6 the index is 5.
      t[c] = TD0[s[c] >> 24] ^ TD1[(s[(c + nb - c1) % nb] >> 16) & 0xFF] ^
             TD2[(s[(c + nb - c2) % nb] >> 8) & 0xFF] ^ TD3[s[(c + nb - c3) % nb] & 0xFF] ^ rk[c];
    }
    std::memcpy(s, t, sizeof(uint32_t) * nb);
  }
  for (int c = 0; c < nb; ++c) {
    const uint32_t v = (static_cast<uint32_t>(ISB[s[c] >> 24]) << 24) |
                       (static_cast<uint32_t>(ISB[(s[(c + nb - c1) % nb] >> 16) & 0xFF]) << 16) |
                       (static_cast<uint32_t>(ISB[(s[(c + nb - c2) % nb] >> 8) & 0xFF]) << 8) |
                       ISB[s[(c + nb - c3) % nb] & 0xFF];
    StoreBe32(out + 4 * c, v ^ rk[c]);
  }
}

// A constructor has no return value, so a failed allocation shows as a null schedule_, which Setup
// reports as kOutOfMemory.
AesBlockCipher::AesBlockCipher() : schedule_(static_cast<uint32_t*>(AllocateBlock(kAesScheduleBytes))) {
  if (schedule_ != nullptr) std::memset(schedule_, 0, kAesScheduleBytes);
}

AesBlockCipher::~AesBlockCipher() {
  if (schedule_ != nullptr) {
    // The round keys are erased before the memory goes back to the allocator.
    SecureZero(schedule_, kAesScheduleBytes);
    FreeBlock(schedule_, kAesScheduleBytes);
  }
}

int AesBlockCipher::Setup(const uint8_t* key, int keyBytes, int encrypting, int mode) {
  if (schedule_ == nullptr) return kOutOfMemory;
  // Some modes run the cipher forwards even to decrypt, so the mode counts as well as the
  // direction.
  if (encrypting || ModeUsesForwardCipher(mode)) {
    rounds_ = AesExpandEncryptKey(schedule_, key, keyBytes * 8);
  } else {
    rounds_ = AesExpandDecryptKey(schedule_, key, keyBytes * 8);
  }
  return kOk;
}

void AesBlockCipher::CopyFrom(const AesBlockCipher& other) {
  // Copies the round keys, not the pointer, so each object goes on owning and freeing its own
  // block.
  if (schedule_ != nullptr && other.schedule_ != nullptr) std::memcpy(schedule_, other.schedule_, kAesScheduleBytes);
  rounds_ = other.rounds_;
}

void AesBlockCipher::Wipe() {
  // The block stays allocated, so Setup can key the object again.
  if (schedule_ != nullptr) SecureZero(schedule_, kAesScheduleBytes);
}

RijndaelCipher::RijndaelCipher() : schedule_(static_cast<uint32_t*>(AllocateBlock(kAesScheduleBytes))) {
  if (schedule_ != nullptr) std::memset(schedule_, 0, kAesScheduleBytes);
}

RijndaelCipher::~RijndaelCipher() {
  if (schedule_ != nullptr) {
    SecureZero(schedule_, kAesScheduleBytes);
    FreeBlock(schedule_, kAesScheduleBytes);
  }
}

int RijndaelCipher::Setup(const uint8_t* key, int keyBytes, int blockBytes, int encrypting, int mode) {
  if (schedule_ == nullptr) return kOutOfMemory;
  // The direction is settled here: an inverse schedule fits RijndaelDecryptBlock, a forward one
  // RijndaelEncryptBlock.
  const bool inverse = !(encrypting || ModeUsesForwardCipher(mode));
  rounds_ = RijndaelExpandKey(schedule_, key, keyBytes, blockBytes, inverse);
  blockBytes_ = blockBytes;
  return kOk;
}

}  // namespace velquor
