// The password decryption of traditional key files and the PEM block reader
// with its RFC 1421 header lines.

#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/kdf/password_key_deriver.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/private_key_encryption.h"

namespace velquor {

namespace {

// One cipher that a key file may name, with the key length to derive for it.
struct CipherEntry {
  const char* name;
  int cipherId;
  int mode;
  int keyLength;
  bool pkcs5Pair;  // DES and RC2: the PKCS#5 v1.5 key and IV pair of one
                   // derivation
};

// Names are matched exactly, including case, and the same cipher may stand under two names, as
// triple DES in CBC mode does.
constexpr CipherEntry kCiphers[] = {
    {"DES-EDE3-CBC", kCipher3Des, CipherMode::CBC, 24, false}, {"3des-cbc", kCipher3Des, CipherMode::CBC, 24, false},
    {"DES-EDE3-CFB", kCipher3Des, CipherMode::CFB, 24, false}, {"AES-128-CBC", kCipherAes, CipherMode::CBC, 16, false},
    {"AES-192-CBC", kCipherAes, CipherMode::CBC, 24, false},   {"AES-256-CBC", kCipherAes, CipherMode::CBC, 32, false},
    {"DES-CBC", kCipherDes, CipherMode::CBC, 8, true},         {"RC2-CBC", kCipherRc2, CipherMode::CBC, 8, true},
};

const CipherEntry* FindCipher(const ByteString& name) {
  for (const CipherEntry& entry : kCiphers) {
    // strcmp stops at a zero byte, so the length is compared as well; a name with an embedded zero
    // and further bytes does not match.
    if (std::strcmp(name.CStr(), entry.name) == 0 && name.Length() == static_cast<int>(std::strlen(entry.name))) {
      return &entry;
    }
  }
  return nullptr;
}

// Appends two hexadecimal digits per byte; a pair that is not hexadecimal
// gives 0xFF, a lone last digit nothing.
int AppendHexPairs(const ByteString& text, int start, ByteString& out) {
  // The loop needs a full pair, so a start at or beyond the end adds nothing. "4f" gives 4 * 16 +
  // 15 = 79.
  for (int i = start; i + 1 < text.Length(); i += 2) {
    const int high = HexDigitValue(static_cast<unsigned char>(text[i]));
    const int low = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
    const char byte = static_cast<char>(high < 0 || low < 0 ? 0xFF : high * 16 + low);
    const int rc = out.AppendChar(byte);
    if (rc != 0) return rc;
  }
  return 0;
}

// Removes the bytes 0x20 at both ends.
int TrimSpaces(ByteString& text) { return text.TrimChar(' '); }

}  // namespace

int PrivateKeyEncryption::CheckDerivationWork(int64_t count, int64_t weight) {
  if (count < 0 || weight < 1) return key_encryption_codes::kTooMuchWork;
  // Dividing the limit avoids the overflow that count * weight could cause, and the check above
  // rules out a zero divisor. With a limit of 100 and a weight of 30 the quotient is 3: a count of
  // 3 passes (90) and 4 is refused (120).
  return count <= kMaxDerivationWork / weight ? 0 : key_encryption_codes::kTooMuchWork;
}

int PrivateKeyEncryption::DecryptWithPassword(const ByteString& cipherName, PemArmor& data, const char* password,
                                              const char* iv, int ivLength, int sshMode, const char* hashName,
                                              int iterations, const ByteString* explicitIv, int padding) {
  const CipherEntry* cipher = FindCipher(cipherName);
  if (cipher == nullptr) return key_encryption_codes::kUnknownCipher;
  if (iv == nullptr || ivLength < 0) ivLength = 0;
  PasswordKeyDeriver deriver;
  int rc = hashName != nullptr ? deriver.HashName.Assign(hashName) : 0;
  if (rc == 0) rc = deriver.Password.Assign(password != nullptr ? password : "");
  if (rc != 0) return rc;
  ByteString lowerName;
  rc = lowerName.Assign(deriver.HashName.CStr());
  if (rc != 0) return rc;
  lowerName.ToLowerAscii();
  // The name is read back from the deriver, so the default hash is tested too when the caller gave
  // none.
  const bool pbkdf2 = lowerName.IndexOf("hmac") >= 0;
  // An "hmac" hash takes the whole iv argument as salt, other hashes at most its first 8 bytes. A
  // 16-byte AES IV therefore salts the derivation with its first half and still serves whole as
  // the IV below.
  rc = deriver.Salt.Assign(iv, pbkdf2 || ivLength < 8 ? ivLength : 8);
  if (rc != 0) return rc;
  const uint8_t* key = nullptr;
  const uint8_t* derivedIv = nullptr;
  rc = deriver.DeriveKeyAndIv(iterations < 2 ? 1 : iterations, key, cipher->keyLength, derivedIv, 8,
                              sshMode != 0 ? 1 : 0);
  if (rc != 0) return rc;

  static const uint8_t kZeroIv[8] = {};
  const uint8_t* useIv = reinterpret_cast<const uint8_t*>(iv);
  int useIvLength = ivLength;
  // The IV is chosen in this order: zeros in SSH mode, the derived IV for a PKCS#5 pair cipher
  // with an empty explicit IV, any other explicit IV as given, and otherwise the iv argument that
  // also supplied the salt.
  if (sshMode != 0) {
    useIv = kZeroIv;
    useIvLength = 8;
  } else if (cipher->pkcs5Pair && explicitIv != nullptr && explicitIv->IsEmpty()) {
    useIv = derivedIv;
    useIvLength = 8;
  } else if (explicitIv != nullptr) {
    useIv = explicitIv->Bytes();
    useIvLength = explicitIv->Length();
  }

  CryptoProvider provider;
  rc = provider.BeginCipher(cipher->cipherId, key, cipher->keyLength, useIv, useIvLength, 1, cipher->mode, padding,
                            CryptoProvider::kDefaultProvider, nullptr);
  if (rc != 0) return rc;
  WipingStringBuffer plain;
  int length = data.Length();
  rc = provider.Cipher()->Decrypt(data.Bytes(), 0, length, plain, 1);
  if (rc != 0) return rc;
  // data is replaced only after decryption succeeded; until then it still holds the ciphertext.
  return data.Assign(plain.Data(), plain.Length());
}

int PrivateKeyEncryption::DecodePemBlock(PemArmor& armor, const char* pemLabel, const char* text, int length,
                                         const char* password, int labelRequired) {
  if (text == nullptr || length < 0) length = 0;
  if (length > 0 && PemArmor::HoldsDer(text, length)) return armor.Assign(text, length);
  int rc = armor.Assign(text, length);
  if (rc != 0) return rc;
  // An empty label stands for any block: its BEGIN line is searched instead.
  const bool anyLabel = pemLabel == nullptr || pemLabel[0] == 0;
  const char* search = anyLabel ? "-----BEGIN" : pemLabel;

  const int at = armor.IndexOf(search);
  bool armoured = true;
  if (at < 0) {
    // Text without the label passes as bare Base64 only if the label is optional and no other
    // block begins in it. A block of another kind is refused and not decoded by mistake.
    if (labelRequired != 0 || armor.IndexOf("-----BEGIN") >= 0) return key_encryption_codes::kNoPemBlock;
    armoured = false;
  }
  int pos = 0;
  if (armoured) {
    if ((rc = armor.DropToLineEnd(at)) != 0) return rc;
    const int cut = armor.IndexOf("---");
    // The label must appear again after the cut, in the END line, so a block that is cut short or
    // closed under another name is refused.
    if (cut < 0 || (!anyLabel && armor.IndexOf(pemLabel, cut) < 0)) return key_encryption_codes::kNoPemBlock;
    if ((rc = armor.Resize(cut)) != 0) return rc;
    // One line break of the BEGIN line; a lone CR stays for the Base64 decoder
    // to skip.
    if (armor.StartsWith("\r\n")) {
      pos = 2;
    } else if (armor.StartsWith("\n")) {
      pos = 1;
    }
  }

  // Header lines: "Name: value", a backslash at the line end continuing the
  // value.
  ByteString dekInfoCipher;
  ByteString ivBytes;
  bool headerRead = false;
  const char* p = armor.Data();
  const int n = armor.Length();
  // Base64 has no colon, so a colon left in the text means another header line. armor must not
  // change inside this loop, since p and n describe its contents; the headers are dropped after
  // it.
  while (armor.IndexOf(":", pos) >= 0) {
    ByteString name;
    ByteString value;
    const int colon = armor.IndexOf(":", pos);
    if ((rc = name.Assign(p + pos, colon - pos)) != 0) return rc;
    pos = colon;
    while (pos < n && (p[pos] == ':' || p[pos] == ' ')) ++pos;
    while (pos < n && p[pos] != '\r' && p[pos] != '\n') {
      // A continued line skips to the character after the LF and appends that character
      // unexamined, so "AB\" followed by a line "CD" gives "ABCD".
      if (p[pos] == '\\' && pos + 1 < n && (p[pos + 1] == '\r' || p[pos + 1] == '\n')) {
        while (pos < n && p[pos] != '\n') ++pos;
        if (pos < n) ++pos;
        if (pos < n && (rc = value.AppendChar(p[pos++])) != 0) return rc;
        continue;
      }
      if ((rc = value.AppendChar(p[pos++])) != 0) return rc;
    }
    while (pos < n && p[pos] != '\n') ++pos;
    if (pos < n) ++pos;
    TrimSpaces(name);
    TrimSpaces(value);
    headerRead = true;
    if (std::strcmp(name.CStr(), "DEK-Info") == 0 && name.Length() == 8) {
      const int comma = value.IndexOf(",");
      // The value has the form cipher,hex IV. Without a comma the cipher name stays empty, and the
      // block is returned as decoded, without decryption.
      if ((rc = dekInfoCipher.Assign(value.Data(), comma < 0 ? 0 : comma)) != 0) return rc;
      if ((rc = AppendHexPairs(value, comma < 0 ? 0 : comma + 1, ivBytes)) != 0) return rc;
    }
  }
  if (headerRead && (rc = armor.DropFront(pos)) != 0) return rc;
  // The headers have to be gone by now, because their letters would otherwise be decoded as part
  // of the body.
  if ((rc = armor.DecodeBase64(0, 0, 0)) != 0) return rc;
  if (dekInfoCipher.IsEmpty()) return 0;
  // The header IV serves as both salt and IV here, since no explicit IV is passed. The iteration
  // count of 0 becomes 1.
  return DecryptWithPassword(dekInfoCipher, armor, password, ivBytes.Data(), ivBytes.Length(), 0, nullptr, 0, nullptr);
}

}  // namespace velquor
