// SymmetricCipher: the one object through which every symmetric encryption
// and decryption runs. An algorithm id (0-17), key, IV, direction, mode,
// padding and an optional settings text configure one message, which is then
// fed in pieces. The object can be reused for any algorithm; it makes an
// algorithm's schedule when the algorithm is first selected.
#pragma once

#include <cstdint>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/cipher_primitives.h"
#include "crypto/cipher/cipher_result.h"
#include "crypto/cipher/aead/gcm.h"
#include "crypto/crypto_operation.h"
#include "foundation/containers/on_demand.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

// Chaining modes; the values never change.
struct CipherMode {
  static constexpr int CBC = 1;
  static constexpr int ECB = 2;
  static constexpr int OFB = 3;  // OFB-8 when the feedback size is 8
  static constexpr int CFB = 4;  // CFB-8 when the feedback size is 8
  static constexpr int CBC_CTS = 5;
  static constexpr int GCM = 6;
  static constexpr int CTR = 7;
  static constexpr int XTS = 8;
  static constexpr int GCM_TAG_RULE = 9;
};

// Paddings; the values never change.
struct CipherPadding {
  static constexpr int None = 1;
  static constexpr int PKCS7 = 2;
  static constexpr int Zeros = 3;
  static constexpr int ZerosAndCount = 4;   // ANSI X9.23 style
  static constexpr int RandomAndCount = 5;  // ISO 10126 style
};

// Algorithm ids of SymmetricCipher.
enum CipherAlgorithmId : int {
  kCipherAes = 0,
  kCipherDes = 1,
  kCipher3Des = 2,
  kCipherCast128 = 3,
  kCipherBlowfish = 4,
  kCipherTwofish = 5,
  kCipherIdea = 6,
  kCipherRc4 = 7,
  kCipherRc2 = 8,
  kCipherTea = 9,
  kCipherXtea = 10,
  kCipherXxtea = 11,
  kCipherAesGcm = 12,
  kCipherRijndael = 13,
  kCipherChaCha20 = 14,
  kCipherChaCha20Poly1305 = 15,
  kCipherSalsa20 = 16,
  kCipherAesOcb = 17,
};

class CipherOperation : public CryptoOperation {};

class SymmetricCipher : public CipherOperation {
 public:
  SymmetricCipher();
  ~SymmetricCipher() override;
  SymmetricCipher(const SymmetricCipher&) = delete;
  SymmetricCipher& operator=(const SymmetricCipher&) = delete;

  // Configures one message in one direction; mode and padding of 0 or less keep the algorithm's values.
  // After a failed Setup (or start), Encrypt and Decrypt return its code until one succeeds.
  virtual int Setup(int algorithm, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen, int decrypt,
                    int mode, int padding, const char* settings);
  // final 0: Update (length becomes the bytes consumed); otherwise Final. Output is appended to out.
  virtual int Encrypt(const uint8_t* input, int offset, int& length, ByteString& out, int final);
  virtual int Decrypt(const uint8_t* input, int offset, int& length, ByteString& out, int final);
  virtual int BlockSizeBits() const { return blockBits_; }
  // Starts an authenticated message under the key of the last Setup.
  virtual int BeginAead(const uint8_t* iv, int ivLen, int tagBytes, const uint8_t* aad, int aadLen, int flag);
  // Final: the tag is appended to the ciphertext.
  virtual int EncryptAead(const uint8_t* input, int offset, int length, ByteString& out, int final);
  // Final: the tag is taken from the end of the input piece and checked; on failure out is wiped and emptied.
  virtual int DecryptAead(const uint8_t* input, int offset, int length, ByteString& out, int final);

  int Update(const uint8_t* input, int offset, int& length, ByteString& out);
  int Final(const uint8_t* input, int offset, int length, ByteString& out);

  int SelectAlgorithm(int algorithm);
  int SetKey(const uint8_t* key, int keyLen);
  int SetIv(const uint8_t* iv, int ivLen);
  int SetTagLength(int bits);
  int CheckKeySize(int bits) const;
  int CheckBlockSize(int bits) const;
  int StartEncrypt(int flag);
  int StartDecrypt(int flag);
  // One block of the current algorithm (keystream XOR of `length` bytes for the stream ciphers).
  int EncryptBlock(const uint8_t* in, uint8_t* out, int length);
  int DecryptBlock(const uint8_t* in, uint8_t* out, int length);

  int Algorithm() const { return algorithm_; }
  int Mode() const { return mode_; }
  int Padding() const { return padding_; }
  int FeedbackBits() const { return feedbackBits_; }
  int TagBits() const { return tagBits_; }
  int KeyBits() const { return keyBits_; }
  // 0 when a key of bits fits algorithm in mode, else 2005.
  static int KeySizeFits(int algorithm, int mode, int bits);
  bool Streaming() const { return streaming_ != 0; }
  const ByteString& Tag() const { return tag_; }
  ByteString& MutableTag() { return tag_; }
  const ByteString& ChainingRegister() const { return chain_; }

