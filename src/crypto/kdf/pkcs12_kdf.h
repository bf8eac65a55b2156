// Pkcs12KeyDerivation: the password-based derivation of RFC 7292, appendix
// B.2, for the keys, IVs and MAC keys of PKCS#12 containers. Fill the hash
// name, password and salt, then derive any of the three.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class Pkcs12KeyDerivation {
 public:
  ByteString HashName;          // any name CryptoProvider::HashIdFromName accepts; "MD5" at first
  WipingStringBuffer Password;  // UTF-8 (or any bytes)
  ByteString Salt;
  int32_t LastError = 0;        // the code of the last derivation
  int32_t BlockSize = 64;       // v of the last derivation: the hash's block size
  // Nonzero: an empty password is the two-byte terminator alone (the form
  // some writers use for ""), not the empty string.
  int32_t TerminateEmptyPassword = 0;

  Pkcs12KeyDerivation();

  // `length` bytes into out (replaced) for diversifier 1 (key), 2 (IV) or 3
  // (MAC key). 0; 9998 for a hash name no digest has; 435 for a negative
  // length; 200; or a digest code.
  int DeriveKey(int iterations, int length, ByteString& out) { return DeriveWithId(1, iterations, length, out); }
  int DeriveIv(int iterations, int length, ByteString& out) { return DeriveWithId(2, iterations, length, out); }
  int DeriveMacKey(int iterations, int length, ByteString& out) { return DeriveWithId(3, iterations, length, out); }
  // The computation over a diversifier block D of v bytes.
  int Derive(int iterations, const ByteString& d, int length, ByteString& out);
  // The password as the BMPString of RFC 7292 B.1: UTF-8 decoded to UTF-16
  // big-endian with a two-byte zero terminator; a password that is not UTF-8
  // takes each byte as one character; empty stays empty unless
  // TerminateEmptyPassword is set.
  int PreparePassword(ByteString& out) const;

 private:
  int DeriveWithId(int id, int iterations, int length, ByteString& out);
};

}  // namespace velquor
