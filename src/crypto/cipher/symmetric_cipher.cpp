// SymmetricCipher: algorithm selection, key and IV rules, settings text,
// key schedules per algorithm and the Update/Final dispatch.
#include "crypto/cipher/symmetric_cipher.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

// Runs eighteen cipher algorithms behind one object. Setup selects the algorithm, stores key and
// IV, reads the settings text and has StartDirection key the matching schedule; Update and Final
// then send data down the stream, AEAD, XTS, ciphertext-stealing or plain block-mode path and
// append the result to the caller's ByteString. setupResult_ ties the two halves together: after a
// failed start, Update and Final return its error until a later start succeeds. For AEAD
// algorithms BeginAead restarts the object for a new message under the stored key, and tag_
// carries the tag between the final step and its caller.
struct AlgorithmInfo {
  int blockBits;
  int keyBits;
  int feedbackBits;
  bool streaming;
  bool setsMode;  // mode CBC (or GCM for AES-GCM) and padding none come with the id
};

// Indexed directly by the algorithm id, so a row cannot move without its id. Where setsMode is
// false, SelectAlgorithm leaves the mode of an earlier selection in place.
constexpr AlgorithmInfo kAlgorithms[18] = {
    {128, 256, 128, false, true},  // 0 AES
    {64, 64, 64, false, true},     // 1 DES
    {64, 128, 64, false, true},    // 2 3DES
    {64, 128, 64, false, true},    // 3 CAST-128
    {64, 128, 64, false, true},    // 4 Blowfish
    {128, 256, 128, false, true},  // 5 Twofish
    {64, 128, 64, false, true},    // 6 IDEA
    {64, 128, 64, true, false},    // 7 RC4
    {64, 64, 64, false, true},     // 8 RC2
    {64, 128, 64, false, true},    // 9 TEA
    {64, 128, 64, false, true},    // 10 XTEA
    {64, 128, 64, false, true},    // 11 XXTEA
    {128, 256, 128, true, true},   // 12 AES-GCM
    {128, 256, 128, false, true},  // 13 Rijndael
    {512, 256, 512, true, false},  // 14 ChaCha20
    {128, 256, 128, true, false},  // 15 ChaCha20-Poly1305
    {512, 256, 512, true, false},  // 16 Salsa20
    {128, 256, 128, true, false},  // 17 AES-OCB
};

bool IsAesKeyBits(int bits) { return bits == 128 || bits == 192 || bits == 256; }

// Decimal value of text: optional sign, then digits up to the first non-digit.
int64_t ParseDecimal(const char* p, const char* end) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    // Too many digits wrap modulo 2^64 instead of failing. The full unsigned range thus survives
    // the signed return type: "18446744073709551615" comes back as -1, and the cast to uint64_t
    // for ChaChaInitialCounter restores it.
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  // The sign is applied in unsigned arithmetic, where wrapping is defined. Text without leading
  // digits gives 0.
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// Narrows the range from both ends past spaces and control characters, without touching the text.
// The unsigned casts keep bytes from 0x80 up from looking negative and being trimmed; a blank
// range ends up empty, with b == e.
void TrimControl(const char*& b, const char*& e) {
  while (b < e && static_cast<unsigned char>(*b) < 0x21) ++b;
  while (e > b && static_cast<unsigned char>(e[-1]) < 0x21) --e;
}

// The range is not null-terminated, so its length is compared first; that also keeps a mere prefix
// such as "Tea" from matching "TeaRounds".
bool NameIs(const char* b, const char* e, const char* name) {
  const size_t n = std::strlen(name);
  return static_cast<size_t>(e - b) == n && CompareNoCaseN(b, name, static_cast<int>(n)) == 0;
}

// The schedule of slot with all its areas. These schedules take their areas
// as they are made; one made while memory ran out lacks them for good, so it
// is made again, and the object works once memory is back.
template <class T>
bool MakeWhole(OnDemand<T>& slot) {
  if (slot.Exists() && !slot->HasSchedule()) slot.Release();
  const T* made = slot.Make();
  return made != nullptr && made->HasSchedule();
}

}  // namespace

SymmetricCipher::SymmetricCipher() = default;

// The schedules wipe themselves as they are released (OnDemand).
SymmetricCipher::~SymmetricCipher() {
  SecureZero(work1_.MutableData(), static_cast<size_t>(work1_.Length()));
  SecureZero(work2_.MutableData(), static_cast<size_t>(work2_.Length()));
  SecureZero(chain_.MutableData(), static_cast<size_t>(chain_.Length()));
  SecureZero(ctrBlock_.MutableData(), static_cast<size_t>(ctrBlock_.Length()));
  SecureZero(ctsPending_.MutableData(), static_cast<size_t>(ctsPending_.Length()));
}

