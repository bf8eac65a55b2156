// The SMTP component: SmtpComponentEngine (SmtpClientEngine raising the
// component's events), its tables and the exported functions Velquor_SMTP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/text/header_text_encoder.h"
#include "mail/smtp_client_engine.h"
#include "net/firewall_property_rows.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/smtp.h"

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
constexpr const char* kUnixEditionText = "This functionality is not available in the Unix edition.";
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
    if (eventCopy.Assign(data != nullptr ? data : "", data != nullptr && length > 0 ? length : 0) != 0) return 0;
    int64_t count = done;
    return smtp_events::kTransfer.Fire(*this, direction, count, percent,
                                       {const_cast<char*>(eventCopy.Data()), eventCopy.Length()});
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    ByteString copy;
    copy.Assign(certificate != nullptr ? certificate : "", certificate != nullptr && length > 0 ? length : 0);
    int32_t answer = accept;
    smtp_events::kSSLServerAuthentication.Fire(*this, {const_cast<char*>(copy.Data()), copy.Length()}, subject,
                                               issuer, status, answer);
    accept = answer;
    return 0;
  }

  // From and ReplyTo are kept as encoded address headers, Subject as an
  // encoded text header, each with MaxHeaderLength and CharsetMode.
  int SetAddressHeader(ByteString& field, const char* text) {
    HeaderTextEncoder encoded;
    if (int rc = encoded.EncodeAddressHeader(text, MaxHeaderLength, CharsetMode, nullptr)) return rc;
    return field.Assign(encoded.Data(), encoded.Length());
  }
  int SetSubjectHeader(const char* text) {
    HeaderTextEncoder encoded;
    if (int rc = encoded.EncodeTextHeader(text, MaxHeaderLength, CharsetMode, nullptr)) return rc;
    return Subject.Assign(encoded.Data(), encoded.Length());
  }

  ByteString eventCopy;
  ByteString recipientText;
};

namespace {

using E = SmtpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

// The recipients of one type as header text; Set replaces them.
template <int kType>
int GetRecipients(E& e, int, PV& out) {
  if (int rc = e.Recipients.GetAddress(kType, e.recipientText)) return rc;
  return Text(out, e.recipientText.CStr());
}
template <int kType>
int SetRecipients(E& e, int, const PV& in) {
  return e.Recipients.AddAddresses(in.data, kType);
}

// A generated date or id is kept behind "*"; the property shows it without.
const char* WithoutStar(const CharsetString& text) {
  const char* s = text.CStr();
  return s[0] == '*' && s[1] != '\0' ? s + 1 : s;
}

int CountRecipients(E& e) { return e.Recipients.AddressCount(); }
int CountHeaders(E& e) { return e.MessageHeaders.Count() / 2; }

int SetSslStartMode(E& e, int, const PV& v) {
  const int mode = static_cast<int>(v.number);
  if (mode != e.startMode) {
    e.startMode = static_cast<uint8_t>(mode);
    e.OnSslStartModeChanged();
  }
  return e.SetTlsActive(e.startMode < 2);
}

int SetAuthMechanism(E& e, int, const PV& v) {
  if (v.number == 6) return e.SetError(kSmtpNotAvailable, kUnixEditionText);
  e.AuthMechanism = static_cast<int32_t>(v.number);
  return 0;
}

int SetMessageRecipientCount(E& e, int, const PV& v) {
  if (v.number < 0) return kArrayIndexOutOfRange;
  return e.Recipients.Resize(static_cast<int>(v.number) * MailAddressList::kItemsPerAddress);
}

int SetRecipientType(E& e, int i, const PV& v) {
  return e.Recipients.SetItemInt(i * MailAddressList::kItemsPerAddress + 3, static_cast<int32_t>(v.number));
}

// The To recipients become the address, then the action runs.
int WithSendTo(E& e, MethodCall& c, int action) {
  if (int rc = e.Recipients.AddAddresses(c.Text(0), 0)) return rc;
  return e.PerformAction(action);
}

#define PROP(NAME, name) VELQUOR_PROP(SMTP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(SMTP, NAME, name)
#define INT_FIELD(NAME, name, field)                                                   \
  {PROP(NAME, name), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.field); }, \
   [](E& e, int, const PV& v) {                                                        \
     e.field = static_cast<int32_t>(v.number);                                         \
     return 0;                                                                         \
   },                                                                                  \
   nullptr}
