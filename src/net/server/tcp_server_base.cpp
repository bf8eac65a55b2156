// The TCP server: construction and reset, the listening socket, the accept
// path, the connection table and the event loop step.
#include "net/server/tcp_server_base.h"

#include <netinet/in.h>

#include <new>

#include "platform/sockets/listening_socket_calls.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// The most descriptors one DispatchReady call takes from its wait; the array for them lives on the
// stack.
constexpr int kReadyBatch = 64;
// Has to equal the constant of the same name in server_tls.cpp, so that a handshake gives one code
// whether the engine or a close ended it.
constexpr int kHandshakeFailed = 276;
// READ, WRITE and CLOSE: what an accepted socket is registered for.
constexpr uint64_t kAcceptedSocketMask = kSocketRead | kSocketWrite | kSocketClose;

}  // namespace

TcpServerBase::TcpServerBase() { Reset(); }

// The listening socket goes first, so no further client can be accepted while the table is being
// emptied.
TcpServerBase::~TcpServerBase() {
  CloseListeningSocket();
  connections.Clear();
}

// Answers 1 for success and 0 for failure, the opposite of the many methods here that return 0 on
// success.
int TcpServerBase::Reset() {
  // Before the socket level's reset forgets the descriptor.
  CloseListeningSocket();
  SocketComponentBase::Reset();
  LocalPort = 0;
  ConnectionBacklog = kDefaultConnectionBacklog;
  InBufferSize = kDefaultTcpBufferSize;
  OutBufferSize = kDefaultTcpBufferSize;
  ResetTcpOptions();
  MaxLineLength = static_cast<int32_t>(kDefaultMaxLineLength);
  // Also empties the idle queue and resizes the socket map and the table. If that fails, Reset
  // stops with 0 and the settings below keep their earlier values.
  if (SetMaxConnections(kDefaultMaxConnections) != 0) return 0;
  pendingRemovals = 0;
  connectionCount = 0;
  BindExclusively = true;
  MaskSensitiveData = true;
  DefaultTimeout = 0;
  DefaultSingleLineMode = false;
  pumpGuard = false;
  DefaultIdleTimeout = 0;
  DefaultConnectionTimeout = 0;
  AllowedClients.Assign("*");
  DeniedClients.Clear();
  ResetTlsSettings();
  return 1;
}

int TcpServerBase::SetMaxConnections(int n) {
  ClearLastError();
  if (listeningRequested) return SetError(108, "Can't change MaxConnections after setting Listening to True.");
  if (n < 1 || n > kMaxServerConnections) return SetError(108, "MaxConnections must be between 1 and 100,000.");
  // The queued entries name slots of the table about to be resized, so they are dropped before it
  // changes.
  idleQueue.Clear();
  if (socketMap.Size(n) != 0) return kOutOfMemory;
  return connections.Resize(n) != 0 ? static_cast<int>(kOutOfMemory) : 0;
}

// Null on exhausted memory instead of an exception; AcceptOne then refuses the client. Once
// inserted, the object belongs to the table and RemoveConnection deletes it.
TcpServerConnection* TcpServerBase::CreateConnection() { return new (std::nothrow) TcpServerConnection(); }

// ---- Listening -----------------------------------------------------------------

int TcpServerBase::SetLocalHost(const char* name) {
  if (IsListening()) return SetError(107, "Cannot change LocalHost when Sentrond is Listening.");
  return SocketComponentBase::SetLocalHost(name);
}

int TcpServerBase::SetLocalPort(int32_t port) {
  ClearLastError();
  if (IsListening()) return SetError(106, "Cannot change LocalPort when Sentrond is Listening.");
  LocalPort = port;
  return 0;
}