// Ensures that the objects the selected algorithm needs exist, so that callers may dereference
// them. It does not key them: that is the work of StartDirection, and a schedule made anew here
// holds no key yet.
bool SymmetricCipher::MakeSchedules() {
  switch (algorithm_) {
    case kCipherAes:
      // SelectAlgorithm calls this while the mode of AES is still CBC, so the XTS half matters
      // when StartDirection calls again, after Setup has applied the caller's mode.
      return MakeWhole(aes_) && (mode_ != CipherMode::XTS || xts_.Make() != nullptr);
    case kCipherDes:
      return des_.Make() != nullptr;
    case kCipher3Des:
      return tdes_.Make() != nullptr;
    case kCipherCast128:
      return cast_.Make() != nullptr;
    case kCipherBlowfish:
      return MakeWhole(blowfish_);
    case kCipherTwofish:
      return twofish_.Make() != nullptr;
    case kCipherIdea:
      return idea_.Make() != nullptr;
    case kCipherRc4:
      return MakeWhole(rc4_);
    case kCipherRc2:
      return rc2_.Make() != nullptr;
    case kCipherTea:
    case kCipherXtea:
    case kCipherXxtea:
      return tea_.Make() != nullptr;
    case kCipherAesGcm:
      return MakeWhole(gcm_);
    case kCipherRijndael:
      return MakeWhole(rijndael_);
    case kCipherChaCha20:
      return chacha_.Make() != nullptr;
    case kCipherChaCha20Poly1305:
      return chachaPoly_.Make() != nullptr;
    case kCipherSalsa20:
      return salsa_.Make() != nullptr;
    case kCipherAesOcb:
      return MakeWhole(ocb_);
    default:
      // An id without a schedule is no failure here; the switches that dispatch on the algorithm
      // answer it with kCipherUnknownAlgorithm.
      return true;
  }
}

int SymmetricCipher::SelectAlgorithm(int algorithm) {
  if (algorithm < 0 || algorithm > 17) return kCipherUnknownAlgorithm;
  const AlgorithmInfo& a = kAlgorithms[algorithm];
  algorithm_ = algorithm;
  blockBits_ = a.blockBits;
  keyBits_ = a.keyBits;
  feedbackBits_ = a.feedbackBits;
  streaming_ = a.streaming ? 1 : 0;
  // These are defaults: SetupMessage overrides them afterwards with any mode or padding above 0.
  if (a.setsMode) {
    mode_ = algorithm == kCipherAesGcm ? CipherMode::GCM : CipherMode::CBC;
    padding_ = CipherPadding::None;
  }
  if (algorithm == kCipherChaCha20Poly1305 || algorithm == kCipherSalsa20 || algorithm == kCipherAesOcb) {
    padding_ = CipherPadding::None;
  }
  // Each selection of GCM or OCB goes back to a 12-byte tag, so another tag length has to be set
  // after Setup, through SetTagLength or BeginAead.
  if (algorithm == kCipherAesGcm || algorithm == kCipherAesOcb) tagBits_ = 96;
  return MakeSchedules() ? kOk : kOutOfMemory;
}

int SymmetricCipher::CheckKeySize(int bits) const { return KeySizeFits(algorithm_, mode_, bits); }

int SymmetricCipher::KeySizeFits(int algorithm, int mode, int bits) {
  bool ok = false;
  switch (algorithm) {
    case kCipherAes:
      // XTS takes a data key and a tweak key of one AES size each.
      ok = mode == CipherMode::XTS ? (bits == 256 || bits == 384 || bits == 512) : IsAesKeyBits(bits);
      break;
    case kCipherAesGcm:
    case kCipherRijndael:
    case kCipherAesOcb:
      ok = IsAesKeyBits(bits);
      break;
    case kCipherDes:
      ok = bits == 64;
      break;
    case kCipher3Des:
      // The sizes count the parity bits: 128 is two-key and 192 three-key Triple DES.
      ok = bits == 128 || bits == 192;
      break;
    case kCipherCast128:
      ok = bits >= 40 && bits <= 128 && bits % 8 == 0;
      break;
    case kCipherBlowfish:
      // There is no test for whole bytes here, unlike for the neighbours; SetKey and
      // StartDirection pass a byte count times 8, so the value is a multiple of 8 anyway.
      ok = bits >= 32 && bits <= 448;
      break;
    case kCipherTwofish:
      ok = bits >= 128 && bits <= 256 && bits % 8 == 0;
      break;
    case kCipherIdea:
    case kCipherTea:
    case kCipherXtea:
    case kCipherXxtea:
      ok = bits == 128;
      break;
    case kCipherRc4:
      ok = bits >= 8 && bits <= 2048 && bits % 8 == 0;
      break;
    case kCipherRc2:
      ok = bits >= 8 && bits <= 128 && bits % 8 == 0;
      break;
    case kCipherChaCha20:
    case kCipherChaCha20Poly1305:
      ok = bits == 256;
      break;
    case kCipherSalsa20:
      ok = bits == 128 || bits == 256;
      break;
    default:
      break;
  }
  return ok ? 0 : static_cast<int>(kCipherBadKeySize);
}

// Serves both the IV length in SetIv and the BlockSize setting, which is why a bad block size also
// reports kCipherBadIvSize. For AES a 16-byte IV gives 128 and passes, while 12 bytes give 96 and
// fail.
int SymmetricCipher::CheckBlockSize(int bits) const {
  bool ok = false;
  switch (algorithm_) {
    case kCipherAes:
    case kCipherTwofish:
      ok = bits == 128;
      break;
    case kCipherDes:
    case kCipher3Des:
    case kCipherCast128:
    case kCipherBlowfish:
    case kCipherIdea:
    case kCipherRc2:
    case kCipherTea:
    case kCipherXtea:
      ok = bits == 64;
      break;
    case kCipherXxtea:
      // Blocks of up to 64 KiB keep the padding count and the work areas bounded.
      ok = bits >= 64 && bits % 32 == 0 && bits <= 65536 * 8;
      break;
    case kCipherRijndael:
      ok = bits == 128 || bits == 192 || bits == 256;
      break;
    case kCipherRc4:
    case kCipherChaCha20:
    case kCipherSalsa20:
      // Any length passes at this point. RC4 takes no IV at all, and the Salsa20 setup judges its
      // nonce itself, returning 3000 for a wrong length.
      ok = true;
      break;
    case kCipherAesGcm:
    case kCipherChaCha20Poly1305:
    case kCipherAesOcb:
      ok = bits == 0;
      break;
    default:
      break;
  }
  return ok ? 0 : static_cast<int>(kCipherBadIvSize);
}

