/*
 * Brings the client to its starting state, takes in the principal and secrets, and carries log
 * lines and packet traces to the host. Reset sets the timeout and port and ends in Clear, which
 * leaves those two alone when called by itself. Clear empties the principal and the krb5.conf
 * data, so these have to be set after it. TracePacket offers a packet's text to OnPacket and then
 * passes it through Log to FireLog; both hooks do nothing here and can be overridden.
 */
#include "kerberos/kerberos_client.h"

#include <cstring>

namespace velquor {

namespace {

// The strongest first; RC4 last; single DES only where the host names it.
constexpr char kDefaultEncryptionTypes[] = {kEtypeAes256Sha1, kEtypeAes128Sha1, kEtypeAes256Sha384,
                                            kEtypeAes128Sha256, kEtypeRc4Hmac};
constexpr int kKdcPort = 88;
constexpr int kDefaultTimeout = 60;

}  // namespace

KerberosClient::KerberosClient() = default;
KerberosClient::~KerberosClient() = default;

int KerberosClient::Log(int level, const char* text, const char* type) {
  return level <= udpLogLevel ? FireLog(level, text, type) : 0;
}

int KerberosClient::OnPacket(int, const char*) { return 0; }

int KerberosClient::FireLog(int, const char*, const char*) { return 0; }

int KerberosClient::TracePacket(int direction, const char* label, const ByteString& packet) {
  ByteString text;
  int rc = text.Assign(label);
  if (rc == kOk && (LogKerberosPackets != 0 || udpLogLevel >= 3)) {
    rc = text.AppendText("\r\n");
    if (rc == kOk) rc = text.AppendHexDump(packet.Data(), packet.Length(), "");
  }
  if (rc != kOk) return rc;
  if ((rc = OnPacket(direction, text.CStr())) != 0) return rc;
  rc = LogLine.Assign(direction == 1 ? "Received " : "Sent ");
  if (rc == kOk) rc = LogLine.AppendString(text);
  if (rc != kOk) return rc;
  // Passing the current level as the line's own level always meets Log's test, so a traced packet
  // is logged whatever the level.
  return Log(udpLogLevel, LogLine.CStr(), udpLogLevel < 3 ? "Info" : "Debug");
}

int KerberosClient::Reset() {
  const int udp = CUDPPort::Reset();
  const int transport = TcpTransport.Reset(this);
  ExchangeError = 0;
  SetTimeout(kDefaultTimeout, false);
  const int port = SetRemotePort(kKdcPort);
  const int cleared = Clear();
  // Success is 1 here, unlike the 0 of Clear. Each step runs even when an earlier one failed; the
  // first two report success as nonzero, the port and Clear as kOk.
  return udp != 0 && transport != 0 && port == kOk && cleared == kOk ? 1 : 0;
}

int KerberosClient::Clear() {
  ExchangeState = 0;
  CurrentEncryptionType = -1;
  IncludePac = 0;
  MaxAuthRetryCount = 0;
  UseTcp = 0;
  UsePlatformKerberosApi = 0;
  LogKerberosPackets = 0;
  EncodeAuthToken = 0;
  KdcOptions = 0;
  Password.Clear();
  Realm.Clear();
  User.Clear();
  Spn.Clear();
  Ticket.Clear();
  SessionKey.Clear();
  ReplyBuffer.Clear();
  GssToken.Clear();
  TokenOutput.Clear();
  Salt.Clear();
  ContextKey.Clear();
  // The list is one raw byte per type with no terminator, hence the explicit length, 5 here. A
  // failure waits in rc so that the fields below are still reset.
  int rc = EncryptionTypeList.Assign(kDefaultEncryptionTypes, sizeof kDefaultEncryptionTypes);
  EncryptionTypesFromHost = false;
  GssFlags = kServiceTokenGssFlags;
  CredentialsCacheFile.Clear();
  TcpTransport.SetActive(false);
  Krb5Config.Clear();
  ApRepSubkeyType = 0;
  LocalSequenceNumber = 0;
  RemoteSequenceNumber = 0;
  ApRepSubkey.Clear();
  IsInitiator = 1;
  CheckClockSkew = 1;
  ExchangeError = 0;
  ExchangeErrorText.Clear();
  S2kParams.Clear();
  RequestNonce = 0;
  SentPreauth = false;
  return rc != kOk ? SetOutOfMemoryText(rc) : kOk;
}

int KerberosClient::DefaultEncryptionTypes(ByteString& out) {
  return out.Assign(kDefaultEncryptionTypes, sizeof kDefaultEncryptionTypes);
}

int KerberosClient::SetUser(const char* text) {
  if (text == nullptr) text = "";
  const char* at = std::strchr(text, '@');
  const char* slash = std::strchr(text, '/');
  int rc;
  if (at != nullptr) {
    rc = User.Assign(text, static_cast<int>(at - text));
    if (rc == kOk) rc = Realm.Assign(at + 1);
  } else if (slash != nullptr) {
    rc = Realm.Assign(text, static_cast<int>(slash - text));
    if (rc == kOk) rc = User.Assign(slash + 1);
  } else {
    rc = User.Assign(text);
    // An empty Realm lets PrepareAuthentication fill in the krb5.conf default; a realm left from
    // an earlier user would block that.
    if (rc == kOk) Realm.Clear();
  }
  return rc;
}

int KerberosClient::SetPassword(const char* text) { return Password.Assign(text); }

int KerberosClient::SetSpn(const char* text) { return Spn.Assign(text); }

int KerberosClient::SetKeytabFile(const char* path) { return Keytab.SetPath(path); }

}  // namespace velquor
