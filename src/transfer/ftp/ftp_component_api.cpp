// The FTP component: FtpComponentEngine (FtpClientEngine raising the
// component's events), its tables and the exported functions Velquor_FTP_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "transfer/ftp/ftp_client_engine.h"
#include "velquor/transfer/ftp.h"

namespace velquor {

namespace ftp_events {
using namespace event_arg;
// The template arguments fix the number, types and order of the values that Fire takes, so they
// have to match the overrides in FtpComponentEngine. The macro supplies the event's id and name.
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(FTP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Text, Text, Int, Int64Ref, Text> kDirList{VELQUOR_EVENT(FTP, DIRLIST, "DirList")};
inline constexpr Event<Int> kEndTransfer{VELQUOR_EVENT(FTP, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(FTP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text> kPITrail{VELQUOR_EVENT(FTP, PITRAIL, "PITrail")};
// The certificate goes out as raw bytes, and the final IntRef is the slot through which a handler
// can answer.
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(FTP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(FTP, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int> kStartTransfer{VELQUOR_EVENT(FTP, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int64Ref, Int, Bytes> kTransfer{VELQUOR_EVENT(FTP, TRANSFER, "Transfer")};
// The list that FtpComponent::Events() hands out. An event declared above but left out here can
// still be fired by the class, yet is absent from that list.
inline constexpr EventInfo kAll[] = {kConnectionStatus.Info(), kDirList.Info(),   kEndTransfer.Info(),
                                     kError.Info(),            kPITrail.Info(),   kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info(),        kStartTransfer.Info(), kTransfer.Info()};
}  // namespace ftp_events

// Connects the engine's virtual Fire functions to the component's events. The engine calls them
// while it works; an override raises its event with this object as sender and returns the event's
// result to the engine, apart from FireTransfer, which may stop before firing.
class FtpComponentEngine : public WithHostStreams<ftp::FtpClientEngine> {
 public:
  int FireError(int code, const char* text) override { return ftp_events::kError.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return ftp_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireSSLStatus(const char* text) override { return ftp_events::kSSLStatus.Fire(*this, text); }
  int FirePITrail(int direction, const char* text) override {
    return ftp_events::kPITrail.Fire(*this, direction, text);
  }
  int FireDirList(const char* entry, const char* name, int isDir, int64_t size, const char* time) override {
    // The event takes the size by reference. This local gives it something to refer to, and a
    // value a handler writes there is dropped when the call returns.
    int64_t value = size;
    return ftp_events::kDirList.Fire(*this, entry, name, isDir, value, time);
  }
  int FireStartTransfer(int direction) override { return ftp_events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int direction) override { return ftp_events::kEndTransfer.Fire(*this, direction); }
  // The block is handed out from a copy that ends in a NUL byte.
  int FireTransfer(int direction, int64_t done, int percent, const char* data, int length) override {
    event_arg::ByteSpan span;
    // If the copy cannot be made, the event is skipped and 0 is returned, the engine seeing no
    // error from here.
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    // As with the size in FireDirList, a handler's change to the byte count ends in this local and
    // does not reach the engine's own counter.
    int64_t count = done;
    return ftp_events::kTransfer.Fire(*this, direction, count, percent, span);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    // accept is passed on as a reference, so the caller's variable is the one a handler's decision
    // lands in. The shared helper takes the event as a parameter.
    return FireCertificateEvent(ftp_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  // The component's defaults after the engine's reset.
  void ApplyComponentDefaults() {
    // Reset has to come first: the lines below overwrite part of what it leaves behind, and in the
    // other order it could undo them.
    Reset();
    tunnel.FirewallPort = 0;
    tunnel.ClearFirewall();
    tunnel.SetFirewallHost("");
    tunnel.SetFirewallPassword("");
    tunnel.SetFirewallUser("");
    LocalFile.Clear();
    // Sets the empty host through the base class directly, since there is no URL to look for.
    TcpClientSocket::SetRemoteHost("");
    ResetClientCertificates();
    SetSslProvider(kSslProviderAutomatic);
    // Components start without TLS. The SSLEnabled property is worked out from this mode, so it
    // reads false afterwards.
    SetSslStartMode(kSslStartNone);
    // The timeout's unit depends on TimeoutInMilliseconds, so the number is chosen to mean one
    // minute either way: 60000 milliseconds or 60 seconds.
    SetTimeout(TimeoutInMilliseconds ? 60000 : 60, true);
  }

  // Holds the block of the current Transfer event. It is a member so that one buffer serves block
  // after block; the next event overwrites it, so a handler that needs the bytes later has to copy
  // them.
  ByteString eventCopy;
};

namespace {

using E = FtpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

// The count function of the indexed DirList rows. It asks the engine each time, because the number
// of entries changes with every listing.
int CountEntries(E& e) { return e.DirListCount(); }

// Methods 26 and 27: 0 detaches the stream, 1 takes the object's own
// callback stream, anything else is the caller's stream; a stream that is
// set empties LocalFile.
int TakeStream(E& e, MethodCall& c, int method, DataStream*& slot) {
  // slot is a reference to the engine's own pointer, DownloadStream or UploadStream, so the helper
  // can replace it in place. The method number tells the two callers apart.
  const int rc = e.TakeHostStream(c.Pointer(0), method, slot);
  // A stream and a local file are alternatives, so setting one clears the other. After a failure
  // or a detach LocalFile is left as it was.
  if (rc == 0 && slot != nullptr) e.LocalFile.Clear();
  return rc;
}

// These short macros exist only to keep the tables below readable and are undefined after them.
#define PROP(NAME, name) VELQUOR_PROP(FTP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(FTP, NAME, name)
// A row for a text field that needs no checks: the getter returns the field's text and the setter
// copies into it. The final nullptr says the property has no index. Fields whose change has side
// effects need a written-out row with a setter function.
#define TEXT_ROW(NAME, name, field)                                                         \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return SetText(e.field, v); }, nullptr}
// A row for a plain bool field. Any non-zero number sets it to true, and setting it cannot fail.
#define FLAG_ROW(NAME, name, field)                                                         \
  {PROP(NAME, name), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.field); }, \
   [](E& e, int, const PV& v) {                                                              \
     e.field = v.number != 0;                                                                \
     return 0;                                                                               \
   },                                                                                        \
   nullptr}

// Each row holds id and name, value kind, getter, setter and count function, in that order. A null
// setter marks a property that can only be read, such as TransferMode, which is changed through
// the ChangeTransferMode method. The lambdas capture nothing, which lets them become function
// pointers in a constexpr table. Assigning RemoteHost runs the engine's SetRemoteHost, so a URL
// given there can also change user, password, port, file and TLS mode.
constexpr PropertyInfo<E> kProperties[] = {
    TEXT_ROW(ACCOUNT, "Account", Account),
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    {PROP(DIRLISTCOUNT, "DirListCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.DirListCount()); }, nullptr, nullptr},
    {PROP(DIRLISTENTRY, "DirListEntry"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetDirListEntry(i)); }, nullptr, CountEntries},
    {PROP(DIRLISTFILENAME, "DirListFileName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetDirListFileName(i)); }, nullptr, CountEntries},
    {PROP(DIRLISTFILESIZE, "DirListFileSize"), PropertyKind::kInt64,
     [](E& e, int i, PV& o) { return Number(o, e.GetDirListFileSize(i)); }, nullptr, CountEntries},
    {PROP(DIRLISTFILETIME, "DirListFileTime"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetDirListFileTime(i)); }, nullptr, CountEntries},
    {PROP(DIRLISTISDIR, "DirListIsDir"), PropertyKind::kBool,
     [](E& e, int i, PV& o) { return Number(o, e.GetDirListIsDir(i) != 0); }, nullptr, CountEntries},
    VELQUOR_FIREWALL_PROPERTIES(FTP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); },
     nullptr, nullptr},
    {PROP(LASTREPLY, "LastReply"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.reply.CStr()); },
     nullptr, nullptr},
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.LocalFile.fileName.CStr()); },
     [](E& e, int, const PV& v) { return e.SetLocalFile(v.data); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    FLAG_ROW(OVERWRITE, "Overwrite", Overwrite),
    FLAG_ROW(PASSIVE, "Passive", Passive),
    TEXT_ROW(PASSWORD, "Password", Password),
    TEXT_ROW(REMOTEFILE, "RemoteFile", RemoteFile),
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(FTP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(FTP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode() != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(FTP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetSslStartMode()); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    TEXT_ROW(STARTBYTE, "StartByte", StartByte),
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       // The setter's outcome is not passed on; the property reports 0.
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(TRANSFERMODE, "TransferMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.TransferMode); },
     nullptr, nullptr},
    TEXT_ROW(USER, "User", User),
};

// For methods that take no arguments and are just an action number handed to PerformAction, whose
// result becomes the method's result.
#define ACTION(NAME, name, action) {METHOD(NAME, name), [](E& e, MethodCall&) { return e.PerformAction(action); }}

// A lambda's return value is the method's result code; a value for the caller goes through the
// Return functions of MethodCall instead. Arguments are read by position, starting at 0.
constexpr MethodInfo<E> kMethods[] = {
    ACTION(ABORT, "Abort", ftp::kActionAbort),
    ACTION(APPEND, "Append", ftp::kActionAppend),
    {METHOD(CHANGEREMOTEPATH, "ChangeRemotePath"), [](E& e, MethodCall& c) { return e.ChangeRemotePath(c.Text(0)); }},
    {METHOD(CHANGETRANSFERMODE, "ChangeTransferMode"),
     [](E& e, MethodCall& c) { return e.ChangeTransferMode(c.Int(0) & 0xFF); }},
    {METHOD(CHECKFILEEXISTS, "CheckFileExists"),
     [](E& e, MethodCall& c) {
       // The yes or no travels as the returned value, while the method's own code is 0 in both
       // cases.
       c.ReturnInt(e.CheckFileExists() ? 1 : 0);
       return 0;
     }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.OpenConnection(); }},
    {METHOD(DELETEFILE, "DeleteFile"), [](E& e, MethodCall& c) { return e.DeleteFile(c.Text(0)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.Disconnect(); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       // Waits once, for the engine's own SelectWaitMillis, and reports 0 whatever the wait
       // brought.
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    ACTION(DOWNLOAD, "Download", ftp::kActionDownload),
    ACTION(INTERRUPT, "Interrupt", ftp::kActionInterrupt),
    ACTION(LISTDIRECTORY, "ListDirectory", ftp::kActionNameList),
    ACTION(LISTDIRECTORYLONG, "ListDirectoryLong", ftp::kActionLongList),
    ACTION(LOGOFF, "Logoff", ftp::kActionLogoff),
    ACTION(LOGON, "Logon", ftp::kActionLogon),
    {METHOD(MAKEDIRECTORY, "MakeDirectory"), [](E& e, MethodCall& c) { return e.MakeDirectory(c.Text(0)); }},
    {METHOD(QUERYFILESIZE, "QueryFileSize"),
     [](E& e, MethodCall& c) {
       // Without a place for the answer the call ends here, before the engine is asked for the
       // size.
       if (c.result == nullptr) return -1;
       const int64_t size = e.QueryFileSize();
       // lastErrorCode is read after the query, since the query is what sets it for this call. On
       // an error the size is given as 0, so the result code is what separates a failed query from
       // an empty file: 0 with code 0 is a real size.
       c.ReturnInt64(e.lastErrorCode == 0 ? size : 0);
       return static_cast<int>(e.lastErrorCode);
     }},
    {METHOD(QUERYFILETIME, "QueryFileTime"),
     [](E& e, MethodCall& c) {
       // The query has to run before lastErrorCode is read. Unlike the size above, the text is
       // handed over even when the code reports an error.
       c.ReturnText(e.QueryFileTime());
       return static_cast<int>(e.lastErrorCode);
     }},
    {METHOD(QUERYREMOTEPATH, "QueryRemotePath"),
     [](E& e, MethodCall& c) {
       // Reports 0 even when the engine recorded an error, so a caller has only the text to go by.
       c.ReturnText(e.QueryRemotePath());
       return 0;
     }},
    {METHOD(REMOVEDIRECTORY, "RemoveDirectory"), [](E& e, MethodCall& c) { return e.RemoveDirectory(c.Text(0)); }},
    {METHOD(RENAMEFILE, "RenameFile"), [](E& e, MethodCall& c) { return e.RenameFile(c.Text(0)); }},
    ACTION(RESET, "Reset", ftp::kActionReset),
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Text(0)); }},
    {METHOD(SETDOWNLOADSTREAM, "SetDownloadStream"),
     [](E& e, MethodCall& c) { return TakeStream(e, c, VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM, e.DownloadStream); }},
    {METHOD(SETUPLOADSTREAM, "SetUploadStream"),
     [](E& e, MethodCall& c) { return TakeStream(e, c, VELQUOR_FTP_METHOD_SETUPLOADSTREAM, e.UploadStream); }},
    ACTION(STOREUNIQUE, "StoreUnique", ftp::kActionUniqueUpload),
    ACTION(UPLOAD, "Upload", ftp::kActionUpload),
};

#undef ACTION
#undef TEXT_ROW
#undef FLAG_ROW
#undef PROP
#undef METHOD

}  // namespace

// Describes this component to the ComponentApi template, which takes it as a type argument.
// Everything in it is static, so no object of it is needed; per-instance state lives in
// FtpComponentEngine.
struct FtpComponent {
  static constexpr char kName[] = "FTP";
  using Engine = FtpComponentEngine;
  // Config has its own entry here and is not a row of kMethods.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(FTP, CONFIG, "Config");
  // Reset from an event is refused, not deferred (while connected action 24 refuses it too).
  static constexpr int kResetFromEventsRefusedWith = VELQUOR_FTP_ERR_BUSY;
  // The spans refer to constexpr tables at namespace scope, so they stay valid for the whole run
  // of the program.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return ftp_events::kAll; }
  // Forwards to the engine class, where the protected order of reset first and defaults second is
  // kept.
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

using FtpComponentApi = ComponentApi<FtpComponent>;

}  // namespace velquor

// Stands outside the namespace, which is why the component type is written with its full name.
VELQUOR_DEFINE_COMPONENT_EXPORTS(FTP, velquor::FtpComponent)
