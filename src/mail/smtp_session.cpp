// The SMTP session: the action dispatcher, connecting with the greeting,
// STARTTLS and authentication, the command exchange with its multi-line
// replies, and the MAIL, RCPT and DATA transaction.
#include <unistd.h>

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "mail/smtp_client_engine.h"
#include "foundation/io/file_handle.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {

namespace {

constexpr int kSmtpProtocolError = SmtpClientEngine::kProtocolError;
constexpr int kBusy = 166;
constexpr int kBodyBlock = 8192;
// The most of a message gathered for one write.
constexpr int kWriteBlock = 65536;

}  // namespace

int SmtpClientEngine::SendSmtpCommand(const char* verb, const char* argument, bool maskWhole) {
  if (interruptRequest) return kInterrupted;
  ClearLastError();
  const bool haveVerb = verb != nullptr && *verb != '\0';
  if (queueOut_ != nullptr) {
    // A queued command is written, not answered.
    if (!queueCommands_ || !haveVerb) return 0;
    ByteString line;
    int rc = line.Assign(verb);
    if (rc == 0 && argument != nullptr && *argument != '\0') rc = line.AppendFormat(" %s", argument);
    if (rc == 0) rc = line.AppendText("\r\n");
    return rc ? rc : Emit(line.Data(), line.Length());
  }
  if (haveVerb) {
    if (HasLineBreak(verb) || HasLineBreak(argument)) {
      return SetError(kFailed, kLineBreakText);
    }
    ByteString shown;
    static const char* const kMaskedPrefixes[] = {"AUTH PLAIN ", "AUTH NTLM ", "AUTH GSSAPI ", "AUTH XOAUTH2 "};
    int rc = 0;
    if (maskWhole) {
      rc = shown.Assign(kMaskedSecret);
    } else {
      rc = shown.Assign(verb);
      if (rc == 0 && argument != nullptr && *argument != '\0') rc = shown.AppendFormat(" %s", argument);
      for (const char* prefix : kMaskedPrefixes) {
        int n = static_cast<int>(std::strlen(prefix));
        if (rc == 0 && std::strncmp(shown.CStr(), prefix, n) == 0) {
          shown.Resize(n);
          rc = shown.AppendText(kMaskedSecret);
        }
      }
    }
    if (rc) return rc;
    FirePITrail(kTrailSent, shown.CStr());
  }
  // Without a verb (the greeting) a reply line delivered during the connect
  // is the answer already.
  int rc = haveVerb || awaitingReply ? SendVerb(haveVerb ? verb : "", argument, "\r\n", TrailArgument::kOmitted) : 0;
  return ReadSmtpReply(rc);
}

int SmtpClientEngine::ReadSmtpReply(int rc) {
  ReplyBudget budget;
  budget.startedMs = clockMs();
  for (;;) {
    if (rc) return rc;
    const char* line = reply.CStr();
    FirePITrail(kTrailReceived, line);
    // A reply line starts with a three-digit code: anything else is no
    // answer, whatever its first digit says, and the real one may follow.
    if (reply.Length() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) {
      ByteString text;
      text.Format("SMTP protocol error. %s.", line);
      return RefuseReply(kSmtpProtocolError, text.CStr());
    }
    const bool continued = reply.Length() >= 4 && line[3] == '-';
    if (readingExtensions_ && reply.Length() > 4) NoteExtension(line + 4);
    if (continued && CurrentAction == 5) FireExpand(line + 4);
    if (!continued && line[0] != '1') break;
    rc = WaitForNextLine(budget);
  }
  const char* line = reply.CStr();
  if (line[0] == '2' || line[0] == '3') {
    if (CurrentAction == 5) FireExpand(reply.Length() > 4 ? line + 4 : "");
    return 0;
  }
  ByteString text;
  text.Format("SMTP protocol error. %s.", line);
  return SetError(kSmtpProtocolError, text.CStr());
}

void SmtpClientEngine::NoteExtension(const char* keyword) {
  size_t n = std::strcspn(keyword, " ");
  const auto is = [&](const char* name) { return n == std::strlen(name) && CompareNoCaseN(keyword, name, static_cast<int>(n)) == 0; };
  if (is("SMTPUTF8")) extensions_ |= kExtensionSmtpUtf8;
  if (is("8BITMIME")) extensions_ |= kExtension8BitMime;
}

