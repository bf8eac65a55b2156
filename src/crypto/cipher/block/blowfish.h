// Blowfish: the cipher object and the free functions of its key schedule,
// which the bcrypt-style derivation also uses (with a salt).
#pragma once

#include <cstdint>

namespace velquor {

// The initial P-array (18 words) followed by the four S-boxes (4 x 256
// words): the fractional hexadecimal digits of pi, computed once on first use.
const uint32_t* BlowfishInitialState();

void BlowfishEncipher(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                      const uint32_t* s3, uint32_t& left, uint32_t& right);
void BlowfishDecipher(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                      const uint32_t* s3, uint32_t& left, uint32_t& right);
void BlowfishEncryptBlock(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                          const uint32_t* s3, const uint8_t* in, uint8_t* out);
void BlowfishDecryptBlock(const uint32_t* p, const uint32_t* s0, const uint32_t* s1, const uint32_t* s2,
                          const uint32_t* s3, const uint8_t* in, uint8_t* out);
// XORs P with the key (cyclic big-endian words), then replaces P and the
// S-boxes by successive encryptions of a block that takes in the salt's next
// 8 bytes (cyclically) each time; an empty salt gives the plain key schedule.
void BlowfishExpandState(const uint8_t* key, int keyBytes, const uint8_t* salt, int saltBytes, uint32_t* p,
                         uint32_t* s0, uint32_t* s1, uint32_t* s2, uint32_t* s3);

class BlowfishCipher {
 public:
  BlowfishCipher();
  ~BlowfishCipher();
  BlowfishCipher(const BlowfishCipher&) = delete;
  BlowfishCipher& operator=(const BlowfishCipher&) = delete;

  // The initial state followed by the key schedule; 200 when an area is missing.
  int SetKey(const uint8_t* key, int keyBytes);
  int EncryptBlock(const uint8_t* in, uint8_t* out) const;
  int DecryptBlock(const uint8_t* in, uint8_t* out) const;
  // False when an S-box area could not be had as the object was made.
  bool HasSchedule() const { return s_[0] != nullptr && s_[1] != nullptr && s_[2] != nullptr && s_[3] != nullptr; }

 private:
  uint32_t p_[18] = {};
  uint32_t* s_[4];
};

}  // namespace velquor