 private:
  int SetupMessage(int algorithm, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen, int decrypt,
                   int mode, int padding, const char* settings);
  int ApplySettings(const char* settings);
  int ForwardBlock(const uint8_t* in, uint8_t* out);
  int InverseBlock(const uint8_t* in, uint8_t* out);
  bool AesNiBlocks() const;
  int RunEcb(const uint8_t* in, int length, uint8_t* out);
  int RunCbc(const uint8_t* in, int length, uint8_t* out);
  int RunOfb(const uint8_t* in, int length, uint8_t* out);
  int RunCfb(const uint8_t* in, int length, uint8_t* out);
  // OFB-8 (feedKeystream) or CFB-8 over `length` bytes; returns the first block failure or kOk.
  int RunFeedback8(const uint8_t* in, int length, uint8_t* out, bool feedKeystream);
  int RunCtr(const uint8_t* in, int length, uint8_t* out);
  void IncrementCounter();
  bool IsBlockMode() const;
  static void WipeOutput(ByteString& out);
  int StartDirection(int encrypting);
  // Makes the schedules the current algorithm runs in the current mode.
  // false when memory runs out.
  bool MakeSchedules();
  int RunBlockMode(const uint8_t* in, int length, uint8_t* out);
  int RunCts(const uint8_t* input, int length, ByteString& out, bool final);
  int StreamXor(const uint8_t* in, int length, uint8_t* out);
  int AeadStep(const uint8_t* in, int& length, ByteString& out, bool final);
  int FinishAeadTag(ByteString& out);
  int Unpad(ByteString& out) const;
  int AppendPadding(ByteString& data, int length) const;
  int BlockBytes() const { return blockBits_ / 8; }
  bool IsAeadAlgorithm() const {
    return algorithm_ == kCipherAesGcm || algorithm_ == kCipherChaCha20Poly1305 || algorithm_ == kCipherAesOcb;
  }

  // Configuration.
  int32_t algorithm_ = 0;
  int32_t keyBits_ = 256;
  int32_t blockBits_ = 128;
  int32_t mode_ = CipherMode::CBC;
  int32_t padding_ = CipherPadding::None;
  int32_t feedbackBits_ = 128;
  int32_t encrypting_ = 1;
  int32_t streaming_ = 0;
  // The code of the last Setup or start (2005 before the first); while it is
  // not 0 the object processes nothing.
  int32_t setupResult_ = kCipherBadKeySize;

  // Message state. The IV and the additional data (a TLS record's is 5 or
  // 13 bytes) are short strings, as are the work areas below: a TLS
  // connection keeps two of these objects for its whole life.
  ShortString iv_;
  WipingStringBuffer key_;
  ByteString chain_;
  ByteString tag_;
  ShortString aad_;
  int32_t tagBits_ = 0;

  // Schedules, each made when an algorithm (and mode) that runs it is
  // selected (MakeSchedules), so that the object holds only those it uses.
  OnDemand<AesBlockCipher> aes_;
  OnDemand<RijndaelCipher> rijndael_;
  OnDemand<AesGcmCipher> gcm_;
  OnDemand<DesSchedule> des_;
  OnDemand<TripleDesCipher> tdes_;
  OnDemand<Cast128Key> cast_;
  OnDemand<BlowfishCipher> blowfish_;
  OnDemand<TwofishKey> twofish_;
  OnDemand<IdeaKey> idea_;
  OnDemand<Rc4Cipher> rc4_;
  OnDemand<Rc2Key> rc2_;
  OnDemand<TeaKey> tea_;
  int32_t teaRounds_ = 64;
  int32_t xteaVariant_ = 0;
  OnDemand<ChaCha20Cipher> chacha_;
  uint64_t chachaCounter_ = 0;
  OnDemand<ChaCha20Poly1305Cipher> chachaPoly_;
  OnDemand<Salsa20Cipher> salsa_;
  int32_t salsaVariant_ = 1;
  int32_t salsaRounds_ = 20;
  OnDemand<AesXtsCipher> xts_;
  OnDemand<AesOcbCipher> ocb_;
  int64_t xtsInitialTweak_ = 0;    // read from the settings of the current Setup
  int32_t xtsDataUnitLength_ = 0;

  // Work areas of one block each.
  ShortString work1_;
  ShortString work2_;
  ShortString ctsPending_;
  ShortString ctrBlock_;
  int32_t ctrPosition_ = 0;
};

}  // namespace velquor
