// Construction, reset values and configuration settings of the socket level.
#include <atomic>
#include <cstring>

#include "foundation/text/tick_clock.h"
#include "net/socket_component_base.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {
namespace {

std::atomic<uint32_t> g_nextInstanceNumber{1};

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

SocketComponentBase::SocketComponentBase() {
  clockMs = &MonotonicMs;
  instanceNumber = g_nextInstanceNumber.fetch_add(1, std::memory_order_relaxed);
  // Members set once here and kept across resets.
  SSLEnabledCipherSuites.Assign("*");
  SSLEnabledProtocols = kDefaultSslEnabledProtocols;
  SSLEnableRenegotiation = true;
  SSLSecurityFlags = 0;
  SSLIncludeCertChain = false;
  UseSystemSSPI = false;
  Reset();
}

SocketComponentBase::~SocketComponentBase() { ClearCertStore(); }

void SocketComponentBase::ResetEventState() {
  // Leaving run-loop mode gives the host's source back, as method 2000 does:
  // a source left behind would keep serving a descriptor that this object
  // no longer watches (and that may be closed and reused).
  if (ProcessIdleEvents && hostWatchHandle != nullptr) {
    void* handle = hostWatchHandle;
    hostWatchHandle = nullptr;
    HostUnwatchSocket(handle);
  }
  registeredSocket = -1;
  messageId = 0;
  interestMask = 0;
  ProcessIdleEvents = false;
  hostWatchHandle = nullptr;
  pendingRead = false;
  interruptRequest = false;
  interrupted = false;
  Timeout = 0;
  deadline = 0;
  IdleTimeout = 0;
  idleDeadline = 0;
  TimeoutInMilliseconds = false;
  AbsoluteTimeout = false;
  SelectWaitMillis = kDefaultSelectWaitMillis;
}

int SocketComponentBase::Reset() {
  ComponentBase::ResetErrorState();
  ResetEventState();
  UseIPv6Int = kIPv4Only;
  UseIPv6 = false;
  UseGetAddrInfo = true;
  tlsActive = false;
  RecordToString = false;
  securityProvider = kProviderInternalTls;
  IgnoreExternalEvents = false;
  UsePlatformCertVerification = true;
  recordedText.Clear();
  recordingFile.Close();
  InBufferSize = kDefaultSocketBufferSize;
  OutBufferSize = kDefaultSocketBufferSize;
  socketHandle = -1;
  LocalHostText.Clear();
  localIPv4 = 0;
  localIPv6 = sockaddr_in6{};
  localIPv6.sin6_family = AF_INET6;
  hostNameText[0] = 0;
  ipv6Text[0] = 0;
  dottedQuadText[0] = 0;
  platform::IgnoreBrokenPipeSignal();
  return 1;
}

int SocketComponentBase::ReportError(bool fire, const char* text, int code) {
  if (fire) {
    FireError(code, text);
  } else {
    SetLastErrorText(text);
  }
  return code;
}

int SocketComponentBase::FireError(int, const char*) { return 0; }

int SocketComponentBase::SetInBufferSize(int64_t size) {
  ClearLastError();
  InBufferSize = size;
  if (size == 0 || socketHandle < 0) return 0;
  return platform::SetOption(socketHandle, platform::SocketOption::kReceiveBuffer, static_cast<int>(size));
}

int SocketComponentBase::SetOutBufferSize(int64_t size) {
  ClearLastError();
  OutBufferSize = size;
  if (size == 0 || socketHandle < 0) return 0;
  return platform::SetOption(socketHandle, platform::SocketOption::kSendBuffer, static_cast<int>(size));
}

namespace {

struct NegotiatedSetting {
  const char* name;
  const char* otherName;
  int text;  // a NegotiatedText, -1 for a number
  const int32_t SocketComponentBase::*number;
};
constexpr NegotiatedSetting kNegotiatedSettings[] = {
    {"SSLNegotiatedVersion", nullptr, SocketComponentBase::kNegotiatedVersion, nullptr},
    {"SSLNegotiatedCipher", "SSLNegotiatedCipherEncAlg", SocketComponentBase::kNegotiatedCipher, nullptr},
    {"SSLNegotiatedCipherSuite", nullptr, SocketComponentBase::kNegotiatedCipherSuite, nullptr},
    {"SSLNegotiatedKeySize", nullptr, -1, &SocketComponentBase::negotiatedCipherKeySize},
    {"SSLNegotiatedKeyExchange", nullptr, SocketComponentBase::kNegotiatedKeyExchange, nullptr},
    {"SSLNegotiatedKeyExchangeSize", nullptr, -1, &SocketComponentBase::negotiatedKeyExchangeSize},
};

}  // namespace

int SocketComponentBase::FindNegotiatedSetting(const ConfigSetting* setting) {
  for (int row = 0; row < static_cast<int>(sizeof(kNegotiatedSettings) / sizeof(kNegotiatedSettings[0])); ++row) {
    const NegotiatedSetting& s = kNegotiatedSettings[row];
    if (setting->NameIs(s.name) || (s.otherName != nullptr && setting->NameIs(s.otherName))) return row;
  }
  return -1;
}

int SocketComponentBase::AnswerNegotiatedSetting(int row, const SocketComponentBase& from, const char*& result) {
  const NegotiatedSetting& s = kNegotiatedSettings[row];
  if (s.text >= 0) return ReturnConfigValue(result, from.GetNegotiatedText(s.text));
  return ReturnConfigValue(result, from.*s.number);
}

const char* SocketComponentBase::GetNegotiatedText(int which) const {
  const char* text = negotiatedTexts.Data();
  const char* end = text + negotiatedTexts.Length();
  for (int i = 0; i < which && text < end; ++i) text += std::strlen(text) + 1;
  return text < end ? text : "";
}

int SocketComponentBase::SetNegotiatedTexts(const char* version, const char* cipher, const char* cipherSuite,
                                            const char* keyExchange) {
  const char* texts[] = {version, cipher, cipherSuite,
                         keyExchange != nullptr ? keyExchange : GetNegotiatedText(kNegotiatedKeyExchange)};
  ByteString joined;
  for (const char* text : texts) {
    if (text == nullptr) text = "";
    if (joined.AppendBytes(text, static_cast<int>(std::strlen(text)) + 1) != 0) return kOutOfMemory;
  }
  return negotiatedTexts.Assign(joined.Data(), joined.Length());
}

int SocketComponentBase::SetCertStore(const char* bytes, int length) {
  ClearCertStore();
  if (bytes == nullptr || length <= 0) {
    SetLastErrorText("Either the store or its length not set correctly");
    return 1;
  }
  return CertStore.Assign(bytes, length);
}

int SocketComponentBase::SetCertStorePassword(const char* text) {
  if (text == nullptr || *text == 0) return CertStorePassword.Clear();
  return CertStorePassword.Assign(text);
}

void SocketComponentBase::ClearCertStore() { CertStore.Clear(); }

int SocketComponentBase::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto boolSetting = [&](bool& field) {
    if (query) return ReturnConfigValue(result, TrueFalse(field));
    field = setting->IsTrue();
    return 0;
  };
  if (setting->NameIs("SelectWaitMillis")) {
    if (query) return ReturnConfigValue(result, SelectWaitMillis);
    SelectWaitMillis = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("AbsoluteTimeout")) return boolSetting(AbsoluteTimeout);
  if (setting->NameIs("TimeoutInMilliseconds")) {
    if (query) return ReturnConfigValue(result, TimeoutInMilliseconds ? "1" : "0");
    // The Timeout the caller set stays as a number, read in the new unit.
    const int32_t timeout = GetTimeout();
    TimeoutInMilliseconds = setting->IsTrue();
    SetTimeout(timeout, true);
    return 0;
  }
  if (setting->NameIs("WinsockStatus")) {
    if (query) return ReturnConfigValue(result, "0");
    return 0;
  }
  if (setting->NameIs("IgnoreExternalEvents")) return boolSetting(IgnoreExternalEvents);
  if (setting->NameIs("UsePlatformCertVerification")) return boolSetting(UsePlatformCertVerification);
  if (setting->NameIs("ProcessIdleEvents")) {
    if (query) return ReturnConfigValue(result, TrueFalse(ProcessIdleEvents));
    return SetProcessIdleEvents(setting->IsTrue());
  }
  if (setting->NameIs("SSLSecurityFlags")) {
    if (query) return ReturnConfigValue(result, SSLSecurityFlags);
    SSLSecurityFlags = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("SSLIncludeCertChain")) return boolSetting(SSLIncludeCertChain);
  if (setting->NameIs("SSLEnabledProtocols")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(SSLEnabledProtocols));
    SSLEnabledProtocols = static_cast<uint32_t>(setting->GetIntValue());
    if ((SSLEnabledProtocols & kTls13ProtocolBits) == kTls13ProtocolBits) {
      securityProvider |= kProviderTls13Enabled;
    } else {
      securityProvider &= ~kProviderTls13Enabled;
    }
    return 0;
  }
  if (setting->NameIs("SSLEnableRenegotiation")) return boolSetting(SSLEnableRenegotiation);
  if (setting->NameIs("UseIPv6") || setting->NameIs("UseIPv6Int")) {
    if (query) {
      if (setting->NameIs("UseIPv6")) return ReturnConfigValue(result, TrueFalse(UseIPv6));
      return ReturnConfigValue(result, UseIPv6Int);
    }
    if (setting->value.EqualsBytes("3", 1)) {
      UseIPv6Int = kIPv6ConnectFallback;
      UseIPv6 = false;
    } else if (setting->value.EqualsBytes("2", 1)) {
      UseIPv6Int = kIPv6ResolveFallback;
      UseIPv6 = true;
    } else {
      UseIPv6 = setting->IsTrue();
      UseIPv6Int = UseIPv6 ? kIPv6Only : kIPv4Only;
    }
    return 0;
  }
  if (setting->NameIs("UseGetAddrInfo")) return boolSetting(UseGetAddrInfo);
  if (setting->NameIs("KerberosSPN")) {
    if (query) return ReturnConfigValue(result, KerberosSPN.Data());
    return KerberosSPN.Assign(setting->value.Data());
  }
  if (setting->NameIs("UseSystemSSPI")) {
    if (query) return ReturnConfigValue(result, "False");
    UseSystemSSPI = false;
    return 0;
  }
  if (setting->NameIs("RecordToFile")) {
    if (query) return ReturnConfigValue(result, RecordToFile.Data());
    return RecordToFile.Assign(setting->value.Data());
  }
  if (setting->NameIs("RecordToString")) {
    if (query) return ReturnConfigValue(result, recordedText.Data());
    RecordToString = setting->value.EqualsIgnoreCase("on") != 0;
    return 0;
  }
  if (setting->NameIs("UseInternalSecurityAPI")) {
    if (query) return ReturnConfigValue(result, TrueFalse(securityProvider != 0));
    securityProvider = setting->IsTrue() ? kProviderInternalTls : 0;
    return 0;
  }
  return ComponentBase::Config(setting, result);
}

}  // namespace velquor
