// SocketComponentBase: the authentication token operations through which
// engines obtain NTLM tokens and security-context steps as Base64 texts.
#include <strings.h>

#include <cstring>

#include "net/auth/security_context.h"
#include "net/socket_component_base.h"

namespace velquor {

namespace {
// Log levels at which a trace may show responses and raw secret tokens.
constexpr int kDebugLogLevel = 3;

// An empty text skips the decoder and gives kOk with no bytes; MakeNtlmToken relies on this, since
// an empty challenge asks for the first token.
int DecodeBase64Text(const char* text, ByteString& out) {
  if (out.Assign(text) != kOk) return kOutOfMemory;
  return out.IsEmpty() ? kOk : out.DecodeBase64(0, 0, 0);
}

int AppendBase64(ByteString& out, const ByteString& bytes) {
  return out.AppendBase64(bytes.Data(), bytes.Length(), 0, 0, 0) != kOk ? kOutOfMemory : kOk;
}
}  // namespace

int SocketComponentBase::BuildNtlmToken(ByteString& out, const char* scheme, const char* server,
                                        const char* challenge) {
  // Emptied before the challenge is read, so challenge must not point into out. After a failure
  // out stays empty, whereas MakeNtlmToken alone would have kept its content.
  out.Clear();
  return MakeNtlmToken(out, scheme, server, challenge);
}

int SocketComponentBase::SetNtlmCredentials(const char* scheme, const char* user, const char* password) {
  NtlmAuthenticator* ntlm = Ntlm();
  const int rc = ntlm != nullptr ? ntlm->SetCredentials(scheme, user, password) : kOutOfMemory;
  return rc == kOk ? kOk : SetFailureText(rc);
}

int SocketComponentBase::MakeNtlmToken(ByteString& out, const char* scheme, const char* server,
                                       const char* challenge) {
  NtlmAuthenticator* ntlm = Ntlm();
  if (ntlm == nullptr) return SetFailureText(kOutOfMemory);
  // Set again for each token, so a changed LogLevel takes effect with the next one; level 3 itself
  // already turns the secrets on.
  ntlm->TraceSecrets = LogLevel >= kDebugLogLevel;
  ByteString input;
  int rc = DecodeBase64Text(challenge, input);
  if (rc != kOk) return rc;
  ByteString token;
  // Case does not matter, so "KERBEROS" matches too. A null scheme goes to the NTLM client with
  // the others.
  if (scheme != nullptr && strcasecmp(scheme, "Kerberos") == 0) {
    // The KDC exchange ends within the engine's Timeout.
    rc = RunSecurityContextStep(*ntlm, "Kerberos", server != nullptr ? server : "", KerberosSPN.CStr(),
                                input.IsEmpty() ? 0 : 1, input.Bytes(), input.Length(), 0, token, Timeout);
  } else {
    rc = ntlm->GetToken(token, scheme, server, input);
  }
  // The authenticator's text must be stored here: SetFailureText fills in a system text later only
  // when none is set.
  if (rc != kOk) {
    SetLastErrorText(ntlm->ErrorText.CStr());
    return rc;
  }
  return AppendBase64(out, token);
}

bool SocketComponentBase::IsKerberosToken(const char* text) {
  static const uint8_t kOid[9] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02};
  ByteString bytes;
  // A null, empty or undecodable text is simply not a Kerberos token, so the caller gets false and
  // no error code.
  if (text == nullptr || *text == '\0' || DecodeBase64Text(text, bytes) != kOk) return false;
  // The bound keeps all 9 compared bytes inside the buffer: 12 decoded bytes allow i = 1 to 3, and
  // 9 or fewer never match.
  for (int i = 1; i + 9 <= bytes.Length(); ++i)
    if (std::memcmp(bytes.Data() + i, kOid, 9) == 0) return true;
  return false;
}

int SocketComponentBase::UnwrapSecurityToken(ByteString& out, const char* token, int flags, int& outFlags) {
  outFlags = 0;
  NtlmAuthenticator* ntlm = Ntlm();
  if (ntlm == nullptr) return SetFailureText(kOutOfMemory);
  ByteString input;
  int rc = DecodeBase64Text(token, input);
  ByteString result;
  // A failed decode skips the context step and leaves through the same error block below.
  if (rc == kOk) rc = RunSecurityContextStep(*ntlm, "GSSAPI", "", "", 0, input.Bytes(), input.Length(), flags, result);
  if (rc != kOk) {
    SetLastErrorText(ntlm->ErrorText.CStr());
    return rc;
  }
  // Cleared only after the step succeeded, so a failed decode or step leaves the former content of
  // out.
  out.Clear();
  return AppendBase64(out, result);
}

int SocketComponentBase::WrapSecurityToken(ByteString& out, const void* data, int length, int flags, int step) {
  NtlmAuthenticator* ntlm = Ntlm();
  if (ntlm == nullptr) return SetFailureText(kOutOfMemory);
  ByteString result;
  // The data goes in as raw bytes, unlike the Base64 token of UnwrapSecurityToken, and a negative
  // length counts as 0.
  const int rc = RunSecurityContextStep(*ntlm, "GSSAPI", "", "", step, static_cast<const uint8_t*>(data),
                                        length < 0 ? 0 : length, flags, result);
  if (rc != kOk) {
    SetLastErrorText(ntlm->ErrorText.CStr());
    return rc;
  }
  out.Clear();
  return AppendBase64(out, result);
}

int SocketComponentBase::MakeSaslGssapiToken(ByteString& out, const char* challenge, const char* authorizationId) {
  ByteString local;
  int outFlags = 0;
  int rc = UnwrapSecurityToken(local, challenge, 0, outFlags);
  if (rc != kOk) return rc;
  ByteString answer;
  static const char kNoLayer[4] = {1, 0, 0, 0};
  // The id follows the four layer bytes directly: "bob" makes an answer of 7 bytes.
  if (answer.AppendBytes(kNoLayer, 4) != kOk || answer.AppendText(authorizationId) != kOk) return kOutOfMemory;
  ByteString wrapped;
  rc = WrapSecurityToken(wrapped, answer.Data(), answer.Length(), 0, 1);
  if (rc != kOk) return rc;
  // The wrapped text is already Base64, so it is copied as it is and replaces what out held.
  return out.CopyFrom(wrapped) != kOk ? kOutOfMemory : kOk;
}

}  // namespace velquor
