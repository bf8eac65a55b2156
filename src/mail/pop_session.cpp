// The POP3 session: the action dispatcher, connecting with the greeting and
// STLS, the logins, the mailbox queries, LIST and UIDL, and the header fields
// of a retrieved message.
#include <cstring>
#include <strings.h>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"
#include "mail/pop_client_engine.h"
#include "net/auth/quoted_value.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {

namespace {

constexpr int kPopProtocolError = PopClientEngine::kProtocolError;
constexpr int kConnectionNotice = 172;
constexpr int kBusy = 174;
constexpr int kNoApopTimestamp = 175;
// A XOAUTH2 line this long goes after the command as a line of its own.
constexpr int kXoauth2LineLimit = 242;
// CurrentAction while a query's command runs (the actions are 1 to 8).
constexpr uint8_t kQueryAction = 9;

}  // namespace

int PopClientEngine::Reset() {
  // The result is a success flag, not an error code: a failed SetEol in the base makes it 0, and
  // the rest is still reset.
  int ok = PopMessageReceiver::Reset();
  CurrentAction = 0;
  StatKnown = 0;
  LastListedNumber = 0;
  MessageCount = 0;
  MessageNumber = 0;
  ListedSize = 0;
  TotalSize = 0;
  TransferTotal = 0;
  MaxLines = 0;
  RemotePort = kDefaultPort;
  ClearMessageInfo();
  AuthMechanism = 0;
  Recipients.Clear();
  AutoDecodeSubject = true;
  GetMessageSize = 0;
  outputStream = nullptr;
  interrupted = false;
  return ok;
}

void PopClientEngine::ApplyComponentDefaults() {
  Reset();
  AuthMechanism = 0;
  tunnel.FirewallPort = 0;
  tunnel.ClearFirewall();
  tunnel.SetFirewallHost("");
  tunnel.SetFirewallPassword("");
  tunnel.SetFirewallUser("");
  IncludeHeaders = false;
  outputStream = nullptr;
  LocalFile.SetFileName("");
  SetRemoteHost("");
  MaxLines = 0;
  // This would be refused with kBusy while an action is marked as running; Reset above has just
  // set CurrentAction to 0.
  SetMessageNumber(1);
  Password.Clear();
  ResetClientCertificates();
  SetSslProvider(kSslProviderAutomatic);
  SetSslStartMode(kSslStartNone);
  // The same default is passed in the unit the timeout is kept in, seconds or milliseconds.
  SetTimeout(TimeoutInMilliseconds ? kDefaultTimeoutSeconds * 1000 : kDefaultTimeoutSeconds, true);
  User.Clear();
}

void PopClientEngine::ClearMessageInfo() {
  MessageHeaders.Clear();
  MessageCc.Clear();
  MessageFrom.Clear();
  MessageDate.Clear();
  MessageReplyTo.Clear();
  MessageTo.Clear();
  MessageSubject.Clear();
}

int PopClientEngine::SetMessageNumber(int32_t n) {
  // From an event of an action: the message it reads stays.
  if (CurrentAction != 0) return SetError(kBusy, kBusyText);
  // What was read for the previous number is dropped, so no old text or header is taken for the
  // new message's.
  MessageText.Clear();
  ClearMessageInfo();
  Recipients.Resize(0);
  MessageNumber = n;
  return 0;
}

int PopClientEngine::BuildHeadersString() {
  HeadersString.Clear();
  for (int i = 0; i < MessageHeaders.HeaderCount(); ++i) {
    const char* name = MessageHeaders.HeaderName(i);
    // Entries without a name cannot be written as "name: value" and are left out.
    if (*name == '\0') continue;
    if (int rc = HeadersString.AppendFormat("%s: %s\r\n", name, MessageHeaders.HeaderValue(i))) return rc;
  }
  return 0;
}

// Code 0 gives only a trail note; any other code becomes an error event with kConnectionNotice,
// and a null text shows as empty.
int PopClientEngine::FireConnected(int code, const char* text) {
  if (code == 0) return FirePITrail(kTrailNote, "Connected.");
  ByteString message;
  message.Format("Failed to connect: %s", text != nullptr ? text : "");
  return FireError(kConnectionNotice, message.CStr());
}