int SmtpClientEngine::SendHello() {
  // The extensions are those of the last EHLO answer; HELO offers none.
  extensions_ = 0;
  if (AllowExtensions) {
    // HELO follows a refused EHLO only: after a timeout or a lost
    // connection it would fail again and hide why.
    readingExtensions_ = true;
    int rc = SendSmtpCommand("EHLO", Hello.CStr(), false);
    readingExtensions_ = false;
    if (rc != kSmtpProtocolError || !IsConnected()) return rc;
    extensions_ = 0;
  }
  return SendSmtpCommand("HELO", Hello.CStr(), false);
}

int SmtpClientEngine::ConnectAndGreet() {
  if (Hello.Length() == 0) {
    char host[100] = {};
    if (gethostname(host, sizeof host - 1) == 0) Hello.Assign(host);
  }
  int mode = GetSslStartMode();
  bool explicitTls = mode == kSslStartExplicit || (mode == kSslStartAutomatic && (RemotePort == 25 || RemotePort == 587));
  if (int rc = SetTlsActive(mode == kSslStartImplicit || (mode == kSslStartAutomatic && !explicitTls))) return rc;
  // The greeting can come with the last flight of an implicit TLS handshake
  // and so be delivered inside the connect, which then ends the wait for it.
  awaitingReply = true;
  int rc = ProtocolClient::Connect();
  if (rc == 0) rc = SendSmtpCommand(nullptr, nullptr, false);
  if (rc == 0) rc = SendHello();
  if (rc == 0 && explicitTls) {
    rc = SendSmtpCommand("STARTTLS", nullptr, false);
    if (rc == 0) rc = ConnectAndWait();
    if (rc == 0) rc = SendHello();
  }
  return rc;
}

int SmtpClientEngine::Authenticate() {
  const bool haveCredentials = User.Length() > 0 && Password.Length() > 0;
  int mechanism = AuthMechanism;
  if (mechanism == 3 || mechanism == 5) return 0;
  // Without a user or a password only the mechanisms that can do without
  // one of them run; the others send no AUTH (a server that needs none).
  if (!haveCredentials && mechanism != 2 && mechanism != 4 && mechanism != 7) return 0;
  ByteString message;
  switch (mechanism) {
    case 0: {
      int rc = SendSmtpCommand("AUTH LOGIN", nullptr, false);
      if (rc == 0) rc = message.AppendBase64(User.Data(), User.Length(), 0, 0, 0);
      if (rc == 0) rc = SendSmtpCommand(message.CStr(), nullptr, true);
      message.Clear();
      if (rc == 0) rc = message.AppendBase64(Password.Data(), Password.Length(), 0, 0, 0);
      if (rc == 0) rc = SendSmtpCommand(message.CStr(), nullptr, true);
      return rc;
    }
    case 1: {
      int rc = SendSmtpCommand("AUTH CRAM-MD5", nullptr, false);
      if (rc) return rc;
      const char* space = std::strchr(reply.CStr(), ' ');
      SaslCramMd5 response;
      rc = response.Respond(space != nullptr ? space + 1 : "", User.CStr(), Password.CStr());
      return rc ? rc : SendSmtpCommand(response.CStr(), nullptr, true);
    }
    case 2: {
      // The negotiate message goes with the command, the answer to the
      // server's challenge as a line of its own; both are masked.
      int rc = SetNtlmCredentials("NTLM", User.CStr(), Password.CStr());
      if (rc == 0) rc = BuildNtlmToken(message, "NTLM", GetRemoteHost(), "");
      ByteString argument;
      if (rc == 0) rc = argument.Format("NTLM %s", message.CStr());
      if (rc == 0) rc = SendSmtpCommand("AUTH", argument.CStr(), false);
      if (rc) return rc;
      const char* space = std::strchr(reply.CStr(), ' ');
      if (space == nullptr || space[1] == '\0') {
        ByteString text;
        text.Format("SMTP protocol error. %s.", reply.CStr());
        return SetError(kSmtpProtocolError, text.CStr());
      }
      rc = BuildNtlmToken(message, "NTLM", GetRemoteHost(), space + 1);
      return rc ? rc : SendSmtpCommand(message.CStr(), nullptr, true);
    }
    case 4: {
      int rc = SaslAuthenticator::BuildPlain(User.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), message);
      ByteString argument;
      if (rc == 0) rc = argument.Format("PLAIN %s", message.CStr());
      return rc ? rc : SendSmtpCommand("AUTH", argument.CStr(), false);
    }
    case 7: {
      int rc = SaslAuthenticator::BuildXoauth2(User.CStr(), AuthorizationIdentity.CStr(), message);
      if (rc) return rc;
      ByteString argument;
      rc = argument.Format("XOAUTH2 %s", message.CStr());
      if (rc == 0) rc = SendSmtpCommand("AUTH", argument.CStr(), false);
      if (rc || std::strncmp(reply.CStr(), "334 ", 4) != 0) return rc;
      ByteString challenge;
      challenge.Assign(reply.CStr() + 4);
      challenge.DecodeBase64(0, 0, 1);
      challenge.TrimWhitespace();
      // The server waits for an empty line before it fails the exchange.
      FirePITrail(kTrailSent, "");
      ProtocolClient::SendCommand("\r\n", 2, true);
      ByteString text;
      text.Format("SMTP protocol error. Invalid SASL XOAUTH2 credentials. %s.", challenge.CStr());
      return SetError(kSmtpProtocolError, text.CStr());
    }
    default:
      return SetError(kFailed, "This authentication mechanism is not available.");
  }
}