// The longest key (RC4, 2048 bits) and IV (an XXTEA block of 64 KiB) any rule
// accepts; longer lengths are refused before they are turned into bits.
constexpr int kLongestKeyBytes = 256;
constexpr int kLongestIvBytes = 65536;

int SymmetricCipher::SetKey(const uint8_t* key, int keyLen) {
  // A refused key also drops the stored one, so no later start runs under it.
  if (keyLen < 0 || keyLen > kLongestKeyBytes || CheckKeySize(keyLen * 8) != 0) {
    key_.Clear();
    return kCipherBadKeySize;
  }
  return key_.Assign(key, keyLen);
}

int SymmetricCipher::SetIv(const uint8_t* iv, int ivLen) {
  // ECB chains nothing, so the IV is accepted unread, whatever its length, and the stored one
  // stays as it was. The test reads mode_, so the mode must be set before the IV.
  if (mode_ == CipherMode::ECB) return kOk;
  if (mode_ != CipherMode::GCM && !IsAeadAlgorithm()) {
    if (ivLen > kLongestIvBytes) return kCipherBadIvSize;
    // A negative length counts as 0, which the block ciphers refuse and the stream ciphers accept
    // as an empty IV.
    const int rc = CheckBlockSize(ivLen < 0 ? 0 : ivLen * 8);
    if (rc != 0) return rc;
  }
  return iv_.Assign(iv, ivLen < 0 ? 0 : ivLen);
}

int SymmetricCipher::SetTagLength(int bits) {
  if (algorithm_ == kCipherAesGcm && (mode_ == CipherMode::GCM || mode_ == CipherMode::GCM_TAG_RULE)) {
    // Only the tag lengths GCM allows: 32, 64 and 96 to 128 bits.
    const bool allowed = bits % 8 == 0 && IsAllowedGcmTagLength(bits / 8);
    if (!allowed) return kCipherBadTagLength;
  }
  tagBits_ = bits;
  return kOk;
}

// Walks comma-separated name=value items and applies each as it is met, so when a bad item stops
// the walk, those before it remain in force. Names match without regard to case, and blanks around
// names and values are dropped: " SalsaRounds = 12 " sets 12 rounds.
int SymmetricCipher::ApplySettings(const char* settings) {
  const char* p = settings;
  while (*p != 0) {
    const char* itemEnd = std::strchr(p, ',');
    if (itemEnd == nullptr) itemEnd = p + std::strlen(p);
    const char* b = p;
    const char* e = itemEnd;
    // Steps past the comma, or stays on the terminator so that the loop ends. Doing it before the
    // item is parsed lets the continue below move on to the next item.
    p = *itemEnd == ',' ? itemEnd + 1 : itemEnd;
    TrimControl(b, e);
    const char* eq = static_cast<const char*>(std::memchr(b, '=', static_cast<size_t>(e - b)));
    // An item needs exactly one equals sign; "a" and "a=b=c" are skipped without an error.
    if (eq == nullptr || std::memchr(eq + 1, '=', static_cast<size_t>(e - eq - 1)) != nullptr) continue;
    const char* nb = b;
    const char* ne = eq;
    const char* vb = eq + 1;
    const char* ve = e;
    TrimControl(nb, ne);
    TrimControl(vb, ve);
    const int64_t value = ParseDecimal(vb, ve);
    if (NameIs(nb, ne, "AESXTSInitialTweak")) {
      xtsInitialTweak_ = value;
    } else if (NameIs(nb, ne, "AESXTSDataUnitLength")) {
      xtsDataUnitLength_ = static_cast<int32_t>(value);
    } else if (NameIs(nb, ne, "ChaChaInitialCounter")) {
      chachaCounter_ = static_cast<uint64_t>(value);
    } else if (NameIs(nb, ne, "Salsa20Algorithm")) {
      salsaVariant_ = value == 1 ? 1 : 0;
    } else if (NameIs(nb, ne, "SalsaRounds")) {
      salsaRounds_ = static_cast<int32_t>(value);
      if (value != 8 && value != 12 && value != 20) return kCipherBadSalsaRounds;
    } else if (NameIs(nb, ne, "TeaRounds")) {
      teaRounds_ = static_cast<int32_t>(value);
    } else if (NameIs(nb, ne, "XTEAAlgorithm")) {
      xteaVariant_ = value != 0 ? 1 : 0;
    } else if (NameIs(nb, ne, "BlockSize")) {
      const int rc = CheckBlockSize(static_cast<int>(value));
      if (rc != 0) return rc;
      // Must be in place before the direction is started, since Rijndael is keyed there with
      // blockBits_ / 8. A later SelectAlgorithm puts the table value back.
      blockBits_ = static_cast<int32_t>(value);
    } else if (NameIs(nb, ne, "FeedbackSize")) {
      feedbackBits_ = static_cast<int32_t>(value);
    }
    // "UseAESASM" and unknown names are ignored.
  }
  return kOk;
}

