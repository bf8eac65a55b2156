// The authentication driver: the entry operations the embedding engines
// call, one attempt of the exchange (AS-REQ or the credential cache, then
// TGS-REQ, then the AP-REQ wrapped as the GSS-API initial token) with its
// waits on the KDC transport, the retry loop, and the collection of replies.
#include <cstdlib>
#include <cstring>

#include "foundation/io/file_handle.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

int KerberosClient::SetLogLevel(int level) {
  CUDPPort::SetLogLevel(level);
  TcpTransport.LogLevel = level;
  return 0;
}

int KerberosClient::Interrupt() {
  if (UseTcp != 0) return TcpTransport.Socket.Interrupt();
  return CUDPPort::Interrupt();
}

int KerberosClient::FireDataIn(char* data, int length, const char*, int) { return OnKdcData(data, length); }

// Values already set win over the krb5.conf: its default realm fills only an empty Realm, and a
// KDC is looked up only when no remote host is set. Finding no KDC is not an error here;
// RunExchange then fails on the empty host.
int KerberosClient::PrepareAuthentication() {
  if (Krb5Config.Path.IsEmpty()) return kOk;
  if (Realm.IsEmpty() && Realm.CopyFrom(Krb5Config.DefaultRealm) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (*GetRemoteHost() != '\0') return kOk;
  PackedStringList kdcs;
  if (Krb5Config.FindKdcs(Realm.CStr(), kdcs) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (kdcs.Count() == 0) return kOk;
  PackedStringList pieces;
  // Only the first KDC found is used. An entry such as "kdc.example.com:750" gives host
  // kdc.example.com and port 750; one without a port leaves RemotePort as it was, 88 after Reset.
  if (pieces.Split(kdcs.GetItem(0), ":", 0) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  ByteString host;
  host.Assign(pieces.Count() > 0 ? pieces.GetItem(0) : "");
  host.TrimWhitespace();
  int rc = SetRemoteHost(host.CStr());
  if (rc == kOk && pieces.Count() > 1) {
    ByteString port;
    port.Assign(pieces.GetItem(1));
    port.TrimWhitespace();
    rc = SetRemotePort(static_cast<int32_t>(std::strtol(port.CStr(), nullptr, 10)));
  }
  return rc;
}

int KerberosClient::LoadSystemKrb5Config() {
  const char* list = std::getenv("KRB5_CONFIG");
  ByteString path;
  if (list != nullptr && *list != '\0') {
    // KRB5_CONFIG may list several files: "/a/krb5.conf:/b/krb5.conf" reads /a/krb5.conf alone.
    // Existence is tested only for the fallback path, so a missing file named here is left to
    // Parse.
    const char* colon = std::strchr(list, ':');
    if (path.Assign(list, colon != nullptr ? static_cast<int>(colon - list) : static_cast<int>(std::strlen(list))) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
  } else if (FileHandle::Exists("/etc/krb5.conf")) {
    path.Assign("/etc/krb5.conf");
  }
  if (path.IsEmpty()) return kOk;
  const int rc = Krb5Config.Parse(path.CStr());
  return rc == kOk ? kOk : SetError(rc, Krb5Config.lastErrorText.CStr());
}

int KerberosClient::Authenticate() {
  int rc = PrepareAuthentication();
  if (rc != kOk) return rc;
  // MaxAuthRetryCount 2 gives 3 attempts; zero or a negative value still gives 1.
  const int attempts = (MaxAuthRetryCount > 0 ? MaxAuthRetryCount : 0) + 1;
  int firstCode = kOk;
  ByteString firstText;
  for (int i = 0; i < attempts; ++i) {
    rc = RunExchange();
    if (rc == kOk) return kOk;
    // A later attempt can overwrite lastErrorText, so the first failure's code and text are saved
    // here and reported once every attempt has failed.
    if (firstCode == kOk) {
      firstCode = rc;
      firstText.CopyFrom(lastErrorText);
    }
  }
  SetLastErrorText(firstText.CStr());
  return firstCode;
}

int KerberosClient::GetToken(const char*& data, int& length) {
  int rc;
  if (EncodeAuthToken != 0) {
    TokenOutput.Clear();
    rc = TokenOutput.AppendBase64(GssToken.Data(), GssToken.Length(), 0, 0, 0);
  } else {
    rc = TokenOutput.CopyFrom(GssToken);
  }
  // The caller gets a pointer into TokenOutput, not a copy. It holds only until TokenOutput
  // changes, as it does in the next GetToken, RunExchange or Clear.
  data = TokenOutput.Data();
  length = TokenOutput.Length();
  return SetOutOfMemoryText(rc);
}

int KerberosClient::SetTransportActive(bool on) {
  if (UseTcp != 0) return TcpTransport.SetActive(on);
  return CUDPPort::SetActive(on);
}

int KerberosClient::SendToKdc(const char* data, int length) {
  if (UseTcp == 0) return Send(data, length);
  const int rc = TcpTransport.Send(data, length);
  // The transport's text (a refused connection, a timeout) is the client's.
  if (rc != kOk) SetLastErrorText(TcpTransport.lastErrorText.CStr());
  return rc;
}

int KerberosClient::SendRequest(int msgType, bool firstRequest, const char* label) {
  ByteString request;
  int rc = BuildKdcRequest(msgType, request, firstRequest);
  // Tracing comes before sending, so a nonzero result from an OnPacket override keeps the request
  // from being sent and becomes the code that ends the attempt.
  if (rc == kOk) rc = TracePacket(0, label, request);
  if (rc == kOk) rc = SendToKdc(request.Data(), request.Length());
  return rc;
}

int KerberosClient::WaitStep() {
  if (UseTcp == 0) return Wait(SelectWaitMillis, this);
  KerberosTcpSocket& socket = TcpTransport.Socket;
  const int goOn = socket.Wait(socket.SelectWaitMillis, &socket);
  if (goOn == 0) {
    SetLastErrorText(socket.lastErrorText.CStr());
    return 0;
  }
  // The state is read after the wait, since a reply handled meanwhile may have moved the exchange
  // on. A failed resend goes into ExchangeError, not the return value, so the attempt ends with
  // that code instead of kInterrupted.
  const bool awaiting = ExchangeState == kExchangeAsSent || ExchangeState == kExchangeTgsSent;
  if (awaiting && ExchangeError == 0) {
    const int rc = TcpTransport.ResendIfDropped();
    if (rc != kOk) {
      ExchangeError = rc;
      ExchangeErrorText.CopyFrom(TcpTransport.lastErrorText);
    }
  }
  return 1;
}

int KerberosClient::EndExchange(int code, bool transportActive) {
  // Going idle before the transport is shut off makes OnKdcData ignore data that arrives during
  // the shutdown, and lets the next RunExchange past its busy test.
  ExchangeState = kExchangeIdle;
  ReplyBuffer.Clear();
  ExchangeErrorText.Clear();
  interrupted = false;
  ExchangeError = 0;
  ByteString saved;
  saved.CopyFrom(lastErrorText);
  const int off = transportActive ? SetTransportActive(false) : kOk;
  // The shutdown may change lastErrorText. The saved text comes back unless a successful exchange
  // fails in the shutdown itself; then off is returned with its own text.
  if (off == kOk || code != kOk) SetLastErrorText(saved.CStr());
  if (code == kOk && off == kOk) Log(1, "Authentication complete", "Info");
  return code != kOk ? code : off;
}

int KerberosClient::RunExchange() {
  if (UsePlatformKerberosApi != 0) {
    return SetError(kerberos_codes::kPlatformApi, "This platform's Kerberos API is not supported.");
  }
  if (ExchangeState != kExchangeIdle) return SetError(kerberos_codes::kBusy, "Busy performing other action.");
  // Until ExchangeState is set below, a failure can return directly, as the state is still idle.
  // After that every exit goes through EndExchange, or later attempts would be refused as busy.
  interrupted = false;
  interruptRequest = false;
  ExchangeError = 0;
  ExchangeErrorText.Clear();
  ReplyBuffer.Clear();
  SessionKey.Clear();
  Ticket.Clear();
  GssToken.Clear();
  TokenOutput.Clear();
  Salt.Clear();
  S2kParams.Clear();
  ContextKey.Clear();
  SentPreauth = false;
  ByteString kdc;
  kdc.Assign(GetRemoteHost());
  if (kdc.IsEmpty()) return SetError(kerberos_codes::kInvalid, "Invalid KDC host");
  if (LogLine.Format("Transport Protocol: %s", UseTcp != 0 ? "TCP" : "UDP") == kOk) Log(1, LogLine.CStr(), "Info");
  Log(1, "Starting authentication", "Info");
  if (LogLine.Format("Authentication Info:\r\n\tKDC: %s:%d\r\n\tSPN: %s\r\n\tUser: %s", kdc.CStr(), GetRemotePort(),
                     Spn.CStr(), User.CStr()) == kOk) {
    Log(1, LogLine.CStr(), "Info");
  }
  if (Keytab.Entries.Count() > 0 &&
      LogLine.Format("Using Keytab file (version: %d, entries count: %d)", Keytab.Version, Keytab.Entries.Count()) ==
          kOk) {
    Log(1, LogLine.CStr(), "Info");
  }
  int rc;
  if (!CredentialsCacheFile.IsEmpty()) {
    if ((rc = LoadCredentialsCache(CredentialsCacheFile.CStr())) != kOk) return rc;
    Log(1, "Kerberos Credentials Cache file is set, AS-Req will not be sent.", "Info");
    ExchangeState = kExchangeTgsDue;
    if ((rc = SetTransportActive(true)) != kOk) return EndExchange(rc, false);
  } else {
    if (User.IsEmpty() || Realm.IsEmpty()) return SetError(kerberos_codes::kInvalidUser, "Invalid username.");
    ByteString request;
    rc = BuildKdcRequest(kMsgAsReq, request, true);
    if (rc == kOk) rc = TracePacket(0, "KRB_AS_REQ", request);
    if (rc != kOk) return rc;
    // Set before the transport opens and the request leaves, because OnKdcData drops data in any
    // state that awaits no reply.
    ExchangeState = kExchangeAsSent;
    if ((rc = SetTransportActive(true)) != kOk) return EndExchange(rc, false);
    if ((rc = SendToKdc(request.Data(), request.Length())) != kOk) return EndExchange(rc, true);
  }
  StartDeadline();
  if (UseTcp != 0) TcpTransport.Socket.StartDeadline();
  // Each pass sends what the state calls for, then waits. A plain run goes through states 1, 2, 3,
  // 4 and 6; a demand for pre-authentication makes it 1, 5, 1, 2 and so on; a credential cache
  // starts it at 2. State 6 leaves before the wait, as no reply is due.
  for (;;) {
    rc = kOk;
    switch (ExchangeState) {
      case kExchangeTgsDue:
        ExchangeState = kExchangeTgsSent;
        rc = SendRequest(kMsgTgsReq, false, "KRB_TGS_REQ");
        break;
      case kExchangeApReqDue: {
        ExchangeState = kExchangeTokenMade;
        ByteString apReq;
        rc = BuildApReq(apReq, apReq, false);
        if (rc == kOk) rc = WrapGssInitialToken(apReq, GssToken);
        break;
      }
      case kExchangeAsResend:
        rc = SendRequest(kMsgAsReq, false, "KRB_AS_REQ");
        ExchangeState = kExchangeAsSent;
        break;
      default:
        break;
    }
    if (rc != kOk || ExchangeState == kExchangeTokenMade) break;
    if (WaitStep() == 0) {
      rc = kInterrupted;
      break;
    }
    // OnKdcData and WaitStep record failures during the wait. The text is put back because later
    // events may have replaced lastErrorText.
    if (ExchangeError != 0) {
      rc = ExchangeError;
      SetLastErrorText(ExchangeErrorText.CStr());
      break;
    }
  }
  return EndExchange(rc, true);
}

int KerberosClient::OnKdcData(const char* data, int length) {
  if (ExchangeState != kExchangeAsSent && ExchangeState != kExchangeTgsSent) return kOk;
  int rc = kOk;
  if (data != nullptr && length > 0) rc = SetOutOfMemoryText(ReplyBuffer.AppendBytes(data, length));
  if (rc == kOk) rc = ProcessKdcReply(ReplyBuffer);
  if (rc == kOk) {
    ReplyBuffer.Clear();
    // ProcessKdcReply may already have set state 5; then neither test matches and the loop sends a
    // new AS-REQ. After an AS-REP the state becomes 2, which the second test does not match, so
    // one reply advances the exchange by one step.
    if (ExchangeState == kExchangeAsSent) ExchangeState = kExchangeTgsDue;
    if (ExchangeState == kExchangeTgsSent) ExchangeState = kExchangeApReqDue;
    return kOk;
  }
  ExchangeError = rc;
  ExchangeErrorText.CopyFrom(lastErrorText);
  return rc;
}

}  // namespace velquor
