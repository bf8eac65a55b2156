// The event machinery of the socket level: registration, the dispatch pass,
// the wait step, deadlines and timeouts.
#include <climits>

#include "foundation/frame/event_interface.h"
#include "net/socket_component_base.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// A failing wait is tried this many times when signals interrupt it.
constexpr int kWaitAttempts = 3;

int32_t ClampUnits(int32_t value) {
  if (value < 0) return 0;
  return value > kMaxTimeoutUnits ? kMaxTimeoutUnits : value;
}

}  // namespace

int SocketComponentBase::HandleSocketMessage(int, unsigned long, long) { return 0; }

int SocketComponentBase::Interrupt() {
  interruptRequest = true;
  return 0;
}

int SocketComponentBase::ProcessSocketEvents(long) { return DispatchSocketEvents(0, messageId); }

int SocketComponentBase::RegisterSocket(int socket, void*, uint32_t id, uint64_t mask) {
  registeredSocket = socket;
  messageId = id;
  interestMask = mask;
  if (mask != 0 && socket >= 0) platform::SetNonBlocking(socket);
  if (!ProcessIdleEvents) return 0;
  if (hostWatchHandle != nullptr) {
    void* handle = hostWatchHandle;
    hostWatchHandle = nullptr;
    HostUnwatchSocket(handle);
  }
  if (mask != 0 && socket >= 0) WatchSocket(socket, mask, hostWatchHandle);
  return 0;
}

int SocketComponentBase::WatchSocket(int socket, uint64_t mask, void*& handle) {
  return HostWatchSocket(socket, mask, handle);
}

int SocketComponentBase::HostWait(int64_t& millis) {
  return eventInterface != nullptr ? eventInterface->WaitForEvents(millis) : 0;
}

int SocketComponentBase::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  if (eventInterface == nullptr) return 0;
  return eventInterface->WatchSocket(socket, static_cast<int64_t>(mask), handle);
}

int SocketComponentBase::HostUnwatchSocket(void* handle) {
  return eventInterface != nullptr ? eventInterface->UnwatchSocket(handle) : 0;
}

int SocketComponentBase::SetProcessIdleEvents(bool on) {
  if (on == ProcessIdleEvents) return 0;
  ProcessIdleEvents = on;
  // The host takes over (or gives back) the socket that is registered now.
  if (on) {
    if (registeredSocket >= 0 && interestMask != 0) WatchSocket(registeredSocket, interestMask, hostWatchHandle);
  } else if (hostWatchHandle != nullptr) {
    void* handle = hostWatchHandle;
    hostWatchHandle = nullptr;
    HostUnwatchSocket(handle);
  }
  return 0;
}

void SocketComponentBase::ReportInterest() {
  if (ProcessIdleEvents && registeredSocket >= 0) WatchSocket(registeredSocket, interestMask, hostWatchHandle);
}

int SocketComponentBase::AddInterest(uint64_t bits) {
  interestMask |= bits;
  ReportInterest();
  return 0;
}

int SocketComponentBase::ToggleInterest(uint64_t bits) {
  interestMask ^= bits;
  ReportInterest();
  return 0;
}

// Waits for the registered socket, retrying a wait that a signal interrupted
// with the time that is left. 1 ready, 0 nothing, -1 failed (readiness then
// holds kInvalid for a descriptor that is not open).
int SocketComponentBase::WaitForReadiness(int fd, int waitMillis, unsigned& readiness) {
  // As with select(): only WRITE interest puts the socket in the write set
  // (a connecting socket is registered with WRITE among its bits).
  const bool wantWrite = (interestMask & kSocketWrite) != 0;
  const uint64_t end = clockMs() + static_cast<uint64_t>(waitMillis);
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    const uint64_t now = clockMs();
    const int left = now >= end ? 0 : static_cast<int>(end - now);
    int error = 0;
    int n = platform::WaitForSocket(fd, wantWrite, attempt == 0 ? waitMillis : left, readiness, error);
    if (n >= 0) {
      if ((readiness & platform::kInvalid) == 0) return n;
      error = platform::kErrBadDescriptor;
    }
    if (error == platform::kErrInterrupted) continue;
    if ((interestMask & kSocketClose) != 0) {
      HandleSocketMessage(static_cast<int>(messageId), static_cast<unsigned long>(fd),
                          static_cast<long>(MakeSocketEvent(kSocketClose, error)));
    }
    return -1;
  }
  return 0;
}

