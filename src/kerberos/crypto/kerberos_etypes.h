// Kerberos encryption type numbers and the key length of each type a keytab
// or a KDC may name (RFC 3961, 3962, 4757, 6803 and 8009).
#pragma once

namespace velquor {

// The encryption types the library encrypts with.
enum KerberosEtype : int {
  kEtypeDesCbcMd5 = 3,
  kEtypeAes128Sha1 = 17,
  kEtypeAes256Sha1 = 18,
  kEtypeAes128Sha256 = 19,
  kEtypeAes256Sha384 = 20,
  kEtypeRc4Hmac = 23,
};

// The key length in bytes of the encryption type; 0 for a type not known here.
constexpr int KerberosKeyLength(int etype) {
  switch (etype) {
    case 1:   // des-cbc-crc
    case 2:   // des-cbc-md4
    case kEtypeDesCbcMd5:
      return 8;
    case 16:  // des3-cbc-sha1
      return 24;
    case kEtypeAes128Sha1:
    case kEtypeAes128Sha256:
    case kEtypeRc4Hmac:
    case 24:  // rc4-hmac-exp
    case 25:  // camellia128-cts-cmac
      return 16;
    case kEtypeAes256Sha1:
    case kEtypeAes256Sha384:
    case 26:  // camellia256-cts-cmac
      return 32;
    default:
      return 0;
  }
}

}  // namespace velquor
