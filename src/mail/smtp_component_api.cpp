// The SMTP component: SmtpComponentEngine (SmtpClientEngine raising the
// component's events), its tables and the exported functions Velquor_SMTP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "mail/smtp_client_engine.h"
#include "mail/smtp_property_rows.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/mail/smtp.h"

namespace velquor {

namespace smtp_events {
using namespace event_arg;
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(SMTP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int> kEndTransfer{VELQUOR_EVENT(SMTP, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(SMTP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text> kExpand{VELQUOR_EVENT(SMTP, EXPAND, "Expand")};
inline constexpr Event<Int, Text> kPITrail{VELQUOR_EVENT(SMTP, PITRAIL, "PITrail")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(SMTP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(SMTP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int> kStartTransfer{VELQUOR_EVENT(SMTP, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int64Ref, Int, Bytes> kTransfer{VELQUOR_EVENT(SMTP, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {kConnectionStatus.Info(), kEndTransfer.Info(),   kError.Info(),
                                     kExpand.Info(),           kPITrail.Info(),       kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info(),        kStartTransfer.Info(), kTransfer.Info()};
}  // namespace smtp_events

constexpr int kSmtpNotAvailable = VELQUOR_SMTP_ERR_NOT_AVAILABLE;
constexpr const char* kNotImplementedText = "This functionality is not yet implemented.";

class SmtpComponentEngine : public SmtpClientEngine {
 public:
  int FireError(int code, const char* text) override { return smtp_events::kError.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return smtp_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireSSLStatus(const char* text) override { return smtp_events::kSSLStatus.Fire(*this, text); }
  int FirePITrail(int direction, const char* text) override {
    return smtp_events::kPITrail.Fire(*this, direction, text);
  }
  int FireExpand(const char* text) override { return smtp_events::kExpand.Fire(*this, text); }
  int FireStartTransfer(int direction) override { return smtp_events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int direction) override { return smtp_events::kEndTransfer.Fire(*this, direction); }
  // The block is handed out from a copy, whose terminating byte reads as NUL
  // while the host's handler runs.
  int FireTransfer(int direction, int64_t done, int percent, const char* data, int length) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    int64_t count = done;
    return smtp_events::kTransfer.Fire(*this, direction, count, percent, span);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(smtp_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  ByteString eventCopy;
};

namespace {

using E = SmtpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

int CountHeaders(E& e) { return e.MessageHeaders.Count() / 2; }

// The To recipients become the address, then the action runs.
int WithSendTo(E& e, MethodCall& c, int action) {
  if (int rc = e.Recipients.AddAddresses(c.Text(0), 0)) return rc;
  return e.PerformAction(action);
}

#define PROP(NAME, name) VELQUOR_PROP(SMTP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(SMTP, NAME, name)
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ALLOWEXTENSIONS, "AllowExtensions"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.AllowExtensions != 0); },
     [](E& e, int, const PV& v) {
       e.AllowExtensions = v.number != 0 ? -1 : 0;
       return 0;
     },
     nullptr},
    VELQUOR_SMTP_ROWS_AUTHMECHANISM_TO_DELIVERYNOTIFICATIONTO(SMTP)
    VELQUOR_FIREWALL_PROPERTIES(SMTP)
    VELQUOR_SMTP_ROWS_FROM_TO_MAILSERVER(SMTP)
    {PROP(MESSAGE, "Message"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.MessageText.Data();
       o.length = e.MessageText.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return e.SetMessage(v.data, v.length); }, nullptr},
    VELQUOR_SMTP_ROW_MESSAGEDATE(SMTP)
    {PROP(MESSAGEHEADERCOUNT, "MessageHeaderCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, CountHeaders(e)); }, nullptr, nullptr},
    {PROP(MESSAGEHEADERFIELD, "MessageHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.GetItem(2 * i)); }, nullptr, CountHeaders},
    {PROP(MESSAGEHEADERVALUE, "MessageHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.GetItem(2 * i + 1)); }, nullptr, CountHeaders},
    {PROP(MESSAGEHEADERSSTRING, "MessageHeadersString"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       if (int rc = e.BuildHeaders(false)) return rc;
       return Text(o, e.MessageHeadersString.CStr());
     },
     nullptr, nullptr},
    VELQUOR_SMTP_ROWS_MESSAGEID_TO_RECIPIENTTYPE(SMTP)
    {PROP(MESSAGETEXT, "MessageText"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MessageText.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMessageText(v.data); }, nullptr},
    {PROP(OTHERHEADERS, "OtherHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.OtherHeaders.CStr()); },
     [](E& e, int, const PV& v) { return e.SetOtherHeaders(v.data); }, nullptr},
    VELQUOR_SMTP_ROWS_PASSWORD_TO_REPLYTO(SMTP)
    {PROP(RETURNPATH, "ReturnPath"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ReturnPath.CStr()); },
     [](E& e, int, const PV& v) { return e.SetReturnPath(v.data); }, nullptr},
    VELQUOR_SMTP_ROWS_SENDTO_SENSITIVITY(SMTP)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SMTP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SMTP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    VELQUOR_SMTP_ROWS_SSLENABLED_SSLPROVIDER(SMTP)
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(SMTP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    VELQUOR_SMTP_ROWS_SSLSTARTMODE_TO_USER(SMTP)
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.PerformAction(1); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.PerformAction(2); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(EXPAND, "Expand"), [](E& e, MethodCall& c) { return WithSendTo(e, c, 5); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformAction(0); }},
    {METHOD(PROCESSQUEUE, "ProcessQueue"), [](E& e, MethodCall& c) { return e.ProcessQueue(c.Text(0)); }},
    {METHOD(QUEUE, "Queue"),
     [](E& e, MethodCall& c) {
       int rc = e.QueueMessage(c.Text(0), e.QueuedFileName);
       if (rc == 0) c.ReturnText(e.QueuedFileName.CStr());
       return rc;
     }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.PerformAction(4); }},
    {METHOD(SEND, "Send"), [](E& e, MethodCall&) { return e.PerformAction(3); }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Text(0)); }},
    {METHOD(SENDTOTERMINALANDEMAIL, "SendToTerminalAndEmail"), [](E& e, MethodCall&) { return e.PerformAction(7); }},
    {METHOD(SENDTOTERMINALONLY, "SendToTerminalOnly"), [](E& e, MethodCall&) { return e.PerformAction(9); }},
    {METHOD(SENDTOTERMINALOREMAIL, "SendToTerminalOrEmail"), [](E& e, MethodCall&) { return e.PerformAction(8); }},
    {METHOD(SETMESSAGESTREAM, "SetMessageStream"),
     [](E& e, MethodCall&) { return e.SetError(kSmtpNotAvailable, kNotImplementedText); }},
    {METHOD(VERIFY, "Verify"), [](E& e, MethodCall& c) { return WithSendTo(e, c, 6); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct SmtpComponent {
  static constexpr char kName[] = "SMTP";
  using Engine = SmtpComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(SMTP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return smtp_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

using SmtpComponentApi = ComponentApi<SmtpComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(SMTP, velquor::SmtpComponent)
