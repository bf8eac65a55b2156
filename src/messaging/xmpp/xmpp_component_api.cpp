// The XMPP component: XmppComponentEngine (XmppClientEngine raising the
// component's events), its tables and the exported functions Velquor_XMPP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "messaging/xmpp/xmpp_client_engine.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/messaging/xmpp.h"

namespace velquor {

namespace xmpp_events {
using namespace event_arg;
inline constexpr Event<Int> kBuddyUpdate{VELQUOR_EVENT(XMPP, BUDDYUPDATE, "BuddyUpdate")};
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(XMPP, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(XMPP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(XMPP, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text, Text, Int> kEndTransfer{VELQUOR_EVENT(XMPP, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(XMPP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Text, Text, Text, IntRef> kIQ{VELQUOR_EVENT(XMPP, IQ, "IQ")};
inline constexpr Event<Text, Text, Text, Text, Int, Text, Text, Text, Text, Text> kMessageIn{
    VELQUOR_EVENT(XMPP, MESSAGEIN, "MessageIn")};
inline constexpr Event<Int, Text> kPITrail{VELQUOR_EVENT(XMPP, PITRAIL, "PITrail")};
inline constexpr Event<Text, Text, Text, Int, Text> kPresence{VELQUOR_EVENT(XMPP, PRESENCE, "Presence")};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(XMPP, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(XMPP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(XMPP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int, Text, Text, Text, Text, TextRef, Text, Int64Ref, IntRef> kStartTransfer{
    VELQUOR_EVENT(XMPP, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Text, Text, IntRef> kSubscriptionRequest{
    VELQUOR_EVENT(XMPP, SUBSCRIPTIONREQUEST, "SubscriptionRequest")};
inline constexpr Event<> kSync{VELQUOR_EVENT(XMPP, SYNC, "Sync")};
inline constexpr Event<Int, Text, Text, Int64Ref, Int, Bytes, IntRef> kTransfer{VELQUOR_EVENT(XMPP, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {
    kBuddyUpdate.Info(), kConnected.Info(),   kConnectionStatus.Info(), kDisconnected.Info(),
    kEndTransfer.Info(), kError.Info(),       kIQ.Info(),               kMessageIn.Info(),
    kPITrail.Info(),     kPresence.Info(),    kReadyToSend.Info(),      kSSLServerAuthentication.Info(),
    kSSLStatus.Info(),   kStartTransfer.Info(), kSubscriptionRequest.Info(), kSync.Info(),
    kTransfer.Info()};
}  // namespace xmpp_events

class XmppComponentEngine : public XmppClientEngine {
 public:
  int FireBuddyUpdate(int index) override { return xmpp_events::kBuddyUpdate.Fire(*this, index); }
  int FireConnected(int code, const char* text) override { return xmpp_events::kConnected.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return xmpp_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireDisconnected(int code, const char* text) override {
    return xmpp_events::kDisconnected.Fire(*this, code, text);
  }
  int FireEndTransfer(int direction, const char* fileId, const char* fileName, int completed) override {
    return xmpp_events::kEndTransfer.Fire(*this, direction, fileId, fileName, completed);
  }
  int FireError(int code, const char* text) override { return xmpp_events::kError.Fire(*this, code, text); }
  int FireIq(const char* stanza, const char* id, const char* from, const char* type, int& ignore) override {
    int32_t answer = ignore;
    xmpp_events::kIQ.Fire(*this, stanza, id, from, type, answer);
    ignore = answer;
    return 0;
  }
  int FireMessageIn(const char* id, const char* from, const char* domain, const char* resource, int type,
                    const char* subject, const char* thread, const char* text, const char* html,
                    const char* other) override {
    return xmpp_events::kMessageIn.Fire(*this, id, from, domain, resource, type, subject, thread, text, html, other);
  }
  int FirePITrail(int direction, const char* text) override {
    return xmpp_events::kPITrail.Fire(*this, direction, text);
  }
  int FirePresence(const char* user, const char* domain, const char* resource, int availability,
                   const char* status) override {
    return xmpp_events::kPresence.Fire(*this, user, domain, resource, availability, status);
  }
  int FireReadyToSend() override { return xmpp_events::kReadyToSend.Fire(*this); }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(xmpp_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }
  int FireSSLStatus(const char* text) override { return xmpp_events::kSSLStatus.Fire(*this, text); }
  // The host may rename the file: its text replaces the name.
  int FireStartTransfer(int direction, const char* fileId, const char* user, const char* domain,
                        const char* resource, ByteString& fileName, const char* date, int64_t size,
                        int& accept) override {
    ByteString name;
    name.CopyFrom(fileName);
    const char* nameRef = name.CStr();
    int32_t answer = accept;
    int64_t bytes = size;
    xmpp_events::kStartTransfer.Fire(*this, direction, fileId, user, domain, resource, nameRef, date, bytes, answer);
    fileName.Assign(nameRef != nullptr ? nameRef : "");
    accept = answer;
    return 0;
  }
  int FireSubscriptionRequest(const char* from, const char* domain, int& accept) override {
    int32_t answer = accept;
    xmpp_events::kSubscriptionRequest.Fire(*this, from, domain, answer);
    accept = answer;
    return 0;
  }
  int FireSync() override { return xmpp_events::kSync.Fire(*this); }
  // Received blocks are handed out from a copy.
  int FireTransfer(int direction, const char* fileId, const char* fileName, int64_t transferred, int percent,
                   const char* data, int length, int& cancel) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    int32_t answer = cancel;
    int64_t done = transferred;
    xmpp_events::kTransfer.Fire(*this, direction, fileId, fileName, done, percent, span, answer);
    cancel = answer;
    return 0;
  }

  void ApplyComponentDefaults() {
    Reset();
    ApplyConnectionDefaults();
    SetTimeout(60, true);
  }

  ByteString eventCopy;
};

namespace {

using E = XmppComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

int CountBuddies(E& e) { return e.roster.Count(); }
int CountUserInfo(E& e) { return e.UserInfoCount(); }

constexpr char kBuddyIndexText[] = "Invalid Buddy index";
constexpr char kUserInfoIndexText[] = "Invalid UserInfo index.";

#define PROP(NAME, name) VELQUOR_PROP(XMPP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(XMPP, NAME, name)
#define TEXT_FIELD(NAME, name, field)                                                                  \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return SetText(e.field, v); }, nullptr}
#define BUDDY_TEXT(NAME, name, getter)                                                                       \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.getter(i)); }, nullptr, \
   CountBuddies, false, kBuddyIndexText}

constexpr PropertyInfo<E> kProperties[] = {
    TEXT_FIELD(AUTHDOMAIN, "AuthDomain", AuthDomain),
    {PROP(AUTHMETHODS, "AuthMethods"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, XmppGetAuthMethods(e.authMethods, *o.scratch)); },
     [](E& e, int, const PV& v) { return e.SetAuthMethods(v.data, e.authMethods); }, nullptr},
    {PROP(BUDDYCOUNT, "BuddyCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.roster.Count()); },
     nullptr, nullptr},
    BUDDY_TEXT(BUDDYGROUP, "BuddyGroup", GetBuddyGroup),
    BUDDY_TEXT(BUDDYID, "BuddyId", GetBuddyId),
    {PROP(BUDDYNICKNAME, "BuddyNickName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetBuddyNickName(i)); },
     [](E& e, int i, const PV& v) { return e.SetBuddyNickName(i, v.data); }, CountBuddies, false, kBuddyIndexText},
    BUDDY_TEXT(BUDDYREALNAME, "BuddyRealName", GetBuddyRealName),
    {PROP(BUDDYSUBSCRIPTION, "BuddySubscription"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetBuddySubscription(i)); }, nullptr, CountBuddies, false,
     kBuddyIndexText},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(XMPP)
    {PROP(IMPORT, "IMPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(IMSERVER, "IMServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.IMServer.CStr()); },
     [](E& e, int, const PV& v) { return e.SetImServer(v.data); }, nullptr},
    TEXT_FIELD(LOCALDIRECTORY, "LocalDirectory", LocalDirectory),
    TEXT_FIELD(LOCALFILE, "LocalFile", LocalFile),
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MESSAGEHTML, "MessageHTML"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MessageHTML.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMessageHtml(v.data); }, nullptr},
    TEXT_FIELD(MESSAGEOTHERDATA, "MessageOtherData", MessageOtherData),
    TEXT_FIELD(MESSAGESUBJECT, "MessageSubject", MessageSubject),
    TEXT_FIELD(MESSAGETEXT, "MessageText", MessageText),
    TEXT_FIELD(MESSAGETHREAD, "MessageThread", MessageThread),
    {PROP(MESSAGETYPE, "MessageType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.MessageType); },
     [](E& e, int, const PV& v) {
       e.MessageType = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return e.SetPassword(v.data); }, nullptr},
    {PROP(PRESENCE, "Presence"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Presence); }, nullptr,
     nullptr},
    {PROP(RESOURCE, "Resource"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.jid.resource.CStr()); },
     [](E& e, int, const PV& v) { return e.SetResource(v.data); }, nullptr},
    {PROP(SERVERDOMAIN, "ServerDomain"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.EffectiveServerDomain()); },
     [](E& e, int, const PV& v) { return e.SetServerDomain(v.data); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(XMPP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(XMPP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode() != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(XMPP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode()); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    {PROP(STATUS, "Status"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Status.CStr()); }, nullptr,
     nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(USER, "User"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.User()); },
     [](E& e, int, const PV& v) { return e.SetUser(v.data); }, nullptr},
    {PROP(USERDOMAIN, "UserDomain"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.EffectiveUserDomain()); },
     [](E& e, int, const PV& v) { return SetText(e.UserDomain, v); }, nullptr},
    {PROP(USERINFOCOUNT, "UserInfoCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.UserInfoCount()); },
     [](E& e, int, const PV& v) { return e.SetUserInfoCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(USERINFOFIELD, "UserInfoField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetUserInfoField(i)); },
     [](E& e, int i, const PV& v) { return e.SetUserInfoField(i, v.data); }, CountUserInfo, false,
     kUserInfoIndexText},
    {PROP(USERINFOVALUE, "UserInfoValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetUserInfoValue(i)); },
     [](E& e, int i, const PV& v) { return e.SetUserInfoValue(i, v.data); }, CountUserInfo, false,
     kUserInfoIndexText},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADD, "Add"), [](E& e, MethodCall& c) { return e.AddBuddy(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(CANCEL, "Cancel"), [](E& e, MethodCall& c) { return e.CancelSubscription(c.Text(0)); }},
    {METHOD(CHANGEPASSWORD, "ChangePassword"), [](E& e, MethodCall& c) { return e.ChangePassword(c.Text(0)); }},
    {METHOD(CHANGEPRESENCE, "ChangePresence"),
     [](E& e, MethodCall& c) { return e.ChangePresence(c.Int(0), c.Text(1)); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.Connect(e.User(), e.Password.CStr()); }},
    {METHOD(CONNECTTO, "ConnectTo"), [](E& e, MethodCall& c) { return e.Connect(c.Text(0), c.Text(1)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.Disconnect(); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, &e);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"),
     [](E& e, MethodCall&) {
       e.CloseAllTransfers();
       e.interruptRequest = true;
       return 0;
     }},
    {METHOD(PROBEPRESENCE, "ProbePresence"), [](E& e, MethodCall& c) { return e.ProbePresence(c.Text(0)); }},
    {METHOD(QUERYREGISTER, "QueryRegister"), [](E& e, MethodCall& c) { return e.QueryRegister(c.Text(0)); }},
    {METHOD(REGISTERUSER, "RegisterUser"), [](E& e, MethodCall& c) { return e.RegisterUser(c.Text(0)); }},
    {METHOD(REMOVE, "Remove"), [](E& e, MethodCall& c) { return e.RemoveBuddy(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(RETRIEVEROSTER, "RetrieveRoster"), [](E& e, MethodCall&) { return e.RequestRoster(); }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendStanza(c.Text(0)); }},
    {METHOD(SENDFILE, "SendFile"), [](E& e, MethodCall& c) { return e.SendFile(c.Text(0)); }},
    {METHOD(SENDMESSAGE, "SendMessage"),
     [](E& e, MethodCall& c) {
       const int rc = e.SendMessage(c.Text(0));
       if (rc == 0) c.ReturnText(e.lastMessageId.CStr());
       return rc;
     }},
    {METHOD(SETUSERINFO, "SetUserInfo"), [](E& e, MethodCall& c) { return e.SetUserInfo(c.Text(0), c.Text(1)); }},
    {METHOD(SUBSCRIBETO, "SubscribeTo"), [](E& e, MethodCall& c) { return e.SubscribeTo(c.Text(0)); }},
    {METHOD(UNREGISTER, "Unregister"), [](E& e, MethodCall&) { return e.Unregister(); }},
    {METHOD(UNSUBSCRIBETO, "UnsubscribeTo"), [](E& e, MethodCall& c) { return e.UnsubscribeTo(c.Text(0)); }},
    {METHOD(UPDATEBUDDYGROUP, "UpdateBuddyGroup"),
     [](E& e, MethodCall& c) { return e.UpdateBuddyGroup(c.Int(0), c.Text(1)); }},
};

#undef PROP
#undef METHOD
#undef TEXT_FIELD
#undef BUDDY_TEXT

}  // namespace

struct XmppComponent {
  static constexpr char kName[] = "XMPP";
  using Engine = XmppComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(XMPP, CONFIG, "Config");
  static constexpr bool kCheckIndexSetsText = true;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return xmpp_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

using XmppComponentApi = ComponentApi<XmppComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(XMPP, velquor::XmppComponent)
