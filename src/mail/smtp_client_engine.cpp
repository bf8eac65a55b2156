#include "mail/smtp_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "foundation/frame/config_setting.h"
#include "foundation/text/header_text_encoder.h"

namespace velquor {

int SmtpClientEngine::Reset() {
  int ok = ProtocolClient::Reset();
  CurrentAction = 0;
  SendingData = 0;
  AllowEmptyTo = false;
  ResetMessageDefaults();
  if (SetEol("\r\n", 2) != 0) ok = 0;
  RemotePort = kDefaultPort;
  SetTimeout(TimeoutInMilliseconds ? kDefaultTimeoutSeconds * 1000 : kDefaultTimeoutSeconds, true);
  AllowExtensions = -1;
  KeepQueue = false;
  AuthMechanism = 0;
  MessageSize = 0;
  StopOnToErrors = true;
  SendRSET = true;
  StopOnBCCErrors = false;
  StopOnCcErrors = true;
  return ok;
}

namespace {

// The Error event of a failed connect or disconnect.
constexpr int kConnectionNotice = 162;

}  // namespace

void SmtpClientEngine::ResetHeaders() {
  Recipients.Resize(0);
  From.Clear();
  SendToText.Clear();
  CcText.Clear();
  BCcText.Clear();
  ReplyTo.Clear();
  ReturnPath.Clear();
  Subject.Clear();
  OtherHeaders.Clear();
  SetMessage(nullptr, 0);
  ReadReceiptTo.Clear();
  DeliveryNotificationTo.Clear();
  MessageHeaders.Clear();
  MessageHeadersString.Clear();
  MessageSource.Clear();
  MessageDate.Assign("*");
  MessageId.Assign("*");
}

int SmtpClientEngine::CheckMessageReady() {
  if (From.Length() == 0) return SetError(164, "Please specify a sender (From).");
  if (AllowEmptyTo) return 0;
  for (int i = 0; i < Recipients.AddressCount(); ++i) {
    if (Recipients.Type(i) == 0) return 0;
  }
  return SetError(165, "Please specify a recipient (To).");
}

int SmtpClientEngine::FormatMailCommand(const char* verb) {
  const char* from = From.CStr();
  if (*from == '<') ++from;
  int rc = CommandLine.Format("%s FROM:", verb);
  if (rc == 0 && *from == '\x07') {
    rc = CommandLine.AppendText(from + 1);
  } else if (rc == 0) {
    const char* path = ReturnPath.CStr();
    ByteString mailbox;
    if (*path != '\0') {
      rc = mailbox.Assign(path);
    } else {
      const char* open = std::strchr(From.CStr(), '<');
      const char* start = open != nullptr ? open + 1 : From.CStr();
      const char* close = std::strchr(start, '>');
      int n = close != nullptr ? static_cast<int>(close - start) : static_cast<int>(std::strlen(start));
      if (open == nullptr && n > 0 && start[n - 1] == '>') --n;
      rc = mailbox.Assign(start, n);
    }
    if (rc == 0) rc = CommandLine.AppendFormat("<%s>", mailbox.CStr());
  }
  if (rc) return rc;
  if (HasLineBreak(CommandLine.CStr())) return SetError(kFailed, kLineBreakText);
  return 0;
}

int SmtpClientEngine::FormatRecipientCommand(int i) {
  const char* options = Recipients.Options(i);
  int rc = CommandLine.Format("RCPT TO:<%s>", Recipients.Address(i));
  if (rc == 0 && *options != '\0') rc = CommandLine.AppendFormat(" %s", options);
  if (rc) return rc;
  if (HasLineBreak(CommandLine.CStr())) return SetError(kFailed, kLineBreakText);
  return 0;
}

int SmtpClientEngine::SetMessageDate(const char* text) {
  if (text == nullptr) text = "";
  return MessageDate.AssignFolded(text, static_cast<int>(std::strlen(text)), MaxHeaderLength);
}

int SmtpClientEngine::SetRecipientItem(int i, int item, const char* text) {
  if (i < 0 || i >= Recipients.AddressCount()) return kArrayIndexOutOfRange;
  if (text == nullptr) text = "";
  return Recipients.SetItemBytes(i * MailAddressList::kItemsPerAddress + item, text, static_cast<int>(std::strlen(text)));
}

int SmtpClientEngine::FireConnected(int code, const char* text) {
  if (code == 0) return FirePITrail(kTrailNote, "Connected.");
  ByteString message;
  message.Format("Failed to connect: %s", text != nullptr ? text : "");
  return FireError(kConnectionNotice, message.CStr());
}

int SmtpClientEngine::FireDisconnected(int code, const char* text) {
  if (code == 0) return FirePITrail(kTrailNote, "Disconnected.");
  ByteString message;
  message.Format("Disconnected %s", text != nullptr ? text : "");
  return FireError(kConnectionNotice, message.CStr());
}

int SmtpClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct Flag {
    const char* name;
    bool SmtpClientEngine::*field;
  };
  static const Flag kFlags[] = {
      {"KeepQueue", &SmtpClientEngine::KeepQueue},
      {"AllowEmptyTo", &SmtpClientEngine::AllowEmptyTo},
      {"StopOnBCCErrors", &SmtpClientEngine::StopOnBCCErrors},
      {"StopOnCcErrors", &SmtpClientEngine::StopOnCcErrors},
      {"StopOnToErrors", &SmtpClientEngine::StopOnToErrors},
      {"SendRSET", &SmtpClientEngine::SendRSET},
      {"AddExtraDot", &SmtpClientEngine::AddExtraDot},
      {"AddBCcHeader", &SmtpClientEngine::AddBCcHeader},
  };
  for (const Flag& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, this->*f.field ? "True" : "False");
    this->*f.field = setting->IsTrue();
    return 0;
  }
  struct Text {
    const char* name;
    ByteString SmtpClientEngine::*field;
  };
  static const Text kTexts[] = {
      {"AuthorizationIdentity", &SmtpClientEngine::AuthorizationIdentity},
      {"OtherHeaders", &SmtpClientEngine::OtherHeaders},
      {"Charset", &SmtpClientEngine::Charset},
      {"MessageIdAlgorithm", &SmtpClientEngine::MessageIdAlgorithm},
  };
  for (const Text& t : kTexts) {
    if (!setting->NameIs(t.name)) continue;
    if (query) return ReturnConfigValue(result, (this->*t.field).CStr());
    return (this->*t.field).Assign(setting->value.CStr());
  }
  if (setting->NameIs("Hello")) return query ? ReturnConfigValue(result, Hello.CStr()) : SetHello(setting->value.CStr());
  if (setting->NameIs("ReturnPath")) {
    return query ? ReturnConfigValue(result, ReturnPath.CStr()) : SetReturnPath(setting->value.CStr());
  }
  if (setting->NameIs("MaxHeaderLength")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(MaxHeaderLength));
    MaxHeaderLength = static_cast<uint16_t>(setting->GetIntValue());
    Recipients.LineLength = MaxHeaderLength;
    return 0;
  }
  if (setting->NameIs("CharsetMode") && !query) Recipients.CharsetMode = static_cast<int8_t>(setting->GetIntValue());
  if (setting->NameIs("MessageHeadersString") && query) {
    if (int rc = BuildHeaders(false)) return rc;
    return ReturnConfigValue(result, MessageHeadersString.CStr());
  }
  return UploadProtocolClient::Config(setting, result);
}

