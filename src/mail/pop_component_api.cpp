// The POP component: PopComponentEngine (PopClientEngine raising the
// component's events), its tables and the exported functions Velquor_POP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "mail/pop_client_engine.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/mail/pop.h"

namespace velquor {

namespace pop_events {
using namespace event_arg;
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(POP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int> kEndTransfer{VELQUOR_EVENT(POP, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(POP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Text> kHeader{VELQUOR_EVENT(POP, HEADER, "Header")};
inline constexpr Event<Int, Text, Int> kMessageList{VELQUOR_EVENT(POP, MESSAGELIST, "MessageList")};
inline constexpr Event<Int, Text> kPITrail{VELQUOR_EVENT(POP, PITRAIL, "PITrail")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(POP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(POP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int> kStartTransfer{VELQUOR_EVENT(POP, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int64Ref, Int, Bytes, Int> kTransfer{VELQUOR_EVENT(POP, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {kConnectionStatus.Info(), kEndTransfer.Info(), kError.Info(),
                                     kHeader.Info(),           kMessageList.Info(), kPITrail.Info(),
                                     kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(),
                                     kTransfer.Info()};
}  // namespace pop_events

class PopComponentEngine : public WithHostStreams<PopClientEngine> {
 public:
  int FireError(int code, const char* text) override { return pop_events::kError.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return pop_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireSSLStatus(const char* text) override { return pop_events::kSSLStatus.Fire(*this, text); }
  int FirePITrail(int direction, const char* text) override { return pop_events::kPITrail.Fire(*this, direction, text); }
  int FireHeader(const char* name, const char* value) override { return pop_events::kHeader.Fire(*this, name, value); }
  int FireMessageList(int32_t number, const char* uid, int32_t size) override {
    return pop_events::kMessageList.Fire(*this, number, uid, size);
  }
  int FireStartTransfer(int direction) override { return pop_events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int direction) override { return pop_events::kEndTransfer.Fire(*this, direction); }
  // The line is handed out from a copy, NUL-terminated while the handler runs.
  int FireTransfer(int direction, int64_t done, int percent, const char* data, int length, bool eol) override {
    if (eventCopy.Assign(data != nullptr ? data : "", data != nullptr && length > 0 ? length : 0) != 0) return 0;
    int64_t count = done;
    return pop_events::kTransfer.Fire(*this, direction, count, percent,
                                      {const_cast<char*>(eventCopy.Data()), eventCopy.Length()}, eol ? 1 : 0);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(pop_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  ByteString eventCopy;
};

namespace {

using E = PopComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

int CountHeaders(E& e) { return e.MessageHeaders.HeaderCount(); }
int CountRecipients(E& e) { return e.Recipients.AddressCount(); }

#define PROP(NAME, name) VELQUOR_PROP(POP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(POP, NAME, name)
#define TEXT_RO(NAME, name, field) \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, nullptr, nullptr}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(AUTHMECHANISM, "AuthMechanism"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AuthMechanism); },
     [](E& e, int, const PV& v) {
       if (v.number == 6) return e.SetError(VELQUOR_POP_ERR_NOT_AVAILABLE, "This functionality is not available in the Unix edition.");
       e.AuthMechanism = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(POP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); }, nullptr,
     nullptr},
    {PROP(INCLUDEHEADERS, "IncludeHeaders"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IncludeHeaders); },
     [](E& e, int, const PV& v) {
       e.IncludeHeaders = v.number != 0;
       return 0;
     },
     nullptr},
    TEXT_RO(LASTREPLY, "LastReply", reply),
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.LocalFile.fileName.CStr()); },
     [](E& e, int, const PV& v) {
       e.outputStream = nullptr;
       return e.LocalFile.SetFileName(v.data);
     },
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MAILPORT, "MailPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(MAILSERVER, "MailServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(MAXLINES, "MaxLines"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.MaxLines); },
     [](E& e, int, const PV& v) {
       e.MaxLines = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(MESSAGE, "Message"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.MessageText.Data();
       o.length = e.MessageText.Length();
       return 0;
     },
     nullptr, nullptr},
    TEXT_RO(MESSAGECC, "MessageCc", MessageCc),
    {PROP(MESSAGECOUNT, "MessageCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) {
       int rc = 0;
       const int32_t n = e.QueryMessageCount(rc);
       e.lastErrorCode = rc;
       return Number(o, n);
     },
     nullptr, nullptr},
    TEXT_RO(MESSAGEDATE, "MessageDate", MessageDate),
    TEXT_RO(MESSAGEFROM, "MessageFrom", MessageFrom),
    {PROP(MESSAGEHEADERCOUNT, "MessageHeaderCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, CountHeaders(e)); },
     nullptr, nullptr},
    {PROP(MESSAGEHEADERFIELD, "MessageHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.HeaderName(i)); }, nullptr, CountHeaders},
    {PROP(MESSAGEHEADERVALUE, "MessageHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.HeaderValue(i)); }, nullptr, CountHeaders},
    {PROP(MESSAGEHEADERSSTRING, "MessageHeadersString"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       if (int rc = e.BuildHeadersString()) return rc;
       return Text(o, e.HeadersString.CStr());
     },
     nullptr, nullptr},
    {PROP(MESSAGENUMBER, "MessageNumber"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.MessageNumber); },
     [](E& e, int, const PV& v) { return e.SetMessageNumber(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(MESSAGERECIPIENTCOUNT, "MessageRecipientCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, CountRecipients(e)); }, nullptr, nullptr},
    {PROP(MESSAGERECIPIENTADDRESS, "MessageRecipientAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Address(i)); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTNAME, "MessageRecipientName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Name(i)); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTOPTIONS, "MessageRecipientOptions"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Options(i)); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTTYPE, "MessageRecipientType"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetRecipientType(i)); }, nullptr, CountRecipients},
    TEXT_RO(MESSAGEREPLYTO, "MessageReplyTo", MessageReplyTo),
    TEXT_RO(MESSAGESUBJECT, "MessageSubject", MessageSubject),
    TEXT_RO(MESSAGETEXT, "MessageText", MessageText),
    TEXT_RO(MESSAGETO, "MessageTo", MessageTo),
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.Password, v); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(POP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(POP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.startMode != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(POP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.startMode); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(USER, "User"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.User.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.User, v); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.PerformAction(1); }},
    {METHOD(DELETE, "Delete"), [](E& e, MethodCall&) { return e.PerformAction(4); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.PerformAction(2); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformAction(0); }},
    {METHOD(LISTMESSAGESIZES, "ListMessageSizes"), [](E& e, MethodCall&) { return e.PerformAction(7); }},
    {METHOD(LISTMESSAGEUIDS, "ListMessageUIDs"), [](E& e, MethodCall&) { return e.PerformAction(8); }},
    {METHOD(LOCALIZEDATE, "LocalizeDate"),
     [](E& e, MethodCall& c) {
       const char* result = "";
       const int rc = e.ParseRfc822Date(c.Text(0), result);
       c.ReturnText(result);
       return rc;
     }},
    {METHOD(QUERYMESSAGESIZE, "QueryMessageSize"),
     [](E& e, MethodCall& c) {
       if (c.result == nullptr) return -1;
       int rc = 0;
       c.ReturnInt64(e.QueryMessageSize(rc));
       return rc;
     }},
    {METHOD(QUERYMESSAGEUID, "QueryMessageUID"),
     [](E& e, MethodCall& c) {
       int rc = 0;
       c.ReturnText(e.QueryMessageUid(rc));
       return rc;
     }},
    {METHOD(QUERYTOTALSIZE, "QueryTotalSize"),
     [](E& e, MethodCall& c) {
       if (c.result == nullptr) return -1;
       int rc = 0;
       c.ReturnInt64(e.QueryTotalSize(rc));
       return rc;
     }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.PerformAction(5); }},
    {METHOD(RETRIEVE, "Retrieve"), [](E& e, MethodCall&) { return e.Retrieve(); }},
    {METHOD(RETRIEVEHEADERS, "RetrieveHeaders"),
     [](E& e, MethodCall&) {
       const int32_t kept = e.MaxLines;
       e.MaxLines = 1;
       const int rc = e.PerformAction(3);
       e.MaxLines = kept;
       return rc;
     }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Text(0)); }},
    {METHOD(SETMESSAGESTREAM, "SetMessageStream"),
     [](E& e, MethodCall& c) {
       const int rc = e.TakeHostStream(c.Pointer(0), VELQUOR_POP_METHOD_SETMESSAGESTREAM, e.outputStream);
       if (rc == 0 && e.outputStream != nullptr) e.LocalFile.Clear();
       return rc;
     }},
};

#undef PROP
#undef METHOD
#undef TEXT_RO

}  // namespace

struct PopComponent {
  static constexpr char kName[] = "POP";
  using Engine = PopComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(POP, CONFIG, "Config");
  // Reset is the RSET command, refused from an event as every command of an action is.
  static constexpr int kResetFromEventsRefusedWith = VELQUOR_POP_ERR_BUSY;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return pop_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(POP, velquor::PopComponent)
