// Small value helpers of the handshake: joined buffers, hello randoms, the
// sizing of secrets, and whether a server name is a host name.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

// out = a || b (|| c); a null buffer counts as empty. 0 or 200.
int ConcatBuffers(const ByteString* a, const ByteString* b, ByteString& out);
int ConcatBuffers(const ByteString* a, const ByteString* b, const ByteString* c, ByteString& out);

// out = length random bytes, none of them taken from the clock. 0 or 200.
int FillTlsRandom(int length, ByteString& out);

// Removes one leading zero byte. 0.
int StripLeadingZeroByte(ByteString& value);
// Brings a big-endian value to length bytes: zero bytes in front of a shorter
// one, leading zero bytes taken off a longer one. 0 or 200.
int FitToLength(ByteString& value, int length);

// False for IP address texts (dotted IPv4, IPv6 without an embedded IPv4
// part, digits alone) and for an empty name; true otherwise.
bool LooksLikeHostName(const char* serverName);

}  // namespace velquor
