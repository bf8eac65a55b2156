// The settings of a TCP connection: the configuration names it answers, its
// TLS settings with their checks and reset values, the certificate setters,
// the provider choice and the hand-over of everything to the TLS engine.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "net/tcp_client_socket.h"
#include "platform/security/platform_tls.h"

namespace velquor {
namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
const char* OneZero(bool b) { return b ? "1" : "0"; }

constexpr const char* kPlatformLibraryUnavailable =
    "The platform security library is unavailable in this version.  Please refer to the documentation for further "
    "details.";

// Flags answered "True"/"False" (or "1"/"0") and set from a bool value.
struct FlagRow {
  const char* name;
  bool TcpClientSocket::*field;
  bool oneZero;
};
constexpr FlagRow kFlags[] = {
    {"FirewallAutoDetect", nullptr, false},  // read and ignored
    {"GracefullyShutDownSSL", &TcpClientSocket::GracefullyShutDownSSL, false},
    {"BindIPv6Address", &TcpClientSocket::BindIPv6Address, false},
    {"LogSSLPackets", &TcpClientSocket::LogSSLPackets, true},
    {"IgnoreUnsupportedTLSVersions", &TcpClientSocket::IgnoreUnsupportedTLSVersions, false},
    {"SSLUseExtendedMasterSecret", &TcpClientSocket::SSLUseExtendedMasterSecret, false},
};

// Texts stored as given and answered as they are: of the connection, and
// of its TLS lists.
template <class Owner, class Text>
struct TextRow {
  const char* name;
  const char* otherName;
  Text Owner::*field;
};
constexpr TextRow<TcpClientSocket, ShortString> kTexts[] = {
    {"ProxyExceptionsList", nullptr, &TcpClientSocket::ProxyExceptionsList},
    {"SSLEnabledCipherSuites", "SSLAlgorithmList", &TcpClientSocket::SSLEnabledCipherSuites},
};
constexpr TextRow<TcpTlsLists, ByteString> kTlsTexts[] = {
    {"SSLKeyLogFile", nullptr, &TcpTlsLists::SSLKeyLogFile},
    {"CACerts", "SSLCACerts", &TcpTlsLists::CACerts},
    {"CACertFilePaths", "SSLCACertFilePaths", &TcpTlsLists::CACertFilePaths},
    {"SSLExcludedCACerts", nullptr, &TcpTlsLists::SSLExcludedCACerts},
    {"SSLServerCACerts", nullptr, &TcpTlsLists::SSLServerCACerts},
};

// The TLS lists and their checks.
enum class ListCheck { kTls13Signatures, kTls12Signatures, kTls13Groups, kTls12Groups };
struct ListRow {
  const char* name;
  ByteString TcpTlsLists::*field;
  ListCheck check;
};
constexpr ListRow kLists[] = {
    {"TLS13SignatureAlgorithms", &TcpTlsLists::TLS13SignatureAlgorithms, ListCheck::kTls13Signatures},
    {"TLS12SignatureAlgorithms", &TcpTlsLists::TLS12SignatureAlgorithms, ListCheck::kTls12Signatures},
    {"TLS13KeyShareGroups", &TcpTlsLists::TLS13KeyShareGroups, ListCheck::kTls13Groups},
    {"TLS13SupportedGroups", &TcpTlsLists::TLS13SupportedGroups, ListCheck::kTls13Groups},
    {"TLS12SupportedGroups", &TcpTlsLists::TLS12SupportedGroups, ListCheck::kTls12Groups},
};

bool NameIs(const ConfigSetting* setting, const char* name, const char* otherName) {
  return setting->NameIs(name) || (otherName != nullptr && setting->NameIs(otherName));
}

template <int N>
int StoreValue(InlineString<N>& field, const ConfigSetting* setting) {
  return field.Assign(setting->value.Data(), setting->value.Length());
}

// The holder's object, made with its defaults (T::SetDefaults) at the first
// call; null when memory runs out.
template <class T>
T* MadeWithDefaults(OnDemand<T>& holder) {
  if (holder.Exists()) return holder.Get();
  T* made = holder.Make();
  if (made != nullptr && made->SetDefaults() != 0) {
    holder.Release();
    return nullptr;
  }
  return made;
}

}  // namespace