int SymmetricCipher::Setup(int algorithm, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen, int decrypt,
                           int mode, int padding, const char* settings) {
  // Until this Setup succeeds, nothing runs under the schedule of an earlier one.
  setupResult_ = SetupMessage(algorithm, key, keyLen, iv, ivLen, decrypt, mode, padding, settings);
  return setupResult_;
}

// The order of steps matters. Selecting the algorithm resets mode and padding, so the caller's
// values follow it; the key and IV rules read the mode, so these come next. A 64-byte AES key, for
// one, is 512 bits and passes only once mode_ is XTS. The settings come before the start, which
// consumes them.
int SymmetricCipher::SetupMessage(int algorithm, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen,
                                  int decrypt, int mode, int padding, const char* settings) {
  encrypting_ = decrypt == 0 ? 1 : 0;
  int rc = SelectAlgorithm(algorithm);
  if (rc != 0) return rc;
  if (mode > 0) mode_ = mode;
  if (padding > 0) padding_ = padding;
  if ((rc = SetKey(key, keyLen)) != 0) return rc;
  // Without an IV the stored one stays. If that is empty, an AEAD algorithm still starts
  // successfully and waits for BeginAead to bring the nonce.
  if (ivLen > 0 && iv != nullptr && (rc = SetIv(iv, ivLen)) != 0) return rc;
  // The XTS values belong to one Setup and are cleared here. The ChaCha counter and the Salsa20
  // and TEA settings are not, so they carry over to later Setups until the text changes them.
  xtsInitialTweak_ = 0;
  xtsDataUnitLength_ = 0;
  if (settings != nullptr && *settings != 0 && (rc = ApplySettings(settings)) != 0) return rc;
  // XTS is defined for AES only and GCM for AES-GCM only.
  if (mode_ == CipherMode::XTS && algorithm_ != kCipherAes) return kCipherBadMode;
  if (mode_ == CipherMode::GCM && algorithm_ != kCipherAesGcm) return kCipherBadMode;
  rc = decrypt != 0 ? StartDecrypt(0) : StartEncrypt(0);
  if (rc != 0) return rc;
  if (algorithm_ == kCipherAes && mode_ == CipherMode::XTS) {
    // This has to follow the start, which makes sure that xts_ exists and is keyed. Tweaks and
    // unit lengths below 1 count as not given and are not passed on.
    if (xtsInitialTweak_ >= 1) xts_->SetTweak(xtsInitialTweak_);
    if (xtsDataUnitLength_ >= 1) {
      // A data unit must hold at least one whole block.
      if (xtsDataUnitLength_ < 16) return kCipherBadLength;
      xts_->dataUnitLength = xtsDataUnitLength_;
    }
  }
  return kOk;
}

int SymmetricCipher::StartEncrypt(int flag) {
  (void)flag;
  // Starts over with the stored key, IV and settings. Recording the result makes Update and Final
  // refuse data after a failed restart.
  return setupResult_ = StartDirection(1);
}

int SymmetricCipher::StartDecrypt(int flag) {
  (void)flag;
  return setupResult_ = StartDirection(0);
}

