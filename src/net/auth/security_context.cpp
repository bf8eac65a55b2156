// The security-context step: the registered token provider, or the refusal.
#include "net/auth/security_context.h"

#include "net/auth/ntlm_authenticator.h"

namespace velquor {

namespace {
SecurityTokenProvider* g_provider = nullptr;
}  // namespace

void RegisterSecurityTokenProvider(SecurityTokenProvider* provider) { g_provider = provider; }

SecurityTokenProvider* RegisteredSecurityTokenProvider() { return g_provider; }

int UnsupportedSecurityContext::Step(NtlmAuthenticator& authenticator, int /*step*/, const uint8_t* /*token*/,
                                     int /*tokenLength*/, int /*flags*/, ByteString& /*out*/) {
  authenticator.ErrorText.Assign(kSecurityNotAvailableText);
  return kSecurityNotAvailable;
}

int RunSecurityContextStep(NtlmAuthenticator& authenticator, const char* scheme, const char* server, const char* spn,
                           int step, const uint8_t* token, int tokenLength, int flags, ByteString& out,
                           int32_t timeoutMillis) {
  SecurityTokenProvider* provider = g_provider;
  if (provider == nullptr) return UnsupportedSecurityContext::Step(authenticator, step, token, tokenLength, flags, out);
  SecurityTokenRequest request;
  request.scheme = scheme;
  request.server = server;
  request.spn = spn;
  request.user = authenticator.User.CStr();
  request.domain = authenticator.Domain.CStr();
  request.password = authenticator.Password.CStr();
  request.step = step;
  request.token = token;
  request.tokenLength = tokenLength;
  request.flags = flags;
  request.timeoutMillis = timeoutMillis;
  ByteString result;
  ByteString errorText;
  const int rc = provider->Step(request, result, errorText);
  if (rc != kOk) {
    authenticator.ErrorText.Assign(errorText.CStr());
    return rc;
  }
  return out.CopyFrom(result) != kOk ? kOutOfMemory : kOk;
}

}  // namespace velquor