int TcpClientSocket::Config(ConfigSetting* setting, const char*& result) {
  bool handled = false;
  int rc = ConfigureTcpOption(setting, configResult, result, &handled);
  if (!handled) rc = ConfigureConnection(setting, result, &handled);
  return handled ? rc : SocketComponentBase::Config(setting, result);
}

int TcpClientSocket::ConfigureConnection(ConfigSetting* setting, const char*& result, bool* handled) {
  const bool query = setting->isQuery;
  *handled = true;
  if (setting->NameIs("ShareLocalPort")) {
    return query ? ReturnConfigValue(result, TrueFalse(ShareLocalPort)) : SetShareLocalPort(setting->IsTrue());
  }
  if (setting->NameIs("SplitCRLF")) {
    if (query) return ReturnConfigValue(result, TrueFalse(GetSplitCrLf()));
    SetSplitCrLf(setting->IsTrue());
    return 0;
  }
  if (setting->NameIs("MaxLineLength")) {
    if (query) return ReturnConfigValue(result, GetMaxLineLength());
    return SetMaxLineLength(static_cast<uint32_t>(setting->GetIntValue()));
  }
  if (setting->NameIs("LocalHost")) {
    return query ? ReturnConfigValue(result, GetLocalHost()) : SetLocalHost(setting->value.CStr());
  }
  if (setting->NameIs("LocalPort")) {
    return query ? ReturnConfigValue(result, GetLocalPort()) : SetLocalPort(setting->GetIntValue());
  }
  if (setting->NameIs("FirewallHost")) {
    return query ? ReturnConfigValue(result, tunnel.GetFirewallHostAddress())
                 : tunnel.SetFirewallHost(setting->value.CStr());
  }
  if (setting->NameIs("FirewallPort")) {
    if (query) return ReturnConfigValue(result, tunnel.FirewallPort);
    tunnel.FirewallPort = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("FirewallType")) {
    return query ? ReturnConfigValue(result, static_cast<int32_t>(tunnel.FirewallType))
                 : tunnel.SetFirewallType(setting->GetIntValue());
  }
  if (setting->NameIs("FirewallUser")) {
    return query ? ReturnConfigValue(result, tunnel.Read().FirewallUser.CStr())
                 : tunnel.SetFirewallUser(setting->value.CStr());
  }
  if (setting->NameIs("FirewallPassword")) {
    // Answered to the application that set it; no log shows it.
    return query ? ReturnConfigValue(result, tunnel.Read().FirewallPassword.CStr())
                 : tunnel.SetFirewallPassword(setting->value.CStr());
  }
  if (setting->NameIs("FirewallTunnelDigestAuthURI")) {
    return query ? ReturnConfigValue(result, tunnel.Read().DigestAuthUri.CStr())
                 : SetFirewallTunnelDigestAuthUri(setting->value.CStr());
  }
  if (setting->NameIs("FirewallTunnelAuthScheme")) {
    if (query) {
      const int type = tunnel.FirewallType;
      return ReturnConfigValue(result, type == 4 ? 4 : type == 5 ? 5 : type == 6 ? 1 : 3);
    }
    const int32_t scheme = setting->GetIntValue();
    if (scheme == 3) {
      tunnel.FirewallPort = 0;
      tunnel.FirewallType = 0;
      return 0;
    }
    if (scheme != 1 && scheme != 4 && scheme != 5) return SetError(202, "Invalid FirewallTunnelAuthScheme value");
    tunnel.FirewallType = static_cast<uint8_t>(scheme == 1 ? 6 : scheme);
    if (tunnel.FirewallPort == 0) tunnel.FirewallPort = 80;
    return 0;
  }
  if (setting->NameIs("FirewallData")) return query ? ReturnConfigValue(result, "") : 0;
  if (setting->NameIs("InBufferSize")) {
    return query ? ReturnConfigValue(result, GetInBufferSize()) : SetInBufferSize(setting->GetInt64Value());
  }
  if (setting->NameIs("OutBufferSize")) {
    return query ? ReturnConfigValue(result, GetOutBufferSize()) : SetOutBufferSize(setting->GetInt64Value());
  }
  for (const FlagRow& row : kFlags) {
    if (!setting->NameIs(row.name)) continue;
    const bool value = row.field != nullptr && this->*row.field;
    if (query) return ReturnConfigValue(result, row.oneZero ? OneZero(value) : TrueFalse(value));
    if (row.field != nullptr) this->*row.field = setting->IsTrue();
    return 0;
  }
  for (const auto& row : kTexts) {
    if (!NameIs(setting, row.name, row.otherName)) continue;
    return query ? ReturnConfigValue(result, (this->*row.field).CStr()) : StoreValue(this->*row.field, setting);
  }
  for (const auto& row : kTlsTexts) {
    if (!NameIs(setting, row.name, row.otherName)) continue;
    if (query) return ReturnConfigValue(result, (TlsLists().*row.field).CStr());
    TcpTlsLists* lists = EditTlsLists();
    return lists != nullptr ? StoreValue(lists->*row.field, setting) : static_cast<int>(kOutOfMemory);
  }
  for (const ListRow& row : kLists) {
    if (!setting->NameIs(row.name)) continue;
    if (query) return ReturnConfigValue(result, (TlsLists().*row.field).CStr());
    TcpTlsLists* lists = EditTlsLists();
    if (lists == nullptr) return kOutOfMemory;
    ByteString& field = lists->*row.field;
    const char* text = setting->value.CStr();
    switch (row.check) {
      case ListCheck::kTls13Signatures: return TlsCheckTls13SignatureAlgorithms(text, field);
      case ListCheck::kTls13Groups: return TlsCheckSupportedGroups(text, true, field);
      case ListCheck::kTls12Groups: return TlsCheckSupportedGroups(text, false, field);
      case ListCheck::kTls12Signatures: {
        ByteString errorText;
        const int rc = TlsCheckTls12SignatureAlgorithms(text, field, errorText);
        return rc != 0 ? SetError(rc, errorText.CStr()) : 0;
      }
    }
  }
  if (NameIs(setting, "CheckCRL", "SSLCheckCRL")) {
    if (query) return ReturnConfigValue(result, CheckCRL);
    return SetError(202, "The CheckCRL configuration setting is not supported on this operating system.");
  }
  if (NameIs(setting, "CheckOCSP", "SSLCheckOCSP")) {
    if (query) return ReturnConfigValue(result, CheckOCSP);
    return SetError(202, "The CheckOCSP configuration setting is not supported on this operating system.");
  }
  if (setting->NameIs("MaxEarlyDataSize")) {
    if (query) return ReturnConfigValue(result, MaxEarlyDataSize);
    MaxEarlyDataSize = setting->GetIntValue();
    return 0;
  }
  // Read-only: a value goes on down the chain, which does not know the name.
  if (query) {
    if (const int row = FindNegotiatedSetting(setting); row >= 0) return AnswerNegotiatedSetting(row, *this, result);
    if (setting->NameIs("SocketHandle")) return ReturnConfigValue(result, socketHandle);
    if (setting->NameIs("RemoteHostName")) return ReturnConfigValue(result, RemoteHost.CStr());
  }
  *handled = false;
  return 0;
}

