// The HTMLMailer component: HtmlMailerComponentEngine (HtmlMailerEngine
// raising the component's events, with the host's streams), its tables and
// the exported functions Velquor_HTMLMailer_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "mail/html_mailer_engine.h"
#include "mail/mailer_component_engine.h"
#include "mail/smtp_property_rows.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/mail/htmlmailer.h"

namespace velquor {

// The component's event table: it completes MailerComponentEngine as its second argument, and
// HtmlMailerComponent::Events hands out its kAll list.
struct HtmlMailerEvents {
  VELQUOR_MAILER_EVENTS(HTMLMAILER)
};

using HtmlMailerComponentEngine = MailerComponentEngine<HtmlMailerEngine, HtmlMailerEvents>;

namespace {

using E = HtmlMailerComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int CountAttachments(E& e) { return e.AttachmentCount(); }
// The image rows below store this function, so the image count is asked of the engine when a row
// is used. It has to be: a new walk of the HTML can change the number of images.
int CountImages(E& e) { return e.ImageCount(); }
// The text of an empty list; IndexErrorTextOf tells an index beyond a full one.
constexpr const char* kNoImagesText = HtmlMailerEngine::kNoImagesText;
// The engine's 169 becomes the index code of a Get or Set.
int ImageCode(int rc) { return rc == HtmlMailerEngine::kBadImageIndex ? kArrayIndexOutOfRange : rc; }

#define PROP(NAME, name) VELQUOR_PROP(HTMLMAILER, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(HTMLMAILER, NAME, name)

// In the rows written out here, a getter, a setter and a count function follow the kind. A null
// count function marks a property without an index; CountImages marks one value per image. Setters
// pass the engine's code on, so assigning HTMLFile or MessageHTML can fail with the error of the
// parse it starts.
constexpr PropertyInfo<E> kProperties[] = {
    VELQUOR_MAILER_ATTACHMENT_ROWS(HTMLMAILER)
    VELQUOR_SMTP_ROWS_AUTHMECHANISM_TO_DELIVERYNOTIFICATIONTO(HTMLMAILER)
    VELQUOR_FIREWALL_PROPERTIES(HTMLMAILER)
    VELQUOR_SMTP_ROW_FROM(HTMLMAILER)
    {PROP(HTMLFILE, "HTMLFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.HtmlFile.CStr()); },
     [](E& e, int, const PV& v) { return e.SetHtmlFile(v.data); }, nullptr},
    VELQUOR_SMTP_ROW_IDLE(HTMLMAILER)
    {PROP(IMAGECOUNT, "ImageCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ImageCount()); },
     [](E& e, int, const PV& v) { return e.SetImageCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(IMAGEDATA, "ImageData"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) {
       // The image goes out as pointer and length because its bytes may contain zeros. On an error
       // the output value is left untouched, and 169 is turned into kArrayIndexOutOfRange.
       const char* data = nullptr;
       int length = 0;
       if (int rc = e.GetImageData(i, data, length)) return ImageCode(rc);
       o.data = data;
       o.length = length;
       return 0;
     },
     [](E& e, int i, const PV& v) { return ImageCode(e.SetImageData(i, v.data, v.length)); }, CountImages, false, kNoImagesText},
    {PROP(IMAGEFILE, "ImageFile"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetImageFile(i)); },
     [](E& e, int i, const PV& v) { return ImageCode(e.SetImageFile(i, v.data)); }, CountImages, false, kNoImagesText},
    {PROP(IMAGEID, "ImageId"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetImageId(i)); },
     [](E& e, int i, const PV& v) { return ImageCode(e.SetImageId(i, v.data)); }, CountImages, false, kNoImagesText},
    {PROP(IMAGETYPE, "ImageType"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetImageType(i)); },
     [](E& e, int i, const PV& v) { return ImageCode(e.SetImageType(i, v.data)); }, CountImages, false, kNoImagesText},
    VELQUOR_SMTP_ROWS_IMPORTANCE_TO_MAILSERVER(HTMLMAILER)
    VELQUOR_SMTP_ROW_MESSAGEDATE(HTMLMAILER)
    {PROP(MESSAGEHTML, "MessageHTML"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MessageHtml.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMessageHtml(v.data); }, nullptr},
    VELQUOR_SMTP_ROWS_MESSAGEID_TO_RECIPIENTTYPE(HTMLMAILER)
    {PROP(MESSAGETEXT, "MessageText"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.PlainText.CStr()); },
     [](E& e, int, const PV& v) { return e.SetPlainText(v.data); }, nullptr},
    {PROP(OTHERHEADERS, "OtherHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.OtherHeaders.CStr()); },
     [](E& e, int, const PV& v) { return e.SetMailerOtherHeaders(v.data); }, nullptr},
    {PROP(PARSEHTML, "ParseHTML"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.ParseHtml); },
     [](E& e, int, const PV& v) {
       // Changes only the flag. HTML already loaded is not walked again until the next
       // CalcMessageText, which setting MessageHTML or a non-empty HTMLFile also runs.
       e.ParseHtml = v.number != 0;
       return 0;
     },
     nullptr},
    VELQUOR_SMTP_ROWS_PASSWORD_TO_REPLYTO(HTMLMAILER)
    VELQUOR_SMTP_ROWS_SENDTO_SENSITIVITY(HTMLMAILER)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(HTMLMAILER, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(HTMLMAILER, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    VELQUOR_SMTP_ROWS_SSLENABLED_SSLPROVIDER(HTMLMAILER)
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(HTMLMAILER, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    VELQUOR_SMTP_ROWS_SSLSTARTMODE_TO_USER(HTMLMAILER)
};

// Handlers return the engine's code, 0 for success. Connect and Disconnect go straight to the SMTP
// level with actions 1 and 2, while Send goes through PerformHtmlAction, which composes the
// message first.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDATTACHMENT, "AddAttachment"), [](E& e, MethodCall& c) { return e.AddAttachment(c.Text(0)); }},
    {METHOD(CALCMESSAGETEXT, "CalcMessageText"),
     [](E& e, MethodCall&) {
       // An explicit call walks the HTML even when the host has turned ParseHTML off; with the
       // flag false, the engine would only copy the raw HTML and leave the plain text empty. The
       // host's setting is put back whether or not the parse succeeds.
       const bool parse = e.ParseHtml;
       e.ParseHtml = true;
       const int rc = e.CalcMessageText();
       e.ParseHtml = parse;
       return rc;
     }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.SmtpClientEngine::PerformAction(1); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.SmtpClientEngine::PerformAction(2); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       // One wait of SelectWaitMillis. Its result is not passed on, so the method reports 0.
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformHtmlAction(0); }},
    {METHOD(PROCESSQUEUE, "ProcessQueue"), [](E& e, MethodCall& c) { return e.ProcessQueue(c.Text(0)); }},
    {METHOD(QUEUE, "Queue"),
     [](E& e, MethodCall& c) {
       // The name is written to an engine field, not a local, so the text handed to ReturnText
       // still exists after this handler ends. A failed call returns no text, only the code.
       int rc = e.QueueHtmlMessage(c.Text(0), e.QueuedFileName);
       if (rc == 0) c.ReturnText(e.QueuedFileName.CStr());
       return rc;
     }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.ResetHtmlHeaders(); }},
    {METHOD(SEND, "Send"), [](E& e, MethodCall&) { return e.PerformHtmlAction(1); }},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Text(0)); }},
    {METHOD(SETMESSAGESTREAM, "SetMessageStream"),
     [](E& e, MethodCall&) { return e.SetError(VELQUOR_HTMLMAILER_ERR_NOT_AVAILABLE, "This functionality is not yet implemented."); }},
};

