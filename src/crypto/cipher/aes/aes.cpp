// AES and Rijndael with the four forward and four inverse 32-bit round
// tables, all generated at compile time from the S-box definition.
#include "crypto/cipher/aes/aes.h"

#include <array>
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/aes/aes_accel.h"
#include "crypto/cipher/cipher_result.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

using byte_order::LoadBe32;
using byte_order::StoreBe32;

namespace {

// Doubles x in GF(2^8). The shift runs in int, so the cast drops bit 8 and the 0x1B XOR stands in
// for it: 0x80 gives 0x1B, 0x40 just gives 0x80.
constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add product in GF(2^8): each set bit of b adds (XORs) the matching doubling of a.
// GfMul(0x63, 3) is 0x63 ^ 0xC6 = 0xA5.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

// te and td merge the byte substitution with the column mixing, so an inner round needs only
// lookups and XORs. sbox and inv serve the last round, which has no column mixing.
struct Tables {
  uint8_t sbox[256];
  uint8_t inv[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  // Indexed by i / nk - 1. The longest run is a 4-word key with 8-word blocks: 120 words, so i /
  // nk peaks at 29 and the index at 28, within the 32 entries.
  uint32_t rcon[32];
};

constexpr uint32_t Rotr8(uint32_t x) { return (x >> 8) | (x << 24); }

constexpr Tables BuildTables() {
  Tables t{};
  // Powers and logarithms of the generator 3 give the inverses in GF(2^8).
  uint8_t exp[256] = {};
  uint8_t log[256] = {};
  uint8_t p = 1;
  // Stops at 255 because the powers of 3 repeat there; one more step would overwrite log[1] = 0
  // with 255.
  for (int i = 0; i < 255; ++i) {
    exp[i] = p;
    log[p] = static_cast<uint8_t>(i);
    // p ^ XTime(p) is p times 3, so p runs 1, 3, 5, 15, 17 and so on through every nonzero byte.
    p = static_cast<uint8_t>(p ^ XTime(p));
  }
  // S-box: multiplicative inverse followed by the affine map.
  for (int x = 0; x < 256; ++x) {
    // Zero has no inverse and maps to itself; without the test, log[0] = 0 would yield 1. The %
    // 255 matters for x = 1, where 255 - 0 would read the unfilled exp[255].
    const uint8_t invx = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    uint8_t s = invx;
    uint8_t r = invx;
    // XORs the inverse with its left rotations by 1 to 4 bits, which is the linear part of the
    // affine map. For x = 0 all of these are 0 and the constant alone gives 0x63.
    for (int i = 0; i < 4; ++i) {
      r = static_cast<uint8_t>((r << 1) | (r >> 7));
      s ^= r;
    }
    s ^= 0x63;
    t.sbox[x] = s;
    t.inv[s] = static_cast<uint8_t>(x);
  }
  // Needs its own loop: inv is filled in the order of S-box outputs, so inv[x] is only certain to
  // be set once the loop above has ended.
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    const uint32_t e = (static_cast<uint32_t>(GfMul(s, 2)) << 24) | (static_cast<uint32_t>(s) << 16) |
                       (static_cast<uint32_t>(s) << 8) | GfMul(s, 3);
    const uint8_t v = t.inv[x];
    const uint32_t d = (static_cast<uint32_t>(GfMul(v, 14)) << 24) | (static_cast<uint32_t>(GfMul(v, 9)) << 16) |
                       (static_cast<uint32_t>(GfMul(v, 13)) << 8) | GfMul(v, 11);
    t.te[0][x] = e;
    t.td[0][x] = d;
    // Tables 1 to 3 hold the same column rotated down one byte each, matching the row their index
    // byte comes from: te[0][0] = 0xC66363A5 gives te[1][0] = 0xA5C66363.
    for (int k = 1; k < 4; ++k) {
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

// Being constexpr, the tables exist before any code runs, so ciphers used during static
// initialization can read them.
constexpr Tables kT = BuildTables();
static_assert(kT.sbox[0] == 0x63 && kT.sbox[0x53] == 0xED && kT.inv[0x63] == 0);
static_assert(kT.te[0][0] == 0xC66363A5u && kT.td[0][0] == 0x51F4A750u);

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

// The larger of key and block decides: a 16-byte key with a 32-byte block takes 14 rounds. Sizes
// are not checked here; other lengths are simply rounded into one of the three cases.
int RoundsFor(int keyBytes, int blockBytes) {
  const int larger = keyBytes > blockBytes ? keyBytes : blockBytes;
  return larger <= 16 ? 10 : (larger <= 24 ? 12 : 14);
}

// Forward Rijndael schedule of nb * (rounds + 1) words.
void ExpandForward(uint32_t* w, const uint8_t* key, int nk, int nb, int rounds) {
  // One round key more than there are rounds, for the initial key XOR: AES with a 16-byte key
  // needs 4 * 11 = 44 words. The caller's area must hold them all.
  const int total = nb * (rounds + 1);
  for (int i = 0; i < nk; ++i) w[i] = LoadBe32(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    // Once per key length the previous word is rotated left by a byte, substituted and XORed with
    // a round constant. For nk = 4 this first happens at i = 4, with rcon[0] = 0x01000000.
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
  // Reverses the order of the round keys but keeps the words inside each one. With 10 rounds, keys
  // 0 and 10 swap, then 1 and 9, while key 5 stays in place.
  for (int i = 0, j = rounds; i < j; ++i, --j) {
    for (int c = 0; c < nb; ++c) {
      const uint32_t t = w[i * nb + c];
      w[i * nb + c] = w[j * nb + c];
      w[j * nb + c] = t;
    }
  }
  // The td tables apply InvMixColumns before the round key is added, so the inner keys must be
  // transformed to match. The first and last keys are added outside such a round and stay as they
  // are.
  for (int r = 1; r < rounds; ++r) {
    for (int c = 0; c < nb; ++c) w[r * nb + c] = InvMixColumnWord(w[r * nb + c]);
  }
}

int AesRoundsForBits(int bits) { return bits == 128 ? 10 : bits == 192 ? 12 : bits == 256 ? 14 : 0; }

}  // namespace

int AesExpandEncryptKey(uint32_t* schedule, const uint8_t* key, int bits) {
  const int rounds = AesRoundsForBits(bits);
  // The schedule is left untouched when the length is refused.
  if (rounds == 0) return 0;
  ExpandForward(schedule, key, bits / 32, 4, rounds);
  return rounds;
}

int AesExpandDecryptKey(uint32_t* schedule, const uint8_t* key, int bits) {
  const int rounds = AesExpandEncryptKey(schedule, key, bits);
  if (rounds != 0) InvertSchedule(schedule, 4, rounds);
  return rounds;
}

namespace {

// One block through the table rounds. Word i of a round's output takes its
// bytes, high to low, from state words i, i + kStep, i + 2 kStep, i + 3 kStep
// (mod 4): kStep 1 is ShiftRows (encryption: te, sbox), kStep 3 InvShiftRows
// (decryption: td, inv).
template <int kStep>
inline void TableBlock(const uint32_t (&t)[4][256], const uint8_t (&sbox)[256], const uint32_t* rk, int rounds,
                       const uint8_t* in, uint8_t* out) {
  // The whole input is loaded into s before anything is written, which lets in and out be the same
  // buffer.
  uint32_t s[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) s[i] = LoadBe32(in + 4 * i) ^ rk[i];
  rk += 4;
  for (int r = 1; r < rounds; ++r, rk += 4) {
    // Each new word reads four old ones, so results collect in n and replace s only when the round
    // is complete.
    uint32_t n[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      n[i] = t[0][s[i] >> 24] ^ t[1][(s[(i + kStep) & 3] >> 16) & 0xFF] ^ t[2][(s[(i + 2 * kStep) & 3] >> 8) & 0xFF] ^
             t[3][s[(i + 3 * kStep) & 3] & 0xFF] ^ rk[i];
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) s[i] = n[i];
  }
#pragma GCC unroll 4
  // rk now points at the last round key. Plain S-box bytes are used because this round does no
  // column mixing.
  for (int i = 0; i < 4; ++i) {
    const uint32_t w = (static_cast<uint32_t>(sbox[s[i] >> 24]) << 24) |
                       (static_cast<uint32_t>(sbox[(s[(i + kStep) & 3] >> 16) & 0xFF]) << 16) |
                       (static_cast<uint32_t>(sbox[(s[(i + 2 * kStep) & 3] >> 8) & 0xFF]) << 8) |
                       sbox[s[(i + 3 * kStep) & 3] & 0xFF];
    StoreBe32(out + 4 * i, w ^ rk[i]);
  }
}

}  // namespace

void AesTableEncryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  TableBlock<1>(kT.te, kT.sbox, rk, rounds, in, out);
}

void AesTableDecryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  TableBlock<3>(kT.td, kT.inv, rk, rounds, in, out);
}

// Picks the implementation on every call; the schedule layout is common to them, so it need not
// match the one used during key setup. The round tables are not a fallback here.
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

// Sizes must already be 16, 24 or 32 bytes, as RijndaelCipher::Setup ensures; nothing is rejected
// here. The schedule depends on the block size too, so it serves only blocks of that length.
int RijndaelExpandKey(uint32_t* schedule, const uint8_t* key, int keyBytes, int blockBytes, bool inverse) {
  const int rounds = RoundsFor(keyBytes, blockBytes);
  ExpandForward(schedule, key, keyBytes / 4, blockBytes / 4, rounds);
  if (inverse) InvertSchedule(schedule, blockBytes / 4, rounds);
  return rounds;
}

namespace {

// A Rijndael block of nb (6 or 8) columns through the table rounds: column c
// of a round's output takes rows 1 to 3 from columns c + o1, c + o2, c + o3
// (mod nb). Encryption passes te, sbox and the ShiftRows offsets, decryption
// td, inv and nb minus them.
void WideTableBlock(const uint32_t (&t)[4][256], const uint8_t (&sbox)[256], int nb, int o1, int o2, int o3,
                    const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  // Sized for 8 columns; with nb = 6 the last two words stay unset and are never read, since the
  // column indexes are reduced modulo nb.
  uint32_t s[8];
  uint32_t n[8];
  for (int c = 0; c < nb; ++c) s[c] = LoadBe32(in + 4 * c) ^ rk[c];
  rk += nb;
  for (int r = 1; r < rounds; ++r, rk += nb) {
    for (int c = 0; c < nb; ++c) {
      n[c] = t[0][s[c] >> 24] ^ t[1][(s[(c + o1) % nb] >> 16) & 0xFF] ^ t[2][(s[(c + o2) % nb] >> 8) & 0xFF] ^
             t[3][s[(c + o3) % nb] & 0xFF] ^ rk[c];
    }
    std::memcpy(s, n, sizeof(uint32_t) * nb);
  }
  for (int c = 0; c < nb; ++c) {
    const uint32_t v = (static_cast<uint32_t>(sbox[s[c] >> 24]) << 24) |
                       (static_cast<uint32_t>(sbox[(s[(c + o1) % nb] >> 16) & 0xFF]) << 16) |
                       (static_cast<uint32_t>(sbox[(s[(c + o2) % nb] >> 8) & 0xFF]) << 8) |
                       sbox[s[(c + o3) % nb] & 0xFF];
    StoreBe32(out + 4 * c, v ^ rk[c]);
  }
}

// ShiftRows offset of row 2 and row 3 for a block of nb columns (row 1 moves by 1).
inline int ShiftRow2(int nb) { return nb == 8 ? 3 : 2; }
inline int ShiftRow3(int nb) { return nb == 8 ? 4 : 3; }

}  // namespace

// 16-byte blocks are plain AES and take its processor dispatch; 24- and 32-byte blocks go through
// the round tables.
void RijndaelEncryptBlock(const uint32_t* rk, int blockBytes, int rounds, const uint8_t* in, uint8_t* out) {
  if (blockBytes == 16) {
    AesEncryptBlock(rk, rounds, in, out);
    return;
  }
  const int nb = blockBytes / 4;
  WideTableBlock(kT.te, kT.sbox, nb, 1, ShiftRow2(nb), ShiftRow3(nb), rk, rounds, in, out);
}

void RijndaelDecryptBlock(const uint32_t* rk, int blockBytes, int rounds, const uint8_t* in, uint8_t* out) {
  if (blockBytes == 16) {
    AesDecryptBlock(rk, rounds, in, out);
    return;
  }
  const int nb = blockBytes / 4;
  // Moving left by nb - o undoes a move by o. The offsets are 5, 4, 3 for 6 columns and 7, 5, 4
  // for 8, staying positive so that % yields a valid column.
  WideTableBlock(kT.td, kT.inv, nb, nb - 1, nb - ShiftRow2(nb), nb - ShiftRow3(nb), rk, rounds, in, out);
}

// A failed allocation is not reported here: schedule_ stays null and Setup returns kOutOfMemory.
AesBlockCipher::AesBlockCipher() : schedule_(static_cast<uint32_t*>(AllocateBlock(kAesScheduleBytes))) {
  if (schedule_ != nullptr) std::memset(schedule_, 0, kAesScheduleBytes);
}

AesBlockCipher::~AesBlockCipher() {
  if (schedule_ != nullptr) {
    // Key material is cleared before the memory goes back to the allocator.
    SecureZero(schedule_, kAesScheduleBytes);
    FreeBlock(schedule_, kAesScheduleBytes);
  }
}

int AesBlockCipher::Setup(const uint8_t* key, int keyBytes, int encrypting, int mode) {
  if (schedule_ == nullptr) return kOutOfMemory;
  // A refused key leaves no schedule behind: the blocks stay unusable until a valid Setup.
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) {
    Wipe();
    // The block methods test rounds_, not the schedule, so it has to be reset along with the wipe.
    rounds_ = 0;
    return kCipherBadKeySize;
  }
  // OFB, CFB and CTR decrypt by XORing with forward cipher output, so they need the forward
  // schedule in both directions. Only one schedule is held, and a change of direction in other
  // modes needs a new Setup.
  if (encrypting || ModeUsesForwardCipher(mode)) {
    rounds_ = AesExpandEncryptKey(schedule_, key, keyBytes * 8);
  } else {
    rounds_ = AesExpandDecryptKey(schedule_, key, keyBytes * 8);
  }
  return kOk;
}

void AesBlockCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  if (rounds_ == 0) {
    std::memset(out, 0, 16);
    return;
  }
  AesEncryptBlock(schedule_, rounds_, in, out);
}

void AesBlockCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  if (rounds_ == 0) {
    std::memset(out, 0, 16);
    return;
  }
  AesDecryptBlock(schedule_, rounds_, in, out);
}

// Copies the full fixed-size area whatever the key length; each object keeps its own allocation.
void AesBlockCipher::CopyFrom(const AesBlockCipher& other) {
  if (schedule_ != nullptr && other.schedule_ != nullptr) std::memcpy(schedule_, other.schedule_, kAesScheduleBytes);
  rounds_ = other.rounds_;
}

void AesBlockCipher::Wipe() {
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
  const bool keyOk = keyBytes == 16 || keyBytes == 24 || keyBytes == 32;
  const bool blockOk = blockBytes == 16 || blockBytes == 24 || blockBytes == 32;
  if (!keyOk || !blockOk) {
    SecureZero(schedule_, kAesScheduleBytes);
    rounds_ = 0;
    // When both sizes are wrong, the key error is the one returned. blockBytes_ keeps its last
    // accepted value (16 at first), which sets how many zeros the block methods then write.
    return keyOk ? kCipherBadIvSize : kCipherBadKeySize;
  }
  const bool inverse = !(encrypting || ModeUsesForwardCipher(mode));
  rounds_ = RijndaelExpandKey(schedule_, key, keyBytes, blockBytes, inverse);
  blockBytes_ = blockBytes;
  return kOk;
}

void RijndaelCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  if (rounds_ == 0) {
    std::memset(out, 0, static_cast<size_t>(blockBytes_));
    return;
  }
  RijndaelEncryptBlock(schedule_, blockBytes_, rounds_, in, out);
}

void RijndaelCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  if (rounds_ == 0) {
    std::memset(out, 0, static_cast<size_t>(blockBytes_));
    return;
  }
  RijndaelDecryptBlock(schedule_, blockBytes_, rounds_, in, out);
}

}  // namespace velquor