int SymmetricCipher::StartDirection(int encrypting) {
  encrypting_ = encrypting;
  ctrPosition_ = 0;
  // Chaining works on a copy, so iv_ keeps its value and a restart begins from the same IV.
  int rc = chain_.Assign(iv_.Data(), iv_.Length());
  if (rc != 0) return rc;
  const int b = BlockBytes();
  // A missing or short IV is filled up with zeros to one block, so the block modes find a whole
  // chaining block. The stream ciphers are left out because their nonce is read from iv_.
  if (!streaming_ && chain_.Length() < b && (rc = chain_.SetLengthZeroFill(b)) != 0) return rc;
  // Bytes held back from an abandoned message must not run into the next one; they are zeroed
  // while the length still covers them.
  SecureZero(ctsPending_.MutableData(), static_cast<size_t>(ctsPending_.Length()));
  ctsPending_.Clear();
  if (!MakeSchedules()) return kOutOfMemory;
  // Both areas are checked: the second may have failed to grow after the first did.
  if (b > work1_.Length() && (rc = work1_.SetLengthZeroFill(b)) != 0) return rc;
  if (b > work2_.Length() && (rc = work2_.SetLengthZeroFill(b)) != 0) return rc;
  const uint8_t* key = key_.Bytes();
  const int keyLen = key_.Length();
  // The stored key is empty after a refused one: no schedule is built without a key.
  if (CheckKeySize(keyLen * 8) != 0) return kCipherBadKeySize;
  if (IsAeadAlgorithm() && iv_.IsEmpty()) {
    // No nonce yet: the message is keyed by BeginAead; until then processing fails.
    if (ocb_.Exists()) ocb_->Clear();
    if (chachaPoly_.Exists()) chachaPoly_->Clear();
    // GCM can be keyed before its nonce is known. The other AEAD schedules take key and nonce in
    // one call, so they wait for the start made by BeginAead.
    return algorithm_ == kCipherAesGcm ? gcm_->Setup(key, keyLen) : kOk;
  }
  // Used for DES, whose key expansion takes a plain direction. AES, 3DES, IDEA and Rijndael are
  // handed encrypting and mode_ instead.
  const bool forward = encrypting != 0 || ModeUsesForwardCipher(mode_);
  switch (algorithm_) {
    case kCipherAes:
      if (mode_ == CipherMode::XTS) return xts_->SetKey(key, keyLen, encrypting);
      return aes_->Setup(key, keyLen, encrypting, mode_);
    case kCipherDes:
      // The counter, feedback and output-feedback modes run the forward cipher both ways.
      DesExpandKey(*des_, key, !forward);
      return kOk;
    case kCipher3Des:
      return tdes_->Setup(key, keyLen, encrypting, mode_);
    case kCipherCast128: {
      int rounds = 16;
      Cast128ExpandKey(key, keyLen, cast_->masking, cast_->rotation, rounds);
      cast_->rounds = rounds;
      return kOk;
    }
    case kCipherBlowfish:
      // No direction is passed: Blowfish has one schedule for both ways, and DecryptBlock calls
      // its separate inverse. Twofish, CAST-128, RC2 and the TEA family work likewise.
      return blowfish_->SetKey(key, keyLen);
    case kCipherTwofish:
            TwofishKeySchedule(key, keyLen, twofish_->subkeys, twofish_->table);
      return kOk;
    case kCipherIdea:
      return IdeaSetKey(*idea_, key, keyLen, encrypting, mode_);
    case kCipherRc4:
      // Rebuilds the permutation from the key, so every start yields the RC4 keystream from its
      // first byte again.
      return rc4_->Setup(key, keyLen);
    case kCipherRc2:
      Rc2ExpandKey(key, keyLen, rc2_->words);
      return kOk;
    case kCipherTea:
    case kCipherXtea:
    case kCipherXxtea:
      TeaLoadKey(key, tea_->k);
      return kOk;
    case kCipherAesGcm:
      // The order is fixed by GCM: key, then IV, then additional data, all before the first
      // message byte, because the hash covers the additional data first.
      if ((rc = gcm_->Setup(key, keyLen)) != 0) return rc;
      if (gcm_->AddIv(iv_.Bytes(), iv_.Length()) != 0) return kFailed;
      if (gcm_->AddAad(aad_.Bytes(), aad_.Length()) != 0) return kFailed;
      return kOk;
    case kCipherRijndael:
      return rijndael_->Setup(key, keyLen, blockBits_ / 8, encrypting, mode_);
    case kCipherChaCha20:
      chacha_->Reset();
      return chacha_->Setup(key, keyLen, iv_.Bytes(), iv_.Length(), chachaCounter_);
    case kCipherChaCha20Poly1305:
      if ((rc = chachaPoly_->Init(key, keyLen, iv_.Bytes(), iv_.Length(), chachaCounter_)) != 0) return rc;
      chachaPoly_->AddAad(aad_.Bytes(), aad_.Length());
      return kOk;
    case kCipherSalsa20:
      salsa_->Reset();
      if (salsaRounds_ != 8 && salsaRounds_ != 12 && salsaRounds_ != 20) {
        // The bad count is replaced so that the next start can run with 20 rounds, but this start
        // still fails and tells the caller.
        salsaRounds_ = 20;
        return kCipherBadSalsaRounds;
      }
      salsa_->SetRounds(salsaRounds_);
      // Salsa20 always starts at block 0 here; ChaChaInitialCounter reaches only ChaCha20 and
      // ChaCha20-Poly1305.
      return salsa_->Setup(key, keyLen, iv_.Bytes(), iv_.Length(), 0, salsaVariant_);
    case kCipherAesOcb: {
      // OCB mixes the tag length into its nonce block, so it must be known at setup. FinishAeadTag
      // derives the length by the same rule, 12 bytes for anything under 8 bits, and the two must
      // stay alike.
      const int tagBytes = tagBits_ < 8 ? 12 : tagBits_ / 8;
      return ocb_->Setup(key, keyLen, iv_.Bytes(), iv_.Length(), aad_.Bytes(), aad_.Length(), tagBytes, encrypting);
    }
    default:
      return kCipherUnknownAlgorithm;
  }
}

// Only RC4, XXTEA, ChaCha20 and Salsa20 use length; the other ciphers process exactly one block
// whatever it says, so in and out must hold a full block.
int SymmetricCipher::EncryptBlock(const uint8_t* in, uint8_t* out, int length) {
  if (!MakeSchedules()) return kOutOfMemory;
  switch (algorithm_) {
    case kCipherAes:
      if (!aes_->HasSchedule()) return kOutOfMemory;
      aes_->EncryptBlock(in, out);
      return kOk;
    case kCipherDes:
      // The direction lies in the key schedule: under a schedule expanded for decryption, this
      // same call decrypts.
      DesCryptBlock(*des_, in, out);
      return kOk;
    case kCipher3Des:
      tdes_->CryptBlock(in, out);
      return kOk;
    case kCipherCast128:
      Cast128EncryptBlock(cast_->masking, cast_->rotation, cast_->rounds, in, out);
      return kOk;
    case kCipherBlowfish:
      return blowfish_->EncryptBlock(in, out);
    case kCipherTwofish:
            TwofishEncryptBlock(twofish_->subkeys, twofish_->table, in, out);
      return kOk;
    case kCipherIdea:
      IdeaCrypt(*idea_, in, out);
      return kOk;
    case kCipherRc4:
      return rc4_->Process(in, length, out);
    case kCipherRc2:
      Rc2EncryptBlock(in, out, rc2_->words);
      return kOk;
    case kCipherTea:
      TeaEncryptBlock(in, out, tea_->k, teaRounds_);
      return kOk;
    case kCipherXtea:
      XteaEncryptBlock(in, out, tea_->k, teaRounds_, xteaVariant_);
      return kOk;
    case kCipherXxtea:
      return XxteaCipher::EncryptBuffer(in, length, out, tea_->k) == 0 ? kOk : kOutOfMemory;
    case kCipherRijndael:
      if (!rijndael_->HasSchedule()) return kOutOfMemory;
      rijndael_->EncryptBlock(in, out);
      return kOk;
    case kCipherChaCha20:
      chacha_->Xor(in, length, out);
      return kOk;
    case kCipherSalsa20:
      salsa_->Xor(in, length, out);
      return kOk;
    default:
      return kCipherUnknownAlgorithm;
  }
}