int PopClientEngine::FireDisconnected(int code, const char* text) {
  if (code == 0) return FirePITrail(kTrailNote, "Disconnected.");
  ByteString message;
  message.Format("Disconnected: %s", text != nullptr ? text : "");
  return FireError(kConnectionNotice, message.CStr());
}

// Each setting is read when isQuery is set and written otherwise. Names not matched here go on to
// the base class, so a setting added here hides one of the same name there.
int PopClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("MaxLineLength")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(GetMaxLineLength()));
    return SetMaxLineLength(static_cast<uint32_t>(setting->GetIntValue()));
  }
  if (setting->NameIs("AutoDecodeSubject")) {
    if (query) return ReturnConfigValue(result, AutoDecodeSubject ? "True" : "False");
    AutoDecodeSubject = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("AuthorizationIdentity")) {
    if (query) return ReturnConfigValue(result, AuthorizationIdentity.CStr());
    return AuthorizationIdentity.Assign(setting->value.CStr());
  }
  if (setting->NameIs("GetMessageSize")) {
    if (query) return ReturnConfigValue(result, GetMessageSize);
    GetMessageSize = setting->GetBoolValue();
    return 0;
  }
  if (setting->NameIs("AllowTerminationOctetInBody")) {
    if (query) return ReturnConfigValue(result, AllowTerminationOctetInBody);
    AllowTerminationOctetInBody = setting->GetBoolValue();
    return 0;
  }
  return PopMessageReceiver::Config(setting, result);
}

// Sends one command and judges its one-line answer, which stays in reply for the caller. A null
// command stands for the greeting. The result is 0 for an answer that starts with '+', which
// includes the "+ " challenges the logins depend on.
int PopClientEngine::SendPopCommand(const char* command, const char* argument, bool masked) {
  // Refused before the trail shows a command that never goes out.
  if (int rc = RefuseLineBreaks(command, argument)) return rc;
  if (command != nullptr && *command != '\0') {
    ByteString shown;
    // A masked command without an argument is itself the secret, as with the SASL responses, so
    // all of it is hidden. With an argument only that is hidden, and the trail still shows PASS.
    int rc = shown.Assign(masked && (argument == nullptr || *argument == '\0') ? kMaskedSecret : command);
    if (rc == 0 && argument != nullptr && *argument != '\0') rc = shown.AppendFormat(" %s", masked ? kMaskedSecret : argument);
    if (rc) return rc;
    FirePITrail(kTrailSent, shown.CStr());
  }
  // The greeting (no command) may have come inside the connect: it is the
  // answer already. An empty command sends nothing and reads the next line.
  int rc = 0;
  if (command != nullptr || awaitingReply) {
    rc = SendVerb(command != nullptr ? command : "", argument, "\r\n", TrailArgument::kOmitted);
  }
  awaitingReply = false;
  if (rc) {
    // Quit reads this flag and then closes without QUIT, because the answer to the broken-off
    // command might still arrive and be taken for QUIT's.
    if (rc == kInterrupted) interrupted = true;
    return rc;
  }
  // Data behind this line is not accepted for now. ReceiveMessage switches it on again once it is
  // ready to read the lines as a message.
  SetAcceptData(false);
  FirePITrail(kTrailReceived, reply.CStr());
  if (reply.CStr()[0] == '+') return 0;
  // Neither "+OK" nor "-ERR": no answer, and the real one may follow.
  if (reply.CStr()[0] != '-') return RefuseReply(kPopProtocolError, reply.CStr());
  return SetError(kPopProtocolError, reply.CStr());
}

int PopClientEngine::NumberOutOfRange() {
  ByteString text;
  text.Format("POP protocol error. A number in the reply is out of range: %s", reply.CStr());
  return SetError(kPopProtocolError, text.CStr());
}

