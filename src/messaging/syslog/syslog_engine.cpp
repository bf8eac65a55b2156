// SyslogEngine: sending, receiving and the configuration settings.
#include "messaging/syslog/syslog_engine.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "net/server/server_certificate_writer.h"
#include "net/tls_certificate_writers.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {
namespace {

// Turns facility, severity and text into one syslog message, and turns received bytes into a
// PacketIn event. Sending checks the header fields, builds the bytes, checks them against the TCP
// framing and hands them to the stream transport or the datagram socket, as UseTCP selects.
// Receiving parses into the Received record, raises the event from pointers into that record and
// then clears it. Config reads and writes the same fields that sending consumes and receiving
// fills, so header fields and structured data must be set before the send they belong to.
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

constexpr const char* kSslCertWhileActive = "You cannot change the SSLCert when control is Active.";

}  // namespace

SyslogEngine::SyslogEngine() { Reset(); }

// Covers only what belongs to a single message. Version, UseTCP, TCPMessageDelimiter and the host
// name settings stay in force for the next one.
void SyslogEngine::ClearOutgoing() {
  AppName.Clear();
  ProcID.Clear();
  MsgID.Clear();
  StructData.Clear();
  SDElements.Clear();
  SDElementIndex = 0;
}

void SyslogEngine::ClearReceived() {
  Received.Clear();
  ReceivedSDElementIndex = 0;
}

int SyslogEngine::Reset() {
  // Zero means failure here, unlike the kOk convention of the other methods, so the syslog
  // defaults are applied only after the base reset succeeds.
  if (CUDPPort::Reset() == 0) return 0;
  const char* local = GetLocalHost();
  if (local != nullptr && local[0] != '\0') {
    HostnameText.Assign(local);
  } else {
    char name[256] = {};
    // Passing one byte less than the zero-filled buffer keeps the last byte NUL, so a name cut to
    // fit is still terminated.
    HostnameText.Assign(gethostname(name, sizeof(name) - 1) == 0 ? name : "localhost");
  }
  SetRemotePort(514);
  SetLocalPort(514);
  SetRemoteHost("255.255.255.255");
  UseLocalTime = false;
  UseHostname = true;
  UseTCP = false;
  TCPMessageDelimiter = 0;
  Version = 0;
  ClearOutgoing();
  ClearReceived();
  return Transport.Reset(this);
}

// Tries three sources in turn and stops at the first that yields a text, so the HOSTNAME field
// falls back to the plain name when no address can be had.
void SyslogEngine::AddressHostname(ByteString& out) {
  if (UseIPv6) {
    const char* local = GetLocalHostSetting();
    // A colon tells an IPv6 literal from a host name or a dotted IPv4 address; without one the
    // IPv4 lookup below decides.
    if (local != nullptr && std::strchr(local, ':') != nullptr) {
      out.Assign(local);
      return;
    }
  }
  uint32_t address = 0;
  if (platform::ResolveIPv4(HostnameText.Data(), 0, 0, address) == 0) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    if (inet_ntop(AF_INET, &in, text, sizeof(text)) != nullptr) {
      out.Assign(text);
      return;
    }
  }
  out.CopyFrom(HostnameText);
}

// Stops at the first field that breaks its limit, so the error text names a single field.
// SendPacket calls it only when Version is 1.
int SyslogEngine::CheckHeaderFields() {
  // RFC 5424 sections 6.2.5 to 6.2.7: 1*48, 1*128 and 1*32 PRINTUSASCII, so
  // that no field shifts the others or ends the header; empty sends "-".
  const struct {
    const char* name;
    const ByteString& field;
    int longest;
  } fields[] = {{"AppName", AppName, 48}, {"ProcID", ProcID, 128}, {"MsgID", MsgID, 32}};
  for (const auto& f : fields) {
    bool ok = f.field.Length() <= f.longest;
    // An empty field passes because the loop does not run; BuildSyslogMessage then writes "-" for
    // it. The range 33 to 126 leaves out the space, which separates header fields, and control
    // characters.
    for (int i = 0; ok && i < f.field.Length(); ++i) ok = f.field[i] >= 33 && f.field[i] <= 126;
    if (ok) continue;
    ByteString text;
    text.Format("%s must be empty or 1 to %d printable US-ASCII characters without spaces (RFC 5424).", f.name,
                f.longest);
    return SetError(kSyslogHeaderField, text.CStr());
  }
  return kOk;
}

