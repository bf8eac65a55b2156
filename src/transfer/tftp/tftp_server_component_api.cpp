// The TFTPServer component: its tables over TftpServerEngine and the
// exported functions Velquor_TFTPServer_*. The Conn properties are indexed by
// ConnectionId; an index that holds no transfer answers 432 with
// "Invalid ConnectionId." (CheckIndex 280).
#include <span>

#include "foundation/frame/component_api.h"
#include "transfer/tftp/tftp_component_rows.h"
#include "transfer/tftp/tftp_server_engine.h"
#include "velquor/transfer/tftpserver.h"

namespace velquor {
namespace {

using E = TftpServerEngine;
using C = TftpServerConnection;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(TFTPSERVER, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TFTPSERVER, NAME, name)

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }
int Slots(E&) { return E::kSlots; }
// The frame checked the index (HoldsIndex below).
C& Conn(E& e, int id) { return *e.Connection(id); }

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(CONNCOUNT, "ConnCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ConnCount()); },
     nullptr, nullptr},
    {PROP(CONNCONNECTIONID, "ConnConnectionId"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, Conn(e, i).ConnectionId); }, nullptr, Slots},
    {PROP(UNUSED3, "Unused3"), PropertyKind::kInt, [](E&, int, PV& o) { return Number(o, 0); }, nullptr, nullptr},
    {PROP(CONNFILEDATA, "ConnFileData"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) {
       o.data = Conn(e, i).FileData.CStr();
       o.length = Conn(e, i).FileData.Length();
       return 0;
     },
     [](E& e, int i, const PV& v) { return e.SetOutOfMemoryText(Conn(e, i).FileData.Assign(v.data, v.length)); },
     Slots},
    {PROP(CONNFILENAME, "ConnFileName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, Conn(e, i).FileName.CStr()); }, nullptr, Slots},
    {PROP(CONNLOCALFILE, "ConnLocalFile"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, Conn(e, i).LocalFile.CStr()); },
     [](E& e, int i, const PV& v) { return e.SetConnLocalFile(i, v.data); }, Slots},
    {PROP(CONNREMOTEHOST, "ConnRemoteHost"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, Conn(e, i).RemoteHost.CStr()); }, nullptr, Slots},
    {PROP(CONNREMOTEPORT, "ConnRemotePort"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, Conn(e, i).RemotePort); }, nullptr, Slots},
    {PROP(CONNTRANSFERMODE, "ConnTransferMode"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, Conn(e, i).TransferMode.CStr()); }, nullptr, Slots},
    {PROP(UNUSED10, "Unused10"), PropertyKind::kInt, [](E&, int, PV& o) { return Number(o, 0); }, nullptr, nullptr},
    {PROP(LISTENING, "Listening"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); },
     nullptr, nullptr},
    {PROP(LOCALDIR, "LocalDir"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.LocalDir.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.LocalDir, v); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(IntOf(v)); }, nullptr},
    {PROP(MAXRETRANSMITS, "MaxRetransmits"), PropertyKind::kInt, tftp_rows::GetMaxRetransmits<E>,
     [](E& e, int i, const PV& v) { return tftp_rows::SetMaxRetransmits(e, i, v); }, nullptr},
    {PROP(RETRANSMITTIMEOUT, "RetransmitTimeout"), PropertyKind::kInt, tftp_rows::GetRetransmitTimeout<E>,
     [](E& e, int i, const PV& v) { return tftp_rows::SetRetransmitTimeout(e, i, v); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), tftp_rows::DoEvents<E>},
    {METHOD(STARTLISTENING, "StartListening"), [](E& e, MethodCall&) { return e.SetActive(true); }},
    {METHOD(STOPLISTENING, "StopListening"), [](E& e, MethodCall&) { return e.SetActive(false); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct TftpServerComponent {
  static constexpr char kName[] = "TFTPServer";
  using Engine = TftpServerEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TFTPSERVER, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return tftp_server_events::kAll; }
  static bool HoldsIndex(Engine& e, int index) { return e.HoldsConnection(index); }
  static constexpr char kIndexErrorText[] = "Invalid ConnectionId.";
  static void ApplyDefaults(Engine& e) {
    e.SetLocalPort(69);
    e.MaxRetransmits = 3;
    e.RetransmitTimeout = 5;
    e.LocalDir.Clear();
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(TFTPServer, velquor::TftpServerComponent)