// The result keeps its angle brackets: "+OK ready <12.34>" gives "<12.34>". A greeting without one
// is no error here; out stays empty, and only the APOP login fails on that.
int PopClientEngine::ExtractApopTimestamp(const char* greeting, ByteString& out) {
  out.Clear();
  const char* open = std::strchr(greeting, '<');
  const char* close = open != nullptr ? std::strchr(open, '>') : nullptr;
  if (close == nullptr) return 0;
  return out.Assign(open, static_cast<int>(close - open + 1));
}

int PopClientEngine::ApopDigest(const char* timestamp, const char* password, ByteString& out) {
  WipingStringBuffer text;
  // The digest covers the timestamp, brackets included, directly followed by the password with
  // nothing between them.
  if (text.AppendText(timestamp) != 0 || text.AppendText(password) != 0) return kOutOfMemory;
  out.Clear();
  return AppendMd5Hex(out, text.Data(), text.Length());
}

int PopClientEngine::OpenSession() {
  ApopTimestamp.Clear();
  int mode = GetSslStartMode();
  // Automatic mode goes by the port: 110 starts in plain text and switches with STLS, while
  // another port, such as 995, starts TLS at once.
  if (mode == kSslStartAutomatic) mode = RemotePort == 110 ? kSslStartExplicit : kSslStartImplicit;
  if (mode == kSslStartImplicit) {
    if (int rc = SetTlsActive(true)) return rc;
  } else if (mode == kSslStartExplicit || mode == kSslStartNone) {
    if (int rc = SetTlsActive(false)) return rc;
  }
  // Set before connecting, because the greeting can arrive during Connect. SendPopCommand then
  // sees whether it still has to wait for it.
  awaitingReply = true;
  int rc = ProtocolClient::Connect();
  if (rc == 0) rc = SendPopCommand(nullptr, nullptr);
  // The timestamp must be taken now, as the answer to STLS replaces the greeting in reply.
  if (rc == 0) rc = ExtractApopTimestamp(reply.CStr(), ApopTimestamp);
  if (rc == 0 && mode == kSslStartExplicit) {
    rc = SendPopCommand("STLS", nullptr);
    // TLS starts only after the server accepted STLS. A refusal fails the whole session instead of
    // going on in plain text.
    if (rc == 0) rc = ConnectAndWait();
  }
  return rc;
}