#undef PROP
#undef METHOD

}  // namespace

// What the export macro is given to build the component: its name, engine type, tables, defaults
// and index error texts. All of it is static, so state lives in the engine alone.
struct HtmlMailerComponent {
  static constexpr char kName[] = "HTMLMailer";
  using Engine = HtmlMailerComponentEngine;
  // Config has no row in kMethods; its id is supplied here instead.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(HTMLMAILER, CONFIG, "Config");
  static constexpr bool kCheckIndexSetsText = true;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return HtmlMailerEvents::kAll; }
  // Reset keeps the HTML, the text and the images, so they are emptied separately. SetMessageHtml
  // runs CalcMessageText, which clears the image lists and both bodies; SetPlainText follows it
  // because that walk writes the plain text too.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.ApplyComponentDefaults();
    e.SetMessageHtml("");
    e.SetPlainText("");
    e.ParseHtml = true;
  }
  // The image rows tell an empty list from an index outside it.
  static const char* IndexErrorTextOf(Engine& e, int property) {
    // The range test relies on the ids of ImageData, ImageFile, ImageId and ImageType being
    // adjacent, in that order at the ends. Other properties get null, meaning no text from here.
    // With no images, index 0 gives "No images available."; with two images, index 5 gives
    // "Invalid image index."
    if (property < VELQUOR_HTMLMAILER_PROP_IMAGEDATA || property > VELQUOR_HTMLMAILER_PROP_IMAGETYPE) return nullptr;
    return e.ImageCount() == 0 ? HtmlMailerEngine::kNoImagesText : HtmlMailerEngine::kBadImageIndexText;
  }
};

}  // namespace velquor

// Stands outside the namespace, so the component type is named in full.
VELQUOR_DEFINE_COMPONENT_EXPORTS(HTMLMailer, velquor::HtmlMailerComponent)