int SmtpClientEngine::SendRecipients() {
  for (int i = 0; i < Recipients.AddressCount(); ++i) {
    if (*Recipients.Address(i) == '\0') continue;
    if (int rc = FormatRecipientCommand(i)) return rc;
    ByteString line;
    if (int rc = line.CopyFrom(CommandLine)) return rc;
    int rc = SendSmtpCommand(line.CStr(), nullptr, false);
    if (rc == 0) continue;
    if (rc != kSmtpProtocolError) return rc;
    int type = Recipients.Type(i);
    bool stop = type == 0 ? StopOnToErrors : type == 1 ? StopOnCcErrors : type == 2 ? StopOnBCCErrors : true;
    if (stop) return rc;
    FireError(rc, lastErrorText.CStr());
  }
  return 0;
}

bool SmtpClientEngine::HasEightBitAddress() const {
  if (HasHighByte(CommandLine.Data(), CommandLine.Length())) return true;
  for (int i = 0; i < Recipients.AddressCount(); ++i) {
    const char* address = Recipients.Address(i);
    if (HasHighByte(address, static_cast<int>(std::strlen(address)))) return true;
  }
  return false;
}

int SmtpClientEngine::AddMailParameters(const CharsetString& body) {
  // A queued transaction goes to a server not known yet; a verbatim
  // reverse path carries what the caller wrote.
  if (queueOut_ != nullptr || From.CStr()[From.CStr()[0] == '<' ? 1 : 0] == '\x07') return 0;
  if (HasEightBitAddress()) {
    if ((extensions_ & kExtensionSmtpUtf8) == 0) return SetError(kNoSmtpUtf8, kNoSmtpUtf8Text);
    if (int rc = CommandLine.AppendText(" SMTPUTF8")) return rc;
  }
  if ((extensions_ & kExtension8BitMime) == 0) return 0;
  const auto eightBit = [](const ByteString& text) { return HasHighByte(text.Data(), text.Length()); };
  if (eightBit(MessageHeadersString) || eightBit(MessagePreamble) || eightBit(body)) {
    return CommandLine.AppendText(" BODY=8BITMIME");
  }
  return 0;
}

