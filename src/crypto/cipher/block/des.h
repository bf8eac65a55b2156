// DES and Triple-DES (EDE). The direction lies in the schedule: a decryption
// schedule is the encryption schedule with its round keys reversed.
#pragma once

#include <cstdint>

namespace velquor {

// Sixteen round keys, each as its eight six-bit S-box groups.
struct DesSchedule {
  uint8_t k[16][8];
};

// Builds the schedule from 8 key bytes (parity bits ignored), reversed when decrypt is set.
void DesExpandKey(DesSchedule& schedule, const uint8_t* key, bool decrypt);
// One 8-byte block in the schedule's direction; in and out may coincide.
void DesCryptBlock(const DesSchedule& schedule, const uint8_t* in, uint8_t* out);
// Encrypting: E(K1) D(K2) E(K3) in application order; decrypting: D(K3) E(K2) D(K1).
void TripleDesExpandKey(DesSchedule schedules[3], const uint8_t* key24, bool decrypt);
// The three passes with the initial and final permutations applied once.
void TripleDesCryptBlock(const DesSchedule schedules[3], const uint8_t* in, uint8_t* out);

class TripleDesCipher {
 public:
  // A 24-byte key gives K1 K2 K3; any other length uses K3 = K1 (the first 16 bytes are K1 K2).
  int Setup(const uint8_t* key, int keyBytes, int encrypting, int mode);
  void CryptBlock(const uint8_t* in, uint8_t* out) const { TripleDesCryptBlock(schedules_, in, out); }
  void Wipe();

 private:
  DesSchedule schedules_[3] = {};
};

}  // namespace velquor
