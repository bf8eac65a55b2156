// The time query: request, wait, evaluation of the answer and its texts.
#include "net/netclock/netclock_engine.h"

#include <cstring>

namespace velquor {

NetClockEngine::NetClockEngine() { Reset(); }

int NetClockEngine::Reset() {
  if (CUDPPort::Reset() == 0) return 0;
  action = 0;
  seconds = 0;
  fraction = 0;
  answered_ = false;
  answerCode_ = 0;
  ReturnSecondsFraction = false;
  RemotePort = kSntpPort;
  TimeServer.Assign(kDefaultTimeServer);
  SocketComponentBase::SetTimeout(kNetClockDefaultTimeout, true);
  ServerTime[0] = 0;
  LocalTime[0] = 0;
  Protocol = kSntpProtocol;
  return 1;
}

int NetClockEngine::SetProtocol(int32_t value) {
  ClearLastError();
  if (value != kTimeProtocol && value != kSntpProtocol) return SetError(kNetClockInvalidProtocol, "Invalid protocol.");
  const int rc = SetRemotePort(value == kSntpProtocol ? kSntpPort : kTimeProtocolPort);
  if (rc != 0) return rc;
  Protocol = value;
  return 0;
}

int NetClockEngine::SetTimeServer(const char* text) {
  ClearLastError();
  if (IsActive()) {
    return SetError(kNetClockTimeServerWhileActive, "Cannot change TimeServer when the control is Active.");
  }
  return SetOutOfMemoryText(TimeServer.Assign(text != nullptr ? text : ""));
}

int NetClockEngine::GetTime() {
  const int rc = SetRemoteHost(TimeServer.Data());
  if (rc != 0) return rc;
  return PerformTimeAction(1);
}

int NetClockEngine::GetAndSetTime() {
  const int rc = SetRemoteHost(TimeServer.Data());
  if (rc != 0) return rc;
  return PerformTimeAction(2);
}

int NetClockEngine::EndQuery(int code) {
  action = 0;
  if (IsActive()) {
    ByteString kept;
    kept.Assign(lastErrorText.Data());
    SetActive(false);
    SetLastErrorText(kept.Data());
  }
  return code;
}

int NetClockEngine::PerformTimeAction(int requested) {
  ServerTime[0] = 0;
  LocalTime[0] = 0;
  action = static_cast<uint8_t>(requested);
  if (requested == 0) {
    SetActive(false);
    return 0;
  }
  uint8_t request[kSntpMessageLength];
  int requestLength = kSntpMessageLength;
  if (Protocol == kSntpProtocol) {
    BuildSntpRequest(request);
  } else {
    std::memcpy(request, "time?", kTimeProtocolRequestLength);
    requestLength = kTimeProtocolRequestLength;
  }
  int rc = SetActive(false);
  if (rc != 0) return EndQuery(rc);
  // A close asked for inside a receive pass waits for the pass to end.
  if (IsActive()) {
    return EndQuery(SetError(kNetClockStillActive, "Cannot change UseConnection option while the control is Active."));
  }
  UseConnection = true;
  seconds = 0;
  fraction = 0;
  answered_ = false;
  answerCode_ = 0;
  rc = SetActive(true);
  if (rc != 0) return EndQuery(rc);
  StartDeadline();
  rc = Send(reinterpret_cast<const char*>(request), requestLength);
  if (rc != 0) return EndQuery(rc);
  for (;;) {
    if (Wait(SelectWaitMillis, this) == 0) return EndQuery(kInterrupted);
    if (answered_) break;
    if (!IsActive()) {
      // Closed without an answer (a handler's Reset): no time either.
      return EndQuery(SetError(kNetClockNoTime, "The query ended without an answer from the time server."));
    }
  }
  if (answerCode_ != 0) return EndQuery(SetError(answerCode_, answerText_.Data()));
  FormatLocalTime(seconds, fraction, ReturnSecondsFraction, LocalTime);
  FormatServerTime(seconds, fraction, ReturnSecondsFraction, ServerTime);
  return EndQuery(0);
}

int NetClockEngine::FireDataIn(char* data, int length, const char*, int) {
  // Only the first datagram of a query is its answer.
  if (answered_ || action == 0) return 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  const TimeAnswer answer =
      Protocol == kSntpProtocol ? ReadSntpAnswer(bytes, length) : ReadTimeProtocolAnswer(bytes, length);
  answered_ = true;
  answerCode_ = answer.code;
  if (answer.code == 0) {
    seconds = answer.seconds;
    fraction = answer.fraction;
  } else if (answer.kissCode[0] != 0) {
    answerText_.Clear();
    answerText_.AppendFormat("The time server refused the request (kiss-o'-death %s).", answer.kissCode);
  } else {
    answerText_.Clear();
    answerText_.AppendFormat("The time server's answer holds no time (%s).", answer.reason);
  }
  SetActive(false);
  return 0;
}

int NetClockEngine::Config(ConfigSetting* setting, const char*& result) {
  if (setting->NameIs("ReturnSecondsFraction")) {
    if (setting->isQuery) return ReturnConfigValue(result, ReturnSecondsFraction ? "TRUE" : "FALSE");
    ReturnSecondsFraction = setting->IsTrue();
    return 0;
  }
  return CUDPPort::Config(setting, result);
}

}  // namespace velquor
