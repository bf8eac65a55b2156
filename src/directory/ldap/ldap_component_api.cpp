// The LDAP component: LdapComponentEngine (LdapClientEngine raising the
// component's events), its tables and the exported functions Velquor_LDAP_*.
#include <span>

#include "directory/ldap/ldap_client_engine.h"
#include "foundation/frame/component_api.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/directory/ldap.h"

namespace velquor {

namespace ldap_events {
using namespace event_arg;
inline constexpr Event<Text, Text, Text, Int, Text> kComputerList{VELQUOR_EVENT(LDAP, COMPUTERLIST, "ComputerList")};
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(LDAP, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(LDAP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(LDAP, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(LDAP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Int, Text, Text, Bytes> kExtendedResponse{
    VELQUOR_EVENT(LDAP, EXTENDEDRESPONSE, "ExtendedResponse")};
inline constexpr Event<Text, Text, Text> kGroupList{VELQUOR_EVENT(LDAP, GROUPLIST, "GroupList")};
inline constexpr Event<Int, Text, Text> kPITrail{VELQUOR_EVENT(LDAP, PITRAIL, "PITrail")};
inline constexpr Event<Int, Text, Int, Text> kResult{VELQUOR_EVENT(LDAP, RESULT, "Result")};
inline constexpr Event<Int, Text, Int, Text> kSearchComplete{VELQUOR_EVENT(LDAP, SEARCHCOMPLETE, "SearchComplete")};
inline constexpr Event<Int, Text, Int, Text, IntRef> kSearchPage{VELQUOR_EVENT(LDAP, SEARCHPAGE, "SearchPage")};
inline constexpr Event<Int, Text> kSearchResult{VELQUOR_EVENT(LDAP, SEARCHRESULT, "SearchResult")};
inline constexpr Event<Int, Text> kSearchResultReference{
    VELQUOR_EVENT(LDAP, SEARCHRESULTREFERENCE, "SearchResultReference")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(LDAP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(LDAP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Text, Text, Text, Text, Text> kUserList{VELQUOR_EVENT(LDAP, USERLIST, "UserList")};
inline constexpr EventInfo kAll[] = {
    kComputerList.Info(),     kConnected.Info(),       kConnectionStatus.Info(), kDisconnected.Info(),
    kError.Info(),            kExtendedResponse.Info(), kGroupList.Info(),       kPITrail.Info(),
    kResult.Info(),           kSearchComplete.Info(),  kSearchPage.Info(),       kSearchResult.Info(),
    kSearchResultReference.Info(), kSSLServerAuthentication.Info(), kSSLStatus.Info(), kUserList.Info()};
}  // namespace ldap_events

// The engine of the component: its event interface raises the component's
// events and hands the host hooks to the frame.
class LdapComponentEngine : public LdapClientEngine {
 public:
  LdapComponentEngine() : bridge_(*this) { SetEventInterface(&bridge_); }
  LdapComponentEngine(const LdapComponentEngine&) = delete;
  LdapComponentEngine& operator=(const LdapComponentEngine&) = delete;

  ByteString attrAnswer;  // the text of the Attr method

 private:
  // Bytes handed to the host come from a copy whose terminating byte reads
  // as NUL while the handler runs.
  static event_arg::ByteSpan Span(ByteString& copy, const char* data, int length) {
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, data, length, span);
    return span;
  }

  struct Bridge : LdapEventInterface {
    explicit Bridge(LdapComponentEngine& owner) : e(owner) {}
    int FireComputerList(const char* name, const char* os, const char* lastLogon, int count,
                         const char* dn) override {
      return ldap_events::kComputerList.Fire(e, name, os, lastLogon, count, dn);
    }
    int FireConnected(int code, const char* text) override { return ldap_events::kConnected.Fire(e, code, text); }
    int FireConnectionStatus(const char* event, int code, const char* text) override {
      return ldap_events::kConnectionStatus.Fire(e, event, code, text);
    }
    int FireDisconnected(int code, const char* text) override {
      return ldap_events::kDisconnected.Fire(e, code, text);
    }
    int FireError(int code, const char* text) override { return ldap_events::kError.Fire(e, code, text); }
    int FireExtendedResponse(int id, const char* dn, int code, const char* text, const char* name,
                             const char* value, int length) override {
      ByteString copy;
      return ldap_events::kExtendedResponse.Fire(e, id, dn, code, text, name, Span(copy, value, length));
    }
    int FireGroupList(const char* name, const char* description, const char* dn) override {
      return ldap_events::kGroupList.Fire(e, name, description, dn);
    }
    // Only a host with a sink is given the trail.
    bool WantsPITrail() override { return e.eventsReachHost; }
    int FirePITrail(int direction, const char* description, const char* message) override {
      return ldap_events::kPITrail.Fire(e, direction, description, message);
    }
    int FireResult(int id, const char* dn, int code, const char* text) override {
      return ldap_events::kResult.Fire(e, id, dn, code, text);
    }
    int FireSearchComplete(int id, const char* dn, int code, const char* text) override {
      return ldap_events::kSearchComplete.Fire(e, id, dn, code, text);
    }
    int FireSearchPage(int id, const char* dn, int code, const char* text, int& cancel) override {
      int32_t answer = cancel;
      ldap_events::kSearchPage.Fire(e, id, dn, code, text, answer);
      cancel = answer;
      return 0;
    }
    int FireSearchResult(int id, const char* dn) override { return ldap_events::kSearchResult.Fire(e, id, dn); }
    int FireSearchResultReference(int id, const char* url) override {
      return ldap_events::kSearchResultReference.Fire(e, id, url);
    }
    int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                    const char* status, int& accept) override {
      ByteString copy;
      int32_t answer = accept;
      ldap_events::kSSLServerAuthentication.Fire(e, Span(copy, certificate, length), subject, issuer, status,
                                                 answer);
      accept = answer;
      return 0;
    }
    int FireSSLStatus(const char* message) override { return ldap_events::kSSLStatus.Fire(e, message); }
    int FireUserList(const char* name, const char* description, const char* lastLogon, const char* memberOf,
                     const char* dn) override {
      return ldap_events::kUserList.Fire(e, name, description, lastLogon, memberOf, dn);
    }
    int FirePlatformRequest(int& request, int& count, void** values, int* lengths) override {
      return e.eventInterface != nullptr ? e.eventInterface->FirePlatformRequest(request, count, values, lengths)
                                         : 0;
    }
    int HostWait(int64_t& millis) override { return e.ProtocolClient::HostWait(millis); }
    int HostWatchSocket(int socket, uint64_t mask, void*& handle) override {
      return e.ProtocolClient::HostWatchSocket(socket, mask, handle);
    }
    int HostUnwatchSocket(void* handle) override { return e.ProtocolClient::HostUnwatchSocket(handle); }
    LdapComponentEngine& e;
  };
  Bridge bridge_;
};

namespace {

using E = LdapComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

int CountAttributes(E& e) { return e.AttrCount(); }
int CountReferences(E& e) { return e.ReferenceURLs.Count(); }

int GetAttrValue(E& e, int i, PV& o) {
  const char* bytes = nullptr;
  int length = 0;
  const int rc = e.GetAttrValue(i, bytes, length);
  o.data = bytes;
  o.length = length;
  return rc;
}

#define PROP(NAME, name) VELQUOR_PROP(LDAP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(LDAP, NAME, name)
#define INT_FIELD(NAME, name, field)                                                            \
  {PROP(NAME, name), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.field); }, \
   [](E& e, int, const PV& v) {                                                                 \
     e.field = static_cast<int32_t>(v.number);                                                  \
     return 0;                                                                                  \
   },                                                                                           \
   nullptr}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(ATTRCOUNT, "AttrCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AttrCount()); },
     [](E& e, int, const PV& v) { return e.SetAttrCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(ATTRTYPE, "AttrType"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.GetAttrType(i)); },
     [](E& e, int i, const PV& v) { return e.SetAttrType(i, v.data); }, CountAttributes},
    {PROP(ATTRMODOP, "AttrModOp"), PropertyKind::kInt, [](E& e, int i, PV& o) { return Number(o, e.GetAttrModOp(i)); },
     [](E& e, int i, const PV& v) { return e.SetAttrModOp(i, static_cast<int>(v.number)); }, CountAttributes},
    {PROP(ATTRVALUE, "AttrValue"), PropertyKind::kBytes, GetAttrValue,
     [](E& e, int i, const PV& v) { return e.SetAttrValue(i, v.data, v.length); }, CountAttributes},
    {PROP(AUTHMECHANISM, "AuthMechanism"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.AuthMechanism); },
     [](E& e, int, const PV& v) {
       e.SetAuthMechanism(static_cast<int32_t>(v.number));
       return 0;
     },
     nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    {PROP(DELETEOLDRDN, "DeleteOldRDN"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.DeleteOldRDN != 0); },
     [](E& e, int, const PV& v) {
       e.DeleteOldRDN = v.number != 0 ? 1 : 0;
       return 0;
     },
     nullptr},
    {PROP(DN, "DN"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.DN.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.DN, v); }, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(LDAP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); },
     nullptr, nullptr},
    INT_FIELD(LDAPVERSION, "LDAPVersion", LDAPVersion),
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    INT_FIELD(MESSAGEID, "MessageId", MessageId),
    {PROP(PAGESIZE, "PageSize"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.PageSize); },
     [](E& e, int, const PV& v) { return e.SetPageSize(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.Password, v); }, nullptr},
    {PROP(REFERENCECOUNT, "ReferenceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ReferenceURLs.Count()); }, nullptr, nullptr},
    {PROP(REFERENCEURL, "ReferenceURL"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.ReferenceURLs.GetItem(i)); }, nullptr, CountReferences},
    {PROP(RESULTCODE, "ResultCode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ResultCode); },
     nullptr, nullptr},
    {PROP(RESULTDESCRIPTION, "ResultDescription"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ResultDescription.CStr()); }, nullptr, nullptr},
    {PROP(RESULTDN, "ResultDN"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       // Only the wait of single-result mode sets an error here (301).
       e.ClearLastError();
       Text(o, e.GetResultDN());
       return e.lastErrorCode;
     },
     nullptr, nullptr},
    INT_FIELD(SEARCHDEREFALIASES, "SearchDerefAliases", SearchDerefAliases),
    {PROP(SEARCHRETURNVALUES, "SearchReturnValues"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.SearchReturnValues != 0); },
     [](E& e, int, const PV& v) {
       e.SearchReturnValues = v.number != 0 ? 1 : 0;
       return 0;
     },
     nullptr},
    INT_FIELD(SEARCHSCOPE, "SearchScope", SearchScope),
    INT_FIELD(SEARCHSIZELIMIT, "SearchSizeLimit", SearchSizeLimit),
    INT_FIELD(SEARCHTIMELIMIT, "SearchTimeLimit", SearchTimeLimit),
    {PROP(SERVERNAME, "ServerName"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(SERVERPORT, "ServerPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(SORTATTRIBUTES, "SortAttributes"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.SortAttributes.CStr()); },
     [](E& e, int, const PV& v) { return e.SetSortAttributes(v.data); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(LDAP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(LDAP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode() != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(LDAP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode()); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ABANDON, "Abandon"),
     [](E& e, MethodCall& c) {
       e.AbandonMessageId = c.Int(0);
       return e.PerformAction(kLdapAbandon);
     }},
    {METHOD(ADD, "Add"), [](E& e, MethodCall&) { return e.PerformAction(kLdapAdd); }},
    {METHOD(ATTR, "Attr"),
     [](E& e, MethodCall& c) {
       const int rc = e.GetAttrValueByType(c.Text(0), e.attrAnswer);
       c.ReturnText(e.attrAnswer.CStr());
       return rc;
     }},
    {METHOD(BIND, "Bind"), [](E& e, MethodCall&) { return e.PerformAction(kLdapBind); }},
    {METHOD(CHANGEPASSWORD, "ChangePassword"),
     [](E& e, MethodCall& c) { return e.ChangePassword(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(COMPARE, "Compare"), [](E& e, MethodCall&) { return e.PerformAction(kLdapCompare); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.PerformAction(kLdapBind); }},
    {METHOD(DELETE, "Delete"), [](E& e, MethodCall&) { return e.PerformAction(kLdapDelete); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(EXTENDEDREQUEST, "ExtendedRequest"),
     [](E& e, MethodCall& c) {
       int length = 0;
       const char* value = c.Bytes(1, &length);
       return e.ExtendedRequest(c.Text(0), value, length);
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(LISTCOMPUTERS, "ListComputers"), [](E& e, MethodCall&) { return e.ListComputers(); }},
    {METHOD(LISTGROUPMEMBERS, "ListGroupMembers"), [](E& e, MethodCall& c) { return e.ListGroupMembers(c.Text(0)); }},
    {METHOD(LISTGROUPS, "ListGroups"), [](E& e, MethodCall&) { return e.ListGroups(); }},
    {METHOD(LISTUSERGROUPS, "ListUserGroups"), [](E& e, MethodCall& c) { return e.ListUserGroups(c.Text(0)); }},
    {METHOD(MODIFY, "Modify"), [](E& e, MethodCall&) { return e.PerformAction(kLdapModify); }},
    {METHOD(MODIFYRDN, "ModifyRDN"), [](E& e, MethodCall& c) { return e.ModifyRDN(c.Text(0)); }},
    {METHOD(MOVETODN, "MoveToDN"), [](E& e, MethodCall& c) { return e.MoveToDN(c.Text(0)); }},
    {METHOD(PAUSEDATA, "PauseData"), [](E& e, MethodCall&) { return e.SetAcceptData(false); }},
    {METHOD(PROCESSDATA, "ProcessData"), [](E& e, MethodCall&) { return e.SetAcceptData(true); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(SEARCH, "Search"), [](E& e, MethodCall& c) { return e.Search(c.Text(0)); }},
    {METHOD(UNBIND, "Unbind"), [](E& e, MethodCall&) { return e.PerformAction(kLdapUnbind); }},
};

#undef INT_FIELD
#undef PROP
#undef METHOD

}  // namespace

struct LdapComponent {
  static constexpr char kName[] = "LDAP";
  using Engine = LdapComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(LDAP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return ldap_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.SetAuthMechanism(0);
    e.DN.Clear();
    e.tunnel.FirewallPort = 0;
    e.tunnel.ClearFirewall();
    e.tunnel.SetFirewallHost("");
    e.tunnel.SetFirewallPassword("");
    e.tunnel.SetFirewallUser("");
    e.SetPageSize(0);
    e.SearchDerefAliases = 0;
    e.SearchReturnValues = 1;
    e.SearchScope = 2;
    e.SearchSizeLimit = 0;
    e.SearchTimeLimit = 0;
    e.SetRemoteHost("");
    e.SetSortAttributes("");
    e.ResetClientCertificates();
    e.SetSslEnabled(false);
    e.SetSslStartMode(kSslStartNone);
    e.SetTimeout(e.TimeoutInMilliseconds ? 60000 : 60, true);
  }
};

using LdapComponentApi = ComponentApi<LdapComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(LDAP, velquor::LdapComponent)