// Searches the finished bytes first and looks for the culprit only when a line end is there, so
// the usual message costs one scan.
int SyslogEngine::CheckFrameDelimiter(const ByteString& built, const char* message, const char* host) {
  const auto holdsLineEnd = [](const char* text, size_t length) {
    return std::memchr(text, '\r', length) != nullptr || std::memchr(text, '\n', length) != nullptr;
  };
  // Octet counting states the length up front and can carry any byte. Delimiter 4 (NUL) is checked
  // too, because the reassembler ends a delimited frame at CR or LF whichever delimiter the sender
  // chose.
  const bool delimited = UseTCP && TCPMessageDelimiter >= 1 && TCPMessageDelimiter <= 4;
  if (!delimited || !holdsLineEnd(built.Data(), static_cast<size_t>(built.Length()))) return kOk;
  const struct {
    const char* name;
    const char* text;
  } parts[] = {{"The message", message}, {"AppName", AppName.Data()}, {"ProcID", ProcID.Data()},
               {"MsgID", MsgID.Data()},  {"StructData", StructData.Data()}, {"The host name", host}};
  // The parts below do not include SDElements, so when none of them holds the line end it must
  // have come from a serialized element.
  const char* holder = "A structured data parameter";
  for (const auto& part : parts) {
    if (part.text != nullptr && holdsLineEnd(part.text, std::strlen(part.text))) {
      holder = part.name;
      break;
    }
  }
  ByteString text;
  text.Format("%s holds CR or LF, which would end its frame (TCPMessageDelimiter %d); octet counting "
              "(TCPMessageDelimiter 0) carries it.",
              holder, TCPMessageDelimiter);
  return SetError(kSyslogLineEndInFrame, text.CStr());
}

// The order matters: checks that can refuse come before the send, and their early returns skip
// ClearOutgoing. Once a send has been tried, or building has run out of memory, the fields are
// cleared whatever the result.
int SyslogEngine::SendPacket(int32_t facility, int32_t severity, const char* message) {
  ClearLastError();
  // A refused message keeps its fields for the host to mend.
  if (Version == 1) {
    const int rc = CheckHeaderFields();
    if (rc != kOk) return rc;
  }
  // Declared at this level because fields.hostname points into it until the message is built and
  // checked.
  ByteString host;
  if (UseHostname) {
    host.CopyFrom(HostnameText);
  } else {
    AddressHostname(host);
  }
  SyslogOutgoing fields;
  fields.version = Version;
  fields.facility = facility;
  fields.severity = severity;
  fields.hostname = host.Data();
  fields.appName = AppName.Data();
  fields.procId = ProcID.Data();
  fields.msgId = MsgID.Data();
  fields.structData = StructData.Data();
  fields.elements = &SDElements;
  fields.message = message != nullptr ? message : "";
  ByteString bytes;
  const int built = BuildSyslogMessage(fields, SyslogNow(UseLocalTime), bytes);
  // Returns before ClearOutgoing, so the fields are still set for another attempt.
  if (built == kSyslogNoSystemTime) return SetError(built, "Unable to acquire valid system time.");
  if (built == kOk) {
    // Needs the built bytes, since structured data elements become text only during the build.
    const int refused = CheckFrameDelimiter(bytes, fields.message, fields.hostname);
    if (refused != kOk) return refused;
  }
  // A build failure wins over both send paths, so a partly built message is never handed to a
  // transport.
  int rc = built != kOk ? SetOutOfMemoryText(built)
           : UseTCP    ? Transport.SendMessage(bytes.Data(), bytes.Length(), TCPMessageDelimiter)
                       : Send(bytes.Data(), bytes.Length());
  ClearOutgoing();
  return rc;
}

