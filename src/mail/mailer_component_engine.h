// The events of the mailer components (FileMailer and HTMLMailer: the SMTP
// events but Expand) and the engine that raises them, with the host's
// streams. A component gives its event numbers to VELQUOR_MAILER_EVENTS and
// its engine to MailerComponentEngine.
#pragma once

#include <cstdint>

#include "foundation/core/result_codes.h"
#include "foundation/frame/component_api.h"
#include "foundation/frame/component_event.h"
#include "foundation/frame/host_streams.h"
#include "foundation/strings/inline_string.h"
#include "mail/file_mailer_engine.h"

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

// The attachment rows of a mailer component's table (its E, PV, Number, Text
// and CountAttachments in scope): AttachmentCount, Data, FileName, InputStream and Name. An
// attachment's callback stream is numbered with bit 30, the index from bit
// 16 and the property's number; the engine's 169 is the index code of a Get
// or Set.
namespace mailer_rows {
inline int IndexCode(int rc) {
  return rc == FileMailerEngine::kBadAttachmentIndex ? kArrayIndexOutOfRange : rc;
}
}  // namespace mailer_rows

#define VELQUOR_MAILER_ATTACHMENT_ROWS(COMP)                                                                  \
  {VELQUOR_PROP(COMP, ATTACHMENTCOUNT, "AttachmentCount"), PropertyKind::kInt,                                \
   [](E& e, int, PV& o) { return Number(o, e.AttachmentCount()); },                                          \
   [](E& e, int, const PV& v) { return e.SetAttachmentCount(static_cast<int>(v.number)); }, nullptr},         \
      {VELQUOR_PROP(COMP, ATTACHMENTDATA, "AttachmentData"), PropertyKind::kBytes,                            \
       [](E& e, int i, PV& o) {                                                                               \
         const char* data = nullptr;                                                                          \
         int length = 0;                                                                                      \
         if (int rc = e.GetAttachmentData(i, data, length)) return mailer_rows::IndexCode(rc);                \
         o.data = data;                                                                                       \
         o.length = length;                                                                                   \
         return 0;                                                                                            \
       },                                                                                                     \
       [](E& e, int i, const PV& v) { return mailer_rows::IndexCode(e.SetAttachmentData(i, v.data, v.length)); }, \
       CountAttachments, false, FileMailerEngine::kBadAttachmentIndexText},                   \
      {VELQUOR_PROP(COMP, ATTACHMENTFILENAME, "AttachmentFileName"), PropertyKind::kString,                   \
       [](E& e, int i, PV& o) { return Text(o, e.GetAttachmentFileName(i)); },                                \
       [](E& e, int i, const PV& v) { return mailer_rows::IndexCode(e.SetAttachmentFileName(i, v.data)); },   \
       CountAttachments, false, FileMailerEngine::kBadAttachmentIndexText},                   \
      {VELQUOR_PROP(COMP, ATTACHMENTINPUTSTREAM, "AttachmentInputStream"), PropertyKind::kPointer,            \
       [](E&, int, PV& o) { return Number(o, 0); },                                                           \
       [](E& e, int i, const PV& v) {                                                                         \
         if (e.MessageComposed) return e.SetAttachmentInputStream(i, nullptr);                                \
         DataStream* stream = nullptr;                                                                        \
         const int number = 0x40000000 + i * 0x10000 + VELQUOR_##COMP##_PROP_ATTACHMENTINPUTSTREAM;           \
         if (int rc = e.TakeHostStream(const_cast<char*>(v.data), number, stream)) return rc;                 \
         return mailer_rows::IndexCode(e.SetAttachmentInputStream(i, stream));                                \
       },                                                                                                     \
       CountAttachments, false, FileMailerEngine::kBadAttachmentIndexText},                   \
      {VELQUOR_PROP(COMP, ATTACHMENTNAME, "AttachmentName"), PropertyKind::kString,                           \
       [](E& e, int i, PV& o) { return Text(o, e.GetAttachmentName(i)); },                                    \
       [](E& e, int i, const PV& v) { return mailer_rows::IndexCode(e.SetAttachmentName(i, v.data)); },       \
       CountAttachments, false, FileMailerEngine::kBadAttachmentIndexText},

}  // namespace velquor
