/*
 * Turns a suite's description into working record protection: the description names a bulk cipher
 * and an HMAC id, the key setters store key bytes, and the engines are built from those stored
 * values. A cipher is made only when its direction is first used, so DirectionCipher and
 * SetUpCipher rebuild its whole state from CipherKey, CipherIv and the stored AEAD record. The
 * description therefore has to be in place before keys are set. For an AEAD suite the caller
 * begins each record with BeginAeadRecord and then calls Encrypt or Decrypt.
 */
#include "tls/suites/cipher_suite.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "crypto/cipher/cipher_result.h"
#include "foundation/core/result_codes.h"
#include "tls/suites/cipher_suite_rows.h"

namespace velquor {

namespace {

// The bulk ciphers of the suites: provider name, SymmetricCipher algorithm,
// block bytes (RC4 counts 8), and whether records are protected as AEAD.
struct BulkCipher {
  const char* name;
  int algorithm;
  int blockBytes;
  bool aead;
};

// The names are matched byte for byte against the cipherName of the suite rows, so a spelling
// changed on one side alone leaves the suite without a bulk cipher (algorithm -1).
constexpr BulkCipher kBulkCiphers[] = {
    {"AES", kCipherAes, 16, false},
    {"AES-GCM", kCipherAesGcm, 16, true},
    {"3DES", kCipher3Des, 8, false},
    {"DES", kCipherDes, 8, false},
    {"RC4", kCipherRc4, 8, false},
    {"CHACHA20-POLY1305", kCipherChaCha20Poly1305, 16, true},
};

const BulkCipher* BulkCipherOf(int algorithm) {
  for (const BulkCipher& bulk : kBulkCiphers) {
    if (bulk.algorithm == algorithm) return &bulk;
  }
  return nullptr;
}

int BulkAlgorithmOfName(const char* name) {
  for (const BulkCipher& bulk : kBulkCiphers) {
    if (name != nullptr && std::strcmp(bulk.name, name) == 0) return bulk.algorithm;
  }
  return -1;
}

// clang-format off
// By key-exchange kind 0-15.
constexpr const char* kKeyExchangeNames[] = {
    "",     "RSA",          "RSA",          "DH",           "DH",           "DH Ephemeral",
    "DH Ephemeral", "DH Ephemeral", "DH Ephemeral", "DH Anonymous", "DH Anonymous",
    "ECDH Ephemeral ECDSA", "ECDH Ephemeral RSA", "ECDH", "ECDH", "ECDH Anonymous",
};
// clang-format on

constexpr int kAeadTagBytes = 16;
constexpr int kNotKeyed = kCipherBadKeySize;

}  // namespace

CipherSuite::CipherSuite() = default;

CipherSuite::CipherSuite(uint32_t code) {
  MinimumVersion = 0;
  // Reads the constant rows and not FindByCode: the table behind FindByCode is built by this very
  // constructor, and asking it here would re-enter its unfinished initialization.
  const CipherSuiteRow* row = FindCipherSuiteRow(code);
  if (row == nullptr) return;
  Code = row->code;
  // Reset takes the MAC id ahead of the cipher name, while the row holds it after the key bits.
  // Several of these arguments are plain ints, so a swapped pair would still compile.
  Reset(row->name, row->keyExchangeKind, row->macAlgorithm, row->cipherName, row->keyBits, row->prfKind,
        row->minimumVersion);
}

CipherSuite::~CipherSuite() = default;

int CipherSuite::Reset(const char* name, int keyExchangeKind, int macAlgorithm, const char* cipherName, int keyBits,
                       int prfKind, int minimumVersion) {
  // Both texts are copied before any number changes, so running out of memory leaves the old
  // numbers and algorithm in place.
  int rc = Name.Assign(name);
  if (rc == kOk) rc = CipherName.Assign(cipherName);
  if (rc != kOk) return rc;
  KeyExchangeKind = keyExchangeKind;
  MacAlgorithm = macAlgorithm;
  // Whole bytes: 256 bits give 32, and the 40 bits of a DES40 export suite give 5, for which
  // ExportKeyLength answers 8.
  KeyLength = keyBits / 8;
  PrfKind = prfKind;
  MinimumVersion = minimumVersion;
  cipherAlgorithm_ = BulkAlgorithmOfName(cipherName);
  return kOk;
}

int CipherSuite::Clear() {
  AeadIv.Clear();
  MacKey.Clear();
  // Emptying the stored key matters as much as dropping the ciphers: DirectionCipher would
  // otherwise make a new one from it on the next use.
  CipherKey.Clear();
  CipherIv.Clear();
  mac_.Release();
  WriteCipher.reset();
  ReadCipher.reset();
  // A record left here would be begun by SetUpCipher on the first cipher made for the next key.
  AeadAdditionalData.AssignBytes(nullptr, 0, 0);
  AeadNonce.AssignBytes(nullptr, 0, 0);
  return kOk;
}

int CipherSuite::CopyFrom(const CipherSuite& other) {
  if (&other == this) return kOk;
  Code = other.Code;
  KeyExchangeKind = other.KeyExchangeKind;
  MacAlgorithm = other.MacAlgorithm;
  PrfKind = other.PrfKind;
  KeyLength = other.KeyLength;
  MinimumVersion = other.MinimumVersion;
  cipherAlgorithm_ = other.cipherAlgorithm_;
  int rc = Name.CopyFrom(other.Name);
  if (rc == kOk) rc = CipherName.CopyFrom(other.CipherName);
  if (rc == kOk) rc = AeadIv.CopyFrom(other.AeadIv);
  if (rc == kOk) rc = MacKey.CopyFrom(other.MacKey);
  if (rc != kOk) return rc;
  // Dropped first, so that a source without a MAC key leaves no HMAC of an earlier key behind. The
  // algorithm numbers are already copied, because BeginMac and SetCipherKeys read them.
  mac_.Release();
  if (!MacKey.IsEmpty() && (rc = BeginMac()) != kOk) return rc;
  if ((rc = SetCipherKeys(other.CipherKey, other.CipherIv)) != kOk) return rc;
  return BeginAeadRecord(other.AeadAdditionalData, other.AeadNonce);
}

int CipherSuite::SetCipherKeys(const ByteString& key, const ByteString& iv) {
  int rc = CipherKey.CopyFrom(key);
  if (rc == kOk) rc = CipherIv.CopyFrom(iv);
  if (rc != kOk) return rc;
  if (key.IsEmpty()) {
    // Nothing is keyed with an empty key; engines of an earlier key go.
    WriteCipher.reset();
    ReadCipher.reset();
    return kOk;
  }
  const BulkCipher* bulk = BulkCipherOf(cipherAlgorithm_);
  if (bulk == nullptr) return kCipherUnknownAlgorithm;
  // Keeps the multiplication by 8 below within int; the limit is 268435455 bytes.
  if (key.Length() > INT32_MAX / 8) return kCipherBadKeySize;
  // A key the cipher refuses is refused here, whether or not a direction
  // is set up now.
  if ((rc = SymmetricCipher::KeySizeFits(bulk->algorithm, 0, key.Length() * 8)) != kOk) return rc;
  if (WriteCipher != nullptr) rc = SetUpCipher(*WriteCipher, 0);
  if (rc == kOk && ReadCipher != nullptr) rc = SetUpCipher(*ReadCipher, 1);
  return rc;
}

int CipherSuite::SetUpCipher(SymmetricCipher& cipher, int decrypt) {
  const BulkCipher* bulk = BulkCipherOf(cipherAlgorithm_);
  if (bulk == nullptr) return kCipherUnknownAlgorithm;
  // Block ciphers chain in CBC without padding (the record layer pads); the
  // AEADs take their nonce per record and RC4 none at all.
  const int mode = bulk->aead || bulk->algorithm == kCipherRc4 ? 0 : CipherMode::CBC;
  const bool takesIv = mode == CipherMode::CBC && !CipherIv.IsEmpty();
  const uint8_t* ivBytes = takesIv ? CipherIv.Bytes() : nullptr;
  const int ivLength = takesIv ? CipherIv.Length() : 0;
  int rc = cipher.Setup(bulk->algorithm, CipherKey.Bytes(), CipherKey.Length(), ivBytes, ivLength, decrypt, mode,
                        CipherPadding::None, nullptr);
  // Covers a record begun before this cipher existed: BeginAeadRecord reaches only ciphers already
  // made and keeps the buffers for this step.
  if (rc == kOk && bulk->aead && AeadNonce.Length() > 0 && AeadAdditionalData.Length() > 0) {
    rc = cipher.BeginAead(AeadNonce.Bytes(), AeadNonce.Length(), kAeadTagBytes, AeadAdditionalData.Bytes(),
                          AeadAdditionalData.Length(), 0);
  }
  return rc;
}

int CipherSuite::DirectionCipher(int decrypt, SymmetricCipher*& cipher) {
  std::unique_ptr<SymmetricCipher>& slot = decrypt != 0 ? ReadCipher : WriteCipher;
  cipher = slot.get();
  // A missing key is no error here: the caller gets 0 with a null cipher and must test the pointer
  // as well as the code.
  if (cipher != nullptr || CipherKey.IsEmpty()) return kOk;
  slot.reset(new (std::nothrow) SymmetricCipher());
  if (slot == nullptr) return kOutOfMemory;
  // A cipher that could not be set up is not kept; its code goes to the caller.
  const int rc = SetUpCipher(*slot, decrypt);
  if (rc != kOk) {
    slot.reset();
    return rc;
  }
  cipher = slot.get();
  return kOk;
}

int CipherSuite::BeginMac() {
  CryptoProvider* mac = mac_.Make();
  if (mac == nullptr) return kOutOfMemory;
  return mac->BeginHmac(MacAlgorithm, MacKey.Bytes(), MacKey.Length(), CryptoProvider::kDefaultProvider);
}

int CipherSuite::SetMacKey(const ByteString& key) {
  const int rc = MacKey.Assign(key.Data(), key.Length());
  return rc != kOk ? rc : BeginMac();
}

int CipherSuite::ComputeMac(const ByteString& data, ByteString& out) {
  // Either branch starts a fresh message under the stored key, so data of an earlier call does not
  // enter this MAC. The result is read straight after one Update, so data must hold the whole
  // message.
  int rc = !mac_.Exists() || mac_->Message() == nullptr ? BeginMac() : mac_->ResetOperation();
  if (rc != kOk) return rc;
  MessageOperation* mac = mac_->Message();
  if (mac == nullptr) return provider_codes::kNotAvailable;
  if ((rc = mac->Update(data.Bytes(), data.Length(), 1)) != kOk) return rc;
  return out.Assign(mac->ResultData(), mac->ResultLength());
}

int CipherSuite::ExportKeyLength() const {
  if (!IsExportKind()) return KeyLength;
  return CipherName.EqualsIgnoreCase("DES") ? 8 : 16;
}

bool CipherSuite::IsExportKeyExchange(int kind) {
  return kind == kKxRsaExport || kind == kKxDheDssExport || kind == kKxDheRsaExport || kind == kKxDhAnonExport;
}

bool CipherSuite::IsAnonymousKeyExchange(int kind) {
  return kind == kKxDhAnon || kind == kKxDhAnonExport || kind == kKxEcdhAnon;
}

// Decided by the cipher alone: true for 0x1303 and 0xCCA8, false for the AES-GCM suites 0x1301 and
// 0x1302, so a caller has to recognise TLS 1.3 in another way.
bool CipherSuite::HasWholeIvNonce() const { return cipherAlgorithm_ == kCipherChaCha20Poly1305; }

bool CipherSuite::IsAead() const {
  const BulkCipher* bulk = BulkCipherOf(cipherAlgorithm_);
  return bulk != nullptr && bulk->aead;
}

int CipherSuite::IvLength() const {
  if ((Code >= 0x1301 && Code <= 0x1303) || cipherAlgorithm_ == kCipherChaCha20Poly1305) return 12;
  const BulkCipher* bulk = BulkCipherOf(cipherAlgorithm_);
  return bulk != nullptr ? bulk->blockBytes : 0;
}

const char* CipherSuite::KeyExchangeName() const {
  if (KeyExchangeKind < 0 || KeyExchangeKind > kKxEcdhAnon) return "";
  return kKeyExchangeNames[KeyExchangeKind];
}

bool CipherSuite::IsNamedIn(const PackedStringList& names) const {
  for (int i = 0; i < names.Count(); ++i) {
    if (Name.EqualsIgnoreCase(names.GetItem(i))) return true;
  }
  return false;
}

// The returned pointer belongs to out and lasts only until out changes. The code is not padded:
// suite 0x002F ends in "(0x2F)".
const char* CipherSuite::DisplayText(ByteString& out) const {
  if (out.Format("%s (0x%X)", Name.CStr(), Code) != kOk) out.Clear();
  return out.CStr();
}

namespace {
int Ssl3Pad(int macAlgorithm, char byte, ByteString& out) {
  out.Clear();
  // Id 46 is MD5, whose 16-byte secret and 48 pad bytes fill one 64-byte hash block; SHA-1 takes
  // 40, which makes 60 with its 20-byte secret.
  return out.AppendRepeated(macAlgorithm == 46 ? 48 : 40, byte);
}
}  // namespace

int CipherSuite::GetSsl3Pad1(ByteString& out) const { return Ssl3Pad(MacAlgorithm, 0x36, out); }

int CipherSuite::GetSsl3Pad2(ByteString& out) const { return Ssl3Pad(MacAlgorithm, 0x5C, out); }

int CipherSuite::BeginAeadRecord(const WireBuffer& additionalData, const WireBuffer& nonce) {
  if (!IsAead() || additionalData.Length() == 0 || nonce.Length() == 0) return kOk;
  if (&additionalData != &AeadAdditionalData) {
    const int rc = AeadAdditionalData.AssignBytes(additionalData.Bytes(), 0, additionalData.Length());
    if (rc != kOk) return rc;
  }
  if (&nonce != &AeadNonce) {
    const int rc = AeadNonce.AssignBytes(nonce.Bytes(), 0, nonce.Length());
    if (rc != kOk) return rc;
  }
  for (SymmetricCipher* cipher : {WriteCipher.get(), ReadCipher.get()}) {
    if (cipher == nullptr) continue;
    const int rc = cipher->BeginAead(AeadNonce.Bytes(), AeadNonce.Length(), kAeadTagBytes, AeadAdditionalData.Bytes(),
                                     AeadAdditionalData.Length(), 0);
    if (rc != kOk) return rc;
  }
  return kOk;
}

namespace {
int RunBulk(SymmetricCipher* cipher, bool aead, bool encrypt, const char* data, int length, ByteString& out) {
  const auto* in = reinterpret_cast<const uint8_t*>(data);
  if (length < 0) length = 0;
  if (aead) {
    return encrypt ? cipher->EncryptAead(in, 0, length, out, 1) : cipher->DecryptAead(in, 0, length, out, 1);
  }
  // Passed in as the bytes offered and compared with length afterwards: of 20 bytes given to AES
  // only one block of 16 can be taken, which ends in kCipherBadLength.
  int consumed = length;
  const int rc = encrypt ? cipher->Encrypt(in, 0, consumed, out, 0) : cipher->Decrypt(in, 0, consumed, out, 0);
  if (rc != kOk) return rc;
  // A block cipher takes whole blocks only; a part block would be lost.
  return consumed == length ? static_cast<int>(kOk) : static_cast<int>(kCipherBadLength);
}
}  // namespace

int CipherSuite::Encrypt(const char* data, int length, ByteString& out) {
  SymmetricCipher* cipher = nullptr;
  const int rc = DirectionCipher(0, cipher);
  if (rc != kOk) return rc;
  return cipher == nullptr ? static_cast<int>(kNotKeyed) : RunBulk(cipher, IsAead(), true, data, length, out);
}

int CipherSuite::Decrypt(const char* data, int length, ByteString& out) {
  SymmetricCipher* cipher = nullptr;
  const int rc = DirectionCipher(1, cipher);
  if (rc != kOk) return rc;
  return cipher == nullptr ? static_cast<int>(kNotKeyed) : RunBulk(cipher, IsAead(), false, data, length, out);
}

int TlsSuiteSelection::SelectCode(uint32_t code) {
  const CipherSuite* suite = CipherSuite::FindByCode(code);
  // An unknown code also returns 0; a caller can compare Suite.Code with the code it asked for to
  // see whether the suite was found.
  return suite != nullptr ? Suite.CopyFrom(*suite) : kOk;
}

int TlsSuiteSelection::CopyFrom(const TlsSuiteSelection& other) {
  if (&other == this) return kOk;
  CompressionMethod = other.CompressionMethod;
  // Travels with the keys: the record MAC or nonce depends on the sequence number, so the copy has
  // to go on from the same count.
  SequenceNumber = other.SequenceNumber;
  Active = other.Active;
  return Suite.CopyFrom(other.Suite);
}

}  // namespace velquor
