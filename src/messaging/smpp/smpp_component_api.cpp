// The SMPP component: SmppComponentEngine (SmsGatewayClientEngine raising
// the component's events), its tables and the exported functions
// Velquor_SMPP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "messaging/smpp/sms_gateway_engine.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/messaging/smpp.h"

namespace velquor {

namespace smpp_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(SMPP, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(SMPP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(SMPP, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(SMPP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Text, Text, Bytes, Int, Int, Int, Text, IntRef> kMessageIn{
    VELQUOR_EVENT(SMPP, MESSAGEIN, "MessageIn")};
inline constexpr Event<Text, Int, Int, Text> kMessageStatus{VELQUOR_EVENT(SMPP, MESSAGESTATUS, "MessageStatus")};
inline constexpr Event<Int, Bytes, Int, Int, Text, Text, Int> kPITrail{VELQUOR_EVENT(SMPP, PITRAIL, "PITrail")};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(SMPP, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(SMPP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(SMPP, SSLSTATUS, "SSLStatus")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),    kConnectionStatus.Info(), kDisconnected.Info(),
                                     kError.Info(),        kMessageIn.Info(),        kMessageStatus.Info(),
                                     kPITrail.Info(),      kReadyToSend.Info(),      kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info()};
}  // namespace smpp_events

class SmppComponentEngine : public SmsGatewayClientEngine {
 public:
  int FireConnected(int code, const char* text) override { return smpp_events::kConnected.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return smpp_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireDisconnected(int code, const char* text) override {
    return smpp_events::kDisconnected.Fire(*this, code, text);
  }
  int FireError(int code, const char* text) override { return smpp_events::kError.Fire(*this, code, text); }
  // The text is handed out with its length (binary data holds NULs), from a copy.
  int FireMessageIn(const SmppMessageIn& m, int32_t& responseStatus) override {
    int32_t answer = responseStatus;
    event_arg::ByteSpan text;
    if (event_arg::CopyBytes(messageCopy, m.text, m.textLength, text) != 0) return 0;
    smpp_events::kMessageIn.Fire(*this, m.sourceAddress, m.scheduleDeliveryTime, m.validityPeriod, text, m.partNumber,
                                 m.partCount, m.reference, m.destinationAddress, answer);
    responseStatus = answer;
    return 0;
  }
  int FireMessageStatus(const char* id, int state, int error, const char* finalDate) override {
    return smpp_events::kMessageStatus.Fire(*this, id, state, error, finalDate);
  }
  // The PDU is handed out from a copy.
  int FirePduTrail(int direction, const char* pdu, int length, int commandLength, uint32_t commandId,
                   const char* name, const char* status, uint32_t sequenceNumber) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(pduCopy, pdu, length, span) != 0) return 0;
    return smpp_events::kPITrail.Fire(*this, direction, span, commandLength, static_cast<int32_t>(commandId), name,
                                      status, static_cast<int32_t>(sequenceNumber));
  }
  int FireReadyToSend() override { return smpp_events::kReadyToSend.Fire(*this); }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(smpp_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer,
                                status, accept);
  }
  int FireSSLStatus(const char* text) override { return smpp_events::kSSLStatus.Fire(*this, text); }

  // Creation defaults after the engine's reset.
  void ApplyComponentDefaults() {
    productName.Assign("Velquor");
    SetBuildNumber("9357");
    ApplyConnectionDefaults();
    SetTimeout(60, true);
  }

  ByteString pduCopy;
  ByteString messageCopy;
  ByteString commandResponse;
};

namespace {

using E = SmppComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }
int CountRecipients(E& e) { return e.RecipientCount(); }
constexpr char kRecipientIndexText[] = "Recipient index out of bounds.";

#define PROP(NAME, name) VELQUOR_PROP(SMPP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(SMPP, NAME, name)
#define TEXT_FIELD(NAME, name, field)                                                                  \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return SetText(e.field, v); }, nullptr}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.IsConnected() && e.IsBound()); }, nullptr, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(SMPP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsIdle()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    TEXT_FIELD(MESSAGEEXPIRATION, "MessageExpiration", MessageExpiration),
    {PROP(MESSAGEID, "MessageId"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.MessageId.CStr()); },
     nullptr, nullptr},
    {PROP(MESSAGEPRIORITY, "MessagePriority"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.MessagePriority); },
     [](E& e, int, const PV& v) { return e.SetMessagePriority(IntOf(v)); }, nullptr},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return e.SetPassword(v.data); }, nullptr},
    {PROP(PROTOCOL, "Protocol"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Protocol); },
     [](E& e, int, const PV& v) {
       e.Protocol = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(RECIPIENTCOUNT, "RecipientCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.RecipientCount()); },
     [](E& e, int, const PV& v) { return e.SetRecipientCount(IntOf(v)); }, nullptr},
    {PROP(RECIPIENTADDRESS, "RecipientAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRecipientAddress(i)); },
     [](E& e, int i, const PV& v) { return e.SetRecipientAddress(i, v.data); }, CountRecipients, false,
     kRecipientIndexText},
    {PROP(RECIPIENTTYPE, "RecipientType"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetRecipientType(i)); },
     [](E& e, int i, const PV& v) { return e.SetRecipientType(i, IntOf(v)); }, CountRecipients, false,
     kRecipientIndexText},
    TEXT_FIELD(SCHEDULEDDELIVERY, "ScheduledDelivery", ScheduledDelivery),
    TEXT_FIELD(SENDERADDRESS, "SenderAddress", SenderAddress),
    {PROP(SERVICETYPE, "ServiceType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ServiceType); },
     [](E& e, int, const PV& v) { return e.SetServiceType(IntOf(v)); }, nullptr},
    {PROP(SMPPPORT, "SMPPPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(IntOf(v)); }, nullptr},
    {PROP(SMPPSERVER, "SMPPServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(SMPPVERSION, "SMPPVersion"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SMPPVersion); },
     [](E& e, int, const PV& v) { return e.SetSMPPVersion(IntOf(v)); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SMPP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SMPP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode() != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(IntOf(v)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(SMPP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode()); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(IntOf(v)); }, nullptr},
    {PROP(SYSTEMTYPE, "SystemType"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.SystemType.CStr()); },
     [](E& e, int, const PV& v) { return e.SetSystemType(v.data); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(IntOf(v), true);
       return 0;
     },
     nullptr},
    {PROP(USERID, "UserId"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.UserId.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUserId(v.data); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDRECIPIENT, "AddRecipient"), [](E& e, MethodCall& c) { return e.AddRecipient(c.Int(0), c.Text(1)); }},
    {METHOD(CANCELMESSAGE, "CancelMessage"), [](E& e, MethodCall& c) { return e.CancelMessage(c.Text(0)); }},
    {METHOD(CHECKLINK, "CheckLink"), [](E& e, MethodCall&) { return e.CheckLink(); }},
    {METHOD(CHECKMESSAGESTATUS, "CheckMessageStatus"), [](E& e, MethodCall& c) { return e.QueryMessage(c.Text(0)); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.Connect(); }},
    {METHOD(CONNECTTO, "ConnectTo"), [](E& e, MethodCall& c) { return e.Logon(c.Text(0), c.Text(1)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.Disconnect(); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, &e);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(REPLACEMESSAGE, "ReplaceMessage"),
     [](E& e, MethodCall& c) {
       const char* text = c.Text(1);
       return e.ReplaceMessage(c.Text(0), text, static_cast<int>(std::strlen(text)));
     }},
    {METHOD(RESET, "Reset"),
     [](E& e, MethodCall&) {
       e.Reset();
       e.ApplyComponentDefaults();
       return 0;
     }},
    {METHOD(SENDCOMMAND, "SendCommand"),
     [](E& e, MethodCall& c) {
       int length = 0;
       const char* payload = c.Bytes(1, &length);
       const int rc = e.SendCommand(c.Int(0), payload, length, e.commandResponse);
       if (rc == 0) c.ReturnBytes(e.commandResponse.Data(), e.commandResponse.Length());
       return rc;
     }},
    {METHOD(SENDDATA, "SendData"),
     [](E& e, MethodCall& c) {
       int length = 0;
       const char* data = c.Bytes(0, &length);
       const char* id = nullptr;
       const int rc = e.SendData(data, length, id);
       if (rc == 0) c.ReturnText(id);
       return rc;
     }},
    {METHOD(SENDMESSAGE, "SendMessage"),
     [](E& e, MethodCall& c) {
       const char* text = c.Text(0);
       const char* id = nullptr;
       const int rc = e.SendMessage(text, static_cast<int>(std::strlen(text)), id);
       if (rc == 0) c.ReturnText(id);
       return rc;
     }},
};

#undef PROP
#undef METHOD
#undef TEXT_FIELD

}  // namespace

struct SmppComponent {
  static constexpr char kName[] = "SMPP";
  using Engine = SmppComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(SMPP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return smpp_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

using SmppComponentApi = ComponentApi<SmppComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(SMPP, velquor::SmppComponent)