int SymmetricCipher::DecryptBlock(const uint8_t* in, uint8_t* out, int length) {
  // CFB and OFB XOR cipher output onto the data, so undoing them needs the forward cipher once
  // more; the inverse would give a different keystream.
  if (mode_ == CipherMode::CFB || mode_ == CipherMode::OFB) return EncryptBlock(in, out, length);
  if (!MakeSchedules()) return kOutOfMemory;
  switch (algorithm_) {
    case kCipherAes:
      if (!aes_->HasSchedule()) return kOutOfMemory;
      aes_->DecryptBlock(in, out);
      return kOk;
    case kCipherCast128:
      Cast128DecryptBlock(cast_->masking, cast_->rotation, cast_->rounds, in, out);
      return kOk;
    case kCipherBlowfish:
      return blowfish_->DecryptBlock(in, out);
    case kCipherTwofish:
            TwofishDecryptBlock(twofish_->subkeys, twofish_->table, in, out);
      return kOk;
    case kCipherRc2:
      Rc2DecryptBlock(in, out, rc2_->words);
      return kOk;
    case kCipherTea:
      TeaDecryptBlock(in, out, tea_->k, teaRounds_);
      return kOk;
    case kCipherXtea:
      XteaDecryptBlock(in, out, tea_->k, teaRounds_, xteaVariant_);
      return kOk;
    case kCipherXxtea:
      return XxteaCipher::DecryptBuffer(in, length, out, tea_->k) == 0 ? kOk : kOutOfMemory;
    case kCipherRijndael:
      if (!rijndael_->HasSchedule()) return kOutOfMemory;
      rijndael_->DecryptBlock(in, out);
      return kOk;
    default:
      // DES, 3DES and IDEA carry the direction in the schedule; the stream ciphers are symmetric.
      return EncryptBlock(in, out, length);
  }
}

void SymmetricCipher::WipeOutput(ByteString& out) {
  // Zeroing has to come before Clear, which sets the length to 0. The whole string goes, including
  // what earlier calls appended.
  SecureZero(out.MutableData(), static_cast<size_t>(out.Length()));
  out.Clear();
}

int SymmetricCipher::StreamXor(const uint8_t* in, int length, uint8_t* out) {
  if (!MakeSchedules()) return kOutOfMemory;
  switch (algorithm_) {
    case kCipherRc4:
      return rc4_->Process(in, length, out);
    case kCipherChaCha20:
      chacha_->Xor(in, length, out);
      return kOk;
    case kCipherSalsa20:
      salsa_->Xor(in, length, out);
      return kOk;
    default:
      return kCipherUnknownAlgorithm;
  }
}

// Lists the modes that Update and Final hand to RunBlockMode or RunCts. XTS and GCM are not among
// them, so a combination that reaches this test in one of those modes ends in kCipherBadMode.
bool SymmetricCipher::IsBlockMode() const {
  return mode_ == CipherMode::CBC || mode_ == CipherMode::ECB || mode_ == CipherMode::OFB ||
         mode_ == CipherMode::CFB || mode_ == CipherMode::CBC_CTS || mode_ == CipherMode::CTR;
}

// The direction comes from the last start, not from this name: Encrypt and Decrypt do the same.
// Update writes the consumed count back to length, whereas Final leaves it unchanged.
int SymmetricCipher::Encrypt(const uint8_t* input, int offset, int& length, ByteString& out, int final) {
  return final == 0 ? Update(input, offset, length, out) : Final(input, offset, length, out);
}

int SymmetricCipher::Decrypt(const uint8_t* input, int offset, int& length, ByteString& out, int final) {
  return final == 0 ? Update(input, offset, length, out) : Final(input, offset, length, out);
}

namespace {
// Appends n bytes to out; returns their address through *area.
int Grow(ByteString& out, int n, uint8_t** area) {
  const int old = out.Length();
  // Resizing may move the storage, so the address is taken only afterwards, and it holds only
  // until out is resized again.
  const int rc = out.Resize(old + n);
  if (rc != 0) return rc;
  *area = reinterpret_cast<uint8_t*>(out.MutableData()) + old;
  return kOk;
}
}  // namespace

