// TLS on the server's connections: the start at connect or by StartSSL, the
// connection's own engine in the server role configured from the server's
// settings, the handshake's end as the Connected event, decrypted input split
// into DataIn events through the TLS line buffer, encrypted sending and the
// close. The platform provider (server_platform_tls.cpp) makes its context
// at connect only: StartSSL with it is refused with a code instead of
// leaving TLS records to arrive as plain data.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "net/server/tcp_server_base.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// OnConnected, StartTls and the send methods don't keep the id's object: an id is looked up in the
// table on entry, and this code answers one whose slot is empty.
constexpr int kInvalidConnectionId = 126;
// tcp_server_base.cpp defines the same code for a handshake ended by a close. The two values must
// stay equal, because the host gets either one through the Connected event.
constexpr int kHandshakeFailed = 276;
constexpr int kTlsStartRefused = 284;
// A partial line is held for more data while this much of the buffer is free.
constexpr uint32_t kPartialLineHoldRoom = 256;

constexpr const char* kPlatformStartSslRefused =
    "StartSSL is not supported with the platform security API; use SSLStartMode 0 or SSLProvider 2.";

// The delimiter (or CR/LF line mode) of one queue moves to the other.
int MoveDelimiter(ByteQueue& from, ByteQueue& to) {
  // Line mode is a flag and carries no delimiter bytes, so it is tested first and moved on its
  // own. Otherwise the bytes themselves are copied.
  if (from.LineMode()) {
    to.SetLineMode(true);
  } else {
    uint32_t length = 0;
    const char* bytes = from.Delimiter(&length);
    // SetDelimiter answers 0 for failure, unlike the many methods here where 0 is success. Leaving
    // at this point keeps the source's delimiter, since it is cleared only after the target has
    // taken it.
    if (to.SetDelimiter(bytes, length) == 0) return 0;
  }
  from.SetLineMode(false);
  return from.SetDelimiter(nullptr, 0);
}

}  // namespace

// Reset calls this, so a constructed server starts from the same values as a reset one.
// SSLStartMode and tlsAuto form a pair, as do SSLProvider and securityProvider; the setters below
// change both halves together, and a direct write to one would leave OnConnected choosing by stale
// data.
void TcpServerBase::ResetTlsSettings() {
  const TlsListDefaults& lists = TlsDefaultLists();
  SSLStartMode = kServerTlsNone;
  tlsAuto = false;
  SSLAuthenticateClients = false;
  SSLProvider = kSslProviderAutomatic;
  securityProvider = kProviderInternalTls;
  SSLEnabledProtocols = kServerSslEnabledProtocols;
  // A client asking to renegotiate gets no_renegotiation unless the host
  // enables it; a renegotiation then still needs RFC 5746 on both sides.
  SSLEnableRenegotiation = false;
  SSLCert.Reset();
  TLS12SupportedGroups.Assign(lists.tls12SupportedGroups);
  TLS13SupportedGroups.Assign(lists.tls13SupportedGroups);
  TLS13KeyShareGroups.Assign(lists.tls13KeyShareGroups);
  TLS13SignatureAlgorithms.Assign(lists.tls13SignatureAlgorithms);
  TLS12SignatureAlgorithms.Assign(lists.tls12SignatureAlgorithms);
  CACerts.Clear();
  CACertFilePaths.Clear();
  SSLServerCACerts.Clear();
  LogSSLPackets = false;
  SSLKeyLogFile.Clear();
  PreferredDHGroupBits = kDefaultServerDhGroupBits;
  SSLUseExtendedMasterSecret = true;
  MaxEarlyDataSize = 0;
  // Drops the server's hold on the shared session cache. InitConnectionTls makes a new one for the
  // next connection that starts TLS.
  tlsSessions.reset();
}

// ---- Settings ------------------------------------------------------------------

int TcpServerBase::SetSslProvider(int32_t value) {
  ClearLastError();
  if (value < kSslProviderAutomatic || value > kSslProviderInternal) {
    return SetError(202, "Invalid value for SSLProvider");
  }
  SSLProvider = value;
  // Only the explicit platform choice gives 0. The automatic setting counts as the internal
  // engine, so a server left at its defaults runs its own TLS.
  securityProvider = value == kSslProviderPlatform ? 0 : kProviderInternalTls;
  return 0;
}