int PopClientEngine::Login() {
  ByteString message;
  switch (AuthMechanism) {
    // An unaccepted USER ends the login before the password is sent.
    case 0: {
      int rc = SendPopCommand("USER", User.CStr());
      return rc ? rc : SendPopCommand("PASS", Password.CStr(), true);
    }
    case 1: {
      int rc = SendPopCommand("AUTH CRAM-MD5", nullptr);
      if (rc) return rc;
      // The challenge is what follows the first space: "+ abcd" gives "abcd".
      const char* space = std::strchr(reply.CStr(), ' ');
      SaslCramMd5 response;
      rc = response.Respond(space != nullptr ? space + 1 : "", User.CStr(), Password.CStr());
      return rc ? rc : SendPopCommand(response.CStr(), nullptr, true);
    }
    case 2: {
      int rc = SetNtlmCredentials("NTLM", User.CStr(), Password.CStr());
      if (rc == 0) rc = SendPopCommand("AUTH NTLM", nullptr);
      // The first token is built without a challenge. The server's answer to it holds the
      // challenge from which the second token is built.
      if (rc == 0) rc = BuildNtlmToken(message, "NTLM", GetRemoteHost(), "");
      if (rc == 0) rc = SendPopCommand(message.CStr(), nullptr, true);
      if (rc) return rc;
      const char* space = std::strchr(reply.CStr(), ' ');
      rc = BuildNtlmToken(message, "NTLM", GetRemoteHost(), space != nullptr ? space + 1 : "");
      return rc ? rc : SendPopCommand(message.CStr(), nullptr, true);
    }
    case 3: {
      // Fails before anything is sent, so the connection can still be used for a login with
      // another mechanism.
      if (ApopTimestamp.IsEmpty()) return SetError(kNoApopTimestamp, "APOP timestamp not found.");
      ByteString digest;
      if (int rc = ApopDigest(ApopTimestamp.CStr(), Password.CStr(), digest)) return rc;
      ByteString argument;
      // The argument is the user name, a space and the digest; the password itself does not go
      // over the connection.
      if (int rc = argument.Format("%s %s", User.CStr(), digest.CStr())) return rc;
      return SendPopCommand("APOP", argument.CStr());
    }
    case 4: {
      int rc = SendPopCommand("AUTH PLAIN", nullptr);
      if (rc == 0) rc = SaslAuthenticator::BuildPlain(User.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), message);
      return rc ? rc : SendPopCommand(message.CStr(), nullptr, true);
    }
    case 5: {
      SaslAuthenticator sasl;
      ByteString uri;
      int rc = uri.Format("pop/%s", GetRemoteHost());
      if (rc == 0) rc = sasl.SetDigestUri(uri.CStr());
      if (rc == 0) rc = SendPopCommand("AUTH DIGEST-MD5", nullptr);
      // Two bytes, the "+ ", are skipped; a shorter reply is parsed as an empty challenge.
      if (rc == 0) rc = sasl.ParseDigestChallenge(reply.Length() >= 3 ? reply.CStr() + 2 : "");
      if (rc == 0) rc = sasl.BuildDigestResponse(User.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), message);
      if (rc == 0) rc = SendPopCommand(message.CStr(), nullptr, true);
      if (rc) return rc;
      // The server proves it knows the password (rspauth) before the
      // client's empty response finishes the exchange.
      if (sasl.ParseDigestChallenge(reply.Length() >= 3 ? reply.CStr() + 2 : "") != 0 || sasl.ResponseAuth.IsEmpty()) {
        // The reply is copied first, since the answer to the empty line overwrites it and the
        // error should show the server's earlier text.
        ByteString refusal;
        refusal.CopyFrom(reply);
        SendEmptyLine();
        return SetError(kPopProtocolError, refusal.CStr());
      }
      return SendEmptyLine();
    }
    case 6:
      return SetError(306, "This functionality is not available in the Unix edition.");
    case 7: {
      // The second value comes from AuthorizationIdentity here, and Password is not used by this
      // mechanism.
      if (int rc = SaslAuthenticator::BuildXoauth2(User.CStr(), AuthorizationIdentity.CStr(), message)) return rc;
      int rc = 0;
      // A message of 241 characters still goes on the command line; one of 242 waits for the
      // server's continuation and follows alone.
      if (message.Length() >= kXoauth2LineLimit) {
        rc = SendPopCommand("AUTH XOAUTH2", nullptr);
        if (rc == 0) rc = SendPopCommand(message.CStr(), nullptr, true);
      } else {
        rc = SendPopCommand("AUTH XOAUTH2", message.CStr(), true);
      }
      if (rc) return rc;
      // "+OK" is the login; a "+ " continuation carries the server's error,
      // answered with an empty line, after which the server refuses.
      if (std::strncmp(reply.CStr(), "+OK", 3) == 0) return 0;
      ByteString refusal;
      refusal.CopyFrom(reply);
      rc = SendEmptyLine();
      // The refusal that normally follows has already set its own error text. If the empty line
      // ends in something else, even in success, the login still fails, with the text kept from
      // the continuation.
      if (rc != kPopProtocolError) return SetError(kPopProtocolError, refusal.CStr());
      return rc;
    }
    default:
      return 0;
  }
}

int PopClientEngine::SendEmptyLine() {
  FirePITrail(kTrailSent, "");
  // Goes to ProtocolClient directly, because an empty command given to SendPopCommand sends
  // nothing and only reads.
  int rc = ProtocolClient::SendCommand("\r\n", 2, true);
  awaitingReply = false;
  if (rc) return rc;
  SetAcceptData(false);
  FirePITrail(kTrailReceived, reply.CStr());
  return reply.CStr()[0] == '+' ? 0 : SetError(kPopProtocolError, reply.CStr());
}