// While listening, the port is asked of the socket itself. With LocalPort 0 the system picks a
// free port at bind, and this is how the host learns which one. If the query fails the answer is
// 0.
int32_t TcpServerBase::GetLocalPort() {
  if (!IsListening()) return LocalPort;
  sockaddr_storage a{};
  if (platform::LocalAddress(socketHandle, a) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

int TcpServerBase::SetListening(bool on) {
  if (on == IsListening()) return 0;
  ClearLastError();
  if (!on) {
    ReapClosedConnections();
    return CloseListeningSocket();
  }
  // Certificate and cipher list are checked before the socket opens, so a bad setting fails here
  // once and not at each client's handshake. The explicit mode is checked as well, although its
  // TLS starts later.
  if (SSLStartMode != kServerTlsNone) {
    if (SSLCert.GetPrivateKeyAvailable() == 0) {
      return SetError(282, "A valid certificate is required before the server can be activated.");
    }
    ByteString errorText;
    const int rc = TcpClientSocket::ValidateCipherSuiteList(OwnTlsEngineChosen(), SSLEnabledCipherSuites.CStr(),
                                                            errorText);
    if (rc != 0) return SetError(rc, errorText.CStr());
  }
  listeningRequested = true;
  return OpenListeningSocket();
}

int TcpServerBase::OpenListeningSocket() {
  int fd = -1;
  int rc = platform::OpenStreamSocket(UseIPv6 ? AF_INET6 : AF_INET, fd);
  if (rc != 0) {
    SetSystemErrorText(rc);
    return rc;
  }
  // An IPv6 socket with the IPv6-only option off also takes IPv4 clients, which appear with mapped
  // addresses.
  if (UseIPv6 && UseIPv6Int == kIPv6ResolveFallback) rc = platform::SetIPv6Only(fd, false);
  // Address reuse lets a restarted server bind while connections of the earlier run still linger
  // in TIME_WAIT. Under exclusive binding it is set only where port sharing is a separate option,
  // which then stays off.
  if (rc == 0 && (!BindExclusively || platform::ReusePortAvailable())) {
    rc = platform::SetOption(fd, platform::SocketOption::kReuseAddress, 1);
  }
  // Lets several sockets listen on one port, so it is set only when exclusive binding is not
  // wanted.
  if (rc == 0 && !BindExclusively && platform::ReusePortAvailable()) {
    rc = platform::SetOption(fd, platform::SocketOption::kReusePort, 1);
  }
  if (rc == 0) {
    if (UseIPv6) {
      // The port and family go into a copy, leaving the stored local address as the host set it.
      sockaddr_in6 local = localIPv6;
      local.sin6_family = AF_INET6;
      local.sin6_port = htons(static_cast<uint16_t>(LocalPort));
      rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    } else {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_port = htons(static_cast<uint16_t>(LocalPort));
      local.sin_addr.s_addr = localIPv4;
      rc = platform::Bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    }
  }
  // The steps are chained through rc: after the first failure none of the later ones runs, and the
  // descriptor is closed below with that first code kept for the error text.
  if (rc == 0) rc = platform::Listen(fd, ConnectionBacklog);
  if (rc == 0) {
    socketHandle = fd;
    RegisterSocket(fd, nullptr, kListeningSocketMessage, kSocketAccept);
    rc = readiness.Watch(fd, false);
    if (rc == 0) return 0;
    // socketHandle is already set at this point, so the full close is used: it takes back the
    // registration as well as the descriptor.
    CloseListeningSocket();
  } else {
    platform::CloseDescriptor(fd);
  }
  SetSystemErrorText(rc);
  return rc;
}

// May be called at any time: without a socket it returns 0, which the destructor and Reset rely
// on.
int TcpServerBase::CloseListeningSocket() {
  if (socketHandle < 0) return 0;
  RegisterSocket(-1, nullptr, kListeningSocketMessage, 0);
  // The watch goes before the descriptor is closed. The system may give the same number to the
  // next socket, which must not inherit it.
  readiness.Unwatch(socketHandle);
  const int rc = platform::CloseDescriptor(socketHandle);
  // Cleared even if the close reported an error, so the same number is not closed a second time.
  socketHandle = -1;
  return rc;
}

// Listening ends first, so no new client takes a slot during the loop. The loop keeps only an id,
// so it goes on correctly when a disconnect removes the connection it has just visited.
int TcpServerBase::Shutdown() {
  const int rc = SetListening(false);
  if (rc != 0) return rc;
  for (int id = NextId(0); id != 0; id = NextId(id)) DisconnectConnection(id);
  ClearLastError();
  return 0;
}

// ---- Accepting -----------------------------------------------------------------

void TcpServerBase::RefuseWithError(int code, const char* text) {
  // Id 0 marks an error of the server itself; connection ids start at 1.
  FireError(0, code, text);
  // The pending connection is taken from the backlog and closed at once.
  int fd = -1;
  if (platform::Accept(socketHandle, fd) == 0) platform::CloseDescriptor(fd);
}

// Takes one client per call. The slot and the connection object are prepared before the socket is
// accepted, so a shortage is found while the client is still in the backlog and can be refused
// there. Most failures end in an error event and a return of 0, so one bad client does not stop
// the server.
int TcpServerBase::AcceptOne() {
  ReapClosedConnections();
  if (connections.Filled() >= connections.Capacity()) {
    RefuseWithError(200, "Out of connection slots.");
    return 0;
  }
  TcpServerConnection* c = CreateConnection();
  if (c == nullptr) {
    RefuseWithError(200, "Can't allocate new connection.");
    return 0;
  }
  const int id = connections.Insert(c);
  c->eventInterface = nullptr;
  if (c->Reset() == 0) {
    RemoveConnection(id);
    RefuseWithError(200, "Can't initialize new connection.");
    return 0;
  }
  c->reportTlsCloseNotifyMissing = reportTlsCloseNotifyMissing;
  int fd = -1;
  int rc = platform::Accept(socketHandle, fd);
  if (rc != 0) {
    // The slot was taken in advance and goes back whenever no socket came out of the accept.
    RemoveConnection(id);
    // A readiness report that another accept has used up is no failure.
    if (rc == platform::kErrWouldBlock) return 0;
    SetSystemErrorText(rc);
    ByteString text;
    text.Format("ACCEPT: %s", lastErrorText.Data());
    FireError(0, rc, text.Data());
    return 0;
  }
  rc = socketMap.Insert(fd, id);
  if (rc != 0) {
    // The connection doesn't hold the descriptor yet, so removing it leaves the socket open, and
    // the next line has to close it.
    RemoveConnection(id);
    platform::CloseDescriptor(fd);
    FireError(0, rc, "Can't map new socket. Connection killed.");
    return 0;
  }
  rc = c->SetMaxLineLength(static_cast<uint32_t>(MaxLineLength));
  if (rc != 0) FireError(0, rc, "Can't allocate LineBuffer.");
  c->UseIPv6 = UseIPv6;
  // Ids are slot numbers and get reused; the UID tells two users of a slot apart. When the counter
  // wraps to 0 it is moved to 1, so 0 stays free as the error answer of GetConnectionUid.
  if (++uidCounter == 0) uidCounter = 1;
  c->server = this;
  c->serverCallbacks = &connectionsInCallbacks;
  c->ConnectionId = id;
  c->ConnectionUID = uidCounter;
  c->socketHandle = fd;
  c->connected = true;
  rc = c->RegisterSocket(fd, nullptr, kConnectionSocketMessage, kAcceptedSocketMask);
  if (rc != 0) FireError(0, rc, "Error attaching new connection (WSAAsyncSelect).");
  // Nothing is read while the host decides.
  const bool acceptData = c->AcceptData;
  // With AcceptData off, SyncWatch drops the read interest, and the client's bytes stay in the
  // socket until the handler has answered.
  c->AcceptData = false;
  SyncWatch(*c);
  const char* address = c->GetRemoteHost();
  // The address lists only give the proposed answer. The handler receives it by reference and may
  // admit a denied address or refuse an allowed one.
  int32_t accept = (!IsDeniedClient(address) && IsAllowedClient(address)) ? 1 : 0;
  {
    TcpServerConnection::ReentrancyScope scope(*c);
    OnConnectionRequest(address, c->GetRemotePort(), accept);
  }
  if (accept == 0) {
    // A refused client ends here, before OnConnected, so connectionCount has not been raised and
    // no Connected event has been given.
    RemoveConnection(id);
    return 0;
  }
  c->AcceptData = acceptData;
  // Has to run before OnConnected: TLS started there reads the connection's cipher list and takes
  // over its line settings.
  ApplyNewConnectionSettings(*c);
  SyncWatch(*c);
  // Comes after the settings, because the connection's idle timeout is set there and a connection
  // without one is not queued.
  QueueIdleDeadline(*c);
  {
    TcpServerConnection::ReentrancyScope scope(*c);
    OnConnected(id, 0, "OK");
  }
  // Until the client sends, the connection holds no receive buffers.
  if (connections.At(id) == c) c->ReleaseIdleBuffers();
  return 0;
}

// A setting that fails is reported with id 0 and the connection goes on with the others. Nothing
// here refuses the client.
void TcpServerBase::ApplyNewConnectionSettings(TcpServerConnection& c) {
  const int id = c.ConnectionId;
  c.SetInBufferSize(InBufferSize);
  c.SetOutBufferSize(OutBufferSize);
  auto report = [this](int rc, const char* text) {
    if (rc != 0) FireError(0, rc, text);
  };
  c.LingerTime = LingerTime;
  report(c.SetLinger(Linger), "Error setting Linger option for new connection.");
  if (!LogDebugFile.IsEmpty()) {
    report(c.SetLogDebugFile(LogDebugFile.Data()), "Error setting LogDebugFile for new connection.");
    c.LogDebugOption = LogDebugOption;
  }
  report(c.SetKeepAliveProbes(KeepAliveProbes), "Error setting SetKeepAliveProbes option for new connection.");
  report(c.SetKeepAliveInterval(KeepAliveInterval), "Error setting SetKeepAliveInterval option for new connection.");
  report(c.SetKeepAliveTime(KeepAliveTime), "Error setting SetKeepAliveTime option for new connection.");
  report(c.SetKeepAlive(TCPKeepAlive), "Error setting KeepAlive option for new connection.");
  if (!RecordToFile.IsEmpty()) {
    // Each connection records to a file of its own: with RecordToFile "trace" and id 7 the name is
    // "trace_7".
    report(c.RecordToFile.Format("%s_%d", RecordToFile.Data(), id),
           "Error setting RecordFileName option for new connection.");
    if (c.StartRecording() > 0) FireError(0, 302, "Error setting StartRecording option for new connection.");
  }
  c.MaxReceiveDataTime = MaxReceiveDataTime;
  c.SetOobInline(true);
  if (TcpNoDelay) report(c.SetTcpNoDelay(true), "Error setting TCP_NODELAY option for new connection.");
  c.TimeoutInMilliseconds = TimeoutInMilliseconds;
  c.SetTimeout(DefaultTimeout, true);
  // TLS is not active yet, so both line settings land in the plain receive queue.
  // StartConnectionTls moves them to the TLS buffer if TLS follows.
  if (DefaultSingleLineMode) c.SetSplitCrLf(true);
  if (!DefaultEOL.IsEmpty()) c.SetEol(DefaultEOL.Data(), DefaultEOL.Length());
  if (MaxTransferRate != 0) c.MaxTransferRate = MaxTransferRate;
  report(c.SSLEnabledCipherSuites.CopyFrom(SSLEnabledCipherSuites), "Can't allocate new connection.");
  c.SetIdleTimeout(DefaultIdleTimeout, true);
}

// ---- The table -----------------------------------------------------------------

int TcpServerBase::NextId(int cursor) const {
  // Starts after the cursor and answers 0 at the end. With slots 1 and 4 filled, the cursors 0, 1
  // and 4 give 1, 4 and 0. A loop keeps a number and no pointer, so connections may be removed
  // while it runs.
  for (int id = cursor + 1; id <= connections.HighWater(); ++id) {
    if (connections.At(id) != nullptr) return id;
  }
  return 0;
}

int TcpServerBase::CheckConnectionId(int id) {
  if (connections.At(id) != nullptr) return 0;
  return SetError(126, "Invalid ConnectionId.");
}

// Returns 1 when the connection was deleted and 0 when it was not. While one of its handlers is
// still on the stack, deletion is put off: the socket leaves the map at once, and
// ReapClosedConnections does the rest later.
int TcpServerBase::RemoveConnection(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  if (c->reentrancy < 1) {
    if (c->socketHandle >= 0) socketMap.Remove(c->socketHandle);
    if (c->watchedSocket >= 0) readiness.Unwatch(c->watchedSocket);
    // The host's run-loop watch goes back now, while the connection can still
    // reach the server: a refused connection has no other way to drop it, and
    // a watch left on its closed descriptor would serve the next socket that
    // gets the same number twice.
    if (c->hostWatchHandle != nullptr) {
      void* handle = c->hostWatchHandle;
      c->hostWatchHandle = nullptr;
      HostUnwatchSocket(handle);
    }
    // Cut before the delete, so callbacks made while the object is being destroyed find no server
    // to call.
    c->server = nullptr;
    c->serverCallbacks = nullptr;
    // The hook runs while the slot is still filled, so it can look the connection up by id one
    // last time.
    OnConnectionRemoved(id);
    connections.Vacate(id);
    delete c;
    return 1;
  }
  // Counts only when the map still held the socket, so repeated calls for one connection add one
  // removal, not several.
  if (c->socketHandle >= 0 && socketMap.Remove(c->socketHandle)) ++pendingRemovals;
  return 0;
}

void TcpServerBase::ReapClosedConnections() {
  // The count makes the usual case cheap: with nothing put off, the table is not walked at all.
  if (pendingRemovals < 1) return;
  for (int id = NextId(0); id != 0; id = NextId(id)) {
    TcpServerConnection* c = connections.At(id);
    // A connection whose handler is still running is passed over and stays for a later call.
    if (c->connected || c->reentrancy > 0) continue;
    if (pendingRemovals > 0) --pendingRemovals;
    RemoveConnection(id);
  }
}

TcpServerConnection* TcpServerBase::FindConnectionBySocket(int socket) {
  return connections.At(socketMap.Find(socket));
}

// Gives ids separated by single spaces, such as "1 4 7". A closed connection is listed while one
// of its handlers runs. The text lives in a member and the next call rewrites it.
const char* TcpServerBase::GetConnectionList() {
  connectionListText.Clear();
  for (int id = NextId(0); id != 0; id = NextId(id)) {
    const TcpServerConnection* c = connections.At(id);
    if (!c->connected && c->reentrancy < 1) continue;
    if (!connectionListText.IsEmpty()) connectionListText.AppendChar(' ');
    connectionListText.AppendInt(id);
  }
  return connectionListText.Data();
}

uint32_t TcpServerBase::GetConnectionUid(int id) {
  const TcpServerConnection* c = connections.At(id);
  if (c == nullptr) {
    SetLastErrorText("Invalid ConnectionId");
    return 0;
  }
  return c->ConnectionUID;
}

int32_t TcpServerBase::GetConnectionSocketHandle(int id) {
  const TcpServerConnection* c = connections.At(id);
  if (c == nullptr) {
    SetLastErrorText("Invalid ConnectionId");
    return 0;
  }
  return c->socketHandle;
}

// ---- Events and the loop step --------------------------------------------------

int TcpServerBase::HandleSocketMessage(int id, unsigned long socket, long event) {
  ReapClosedConnections();
  const uint32_t word = static_cast<uint32_t>(event);
  if (static_cast<uint32_t>(id) == kListeningSocketMessage) {
    // The socket is compared with the current handle, so a message left over from an earlier
    // listening socket accepts nothing.
    if (SocketEventKindOf(word) == kSocketAccept && static_cast<int>(socket) == socketHandle && socketHandle >= 0) {
      return AcceptOne();
    }
    return 0;
  }
  // A zero event word means the caller knows the socket but not what happened on it, so the
  // connection checks for its own events.
  if (static_cast<uint32_t>(id) == kConnectionSocketMessage && word == 0) {
    TcpServerConnection* c = FindConnectionBySocket(static_cast<int>(socket));
    if (c != nullptr) {
      {
        TcpServerConnection::ReentrancyScope scope(*c);
        c->DispatchSocketEvents(0, kConnectionSocketMessage);
        SyncWatch(*c);
      }
      // The scope kept RemoveConnection from deleting the object during the handlers, so c can
      // still be used after it.
      c->ReleaseIdleBuffers();
    }
  }
  return 0;
}

// Entry for a caller that has only a descriptor. The listening socket is told apart by its handle;
// other numbers are looked up in the socket map, and an unknown one does nothing.
int TcpServerBase::ProcessSocketEvents(long socket) {
  if (socketHandle >= 0 && socket == socketHandle) return DispatchSocketEvents(0, kListeningSocketMessage);
  return HandleSocketMessage(static_cast<int>(kConnectionSocketMessage), static_cast<unsigned long>(socket), 0);
}

// Works out the wanted watch from the connection's state and changes the poller only where it
// differs from what was recorded. Call it after anything that may alter AcceptData, the interest
// mask or the socket.
void TcpServerBase::SyncWatch(TcpServerConnection& c) {
  const bool registered = c.socketHandle >= 0 && c.registeredSocket == c.socketHandle && c.interestMask != 0;
  const int fd = registered ? c.socketHandle : -1;
  // Reading follows AcceptData but writing does not: with delivery switched off, a connection can
  // still finish its sends.
  const bool wantRead = fd >= 0 && c.AcceptData && (c.interestMask & (kSocketRead | kSocketClose)) != 0;
  const bool wantWrite = fd >= 0 && (c.interestMask & kSocketWrite) != 0;
  // Uses the recorded descriptor, not the current one, because the connection may have closed or
  // changed its socket since the watch was set.
  if (c.watchedSocket >= 0 && (c.watchedSocket != fd || (!wantRead && !wantWrite))) {
    readiness.Unwatch(c.watchedSocket);
    c.watchedSocket = -1;
  }
  if (fd < 0 || (!wantRead && !wantWrite)) return;
  if (c.watchedSocket == fd && c.watchedRead == wantRead && c.watchedWrite == wantWrite) return;
  // On failure the record is left as it was, so the next call sees the difference again and
  // retries.
  if (readiness.Watch(fd, wantWrite, wantRead) != 0) return;
  c.watchedSocket = fd;
  c.watchedRead = wantRead;
  c.watchedWrite = wantWrite;
}

void TcpServerBase::DispatchConnection(TcpServerConnection& c, unsigned ready) {
  {
    TcpServerConnection::ReentrancyScope scope(c);
    c.DeliverReadiness(ready, kConnectionSocketMessage);
    SyncWatch(c);
  }
  c.ReleaseIdleBuffers();
}

void TcpServerBase::DispatchReady(int millis) {
  ReapClosedConnections();
  // Reads that a connection put off (its receive time ran out, or delivery
  // was switched back on) go first, and then nothing is waited for.
  bool pending = false;
  for (int id = NextId(0); id != 0; id = NextId(id)) {
    TcpServerConnection* c = connections.At(id);
    if (!c->pendingRead || c->socketHandle < 0) continue;
    pending = true;
    // Cleared before the read, which may put off its remainder again and set the flag anew.
    c->pendingRead = false;
    {
      TcpServerConnection::ReentrancyScope scope(*c);
      c->HandleSocketMessage(static_cast<int>(kConnectionSocketMessage), static_cast<unsigned long>(c->socketHandle),
                             static_cast<long>(kSocketRead));
      SyncWatch(*c);
    }
    c->ReleaseIdleBuffers();
  }
  platform::ReadyDescriptor ready[kReadyBatch];
  int error = 0;
  // A batch of 0 or a negative result skips the loop below.
  const int n = readiness.Wait(pending ? 0 : millis, ready, kReadyBatch, error);
  for (int i = 0; i < n; ++i) {
    const int fd = ready[i].fd;
    if (fd == socketHandle && socketHandle >= 0) {
      HandleSocketMessage(static_cast<int>(kListeningSocketMessage), static_cast<unsigned long>(fd),
                          static_cast<long>(kSocketAccept));
      continue;
    }
    // Looked up for each entry, since a handler run for an earlier one may have closed this
    // connection. A descriptor no longer in the map is passed over.
    TcpServerConnection* c = FindConnectionBySocket(fd);
    if (c != nullptr && c->socketHandle == fd) DispatchConnection(*c, ready[i].readiness);
  }
}

void TcpServerBase::DispatchForWait(int millis) { DispatchReady(millis); }

int TcpServerBase::PollConnectionsAndWait() { return Wait(SelectWaitMillis, this); }

int TcpServerBase::DoEvents() {
  // Sockets are served before the idle check, so traffic received in this step can move a deadline
  // on before it is judged.
  PollConnectionsAndWait();
  PumpSendFiles();
  CheckIdleDeadlines();
  return 0;
}

// inIdleQueue limits a connection to one entry. The UID is stored with the id, because the slot
// may have a new user by the time the entry comes up. If the push fails the flag stays false and a
// later call may try again.
void TcpServerBase::QueueIdleDeadline(TcpServerConnection& c) {
  if (c.inIdleQueue || c.IdleTimeout <= 0 || c.idleDeadline == 0) return;
  if (idleQueue.Push({c.idleDeadline, c.ConnectionId, c.ConnectionUID}) == 0) c.inIdleQueue = true;
}

void TcpServerBase::CheckIdleDeadlines() {
  const uint64_t now = clockMs();
  // The queue gives the earliest deadline first, so the loop stops at the first one that has not
  // passed. A deadline equal to now still counts as not passed.
  while (!idleQueue.Empty() && idleQueue.Top().deadline < now) {
    const IdleDeadlineQueue::Entry e = idleQueue.Top();
    idleQueue.Pop();
    TcpServerConnection* c = connections.At(e.id);
    // The connection of this entry is gone, and the slot is empty or serves another client, which
    // has an entry of its own if it needs one.
    if (c == nullptr || c->ConnectionUID != e.uid) continue;
    c->inIdleQueue = false;
    if (c->IdleTimeout <= 0 || !c->connected || c->idleDeadline == 0) continue;
    // Deadlines are not corrected in the queue when traffic comes. Queued for 5000 and since moved
    // to 9000, the connection is popped at 5001, found still in time and queued again for 9000.
    if (now <= c->idleDeadline) {
      // Traffic moved the deadline on since it was queued.
      QueueIdleDeadline(*c);
      continue;
    }
    // Closing runs the host's handlers, so the object is held until SetConnected has returned.
    TcpServerConnection::ReentrancyScope scope(*c);
    c->SetConnected(false);
  }
}

// ---- Hooks and events of this level --------------------------------------------

int TcpServerBase::OnConnectionRequest(const char* address, int port, int32_t& accept) {
  return FireConnectionRequest(address, port, accept);
}

int TcpServerBase::OnDisconnected(int id, int code, const char* text) {
  // The test for more than 0 keeps the count from going negative when a close comes without a
  // counted connect.
  if (connectionCount > 0) --connectionCount;
  TcpServerConnection* c = connections.At(id);
  // The close reports what ended the connection: a handshake the close
  // ended, or a TLS failure before it, with its code and text.
  ByteString failure;
  if (c != nullptr && c->tlsActive && c->handshakePending) {
    // The Connected event waits for the handshake, which the close ended.
    c->handshakePending = false;
    constexpr const char* kEnded = "Remote host disconnected during SSL negotiation.";
    RaiseConnected(id, kHandshakeFailed, kEnded);
    code = kHandshakeFailed;
    text = kEnded;
  } else if (c != nullptr && c->tlsFailureCode != 0 && code == 0) {
    code = c->tlsFailureCode;
    // The text is copied because the deliveries below run handlers that may change lastErrorText.
    // The copy lives to the end of the method, where text still points into it.
    if (failure.CopyFrom(c->lastErrorText) == 0) text = failure.CStr();
  }
  if (c != nullptr && c->tlsActive) {
    // What the line buffer still holds goes out before the close.
    SplitTlsPlaintext(id, nullptr, 0);
    const char* rest = nullptr;
    uint32_t n = 0;
    // Complete lines went out through the split above; this hands over an unfinished last line.
    // The table is asked again first, because those handlers may have removed the connection.
    if (connections.At(id) == c && c->tlsLineBuffer.BufferedLength() > 0 && c->AcceptData) {
      c->tlsLineBuffer.ReadAvailable(&rest, &n);
      DeliverDataIn(id, const_cast<char*>(rest), static_cast<int>(n), false);
    }
    c->tlsActive = false;
    c->TlsPeerClosed(code, 0);
  }
  return RaiseDisconnected(id, code, text);
}

int TcpServerBase::OnReadyToSend(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || !c->tlsActive) return RaiseReadyToSend(id);
  if (c->platformHolder != nullptr && c->platformState != platform_tls_states::kClosed) {
    using namespace platform_tls_states;
    // The handshake had stopped on a full socket, so writability continues it and the host hears
    // nothing yet.
    if (c->platformState == kHandshakeWaitingToWrite) return PlatformTlsHandshake(id);
    if (c->platformState == kEstablished || c->platformState == kWriteWaitingToRead ||
        c->platformState == kWriteWaitingToWrite) {
      return RaiseReadyToSend(id);
    }
    return 0;
  }
  // Protected bytes the socket did not take go first, during the handshake
  // too; ReadyToSend waits for its end.
  const int rc = c->TlsFlush();
  if (rc != 0 || c->handshakePending) return 0;
  return RaiseReadyToSend(id);
}

int TcpServerBase::RaiseReadyToSend(int id) {
  const TcpServerConnection* c = connections.At(id);
  // During a file send, writability belongs to the sender of the file; telling the host would
  // invite it to mix its own data in.
  if (c == nullptr || c->SendingFile()) return 0;
  return FireReadyToSend(id);
}

int TcpServerBase::OnDataIn(int id, char* data, int length, bool eol) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || !c->tlsActive) return DeliverDataIn(id, data, length, eol);
  // Feeds the records to the engine. What it decrypts comes back during this call through
  // DeliverPlaintext and SplitTlsPlaintext, so the host's handlers have already run when it
  // returns.
  const int rc = c->TlsReceive(data, length);
  if (connections.At(id) != c || !c->connected) return rc;
  if (rc != 0) {
    ByteString text;
    if (text.CopyFrom(c->lastErrorText) != 0 || text.IsEmpty()) {
      text.Assign(c->handshakePending ? "SSL handshake failed." : "SSL connection failed.");
    }
    // Worked out before OnTlsHandshakeComplete, which clears handshakePending. Asked afterwards, a
    // failed handshake would be reported with the engine's code and not as 276.
    const int failure = c->handshakePending ? kHandshakeFailed : rc;
    if (c->handshakePending) OnTlsHandshakeComplete(*c, text.CStr());
    if (connections.At(id) == c) {
      // The close gives Disconnected the failure, not 0.
      c->tlsFailureCode = static_cast<uint16_t>(failure);
      // Put back because the Connected handler may have replaced it; OnDisconnected reads the text
      // from here together with tlsFailureCode.
      c->lastErrorText = static_cast<ByteString&&>(text);
      DisconnectConnection(id);
    }
    return rc;
  }
  // The peer's close notification ends the connection.
  if (c->tlsEngine != nullptr && c->tlsEngine->LinkState() == TlsLinkState::PeerClosed) DisconnectConnection(id);
  return 0;
}