// A null or empty subject clears the selection but keeps the store; any other subject picks a
// certificate from the store already set. A failed pick copies the certificate object's error text
// up to the server, where the host reads it.
int TcpServerBase::SetSslCertSubject(const char* subject) {
  ClearLastError();
  if (subject == nullptr || *subject == 0) {
    // No selection: the certificate chosen before goes, the store stays.
    ByteString store;
    // Store data and password are copied out before SSLCert.Reset, which would otherwise take them
    // with it. If a copy fails, the old selection is still in place. The password copy sits in a
    // buffer type meant to wipe itself.
    WipingStringBuffer password;
    const int32_t type = SSLCert.storeType;
    if (store.CopyFrom(SSLCert.storeData) != 0 || password.CopyFrom(SSLCert.storePassword) != 0) {
      return kOutOfMemory;
    }
    SSLCert.Reset();
    SSLCert.storeType = type;
    if (SSLCert.storeData.CopyFrom(store) != 0) return kOutOfMemory;
    return SSLCert.SetStorePassword(password.CStr(), password.Length());
  }
  const int rc = SSLCert.SelectSubject(subject, nullptr);
  if (rc != 0) SetLastErrorText(SSLCert.lastErrorText.CStr());
  return rc;
}

// tlsAuto tells OnConnected to begin TLS as soon as a client is accepted. The explicit mode leaves
// it false, so such a connection starts in plain use and waits for StartTls.
void TcpServerBase::SetSslStartMode(int mode) {
  SSLStartMode = static_cast<uint8_t>(mode);
  tlsAuto = mode != kServerTlsExplicit && mode != kServerTlsNone;
}

int TcpServerBase::SetSslEnabled(bool on) {
  // Compares on/off only, so switching on a server that already has some mode keeps that mode.
  // With kServerTlsExplicit set, SetSslEnabled(true) returns here and does not turn it into
  // automatic.
  if ((SSLStartMode != kServerTlsNone) == on) return 0;
  SetSslStartMode(on ? kServerTlsAutomatic : kServerTlsNone);
  return 0;
}

// The text points into the connection's own string, so it is of use only while the connection
// exists and its list is unchanged. It is set to an empty string first, so the caller has a
// readable pointer on failure too.
int TcpServerBase::GetConnectionCipherSuites(int id, const char*& text) {
  text = "";
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  text = c->SSLEnabledCipherSuites.CStr();
  return 0;
}

int TcpServerBase::SetConnectionCipherSuites(int id, const char* text) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  // The platform provider takes its list when its context is made.
  if (!OwnTlsEngineChosen()) return 0;
  // Null or empty input is stored as "*", the same value InitConnectionTls puts in for an empty
  // list. The list is read when TLS starts, so a change made after that does not touch the running
  // engine.
  return c->SSLEnabledCipherSuites.Assign(text != nullptr && *text != 0 ? text : "*") == 0 ? 0
                                                                                          : static_cast<int>(kOutOfMemory);
}

// ---- Start -----------------------------------------------------------------------

