// Tokens from a peer in an NTLM or Negotiate exchange: the challenge reader
// (and the authenticate message built from what it kept) and the trace of
// any token, NTLM, SPNEGO or Kerberos. Every read must stay in the token; a
// challenge whose target information lies outside it is refused. The user
// name is taken from the token's last bytes, so that NTLMv2 upper-cases
// every kind of text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/auth/ntlm_authenticator.h"

namespace {
uint32_t Le(const uint8_t* data, size_t size, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width && at + i < size; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 65536) return 0;
  ByteString token;
  token.Assign(data, static_cast<int>(size));
  const size_t tail = size < 16 ? size : 16;
  const std::string user = "EXAMPLE\\" + std::string(reinterpret_cast<const char*>(data + size - tail), tail);
  NtlmAuthenticator a;
  a.SetCredentials("NTLM", user.c_str(), "pw");
  a.UseNtlmV2 = size % 2 == 0;
  NtlmMessageBuffer negotiate;
  if (size % 3 == 0) a.BuildNegotiateMessage(negotiate);
  if (a.ReadChallengeMessage(token) == 0) {
    const uint32_t infoLength = Le(data, size, 40, 2), infoOffset = Le(data, size, 44, 4);
    if ((Le(data, size, 20, 4) & 0x00800000) != 0 && infoLength > 0 &&
        static_cast<uint64_t>(infoOffset) + infoLength > size)
      abort();
    NtlmMessageBuffer message;
    const uint8_t clientChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    a.BuildAuthenticateMessage(message, clientChallenge, 0);
    ByteString trace;
    a.DumpToken(message, trace);
  }
  ByteString trace;
  a.TraceSecrets = size % 5 == 0;
  a.DumpToken(token, trace);
  return 0;
}
