// The NTLM computations: hashes of the password, the DESL construction and
// the NTLMv2, NTLM2 session and NTLMv1 responses. Pure functions over their
// inputs (client challenge and timestamp included), so that the responses
// can be checked against other implementations.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {
namespace ntlm {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 116444736000000000ULL;

// The UTF-16LE form of a text: UTF-8 is decoded, other bytes are taken as
// ISO-8859-1. upper upper-cases every code unit as Windows does
// (Utf16UpperUnit: "ß" stays, surrogates stay).
int ToUtf16Le(const ByteString& text, bool upper, ByteString& out);
// MD4 of the UTF-16LE password. 0 or the provider's code.
int NtHash(const ByteString& password, uint8_t out[16]);
// The LM hash: the password's bytes with a-z capital, cut or padded to 14.
// 0 or the provider's code (as for Desl). Only for legacy peers: Windows
// upper-cases a password in its OEM code page first, which this does not
// do, so the LM hash of a password with bytes above 0x7F is not the one
// those peers compute (NTLMv2 and the NT hash have no such limit).
int LmHash(const ByteString& password, uint8_t out[16]);
// HMAC-MD5 keyed with the NT hash over the capital user and the domain.
int NtlmV2Hash(const uint8_t ntHash[16], const ByteString& user, const ByteString& domain, uint8_t out[16]);
// The 8 DES key bytes (odd parity) spread from 7 key bytes.
void DesKeyFrom7(const uint8_t in[7], uint8_t out[8]);
// DESL: three DES encryptions of data under the key padded to 21 bytes.
int Desl(const uint8_t key[16], const uint8_t data[8], uint8_t out[24]);
// Eight random bytes, each in 1 to 255.
void MakeClientChallenge(uint8_t out[8]);
// seconds since 1970 in 100-nanosecond units since 1601.
inline uint64_t Timestamp(int64_t seconds) {
  return static_cast<uint64_t>(seconds) * 10000000ULL + kEpochDifference;
}

// The NTLMv2 blob over the AV pairs (without their terminator).
int BuildBlob(uint64_t timestamp, const uint8_t clientChallenge[8], const ByteString& avPairs, ByteString& out);
// HMAC-MD5 keyed with the NTLMv2 hash over the server challenge and data,
// followed by data (the LMv2 response with the client challenge as data, the
// NTLMv2 response with the blob). 0 or the provider's code.
int V2Proof(const uint8_t v2Hash[16], const uint8_t serverChallenge[8], const ByteString& data, ByteString& out);
// NT response of the NTLM2 session response (LM: client challenge + 16 zeros).
int Ntlm2SessionResponse(const uint8_t ntHash[16], const uint8_t serverChallenge[8],
                         const uint8_t clientChallenge[8], uint8_t out[24]);

}  // namespace ntlm
}  // namespace velquor