int TcpServerBase::InitConnectionTls(TcpServerConnection& c) {
  // Builds the engine, gathers the server's settings, applies them and starts the server role.
  // Settings are read afresh for each connection, so a change on the server reaches connections
  // whose TLS starts later. Many fields of the structure are bare pointers into the server's
  // strings, which must not change before ApplySettings returns.
  if (c.EnsureTlsEngine() != 0) return kOutOfMemory;
  c.TlsInit(0);
  TlsConnectionSettings s;
  s.enabledProtocols = static_cast<int32_t>(SSLEnabledProtocols);
  s.securityFlags = SSLSecurityFlags;
  s.renegotiation = SSLEnableRenegotiation;
  s.cipherSuites = c.SSLEnabledCipherSuites.IsEmpty() ? "*" : c.SSLEnabledCipherSuites.CStr();
  s.remoteHostName = c.GetRemoteHost();
  s.requestClientCertificate = SSLAuthenticateClients;
  s.caCerts = CACerts.CStr();
  s.caCertFilePaths = CACertFilePaths.CStr();
  s.serverCaCerts = SSLServerCACerts.CStr();
  s.certificate = &SSLCert;
  s.tls12SupportedGroups = TLS12SupportedGroups.CStr();
  s.tls13KeyShareGroups = TLS13KeyShareGroups.CStr();
  s.tls13SupportedGroups = TLS13SupportedGroups.CStr();
  s.tls13SignatureAlgorithms = TLS13SignatureAlgorithms.CStr();
  s.tls12SignatureAlgorithms = TLS12SignatureAlgorithms.CStr();
  s.logPackets = LogSSLPackets;
  s.dhGroupBits = PreferredDHGroupBits;
  s.keyLogFile = SSLKeyLogFile.CStr();
  s.extendedMasterSecret = SSLUseExtendedMasterSecret;
  s.maxEarlyDataSize = MaxEarlyDataSize;
  // The connections share one cache, so that a client resumes its session
  // on a later connection.
  if (tlsSessions == nullptr && (tlsSessions = NewTlsSessionCache()) == nullptr) return kOutOfMemory;
  s.sessionCache = tlsSessions;
  c.SSLUseExtendedMasterSecret = SSLUseExtendedMasterSecret;
  c.MaxEarlyDataSize = MaxEarlyDataSize;
  const int rc = c.tlsEngine->ApplySettings(s);
  // A settings failure is returned without starting the engine. The callers take the explaining
  // text from the connection's lastErrorText.
  return rc != 0 ? rc : c.TlsStart();
}

// From here on OnDataIn treats arriving bytes as TLS records and SendPlain goes through SendTls,
// because both choose by tlsActive. The flags are set last, so a failed allocation leaves the
// connection marked as plain.
int TcpServerBase::StartConnectionTls(TcpServerConnection& c) {
  // The line settings of the connection move to the TLS line buffer: the
  // TCP level hands the records on as they come.
  if (c.tlsLineBuffer.Capacity() != c.receiveQueue.Capacity() &&
      c.tlsLineBuffer.Allocate(c.receiveQueue.Capacity()) == 0) {
    return kOutOfMemory;
  }
  if (MoveDelimiter(c.receiveQueue, c.tlsLineBuffer) == 0) return kOutOfMemory;
  // Text waiting from before belongs to no TLS stream and must not be placed ahead of the first
  // decrypted bytes.
  c.overflowText.Release();
  c.handshakePending = true;
  c.tlsActive = true;
  return 0;
}

// Called once for an accepted socket. The count goes up even when the handshake is still to come;
// OnDisconnected takes it down again. For a connection that starts TLS here, success returns
// without raising Connected, which OnTlsHandshakeComplete does later.
int TcpServerBase::OnConnected(int id, int code, const char* text) {
  ++connectionCount;
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  if (!tlsAuto) {
    c->tlsActive = false;
    return RaiseConnected(id, code, text);
  }
  c->platformState = 12;
  if (code != 0) return RaiseConnected(id, code, text);
  if (!OwnTlsEngineChosen()) {
    FireSSLStatus(id, "Using platform security API.");
    const int rc = StartPlatformTls(id);
    if (rc != 0) {
      // The code's text is copied before FireError, because the host's handler may call methods
      // that clear or replace lastErrorText. This local hides the parameter of the same name.
      ByteString text;
      text.CopyFrom(lastErrorText);
      FireError(id, rc, text.CStr());
      // Nothing the client sent is handed out as data.
      c->AcceptData = false;
      EndConnectionTls(id);
      return rc;
    }
    FireSSLStatus(id, "Socket connection established.");
    FireSSLStatus(id, "Waiting for SSL handshake.");
    return 0;
  }
  int rc = StartConnectionTls(*c);
  if (rc == 0) rc = InitConnectionTls(*c);
  if (rc != 0) {
    ByteString message;
    if (message.CopyFrom(c->lastErrorText) != 0 || message.IsEmpty()) message.Assign("SSL could not be started.");
    // Cleared before the disconnect: OnDisconnected raises Connected for a handshake still
    // pending, and the host would otherwise get that event twice for one connection.
    c->handshakePending = false;
    RaiseConnected(id, rc, message.CStr());
    c->AcceptData = false;
    DisconnectConnection(id);
    return rc;
  }
  FireSSLStatus(id, "Using internal security API.");
  return 0;
}