// On return length is the number of bytes consumed, which may be less than was offered. With AES
// in CBC, 20 bytes yield 16 bytes of output and length 16; the caller has to offer the last 4
// again together with later input.
int SymmetricCipher::Update(const uint8_t* input, int offset, int& length, ByteString& out) {
  if (setupResult_ != 0) {
    length = 0;
    return setupResult_;
  }
  if (length < 0) length = 0;
  const uint8_t* in = input == nullptr ? nullptr : input + offset;
  if (length > 0 && in == nullptr) return kFailed;
  uint8_t* o = nullptr;
  int rc;
  // AES-GCM is marked as streaming, but under a mode other than GCM it passes this branch by and
  // goes on to the block-mode paths.
  if (streaming_ && !(algorithm_ == kCipherAesGcm && mode_ != CipherMode::GCM)) {
    if (IsAeadAlgorithm()) return AeadStep(in, length, out, false);
    if ((rc = Grow(out, length, &o)) != 0) return rc;
    return length > 0 ? StreamXor(in, length, o) : kOk;
  }
  if (algorithm_ == kCipherAes && mode_ == CipherMode::XTS) {
    // Rounds down to whole 16-byte blocks: 37 & ~15 = 32, leaving 5 bytes for the caller to
    // present again.
    int n = length & ~15;
    if ((rc = Grow(out, n, &o)) != 0) return rc;
    rc = xts_->Process(in, n, o, false);
    length = n;
    return rc;
  }
  if (!IsBlockMode()) return kCipherBadMode;
  const int b = BlockBytes();
  if (mode_ == CipherMode::CBC_CTS) {
    length -= length % b;
    return RunCts(in, length, out, false);
  }
  // OFB, CFB and unpadded CTR can end within a block, so they consume everything. Padded CTR
  // leaves a partial block to Final, which has to pad it.
  const bool everything = mode_ == CipherMode::OFB || mode_ == CipherMode::CFB ||
                          (mode_ == CipherMode::CTR && padding_ == CipherPadding::None);
  const int n = everything ? length : length - length % b;
  if ((rc = Grow(out, n, &o)) != 0) return rc;
  rc = RunBlockMode(in, n, o);
  length = n;
  return rc;
}

// Takes the last piece of the message, including whatever Update did not consume, and applies the
// length and padding rules that hold only at the end.
int SymmetricCipher::Final(const uint8_t* input, int offset, int length, ByteString& out) {
  if (setupResult_ != 0) return setupResult_;
  if (length < 0) length = 0;
  const uint8_t* in = input == nullptr ? nullptr : input + offset;
  if (length > 0 && in == nullptr) return kFailed;
  uint8_t* o = nullptr;
  int rc;
  if (streaming_ && !(algorithm_ == kCipherAesGcm && mode_ != CipherMode::GCM)) {
    if (IsAeadAlgorithm()) return AeadStep(in, length, out, true);
    if ((rc = Grow(out, length, &o)) != 0) return rc;
    return length > 0 ? StreamXor(in, length, o) : kOk;
  }
  if (algorithm_ == kCipherAes && mode_ == CipherMode::XTS) {
    const int old = out.Length();
    if ((rc = Grow(out, length, &o)) != 0) return rc;
    int n = length;
    rc = xts_->Process(in, n, o, true);
    // Drops this call's output on failure but keeps what out held before.
    if (rc != 0) out.Resize(old);
    return rc;
  }
  if (!IsBlockMode()) return kCipherBadMode;
  if (mode_ == CipherMode::CBC_CTS) return RunCts(in, length, out, true);
  const int b = BlockBytes();
  if (!encrypting_) {
    // Padded ciphertext is always whole blocks, and CBC and ECB need them even without padding.
    // With 16-byte blocks, 30 bytes in CBC leave 30 % 16 = 14 and are refused, while unpadded CFB
    // or CTR accepts them.
    const bool needWhole = !(mode_ == CipherMode::OFB ||
                             ((mode_ == CipherMode::CFB || mode_ == CipherMode::CTR) && padding_ == CipherPadding::None));
    // The length is checked before any input is read.
    if (needWhole && length % b != 0) return kCipherBadLength;
    if ((rc = Grow(out, length, &o)) != 0) return rc;
    if ((rc = RunBlockMode(in, length, o)) != 0) return rc;
    // OFB is never padded on encryption, so looking for padding here would misread message bytes.
    if (mode_ == CipherMode::OFB) return kOk;
    return Unpad(out);
  }
  if (mode_ == CipherMode::OFB || padding_ == CipherPadding::None) {
    if (mode_ != CipherMode::OFB && mode_ != CipherMode::CFB && mode_ != CipherMode::CTR && length % b != 0) {
      return kCipherBadLength;
    }
    if ((rc = Grow(out, length, &o)) != 0) return rc;
    return RunBlockMode(in, length, o);
  }
  // Padding is added to a private copy because the input belongs to the caller. The copy holds
  // plaintext, so it is wiped before the result is returned, even when RunBlockMode fails.
  ByteString padded;
  if ((rc = padded.Assign(in, length)) != 0) return rc;
  if ((rc = AppendPadding(padded, length)) != 0) return rc;
  if ((rc = Grow(out, padded.Length(), &o)) != 0) return rc;
  rc = RunBlockMode(padded.Bytes(), padded.Length(), o);
  SecureZero(padded.MutableData(), static_cast<size_t>(padded.Length()));
  return rc;
}

int SymmetricCipher::BeginAead(const uint8_t* iv, int ivLen, int tagBytes, const uint8_t* aad, int aadLen, int flag) {
  // A message that does not start leaves nothing to process: not the message
  // before it, nor the new one under a nonce or additional data that could not be stored.
  int rc = tagBytes < 0 || tagBytes > 64 ? static_cast<int>(kCipherBadTagLength) : SetTagLength(tagBytes * 8);
  if (rc == 0) rc = SetIv(iv, ivLen);
  if (rc == 0) rc = aad_.Assign(aad, aadLen < 1 ? 0 : aadLen);
  if (rc != 0) return setupResult_ = rc;
  // Keeps the direction of the last start and restarts under the stored key, now with the new
  // nonce, additional data and tag length.
  return encrypting_ ? StartEncrypt(flag) : StartDecrypt(flag);
}

