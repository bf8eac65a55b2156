/*
 * Translates TLS alert, signature scheme and group codes to names and properties, and scheme and
 * group names back to codes. Each lookup is a linear scan of a constant table, so there is no
 * state to set up and returned text pointers stay valid for the whole run. Lookups by name ignore
 * case and leave their output untouched when they fail.
 */
#include "tls/suites/algorithm_names.h"

#include <strings.h>

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kAlerts[] = {
    {0, "CLOSE_NOTIFY"},
    {10, "UNEXPECTED_MESSAGE"},
    {20, "BAD_RECORD_MAC"},
    {21, "DECRYPTION_FAILED"},
    {22, "RECORD_OVERFLOW"},
    {30, "DECOMPRESSION_FAILURE"},
    {40, "HANDSHAKE_FAILURE"},
    {41, "NO_CERTIFICATE_RESERVED"},
    {42, "BAD_CERTIFICATE"},
    {43, "UNSUPPORTED_CERTIFICATE"},
    {44, "CERTIFICATE_REVOKED"},
    {45, "CERTIFICATE_EXPIRED"},
    {46, "CERTIFICATE_UNKNOWN"},
    {47, "ILLEGAL_PARAMETER"},
    {48, "UNKNOWN_CA"},
    {49, "ACCESS_DENIED"},
    {50, "DECODE_ERROR"},
    {51, "DECRYPT_ERROR"},
    {60, "EXPORT_RESTRICTION_RESERVED"},
    {70, "PROTOCOL_VERSION"},
    {71, "INSUFFICIENT_SECURITY"},
    {80, "INTERNAL_ERROR"},
    {90, "USER_CANCELED"},
    {100, "NO_RENEGOTIATION"},
};

struct Scheme {
  const char* name;  // null for codes known only by their hash
  int code;
  const char* hash;
};

// Each code appears once, so a scan by code has one possible answer. The Edwards-curve entries
// have an empty hash because the scheme does its own hashing.
constexpr Scheme kSchemes[] = {
    {"rsa_pkcs1_sha256", 0x0401, "SHA256"},
    {"rsa_pkcs1_sha384", 0x0501, "SHA384"},
    {"rsa_pkcs1_sha512", 0x0601, "SHA512"},
    {"ecdsa_secp256r1_sha256", 0x0403, "SHA256"},
    {"ecdsa_secp384r1_sha384", 0x0503, "SHA384"},
    {"ecdsa_secp521r1_sha512", 0x0603, "SHA512"},
    {"rsa_pss_sha256", 0x0804, "SHA256"},
    {"rsa_pss_sha384", 0x0805, "SHA384"},
    {"rsa_pss_sha512", 0x0806, "SHA512"},
    {"ed25519", 0x0807, ""},
    {"ed448", 0x0808, ""},
    {nullptr, 0x0201, "SHA1"},
    {nullptr, 0x0203, "SHA1"},
    {"rsa_pss_pss_sha256", 0x0809, "SHA256"},
    {"rsa_pss_pss_sha384", 0x080A, "SHA384"},
    {"rsa_pss_pss_sha512", 0x080B, "SHA512"},
};

struct Group {
  const char* name;
  int id;
  int bits;       // -1: no size
  bool accepted;  // as a name in a setting
};

// An entry not accepted can still be printed: id 21 gives ecdhe_secp224r1, but that name is
// refused as input.
constexpr Group kGroups[] = {
    {"ecdhe_secp224r1", 21, -1, false}, {"ecdhe_secp256r1", 23, 256, true}, {"ecdhe_secp384r1", 24, 384, true},
    {"ecdhe_secp521r1", 25, 521, true}, {"ecdhe_x25519", 29, -1, true},     {"ecdhe_x448", 30, -1, true},
    {"ffdhe_2048", 256, 2048, true},    {"ffdhe_3072", 257, 3072, true},    {"ffdhe_4096", 258, 4096, true},
    {"ffdhe_6144", 259, 6144, true},    {"ffdhe_8192", 260, 8192, true},
};

const Group* GroupOf(int id) {
  for (const Group& group : kGroups) {
    if (group.id == id) return &group;
  }
  return nullptr;
}

const Scheme* SchemeOf(int code) {
  for (const Scheme& scheme : kSchemes) {
    if (scheme.code == code) return &scheme;
  }
  return nullptr;
}

}  // namespace

// Never null: a code outside the table gets the fallback text.
const char* TlsAlertName(int description) {
  for (const CodeText& alert : kAlerts) {
    if (alert.code == description) return alert.text;
  }
  return "UNKOWN_ALERT";
}

int SignatureSchemeFromName(const char* name, int& code) {
  if (name == nullptr) return -1;
  for (const Scheme& scheme : kSchemes) {
    // Unnamed entries must be skipped first, as strcasecmp cannot take null.
    if (scheme.name != nullptr && strcasecmp(scheme.name, name) == 0) {
      code = scheme.code;
      return 0;
    }
  }
  return -1;
}

// Empty both for an unknown code and for a known one without a name, such as 0x0201.
const char* SignatureSchemeName(int code) {
  const Scheme* scheme = SchemeOf(code);
  return scheme != nullptr && scheme->name != nullptr ? scheme->name : "";
}

// Null means an unknown code and an empty string a scheme without a separate hash, so test for
// null before reading the text.
const char* SignatureSchemeHashName(int code) {
  const Scheme* scheme = SchemeOf(code);
  return scheme != nullptr ? scheme->hash : nullptr;
}

int GroupIdFromName(const char* name, int& id) {
  if (name == nullptr) return -1;
  for (const Group& group : kGroups) {
    if (group.accepted && strcasecmp(group.name, name) == 0) {
      id = group.id;
      return 0;
    }
  }
  return -1;
}

// An unknown id is not an error: 999 gives "Unknown group name for id: 999". The result is only
// that of storing the text.
int GroupName(int id, ByteString& out) {
  const Group* group = GroupOf(id);
  return group != nullptr ? out.Assign(group->name) : out.Format("Unknown group name for id: %d", id);
}

// -1 covers both an unknown id and a known group without a size: 25 gives 521, while 29 returns -1
// and leaves bits alone.
int GroupKeyBits(int id, int& bits) {
  const Group* group = GroupOf(id);
  if (group == nullptr || group->bits < 0) return -1;
  bits = group->bits;
  return 0;
}

}  // namespace velquor