int TcpServerBase::StartTls(int id) {
  ClearLastError();
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  // Refuses a second start, which would put a new engine in the middle of a running TLS stream.
  if (c->tlsActive) return SetError(kTlsStartRefused, "SSL already started on this connection.");
  // The platform context is made at connect only: a connection in plain
  // use cannot take one over.
  if (!OwnTlsEngineChosen()) return SetError(kTlsStartRefused, kPlatformStartSslRefused);
  // The engine is prepared first and the connection switched over second, the reverse of
  // OnConnected. If the settings are refused, tlsActive is still false and the connection stays in
  // plain use.
  int rc = InitConnectionTls(*c);
  if (rc == 0) rc = StartConnectionTls(*c);
  // A text already set on the server is kept; the connection's own text fills in only when there
  // is none.
  if (rc != 0 && lastErrorText.IsEmpty()) lastErrorText.CopyFrom(c->lastErrorText);
  return rc;
}

// ---- What the engine reports -------------------------------------------------------

int TcpServerBase::OnTlsHandshakeComplete(TcpServerConnection& c, const char* errorText) {
  const int id = c.ConnectionId;
  // Must come before the Connected event: TlsEstablished answers false while this flag is set, and
  // OnDisconnected would take a close made by the handler for an unfinished handshake.
  c.handshakePending = false;
  // A non-empty text means failure. This reports it but closes nothing; OnDataIn, which calls here
  // on a failed receive, does the disconnect.
  if (errorText != nullptr && *errorText != 0) return RaiseConnected(id, kHandshakeFailed, errorText);
  FireSSLStatus(id, "SSL connection established.");
  RaiseConnected(id, 0, "OK");
  // The Connected handler may have dropped this connection, and its slot may even hold another
  // one. The pointer comparison comes first, so c is not read when it no longer belongs to the
  // slot.
  if (connections.At(id) != &c || !c.connected) return 0;
  c.readyToSend = true;
  return RaiseReadyToSend(id);
}

int TcpServerBase::OnTlsClientCertificate(TcpServerConnection& c, const char* encoded, int length,
                                          CertificateHandle* certificate, const char* statusText, int& accept) {
  const char* subject = certificate != nullptr ? certificate->GetSubject() : "";
  // The event gets copies of the names, so they hold whatever the handler does with the
  // certificate meanwhile.
  ByteString subjectText, issuerText;
  if (subjectText.Assign(subject) != 0 ||
      issuerText.Assign(certificate != nullptr ? certificate->GetIssuer() : "") != 0) {
    return kOutOfMemory;
  }
  // The verdict passed in is the starting answer and the handler may turn it either way. The
  // method itself does not abort on 0; it reports the status and hands the answer back to the
  // caller.
  int32_t answer = accept;
  FireSSLClientAuthentication(c.ConnectionId, encoded, length, subjectText.CStr(), issuerText.CStr(),
                              statusText != nullptr ? statusText : "", answer);
  accept = answer;
  if (accept == 0) FireSSLStatus(c.ConnectionId, "Client certificate verification failed. Aborting connection...");
  return 0;
}

int TcpServerBase::OnTlsCertificateRequest(TcpServerConnection& c, const char* suites, const char* schemes,
                                           int& storeType, ByteString& store, ByteString& password,
                                           ByteString& subject) {
  // The store type, store, password and subject are in-out values: the handler sees what the
  // caller put in, and whatever it leaves there goes back.
  int32_t type = storeType;
  FireSSLConnectionRequest(c.ConnectionId, suites != nullptr ? suites : "", schemes != nullptr ? schemes : "", type,
                           store, password, subject);
  storeType = type;
  return 0;
}

