// The record MACs of SSL 3.0 and TLS 1.0 to 1.2, over a keyed suite
// selection, and the constant-time comparison of a received MAC.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "tls/suites/cipher_suite.h"

namespace velquor {

// TLS: out = HMAC(MAC key, seq_num(8) || type(1) || version(2) || length(2)
// || fragment[offset, offset + length)), integers big-endian; version is the
// record version of the current connection state. 0 or the HMAC's code.
int ComputeTlsRecordMac(TlsSuiteSelection& selection, int version, const uint8_t* fragment, int offset, int length,
                        uint64_t sequenceNumber, int contentType, ByteString& out);
// SSL 3.0: out = H(secret || pad2 || H(secret || pad1 || seq_num(8) ||
// type(1) || length(2) || fragment)), H the suite's hash. 0, 2001 for a MAC
// algorithm without a hash name, or the hash's code.
int ComputeSsl3RecordMac(TlsSuiteSelection& selection, const uint8_t* fragment, int offset, int length,
                         uint64_t sequenceNumber, int contentType, ByteString& out);
// The TLS MAC from version 0x0301 on, the SSL 3.0 MAC below it.
int ComputeRecordMac(TlsSuiteSelection& selection, int version, const uint8_t* fragment, int offset, int length,
                     uint64_t sequenceNumber, int contentType, ByteString& out);
// One-shot digest by hash name ("SHA1", "MD5", "SHA256", ...). 0 or the
// provider's code (2001 for an unknown name).
int HashByName(const char* hashName, const ByteString& data, ByteString& out);

// True when the received MAC has the expected length and bytes; the time
// taken depends on the lengths only.
bool RecordMacMatches(const ByteString& expected, const uint8_t* received, int receivedLength);

}  // namespace velquor