int TcpTlsLists::SetDefaults() {
  const TlsListDefaults& lists = TlsDefaultLists();
  int rc = TLS12SupportedGroups.Assign(lists.tls12SupportedGroups);
  if (rc == 0) rc = TLS13SupportedGroups.Assign(lists.tls13SupportedGroups);
  if (rc == 0) rc = TLS13KeyShareGroups.Assign(lists.tls13KeyShareGroups);
  if (rc == 0) rc = TLS13SignatureAlgorithms.Assign(lists.tls13SignatureAlgorithms);
  if (rc == 0) rc = TLS12SignatureAlgorithms.Assign(lists.tls12SignatureAlgorithms);
  if (rc == 0) rc = SSLExcludedCACerts.Assign(lists.excludedCaCerts);
  if (rc == 0) rc = CACertFilePaths.Assign(kDefaultCaCertFilePaths);
  if (rc == 0) rc = SSLKeyLogFile.Clear();
  return rc;
}

const TcpTlsLists& TcpClientSocket::TlsLists() const {
  if (tlsLists_.Exists()) return *tlsLists_;
  static const TcpTlsLists defaults = [] {
    TcpTlsLists d;
    d.SetDefaults();
    return d;
  }();
  return defaults;
}

TcpTlsLists* TcpClientSocket::EditTlsLists() { return MadeWithDefaults(tlsLists_); }

