// Algorithm names and object identifiers: signature and hash OIDs to the
// crypto provider's hash names, and user-facing hash and cipher names to OIDs.

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

struct OidName {
  const char* oid;
  const char* name;
};

constexpr OidName kHashNames[] = {
    {"1.3.14.3.2.26", "SHA1"},
    {"1.3.14.3.2.29", "SHA1"},
    {"1.2.840.113549.1.1.2", "MD2"},
    {"1.2.840.113549.1.1.3", "MD4"},
    {"1.2.840.113549.1.1.4", "MD5"},
    {"1.2.840.113549.1.1.5", "SHA1"},
    {"1.2.840.113549.1.1.11", "SHA256"},
    {"1.2.840.113549.1.1.12", "SHA384"},
    {"1.2.840.113549.1.1.13", "SHA512"},
    {"1.2.840.113549.1.1.14", "SHA224"},
    {"1.2.840.113549.2.5", "MD5"},
    {"1.2.840.10040.4.3", "SHA1"},
    // dsa-with-sha224 and dsa-with-sha256 (RFC 5758), so that a DSA
    // signature is checked with the hash its OID names.
    {"2.16.840.1.101.3.4.3.1", "SHA224"},
    {"2.16.840.1.101.3.4.3.2", "SHA256"},
    {"1.2.840.10045.4.1", "SHA1"},
    {"1.2.840.10045.4.3.1", "SHA224"},
    {"1.2.840.10045.4.3.2", "SHA256"},
    {"1.2.840.10045.4.3.3", "SHA384"},
    {"1.2.840.10045.4.3.4", "SHA512"},
    {"2.16.840.1.101.3.4.2.4", "SHA224"},
    {"2.16.840.1.101.3.4.2.1", "SHA256"},
    {"2.16.840.1.101.3.4.2.2", "SHA384"},
    {"2.16.840.1.101.3.4.2.3", "SHA512"},
};

constexpr OidName kAlgorithmOids[] = {
    {"1.2.840.113549.2.5", "md5"},
    {"1.3.14.3.2.26", "sha1"},
    {"1.3.14.3.2.26", "sha-1"},
    {"2.16.840.1.101.3.4.2.1", "sha256"},
    {"2.16.840.1.101.3.4.2.1", "sha-256"},
    {"2.16.840.1.101.3.4.2.2", "sha384"},
    {"2.16.840.1.101.3.4.2.2", "sha-384"},
    {"2.16.840.1.101.3.4.2.3", "sha512"},
    {"2.16.840.1.101.3.4.2.3", "sha-512"},
    {"2.16.840.1.101.3.4.2.4", "sha224"},
    {"2.16.840.1.101.3.4.2.4", "sha-224"},
    {"1.2.840.113549.3.2", "rc2"},
    {"1.2.840.113549.3.2", "rc2cbc40"},
    {"1.2.840.113549.3.2", "rc2cbc64"},
    {"1.2.840.113549.3.2", "rc2cbc128"},
    {"1.2.840.113549.2.2", "md2"},
    {"1.2.840.113549.1.1.2", "md2rsa"},
    {"1.2.840.113549.1.1.3", "md4rsa"},
    {"1.2.840.113549.1.1.4", "md5rsa"},
    {"1.2.840.113549.1.1.5", "sha1rsa"},
    {"1.2.840.113549.3.2", "rc2cbc"},
    {"1.2.840.113549.3.4", "rc4"},
    {"1.3.14.3.2.7", "des"},
    {"1.2.840.113549.3.7", "3des"},
    {"1.3.14.3.2.7", "descbc"},
    {"1.2.840.113549.3.7", "3descbc"},  // DES-EDE3-CBC, not single DES
    {"1.2.840.113549.3.7", "des_ede3_cbc"},
    {"2.16.840.1.101.3.4.1.2", "aes"},
    {"2.16.840.1.101.3.4.1.2", "aescbc128"},
    {"2.16.840.1.101.3.4.1.22", "aescbc192"},
    {"2.16.840.1.101.3.4.1.42", "aescbc256"},
    {"2.16.840.1.101.3.4.1.6", "aesgcm"},
    {"2.16.840.1.101.3.4.1.6", "aesgcm128"},
    {"2.16.840.1.101.3.4.1.26", "aesgcm192"},
    {"2.16.840.1.101.3.4.1.46", "aesgcm256"},
};

}  // namespace

const char* X509Codec::HashNameFromOid(const char* oid) {
  if (oid == nullptr || *oid == '\0') return "";
  for (const OidName& row : kHashNames) {
    if (std::strcmp(oid, row.oid) == 0) return row.name;
  }
  return oid;
}

const char* X509Codec::AlgorithmOidFromName(const char* name) {
  if (name == nullptr || *name == '\0') return "";
  for (const OidName& row : kAlgorithmOids) {
    if (CompareNoCase(name, row.name) == 0) return row.oid;
  }
  return name;
}

}  // namespace velquor
