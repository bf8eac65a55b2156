// The keyed parts of a PuTTY key file that its reader and writer share: the
// cipher key, IV and MAC key derived from the password (SHA-1 chains in
// version 2, Argon2 in version 3), the AES-256-CBC step and the MAC over the
// key type, encryption, comment and both blobs.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

struct PuttyKeyMaterial {
  // Argon2 parameters of a version 3 file (ignored for version 2).
  int32_t argon2Type = 2;
  int32_t memoryKiB = 0;
  int32_t passes = 0;
  int32_t lanes = 0;
  ByteString salt;

  WipingStringBuffer cipherKey;  // 32 bytes when encrypted
  WipingStringBuffer iv;         // 16 bytes when encrypted
  WipingStringBuffer macKey;

  // Fills cipherKey, iv and macKey for the version and encryption. 0 or the
  // building block's code.
  int Derive(int version, bool encrypted, const char* password);
  // blob := its AES-256-CBC decryption or encryption (no padding). 0 or the
  // cipher's code (2003 for a length that is no multiple of 16).
  int Decrypt(ByteString& blob) const;
  int Encrypt(ByteString& blob) const;
};

struct PuttyMacInput {
  ByteString typeName;
  ByteString encryption;
  ByteString comment;
  ByteString publicBlob;
  WipingStringBuffer privateBlob;  // plain, padding included

  // out := the lowercase hexadecimal HMAC (SHA-1 for version 2, SHA-256 for
  // version 3) of the five fields as SSH strings. 0 or the HMAC's code.
  int Compute(int version, const ByteString& macKey, ByteString& out) const;
};

}  // namespace velquor
