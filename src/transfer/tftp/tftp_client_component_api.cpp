// The TFTPClient component: its tables over TftpClientEngine and the
// exported functions Velquor_TFTPClient_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "transfer/tftp/tftp_component_rows.h"
#include "transfer/tftp/tftp_client_engine.h"
#include "velquor/transfer/tftpclient.h"

namespace velquor {
namespace {

using E = TftpClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(TFTPCLIENT, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TFTPCLIENT, NAME, name)

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, !e.IsBusy()); }, nullptr,
     nullptr},
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.LocalFile.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.LocalFile, v); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MAXRETRANSMITS, "MaxRetransmits"), PropertyKind::kInt, tftp_rows::GetMaxRetransmits<E>,
     [](E& e, int i, const PV& v) { return tftp_rows::SetMaxRetransmits(e, i, v); }, nullptr},
    {PROP(REMOTEFILE, "RemoteFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.RemoteFile.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.RemoteFile, v); }, nullptr},
    {PROP(RETRANSMITTIMEOUT, "RetransmitTimeout"), PropertyKind::kInt, tftp_rows::GetRetransmitTimeout<E>,
     [](E& e, int i, const PV& v) { return tftp_rows::SetRetransmitTimeout(e, i, v); }, nullptr},
    {PROP(TFTPPORT, "TFTPPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.TFTPPort); },
     [](E& e, int, const PV& v) { return e.SetTftpPort(IntOf(v)); }, nullptr},
    {PROP(TFTPSERVER, "TFTPServer"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(IntOf(v), true);
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), tftp_rows::DoEvents<E>},
    {METHOD(GETFILE, "GetFile"), [](E& e, MethodCall&) { return e.PerformAction(E::kGet); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformAction(E::kInterrupt); }},
    {METHOD(PUTFILE, "PutFile"), [](E& e, MethodCall&) { return e.PerformAction(E::kPut); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
};

#undef PROP
#undef METHOD

}  // namespace

struct TftpClientComponent {
  static constexpr char kName[] = "TFTPClient";
  using Engine = TftpClientEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TFTPCLIENT, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return tftp_client_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.LocalFile.Clear();
    e.RemoteFile.Clear();
    e.SetRemoteHost("");
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(TFTPClient, velquor::TftpClientComponent)
