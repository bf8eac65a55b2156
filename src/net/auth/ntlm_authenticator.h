// NtlmAuthenticator: the library's NTLM client. Without a peer token it
// builds the negotiate message; with the server's challenge it builds the
// authenticate message with NTLMv2 responses, or with the NTLM2 session
// response or NTLMv1 responses when NTLMv2 is switched off. It also writes a
// readable trace of each exchange (NTLM messages and the GSS-API tokens a
// Negotiate server may answer with). Tokens in and out are raw bytes; the
// socket level Base64-encodes them.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/auth/ntlm_message_buffer.h"

namespace velquor {

namespace ntlm_flags {
constexpr uint32_t kUnicode = 0x00000001;
constexpr uint32_t kOem = 0x00000002;
constexpr uint32_t kRequestTarget = 0x00000004;
constexpr uint32_t kNtlm = 0x00000200;
constexpr uint32_t kOemDomainSupplied = 0x00001000;
constexpr uint32_t kAlwaysSign = 0x00008000;
constexpr uint32_t kLocalCall = 0x00004000;  // the challenge's reserved field holds a local context
constexpr uint32_t kExtendedSessionSecurity = 0x00080000;
constexpr uint32_t kTargetInfo = 0x00800000;
constexpr uint32_t kVersion = 0x02000000;
constexpr uint32_t k128 = 0x20000000;
constexpr uint32_t k56 = 0x80000000;
// What every negotiate message offers and the authenticator keeps.
constexpr uint32_t kNegotiate = 0xA2088207;
}  // namespace ntlm_flags

// Refusals of a challenge message.
constexpr int kNtlmChallengeRefused = -1;

class NtlmAuthenticator {
 public:
  NtlmAuthenticator() = default;
  virtual ~NtlmAuthenticator();
  NtlmAuthenticator(const NtlmAuthenticator&) = delete;
  NtlmAuthenticator& operator=(const NtlmAuthenticator&) = delete;

  // Stores the password and splits the user name at its first backslash into
  // Domain and User (no backslash: empty Domain). The scheme is informative.
  // Returns 0 (200 when memory runs out).
  int SetCredentials(const char* scheme, const char* user, const char* password);
  // An empty input begins an exchange with the negotiate message; a challenge
  // message is answered with the authenticate message. On success out holds
  // the raw message and the result is 0; on failure out is unchanged, the
  // code is returned and ErrorText holds its text.
  int GetToken(ByteString& out, const char* scheme, const char* server, const ByteString& input);

  // ---- Message building and reading (the byte layouts) --------------------
  int BuildNegotiateMessage(NtlmMessageBuffer& message);
  // Checks the challenge, keeps its server challenge and target information
  // and adjusts Flags. 0, -1 with ErrorText for a refusal (target information
  // that does not lie within the message among them), or the buffer's code.
  int ReadChallengeMessage(const ByteString& token);
  // The authenticate message answering the challenge read last, with a
  // client challenge and timestamp of the caller's choosing.
  int BuildAuthenticateMessage(NtlmMessageBuffer& message, const uint8_t clientChallenge[8], uint64_t timestamp);
  static int WriteSecurityBuffer(NtlmMessageBuffer& buffer, const void* data, int length, int position);
  static int WriteVersion(NtlmMessageBuffer& buffer);

  // ---- Trace ------------------------------------------------------------------
  // Appends a readable description of a token. 0, 200, or the DER reader's
  // code for a GSS-API token that cannot be read.
  int DumpToken(const ByteString& token, ByteString& out) const;
  int DumpNegotiateMessage(NtlmMessageBuffer& message, ByteString& out) const;
  int DumpChallengeMessage(NtlmMessageBuffer& message, ByteString& out) const;
  int DumpAuthenticateMessage(NtlmMessageBuffer& message, ByteString& out) const;
  static int DumpField(const char* label, const NtlmMessageBuffer& message, int32_t offset, int length,
                       int maxLength, bool unicode, ByteString& out, bool hex);
  static int DumpVersion(NtlmMessageBuffer& message, ByteString& out);
  int DumpGssToken(const ByteString& token, ByteString& out) const;
  static int DumpKerberosMessage(const ByteString& element, ByteString& out, const char* prefix);

  // ---- Fields -------------------------------------------------------------------
  ByteString User;
  ByteString Domain;
  WipingStringBuffer Password;
  uint32_t Flags = 0;
  static constexpr bool kDefaultUseNtlmV2 = true;
  bool UseNtlmV2 = kDefaultUseNtlmV2;
  ByteString ErrorText;
  ByteString Trace;
  // Responses, session keys and the raw bytes of tokens that carry them can
  // be cracked offline: the trace shows them only when the owner's log level
  // asks for debugging detail.
  bool TraceSecrets = false;

 private:
  int SetChallengeError(const char* text);
  int ComputeResponses(const uint8_t clientChallenge[8], uint64_t timestamp, ByteString& lm, ByteString& nt);
  int AppendRawData(const ByteString& token, bool secret, ByteString& out) const;

  uint8_t serverChallenge_[8] = {};
  // AV pairs of the challenge before its terminator, as received.
  ByteString targetInfoPairs_;
};

}  // namespace velquor
