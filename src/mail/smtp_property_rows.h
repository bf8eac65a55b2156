// Property rows that the SMTP and FileMailer components share, as macros
// that take the component's constant prefix (the rows read and write the
// SmtpClientEngine level of either engine). Each macro expands to a run of
// rows in name order, to be spliced into a component's property table.
#pragma once

#include "foundation/frame/component_api.h"
#include "mail/smtp_client_engine.h"

namespace velquor::smtp_rows {

using PV = PropertyValue;

// The recipients of one type as header text; Set replaces them.
template <int kType>
int GetRecipients(SmtpClientEngine& e, PV& out) {
  if (int rc = e.Recipients.GetAddress(kType, e.recipientText)) return rc;
  return property_helpers::Text(out, e.recipientText.CStr());
}

// A generated date or id is kept behind "*"; the property shows it without.
inline const char* WithoutStar(const CharsetString& text) {
  const char* s = text.CStr();
  return s[0] == '*' && s[1] != '\0' ? s + 1 : s;
}

inline int CountRecipients(SmtpClientEngine& e) { return e.Recipients.AddressCount(); }

int SetAuthMechanism(SmtpClientEngine& e, int mechanism);
int SetMessageRecipientCount(SmtpClientEngine& e, int64_t n);
int SetSslStartMode(SmtpClientEngine& e, int mode);

}  // namespace velquor::smtp_rows

#define VELQUOR_SMTP_TEXT_ROW(Comp, NAME, name, getter, setter)                                               \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Text(o, getter); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return setter; }, nullptr}
#define VELQUOR_SMTP_INT_ROW(Comp, NAME, name, field)                                                          \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kInt,                                             \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.field); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                      \
     e.field = static_cast<int32_t>(v.number);                                                                \
     return 0;                                                                                                \
   },                                                                                                         \
   nullptr}
#define VELQUOR_SMTP_RECIPIENTS_ROW(Comp, NAME, name, type)                                                    \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                          \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::smtp_rows::GetRecipients<type>(e, o); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.Recipients.AddAddresses(v.data, type); }, nullptr}

// AuthMechanism, BCc, Cc, Connected, DeliveryNotificationTo.
#define VELQUOR_SMTP_ROWS_AUTHMECHANISM_TO_DELIVERYNOTIFICATIONTO(Comp)                                        \
  {VELQUOR_PROP(Comp, AUTHMECHANISM, "AuthMechanism"), ::velquor::PropertyKind::kInt,                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.AuthMechanism); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                      \
     return ::velquor::smtp_rows::SetAuthMechanism(e, static_cast<int>(v.number));                            \
   },                                                                                                         \
   nullptr},                                                                                                  \
  VELQUOR_SMTP_RECIPIENTS_ROW(Comp, BCC, "BCc", 2), VELQUOR_SMTP_RECIPIENTS_ROW(Comp, CC, "Cc", 1),           \
  {VELQUOR_PROP(Comp, CONNECTED, "Connected"), ::velquor::PropertyKind::kBool,                                \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.IsConnected()); }, \
   nullptr, nullptr},                                                                                         \
  VELQUOR_SMTP_TEXT_ROW(Comp, DELIVERYNOTIFICATIONTO, "DeliveryNotificationTo", e.DeliveryNotificationTo.CStr(), \
                        ::velquor::property_helpers::SetText(e.DeliveryNotificationTo, v)),

// From; Idle; Importance, LastReply, LocalHost, MailPort, MailServer (the
// HTML mailer has rows between them); the three together.
#define VELQUOR_SMTP_ROW_FROM(Comp) \
  VELQUOR_SMTP_TEXT_ROW(Comp, FROM, "From", e.From.CStr(), e.SetAddressHeader(e.From, v.data)),
#define VELQUOR_SMTP_ROW_IDLE(Comp)                                                                           \
  {VELQUOR_PROP(Comp, IDLE, "Idle"), ::velquor::PropertyKind::kBool,                                           \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.CurrentAction == 0); }, \
   nullptr, nullptr},
#define VELQUOR_SMTP_ROWS_IMPORTANCE_TO_MAILSERVER(Comp)                                                         \
  VELQUOR_SMTP_INT_ROW(Comp, IMPORTANCE, "Importance", Importance),                                            \
  {VELQUOR_PROP(Comp, LASTREPLY, "LastReply"), ::velquor::PropertyKind::kString,                               \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Text(o, e.reply.CStr()); }, \
   nullptr, nullptr},                                                                                          \
  VELQUOR_SMTP_TEXT_ROW(Comp, LOCALHOST, "LocalHost", e.GetLocalHost(), e.SetLocalHost(v.data)),               \
  {VELQUOR_PROP(Comp, MAILPORT, "MailPort"), ::velquor::PropertyKind::kInt,                                    \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.RemotePort); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, \
   nullptr},                                                                                                   \
  VELQUOR_SMTP_TEXT_ROW(Comp, MAILSERVER, "MailServer", e.GetRemoteHost(), e.SetRemoteHost(v.data)),
#define VELQUOR_SMTP_ROWS_FROM_TO_MAILSERVER(Comp) \
  VELQUOR_SMTP_ROW_FROM(Comp) VELQUOR_SMTP_ROW_IDLE(Comp) VELQUOR_SMTP_ROWS_IMPORTANCE_TO_MAILSERVER(Comp)

#define VELQUOR_SMTP_ROW_MESSAGEDATE(Comp)                                                                        \
  VELQUOR_SMTP_TEXT_ROW(Comp, MESSAGEDATE, "MessageDate", ::velquor::smtp_rows::WithoutStar(e.MessageDate),     \
                        e.SetMessageDate(v.data)),

