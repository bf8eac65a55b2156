// The Kerberos security-context provider of the socket level.
#include "kerberos/kerberos_token_provider.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/io/file_handle.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr char kFilePrefix[] = "FILE:";

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Puts the request and the settings into the client. 0 or a code.
int Prepare(KerberosClient& client, const KerberosTokenProvider& p, const SecurityTokenRequest& r) {
  if (client.Reset() != 1) return kOutOfMemory;
  if (r.timeoutMillis >= 0) {
    client.KeepTimeout(r.timeoutMillis);
  } else {
    client.SetTimeout(p.Timeout, false);
  }
  client.UseTcp = p.UseTcp;
  int rc = p.Krb5ConfigPath.IsEmpty() ? client.LoadSystemKrb5Config() : client.Krb5Config.Parse(p.Krb5ConfigPath.CStr());
  if (rc != kOk) return client.SetError(rc, client.Krb5Config.lastErrorText.CStr());
  // A user without a realm takes the domain as its realm.
  ByteString user;
  user.Assign(r.user);
  if (user.IndexOf("@") < 0 && r.domain[0] != '\0') {
    user.AppendChar('@');
    user.AppendText(r.domain);
  }
  if ((rc = client.SetUser(user.CStr())) != kOk || (rc = client.SetPassword(r.password)) != kOk) return rc;
  ByteString spn;
  if (r.spn[0] != '\0') {
    spn.Assign(r.spn);
  } else if (std::strchr(r.server, '/') != nullptr) {
    // The engine named the service principal itself ("XMPP/host").
    spn.Assign(r.server);
  } else {
    spn.Assign("HTTP/");
    spn.AppendText(r.server);
  }
  if ((rc = client.SetSpn(spn.CStr())) != kOk) return rc;
  if (!p.Kdc.IsEmpty()) {
    ByteString host;
    host.CopyFrom(p.Kdc);
    const int colon = host.IndexOf(":");
    if (colon >= 0) {
      if ((rc = client.SetRemotePort(static_cast<int32_t>(std::strtol(host.CStr() + colon + 1, nullptr, 10)))) != kOk) {
        return rc;
      }
      host.Substring(0, colon);
    }
    if ((rc = client.SetRemoteHost(host.CStr())) != kOk) return rc;
  }
  if (r.password[0] == '\0') {
    const char* cache = !p.CredentialsCacheFile.IsEmpty() ? p.CredentialsCacheFile.CStr() : Environment("KRB5CCNAME");
    if (std::strncmp(cache, kFilePrefix, sizeof kFilePrefix - 1) == 0) cache += sizeof kFilePrefix - 1;
    if ((rc = client.CredentialsCacheFile.Assign(cache)) != kOk) return rc;
  }
  return kOk;
}

}  // namespace

int KerberosTokenProvider::PrepareClient(KerberosClient& client, const SecurityTokenRequest& request) const {
  return Prepare(client, *this, request);
}

int KerberosTokenProvider::Step(const SecurityTokenRequest& request, ByteString& out, ByteString& errorText) {
  const bool kerberos = strcasecmp(request.scheme, "Kerberos") == 0 || strcasecmp(request.scheme, "Negotiate") == 0;
  if (!kerberos || request.step != 0 || request.tokenLength > 0) {
    errorText.Assign(kSecurityNotAvailableText);
    return kSecurityNotAvailable;
  }
  std::unique_ptr<KerberosClient> client(new (std::nothrow) KerberosClient());
  if (client == nullptr) return errorText.Assign("Out of memory."), kOutOfMemory;
  int rc = Prepare(*client, *this, request);
  if (rc == kOk) rc = client->Authenticate();
  const char* token = nullptr;
  int length = 0;
  if (rc == kOk) rc = client->GetToken(token, length);
  if (rc == kOk) rc = out.Assign(token, length);
  if (rc != kOk) errorText.Assign(rc == kOutOfMemory ? "Out of memory." : client->lastErrorText.CStr());
  return rc;
}

KerberosTokenProvider& ProcessKerberosTokenProvider() {
  static KerberosTokenProvider provider;
  return provider;
}

namespace {

// Registers the process's provider when the library is loaded.
struct ProviderRegistration {
  ProviderRegistration() { RegisterSecurityTokenProvider(&ProcessKerberosTokenProvider()); }
  ~ProviderRegistration() { RegisterSecurityTokenProvider(nullptr); }
};
const ProviderRegistration g_registration;

}  // namespace

}  // namespace velquor