// Serves as the common end of the datagram path, through ReportDataIn. Memory failure is the only
// error; a malformed packet still raises the event, with conforms false.
int SyslogEngine::OnPacket(const char* data, int length, const char* address, int port) {
  const int rc = ParseSyslogPacket(data, length, Received);
  if (rc != kOk) {
    ClearReceived();
    return SetOutOfMemoryText(rc);
  }
  // The parser leaves version at -1 when the packet has no valid PRI, and Version is then kept.
  // Otherwise it takes the layout just received: after a packet starting "<34>1 " Version is 1,
  // and the next SendPacket uses the RFC 5424 layout.
  if (Received.version >= 0) Version = Received.version;
  // The text pointers borrow from Received and the caller's data, so a handler that needs them
  // after FirePacketIn returns must copy them.
  SyslogPacketIn packet{Received.facility,
                        SyslogFacilityText(Received.facility),
                        Received.severity,
                        SyslogSeverityText(Received.severity),
                        Received.timestamp.Data(),
                        Received.hostname.Data(),
                        Received.message.Data(),
                        Received.conforms,
                        data,
                        length,
                        address != nullptr ? address : "",
                        port};
  FirePacketIn(packet);
  ClearReceived();
  return 0;
}

// IsActive asks the transport or the UDP socket depending on UseTCP, so switching while active
// would make the engine report the state of the other one.
int SyslogEngine::SetUseTCP(bool on) {
  if (IsActive()) return SetError(kSyslogActive, "You cannot change the enable TCP when control is Active.");
  UseTCP = on;
  return 0;
}

int SyslogEngine::SetSSLEnabled(bool on) {
  if (IsActive()) return SetError(kSyslogTlsWhileActive, "You cannot change the SSLEnabled when control is Active.");
  return Transport.SetSSLEnabled(on);
}

int SyslogEngine::SetSSLAuthenticateClients(bool on) {
  if (IsActive()) return SetError(kSyslogTlsWhileActive, kSslCertWhileActive);
  Transport.Listener.SSLAuthenticateClients = on;
  return 0;
}

// The sender and the listener each hold their own certificate. The sender's is written first, and
// a failure there returns before the listener is touched.
int SyslogEngine::SetSSLCertProperty(CertificateProperty member, const PropertyValue& in) {
  if (IsActive()) return SetError(kSyslogTlsWhileActive, kSslCertWhileActive);
  SyslogTcpSender& sender = Transport.Sender;
  CertificateHandle* cert = sender.SSLCert().Make();
  if (cert == nullptr) return kOutOfMemory;
  int rc = WriteSslCert(sender, *cert, member, in);
  // The writer leaves its text on the side that failed; copying it makes the engine's last error
  // describe that side.
  if (rc != 0) return SetError(rc, sender.lastErrorText.Data());
  SyslogTcpListener& listener = Transport.Listener;
  rc = WriteServerCert(listener, listener.SSLCert, member, in);
  if (rc != 0) return SetError(rc, listener.lastErrorText.Data());
  return 0;
}

int SyslogEngine::SetSSLAcceptServerCertProperty(CertificateProperty member, const PropertyValue& in) {
  if (IsActive()) return SetError(kSyslogTlsWhileActive, kSslCertWhileActive);
  SyslogTcpSender& sender = Transport.Sender;
  CertificateHandle* accept = sender.SSLAcceptServerCert().Make();
  if (accept == nullptr) return kOutOfMemory;
  const int rc = WriteAcceptServerCert(sender, *accept, member, in);
  return rc != 0 ? SetError(rc, sender.lastErrorText.Data()) : 0;
}

int SyslogEngine::DoEvents(int millis) {
  if (UseTCP) Transport.DoEvents(millis);
  // With UseTCP the transport has already spent the waiting time, so the UDP socket is only
  // polled. Passing millis to both could double the wait.
  Wait(UseTCP ? 0 : millis, nullptr);
  return 0;
}