// ---- Decrypted input ---------------------------------------------------------------

int TcpServerBase::SplitTlsPlaintext(int id, const char* data, int length) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  // A call without data is a valid request to split again what is already held. SetEol and
  // SetSplitCrLf use it after a change of delimiter, OnDisconnected before the close.
  if (data == nullptr || length < 0) length = 0;
  ByteQueue& buffer = c->tlsLineBuffer;
  // What waits from before; looked up afresh after every DataIn, whose
  // handler may add to it.
  auto waiting = [c]() { return c->overflowText.Exists() ? c->overflowText->Length() : 0; };
  // Suppose 300 bytes wait and 500 arrive. With 1000 bytes free, both go into the buffer, the
  // waiting ones first. With 600 free, the 500 join the overflow text and the loop below feeds the
  // 800 in as room appears.
  const uint32_t total = static_cast<uint32_t>(waiting()) + static_cast<uint32_t>(length);
  auto outOfMemory = [&]() {
    FireError(id, kOutOfMemory, "Out of memory [ssllb]. Aborting connection.");
    // Lingering is switched off before the disconnect, so the close does not wait for unsent data.
    c->SetLinger(false);
    DisconnectConnection(id);
    return static_cast<int>(kOutOfMemory);
  };
  // While a loop is running, new bytes may go only to the end of the overflow text. Putting them
  // straight into the buffer would place them ahead of bytes still waiting there.
  if (!c->splitting && total <= buffer.FreeRoom()) {
    // The appends fail only when an idle buffer cannot be made again.
    if ((waiting() > 0 && buffer.Append(c->overflowText->Data(), static_cast<uint32_t>(waiting())) == 0) ||
        buffer.Append(data, static_cast<uint32_t>(length)) == 0) {
      return outOfMemory();
    }
    c->overflowText.Release();
  } else if (length > 0) {
    ByteString* overflow = c->overflowText.Make();
    if (overflow == nullptr || overflow->AppendBytes(data, length) != 0) return outOfMemory();
  }
  // Called again from a DataIn handler: the running loop hands out the rest.
  if (c->splitting || !c->AcceptData) return 0;
  // The scope marks the connection as in use, and RemoveConnection does not delete such a
  // connection. That keeps c and its buffer valid when a handler disconnects inside DeliverDataIn.
  TcpServerConnection::ReentrancyScope scope(*c);
  c->splitting = true;
  // Asked after each delivery, since a handler may close the connection or switch off AcceptData.
  // In the latter case the undelivered bytes stay held for a later call.
  auto gone = [&]() { return connections.At(id) != c || !c->connected || !c->AcceptData; };
  for (;;) {
    const char* line = nullptr;
    uint32_t n = 0;
    if (buffer.HasDelimiter() || buffer.LineMode()) {
      // ReadLine answers 0 when no complete line is there. Control then falls to the refill below,
      // so a line split over two records is joined before it goes out.
      if (buffer.ReadLine(&line, &n) != 0) {
        DeliverDataIn(id, const_cast<char*>(line), static_cast<int>(n), true);
        if (gone()) break;
        continue;
      }
    } else if (buffer.BufferedLength() > 0) {
      buffer.ReadAvailable(&line, &n);
      // Without a delimiter there are no lines: what is buffered goes out as it came, with the
      // end-of-line flag false.
      DeliverDataIn(id, const_cast<char*>(line), static_cast<int>(n), false);
      if (gone()) break;
      continue;
    }
    // Nothing is left to refill from. An unfinished line may still be in the buffer, where it
    // waits for the next call.
    if (waiting() == 0) break;
    const uint32_t room = buffer.FreeRoom();
    const uint32_t held = static_cast<uint32_t>(waiting());
    if (room == 0) {
      // A line longer than the buffer: what it holds goes out as a piece.
      buffer.ReadAvailable(&line, &n);
      DeliverDataIn(id, const_cast<char*>(line), static_cast<int>(n), false);
      if (gone()) break;
      continue;
    }
    // Moves as much as fits. With 100 bytes of room and 250 held, 100 go into the buffer and
    // DropFront leaves 150 for the next round.
    const uint32_t moved = room < held ? room : held;
    if (buffer.Append(c->overflowText->Data(), moved) == 0) {
      outOfMemory();
      break;
    }
    if (moved == held) {
      c->overflowText.Release();
    } else {
      c->overflowText->DropFront(static_cast<int>(moved));
    }
  }
  // With 256 bytes free the unfinished line stays; with 255 it goes out now as a piece, flagged as
  // not ending a line, so the buffer has room for the next input.
  if (!gone() && buffer.BufferedLength() > 0 && buffer.FreeRoom() < kPartialLineHoldRoom) {
    const char* line = nullptr;
    uint32_t n = 0;
    buffer.ReadAvailable(&line, &n);
    DeliverDataIn(id, const_cast<char*>(line), static_cast<int>(n), false);
  }
  // Cleared after the last delivery above, whose handler may also call in again and must still
  // find the loop marked as running.
  c->splitting = false;
  return 0;
}

