// The time query: request, wait, evaluation of the answer and its texts.
#include "net/netclock/netclock_engine.h"

#include <cstring>

#include "platform/sockets/socket_errors.h"

namespace velquor {

// Going through Reset gives a new engine and a reset one the same starting values.
NetClockEngine::NetClockEngine() { Reset(); }

int NetClockEngine::Reset() {
  // When the base class answers 0, the reset stops here and leaves the state of the query
  // untouched.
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
  // The port is changed before the protocol is stored, so a refused port leaves the old pair of
  // protocol and port together.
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
  // TimeServer is handed on at the start of each query, so a changed server takes effect with the
  // next one.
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
  // Clearing action first makes FireDataIn and ForwardError ignore whatever the close below still
  // delivers.
  action = 0;
  if (IsActive()) {
    // Closing can replace the last error text, so the text of the query is kept aside and put back
    // afterwards.
    ByteString kept;
    kept.Assign(lastErrorText.Data());
    SetActive(false);
    SetLastErrorText(kept.Data());
  }
  return code;
}

int NetClockEngine::PerformTimeAction(int requested) {
  // The texts are emptied before anything can fail, so a failed query never shows the time of an
  // earlier one.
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
    // The answer must carry this stamp back as its originate time.
    requestStamp_ = NtpTimestampNow();
    BuildSntpRequest(requestStamp_, request);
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
  // Set only now because the option cannot change while the port is open, which the two checks
  // above have ruled out.
  UseConnection = true;
  seconds = 0;
  fraction = 0;
  answered_ = false;
  answerCode_ = 0;
  rc = SetActive(true);
  if (rc != 0) return EndQuery(rc);
  // An interrupt asked for after an earlier query had ended is no part of this one.
  interruptRequest = false;
  interrupted = false;
  StartDeadline();
  rc = Send(reinterpret_cast<const char*>(request), requestLength);
  if (rc != 0) return EndQuery(rc);
  for (;;) {
    const int going = Wait(SelectWaitMillis, this);
    // Tested before the result of the wait, so an answer that arrived in the same round as an
    // interrupt still counts.
    if (answered_) break;
    if (going == 0) return EndQuery(kInterrupted);
    if (!IsActive()) {
      // Closed without an answer (a handler's Reset): no time either.
      return EndQuery(SetError(kNetClockNoTime, "The query ended without an answer from the time server."));
    }
  }
  // The handlers only record the outcome; the error is set here, once the wait is over. The two
  // texts are written only after a good answer.
  if (answerCode_ != 0) return EndQuery(SetError(answerCode_, answerText_.Data()));
  FormatLocalTime(seconds, fraction, ReturnSecondsFraction, LocalTime);
  FormatServerTime(seconds, fraction, ReturnSecondsFraction, ServerTime);
  return EndQuery(0);
}

void NetClockEngine::Answer(int code, const char* text) {
  // The flag is set before the port is closed, so an error raised by the close cannot replace this
  // outcome.
  answered_ = true;
  answerCode_ = code;
  answerText_.Assign(text);
  SetActive(false);
}

int NetClockEngine::FireDataIn(char* data, int length, const char*, int) {
  // Only the first datagram of a query is its answer.
  if (answered_ || action == 0) return 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  // The SNTP reader also gets the stamp of the request, to tell the answer to this query from
  // others.
  const TimeAnswer answer = Protocol == kSntpProtocol ? ReadSntpAnswer(bytes, length, requestStamp_)
                                                      : ReadTimeProtocolAnswer(bytes, length);
  ByteString text;
  // The time is stored only from a good answer, with an empty text. A bad one names the server's
  // kiss code if there is one, otherwise the reason why it could not be read.
  if (answer.code == 0) {
    seconds = answer.seconds;
    fraction = answer.fraction;
  } else if (answer.kissCode[0] != 0) {
    text.AppendFormat("The time server refused the request (kiss-o'-death %s).", answer.kissCode);
  } else {
    text.AppendFormat("The time server's answer holds no time (%s).", answer.reason);
  }
  Answer(answer.code, text.Data());
  return 0;
}

int NetClockEngine::ForwardError(int code, const char* text) {
  const int rc = CUDPPort::ForwardError(code, text);
  // A datagram cut to MaxPacketSize is still evaluated when it is delivered.
  if (action != 0 && !answered_ && IsActive() && code != platform::kErrMessageTooLong) Answer(code, text);
  return rc;
}

int NetClockEngine::Config(ConfigSetting* setting, const char*& result) {
  // Affects the texts of later queries; those already written stay as they are.
  if (setting->NameIs("ReturnSecondsFraction")) {
    if (setting->isQuery) return ReturnConfigValue(result, ReturnSecondsFraction ? "TRUE" : "FALSE");
    ReturnSecondsFraction = setting->IsTrue();
    return 0;
  }
  return CUDPPort::Config(setting, result);
}

}  // namespace velquor