int SymmetricCipher::EncryptAead(const uint8_t* input, int offset, int length, ByteString& out, int final) {
  if (final == 0) {
    int consumed = length;
    return Update(input, offset, consumed, out);
  }
  const int rc = Final(input, offset, length, out);
  if (rc != 0) return rc;
  // The tag follows the ciphertext directly: with a 96-bit tag, a final GCM piece of 20 bytes adds
  // 20 + 12 = 32 bytes to out.
  return tag_.IsEmpty() ? kOk : out.AppendBytes(tag_.Data(), tag_.Length());
}

int SymmetricCipher::DecryptAead(const uint8_t* input, int offset, int length, ByteString& out, int final) {
  if (final == 0) {
    int consumed = length;
    return Update(input, offset, consumed, out);
  }
  const int tagLen = tagBits_ / 8 > 0 ? tagBits_ / 8 : 0;
  if (length < tagLen) {
    // The tag cannot be read, so nothing of the message is authentic.
    WipeOutput(out);
    return kCipherBadLength;
  }
  // The tag is the tail of the final input: of 32 bytes with a 96-bit tag, the last 12 go to tag_
  // and the first 20 to Final. It must be stored first, as FinishAeadTag compares against tag_.
  int rc = tag_.Assign(input + offset + length - tagLen, tagLen);
  if (rc != 0) return rc;
  return Final(input, offset, length - tagLen, out);
}

int SymmetricCipher::AeadStep(const uint8_t* in, int& length, ByteString& out, bool final) {
  // Before the end OCB takes whole blocks only. length is a reference, so the shortened count gets
  // back to Update's caller.
  if (algorithm_ == kCipherAesOcb && !final) length &= ~15;
  const int old = out.Length();
  uint8_t* o = nullptr;
  int rc = Grow(out, length, &o);
  if (rc != 0) return rc;
  switch (algorithm_) {
    case kCipherAesGcm:
      rc = gcm_->Process(in, length, o, encrypting_ != 0);
      if (rc == kGcmBlockLimit && encrypting_) rc = kCipherGcmRefused;
      break;
    case kCipherAesOcb:
      rc = ocb_->ProcessBlocks(in, length, o, final);
      break;
    case kCipherChaCha20Poly1305:
      rc = chachaPoly_->Process(in, length, o, encrypting_ != 0);
      break;
    default:
      rc = kCipherUnknownAlgorithm;
  }
  if (rc != 0) {
    // The bytes are zeroed while they are still within the string, then cut off. Output of earlier
    // calls stays.
    SecureZero(o, static_cast<size_t>(length));
    out.Resize(old);
    return rc;
  }
  // Decrypted bytes appended by Update are not yet authenticated; a caller must not act on them
  // before Final returns kOk.
  return final ? FinishAeadTag(out) : kOk;
}

int SymmetricCipher::FinishAeadTag(ByteString& out) {
  int rc;
  if (encrypting_) {
    // ChaCha20-Poly1305 always yields 16 bytes, whatever tagBits_ says. For the others, 128 bits
    // give 16 bytes and anything under 8 bits gives 12.
    int n = algorithm_ == kCipherChaCha20Poly1305 ? 16 : (tagBits_ < 8 ? 12 : tagBits_ / 8);
    if ((rc = tag_.SetLengthZeroFill(n)) != 0) return rc;
    uint8_t* t = reinterpret_cast<uint8_t*>(tag_.MutableData());
    switch (algorithm_) {
      case kCipherAesGcm:
        rc = gcm_->Final(t, n, true);
        break;
      case kCipherAesOcb:
        rc = ocb_->ComputeOrVerifyTag(t, n);
        break;
      default:
        rc = chachaPoly_->Tag(t, n, true);
        break;
    }
    if (rc != 0) {
      // Leaves no half-made tag behind that could be taken for a real one.
      tag_.Clear();
      return rc;
    }
    return tag_.Resize(n);
  }
  // Decrypting: nothing of the message stays in out unless the tag verifies.
  if (tag_.IsEmpty()) {
    WipeOutput(out);
    return kCipherEmptyTag;
  }
  uint8_t* t = reinterpret_cast<uint8_t*>(tag_.MutableData());
  int n = tag_.Length();
  bool ok = false;
  switch (algorithm_) {
    case kCipherAesGcm:
      // The length is compared first, so a tag cut to 4 bytes is refused under a 96-bit setting
      // instead of being checked on those 4 bytes alone.
      ok = n == tagBits_ / 8 && gcm_->Final(t, n, false) == 0;
      break;
    case kCipherAesOcb:
      ok = n == tagBits_ / 8 && ocb_->ComputeOrVerifyTag(t, n) == 0;
      break;
    default:
      ok = chachaPoly_->Tag(t, n, false) == 0;
      break;
  }
  if (!ok) {
    // Takes back the whole message, including plaintext that earlier Update calls appended and
    // anything the caller had in out before.
    WipeOutput(out);
    return kCipherTagMismatch;
  }
  return kOk;
}

}  // namespace velquor
