// XTS-AES (IEEE 1619): data key, tweak key, data-unit number and length, and
// ciphertext stealing for a message that is not a multiple of 16 bytes.
#pragma once

#include <cstdint>

namespace velquor {

class AesXtsCipher {
 public:
  AesXtsCipher() = default;
  ~AesXtsCipher();
  AesXtsCipher(const AesXtsCipher&) = delete;
  AesXtsCipher& operator=(const AesXtsCipher&) = delete;

  // The first half of the key is the data key, the second the tweak key (32, 48 or 64 bytes);
  // data-unit number 0, data-unit length 512. 0, 200 when an area cannot be had, or 2005 for
  // another key length (Process and the tweak then fail with 2005 until a valid SetKey).
  int SetKey(const uint8_t* key, int keyLen, int encrypting);
  void SetTweak(int64_t number);
  // The IEEE 1619 tweak value i itself, as up to 16 little-endian bytes, for a
  // single data unit whose number does not fit 64 bits; 0 or 200.
  int SetTweakBytes(const uint8_t* bytes, int length);
  // 0, or 2003 for a length below 16 (or not a multiple of 16 without final); length is then 0.
  // 200 before any SetKey, 2005 after a refused one.
  int Process(const uint8_t* in, int& length, uint8_t* out, bool final);

  int32_t dataUnitLength = 512;
  int64_t DataUnitNumber() const { return dataUnit_; }

 private:
  int ComputeTweak();
  uint32_t* dataForward_ = nullptr;
  uint32_t* dataInverse_ = nullptr;
  uint32_t* tweakForward_ = nullptr;
  int32_t rounds_ = 0;
  int64_t dataUnit_ = 0;
  uint8_t* tweak_ = nullptr;
  int32_t encrypting_ = 1;
};

}  // namespace velquor
