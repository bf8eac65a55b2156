// HKDF-Expand (RFC 5869, section 2.3) over the HMACs of the crypto provider.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// out = the first `length` bytes of T(1) T(2) ..., T(i) = HMAC(prk, T(i-1) ||
// info || i), with the HMAC of provider id hmacId (45-51). Returns 0; 2001
// for an unknown HMAC id; 435 for a negative length or one above 255 digest
// lengths (the counter byte would wrap); 200. On a failure out is emptied.
int HkdfExpand(int hmacId, const ByteString& prk, const uint8_t* info, int infoLength, int length, ByteString& out);

}  // namespace velquor