// ---- Sending -----------------------------------------------------------------------

int TcpServerBase::SendTls(int id, const char* data, int length) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  // Zeroed first, so a send that fails early does not report the count of the one before.
  c->writtenCount = 0;
  if (c->platformHolder != nullptr && !OwnTlsEngineChosen()) {
    using namespace platform_tls_states;
    const int state = c->platformState;
    // Besides the established state, a write that is itself waiting may be taken up again. The
    // remaining states have no session to write to and answer as not connected.
    if (state != kEstablished && state != kWriteWaitingToRead && state != kWriteWaitingToWrite) {
      platform::SetLastSystemError(platform::kErrNotConnected);
      return platform::kErrNotConnected;
    }
    if (c->handshakePending) {
      c->readyToSend = false;
      return platform::kErrWouldBlock;
    }
    const int rc = PlatformTlsWrite(id, data, length);
    c->lastSendCount = c->writtenCount;
    return rc;
  }
  if (length <= 0 || data == nullptr) return 0;
  const int rc = c->TlsSend(data, length, c->writtenCount);
  // On success the whole length counts as written. On other results the count is whatever TlsSend
  // left in its output argument.
  if (rc == 0) c->writtenCount = length;
  c->lastSendCount = c->writtenCount;
  // Would-block is flow control, not failure: the caller has to wait for ReadyToSend before it
  // sends the rest.
  if (rc == platform::kErrWouldBlock) c->readyToSend = false;
  return rc;
}

int TcpServerBase::SendToConnection(int id, const char* data, int length, bool keepCount, bool forceBlocking,
                                    int32_t limitMs) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  // Without a timeout, and unless forced, the send does not wait: SendPlain hands over what it can
  // and returns. Despite its name, that method also picks the TLS path when TLS is active.
  if (!forceBlocking && c->Timeout <= 0) return SendPlain(id, data, length);
  // Reset before the empty-length return, so an empty send also reports 0. With keepCount the
  // total goes on over several calls.
  if (!keepCount) c->blockingSendCount = 0;
  if (length <= 0) return 0;
  // The wait is bounded by the connection's Timeout, or by limitMs.
  return c->SendAll(data, length, limitMs);
}

// ---- Close ---------------------------------------------------------------------------

int TcpServerBase::CloseConnectionTls(int id, bool quiet) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  if (c->platformHolder != nullptr) SecureTransportClose(*c->platformHolder);
  if (!quiet) FireSSLStatus(id, "Closing SSL connection.");
  // What the line buffer holds goes out; what is left on the socket is the
  // peer's TLS and is never handed out as data.
  if (c->AcceptData && c->tlsLineBuffer.BufferedLength() > 0 && connections.At(id) == c) {
    const char* rest = nullptr;
    uint32_t n = 0;
    c->tlsLineBuffer.ReadAvailable(&rest, &n);
    DeliverDataIn(id, const_cast<char*>(rest), static_cast<int>(n), false);
  }
  c->AcceptData = false;
  // OnDisconnected looks at tlsActive. Cleared here, it skips its TLS part for this close: no
  // Connected event for a pending handshake and no second delivery from the line buffer.
  c->tlsActive = false;
  c->platformState = platform_tls_states::kClosed;
  return c->connected ? c->SetConnected(false) : 0;
}