void TcpClientSocket::ResetTlsSettings() {
  // CACerts and SSLServerCACerts outlive a reset; without them the lists
  // go back to the defaults by being dropped.
  if (tlsLists_.Exists()) {
    if (tlsLists_->CACerts.IsEmpty() && tlsLists_->SSLServerCACerts.IsEmpty()) {
      tlsLists_.Release();
    } else {
      tlsLists_->SetDefaults();
    }
  }
  LogSSLPackets = false;
  CheckCRL = 0;
  CheckOCSP = 0;
  SSLUseExtendedMasterSecret = true;
  MaxEarlyDataSize = 0;
  SSLProvider = kSslProviderAutomatic;
  IgnoreUnsupportedTLSVersions = false;
  if (certificates_.Exists()) certificates_->SSLCert.Reset();
}

// ---- Client certificates -------------------------------------------------------

int TcpClientCertificates::SetDefaults() {
  const int length = static_cast<int>(std::strlen(kDefaultCertificateStore));
  int rc = SSLCert.Load(kDefaultCertificateStore, length, "", "", 0, nullptr);
  if (rc == 0) rc = SSLAcceptServerCert.Load(kDefaultCertificateStore, length, "", "", 0, nullptr);
  return rc;
}

TcpClientCertificates* TcpClientSocket::ClientCertificates() { return MadeWithDefaults(certificates_); }

const ByteString& TcpClientSocket::acceptedServerCertificate() const {
  static const ByteString kNone;
  return certificates_.Exists() ? certificates_->acceptedServerCertificate : kNone;
}

void TcpClientSocket::ResetClientCertificates() {
  if (certificates_.Exists()) certificates_->SetDefaults();
}

int TcpClientSocket::CopyClientCertificatesFrom(const TcpClientSocket& other) {
  const TcpClientCertificates* from = other.HeldClientCertificates();
  if (from == nullptr) {
    // other's are those of a fresh connection.
    if (!certificates_.Exists()) return 0;
    certificates_->acceptedServerCertificate.Clear();
    return certificates_->SetDefaults();
  }
  TcpClientCertificates* to = ClientCertificates();
  if (to == nullptr) return kOutOfMemory;
  int rc = to->SSLAcceptServerCert.CopyFrom(from->SSLAcceptServerCert);
  if (rc == kOk) rc = to->acceptedServerCertificate.CopyFrom(from->acceptedServerCertificate);
  if (rc == kOk) rc = to->SSLCert.CopyFrom(from->SSLCert);
  return rc;
}

// ---- Certificates --------------------------------------------------------------

int TcpClientSocket::TakeHandleError(CertificateHandle& handle, int code) {
  if (code == 0) return 0;
  SetLastErrorText(handle.lastErrorText.CStr());
  return code;
}

// An empty subject selects nothing: the certificate chosen before goes (the
// handle would keep it), the store settings stay. 0 or 200.
int TcpClientSocket::DropSelection(CertificateHandle& handle) {
  ByteString store;
  WipingStringBuffer password;
  const int32_t type = handle.storeType;
  if (store.CopyFrom(handle.storeData) != 0 || password.CopyFrom(handle.storePassword) != 0) return kOutOfMemory;
  handle.Reset();
  handle.storeType = type;
  if (handle.storeData.CopyFrom(store) != 0) return kOutOfMemory;
  return handle.SetStorePassword(password.CStr(), password.Length());
}

