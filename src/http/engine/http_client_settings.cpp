// HttpClientEngine::Config: the HTTP level's configuration settings, one
// table row per name in the order the names are tested. A row reads the
// setting's engine state for a query and writes it for a value; a row
// without a writer answers only queries and one without a reader only
// writes, and a setting used the other way goes on to the level below.
#include <cstdint>
#include <type_traits>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

using Engine = HttpClientEngine;

// How a row answers a query.
enum class Answer : uint8_t {
  kTrueFalse,  // "True" / "False" of value.number
  kNumber,     // the decimal of value.number
  kCopy,       // a copy of value.text (up to its first NUL) in the answer buffer
  kField,      // value.text itself: the engine's field
  kNothing,    // the read is an action and answers ""
  kKerberos,   // the whole setting goes to the Kerberos client
};

struct Value {
  int64_t number = 0;
  const char* text = "";
};

struct Row {
  const char* name;
  Answer answer;
  Value (*read)(Engine&);                         // null: write only
  int (*write)(Engine&, const ConfigSetting&);    // null: read only
};

template <class Field>
void Store(Field& field, int64_t value) {
  field = static_cast<std::remove_reference_t<Field>>(value);
}

Value Number(int64_t n) { return Value{n, ""}; }
Value Text(const char* text) { return Value{0, text != nullptr ? text : ""}; }
int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

// A bool setting stored in a field: answered "True"/"False" or "1"/"0".
#define VQ_FLAG(name, answer, field)                                          \
  {name, answer, [](Engine& e) { return Number(e.field != 0 ? 1 : 0); },      \
   [](Engine& e, const ConfigSetting& s) {                                    \
     Store(e.field, s.GetBoolValue());                                        \
     return 0;                                                                \
   }}
// An int setting stored in a field, answered in decimal.
#define VQ_INT(name, field)                                                   \
  {name, Answer::kNumber, [](Engine& e) { return Number(e.field); },          \
   [](Engine& e, const ConfigSetting& s) {                                    \
     Store(e.field, s.GetIntValue());                                         \
     return 0;                                                                \
   }}
// A text setting written through a setter and answered as a copy.
#define VQ_TEXT(name, field, setter)                                          \
  {name, Answer::kCopy, [](Engine& e) { return Text(e.field.CStr()); },       \
   [](Engine& e, const ConfigSetting& s) { return Stored(e.setter(s.value.CStr())); }}
// A read-only setting.
#define VQ_READ(name, answer, expression) {name, answer, [](Engine& e) { return expression; }, nullptr}

constexpr Answer kTF = Answer::kTrueFalse;
constexpr Answer kNum = Answer::kNumber;

int WriteKerberosIncludePac(Engine& e, const ConfigSetting& s) {
  e.UseInternalKerberos = 1;
  if (e.Kerberos.IsActive()) {
    e.Kerberos.SetLastErrorText("TCP cannot be enabled. UDP is already in use.");
  } else {
    e.Kerberos.UseTcp = 1;
  }
  e.Kerberos.IncludePac = s.GetBoolValue();
  return 0;
}

int WriteKerberosToken(Engine& e, const ConfigSetting& s) {
  if (e.KerberosToken.CopyFrom(s.value) != kOk) return kOutOfMemory;
  e.SetAuthScheme(kAuthProprietary);
  ByteString value;
  if (value.AppendText("Negotiate ") != kOk || value.AppendText(s.value.CStr()) != kOk) return kOutOfMemory;
  return Stored(e.SetAuthorization(value.CStr()));
}