int TcpServerBase::EndConnectionTls(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  if (!c->tlsActive) return DisconnectConnection(id);
  return CloseConnectionTls(id, false);
}

// ---- TcpServerConnection's engine callbacks ---------------------------------------

bool TcpServerConnection::TlsEstablished() const {
  // The platform context answers while it exists and is not closed; otherwise the connection's own
  // engine does. A pending handshake overrules both.
  if (handshakePending) return false;
  using namespace platform_tls_states;
  if (platformHolder != nullptr && platformState != kClosed) {
    return platformState == kEstablished || platformState == kWriteWaitingToRead ||
           platformState == kWriteWaitingToWrite;
  }
  return tlsEngine != nullptr && tlsEngine->LinkState() == TlsLinkState::Open;
}

int TcpServerConnection::SetEol(const char* bytes, int length) {
  if (!tlsActive) return TcpClientSocket::SetEol(bytes, length);
  ClearLastError();
  // The splitting loop treats line mode and delimiter as alternatives, so line mode must be off
  // for the new delimiter to decide. A length of 0 or less sets no delimiter, and data then goes
  // out unsplit.
  if (tlsLineBuffer.LineMode()) tlsLineBuffer.SetLineMode(false);
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  if (tlsLineBuffer.SetDelimiter(bytes, n) == 0) return kOutOfMemory;
  // What is held is split again with the new delimiter.
  return server != nullptr && connected ? server->SplitTlsPlaintext(ConnectionId, nullptr, 0) : 0;
}

void TcpServerConnection::SetSplitCrLf(bool on) {
  if (!tlsActive) return TcpClientSocket::SetSplitCrLf(on);
  tlsLineBuffer.SetLineMode(on);
  if (server != nullptr && connected) server->SplitTlsPlaintext(ConnectionId, nullptr, 0);
}

// StartConnectionTls moved the setting to the TLS line buffer and cleared it on the TCP queue, so
// the base class would answer false here.
bool TcpServerConnection::GetSplitCrLf() {
  return tlsActive ? tlsLineBuffer.LineMode() : TcpClientSocket::GetSplitCrLf();
}

// RemoveConnection clears the server pointer before it deletes the connection. The callbacks from
// here on test it, so an engine reporting during the deletion reaches no server.
int TcpServerConnection::TlsError(int code, const char* text) {
  return server != nullptr ? server->FireError(ConnectionId, code, text) : 0;
}

int TcpServerConnection::TlsLog(const char* text) {
  return server != nullptr ? server->FireSSLStatus(ConnectionId, text) : 0;
}

int TcpServerConnection::VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int,
                                               const char* text, int& accept) {
  // Without a server no handler can be asked, and accept keeps the value the engine passed in.
  if (server == nullptr) return 0;
  return server->OnTlsClientCertificate(*this, encoded, length, certificate, text, accept);
}

int TcpServerConnection::HandshakeComplete(const char* status) {
  return server != nullptr ? server->OnTlsHandshakeComplete(*this, status) : 0;
}

int TcpServerConnection::DeliverPlaintext(char* data, int length) {
  // Recording happens here, before the split, so the record holds decrypted bytes in the order
  // received, independent of the line settings.
  RecordTraffic(1, data, length);
  return server != nullptr ? server->SplitTlsPlaintext(ConnectionId, data, length) : 0;
}

int TcpServerConnection::ClientCertificateRequest(const char* cipherSuites, const char* signatureAlgorithms,
                                                  int& storeType, ByteString& store, ByteString& password,
                                                  ByteString& subject) {
  if (server == nullptr) return 0;
  return server->OnTlsCertificateRequest(*this, cipherSuites, signatureAlgorithms, storeType, store, password,
                                         subject);
}

}  // namespace velquor