int PopClientEngine::Quit() {
  // The flag is taken and cleared at once, so it affects only this call and not a later session.
  const bool wasInterrupted = interrupted;
  interrupted = false;
  if (wasInterrupted) {
    FirePITrail(kTrailNote, "Forcing disconnection from mail server.");
    CloseWithoutQuit();
    return 0;
  }
  if (!IsConnected()) return 0;
  int rc = SendPopCommand("QUIT", nullptr);
  // A QUIT that timed out has set the flag again, but the connection is closed below in either
  // case. The caller still gets the result of QUIT.
  interrupted = false;
  if (rc) FirePITrail(kTrailNote, "Forcing disconnection from mail server.");
  CloseWithoutQuit();
  return rc;
}

void PopClientEngine::CloseWithoutQuit() {
  ByteString kept;
  // The text of the error that led to the closing is put back after Disconnect, so the caller can
  // still read it.
  kept.CopyFrom(lastErrorText);
  ProtocolClient::Disconnect();
  if (!kept.IsEmpty()) SetLastErrorText(kept.CStr());
}

// Sends TOP if MaxLines is positive and RETR otherwise, then lets ReceiveMessage read the lines.
// MessageHeaders and MessageText start empty, and the fields are taken from the headers only after
// the whole message arrived.
int PopClientEngine::RetrieveMessage() {
  MessageHeaders.Clear();
  MessageText.Clear();
  Recipients.Resize(0);
  AccumulateText = true;
  ByteString argument;
  int rc = 0;
  if (MaxLines > 0) {
    rc = argument.Format("%d %d", MessageNumber, MaxLines);
    if (rc == 0) rc = SendPopCommand("TOP", argument.CStr());
  } else {
    // The file is opened before RETR is sent: if that fails, no message is on its way that would
    // have to be read.
    rc = OpenLocalFile();
    if (rc == 0) rc = argument.Format("%d", MessageNumber);
    if (rc == 0) rc = SendPopCommand("RETR", argument.CStr());
  }
  if (rc == 0) rc = ReceiveMessage();
  if (rc == kInterrupted) {
    interrupted = true;
    if (lastErrorText.IsEmpty()) SetLastErrorText(interruptRequest ? "Interrupted." : "Timeout.");
  }
  if (rc == 0) ExtractHeaderFields();
  return rc;
}

// With repeated headers, the single fields keep the last value while the recipients collect all of
// them. Two To headers "a" and "b" give MessageTo "b" and the list "a, b".
void PopClientEngine::ExtractHeaderFields() {
  ByteString to, cc;
  for (int i = 0; i < MessageHeaders.HeaderCount(); ++i) {
    const char* name = MessageHeaders.HeaderName(i);
    const char* value = MessageHeaders.HeaderValue(i);
    ByteString* field = nullptr;
    if (strcasecmp(name, "CC") == 0) {
      if (!cc.IsEmpty()) cc.AppendText(", ");
      cc.AppendText(value);
      field = &MessageCc;
    } else if (strcasecmp(name, "FROM") == 0) {
      field = &MessageFrom;
    } else if (strcasecmp(name, "DATE") == 0) {
      MessageDate.Assign(value);
      // The date skips the decoding of encoded words below.
      continue;
    } else if (strcasecmp(name, "REPLY-TO") == 0) {
      field = &MessageReplyTo;
    } else if (strcasecmp(name, "TO") == 0) {
      if (!to.IsEmpty()) to.AppendText(", ");
      to.AppendText(value);
      field = &MessageTo;
    } else if (strcasecmp(name, "SUBJECT") == 0) {
      field = &MessageSubject;
    }
    if (field == nullptr) continue;
    field->Assign(value);
    // Only the field is decoded; the joined address lists were built from the values as
    // MessageHeaders holds them.
    if (AutoDecodeSubject) CharsetConverter::DecodeEncodedWords(*field, GetCodePage());
  }
  // Every To and Cc header adds its addresses.
  if (!to.IsEmpty()) Recipients.AddAddresses(to.CStr(), 0);
  if (!cc.IsEmpty()) Recipients.AddAddresses(cc.CStr(), 1);
}

