// The configuration names of the server level: server-wide settings that
// new connections inherit, and per-connection ones that take the connection
// id as their index. Everything else goes to the TCP socket options and then
// to the socket level.
#include "foundation/core/result_codes.h"
#include "net/server/tcp_server_base.h"

namespace velquor {
namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
const char* OneZero(bool b) { return b ? "1" : "0"; }

// otherName is a second accepted spelling of the same setting; null means that there is none.
bool NameIs(const ConfigSetting* setting, const char* name, const char* otherName = nullptr) {
  return setting->NameIs(name) || (otherName != nullptr && setting->NameIs(otherName));
}

// Texts stored as given and answered as they are.
struct TextRow {
  const char* name;
  const char* otherName;
  // A pointer to member, so the one loop in ConfigureServer can serve each row on whichever server
  // it runs for. A further plain text setting needs only a row here.
  ByteString TcpServerBase::*field;
};
constexpr TextRow kTexts[] = {
    {"AllowedClients", nullptr, &TcpServerBase::AllowedClients},
    {"DeniedClients", nullptr, &TcpServerBase::DeniedClients},
    {"SSLKeyLogFile", nullptr, &TcpServerBase::SSLKeyLogFile},
    {"CACerts", "SSLCACerts", &TcpServerBase::CACerts},
    {"CACertFilePaths", "SSLCACertFilePaths", &TcpServerBase::CACertFilePaths},
    {"SSLServerCACerts", "SSLClientCACerts", &TcpServerBase::SSLServerCACerts},
};

struct IntRow {
  const char* name;
  int32_t TcpServerBase::*field;
};
constexpr IntRow kInts[] = {
    {"MaxLineLength", &TcpServerBase::MaxLineLength},
    {"DefaultConnectionTimeout", &TcpServerBase::DefaultConnectionTimeout},
    {"DefaultIdleTimeout", &TcpServerBase::DefaultIdleTimeout},
    {"PreferredDHGroupBits", &TcpServerBase::PreferredDHGroupBits},
    {"MaxEarlyDataSize", &TcpServerBase::MaxEarlyDataSize},
};

// Selects the checker that ConfigureServer runs on a new value. The two TLS 1.3 group lists share
// one.
enum class ListCheck { kTls13Signatures, kTls12Signatures, kTls13Groups, kTls12Groups };
struct ListRow {
  const char* name;
  ByteString TcpServerBase::*field;
  ListCheck check;
};
constexpr ListRow kLists[] = {
    {"TLS13SignatureAlgorithms", &TcpServerBase::TLS13SignatureAlgorithms, ListCheck::kTls13Signatures},
    {"TLS12SignatureAlgorithms", &TcpServerBase::TLS12SignatureAlgorithms, ListCheck::kTls12Signatures},
    {"TLS13KeyShareGroups", &TcpServerBase::TLS13KeyShareGroups, ListCheck::kTls13Groups},
    {"TLS13SupportedGroups", &TcpServerBase::TLS13SupportedGroups, ListCheck::kTls13Groups},
    {"TLS12SupportedGroups", &TcpServerBase::TLS12SupportedGroups, ListCheck::kTls12Groups},
};

}  // namespace

// The stages run from the most specific to the most general, and the first that sets handled ends
// the search. An rc from a stage that did not handle the name is dropped.
int TcpServerBase::Config(ConfigSetting* setting, const char*& result) {
  bool handled = false;
  int rc = ConfigureConnectionSetting(setting, result, &handled);
  if (!handled) {
    // These names always mean the server-wide list. They are renamed only after the connection
    // stage, because an indexed SSLEnabledCipherSuites there would address a single connection;
    // ConfigureServer then finds the new name and reads or sets the server's field.
    if (NameIs(setting, "DefaultSSLEnabledCipherSuites", "OpenSSLCipherList")) {
      if (setting->name.Assign("SSLEnabledCipherSuites") != 0) return kOutOfMemory;
    }
    rc = ConfigureServer(setting, result, &handled);
  }
  if (!handled) rc = ConfigureTcpOption(setting, configResult, result, &handled);
  return handled ? rc : SocketComponentBase::Config(setting, result);
}

// handled is true from the start and turned false only at the very end, so each early return,
// errors included, stops Config from trying the later stages.
int TcpServerBase::ConfigureConnectionSetting(ConfigSetting* setting, const char*& result, bool* handled) {
  const bool query = setting->isQuery;
  const bool indexed = !setting->indexText.IsEmpty();
  *handled = true;
  // c is null both without an index and for an id that has no connection. Queries of the timeout,
  // handle and UID answer 0 in either case, while setting the timeout is an error.
  TcpServerConnection* c = indexed ? connections.At(setting->index) : nullptr;
  // Without an index the name is not taken here and goes on to the server-wide list in
  // ConfigureServer.
  if (indexed && setting->NameIs("SSLEnabledCipherSuites")) {
    if (query) {
      const char* text = "";
      GetConnectionCipherSuites(setting->index, text);
      return ReturnConfigValue(result, text);
    }
    return SetConnectionCipherSuites(setting->index, setting->value.CStr());
  }
  if (setting->NameIs("IdleTimeout")) {
    if (query) return ReturnConfigValue(result, c != nullptr ? GetConnectionIdleTimeout(setting->index) : 0);
    if (c == nullptr) return SetError(126, "Invalid ConnectionId");
    return SetConnectionIdleTimeout(setting->index, setting->GetIntValue());
  }
  if (setting->NameIs("ClientSocketHandle")) {
    // The handle and the UID can only be queried. An attempt to set one gives -1 and still counts
    // as handled.
    if (!query) return -1;
    return ReturnConfigValue(result, c != nullptr ? c->socketHandle : 0);
  }
  if (setting->NameIs("ConnectionUID")) {
    if (!query) return -1;
    return ReturnConfigValue(result, c != nullptr ? c->ConnectionUID : 0u);
  }
  // The negotiated parameters of a connection, read from its socket level.
  if (const int row = query && indexed ? FindNegotiatedSetting(setting) : -1; row >= 0) {
    // An unknown id answers an empty text and leaves its reason in the last error text; the return
    // code is that of the answer, not an error code.
    if (c == nullptr) {
      SetLastErrorText("Invalid ConnectionId");
      return ReturnConfigValue(result, "");
    }
    return AnswerNegotiatedSetting(row, *c, result);
  }
  *handled = false;
  return 0;
}