// Config calls this twice, with an empty prefix for the outgoing list and "Received" for the
// received one, so both sets of names share one implementation.
int SyslogEngine::ConfigElements(ConfigSetting* setting, const char*& result, const char* prefix,
                                 SyslogElementList& list, int32_t& index, bool* handled) {
  *handled = true;
  const bool query = setting->isQuery;
  char name[64];
  auto is = [&](const char* suffix) {
    std::snprintf(name, sizeof(name), "%s%s", prefix, suffix);
    return setting->NameIs(name);
  };
  if (is("SDElementCount")) {
    if (query) return ReturnConfigValue(result, list.Count());
    const int rc = list.Resize(setting->GetIntValue());
    // Shrinking can leave the index past the end. With index 4 and a new count of 3 it returns to
    // 0.
    if (index >= list.Count()) index = 0;
    return SetOutOfMemoryText(rc);
  }
  if (is("SDElementIndex")) {
    if (query) return ReturnConfigValue(result, index);
    const int32_t value = setting->GetIntValue();
    if (value < 0 || value >= list.Count()) {
      // A refused index does not keep the previous selection; it falls back to the first element.
      index = 0;
      return kSyslogIndexOutOfRange;
    }
    index = value;
    return 0;
  }
  // The four tests are chained so that at most one flag is true, and later names are not formatted
  // once one has matched.
  const bool id = is("SDElementId");
  const bool count = !id && is("SDParamCount");
  const bool paramName = !id && !count && is("SDParamName");
  const bool paramValue = !id && !count && !paramName && is("SDParamValue");
  if (!id && !count && !paramName && !paramValue) {
    *handled = false;
    return 0;
  }
  // An empty list fails here even with index 0, so SDElementCount must be set before an element's
  // fields.
  if (index < 0 || index >= list.Count()) return kSyslogIndexOutOfRange;
  SyslogStructuredDataElement* element = list.At(index);
  if (element == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  if (id) return query ? ReturnConfigValue(result, element->GetId()) : SetOutOfMemoryText(element->SetId(setting->value.Data()));
  if (count) {
    return query ? ReturnConfigValue(result, element->GetParamCount())
                 : SetOutOfMemoryText(element->SetParamCount(setting->GetIntValue()));
  }
  // Two indexes are at work: the stored one selects the element, and the setting's own index
  // selects the parameter in it.
  const int i = setting->index;
  if (i < 0 || i >= element->GetParamCount()) return kSyslogIndexOutOfRange;
  if (paramName) {
    return query ? ReturnConfigValue(result, element->GetParamName(i))
                 : SetOutOfMemoryText(element->SetParamName(setting->value.Data(), i));
  }
  return query ? ReturnConfigValue(result, element->GetParamValue(i))
               : SetOutOfMemoryText(element->SetParamValue(setting->value.Data(), i));
}

// Names are tried from the engine's own fields to the two element lists and then to the transport
// or the datagram level, so the first match decides who handles a setting.
int SyslogEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto boolSetting = [&](bool& field) {
    if (query) return ReturnConfigValue(result, TrueFalse(field));
    field = setting->IsTrue();
    return 0;
  };
  auto intSetting = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetIntValue();
    return 0;
  };
  auto textSetting = [&](ByteString& field) {
    if (query) return ReturnConfigValue(result, field.Data());
    return SetOutOfMemoryText(field.Assign(setting->value.Data()));
  };
  if (setting->NameIs("UseLocalTime")) return boolSetting(UseLocalTime);
  if (setting->NameIs("UseHostname")) return boolSetting(UseHostname);
  // Writing goes through SetUseTCP rather than boolSetting, so that the check for an active
  // control applies.
  if (setting->NameIs("UseTCP")) return query ? ReturnConfigValue(result, TrueFalse(UseTCP)) : SetUseTCP(setting->IsTrue());
  // Values are not range-checked here; FrameSyslogMessage uses octet counting for anything outside
  // 1 to 4.
  if (setting->NameIs("TCPMessageDelimiter")) return intSetting(TCPMessageDelimiter);
  if (setting->NameIs("Version")) return intSetting(Version);
  if (setting->NameIs("AppName")) return textSetting(AppName);
  if (setting->NameIs("ProcID")) return textSetting(ProcID);
  if (setting->NameIs("MsgID")) return textSetting(MsgID);
  if (setting->NameIs("StructData")) return textSetting(StructData);
  if (setting->NameIs("ReceivedAppName")) return textSetting(Received.appName);
  if (setting->NameIs("ReceivedProcID")) return textSetting(Received.procId);
  if (setting->NameIs("ReceivedMsgID")) return textSetting(Received.msgId);
  if (setting->NameIs("ReceivedStructData")) return textSetting(Received.structData);
  bool handled = false;
  int rc = ConfigElements(setting, result, "", SDElements, SDElementIndex, &handled);
  if (handled) return rc;
  rc = ConfigElements(setting, result, "Received", Received.elements, ReceivedSDElementIndex, &handled);
  if (handled) return rc;
  // UseIPv6 is the exception that both levels need: a write goes to the transport and then to the
  // datagram level, whose result is returned, and a query is answered by the datagram level alone.
  if (UseTCP && !setting->NameIs("UseIPv6")) return Transport.Config(setting, result);
  if (UseTCP && !query) Transport.Config(setting, result);
  return CUDPPort::Config(setting, result);
}

}  // namespace velquor