int SmtpClientEngine::SendMessage(const char* verb) {
  ClearLastError();
  if (int rc = CheckMessageReady()) return rc;
  if (queueOut_ == nullptr) {
    if (int rc = SendReset()) return rc;
  }
  // The header block first: whether the message needs 8-bit transport is
  // said on the MAIL line.
  int rc = BuildHeaders(true);
  if (MessageDate.CStr()[0] == '*') MessageDate.Assign("*");
  if (rc) return rc;
  // The body always goes out stuffed: text stored without stuffing (the
  // Message property, or AddExtraDot off) is stuffed here.
  CharsetString body;
  const CharsetString* text = &MessageText;
  if (!BodyStuffed && MessageText.Length() > 0) {
    body.BeginDotStuffing();
    if (int rc2 = body.AppendDotStuffed(MessageText.Data(), MessageText.Length())) return rc2;
    text = &body;
  }
  if (int rc2 = FormatMailCommand(verb)) return rc2;
  if (int rc2 = AddMailParameters(*text)) return rc2;
  ByteString mail;
  if (int rc2 = mail.CopyFrom(CommandLine)) return rc2;
  if (int rc2 = SendSmtpCommand(mail.CStr(), nullptr, false)) return rc2;
  if (int rc2 = SendRecipients()) return rc2;
  if (int rc2 = SendSmtpCommand("DATA", nullptr, false)) return rc2;
  // The body's total for the percentages: the text and the data-source
  // file (0 when it cannot be opened).
  MessageSize = 0;
  const bool fileFollows = MessageSource.fileName.Length() > 0;
  if (MessageSource.kind == 0 && fileFollows) {
    FileHandle file;
    if (file.OpenForRead(MessageSource.fileName.CStr(), 0) == 0) {
      MessageSize = file.Size() > 0 ? file.Size() : 0;
    }
  }
  bodyTextSent_ = 0;
  bodyTotal_ = text->Length() + MessageSize;
  if (bodyTotal_ < 1) bodyTotal_ = 1;
  // The data goes out in as few writes as it can: the headers with the
  // first blocks of the body and the end of the message with its last, so
  // that no small write waits for the server's delayed acknowledgement.
  // Transfer events follow the write that carried their block; when a file
  // follows, what is left of the text goes with the file's first piece,
  // its events before that write.
  const char* const ending = queueOut_ != nullptr && !queueCommands_ ? "\r\n" : "\r\n.\r\n";
  ByteString pending;
  rc = pending.CopyFrom(MessageHeadersString);
  SendingData = 1;
  const bool haveText = text->Length() > 0 || MessagePreamble.Length() > 0;
  if (haveText) FireStartTransfer(0);
  if (rc == 0) rc = pending.AppendString(MessagePreamble);
  int reported = 0;
  for (int at = 0; rc == 0 && at < text->Length(); at += kBodyBlock) {
    const int n = text->Length() - at < kBodyBlock ? text->Length() - at : kBodyBlock;
    rc = pending.AppendBytes(text->Data() + at, n);
    const bool last = at + n == text->Length();
    if (rc != 0 || (!last && pending.Length() < kWriteBlock)) continue;
    // With a file to follow, the last of the text waits for its first piece.
    if (!(last && fileFollows)) {
      if (last) rc = pending.AppendText(ending);
      if (rc == 0) rc = Emit(pending.Data(), pending.Length());
      pending.Clear();
    }
    while (rc == 0 && reported < at + n) {
      const int m = text->Length() - reported < kBodyBlock ? text->Length() - reported : kBodyBlock;
      bodyTextSent_ = reported + m;
      FireTransfer(0, bodyTextSent_, static_cast<int>(bodyTextSent_ * 100 / bodyTotal_), text->Data() + reported, m);
      reported += m;
      // An Interrupt from the handler: the next send would clear the request.
      if (interruptRequest) rc = kInterrupted;
    }
  }
  if (haveText) FireEndTransfer(0);
  // Without text the headers and the ending are still to go; with a file,
  // what is pending goes with its first piece.
  if (rc == 0 && !fileFollows && text->Length() == 0) rc = pending.AppendText(ending);
  if (rc == 0 && !fileFollows && pending.Length() > 0) rc = Emit(pending.Data(), pending.Length());
  if (rc == 0 && fileFollows) {
    FireStartTransfer(0);
    rc = SendSourceDotStuffed(MessageSource, queueOut_, &pending, ending);
    FireEndTransfer(0);
  }
  SendingData = 0;
  if (rc != 0 || queueOut_ != nullptr) return rc;
  FirePITrail(kTrailSent, ".");
  awaitingReply = true;
  return SendSmtpCommand(nullptr, nullptr, false);
}