// Uses the same handled rule as ConfigureConnectionSetting. It never looks at the index, so an
// index on a name that the connection stage passed over has no effect here.
int TcpServerBase::ConfigureServer(ConfigSetting* setting, const char*& result, bool* handled) {
  const bool query = setting->isQuery;
  *handled = true;
  if (setting->NameIs("MaxConnections")) {
    return query ? ReturnConfigValue(result, GetMaxConnections()) : SetMaxConnections(setting->GetIntValue());
  }
  // Setting the list is accepted and ignored with 0, unlike the query-only connection settings,
  // which answer -1.
  if (setting->NameIs("ConnectionList")) return query ? ReturnConfigValue(result, GetConnectionList()) : 0;
  if (setting->NameIs("InBufferSize")) {
    if (query) return ReturnConfigValue(result, InBufferSize);
    InBufferSize = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("OutBufferSize")) {
    if (query) return ReturnConfigValue(result, OutBufferSize);
    OutBufferSize = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("BindExclusively")) {
    if (query) return ReturnConfigValue(result, TrueFalse(BindExclusively));
    BindExclusively = setting->IsTrue();
    return 0;
  }
  // The inverse view of the BindExclusively field, with no state of its own: setting
  // ShareLocalPort to true makes a query of BindExclusively answer "False".
  if (setting->NameIs("ShareLocalPort")) {
    if (query) return ReturnConfigValue(result, TrueFalse(!BindExclusively));
    BindExclusively = !setting->IsTrue();
    return 0;
  }
  if (NameIs(setting, "MaskSensitiveData", "MaskSensitive")) {
    // This setting and LogSSLPackets answer "1" or "0", where the other switches here answer
    // "True" or "False". Callers that compare the text depend on the form.
    if (query) return ReturnConfigValue(result, OneZero(GetMaskSensitiveData()));
    MaskSensitiveData = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("LogSSLPackets")) {
    if (query) return ReturnConfigValue(result, OneZero(LogSSLPackets));
    LogSSLPackets = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("SSLUseExtendedMasterSecret")) {
    if (query) return ReturnConfigValue(result, TrueFalse(SSLUseExtendedMasterSecret));
    SSLUseExtendedMasterSecret = setting->IsTrue();
    return 0;
  }
  // The numbers are stored as GetIntValue gives them; any limit has to be applied where the field
  // is used.
  for (const IntRow& row : kInts) {
    if (!setting->NameIs(row.name)) continue;
    if (query) return ReturnConfigValue(result, this->*row.field);
    this->*row.field = setting->GetIntValue();
    return 0;
  }
  // Generic because the fields it serves are of two string types. A set copies by length, and any
  // failure of Assign is reported as kOutOfMemory.
  auto text = [&](auto& field) {
    if (query) return ReturnConfigValue(result, field.CStr());
    return field.Assign(setting->value.Data(), setting->value.Length()) == 0 ? 0 : static_cast<int>(kOutOfMemory);
  };
  // The cipher list is the socket level's (a ShortString), the rows' texts the server's own.
  if (NameIs(setting, "SSLEnabledCipherSuites", "SSLAlgorithmList")) return text(SSLEnabledCipherSuites);
  for (const TextRow& row : kTexts) {
    if (NameIs(setting, row.name, row.otherName)) return text(this->*row.field);
  }
  for (const ListRow& row : kLists) {
    if (!setting->NameIs(row.name)) continue;
    // On a set the checker receives the field itself as its output, so its return code is the
    // result of the setting and nothing is assigned here.
    ByteString& field = this->*row.field;
    if (query) return ReturnConfigValue(result, field.CStr());
    const char* text = setting->value.CStr();
    // Each check returns from its own case. A ListCheck value added without a case would drop out
    // of the switch, end the loop unmatched and be passed on as an unknown name.
    switch (row.check) {
      case ListCheck::kTls13Signatures: return TlsCheckTls13SignatureAlgorithms(text, field);
      case ListCheck::kTls13Groups: return TlsCheckSupportedGroups(text, true, field);
      case ListCheck::kTls12Groups: return TlsCheckSupportedGroups(text, false, field);
      case ListCheck::kTls12Signatures: {
        ByteString errorText;
        const int rc = TlsCheckTls12SignatureAlgorithms(text, field, errorText);
        // Of the checkers, this one alone supplies an error text, which is recorded with its code;
        // the others return just their code.
        return rc != 0 ? SetError(rc, errorText.CStr()) : 0;
      }
    }
  }
  *handled = false;
  // The value carries no meaning once handled is false, as Config goes on to the TCP options and
  // then to the socket level.
  return 0;
}

}  // namespace velquor