int TcpClientSocket::SetSslAcceptServerCertEncoded(const char* bytes, int length) {
  ClearLastError();
  // Empty bytes (or a leading NUL) change nothing: the certificate loaded
  // before stays the one accepted.
  if (bytes == nullptr || length < 1 || bytes[0] == '\0') return 0;
  TcpClientCertificates* certificates = ClientCertificates();
  if (certificates == nullptr) return kOutOfMemory;
  CertificateHandle& accept = certificates->SSLAcceptServerCert;
  int rc = accept.SetEncoded(bytes, length);
  if (rc == 0) rc = accept.GetEncoded(certificates->acceptedServerCertificate);
  return TakeHandleError(accept, rc);
}

int TcpClientSocket::SetSslAcceptServerCertSubject(const char* subject) {
  ClearLastError();
  const bool drop = subject == nullptr || *subject == 0;
  // Without certificates held nothing is selected: nothing to drop.
  if (drop && !certificates_.Exists()) return 0;
  TcpClientCertificates* certificates = ClientCertificates();
  if (certificates == nullptr) return kOutOfMemory;
  CertificateHandle& accept = certificates->SSLAcceptServerCert;
  if (drop) {
    certificates->acceptedServerCertificate.Clear();
    return DropSelection(accept);
  }
  int rc = accept.SelectSubject(subject, nullptr);
  if (rc == 0) rc = accept.GetEncoded(certificates->acceptedServerCertificate);
  return TakeHandleError(accept, rc);
}

int TcpClientSocket::SetSslCertEncoded(const char* bytes, int length) {
  ClearLastError();
  CertificateHandle* cert = SSLCert().Make();
  if (cert == nullptr) return kOutOfMemory;
  return TakeHandleError(*cert, cert->SetEncoded(bytes, length));
}

int TcpClientSocket::SetSslCertSubject(const char* subject) {
  ClearLastError();
  const bool drop = subject == nullptr || *subject == 0;
  if (drop && !certificates_.Exists()) return 0;
  CertificateHandle* cert = SSLCert().Make();
  if (cert == nullptr) return kOutOfMemory;
  if (drop) return DropSelection(*cert);
  const int rc = cert->SelectSubject(subject, nullptr);
  if (rc != 0) return TakeHandleError(*cert, rc);
  if (cert->store.CurrentKey() != nullptr && cert->GetPrivateKeyAvailable() == 0) {
    return SetError(290, "SSLCert must have a private key.");
  }
  return 0;
}

// ---- Provider and checks at connection start ----------------------------------------

int TcpClientSocket::SetSslProvider(int32_t value) {
  ClearLastError();
  if (value < kSslProviderAutomatic || value > kSslProviderInternal) {
    return SetError(202, "Invalid value for SSLProvider");
  }
  if (value == kSslProviderPlatform && !CurrentPlatformTls().Available()) {
    return SetError(202, kPlatformLibraryUnavailable);
  }
  if (securityProvider == 0 && value == kSslProviderInternal && SSLProvider != kSslProviderInternal) {
    return SetError(202, "The value set for SSLProvider is not compatible with the value set for UseInternalSecurityAPI");
  }
  SSLProvider = value;
  return 0;
}

int TcpClientSocket::ApplySslProvider() {
  switch (SSLProvider) {
    case kSslProviderAutomatic:
      securityProvider &= ~kProviderForcedInternal;
      return 0;
    case kSslProviderPlatform:
      securityProvider = 0;
      if ((SSLEnabledProtocols & kTls13ProtocolBits) == kTls13ProtocolBits && IgnoreUnsupportedTLSVersions) {
        SSLEnabledProtocols &= ~kTls13ProtocolBits;
      }
      return 0;
    case kSslProviderInternal:
      securityProvider |= kProviderForcedInternal;
      return 0;
    default:
      return SetError(202, "Invalid value for SSLProvider");
  }
}

int TcpClientSocket::CheckUnsupportedProtocols(uint32_t providerWord, bool tlsActive, uint32_t protocols,
                                               ErrorHolder& target) {
  if (!tlsActive || providerWord == 0) return 0;
  const bool ssl2 = (protocols & 0x0C) != 0;
  const bool ssl3 = (protocols & 0x30) != 0;
  if (ssl2 && ssl3) return target.SetError(278, "Unsupported SSL protocols enabled: SSL 3.0, SSL 2.0");
  if (ssl3) return target.SetError(278, "Unsupported SSL protocol enabled: SSL 3.0");
  if (ssl2) return target.SetError(278, "Unsupported SSL protocol enabled: SSL 2.0");
  return 0;
}