int SmtpClientEngine::SetAddressHeader(ByteString& field, const char* text) {
  HeaderTextEncoder encoded;
  if (int rc = encoded.EncodeAddressHeader(text, MaxHeaderLength, CharsetMode, nullptr)) return rc;
  return field.Assign(encoded.Data(), encoded.Length());
}

int SmtpClientEngine::SetSubjectHeader(const char* text) {
  HeaderTextEncoder encoded;
  if (int rc = encoded.EncodeTextHeader(text, MaxHeaderLength, CharsetMode, nullptr)) return rc;
  return Subject.Assign(encoded.Data(), encoded.Length());
}

void SmtpClientEngine::ApplyComponentDefaults() {
  Reset();
  AuthMechanism = 0;
  Recipients.AddAddresses("", 2);
  Recipients.AddAddresses("", 1);
  SetDeliveryNotificationTo("");
  tunnel.FirewallPort = 0;
  tunnel.ClearFirewall();
  tunnel.SetFirewallHost("");
  tunnel.SetFirewallPassword("");
  tunnel.SetFirewallUser("");
  SetAddressHeader(From, "");
  Importance = 0;
  SetRemoteHost("");
  SetMessageText("");
  Priority = 0;
  SetReadReceiptTo("");
  SetAddressHeader(ReplyTo, "");
  SetReturnPath("");
  Recipients.AddAddresses("", 0);
  Sensitivity = 0;
  ResetClientCertificates();
  SetSslProvider(kSslProviderAutomatic);
  SetSslStartMode(kSslStartNone);
  SetSubjectHeader("");
  SetTimeout(TimeoutInMilliseconds ? kDefaultTimeoutSeconds * 1000 : kDefaultTimeoutSeconds, true);
}

}  // namespace velquor
