// TftpServerEngine: the transfer table, the retransmission timer, sending,
// closing, the Log lines and the settings.
#include "transfer/tftp/tftp_server_engine.h"

#include <cstring>
#include <new>

namespace velquor {

using namespace tftp;

TftpServerEngine::TftpServerEngine() {
  CUDPPort::Reset();
  SetLocalPort(69);
}

TftpServerEngine::~TftpServerEngine() {
  for (TftpServerConnection*& c : slots_) {
    delete c;
    c = nullptr;
  }
}

int TftpServerEngine::FireError(int code, const char* text) { return tftp_server_events::kError.Fire(*this, code, text); }

int TftpServerEngine::CheckConnectionId(int id) {
  if (HoldsConnection(id)) return 0;
  return SetError(150, "Invalid ConnectionId.");
}

int TftpServerEngine::SetConnLocalFile(int id, const char* path) {
  TftpServerConnection* c = Connection(id);
  if (c == nullptr) return CheckConnectionId(id);
  c->confinedRoot.Clear();
  c->confinedName.Clear();
  return SetOutOfMemoryText(c->LocalFile.Assign(path));
}

TftpServerConnection* TftpServerEngine::Find(const char* address, int port) {
  if (count_ == 0) return nullptr;
  for (TftpServerConnection* c : slots_) {
    if (c != nullptr && c->RemotePort == port && std::strcmp(c->RemoteHost.CStr(), address) == 0) return c;
  }
  return nullptr;
}

int TftpServerEngine::Wait(int millis, void* target) {
  RunTimer();
  return CUDPPort::Wait(millis, target);
}

void TftpServerEngine::RunTimer() {
  if (count_ == 0) return;
  const uint64_t now = Now();
  for (int i = 0; i < kSlots && count_ > 0; ++i) {
    TftpServerConnection* c = slots_[i];
    if (c != nullptr && c->nextResend != 0 && c->nextResend <= now) Resend(*c);
  }
}

int TftpServerEngine::ReportDataIn(char* data, int length, const char* address, int port) {
  HandlePacket(data, length, address, port);
  return 0;  // listening goes on whatever the packet was
}

// ---- Sending -----------------------------------------------------------------

int TftpServerEngine::SendTo(const char* address, int port, const char* packet, int length) {
  if (std::strcmp(aimedHost_.CStr(), address) != 0) {
    const int rc = SetRemoteHost(address);
    if (rc != 0) return rc;
    aimedHost_.Assign(address);
  }
  SetRemotePort(port);
  return Send(packet, length);
}

void TftpServerEngine::Arm(TftpServerConnection& c) {
  const uint64_t now = Now();
  const uint64_t span = static_cast<uint64_t>(RetransmitTimeout > 0 ? RetransmitTimeout : 0) * 1000;
  c.nextResend = now + span;
  const uint64_t retries = static_cast<uint64_t>(MaxRetransmits > 0 ? MaxRetransmits : 0);
  c.giveUp = now + (c.ClientTimeout > 0 ? static_cast<uint64_t>(c.ClientTimeout) * 1000 : (retries + 1) * span);
  if (c.nextResend == 0) c.nextResend = 1;
}

int TftpServerEngine::SendTracked(TftpServerConnection& c, const char* packet, int length, const char* label) {
  const int rc = SendTo(c.RemoteHost.CStr(), c.RemotePort, packet, length);
  Trace(c.ConnectionId, label, true, packet, length);
  // Kept and timed even when the send failed: the timer tries again.
  c.lastPacket.Assign(packet, length);
  Arm(c);
  return rc;
}

void TftpServerEngine::SendError(const char* address, int port, int code, const char* text) {
  const int n = BuildError(packet_, kMaxPacketSize, code, text);
  if (n < 0) return;
  SendTo(address, port, packet_, n);
  const TftpServerConnection* c = Find(address, port);
  Trace(c != nullptr ? c->ConnectionId : -1, "[ERROR]", true, packet_, n);
}

void TftpServerEngine::Resend(TftpServerConnection& c) {
  if (c.nextResend >= c.giveUp) {
    SendError(c.RemoteHost.CStr(), c.RemotePort, 0, "Timeout.");
    CloseConnection(c.ConnectionId, 124, "Timeout.");
    return;
  }
  const uint16_t block = WireBlockNumber(c.blockIndex, c.RollOverNumber);
  ByteString line;
  ByteString label;
  if (c.Direction == 1 && c.started) {
    line.Format("resend the [DATA]<%d> packet (ACK is not received)...", block);
    label.Format("[DATA]<%d>", block);
  } else if (c.blockIndex == 0 && c.lastPacket.Length() >= 2 && c.lastPacket[1] == kOack) {
    line.Assign("resend the [OACK] packet (ACK is not received)...");
    label.Assign("[OACK]");
  } else {
    line.Format("resend the [ACK]<%d> packet (DATA is not received)...", block);
    label.Format("[ACK]<%d>", block);
  }
  Log(c.ConnectionId, line.CStr());
  SendTo(c.RemoteHost.CStr(), c.RemotePort, c.lastPacket.CStr(), c.lastPacket.Length());
  Trace(c.ConnectionId, label.CStr(), true, c.lastPacket.CStr(), c.lastPacket.Length());
  const uint64_t span = static_cast<uint64_t>(RetransmitTimeout > 0 ? RetransmitTimeout : 0) * 1000;
  c.nextResend = Now() + span;
  if (c.nextResend == 0) c.nextResend = 1;
}

void TftpServerEngine::CloseConnection(int id, int code, const char* text) {
  TftpServerConnection* c = Connection(id);
  if (c == nullptr) return;
  ByteString reason;
  reason.Assign(text);  // the text may live in the record
  tftp_server_events::kEndTransfer.Fire(*this, id, c->Direction);
  c->source.Close();
  c->target.Abandon();  // nothing once committed
  if (code != 0) {
    ByteString error;
    error.Format("[%d] Error: %s", id, reason.CStr());
    FireError(code, error.CStr());
  }
  slots_[id] = nullptr;
  --count_;
  delete c;
  tftp_server_events::kDisconnected.Fire(*this, id, code, reason.CStr());
  ByteString line;
  line.Format("[DISCONNECT] %s", reason.CStr());
  Log(id, line.CStr());
}

void TftpServerEngine::Log(int id, const char* message) { tftp_server_events::kLog.Fire(*this, id, 1, message, "Info"); }

void TftpServerEngine::Trace(int id, const char* label, bool sent, const char* packet, int length) {
  ByteString line;
  line.Format("%s %s %d bytes\r\n", label, sent ? "Send" : "Recv", length);
  line.AppendHexDump(packet, length, "");
  tftp_server_events::kLog.Fire(*this, id, 3, line.CStr(), "PITrail");
}

// ---- Settings ----------------------------------------------------------------

int TftpServerEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("DefaultRollOverNumber")) {
    if (query) return ReturnConfigValue(result, DefaultRollOverNumber);
    DefaultRollOverNumber = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("ConnList") && query) {
    ByteString list;
    for (int i = 0; i < kSlots; ++i) {
      if (slots_[i] == nullptr) continue;
      if (!list.IsEmpty()) list.AppendChar(' ');
      list.AppendFormat("%d", i);
    }
    return ReturnConfigValue(result, list.CStr());
  }
  if (setting->NameIs("IgnoreClientTimeout")) {
    if (query) return ReturnConfigValue(result, IgnoreClientTimeout ? "True" : "False");
    IgnoreClientTimeout = setting->IsTrue();
    return 0;
  }
  return CUDPPort::Config(setting, result);
}

}  // namespace velquor