int SmtpClientEngine::SendReset() {
  if (!SendRSET) return 0;
  return SendSmtpCommand("RSET", nullptr, false);
}

int SmtpClientEngine::Emit(const char* data, int length) {
  if (queueOut_ == nullptr) return Send(data, length, false, 0);
  return queueOut_->WriteAll(data, length);
}

int SmtpClientEngine::Quit() {
  CurrentAction = 2;
  int result = 0;
  if (IsConnected()) {
    int rc = SendSmtpCommand("QUIT", nullptr, false);
    if (rc != 0 && rc != kInterrupted) {
      FirePITrail(kTrailNote, "Forcing disconnection from mail server.");
      result = rc;
    }
  }
  int rc = ProtocolClient::Disconnect();
  return result ? result : rc;
}

int SmtpClientEngine::PerformAction(int action) {
  ClearLastError();
  if (action != 0 && CurrentAction != 0) return SetError(kBusy, "Busy performing current action.");
  StartDeadline();
  interruptRequest = false;
  int rc = 0;
  switch (action) {
    case 0:
      CurrentAction = 0;
      interruptRequest = true;
      return 0;
    case 1:
      rc = OpenSession();
      break;
    case 2:
      rc = Quit();
      break;
    case 3:
    case 7:
    case 8:
    case 9: {
      static const char* const kVerbs[] = {"MAIL", "SAML", "SOML", "SEND"};
      const bool wasConnected = IsConnected();
      rc = wasConnected ? 0 : OpenSession();
      if (rc == 0) {
        CurrentAction = static_cast<uint8_t>(action);
        rc = SendMessage(kVerbs[action == 3 ? 0 : action - 6]);
        if (rc == 0 && !wasConnected) rc = Quit();
      }
      break;
    }
    case 4:
      ResetHeaders();
      break;
    case 5:
    case 6:
      rc = IsConnected() ? 0 : OpenSession();
      CurrentAction = static_cast<uint8_t>(action);
      if (rc == 0) rc = ExpandOrVerify(action);
      break;
    case 10:
      rc = IsConnected() ? 0 : OpenSession();
      CurrentAction = 10;
      if (rc == 0) rc = SendSmtpCommand(Command.CStr(), nullptr, false);
      break;
    default:
      break;
  }
  CurrentAction = 0;
  if (rc == kInterrupted) SetLastErrorText("Interrupted.");
  return rc;
}

int SmtpClientEngine::ExpandOrVerify(int action) {
  ByteString to;
  int rc = Recipients.GetEncodedAddress(0, to);
  if (rc == 0) rc = SendSmtpCommand(action == 5 ? "EXPN" : "VRFY", to.CStr(), false);
  if (rc || action != 6) return rc;
  // The reply text after its code, as the server wrote the mailbox.
  ByteString answer;
  if (int rc2 = answer.Assign(reply.Length() > 4 ? reply.CStr() + 4 : "")) return rc2;
  return Recipients.SplitAddress(answer.MutableData(), 0);
}

int SmtpClientEngine::ReplaceToAndRun(const char* address, int action) {
  if (int rc = Recipients.AddAddresses(address != nullptr ? address : "", 0)) return rc;
  return PerformAction(action);
}

int SmtpClientEngine::OnUploadProgress(int64_t bytes, int32_t code) {
  if (code == 0 && SendingData && bytes > 0) {
    const int64_t sent = bodyTextSent_ + bytes;
    FireTransfer(0, sent, static_cast<int>(sent * 100 / bodyTotal_), nullptr, 0);
    if (interruptRequest) return kInterrupted;
  }
  return code;
}

int SmtpClientEngine::OpenSession() {
  CurrentAction = 1;
  if (IsConnected()) return 0;
  FirePITrail(kTrailNote, "Connecting to mail server.");
  int rc = ConnectAndGreet();
  if (rc) {
    if (socketHandle >= 0) ProtocolClient::Disconnect();
    return rc;
  }
  rc = Authenticate();
  if (rc) ProtocolClient::Disconnect();
  return rc;
}

}  // namespace velquor