int TcpClientSocket::ValidateCipherSuiteList(bool ownEngine, const char* text, ByteString& errorText) {
  if (!ownEngine || text == nullptr) return 0;
  ByteString item;
  for (const char* p = text;;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ';') ++end;
    const char* last = end;
    while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
    const bool star = last - p == 1 && *p == '*';
    if (last > p && !star) {
      if (item.Assign(p, static_cast<int>(last - p)) != 0) return kOutOfMemory;
      if (!TlsEngineKnowsCipherSuite(item.CStr())) {
        errorText.Clear();
        errorText.AppendFormat("Invalid SSLEnabledCipherSuites Value: %s.", item.CStr());
        return 202;
      }
    }
    if (*end == '\0') return 0;
    p = end + 1;
  }
}

// ---- Hand-over to the engine ----------------------------------------------------

int TcpClientSocket::EnsureTlsEngine() {
  if (tlsEngine != nullptr) return 0;
  if (ownTlsEngine_ == nullptr) ownTlsEngine_ = NewTlsConnectionEngine();
  if (ownTlsEngine_ == nullptr) return kOutOfMemory;
  tlsEngine = ownTlsEngine_.get();
  return 0;
}

int TcpClientSocket::PrepareTlsEngine(const char* alpnProtocols) {
  if (EnsureTlsEngine() != 0) return kOutOfMemory;
  TlsInit(1);
  // The client certificate is opened afresh from its settings for each
  // connection; a failure leaves the connection without one. Without
  // certificates held there is none to open (nothing is selected).
  CertificateHandle* cert = SSLCert().Held();
  if (cert != nullptr) {
    ByteString store;
    ByteString password;
    ByteString subject;
    if (store.CopyFrom(cert->storeData) != 0 || password.CopyFrom(cert->storePassword) != 0 ||
        subject.CopyFrom(cert->subject) != 0) {
      return kOutOfMemory;
    }
    if (!store.IsEmpty() || cert->storeType != 0) {
      cert->Load(store.Data(), store.Length(), password.CStr(), subject.CStr(), cert->storeType, nullptr);
    }
  }
  TlsConnectionSettings s;
  s.enabledProtocols = static_cast<int32_t>(SSLEnabledProtocols);
  s.securityFlags = SSLSecurityFlags;
  s.renegotiation = SSLEnableRenegotiation;
  s.cipherSuites = SSLEnabledCipherSuites.CStr();
  s.remoteHostName = RemoteHost.CStr();
  const TcpTlsLists& lists = TlsLists();
  s.caCerts = lists.CACerts.CStr();
  s.caCertFilePaths = lists.CACertFilePaths.CStr();
  s.excludedCaCerts = lists.SSLExcludedCACerts.CStr();
  s.serverCaCerts = lists.SSLServerCACerts.CStr();
  s.tls12SupportedGroups = lists.TLS12SupportedGroups.CStr();
  s.tls13KeyShareGroups = lists.TLS13KeyShareGroups.CStr();
  s.tls13SupportedGroups = lists.TLS13SupportedGroups.CStr();
  s.tls13SignatureAlgorithms = lists.TLS13SignatureAlgorithms.CStr();
  s.tls12SignatureAlgorithms = lists.TLS12SignatureAlgorithms.CStr();
  s.alpnProtocols = alpnProtocols != nullptr ? alpnProtocols : "";
  // The client's last flight waits for the first data (see HandshakeComplete).
  s.holdFinalFlight = true;
  s.acceptedServerCertificate = acceptedServerCertificate().CStr();
  s.acceptedServerCertificateLength = acceptedServerCertificate().Length();
  s.logPackets = LogSSLPackets;
  s.keyLogFile = lists.SSLKeyLogFile.CStr();
  s.checkCrl = CheckCRL;
  s.checkOcsp = CheckOCSP;
  s.extendedMasterSecret = SSLUseExtendedMasterSecret;
  s.maxEarlyDataSize = MaxEarlyDataSize;
  s.certificate = cert;
  return tlsEngine->ApplySettings(s);
}

}  // namespace velquor
