#include "transfer/telnet/telnet_client_engine.h"

#include <sys/socket.h>

#include <cstring>

namespace velquor::telnet {

// ---- Receiving ----------------------------------------------------------------------

int TelnetReceiver::Feed(const uint8_t* data, int length, bool transparent) {
  if (transparent) {
    ResetReceiver();
    return length > 0 ? OnData(data, length) : 0;
  }
  if (data == nullptr || length < 1) return 0;
  int runStart = 0;
  int runLength = 0;
  for (int i = 0; i < length; ++i) {
    const uint8_t byte = data[i];
    int rc = 0;
    switch (state) {
      case kData:
        if (byte != kIac) {
          if (runLength == 0) runStart = i;
          ++runLength;
          continue;
        }
        if (runLength > 0 && (rc = OnData(data + runStart, runLength)) != 0) return rc;
        runLength = 0;
        state = kAfterIac;
        continue;
      case kAfterIac:
        rc = AfterIac(byte);
        break;
      case kOptionDue:
        state = kData;
        if (command == kSb) {
          sub[0] = byte;
          subLength = 1;
          state = kSub;
        } else {
          rc = OnOption(command, byte);
        }
        break;
      case kSub:
        if (byte == kIac) {
          state = kSubIac;
        } else {
          rc = SubByte(byte);
        }
        break;
      case kSubIac:
        if (byte == kSe) {
          // Only IAC SE ends a sub-negotiation.
          state = kData;
          rc = OnSubOption(sub, subLength);
        } else if (byte == kIac) {
          // A doubled IAC is one data byte 255 of the parameters.
          state = kSub;
          rc = SubByte(kIac);
        } else {
          // IAC and another byte: the sub-negotiation was never closed. What
          // arrived is reported, and the byte is read as after IAC.
          state = kData;
          rc = OnSubOption(sub, subLength);
          if (rc == 0) rc = AfterIac(byte);
        }
        break;
    }
    if (rc != 0) return rc;
  }
  if (state == kData && runLength > 0) return OnData(data + runStart, runLength);
  return 0;
}

int TelnetReceiver::AfterIac(uint8_t byte) {
  if (byte >= kSb && byte <= kDont) {
    command = byte;
    state = kOptionDue;
    return 0;
  }
  state = kData;
  if (byte == kIac) return OnData(&byte, 1);
  return OnCommand(byte);
}

int TelnetReceiver::SubByte(uint8_t byte) {
  if (subLength < static_cast<int>(sizeof sub)) {
    sub[subLength++] = byte;
    return 0;
  }
  return OnSubOptionOverflow();
}

// ---- The engine ---------------------------------------------------------------------

TelnetClientEngine::TelnetClientEngine() { Reset(); }

int TelnetClientEngine::Reset() {
  if (ProtocolClient::Reset() == 0) return 0;
  ResetReceiver();
  RemotePort = kDefaultPort;
  Transparent = false;
  return 1;
}

int TelnetClientEngine::OnOption(int verb, int option) {
  switch (verb) {
    case kWill: return FireWill(option);
    case kWont: return FireWont(option);
    case kDo: return FireDo(option);
    default: return FireDont(option);
  }
}

int TelnetClientEngine::ConnectTo(const char* host) {
  if (GetSslStartMode() == kSslStartExplicit || GetSslStartMode() == kSslStartNone) {
    const int rc = SetTlsActive(false);
    if (rc != 0) return rc;
  }
  ByteString name;
  if (name.Assign(host != nullptr ? host : "") != 0) return 200;
  int rc = SetRemoteHost(name.CStr());
  if (rc == 0) rc = ProtocolClient::Connect();
  if (rc == 0) SetAcceptData(true);
  return rc;
}

int TelnetClientEngine::Disconnect() {
  if (Timeout == 0) return TlsClientSocket::SetConnected(false, 0);
  StartDeadline();
  return ProtocolClient::Disconnect();
}

int TelnetClientEngine::SendBytes(const char* data, int length) {
  if (Timeout == 0) return TlsClientSocket::Send(data, length, 0);
  StartDeadline();
  return ProtocolClient::Send(data, length, false, 0);
}

int TelnetClientEngine::SendUrgentData(const char* data, int length) {
  SetOobInline(true);
  return TlsClientSocket::Send(data, length, tlsActive ? 0 : MSG_OOB);
}

int TelnetClientEngine::SendUrgentText(const char* text) {
  return SendUrgentData(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

int TelnetClientEngine::SendSubOption(const char* data, int length) {
  uint8_t message[kMaxSubOptionSend + 4];
  if (data == nullptr || length < 0) length = 0;
  if (length > kMaxSubOptionSend) length = kMaxSubOptionSend;
  message[0] = kIac;
  message[1] = kSb;
  if (length > 0) std::memcpy(message + 2, data, static_cast<size_t>(length));
  message[length + 2] = kIac;
  message[length + 3] = kSe;
  return SendControl(message, length + 4);
}

int TelnetClientEngine::SendCommand(int code) {
  const uint8_t message[2] = {kIac, static_cast<uint8_t>(code)};
  return SendControl(message, 2);
}

int TelnetClientEngine::SendOption(uint8_t verb, int option) {
  const uint8_t message[3] = {kIac, verb, static_cast<uint8_t>(option)};
  return SendControl(message, 3);
}

int TelnetClientEngine::SendControl(const uint8_t* bytes, int length) {
  return TlsClientSocket::Send(reinterpret_cast<const char*>(bytes), length, 0);
}

}  // namespace velquor::telnet