#define TEXT_FIELD(NAME, name, field)                                                       \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return SetText(e.field, v); }, nullptr}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ALLOWEXTENSIONS, "AllowExtensions"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.AllowExtensions != 0); },
     [](E& e, int, const PV& v) {
       e.AllowExtensions = v.number != 0 ? -1 : 0;
       return 0;
     },
     nullptr},
    {PROP(AUTHMECHANISM, "AuthMechanism"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.AuthMechanism); }, SetAuthMechanism, nullptr},
    {PROP(BCC, "BCc"), PropertyKind::kString, GetRecipients<2>, SetRecipients<2>, nullptr},
    {PROP(CC, "Cc"), PropertyKind::kString, GetRecipients<1>, SetRecipients<1>, nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    TEXT_FIELD(DELIVERYNOTIFICATIONTO, "DeliveryNotificationTo", DeliveryNotificationTo),
    VELQUOR_FIREWALL_PROPERTIES(SMTP)
    {PROP(FROM, "From"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.From.CStr()); },
     [](E& e, int, const PV& v) { return e.SetAddressHeader(e.From, v.data); }, nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); },
     nullptr, nullptr},
    INT_FIELD(IMPORTANCE, "Importance", Importance),
    {PROP(LASTREPLY, "LastReply"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.reply.CStr()); },
     nullptr, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MAILPORT, "MailPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(MAILSERVER, "MailServer"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(MESSAGE, "Message"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.MessageText.Data();
       o.length = e.MessageText.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return e.SetMessage(v.data, v.length); }, nullptr},
    {PROP(MESSAGEDATE, "MessageDate"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, WithoutStar(e.MessageDate)); },
     [](E& e, int, const PV& v) { return e.SetMessageDate(v.data); }, nullptr},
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
    {PROP(MESSAGEID, "MessageId"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.MessageIdText()); },
     [](E& e, int, const PV& v) { return e.SetMessageId(v.data); }, nullptr},
    {PROP(MESSAGERECIPIENTCOUNT, "MessageRecipientCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, CountRecipients(e)); }, SetMessageRecipientCount, nullptr},
    {PROP(MESSAGERECIPIENTADDRESS, "MessageRecipientAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Address(i)); },
     [](E& e, int i, const PV& v) { return e.SetRecipientAddress(i, v.data); }, CountRecipients},
    {PROP(MESSAGERECIPIENTNAME, "MessageRecipientName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Name(i)); },
     [](E& e, int i, const PV& v) { return e.SetRecipientName(i, v.data); }, CountRecipients},
    {PROP(MESSAGERECIPIENTOPTIONS, "MessageRecipientOptions"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Recipients.Options(i)); },
     [](E& e, int i, const PV& v) { return e.SetRecipientOptions(i, v.data); }, CountRecipients},
    {PROP(MESSAGERECIPIENTTYPE, "MessageRecipientType"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetRecipientType(i)); }, SetRecipientType, CountRecipients},
    {PROP(MESSAGETEXT, "MessageText"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MessageText.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMessageText(v.data); }, nullptr},
    {PROP(OTHERHEADERS, "OtherHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.OtherHeaders.CStr()); },
     [](E& e, int, const PV& v) { return e.SetOtherHeaders(v.data); }, nullptr},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return e.SetPassword(v.data); }, nullptr},
    INT_FIELD(PRIORITY, "Priority", Priority),
    {PROP(READRECEIPTTO, "ReadReceiptTo"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ReadReceiptTo.CStr()); },
     [](E& e, int, const PV& v) { return e.SetReadReceiptTo(v.data); }, nullptr},
    {PROP(REPLYTO, "ReplyTo"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.ReplyTo.CStr()); },
     [](E& e, int, const PV& v) { return e.SetAddressHeader(e.ReplyTo, v.data); }, nullptr},
    {PROP(RETURNPATH, "ReturnPath"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ReturnPath.CStr()); },
     [](E& e, int, const PV& v) { return e.SetReturnPath(v.data); }, nullptr},
    {PROP(SENDTO, "SendTo"), PropertyKind::kString, GetRecipients<0>, SetRecipients<0>, nullptr},
    INT_FIELD(SENSITIVITY, "Sensitivity", Sensitivity),
    VELQUOR_CERTIFICATE_PROPERTIES(SMTP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", &E::SSLAcceptServerCert)
    VELQUOR_CLIENT_CERTIFICATE_PROPERTIES(SMTP, SSLCERT, "SSLCert", &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.startMode != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(SMTP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.startMode); },
     SetSslStartMode, nullptr},
    {PROP(SUBJECT, "Subject"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Subject.CStr()); },
     [](E& e, int, const PV& v) { return e.SetSubjectHeader(v.data); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(USER, "User"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.User.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUser(v.data); }, nullptr},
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

#undef INT_FIELD
#undef TEXT_FIELD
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
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.AuthMechanism = 0;
    e.Recipients.AddAddresses("", 2);
    e.Recipients.AddAddresses("", 1);
    e.SetDeliveryNotificationTo("");
    e.tunnel.FirewallPort = 0;
    e.tunnel.ClearFirewall();
    e.tunnel.SetFirewallHost("");
    e.tunnel.SetFirewallPassword("");
    e.tunnel.SetFirewallUser("");
    e.SetAddressHeader(e.From, "");
    e.Importance = 0;
    e.SetRemoteHost("");
    e.SetMessageText("");
    e.Priority = 0;
    e.SetReadReceiptTo("");
    e.SetAddressHeader(e.ReplyTo, "");
    e.SetReturnPath("");
    e.Recipients.AddAddresses("", 0);
    e.Sensitivity = 0;
    e.SSLAcceptServerCert.Load("MY", 2, "", "", 0, nullptr);
    e.SSLCert.Load("MY", 2, "", "", 0, nullptr);
    e.SetSslProvider(kSslProviderAutomatic);
    e.SetSslStartMode(kSslStartNone);
    e.SetSubjectHeader("");
    e.SetTimeout(e.TimeoutInMilliseconds ? SmtpClientEngine::kDefaultTimeoutSeconds * 1000
                                         : SmtpClientEngine::kDefaultTimeoutSeconds,
                 true);
  }
};

using SmtpComponentApi = ComponentApi<SmtpComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(SMTP, velquor::SmtpComponent)
