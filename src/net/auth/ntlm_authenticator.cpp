// NtlmAuthenticator: credentials and the two steps of an exchange.
#include "net/auth/ntlm_authenticator.h"

#include <cstring>
#include <ctime>

#include "net/auth/ntlm_responses.h"

namespace velquor {

NtlmAuthenticator::~NtlmAuthenticator() { std::memset(serverChallenge_, 0, sizeof serverChallenge_); }

int NtlmAuthenticator::SetCredentials(const char* /*scheme*/, const char* user, const char* password) {
  if (Password.Assign(password) != kOk) return kOutOfMemory;
  const char* name = user != nullptr ? user : "";
  const char* slash = std::strchr(name, '\\');
  int rc = kOk;
  if (slash == nullptr) {
    Domain.Clear();
    rc = User.Assign(name);
  } else {
    rc = Domain.Assign(name, static_cast<int>(slash - name));
    if (rc == kOk) rc = User.Assign(slash + 1);
  }
  return rc != kOk ? kOutOfMemory : kOk;
}

int NtlmAuthenticator::GetToken(ByteString& out, const char* scheme, const char* server, const ByteString& input) {
  if (input.IsEmpty()) Trace.Clear();
  Trace.AppendFormat(
      "Getting authentication token.\r\nParameters:\r\n\tprotocol=\"%s\", user=\"%s\", domain=\"%s\", "
      "password(len)=\"%d\", server=\"%s\", server side=\"%s\"\r\n",
      scheme != nullptr ? scheme : "", User.CStr(), Domain.CStr(), Password.Length(),
      server != nullptr ? server : "", "False");
  NtlmMessageBuffer message;
  int rc = kOk;
  if (!input.IsEmpty()) {
    Trace.AppendText("Input token - ");
    DumpToken(input, Trace);
    Trace.AppendText("Generating authentication data.\r\n");
    rc = ReadChallengeMessage(input);
    if (rc == kOk) {
      uint8_t clientChallenge[8];
      ntlm::MakeClientChallenge(clientChallenge);
      rc = BuildAuthenticateMessage(message, clientChallenge, ntlm::Timestamp(std::time(nullptr)));
    }
  } else {
    Trace.AppendText("Generating negotiate data.\r\n");
    rc = BuildNegotiateMessage(message);
    if (rc != kOk) ErrorText.Assign(message.ErrorText());
  }
  if (rc != kOk) return rc;
  if (!message.IsEmpty()) {
    Trace.AppendText("Generated token - ");
    DumpToken(message, Trace);
  }
  if (out.Assign(message.Data(), message.Length()) != kOk) return kOutOfMemory;
  Trace.AppendText("Finished getting authentication token.\r\n");
  return kOk;
}

}  // namespace velquor
