// Display texts of cipher-suite codes: the name and the code of every known
// SSL 2.0, SSL 3.0, TLS and vendor suite, implemented or not.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

// out = "NAME (0xcode)", four lower-case hex digits for 16-bit codes and six
// for SSL 2.0 codes; "Unknown (0x...)" for a code without a name. 0 or 200.
int CipherSuiteDisplayName(uint32_t code, ByteString& out);

// The suite name of a known code, null for any other code.
const char* CipherSuiteKnownName(uint32_t code);

// out = "Cipher Suites:\r\n    " and the display names of the decimal codes,
// separated by ";\r\n    ". 0 or 200.
int FormatCipherSuiteList(const PackedStringList& codes, ByteString& out);

}  // namespace velquor
