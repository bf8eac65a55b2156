// The IMAP component: ImapComponentEngine (ImapClientEngine raising the
// component's events), its tables and the exported functions Velquor_IMAP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "mail/imap/imap_client_engine.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/mail/imap.h"

namespace velquor {

namespace imap_events {
using namespace event_arg;
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(IMAP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int> kEndTransfer{VELQUOR_EVENT(IMAP, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(IMAP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Text> kHeader{VELQUOR_EVENT(IMAP, HEADER, "Header")};
inline constexpr Event<Text, IntRef> kIdleInfo{VELQUOR_EVENT(IMAP, IDLEINFO, "IdleInfo")};
inline constexpr Event<Text, Text, Text> kMailboxACL{VELQUOR_EVENT(IMAP, MAILBOXACL, "MailboxACL")};
inline constexpr Event<Text, Text, Text> kMailboxList{VELQUOR_EVENT(IMAP, MAILBOXLIST, "MailboxList")};
inline constexpr Event<Text, Text, Text, Text, Text, Int64Ref> kMessageInfo{
    VELQUOR_EVENT(IMAP, MESSAGEINFO, "MessageInfo")};
inline constexpr Event<Text, Int64Ref, Text, Text, Text, Text, Text, Text, Text> kMessagePart{
    VELQUOR_EVENT(IMAP, MESSAGEPART, "MessagePart")};
inline constexpr Event<Int, Text> kPITrail{VELQUOR_EVENT(IMAP, PITRAIL, "PITrail")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(IMAP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(IMAP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int> kStartTransfer{VELQUOR_EVENT(IMAP, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int64Ref, Int, Text> kTransfer{VELQUOR_EVENT(IMAP, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {
    kConnectionStatus.Info(), kEndTransfer.Info(), kError.Info(),   kHeader.Info(),
    kIdleInfo.Info(),         kMailboxACL.Info(),  kMailboxList.Info(), kMessageInfo.Info(),
    kMessagePart.Info(),      kPITrail.Info(),     kSSLServerAuthentication.Info(), kSSLStatus.Info(),
    kStartTransfer.Info(),    kTransfer.Info()};
}  // namespace imap_events

class ImapComponentEngine : public WithHostStreams<ImapClientEngine> {
 public:
  int FireError(int code, const char* text) override { return imap_events::kError.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return imap_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireSSLStatus(const char* text) override { return imap_events::kSSLStatus.Fire(*this, text); }
  int FirePITrail(int direction, const char* text) override { return imap_events::kPITrail.Fire(*this, direction, text); }
  int FireHeader(const char* name, const char* value) override { return imap_events::kHeader.Fire(*this, name, value); }
  int FireIdleInfo(const char* message, int& cancel) override {
    int32_t answer = cancel;
    const int rc = imap_events::kIdleInfo.Fire(*this, message, answer);
    cancel = answer;
    return rc;
  }
  int FireMailboxACL(const char* mailbox, const char* user, const char* rights) override {
    return imap_events::kMailboxACL.Fire(*this, mailbox, user, rights);
  }
  int FireMailboxList(const char* name, const char* separator, const char* flags) override {
    return imap_events::kMailboxList.Fire(*this, name, separator, flags);
  }
  int FireMessageInfo(const char* id, const char* subject, const char* date, const char* from, const char* flags,
                      int64_t size) override {
    return imap_events::kMessageInfo.Fire(*this, id, subject, date, from, flags, size);
  }
  int FireMessagePart(const char* id, int64_t size, const char* type, const char* fileName, const char* encoding,
                      const char* parameters, const char* mode, const char* contentId,
                      const char* disposition) override {
    return imap_events::kMessagePart.Fire(*this, id, size, type, fileName, encoding, parameters, mode, contentId,
                                          disposition);
  }
  int FireStartTransfer(int direction) override { return imap_events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int direction) override { return imap_events::kEndTransfer.Fire(*this, direction); }
  // The line is handed out from a copy, NUL-terminated while the handler runs.
  int FireTransfer(int direction, int64_t done, int percent, const char* data, int length) override {
    if (eventCopy.Assign(data != nullptr ? data : "", data != nullptr && length > 0 ? length : 0) != 0) return 0;
    int64_t count = done;
    return imap_events::kTransfer.Fire(*this, direction, count, percent, eventCopy.CStr());
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, certificate, length, span);
    int32_t answer = accept;
    imap_events::kSSLServerAuthentication.Fire(*this, span, subject, issuer, status, answer);
    accept = answer;
    return 0;
  }

  // The defaults of a new component object, after the engine's Reset.
  void ApplyComponentDefaults() {
    Reset();
    AuthMechanism = 0;
    AutoDecodeParts = false;
    tunnel.FirewallPort = 0;
    tunnel.ClearFirewall();
    tunnel.SetFirewallHost("");
    tunnel.SetFirewallPassword("");
    tunnel.SetFirewallUser("");
    outputStream = nullptr;
    LocalFile.SetFileName("");
    SetMailbox("Inbox");
    SetLocalHost("");
    SetMessageSet("");
    Overwrite = false;
    Password.Clear();
    SortCriteria.Clear();
    ResetClientCertificates();
    SetSslProvider(kSslProviderAutomatic);
    SetSslStartMode(kSslStartNone);
    SetTimeout(TimeoutInMilliseconds ? kDefaultTimeoutSeconds * 1000 : kDefaultTimeoutSeconds, true);
    User.Clear();
  }

  ByteString eventCopy;
};

namespace {

using E = ImapComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

constexpr char kMailboxListIndexText[] = "Invalid index (MailboxListIndex).";
constexpr char kMessageInfoIndexText[] = "Invalid index (MessageInfoIndex).";
constexpr char kMessagePartIndexText[] = "Invalid index (MessagePartIndex).";

int CountMailboxes(E& e) { return e.MailboxListCount(); }
int CountInfos(E& e) { return e.MessageInfoCount(); }
int CountParts(E& e) { return e.MessagePartCount(); }
int CountHeaders(E& e) { return e.MessageHeaders.HeaderCount(); }
int CountRecipients(E& e) { return e.MessageRecipients.AddressCount(); }

#define PROP(NAME, name) VELQUOR_PROP(IMAP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(IMAP, NAME, name)
#define TEXT_RO(NAME, name, field) \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, nullptr, nullptr}
#define NUMBER_RO(NAME, name, kind, field) \
  {PROP(NAME, name), PropertyKind::kind, [](E& e, int, PV& o) { return Number(o, e.field); }, nullptr, nullptr}
#define BOOL_RW(NAME, name, field)                                                               \
  {PROP(NAME, name), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.field); }, \
   [](E& e, int, const PV& v) {                                                                  \
     e.field = v.number != 0;                                                                    \
     return 0;                                                                                   \
   },                                                                                            \
   nullptr}
#define TEXT_RW(NAME, name, field, setter)                                                              \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return e.setter(v.data); }, nullptr}
// An entry string of a list whose index check is the engine's.
#define LIST_ITEM(NAME, name, getter, slot, count, text)                                              \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.getter(i, slot)); }, \
   nullptr, count, false, text}
#define MAILBOX_ITEM(NAME, name, slot) LIST_ITEM(NAME, name, GetMailboxListItem, slot, CountMailboxes, kMailboxListIndexText)
#define INFO_ITEM(NAME, name, slot) LIST_ITEM(NAME, name, GetMessageInfoItem, slot, CountInfos, kMessageInfoIndexText)
#define PART_ITEM(NAME, name, slot) LIST_ITEM(NAME, name, GetMessagePartItem, slot, CountParts, kMessagePartIndexText)
// A size of a list entry: 0 outside the list, the index text stored, no error code.
#define LIST_SIZE(NAME, name, getter, count, text)                                                         \
  {PROP(NAME, name), PropertyKind::kInt64,                                                             \
   [](E& e, int i, PV& o) {                                                                            \
     const int64_t size = e.getter(i);                                                                 \
     e.lastErrorCode = 0;                                                                              \
     return Number(o, size);                                                                           \
   },                                                                                                  \
   nullptr, count, true, text}

// Entry strings: MailboxList (flags, name, separator), MessageInfoList (date,
// flags, from, message id, size, subject, ...), MessagePartList (encoding,
// type, file name, id, multipart mode, parameters, size, content id,
// disposition).
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(AUTHMECHANISM, "AuthMechanism"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AuthMechanism); },
     [](E& e, int, const PV& v) {
       if (v.number == 6) {
         return e.SetError(VELQUOR_IMAP_ERR_NOT_AVAILABLE, "This functionality is not available in the Unix edition.");
       }
       e.AuthMechanism = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(AUTODECODEPARTS, "AutoDecodeParts"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.AutoDecodeParts); },
     [](E& e, int, const PV& v) {
       e.AutoDecodeParts = v.number != 0;
       e.AutoDecodeText = e.AutoDecodeParts;
       return 0;
     },
     nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    {PROP(ENDBYTE, "EndByte"), PropertyKind::kInt64, [](E& e, int, PV& o) { return Number(o, e.EndByte); },
     [](E& e, int, const PV& v) {
       e.EndByte = v.number;
       if (v.number != 0 && e.StartByte == 0) e.StartByte = 1;
       return 0;
     },
     nullptr},
    VELQUOR_FIREWALL_PROPERTIES(IMAP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); }, nullptr,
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
    TEXT_RW(MAILBOX, "Mailbox", Mailbox, SetMailbox),
    TEXT_RO(MAILBOXFLAGS, "MailboxFlags", MailboxFlags),
    {PROP(MAILBOXLISTCOUNT, "MailboxListCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, CountMailboxes(e)); },
     nullptr, nullptr},
    MAILBOX_ITEM(MAILBOXLISTFLAGS, "MailboxListFlags", 0),
    MAILBOX_ITEM(MAILBOXLISTNAME, "MailboxListName", 1),
    MAILBOX_ITEM(MAILBOXLISTSEPARATOR, "MailboxListSeparator", 2),
    {PROP(MAILPORT, "MailPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(MAILSERVER, "MailServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(MESSAGE, "Message"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.MessageText.Data();
       o.length = e.MessageText.Length();
       return 0;
     },
     [](E& e, int, const PV& v) {
       return e.MessageText.Assign(v.data != nullptr ? v.data : "", v.data != nullptr && v.length > 0 ? v.length : 0);
     },
     nullptr},
    TEXT_RO(MESSAGECONTENTENCODING, "MessageContentEncoding", MessageContentEncoding),
    TEXT_RO(MESSAGECONTENTTYPE, "MessageContentType", MessageContentType),
    NUMBER_RO(MESSAGECOUNT, "MessageCount", kInt, MessageCount),
    TEXT_RO(MESSAGEDATE, "MessageDate", MessageDate),
    TEXT_RO(MESSAGEDELIVERYTIME, "MessageDeliveryTime", MessageDeliveryTime),
    TEXT_RW(MESSAGEFLAGS, "MessageFlags", MessageFlags, SetMessageFlags),
    TEXT_RO(MESSAGEFROM, "MessageFrom", MessageFrom),
    {PROP(MESSAGEHEADERCOUNT, "MessageHeaderCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, CountHeaders(e)); },
     [](E& e, int, const PV& v) { return e.MessageHeaders.Resize(static_cast<int>(v.number)); }, nullptr},
    {PROP(MESSAGEHEADERFIELD, "MessageHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.HeaderName(i)); },
     [](E& e, int i, const PV& v) { return e.MessageHeaders.SetHeaderName(i, v.data); }, CountHeaders},
    {PROP(MESSAGEHEADERVALUE, "MessageHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageHeaders.HeaderValue(i)); },
     [](E& e, int i, const PV& v) { return e.MessageHeaders.SetHeaderValue(i, v.data); }, CountHeaders},
    {PROP(MESSAGEHEADERSSTRING, "MessageHeadersString"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       if (int rc = e.GetMessageHeadersString()) return rc;
       return Text(o, e.HeadersString.CStr());
     },
     [](E& e, int, const PV& v) { return e.ParseHeaderText(v.data != nullptr ? v.data : ""); }, nullptr},
    TEXT_RO(MESSAGEID, "MessageId", MessageId),
    {PROP(MESSAGEINFOCOUNT, "MessageInfoCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, CountInfos(e)); },
     nullptr, nullptr},
    INFO_ITEM(MESSAGEINFODATE, "MessageInfoDate", 0),
    INFO_ITEM(MESSAGEINFOFLAGS, "MessageInfoFlags", 1),
    INFO_ITEM(MESSAGEINFOFROM, "MessageInfoFrom", 2),
    INFO_ITEM(MESSAGEINFOMESSAGEID, "MessageInfoMessageId", 3),
    LIST_SIZE(MESSAGEINFOSIZE, "MessageInfoSize", GetMessageInfoSize, CountInfos, kMessageInfoIndexText),
    INFO_ITEM(MESSAGEINFOSUBJECT, "MessageInfoSubject", 5),
    TEXT_RO(MESSAGEINREPLYTO, "MessageInReplyTo", MessageInReplyTo),
    TEXT_RO(MESSAGENETID, "MessageNetId", MessageNetId),
    {PROP(MESSAGEPARTCOUNT, "MessagePartCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, CountParts(e)); },
     nullptr, nullptr},
    PART_ITEM(MESSAGEPARTCONTENTDISPOSITION, "MessagePartContentDisposition", 8),
    PART_ITEM(MESSAGEPARTCONTENTENCODING, "MessagePartContentEncoding", 0),
    PART_ITEM(MESSAGEPARTCONTENTID, "MessagePartContentId", 7),
    PART_ITEM(MESSAGEPARTCONTENTTYPE, "MessagePartContentType", 1),
    PART_ITEM(MESSAGEPARTFILENAME, "MessagePartFileName", 2),
    PART_ITEM(MESSAGEPARTID, "MessagePartId", 3),
    PART_ITEM(MESSAGEPARTMULTIPARTMODE, "MessagePartMultipartMode", 4),
    PART_ITEM(MESSAGEPARTPARAMETERS, "MessagePartParameters", 5),
    LIST_SIZE(MESSAGEPARTSIZE, "MessagePartSize", GetMessagePartSize, CountParts, kMessagePartIndexText),
    {PROP(MESSAGERECIPIENTCOUNT, "MessageRecipientCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, CountRecipients(e)); }, nullptr, nullptr},
    {PROP(MESSAGERECIPIENTADDRESS, "MessageRecipientAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageRecipients.Address(i)); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTNAME, "MessageRecipientName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.MessageRecipients.Name(i)); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTOPTIONS, "MessageRecipientOptions"), PropertyKind::kString,
     [](E&, int, PV& o) { return Text(o, ""); }, nullptr, CountRecipients},
    {PROP(MESSAGERECIPIENTTYPE, "MessageRecipientType"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetMessageRecipientType(i)); }, nullptr, CountRecipients, true},
    TEXT_RO(MESSAGEREPLYTO, "MessageReplyTo", MessageReplyTo),
    TEXT_RO(MESSAGESENDER, "MessageSender", MessageSender),
    TEXT_RW(MESSAGESET, "MessageSet", MessageSet, SetMessageSet),
    NUMBER_RO(MESSAGESIZE, "MessageSize", kInt64, MessageSize),
    TEXT_RO(MESSAGESUBJECT, "MessageSubject", MessageSubject),
    TEXT_RW(MESSAGETEXT, "MessageText", MessageText, SetMessageText),
    BOOL_RW(OVERWRITE, "Overwrite", Overwrite),
    TEXT_RW(PASSWORD, "Password", Password, SetPassword),
    BOOL_RW(PEEKMODE, "PeekMode", PeekMode),
    NUMBER_RO(RECENTMESSAGECOUNT, "RecentMessageCount", kInt, RecentMessageCount),
    TEXT_RW(SORTCRITERIA, "SortCriteria", SortCriteria, SetSortCriteria),
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(IMAP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(IMAP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.startMode != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(IMAP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.startMode); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    {PROP(STARTBYTE, "StartByte"), PropertyKind::kInt64, [](E& e, int, PV& o) { return Number(o, e.StartByte); },
     [](E& e, int, const PV& v) {
       e.StartByte = v.number;
       return 0;
     },
     nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(UIDMODE, "UIDMode"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.UIDMode); },
     [](E& e, int, const PV& v) {
       const bool on = v.number != 0;
       if (on != e.UIDMode && e.CurrentAction != 0) {
         return e.SetError(VELQUOR_IMAP_ERR_BUSY, "UIDMode canot be changed while an action is being performed.");
       }
       e.UIDMode = on;
       return 0;
     },
     nullptr},
    TEXT_RO(UIDVALIDITY, "UIDValidity", UIDValidity),
    TEXT_RW(USER, "User", User, SetUser),
};

int Action(E& e, int action) { return e.PerformAction(action); }

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDMESSAGEFLAGS, "AddMessageFlags"), [](E& e, MethodCall& c) { return e.AddMessageFlags(c.Text(0)); }},
    {METHOD(APPENDTOMAILBOX, "AppendToMailbox"), [](E& e, MethodCall&) { return Action(e, 10); }},
    {METHOD(CHECKMAILBOX, "CheckMailbox"), [](E& e, MethodCall&) { return Action(e, 12); }},
    {METHOD(CLOSEMAILBOX, "CloseMailbox"), [](E& e, MethodCall&) { return Action(e, 14); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.Connect(); }},
    {METHOD(COPYTOMAILBOX, "CopyToMailbox"), [](E& e, MethodCall&) { return Action(e, 11); }},
    {METHOD(CREATEMAILBOX, "CreateMailbox"), [](E& e, MethodCall&) { return Action(e, 6); }},
    {METHOD(DELETEFROMMAILBOX, "DeleteFromMailbox"), [](E& e, MethodCall&) { return Action(e, 29); }},
    {METHOD(DELETEMAILBOX, "DeleteMailbox"), [](E& e, MethodCall&) { return Action(e, 7); }},
    {METHOD(DELETEMAILBOXACL, "DeleteMailboxACL"), [](E& e, MethodCall& c) { return e.PerformAction(32, c.Text(0)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return Action(e, kImapLogout); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(EXAMINEMAILBOX, "ExamineMailbox"), [](E& e, MethodCall&) { return Action(e, kImapExamine); }},
    {METHOD(EXPUNGEMAILBOX, "ExpungeMailbox"), [](E& e, MethodCall&) { return Action(e, 13); }},
    {METHOD(GETMAILBOXACL, "GetMailboxACL"), [](E& e, MethodCall&) { return Action(e, kImapGetAcl); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return Action(e, 0); }},
    {METHOD(LISTMAILBOXES, "ListMailboxes"), [](E& e, MethodCall&) { return Action(e, kImapList); }},
    {METHOD(LISTSUBSCRIBEDMAILBOXES, "ListSubscribedMailboxes"), [](E& e, MethodCall&) { return Action(e, kImapLsub); }},
    {METHOD(LOCALIZEDATE, "LocalizeDate"),
     [](E& e, MethodCall& c) {
       const char* result = "";
       const int rc = e.ParseRfc822Date(c.Text(0), result);
       c.ReturnText(result);
       return rc;
     }},
    {METHOD(MOVETOMAILBOX, "MoveToMailbox"), [](E& e, MethodCall&) { return Action(e, 28); }},
    {METHOD(NOOP, "Noop"), [](E& e, MethodCall&) { return Action(e, 1); }},
    {METHOD(RENAMEMAILBOX, "RenameMailbox"), [](E& e, MethodCall& c) { return e.RenameMailbox(c.Text(0)); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESETMESSAGEFLAGS, "ResetMessageFlags"), [](E& e, MethodCall&) { return Action(e, 23); }},
    {METHOD(RETRIEVEMESSAGEHEADERS, "RetrieveMessageHeaders"), [](E& e, MethodCall&) { return Action(e, kImapFetchHeaders); }},
    {METHOD(RETRIEVEMESSAGEINFO, "RetrieveMessageInfo"), [](E& e, MethodCall&) { return e.RetrieveMessageInfo(); }},
    {METHOD(RETRIEVEMESSAGEPART, "RetrieveMessagePart"), [](E& e, MethodCall& c) { return e.RetrieveMessagePart(c.Text(0)); }},
    {METHOD(RETRIEVEMESSAGEPARTHEADERS, "RetrieveMessagePartHeaders"),
     [](E& e, MethodCall& c) { return e.PerformAction(kImapFetchPartHeaders, c.Text(0)); }},
    {METHOD(RETRIEVEMESSAGETEXT, "RetrieveMessageText"), [](E& e, MethodCall&) { return e.RetrieveMessageText(); }},
    {METHOD(SEARCHMAILBOX, "SearchMailbox"), [](E& e, MethodCall& c) { return e.SearchMailbox(c.Text(0)); }},
    {METHOD(SELECTMAILBOX, "SelectMailbox"), [](E& e, MethodCall&) { return Action(e, kImapSelect); }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCustomCommand(c.Text(0)); }},
    {METHOD(SETMAILBOXACL, "SetMailboxACL"), [](E& e, MethodCall& c) { return e.SetMailboxACL(c.Text(0), c.Text(1)); }},
    {METHOD(SETMESSAGESTREAM, "SetMessageStream"),
     [](E& e, MethodCall& c) {
       const int rc = e.TakeHostStream(c.Pointer(0), VELQUOR_IMAP_METHOD_SETMESSAGESTREAM, e.outputStream);
       if (rc == 0 && e.outputStream != nullptr) e.LocalFile.Clear();
       return rc;
     }},
    {METHOD(STARTIDLE, "StartIdle"), [](E& e, MethodCall&) { return e.StartIdle(); }},
    {METHOD(STOPIDLE, "StopIdle"), [](E& e, MethodCall&) { return e.StopIdle(); }},
    {METHOD(SUBSCRIBEMAILBOX, "SubscribeMailbox"), [](E& e, MethodCall&) { return Action(e, 17); }},
    {METHOD(UNSETMESSAGEFLAGS, "UnsetMessageFlags"), [](E& e, MethodCall&) { return Action(e, 25); }},
    {METHOD(UNSUBSCRIBEMAILBOX, "UnsubscribeMailbox"), [](E& e, MethodCall&) { return Action(e, 18); }},
};

#undef PROP
#undef METHOD
#undef TEXT_RO
#undef NUMBER_RO
#undef BOOL_RW
#undef TEXT_RW
#undef LIST_ITEM
#undef MAILBOX_ITEM
#undef INFO_ITEM
#undef PART_ITEM
#undef LIST_SIZE

}  // namespace

struct ImapComponent {
  static constexpr char kName[] = "IMAP";
  using Engine = ImapComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(IMAP, CONFIG, "Config");
  static constexpr bool kCheckIndexSetsText = true;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return imap_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(IMAP, velquor::ImapComponent)