// MessageId and the five MessageRecipient rows.
#define VELQUOR_SMTP_ROWS_MESSAGEID_TO_RECIPIENTTYPE(Comp)                                                       \
  VELQUOR_SMTP_TEXT_ROW(Comp, MESSAGEID, "MessageId", e.MessageIdText(), e.SetMessageId(v.data)),              \
  {VELQUOR_PROP(Comp, MESSAGERECIPIENTCOUNT, "MessageRecipientCount"), ::velquor::PropertyKind::kInt,          \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                             \
     return ::velquor::property_helpers::Number(o, e.Recipients.AddressCount());                               \
   },                                                                                                          \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return ::velquor::smtp_rows::SetMessageRecipientCount(e, v.number); }, \
   nullptr},                                                                                                   \
  {VELQUOR_PROP(Comp, MESSAGERECIPIENTADDRESS, "MessageRecipientAddress"), ::velquor::PropertyKind::kString,   \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Text(o, e.Recipients.Address(i)); }, \
   [](auto& e, int i, const ::velquor::PropertyValue& v) { return e.SetRecipientAddress(i, v.data); },        \
   [](auto& e) { return ::velquor::smtp_rows::CountRecipients(e); }},                                          \
  {VELQUOR_PROP(Comp, MESSAGERECIPIENTNAME, "MessageRecipientName"), ::velquor::PropertyKind::kString,         \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Text(o, e.Recipients.Name(i)); }, \
   [](auto& e, int i, const ::velquor::PropertyValue& v) { return e.SetRecipientName(i, v.data); },           \
   [](auto& e) { return ::velquor::smtp_rows::CountRecipients(e); }},                                          \
  {VELQUOR_PROP(Comp, MESSAGERECIPIENTOPTIONS, "MessageRecipientOptions"), ::velquor::PropertyKind::kString,   \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Text(o, e.Recipients.Options(i)); }, \
   [](auto& e, int i, const ::velquor::PropertyValue& v) { return e.SetRecipientOptions(i, v.data); },        \
   [](auto& e) { return ::velquor::smtp_rows::CountRecipients(e); }},                                          \
  {VELQUOR_PROP(Comp, MESSAGERECIPIENTTYPE, "MessageRecipientType"), ::velquor::PropertyKind::kInt,            \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.GetRecipientType(i)); }, \
   [](auto& e, int i, const ::velquor::PropertyValue& v) {                                                     \
     return e.Recipients.SetItemInt(i * ::velquor::MailAddressList::kItemsPerAddress + 3,                      \
                                    static_cast<int32_t>(v.number));                                           \
   },                                                                                                          \
   [](auto& e) { return ::velquor::smtp_rows::CountRecipients(e); }},

// Password, Priority, ReadReceiptTo, ReplyTo.
#define VELQUOR_SMTP_ROWS_PASSWORD_TO_REPLYTO(Comp)                                                              \
  VELQUOR_SMTP_TEXT_ROW(Comp, PASSWORD, "Password", e.Password.CStr(), e.SetPassword(v.data)),                  \
  VELQUOR_SMTP_INT_ROW(Comp, PRIORITY, "Priority", Priority),                                                   \
  VELQUOR_SMTP_TEXT_ROW(Comp, READRECEIPTTO, "ReadReceiptTo", e.ReadReceiptTo.CStr(), e.SetReadReceiptTo(v.data)), \
  VELQUOR_SMTP_TEXT_ROW(Comp, REPLYTO, "ReplyTo", e.ReplyTo.CStr(), e.SetAddressHeader(e.ReplyTo, v.data)),

// SendTo, Sensitivity.
#define VELQUOR_SMTP_ROWS_SENDTO_SENSITIVITY(Comp) \
  VELQUOR_SMTP_RECIPIENTS_ROW(Comp, SENDTO, "SendTo", 0), VELQUOR_SMTP_INT_ROW(Comp, SENSITIVITY, "Sensitivity", Sensitivity),

// SSLEnabled, SSLProvider.
#define VELQUOR_SMTP_ROWS_SSLENABLED_SSLPROVIDER(Comp)                                                           \
  {VELQUOR_PROP(Comp, SSLENABLED, "SSLEnabled"), ::velquor::PropertyKind::kBool,                                \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                              \
     return ::velquor::property_helpers::Number(o, e.startMode != ::velquor::kSslStartNone);                    \
   },                                                                                                           \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},   \
  {VELQUOR_PROP(Comp, SSLPROVIDER, "SSLProvider"), ::velquor::PropertyKind::kInt,                               \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.SSLProvider); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, \
   nullptr},

// SSLStartMode, Subject, Timeout, User.
#define VELQUOR_SMTP_ROWS_SSLSTARTMODE_TO_USER(Comp)                                                             \
  {VELQUOR_PROP(Comp, SSLSTARTMODE, "SSLStartMode"), ::velquor::PropertyKind::kInt,                             \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.startMode); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                        \
     return ::velquor::smtp_rows::SetSslStartMode(e, static_cast<int>(v.number));                               \
   },                                                                                                           \
   nullptr},                                                                                                    \
  VELQUOR_SMTP_TEXT_ROW(Comp, SUBJECT, "Subject", e.Subject.CStr(), e.SetSubjectHeader(v.data)),               \
  {VELQUOR_PROP(Comp, TIMEOUT, "Timeout"), ::velquor::PropertyKind::kInt,                                       \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::property_helpers::Number(o, e.GetTimeout()); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                        \
     e.SetTimeout(static_cast<int32_t>(v.number), true);                                                        \
     return 0;                                                                                                  \
   },                                                                                                           \
   nullptr},                                                                                                    \
  VELQUOR_SMTP_TEXT_ROW(Comp, USER, "User", e.User.CStr(), e.SetUser(v.data)),
