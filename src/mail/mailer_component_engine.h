// The events of the mailer components (FileMailer and HTMLMailer: the SMTP
// events but Expand) and the engine that raises them, with the host's
// streams. A component gives its event numbers to VELQUOR_MAILER_EVENTS and
// its engine to MailerComponentEngine.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/frame/host_streams.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

// The events of a component whose header defines VELQUOR_<COMP>_EVENT_* for
// these eight, as static members of a struct.
#define VELQUOR_MAILER_EVENTS(COMP)                                                                          \
  static constexpr Event<event_arg::Text, event_arg::Int, event_arg::Text> kConnectionStatus{                \
      VELQUOR_EVENT(COMP, CONNECTIONSTATUS, "ConnectionStatus")};                                          \
  static constexpr Event<event_arg::Int> kEndTransfer{VELQUOR_EVENT(COMP, ENDTRANSFER, "EndTransfer")};      \
  static constexpr Event<event_arg::Int, event_arg::Text> kError{VELQUOR_EVENT(COMP, ERROR, "Error"),        \
                                                                 EventRole::kError};                       \
  static constexpr Event<event_arg::Int, event_arg::Text> kPITrail{VELQUOR_EVENT(COMP, PITRAIL, "PITrail")}; \
  static constexpr Event<event_arg::Bytes, event_arg::Text, event_arg::Text, event_arg::Text, event_arg::IntRef> \
      kSSLServerAuthentication{VELQUOR_EVENT(COMP, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};      \
  static constexpr Event<event_arg::Text> kSSLStatus{VELQUOR_EVENT(COMP, SSLSTATUS, "SSLStatus")};           \
  static constexpr Event<event_arg::Int> kStartTransfer{VELQUOR_EVENT(COMP, STARTTRANSFER, "StartTransfer")}; \
  static constexpr Event<event_arg::Int, event_arg::Int64Ref, event_arg::Int, event_arg::Bytes> kTransfer{  \
      VELQUOR_EVENT(COMP, TRANSFER, "Transfer")};                                                          \
  static constexpr EventInfo kAll[] = {kConnectionStatus.Info(),        kEndTransfer.Info(), kError.Info(),   \
                                       kPITrail.Info(),                 kSSLServerAuthentication.Info(),      \
                                       kSSLStatus.Info(),               kStartTransfer.Info(),                \
                                       kTransfer.Info()};

template <class Engine, class Events>
class MailerComponentEngine : public WithHostStreams<Engine> {
 public:
  int FireError(int code, const char* text) override { return Events::kError.Fire(*this, code, text); }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return Events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireSSLStatus(const char* text) override { return Events::kSSLStatus.Fire(*this, text); }
  int FirePITrail(int direction, const char* text) override { return Events::kPITrail.Fire(*this, direction, text); }
  int FireStartTransfer(int direction) override { return Events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int direction) override { return Events::kEndTransfer.Fire(*this, direction); }
  // The block is handed out from a copy, whose terminating byte reads as NUL
  // while the host's handler runs.
  int FireTransfer(int direction, int64_t done, int percent, const char* data, int length) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    int64_t count = done;
    return Events::kTransfer.Fire(*this, direction, count, percent, span);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(Events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  ByteString eventCopy;
};

}  // namespace velquor