// Reads the status reply, then one line after another until one starts with a dot. "3 1200" fires
// number 3 with size 1200; with uids set, "3 abc" fires number 3 with "abc" and size 0.
int PopClientEngine::ListMessages(const char* command, bool uids) {
  int rc = SendPopCommand(command, nullptr);
  // A listing that never ends stops at Timeout or at its count of entries.
  ReplyBudget budget = ListingBudget(clockMs());
  while (rc == 0) {
    rc = WaitForNextLine(budget);
    awaitingReply = false;
    if (rc) break;
    SetAcceptData(false);
    const char* line = reply.CStr();
    if (line[0] == '.') break;
    const char* rest = "";
    const int32_t number = PopReplyParser::ParseListingLine(line, rest);
    const char* sizeText = rest;
    uint64_t size = 0;
    // The event takes a 32-bit size, so a larger one ends the listing with an error instead of
    // being cut down. In a UIDL listing the rest is text and is not read as a number.
    if (number < 0 || (!uids && !ReadDecimalAtMost(sizeText, INT32_MAX, size))) {
      rc = NumberOutOfRange();
      break;
    }
    FireMessageList(number, uids ? rest : "", static_cast<int32_t>(size));
  }
  if (rc == kInterrupted) interrupted = true;
  return rc;
}

bool PopClientEngine::RefusesQueryDuringAction(int& rc) {
  if (CurrentAction == 0) return false;
  rc = SetError(kBusy, kBusyText);
  return true;
}

int PopClientEngine::SendQueryCommand(const char* command, const char* argument) {
  // Events fired while the command runs can call back into this object. The mark makes their
  // actions, queries and SetMessageNumber fail with kBusy, so they cannot disturb the reply.
  CurrentAction = kQueryAction;
  const int rc = SendPopCommand(command, argument);
  // Going back to 0 is right because the queries call RefusesQueryDuringAction first, so no action
  // is running at this point.
  CurrentAction = 0;
  return rc;
}

int32_t PopClientEngine::QueryMessageCount(int& rc) {
  rc = 0;
  // A known count is answered even during an action; only a call that would have to send STAT is
  // refused.
  if (!StatKnown && IsConnected() && RefusesQueryDuringAction(rc)) return MessageCount;
  StartDeadline();
  if (!StatKnown && IsConnected()) {
    rc = SendQueryCommand("STAT", nullptr);
    if (rc) return MessageCount;
    if (!PopReplyParser::ParseStat(reply.CStr(), MessageCount, TotalSize)) {
      rc = NumberOutOfRange();
      return MessageCount;
    }
    // Set only after both numbers were read, so after a failure the next call asks the server
    // again.
    StatKnown = 1;
  }
  return MessageCount;
}

int64_t PopClientEngine::QueryTotalSize(int& rc) {
  // One STAT answer fills both values, so asking for the count and then for the size sends a
  // single command.
  QueryMessageCount(rc);
  return TotalSize;
}

int64_t PopClientEngine::QueryMessageSize(int& rc) {
  rc = 0;
  // Without a connection the last known size is returned and rc stays 0.
  if (!IsConnected()) return ListedSize;
  // Zero in LastListedNumber means that no size is kept. Connecting, DELE, RSET and a free command
  // set it to zero, so the size is asked for again after them.
  if (LastListedNumber != 0 && LastListedNumber == MessageNumber) return ListedSize;
  if (RefusesQueryDuringAction(rc)) return 0;
  StartDeadline();
  ByteString argument;
  argument.Format("%d", MessageNumber);
  rc = SendQueryCommand("LIST", argument.CStr());
  if (rc) return 0;
  const int64_t size = PopReplyParser::ParseListSize(reply.CStr());
  if (size < 0) {
    rc = NumberOutOfRange();
    return 0;
  }
  LastListedNumber = MessageNumber;
  ListedSize = size;
  return ListedSize;
}

