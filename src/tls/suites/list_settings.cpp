#include "tls/suites/list_settings.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"
#include "tls/suites/algorithm_names.h"

namespace velquor {

namespace tls_list_defaults {
const char* const kTls12SupportedGroups = "ecdhe_x25519,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ecdhe_x448";
const char* const kTls13SupportedGroups =
    "ecdhe_x25519,ecdhe_x448,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ffdhe_2048,ffdhe_3072,ffdhe_4096,"
    "ffdhe_6144,ffdhe_8192";
// Shares of these two go in the first hello; the other offered groups are
// reached through a HelloRetryRequest.
const char* const kTls13KeyShareGroups = "ecdhe_x25519,ecdhe_secp256r1";
const char* const kTls13SignatureAlgorithms =
    "rsa_pss_sha256,rsa_pss_sha384,rsa_pss_sha512,rsa_pkcs1_sha256,rsa_pkcs1_sha384,rsa_pkcs1_sha512,"
    "ecdsa_secp256r1_sha256,ecdsa_secp384r1_sha384,ecdsa_secp521r1_sha512,ed25519,ed448,rsa_pss_pss_sha256,"
    "rsa_pss_pss_sha384,rsa_pss_pss_sha512";
// The EdDSA and RSA-PSS schemes (by their TLS 1.3 names) before the
// PKCS#1 and DSA pairs; no SHA-224 or MD5 pairs, the SHA-1 ones last (RFC
// 9155).
const char* const kTls12SignatureAlgorithms =
    "ed25519,ed448,rsa_pss_sha256,rsa_pss_sha384,rsa_pss_sha512,rsa_pss_pss_sha256,rsa_pss_pss_sha384,"
    "rsa_pss_pss_sha512,sha512-ecdsa,sha512-rsa,sha512-dsa,sha384-ecdsa,sha384-rsa,sha384-dsa,sha256-ecdsa,"
    "sha256-rsa,sha256-dsa,sha1-ecdsa,sha1-rsa,sha1-dsa";
}  // namespace tls_list_defaults

namespace {

struct Word {
  const char* word;
  int code;
};

constexpr Word kHashWords[] = {{"none", 0},   {"md5", 1},    {"sha1", 2},   {"sha224", 3},
                               {"sha256", 4}, {"sha384", 5}, {"sha512", 6}, {"all", 255}};
constexpr Word kSignatureWords[] = {{"anonymous", 0}, {"rsa", 1}, {"dsa", 2}, {"ecdsa", 3}, {"all", 255}};

template <int N>
int CodeOf(const Word (&words)[N], const ByteString& word) {
  for (const Word& w : words) {
    if (std::strcmp(w.word, word.CStr()) == 0) return w.code;
  }
  return -1;
}

// The hash and signature parts of one "hash-signature" item, trimmed of
// spaces; false when the item does not hold exactly one '-'.
bool SplitItem(const char* item, ByteString& hash, ByteString& signature) {
  const char* dash = std::strchr(item, '-');
  if (dash == nullptr || std::strchr(dash + 1, '-') != nullptr) return false;
  if (hash.Assign(item, static_cast<int>(dash - item)) != kOk || signature.Assign(dash + 1) != kOk) return false;
  hash.TrimChar(' ');
  signature.TrimChar(' ');
  return true;
}

// An item split into its lower-cased words and their codes (-1 for a word
// that is not in its table); false when the item does not hold one '-'.
bool ItemCodes(const char* item, ByteString& hash, ByteString& signature, int& hashCode, int& signatureCode) {
  if (!SplitItem(item, hash, signature)) return false;
  hash.ToLowerAscii();
  signature.ToLowerAscii();
  hashCode = CodeOf(kHashWords, hash);
  signatureCode = CodeOf(kSignatureWords, signature);
  return true;
}

// The comma items of a setting text; blank is set when the text holds
// nothing but spaces. 0 or 200.
int SplitSetting(const char* text, PackedStringList& items, bool& blank) {
  ByteString trimmed;
  int rc = trimmed.Assign(text);
  if (rc != kOk) return rc;
  trimmed.TrimChar(' ');
  blank = trimmed.IsEmpty();
  return blank ? kOk : SplitString(trimmed.CStr(), ',', items);
}

// Shared by the group and TLS 1.3 signature checks.
int ValidateAgainst(const char* text, const char* allowed, ByteString& stored) {
  PackedStringList items;
  bool blank = false;
  const int rc = SplitSetting(text, items, blank);
  if (rc != kOk) return rc;
  if (blank) return stored.Clear();
  for (int i = 0; i < items.Count(); ++i) {
    if (std::strstr(allowed, items.GetItem(i)) == nullptr) return -1;
  }
  return stored.Assign(text);
}

}  // namespace

int ValidateSupportedGroups(const char* text, int isTls13, ByteString& stored) {
  return ValidateAgainst(
      text, isTls13 == 1 ? tls_list_defaults::kTls13SupportedGroups : tls_list_defaults::kTls12SupportedGroups, stored);
}

int ValidateTls13SignatureAlgorithms(const char* text, ByteString& stored) {
  return ValidateAgainst(text, tls_list_defaults::kTls13SignatureAlgorithms, stored);
}

int ParseTls12SignatureAlgorithms(const char* text, ByteString& stored, ByteString& errorText) {
  PackedStringList items;
  bool blank = false;
  int rc = SplitSetting(text, items, blank);
  if (rc != kOk) return rc;
  if (blank) return stored.Clear();
  ByteString hash, signature;
  for (int i = 0; i < items.Count(); ++i) {
    const char* item = items.GetItem(i);
    int scheme = 0;
    ByteString name;
    if (name.Assign(item) != kOk) return kOutOfMemory;
    name.TrimChar(' ');
    bool passes = std::strchr(item, '-') == nullptr ? SignatureSchemeFromName(name.CStr(), scheme) == 0
                                                    : SplitItem(item, hash, signature);
    if (passes && std::strchr(item, '-') != nullptr) {
      const int hashCode = CodeOf(kHashWords, hash);
      passes = (hashCode >= 0 && hashCode != 255) || (hashCode == 255 && signature.Equals(ByteString("anonymous"))) ||
               (CodeOf(kSignatureWords, signature) > 0);
    }
    if (!passes) {
      if ((rc = errorText.Format("Invalid TLS12SignatureAlgorithms value '%s'.", item)) != kOk) return rc;
      return tls_list_codes::kInvalidValue;
    }
  }
  return stored.Assign(text);
}

int EncodeTls12SignatureAlgorithms(const char* text, ByteString& out) {
  PackedStringList items;
  int rc = SplitString(text, ',', items);
  ByteString hash, signature;
  int hashCode = -1, signatureCode = -1;
  for (int i = 0; rc == kOk && i < items.Count(); ++i) {
    int code = 0;
    if (ItemCodes(items.GetItem(i), hash, signature, hashCode, signatureCode)) {
      if (hashCode < 0 || signatureCode < 0) continue;
      code = hashCode << 8 | signatureCode;
    } else {
      // A scheme by its name (rsa_pss_sha256, ed25519, ...).
      ByteString name;
      if ((rc = name.Assign(items.GetItem(i))) != kOk) break;
      name.TrimChar(' ');
      if (SignatureSchemeFromName(name.CStr(), code) != 0) continue;
    }
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    rc = out.AppendBytes(pair, 2);
  }
  return rc;
}

int GroupIdsOfSetting(const char* text, PackedStringList& ids) {
  PackedStringList names;
  int rc = SplitString(text != nullptr ? text : "", ',', names);
  for (int i = 0; rc == kOk && i < names.Count(); ++i) {
    ByteString name;
    if ((rc = name.Assign(names.GetItem(i))) != kOk) break;
    name.TrimWhitespace();
    if (name.IsEmpty()) continue;
    int id = 0;
    if (GroupIdFromName(name.CStr(), id) != 0) return -1;
    rc = ids.AppendInt(id);
  }
  return rc;
}

bool Tls12SignatureAlgorithmAllowed(const char* list, const char* hashName, const char* signatureName) {
  PackedStringList items;
  if (SplitString(list, ',', items) != kOk) return false;
  ByteString hash, signature;
  int hashCode = -1, signatureCode = -1;
  for (int i = 0; i < items.Count(); ++i) {
    if (!ItemCodes(items.GetItem(i), hash, signature, hashCode, signatureCode)) continue;
    // One item must allow both sides.
    const bool hashAllowed = hashCode == 255 || (hashCode >= 0 && hash.EqualsIgnoreCase(hashName));
    const bool signatureAllowed =
        signatureCode == 255 || (signatureCode >= 0 && signature.EqualsIgnoreCase(signatureName));
    if (hashAllowed && signatureAllowed) return true;
  }
  return false;
}

}  // namespace velquor