int SocketComponentBase::DispatchSocketEvents(int waitMillis, uint32_t id) {
  if (waitMillis < 0) waitMillis = 0;
  if (registeredSocket == -1) {
    // Nothing to watch: the slice still passes, so that wait loops do not spin.
    unsigned none = 0;
    int error = 0;
    if (waitMillis > 0) platform::WaitForSocket(-1, false, waitMillis, none, error);
    return 0;
  }
  if (pendingRead) {
    pendingRead = false;
    ++deliveredEvents;
    HandleSocketMessage(static_cast<int>(id), static_cast<unsigned long>(registeredSocket),
                        static_cast<long>(kSocketRead));
    if (registeredSocket == -1) return 0;
    // The read may have ended what the caller waits for (a response that
    // came whole with its headers): the rest of the pass only looks, so that
    // the caller sees it at once instead of after a whole slice.
    waitMillis = 0;
  }
  unsigned readiness = 0;
  const int n = WaitForReadiness(registeredSocket, waitMillis, readiness);
  if (n < 0) return -1;
  if (n == 0) return 0;
  DeliverReadiness(readiness, id);
  return 0;
}

void SocketComponentBase::DeliverReadiness(unsigned readiness, uint32_t id) {
  const int message = static_cast<int>(id);
  auto deliver = [this, message](uint32_t event) {
    ++deliveredEvents;
    HandleSocketMessage(message, static_cast<unsigned long>(registeredSocket), static_cast<long>(event));
  };
  // Out-of-band readiness of a connecting socket: connected when it has a peer.
  if ((readiness & platform::kException) != 0 && registeredSocket >= 0 && (interestMask & kSocketConnect) != 0) {
    const int peer = platform::HasPeer(registeredSocket);
    deliver(peer == 0 ? static_cast<uint32_t>(kSocketConnect)
                      : MakeSocketEvent(kSocketConnect, platform::kErrNotConnected));
    ToggleInterest(kSocketConnect);
  }
  if ((readiness & platform::kWritable) != 0) {
    if (registeredSocket >= 0 && (interestMask & kSocketConnect) != 0) {
      int error = 0;
      if (platform::PendingSocketError(registeredSocket, error) != 0) error = platform::LastSystemError();
      deliver(MakeSocketEvent(kSocketConnect, error));
      ToggleInterest(kSocketConnect);
    }
    // WRITE is one-shot: an engine that wants another one adds the bit again.
    if (registeredSocket >= 0 && (interestMask & kSocketWrite) != 0) {
      interestMask &= ~static_cast<uint64_t>(kSocketWrite);
      ReportInterest();
      deliver(kSocketWrite);
    }
  }
  if ((readiness & platform::kReadable) != 0 && registeredSocket >= 0) {
    deliver((interestMask & kSocketAccept) != 0 ? static_cast<uint32_t>(kSocketAccept)
                                                : static_cast<uint32_t>(kSocketRead));
  }
}

void SocketComponentBase::DispatchForWait(int millis) { DispatchSocketEvents(millis, messageId); }

int SocketComponentBase::Wait(int millis, void*) {
  if (!interruptRequest) {
    if (!ProcessIdleEvents) {
      DispatchForWait(millis);
    } else {
      const uint64_t before = deliveredEvents;
      DispatchForWait(0);
      // Events of the first pass may have ended what the caller waits for
      // (the last block of a response): the second pass then only looks, so
      // that the caller sees it at once instead of after a whole slice.
      const bool delivered = deliveredEvents != before;
      int64_t handBack = millis;
      HostWait(handBack);
      if (handBack == kWaitInterrupted) {
        interruptRequest = true;
      } else {
        if (handBack < 0 || delivered) handBack = 0;
        if (handBack > INT_MAX) handBack = INT_MAX;
        DispatchForWait(static_cast<int>(handBack));
      }
    }
  }
  return EndWaitStep();
}

int SocketComponentBase::EndWaitStep() {
  if (interruptRequest) {
    interruptRequest = false;
    interrupted = true;
    SetLastErrorText("Interrupted.");
    return 0;
  }
  if (deadline == 0 || clockMs() <= deadline) return 1;
  SetLastErrorText("Timeout.");
  return 0;
}

uint64_t SocketComponentBase::StartIdleDeadline() {
  idleDeadline = IdleTimeout > 0 ? clockMs() + static_cast<uint64_t>(IdleTimeout) : 0;
  return idleDeadline;
}

uint64_t SocketComponentBase::StartDeadline() {
  StartIdleDeadline();
  deadline = Timeout > 0 ? clockMs() + static_cast<uint64_t>(Timeout) : 0;
  return deadline;
}

void SocketComponentBase::SetTimeout(int32_t value, bool resetDeadline) {
  if (resetDeadline) deadline = 0;
  value = ClampUnits(value);
  Timeout = TimeoutInMilliseconds ? value : value * 1000;
}

int32_t SocketComponentBase::GetTimeout() const { return TimeoutInMilliseconds ? Timeout : Timeout / 1000; }

void SocketComponentBase::SetIdleTimeout(int32_t value, bool resetDeadline) {
  if (resetDeadline) idleDeadline = 0;
  value = ClampUnits(value);
  IdleTimeout = TimeoutInMilliseconds ? value : value * 1000;
  StartIdleDeadline();
}

int32_t SocketComponentBase::GetIdleTimeout() const {
  return TimeoutInMilliseconds ? IdleTimeout : IdleTimeout / 1000;
}

}  // namespace velquor