// Asks the server on each call while connected. The pointer leads into MessageUIDText, so its text
// lasts only until the next successful query replaces it.
const char* PopClientEngine::QueryMessageUid(int& rc) {
  rc = 0;
  if (!IsConnected()) return MessageUIDText.CStr();
  if (RefusesQueryDuringAction(rc)) return "";
  StartDeadline();
  ByteString argument;
  argument.Format("%d", MessageNumber);
  rc = SendQueryCommand("UIDL", argument.CStr());
  if (rc) return "";
  MessageUIDText.Assign(PopReplyParser::ParseUid(reply.CStr()));
  return MessageUIDText.CStr();
}

int PopClientEngine::Retrieve() {
  if (CurrentAction != 0) return SetError(kBusy, kBusyText);
  if (GetMessageSize) {
    int rc = 0;
    // The size has to be asked for before PerformAction, which marks an action as running and
    // would have the query refused. If it fails, the message is still retrieved, with
    // TransferTotal left as it was.
    const int64_t size = QueryMessageSize(rc);
    if (rc == 0) TransferTotal = size - 3;
  }
  const int rc = PerformAction(3);
  TransferTotal = 0;
  return rc;
}

int PopClientEngine::SendCommand(const char* text) {
  if (CurrentAction != 0) return SetError(kBusy, kBusyText);
  if (int rc = Command.Assign(text != nullptr ? text : "")) return rc;
  const int rc = PerformAction(6);
  // With an empty text the call only reads the next line of an answer. Such a line need not start
  // with '+', so kPopProtocolError is no failure in that case.
  return rc == kPopProtocolError && Command.IsEmpty() ? 0 : rc;
}

// Runs one action at a time. Action 0 is the exception: it is meant to be called from an event
// during another action, only raises interruptRequest and returns at once.
int PopClientEngine::PerformAction(int action) {
  AccumulateText = false;
  ClearLastError();
  if (action != 0 && CurrentAction != 0) return SetError(kBusy, kBusyText);
  if (action == 0) {
    if (CurrentAction != 0) interruptRequest = true;
    return 0;
  }
  StartDeadline();
  // A request left over from an earlier action must not break off this one.
  interruptRequest = false;
  CurrentAction = static_cast<uint8_t>(action);
  int rc = 0;
  switch (action) {
    case 1:
      if (!IsConnected()) {
        FirePITrail(kTrailNote, "Connecting to mail server.");
        interrupted = false;
        rc = OpenSession();
        // A session that failed halfway is closed here. A failed Login below leaves the connection
        // open, so another action 1 skips OpenSession and goes straight to the login.
        if (rc && socketHandle >= 0) CloseWithoutQuit();
      }
      // Count and sizes belong to one login, so values from an earlier one must not be given out
      // again.
      StatKnown = 0;
      LastListedNumber = 0;
      if (rc == 0) rc = Login();
      break;
    case 2:
      rc = Quit();
      break;
    case 3:
      rc = RetrieveMessage();
      break;
    case 4: {
      LastListedNumber = 0;
      ByteString argument;
      argument.Format("%d", MessageNumber);
      rc = SendPopCommand("DELE", argument.CStr());
      break;
    }
    case 5:
      LastListedNumber = 0;
      rc = SendPopCommand("RSET", nullptr);
      break;
    case 6:
      // The command is free text and may change the mailbox, so the kept size is dropped.
      LastListedNumber = 0;
      rc = SendPopCommand(Command.CStr(), nullptr);
      break;
    case 7:
      rc = ListMessages("LIST", false);
      break;
    case 8:
      rc = ListMessages("UIDL", true);
      break;
    default:
      break;
  }
  // The cleanup from here on runs after success and failure alike; an early return from the switch
  // would leave the object busy for good.
  CurrentAction = 0;
  AccumulateText = false;
  CloseLocalFile();
  // With CloseStreamAfterTransfer a stream serves one action, whichever it was, and has to be set
  // again for the next.
  if (outputStream != nullptr && CloseStreamAfterTransfer) {
    outputStream->Close();
    outputStream = nullptr;
  }
  // A more exact text set on the way is kept. Otherwise interruptRequest tells a requested stop
  // from a wait that ran out.
  if (rc == kInterrupted && lastErrorText.IsEmpty()) SetLastErrorText(interruptRequest ? "Interrupted." : "Timeout.");
  return rc;
}

}  // namespace velquor