int TcpServerBase::DeliverDataIn(int id, char* data, int length, bool eol) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  // With a record length set, the connection groups the bytes itself and the event below is not
  // raised from here.
  if (c->RecordLength > 0) return c->DeliverRecords(data, length, eol);
  // The text is passed NUL-terminated: the byte after it is lent for the call.
  if (length <= 0 || data == nullptr) return FireDataIn(id, "", 0, eol);
  // The buffer must have one writable byte after the data. That byte may be the start of the next
  // line: for "ab" followed by "c", the "c" is 0 during the event and is put back afterwards.
  const char saved = data[length];
  data[length] = 0;
  const int rc = FireDataIn(id, data, length, eol);
  data[length] = saved;
  return rc;
}

int TcpServerBase::ConnectionReceive(int id, int mode) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 0;
  // The platform context reads the socket itself.
  if (c->tlsActive && c->platformHolder != nullptr && c->platformState != platform_tls_states::kClosed) {
    using namespace platform_tls_states;
    int rc = 0;
    switch (c->platformState) {
      case kEstablished: rc = PlatformTlsRead(id); break;
      case kHandshakeWaitingToRead: rc = PlatformTlsHandshake(id); break;
      case kWriteWaitingToRead:
        // The write waited for the peer's data, which the context reads.
        c->platformState = kEstablished;
        c->readyToSend = true;
        RaiseReadyToSend(id);
        if (connections.At(id) == c) rc = PlatformTlsRead(id);
        break;
      default: break;
    }
    // A close asked for while this receive ran ends the connection now.
    if (mode == kReceiveOnRead && c->closePending) {
      c->inReceive = false;
      return c->Disconnect(c->closeReason);
    }
    return rc;
  }
  // The qualified name calls the base class's receive directly, even where a derived class
  // overrides it.
  return c->TcpClientSocket::ReceiveData(mode);
}

// Chooses by tlsActive, so callers need not know whether the connection is encrypted. An unknown
// id gives the code alone, without setting an error text.
int TcpServerBase::SendPlain(int id, const char* data, int length) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return 126;
  return c->tlsActive ? SendTls(id, data, length) : c->SendData(data, length);
}

}  // namespace velquor