const Row kSettings[] = {
    VQ_READ("TransferredData", Answer::kCopy, Text(e.TransferredData.CStr())),
    {"ResetTransferredData", Answer::kNothing,
     [](Engine& e) {
       e.ResetTransferredData();
       return Value{};
     },
     nullptr},
    VQ_READ("TransferredHeaders", Answer::kCopy, Text(e.TransferredHeaders.CStr())),
    VQ_READ("StatusLine", Answer::kCopy, Text(e.StatusLine.CStr())),
    VQ_READ("StatusCode", kNum, Number(e.StatusCode)),
    {"TransferredRequest", Answer::kCopy, [](Engine& e) { return Text(e.SentBody.CStr()); },
     [](Engine& e, const ConfigSetting& s) {
       e.KeepSentRequest = CompareNoCase(s.value.CStr(), "on") == 0 ? 1 : 0;
       return 0;
     }},
    VQ_READ("SentHeaders", Answer::kCopy, Text(e.SentHeaders.CStr())),
    {"HTTPVersion", Answer::kField, [](Engine& e) { return Text(e.HTTPVersion.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return e.SetHttpVersion(s.value.CStr()); }},
    VQ_FLAG("HTTPMethodOverride", kTF, HTTPMethodOverride),
    {"UserAgent", Answer::kField, [](Engine& e) { return Text(e.UserAgent.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return Stored(e.SetUserAgent(s.value.CStr())); }},
    {"MaxTransferredData", kNum, [](Engine& e) { return Number(static_cast<int32_t>(e.TransferredDataLimit)); },
     [](Engine& e, const ConfigSetting& s) {
       e.TransferredDataLimit = s.GetIntValue();
       return 0;
     }},
    {"TransferredDataLimit", kNum, [](Engine& e) { return Number(static_cast<int32_t>(e.TransferredDataLimit)); },
     [](Engine& e, const ConfigSetting& s) {
       e.TransferredDataLimit = s.GetIntValue();
       return 0;
     }},
    VQ_FLAG("KeepAlive", kTF, KeepAlive),
    VQ_TEXT("Authorization", Authorization, SetAuthorization),
    {"AcceptEncoding", Answer::kCopy, [](Engine& e) { return Text(e.AcceptEncoding.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return Stored(e.AcceptEncoding.Assign(s.value.CStr())); }},
    VQ_FLAG("AllowHTTPCompression", kNum, AllowHTTPCompression),
    {"ProxyAuthScheme", kNum, [](Engine& e) { return Number(e.ProxyAuthScheme); },
     [](Engine& e, const ConfigSetting& s) { return e.SetProxyAuthScheme(s.GetIntValue()); }},
    VQ_TEXT("ProxyServer", ProxyServer, SetProxyServer),
    VQ_INT("ProxyPort", ProxyPort),
    VQ_TEXT("ProxyUser", ProxyUser, SetProxyUser),
    VQ_TEXT("ProxyPassword", ProxyPassword, SetProxyPassword),
    VQ_TEXT("ProxyAuthorization", ProxyAuthorization, SetProxyAuthorization),
    VQ_TEXT("IfModifiedSince", IfModifiedSince, SetIfModifiedSince),
    VQ_FLAG("EncodeURL", kTF, EncodeURL),
    VQ_FLAG("EncodeQueryString", kTF, EncodeQueryString),
    VQ_FLAG("EncodeRedirectLocation", kTF, EncodeRedirectLocation),
    VQ_FLAG("Append", kTF, Append),
    VQ_INT("CreateLocalFileAttributes", CreateLocalFileAttributes),
    VQ_FLAG("SingleLineMode", kNum, pauseAfterReply),
    VQ_TEXT("LocalFile", LocalFileSource.fileName, SetLocalFile),
    VQ_FLAG("GetOn302Redirect", kNum, GetOn302Redirect),
    VQ_FLAG("AbsoluteURI", kTF, AbsoluteURI),
    VQ_FLAG("DebugTrace", kTF, DebugTrace),
    VQ_FLAG("DontClearCookiesOnUrlChange", kTF, DontClearCookiesOnUrlChange),
    VQ_FLAG("UsePlatformHTTPClient", kTF, UsePlatformHTTPClient),
    {"FollowRedirects", kNum, [](Engine& e) { return Number(e.FollowRedirects); },
     [](Engine& e, const ConfigSetting& s) {
       e.FollowRedirects = static_cast<uint8_t>(s.GetIntValue() & 0xFF);
       return 0;
     }},
    {"HttpCookies", Answer::kCopy, [](Engine& e) { return Text(e.HttpCookies.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return Stored(e.HttpCookies.Assign(s.value.CStr())); }},
    {"MaxRedirectAttempts", kNum, [](Engine& e) { return Number(e.MaxRedirectAttempts); },
     [](Engine& e, const ConfigSetting& s) {
       e.MaxRedirectAttempts = s.GetIntValue();
       e.RedirectsLeft = e.MaxRedirectAttempts;
       return 0;
     }},
    VQ_READ("BytesTransferred", kNum, Number(e.BytesTransferred)),
    VQ_FLAG("UseChunkedEncoding", kTF, UseChunkedEncoding),
    VQ_INT("ChunkSize", ChunkSize),
    VQ_FLAG("PostDataAfterNegotiate", kTF, PostDataAfterNegotiate),
    VQ_FLAG("AllowIdenticalRedirectURL", kTF, AllowIdenticalRedirectURL),
    VQ_TEXT("OtherHeaders", OtherHeaders, SetOtherHeaders),
    {"KerberosToken", kNum, nullptr, WriteKerberosToken},
    VQ_FLAG("UseWinInet", kTF, UseWinInet),
    VQ_FLAG("UseWinInetCookies", kTF, UseWinInetCookies),
    VQ_FLAG("ReadContentLength", kTF, ReadContentLength),
    {"Loglevel", kNum, [](Engine& e) { return Number(e.LogLevel); },
     [](Engine& e, const ConfigSetting& s) { return e.SetLogLevel(s.GetIntValue()); }},
    VQ_READ("NegotiatedHTTPVersion", Answer::kCopy, Text(e.NegotiatedVersion.CStr())),
    VQ_FLAG("AllowHTTPFallback", kTF, AllowHTTPFallback),
    {"HTTP2HeadersWithoutIndexing", Answer::kCopy, [](Engine& e) { return Text(e.Http2.HeadersWithoutIndexing.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return Stored(e.Http2.HeadersWithoutIndexing.Assign(s.value.CStr())); }},
    VQ_FLAG("UseInternalKerberos", kNum, UseInternalKerberos),
    {"KerberosKeytabFile", Answer::kKerberos, nullptr, nullptr},
    {"KerberosKDC", Answer::kCopy, [](Engine& e) { return Text(e.KerberosKDC.CStr()); },
     [](Engine& e, const ConfigSetting& s) { return Stored(e.KerberosKDC.Assign(s.value.CStr())); }},
    VQ_INT("KerberosMaxAuthRetryCount", Kerberos.MaxAuthRetryCount),
    {"KerberosIncludePAC", kTF, [](Engine& e) { return Number(e.Kerberos.IncludePac != 0 ? 1 : 0); },
     WriteKerberosIncludePac},
    VQ_FLAG("AlwaysFireStartTransfer", kTF, AlwaysFireStartTransfer),
    VQ_FLAG("UseIDNs", kNum, UseIDNs),
    VQ_INT("HTTP2LocalWindowSize", Http2.LocalWindowSize),
    VQ_FLAG("ReuseDigest", kNum, ReuseDigest),
    VQ_FLAG("CompressHTTPRequest", kNum, CompressHTTPRequest),
    VQ_INT("HTTP2KeepaliveInterval", Http2.KeepaliveInterval),
    VQ_FLAG("FallBackToHTTPProxy", kTF, FallBackToHTTPProxy),
    VQ_FLAG("InterruptImmediately", kTF, InterruptImmediately),
    VQ_FLAG("UseProxyAutoConfigURL", kTF, UseProxyAutoConfigURL),
};

#undef VQ_FLAG
#undef VQ_INT
#undef VQ_TEXT
#undef VQ_READ

}  // namespace

int HttpClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  for (const Row& row : kSettings) {
    if (!setting->NameIs(row.name)) continue;
    if (row.answer == Answer::kKerberos) return Kerberos.Config(setting, result);
    if (!query) {
      if (row.write == nullptr) break;
      return row.write(*this, *setting);
    }
    if (row.read == nullptr) break;
    const Value value = row.read(*this);
    switch (row.answer) {
      case Answer::kTrueFalse: return ReturnConfigValue(result, value.number != 0 ? "True" : "False");
      case Answer::kNumber: return ReturnConfigValue(result, value.number);
      case Answer::kCopy: return ReturnConfigValue(result, value.text);
      case Answer::kField: result = value.text; return 0;
      case Answer::kNothing:
      case Answer::kKerberos: return 0;
    }
  }
  return ProtocolClient::Config(setting, result);
}

}  // namespace velquor
