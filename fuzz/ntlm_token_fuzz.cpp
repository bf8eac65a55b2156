// Tokens from a peer in an NTLM or Negotiate exchange: the challenge reader
// (and the authenticate message built from what it kept) and the trace of
// any token, NTLM, SPNEGO or Kerberos. Every read must stay in the token.
#include <cstddef>
#include <cstdint>

#include "net/auth/ntlm_authenticator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 65536) return 0;
  ByteString token;
  token.Assign(data, static_cast<int>(size));
  NtlmAuthenticator a;
  a.SetCredentials("NTLM", "EXAMPLE\\alice", "pw");
  a.UseNtlmV2 = size % 2 == 0;
  NtlmMessageBuffer negotiate;
  if (size % 3 == 0) a.BuildNegotiateMessage(negotiate);
  if (a.ReadChallengeMessage(token) == 0) {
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
