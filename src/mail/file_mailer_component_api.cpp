// The FileMailer component: FileMailerComponentEngine (FileMailerEngine
// raising the component's events, with the host's streams), its tables and
// the exported functions Velquor_FileMailer_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "mail/file_mailer_engine.h"
#include "mail/mailer_component_engine.h"
#include "mail/smtp_property_rows.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/mail/filemailer.h"

namespace velquor {

struct FileMailerEvents {
  VELQUOR_MAILER_EVENTS(FILEMAILER)
};

using FileMailerComponentEngine = MailerComponentEngine<FileMailerEngine, FileMailerEvents>;

namespace {

using E = FileMailerComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int CountAttachments(E& e) { return e.AttachmentCount(); }

#define PROP(NAME, name) VELQUOR_PROP(FILEMAILER, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(FILEMAILER, NAME, name)

constexpr PropertyInfo<E> kProperties[] = {
    VELQUOR_MAILER_ATTACHMENT_ROWS(FILEMAILER)
    VELQUOR_SMTP_ROWS_AUTHMECHANISM_TO_DELIVERYNOTIFICATIONTO(FILEMAILER)
    VELQUOR_FIREWALL_PROPERTIES(FILEMAILER)
    VELQUOR_SMTP_ROWS_FROM_TO_MAILSERVER(FILEMAILER)
    VELQUOR_SMTP_ROW_MESSAGEDATE(FILEMAILER)
    VELQUOR_SMTP_ROWS_MESSAGEID_TO_RECIPIENTTYPE(FILEMAILER)
    {PROP(MESSAGETEXT, "MessageText"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MailerText.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMailerText(v.data); }, nullptr},
    {PROP(OTHERHEADERS, "OtherHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.OtherHeaders.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMailerOtherHeaders(v.data); }, nullptr},
    VELQUOR_SMTP_ROWS_PASSWORD_TO_REPLYTO(FILEMAILER)
    VELQUOR_SMTP_ROWS_SENDTO_SENSITIVITY(FILEMAILER)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(FILEMAILER, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(FILEMAILER, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    VELQUOR_SMTP_ROWS_SSLENABLED_SSLPROVIDER(FILEMAILER)
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(FILEMAILER, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    VELQUOR_SMTP_ROWS_SSLSTARTMODE_TO_USER(FILEMAILER)
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDATTACHMENT, "AddAttachment"), [](E& e, MethodCall& c) { return e.AddAttachment(c.Text(0)); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.SmtpClientEngine::PerformAction(1); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.SmtpClientEngine::PerformAction(2); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformMailerAction(0); }},
    {METHOD(PROCESSQUEUE, "ProcessQueue"), [](E& e, MethodCall& c) { return e.ProcessQueue(c.Text(0)); }},
    {METHOD(QUEUE, "Queue"),
     [](E& e, MethodCall& c) {
       int rc = e.QueueMailerMessage(c.Text(0), e.QueuedFileName);
       if (rc == 0) c.ReturnText(e.QueuedFileName.CStr());
       return rc;
     }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.ResetMailerHeaders(); }},
    {METHOD(SEND, "Send"), [](E& e, MethodCall&) { return e.PerformMailerAction(1); }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Text(0)); }},
    {METHOD(SETMESSAGESTREAM, "SetMessageStream"),
     [](E& e, MethodCall& c) {
       return e.TakeHostStream(c.Pointer(0), VELQUOR_FILEMAILER_METHOD_SETMESSAGESTREAM, e.MessageTextStream);
     }},
};

#undef PROP
#undef METHOD

}  // namespace

struct FileMailerComponent {
  static constexpr char kName[] = "FileMailer";
  using Engine = FileMailerComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(FILEMAILER, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return FileMailerEvents::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.ApplyComponentDefaults();
    e.SetMailerText("");
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(FileMailer, velquor::FileMailerComponent)
