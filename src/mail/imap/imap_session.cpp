// The IMAP session: reset, the tagged command exchange with its quoting and
// literals, opening the connection (implicit TLS or STARTTLS), the logins,
// ID and the Gmail check, logout, capabilities, modified UTF-7 mailbox names
// and the lists the handlers fill.
#include <cstring>
#include <strings.h>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "mail/imap/imap_client_engine.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {

namespace {

// On reaching this value the counter goes back to 1, so the last tag before the wrap is x9989 and
// the number never outgrows its four digits.
constexpr int kTagWrapAt = 9990;

// How ExecuteCommand writes one argument.
enum class ArgumentStyle {
  // Written without quotes or escapes; a line break in it is refused.
  kAsGiven,
  kEscaped,       // backslash-escaped, no quotes added
  kQuoted,        // quoted string, one enclosing pair of quotes removed first
  kQuotedAsTyped  // quoted string of the text as it is (passwords)
};

// A command has at most two arguments, so at most two inline literals and three stretches of text
// around them. text[i] goes out before literal[i], and text[literals] is the piece being written.
struct WirePieces {
  // The command line up to each inline literal, and after the last.
  ByteString text[3];
  // These point into the caller's argument strings and own nothing, so the arguments must stay
  // alive until the last piece is sent.
  const char* literal[2] = {nullptr, nullptr};
  int literalLength[2] = {0, 0};
  int literals = 0;
};

}  // namespace

int ImapClientEngine::Reset() {
  int ok = ProtocolClient::Reset();
  // Here a nonzero result means success, unlike the 0 of most other methods, so a failure turns it
  // to 0.
  if (SetEol("\r\n", 2) != 0) ok = 0;
  TagCounter = 0;
  CurrentAction = 0;
  MailboxSelected = false;
  IdleConnected = false;
  Capabilities.Clear();
  SearchResponse.Clear();
  IdleTag.Clear();
  MessageInfoResponse.Clear();
  ParsingStoredResponse = false;
  User.Clear();
  Password.Clear();
  AuthorizationIdentity.Clear();
  AuthMechanism = 0;
  Mailbox.Clear();
  NewMailboxName.Clear();
  SearchCriteria.Clear();
  PartId.Clear();
  MessageSet.Clear();
  UIDMode = false;
  PeekMode = false;
  StartByte = 0;
  EndByte = 0;
  SortCriteria.Clear();
  CustomCommand.Clear();
  // This value also matters to ParseFetchResponse, which looks for BODY in it to tell the
  // requested responses from flag updates.
  FetchOption.Assign("(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)");
  StoreItemName.Clear();
  StoreItemValue.Clear();
  MessageFlags.Clear();
  MessageText.Clear();
  MessageHeaders.Clear();
  AppendToMailboxDateTime.Clear();
  Overwrite = false;
  MessageCount = 0;
  RecentMessageCount = 0;
  PartEncoding = 0;
  AutoDecodeParts = false;
  AutoDecodeText = false;
  AutoDecodeSubject = true;
  FetchAfterSearch = true;
  OneStepSortSearch = true;
  AlwaysReturnUIDs = false;
  UTF7MailboxNames = true;
  UseAttachmentNameParam = true;
  EnableIMAPIDLE = false;
  jisText = false;
  interrupted_ = false;
  RemotePort = kDefaultPort;
  // The default is the same span in either unit; TimeoutInMilliseconds decides which number
  // expresses it.
  SetTimeout(TimeoutInMilliseconds ? kDefaultTimeoutSeconds * 1000 : kDefaultTimeoutSeconds, true);
  return ok;
}

// A different set means another message, so the part encoding remembered for the old one is
// dropped. Setting the same text again keeps it. Null counts as empty.
int ImapClientEngine::SetMessageSet(const char* text) {
  if (text == nullptr) text = "";
  if (std::strcmp(text, MessageSet.CStr()) != 0) {
    MessageContentEncoding.Clear();
    PartEncoding = 0;
  }
  return MessageSet.Assign(text);
}

// With stripQuotes, a name already typed with quotes is not quoted twice: "Box" stays "Box".
// Without it the quotes are part of the text and come out as "\"Box\"".
int ImapClientEngine::AppendQuotedString(ByteString& out, const char* text, bool stripQuotes) {
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  if (stripQuotes && n >= 1 && text[0] == '"' && text[n - 1] == '"') {
    // A lone quote is both first and last character; taking two from its length would wrap around,
    // so it becomes the empty string.
    if (n == 1) {
      n = 0;
    } else {
      ++text;
      n -= 2;
    }
  }
  // Backslash and quote are escaped always; IMAP knows no other escapes.
  if (int rc = out.AppendChar('"')) return rc;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\\' || text[i] == '"') {
      if (int rc = out.AppendChar('\\')) return rc;
    }
    if (int rc = out.AppendChar(text[i])) return rc;
  }
  return out.AppendChar('"');
}

// ---- The command exchange ------------------------------------------------------------

namespace {

// Adds one argument to the wire and trail texts; a quoted one that holds a
// line break becomes an inline literal.
int AddArgument(WirePieces& wire, ByteString& trail, const char* argument, ArgumentStyle style, bool secret,
                ImapClientEngine& engine) {
  // The piece is chosen by the literals so far, so an argument that follows an inline literal
  // starts in the next piece.
  ByteString& text = wire.text[wire.literals];
  if (int rc = text.AppendChar(' ')) return rc;
  trail.AppendChar(' ');
  // An empty argument is sent as a pair of quotes, whatever its style, because otherwise the
  // server would see one argument fewer.
  if (*argument == '\0') {
    trail.AppendText("\"\"");
    return text.AppendText("\"\"");
  }
  const bool lineBreak = HasLineBreak(argument);
  // A line break would end the command early, and these two styles have no form that can carry it.
  // Only the quoted styles fall back to a literal.
  if (lineBreak && (style == ArgumentStyle::kAsGiven || style == ArgumentStyle::kEscaped)) {
    return engine.SetError(kImapProtocolError, "A command argument holds a line break.");
  }
  if (lineBreak) {
    const char* body = argument;
    size_t n = std::strlen(argument);
    // The same stripping as in AppendQuotedString, so a name loses its enclosing quotes in either
    // form, while a password keeps them.
    if (style == ArgumentStyle::kQuoted && n >= 2 && body[0] == '"' && body[n - 1] == '"') {
      ++body;
      n -= 2;
    }
    wire.literal[wire.literals] = body;
    wire.literalLength[wire.literals] = static_cast<int>(n);
    if (int rc = text.AppendFormat("{%d}", static_cast<int>(n))) return rc;
    // Raised only after the {n} has been added, since from here on new text belongs behind the
    // literal.
    ++wire.literals;
    trail.AppendText(secret ? kMaskedSecret : "{literal}");
    return 0;
  }
  ByteString formatted;
  int rc = 0;
  switch (style) {
    case ArgumentStyle::kAsGiven: rc = formatted.AppendText(argument); break;
    case ArgumentStyle::kEscaped: rc = formatted.AppendBackslashQuoted(argument); break;
    case ArgumentStyle::kQuoted: rc = ImapClientEngine::AppendQuotedString(formatted, argument, true); break;
    case ArgumentStyle::kQuotedAsTyped: rc = ImapClientEngine::AppendQuotedString(formatted, argument, false); break;
  }
  if (rc == 0) rc = text.AppendString(formatted);
  // The trail gets a mask in place of the secret, while the wire text has the real value.
  trail.AppendText(secret ? kMaskedSecret : formatted.CStr());
  return rc;
}

// Modes of -2 and below quote both arguments, and 2 and above escape both. Mode 0 leaves both as
// given. Modes -1 and 1 treat only the first, quoting or escaping it, and pass the second
// unchanged.
ArgumentStyle StyleOf(int quoteMode, bool first) {
  if (quoteMode <= -2) return ArgumentStyle::kQuoted;
  if (quoteMode == -1) return first ? ArgumentStyle::kQuoted : ArgumentStyle::kAsGiven;
  if (quoteMode == 0) return ArgumentStyle::kAsGiven;
  if (quoteMode == 1) return first ? ArgumentStyle::kEscaped : ArgumentStyle::kAsGiven;
  return ArgumentStyle::kEscaped;
}

}  // namespace

// Sends one tagged command and, if asked to wait, handles every line up to the tagged completion.
// Returns 0 for OK and an error code otherwise. argument2 is used only when argument1 is given.
// The action in CurrentAction decides how untagged lines are treated, so it must be set
// beforehand.
int ImapClientEngine::ExecuteCommand(const char* command, const char* argument1, const char* argument2,
                                     const ByteString* literal, int quoteMode, bool waitForCompletion,
                                     ByteString* tagOut) {
  if (TagCounter >= kTagWrapAt) TagCounter = 1;
  ShortString tag;
  if (int rc = tag.Format("x%04d", TagCounter++)) return rc;
  // A caller that does not wait needs the tag to recognise the completion later.
  if (tagOut != nullptr) tagOut->Assign(tag.CStr());

  const bool login = std::strncmp(command, "LOGIN", 5) == 0;
  // XOAUTH2 carries its credentials inside the command text itself, so the trail shows a fixed
  // masked line instead.
  const bool xoauth2 = std::strncmp(command, "AUTHENTICATE XOAUTH2 ", 21) == 0;
  WirePieces wire;
  ByteString trail;
  int rc = wire.text[0].Format("%s %s", tag.CStr(), command);
  if (rc == 0) rc = trail.Format("%s %s", tag.CStr(), xoauth2 ? "AUTHENTICATE XOAUTH2 ******" : command);
  if (rc) return rc;
  // Checked before anything is sent, so a refused command leaves the connection as it was.
  if (HasLineBreak(command)) return SetError(kImapProtocolError, "A command holds a line break.");
  // LOGIN's password goes as a quoted string of the text as typed.
  const ArgumentStyle second = login && quoteMode == -1 ? ArgumentStyle::kQuotedAsTyped : StyleOf(quoteMode, false);
  if (argument1 != nullptr) {
    rc = AddArgument(wire, trail, argument1, StyleOf(quoteMode, true), false, *this);
    // The login flag marks the second argument as secret, which masks the password in the trail.
    if (rc == 0 && argument2 != nullptr) rc = AddArgument(wire, trail, argument2, second, login, *this);
    if (rc) return rc;
  }
  ByteString& last = wire.text[wire.literals];
  // The separate literal comes last on the command line, so its length is announced in the final
  // piece.
  if (literal != nullptr) {
    if (int r = last.AppendFormat(" {%d}", literal->Length())) return r;
  }
  LogPITrail(kTrailSent, trail.CStr());

  // The pieces before each inline literal wait for the continuation.
  ByteString line;
  // With one inline literal of 7 bytes, the first round sends the command up to "{7}" and waits;
  // the second sends the 7 bytes followed by the rest of the line.
  for (int i = 0; i <= wire.literals; ++i) {
    line.Clear();
    if (i > 0) rc = line.AppendBytes(wire.literal[i - 1], wire.literalLength[i - 1]);
    if (rc == 0) rc = line.AppendString(wire.text[i]);
    if (rc == 0) rc = line.AppendText("\r\n");
    if (rc) return rc;
    // After an announced length the server must answer before more is sent, so this wait happens
    // even if the caller does not want the completion.
    const bool continuation = i < wire.literals || literal != nullptr;
    rc = ProtocolClient::SendCommand(line.CStr(), line.Length(), continuation || waitForCompletion);
    if (rc) return rc;
    if (continuation) {
      SetAcceptData(false);
      LogPITrail(kTrailReceived, reply.CStr());
      // Only a line starting with "+" invites the literal. Anything else, such as a tagged NO,
      // ends the command with that line as the error text.
      if (reply.CStr()[0] != '+') return SetError(kImapProtocolError, reply.CStr());
    }
  }
  if (literal != nullptr) {
    line.Clear();
    rc = line.AppendString(*literal);
    // This line end closes the command and is not part of the announced length.
    if (rc == 0) rc = line.AppendText("\r\n");
    if (rc == 0) rc = ProtocolClient::SendCommand(line.CStr(), line.Length(), waitForCompletion);
    if (rc) return rc;
  }
  if (!waitForCompletion) return 0;

  // Responses that never end stop at their count, or at Timeout counted
  // from the last literal (the data asked for) or the first response.
  ReplyBudget budget = ListingBudget(clockMs());
  for (;;) {
    SetAcceptData(false);
    LogPITrail(kTrailReceived, reply.CStr());
    // Noted before the line is handled, because reading a literal replaces reply.
    const bool literal = reply.Length() > 0 && reply.CStr()[reply.Length() - 1] == '}';
    ByteString response;
    // While fetching headers, text or parts, the handlers read the literal from the connection
    // themselves, so it must not be gathered here. During connect the line is also taken as it
    // stands, since it may be a login challenge.
    const bool streamed = CurrentAction == kImapConnect || CurrentAction == kImapFetchHeaders ||
                          CurrentAction == kImapFetchText || CurrentAction == kImapFetchPart ||
                          CurrentAction == kImapFetchPartHeaders;
    rc = streamed ? response.CopyFrom(reply) : CollectLiterals(response);
    if (rc) return rc;
    if (response.CStr()[0] == '*') {
      if ((rc = HandleUntagged(response)) != 0) return rc;
    } else if (CurrentAction == kImapConnect && reply.CStr()[0] == '+') {
      int result = 0;
      const int answered = AnswerContinuation(tag.CStr(), result);
      if (answered == 1) return result;
      // The answer was sent and the next line is already in reply, so the loop handles it at once;
      // waiting again would skip over it.
      if (answered == 0) continue;
    }
    const int done = TaggedCompletion(response.CStr(), tag.CStr());
    if (done >= 0) return done;
    // A long download earns a fresh time allowance after each literal, while endless short lines
    // do not.
    if (literal) budget.startedMs = clockMs();
    if ((rc = WaitForNextLine(budget)) != 0) return rc;
  }
}

// Returns -1 for a line that does not start with the tag, 0 for OK, and an error code for anything
// else.
int ImapClientEngine::TaggedCompletion(const char* response, const char* tag) {
  const size_t n = std::strlen(tag);
  if (std::strncmp(response, tag, n) != 0) return -1;
  const char* p = response + n;
  const auto status = [p](const char* word) {
    const size_t k = std::strlen(word);
    // The status must be a whole word after one space, in any case: "x0007 ok done" passes, "x0007
    // OKAY" does not.
    return *p == ' ' && strncasecmp(p + 1, word, k) == 0 && (p[k + 1] == ' ' || p[k + 1] == '\0');
  };
  if (status("OK")) return 0;
  if (status("NO") || status("BAD")) return SetError(kImapProtocolError, reply.CStr());
  // The tag with no status: what the server meant is unknown.
  return RefuseReply(kImapProtocolError, reply.CStr());
}

// Text that does not start with a digit yields length 0 and no error, which callers read as no
// literal. A number above INT64_MAX refuses the reply.
int ImapClientEngine::LiteralLength(const char* text, int64_t& length) {
  length = 0;
  if (!IsDigit(static_cast<unsigned char>(*text))) return 0;
  uint64_t value = 0;
  if (ReadDecimalAtMost(text, INT64_MAX, value)) {
    length = static_cast<int64_t>(value);
    return 0;
  }
  return RefuseReply(kImapProtocolError, "IMAP protocol error. A literal's length is out of range.");
}

// Joins a response that the server broke up with literals into one text. Each announcement is
// removed and the literal's bytes are put in its place, until a line ends without an announcement.
int ImapClientEngine::CollectLiterals(ByteString& response) {
  ByteString line;
  if (int rc = line.CopyFrom(reply)) return rc;
  for (;;) {
    // An announcement: "{" digits "}" at the end of the line.
    const char* text = line.CStr();
    const int n = line.Length();
    // The scan starts left of the closing brace and moves back over the digits. For a line ending
    // in "{12}" it stops at the opening brace; for "{}" it does not move, and that is not an
    // announcement.
    int open = n - 2;
    while (open >= 0 && text[open] >= '0' && text[open] <= '9') --open;
    if (n < 3 || text[n - 1] != '}' || open < 0 || text[open] != '{' || open == n - 2) break;
    int64_t length = 0;
    if (int rc = LiteralLength(text + open + 1, length)) return rc;
    // A response is kept whole, so its literals are bounded like its lines.
    if (length > kMaxReplyBytes - response.Length()) {
      return RefuseReply(kImapProtocolError, "IMAP protocol error. A literal is too long for the response it is in.");
    }
    // Takes the text before the opening brace only, so the announcement itself does not reach the
    // parsers.
    if (int rc = response.AppendBytes(text, open)) return rc;
    ByteString literal;
    ByteString rest;
    bool lineEnded = false;  // the literal ended with its server line
    while (literal.Length() < length) {
      if (int rc = WaitForReply()) return rc;
      SetAcceptData(false);
      LogPITrail(kTrailReceived, reply.CStr());
      const int64_t need = length - literal.Length();
      // With length 12 and the lines "Hello" and "World)", the first gives 5 bytes plus CR LF,
      // making 7. The second gives the missing 5, and ")" is left as the rest of the response.
      const int take = reply.Length() < need ? reply.Length() : static_cast<int>(need);
      if (int rc = literal.AppendBytes(reply.CStr(), take)) return rc;
      if (take < reply.Length()) {
        rest.Assign(reply.CStr() + take, reply.Length() - take);
      } else if (literal.Length() == length) {
        // The literal filled up exactly at the end of this line, so the remainder of the response
        // is an empty line already received. Waiting for another one would swallow the next
        // response or hang.
        lineEnded = true;
      } else {
        // The line's CR LF is part of the literal, as far as it reaches.
        literal.AppendBytes("\r\n", length - literal.Length() >= 2 ? 2 : 1);
      }
      // Literals inside message info are pieces of metadata, so they raise no transfer events. The
      // division is sound because the loop runs only for a length above 0.
      if (CurrentAction != kImapFetchInfo && CurrentAction != kImapFetchInfoFollowUp) {
        FireTransfer(1, literal.Length(), static_cast<int>(literal.Length() * 100 / length), reply.CStr(),
                     reply.Length());
      }
    }
    // Added through a helper rather than as plain text, so that tokens from literals can later be
    // told from bare words such as NIL.
    if (int rc = ImapAppendLiteral(response, literal.CStr(), literal.Length())) return rc;
    if (!rest.IsEmpty() || lineEnded) {
      // The rest may end in an announcement of its own, so it goes through the same test again.
      line.CopyFrom(rest);
    } else {
      if (int rc = WaitForReply()) return rc;
      SetAcceptData(false);
      LogPITrail(kTrailReceived, reply.CStr());
      line.CopyFrom(reply);
    }
  }
  return response.AppendString(line);
}

// The action under way decides which handler gets the line, not the line's own keyword. A nonzero
// result ends the command in ExecuteCommand.
int ImapClientEngine::HandleUntagged(const ByteString& response) {
  const char* text = response.CStr();
  switch (CurrentAction) {
    case kImapSelect:
    case kImapExamine:
    case kImapIdleCommand:
      return ParseSelectResponse(text);
    case kImapSearch:
      // Counts and FETCH updates mixed into the search are filtered out, so that they do not
      // replace the stored result.
      if (ParseMessageCountResponse(text, "FETCH") == 0) return SearchResponse.CopyFrom(response);
      return 0;
    case kImapList:
    case kImapLsub:
      return ParseListResponse(text);
    case kImapFetchInfo:
    case kImapFetchSearchResult:
    case kImapFetchInfoFollowUp:
      return ParseFetchResponse(text);
    case kImapFetchHeaders:
    case kImapFetchPartHeaders:
      return ReadHeaderLiteral(CurrentAction == kImapFetchPartHeaders);
    case kImapFetchText:
    case kImapFetchPart:
      return ReadBodyLiteral();
    case kImapGetAcl:
      ParseAclResponse(text);
      return 0;
    case kImapSort:
      return ParseSortResponse(text);
    case kImapCapability:
      // A space between lines keeps the last word of one line whole.
      if (int rc = Capabilities.AppendString(response)) return rc;
      // HasCapability relies on this space to see where the last word ends.
      return Capabilities.AppendChar(' ');
    default:
      return 0;
  }
}

// ---- Opening, login and logout ------------------------------------------------------------

int ImapClientEngine::OpenConnection() {
  int mode = GetSslStartMode();
  // In automatic mode the default port starts in plain text and upgrades with STARTTLS, and any
  // other port uses TLS from the first byte.
  if (mode == kSslStartAutomatic) mode = RemotePort == kDefaultPort ? kSslStartExplicit : kSslStartImplicit;
  int rc = 0;
  if (mode == kSslStartImplicit) {
    rc = SetTlsActive(true);
  } else if (mode == kSslStartExplicit || mode == kSslStartNone) {
    rc = SetTlsActive(false);
  }
  if (rc) return rc;
  reply.Clear();
  // Raised before connecting, because the greeting may arrive while Connect is still running. If
  // it is still set afterwards, the greeting has yet to come.
  awaitingReply = true;
  rc = ProtocolClient::Connect();
  if (rc == 0 && awaitingReply) rc = WaitForReply();
  if (rc) return rc;
  SetAcceptData(false);
  LogPITrail(kTrailReceived, reply.CStr());
  if (mode == kSslStartExplicit) {
    rc = ExecuteCommand("STARTTLS", nullptr, nullptr, nullptr, 2, true, nullptr);
    // TLS starts only after the server's tagged OK. A refused STARTTLS fails the opening, so the
    // login does not go on in plain text.
    if (rc == 0) rc = ConnectAndWait();
  }
  return rc;
}

// For mechanisms 1, 2, 4 and 5 this sends only the command; the credentials follow from
// AnswerContinuation when the server's "+" line arrives. LOGIN and XOAUTH2 carry them in the
// command.
int ImapClientEngine::Login() {
  ByteString message;
  switch (AuthMechanism) {
    case 0:
      // Mode -1 quotes the user name after removing its enclosing quotes, while ExecuteCommand
      // sends the password quoted exactly as typed.
      return ExecuteCommand("LOGIN", User.CStr(), Password.CStr(), nullptr, -1, true, nullptr);
    case 1:
      return ExecuteCommand("AUTHENTICATE CRAM-MD5", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 2:
      if (int rc = SetNtlmCredentials("NTLM", User.CStr(), Password.CStr())) return rc;
      return ExecuteCommand("AUTHENTICATE NTLM", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 4:
      return ExecuteCommand("AUTHENTICATE PLAIN", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 5:
      return ExecuteCommand("AUTHENTICATE DIGEST-MD5", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 7: {
      if (int rc = SaslAuthenticator::BuildXoauth2(User.CStr(), AuthorizationIdentity.CStr(), message)) return rc;
      ByteString command;
      if (int rc = command.Format("AUTHENTICATE XOAUTH2 %s", message.CStr())) return rc;
      return ExecuteCommand(command.CStr(), nullptr, nullptr, nullptr, 2, true, nullptr);
    }
    default:
      // 3 and above 7: no login command.
      return 0;
  }
}

namespace {

// The tagged OK of the AUTHENTICATE command ends a PLAIN or DIGEST-MD5 login.
int FinalVerdict(ImapClientEngine& e, const char* tag) {
  // Matches the exact start of the line, such as "x0004 OK". Any other line becomes the error
  // text.
  ByteString expected;
  expected.Format("%s OK", tag);
  if (std::strncmp(e.reply.CStr(), expected.CStr(), expected.Length()) == 0) return 0;
  ByteString text;
  text.Format("IMAP protocol error. %s.", e.reply.CStr());
  return e.SetError(kImapProtocolError, text.CStr());
}

}  // namespace

// Returns 1 when the exchange is finished and result holds the outcome, 0 when an answer was sent
// and the next line is waiting in reply, and -1 when the line was not a challenge it handles.
int ImapClientEngine::AnswerContinuation(const char* tag, int& result) {
  const char* line = reply.CStr();
  const bool withText = line[0] == '+' && line[1] == ' ';
  const char* challenge = withText ? line + 2 : "";
  ByteString response;
  // Sends one line and waits, so after success reply already holds the server's next line.
  auto send = [&](const char* text) -> int {
    ByteString wire;
    int rc = wire.Format("%s\r\n", text);
    return rc ? rc : ProtocolClient::SendCommand(wire.CStr(), wire.Length(), true);
  };
  switch (AuthMechanism) {
    case 1: {
      if (!withText) break;
      SaslCramMd5 cram;
      result = cram.Respond(challenge, User.CStr(), Password.CStr());
      if (result == 0) result = send(cram.CStr());
      // On success the verdict is still open: the line now in reply goes through ExecuteCommand's
      // normal test for the tagged completion.
      return result != 0 ? 1 : 0;
    }
    case 2: {
      // NTLM also accepts a bare "+", which carries no challenge yet; the other mechanisms need "+
      // ".
      if (!withText && reply.Length() != 1) break;
      result = BuildNtlmToken(response, "NTLM", GetRemoteHost(), challenge);
      if (result == 0) result = send(response.CStr());
      return result != 0 ? 1 : 0;
    }
    case 4: {
      if (!withText) break;
      result = SaslAuthenticator::BuildPlain(User.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), response);
      if (result == 0) {
        // PLAIN is only base64 of the password, so the trail gets the mask.
        LogPITrail(kTrailSent, kMaskedSecret);
        result = send(response.CStr());
      }
      if (result == 0) {
        SetAcceptData(false);
        LogPITrail(kTrailReceived, reply.CStr());
        result = FinalVerdict(*this, tag);
      }
      return 1;
    }
    case 5: {
      if (!withText) break;
      SaslAuthenticator sasl;
      ByteString uri;
      result = uri.Format("imap/%s", GetRemoteHost());
      if (result == 0) result = sasl.SetDigestUri(uri.CStr());
      if (result == 0 && *challenge != '\0') result = sasl.ParseDigestChallenge(challenge);
      if (result == 0) result = sasl.BuildDigestResponse(User.CStr(), Password.CStr(), AuthorizationIdentity.CStr(), response);
      if (result == 0) {
        LogPITrail(kTrailSent, response.CStr());
        result = send(response.CStr());
      }
      if (result != 0) return 1;
      SetAcceptData(false);
      LogPITrail(kTrailReceived, reply.CStr());
      // The server's rspauth proves it knows the password; it is checked
      // before the empty response that ends the exchange.
      if (std::strncmp(reply.CStr(), "+ ", 2) == 0 && sasl.ParseDigestChallenge(reply.CStr() + 2) == 0 &&
          !sasl.ResponseAuth.IsEmpty()) {
        LogPITrail(kTrailSent, "");
        result = send("");
        if (result == 0) {
          SetAcceptData(false);
          LogPITrail(kTrailReceived, reply.CStr());
          result = FinalVerdict(*this, tag);
        }
        return 1;
      }
      ByteString text;
      // Built before the next send, which would replace the reply quoted here.
      text.Format("IMAP protocol error. SASL DIGEST-MD5 authentication failed. %s.", reply.CStr());
      // A lone "*" is how a client cancels an AUTHENTICATE exchange. It is sent only while the
      // server still expects an answer.
      if (reply.CStr()[0] == '+') send("*");
      result = SetError(kImapProtocolError, text.CStr());
      return 1;
    }
    case 7: {
      if (!withText) break;
      // A challenge after XOAUTH2 means the token was refused, and its base64 text tells why. The
      // empty answer lets the server finish the command, and the decoded reason then becomes the
      // error.
      ByteString decoded;
      decoded.Assign(challenge);
      decoded.TrimWhitespace();
      decoded.DecodeBase64(0, 0, 0);
      ByteString text;
      text.Format("IMAP protocol error. Invalid SASL XOAUTH2 credentials. %s.", decoded.CStr());
      LogPITrail(kTrailSent, "");
      result = send("");
      if (result == 0) {
        SetAcceptData(false);
        LogPITrail(kTrailReceived, reply.CStr());
        result = SetError(kImapProtocolError, text.CStr());
      }
      return 1;
    }
    default:
      break;
  }
  // Not answered: the line goes on to the tagged-completion test.
  result = 0;
  return -1;
}

int ImapClientEngine::CloseConnection() {
  ByteString kept;
  // The text is saved and put back because disconnecting may replace it, and the caller should see
  // the error that led to the closing.
  kept.CopyFrom(lastErrorText);
  const int rc = ProtocolClient::Disconnect();
  if (!kept.IsEmpty()) SetLastErrorText(kept.CStr());
  return rc;
}

// A failed LOGOUT does not keep the connection open: it is noted in the trail, except for an
// interruption, and the result is that of the closing alone. Without a connection there is nothing
// to do.
int ImapClientEngine::Logout() {
  if (!IsConnected()) return 0;
  const int rc = ExecuteCommand("LOGOUT", nullptr, nullptr, nullptr, 2, true, nullptr);
  if (rc != 0 && rc != kInterrupted) LogPITrail(kTrailNote, "Forcing disconnection from IMAP server.");
  MailboxSelected = false;
  return CloseConnection();
}

int ImapClientEngine::Connect() {
  int rc = PerformAction(kImapConnect);
  if (rc) return rc;
  if (SendIDCommand) {
    int present = 0;
    // The first query fetches the capabilities if none are stored yet; the later one for Gmail can
    // reuse them.
    if ((rc = HasCapability("ID", present)) != 0) return rc;
    if (present) {
      CustomCommand.Assign("ID (\"name\" \"VelquorIMAP\")");
      if ((rc = PerformAction(26)) != 0) return rc;
    }
  }
  if (std::strcmp(Profile.CStr(), "gmail") == 0) {
    int present = 0;
    if ((rc = HasCapability("X-GM-EXT-1", present)) != 0) return rc;
    if (!present) {
      // Disconnects first, so that the missing extension is the last error recorded.
      Disconnect();
      return SetError(kImapNoGmail, "Gmail extensions are not supported: Connection aborted.");
    }
  }
  return 0;
}

// The return value reports only whether the query worked; the answer is in present. The server is
// asked only while the stored list is empty.
int ImapClientEngine::HasCapability(const char* name, int& present) {
  present = 0;
  if (Capabilities.IsEmpty()) {
    if (int rc = PerformAction(kImapCapability)) return rc;
  }
  const size_t n = std::strlen(name);
  if (n == 0) return 0;
  const char* caps = Capabilities.CStr();
  for (const char* p = std::strstr(caps, name); p != nullptr; p = std::strstr(p + 1, name)) {
    // Only whole words count. Looking for "ID" in "IMAP4rev1 IDLE ID", the hit in IDLE fails
    // because an L follows, and the search goes on to the last word.
    if (p > caps && p[-1] == ' ' && (p[n] == ' ' || p[n] == '\0')) {
      present = 1;
      break;
    }
  }
  return 0;
}

// ---- Mailbox names and lists ---------------------------------------------------------------

namespace {

const char* ConvertUtf7(ByteString& scratch, const char* name, bool decode, int codePage) {
  // Cleared before the name is read, so the name must not point into this same buffer.
  scratch.Clear();
  if (name == nullptr || *name == '\0') return scratch.CStr();
  MemoryCodecStream source(const_cast<char*>(name), static_cast<int64_t>(std::strlen(name)));
  source.Open(nullptr, 0, decode ? 0 : 1, 0);
  BufferCodecStream sink(scratch);
  const int rc = decode ? CodecFunctions::Utf7Decode(source, sink, 1, codePage)
                        : CodecFunctions::Utf7Encode(source, sink, 1, codePage);
  // A failed conversion yields an empty name rather than a half-converted one.
  if (rc != 0) scratch.Clear();
  return scratch.CStr();
}

}  // namespace

// The result points into mailboxScratch_, which DecodeMailboxName also uses, so it holds only
// until the next call of either. Null is treated as an empty name.
const char* ImapClientEngine::EncodeMailboxName(const char* name) {
  if (!UTF7MailboxNames) {
    mailboxScratch_.Assign(name != nullptr ? name : "");
    return mailboxScratch_.CStr();
  }
  return ConvertUtf7(mailboxScratch_, name, false, GetCodePage());
}

// Like its counterpart, returns a pointer that the next conversion overwrites; callers here copy
// or store it at once.
const char* ImapClientEngine::DecodeMailboxName(const char* name) {
  if (!UTF7MailboxNames) {
    mailboxScratch_.Assign(name != nullptr ? name : "");
    return mailboxScratch_.CStr();
  }
  return ConvertUtf7(mailboxScratch_, name, true, GetCodePage());
}

int ImapClientEngine::AddMailboxListEntry(const char* name, const char* separator, const char* flags) {
  ByteString decoded;
  if (int rc = decoded.Assign(DecodeMailboxName(name))) return rc;
  // Each mailbox takes three entries in the flat list, in the order flags, name, separator. This
  // differs from the parameter order, and GetMailboxListItem counts on it.
  int rc = MailboxList.AppendText(flags);
  if (rc == 0) rc = MailboxList.AppendText(decoded.CStr());
  if (rc == 0) rc = MailboxList.AppendText(separator);
  if (rc) return rc;
  FireMailboxList(decoded.CStr(), separator, flags);
  return 0;
}

int ImapClientEngine::AddMessageInfo(const char* messageId, const char* subject, const char* date, const char* from,
                                     const char* flags, int64_t size, const char* gmailMessageId,
                                     const char* gmailThreadId, const char* gmailLabels) {
  GmailMessageId.Assign(gmailMessageId);
  GmailMessageThreadId.Assign(gmailThreadId);
  if (int rc = GmailMessageLabels.Assign(DecodeMailboxName(gmailLabels))) return rc;
  // Nine entries make up one row, and their order is what the getters index by. The size stands at
  // offset 4, where GetMessageInfoSize reads it, so moving an entry means changing the readers
  // too.
  int rc = MessageInfoList.AppendText(date);
  if (rc == 0) rc = MessageInfoList.AppendText(flags);
  if (rc == 0) rc = MessageInfoList.AppendText(from);
  if (rc == 0) rc = MessageInfoList.AppendText(messageId);
  if (rc == 0) rc = MessageInfoList.AppendInt64(size);
  if (rc == 0) rc = MessageInfoList.AppendText(subject);
  if (rc == 0) rc = MessageInfoList.AppendText(gmailMessageId);
  if (rc == 0) rc = MessageInfoList.AppendText(gmailThreadId);
  if (rc == 0) rc = MessageInfoList.AppendText(GmailMessageLabels.CStr());
  if (rc) return rc;
  // Rows rebuilt from a stored response fill the list without raising the event.
  if (!ParsingStoredResponse) FireMessageInfo(messageId, subject, date, from, flags, size);
  return 0;
}

// Run before a FETCH response is parsed, so an item the server leaves out shows as empty and not
// with the previous message's value.
int ImapClientEngine::ClearMessageFields() {
  for (ByteString* field : {&MessageId, &MessageSubject, &MessageContentType, &MessageContentEncoding,
                            &MessageInReplyTo, &MessageNetId, &MessageFlags, &MessageFrom, &MessageSender,
                            &MessageReplyTo, &MessageDate, &MessageDeliveryTime, &MessageText,
                            &FetchedGmailMessageId, &FetchedGmailThreadId, &FetchedGmailLabels}) {
    field->Clear();
  }
  MessageRecipients.Resize(0);
  MessageSize = 0;
  MessagePartList.Clear();
  return 0;
}

namespace {

int CheckIndex(ImapClientEngine& e, int i, int count, const char* name) {
  // Clears any earlier error first, so a valid index leaves none behind and a caller can test the
  // error after a getter.
  e.ClearLastError();
  if (i >= 0 && i < count) return 0;
  ByteString text;
  text.Format("Invalid index (%s).", name);
  e.lastErrorCode = kImapIndexError;
  return e.SetError(kImapIndexError, text.CStr());
}

}  // namespace

int ImapClientEngine::CheckMailboxListIndex(int i) { return CheckIndex(*this, i, MailboxListCount(), "MailboxListIndex"); }
int ImapClientEngine::CheckMessageInfoIndex(int i) { return CheckIndex(*this, i, MessageInfoCount(), "MessageInfoIndex"); }
int ImapClientEngine::CheckMessagePartIndex(int i) { return CheckIndex(*this, i, MessagePartCount(), "MessagePartIndex"); }

// Row i begins at i times the strings per row, and s is the offset within it. Only i is checked. A
// bad index gives an empty string and sets the index error.
const char* ImapClientEngine::GetMailboxListItem(int i, int s) {
  return CheckMailboxListIndex(i) == 0 ? MailboxList.GetItem(i * kMailboxListStrings + s) : "";
}
const char* ImapClientEngine::GetMessageInfoItem(int i, int s) {
  return CheckMessageInfoIndex(i) == 0 ? MessageInfoList.GetItem(i * kMessageInfoStrings + s) : "";
}
const char* ImapClientEngine::GetMessagePartItem(int i, int s) {
  return CheckMessagePartIndex(i) == 0 ? MessagePartList.GetItem(i * kMessagePartStrings + s) : "";
}
int64_t ImapClientEngine::GetMessageInfoSize(int i) {
  return CheckMessageInfoIndex(i) == 0 ? MessageInfoList.GetItemAsInt64(i * kMessageInfoStrings + 4) : 0;
}
int64_t ImapClientEngine::GetMessagePartSize(int i) {
  // The size must stay at offset 6 of a part's row for this to read it.
  return CheckMessagePartIndex(i) == 0 ? MessagePartList.GetItemAsInt64(i * kMessagePartStrings + 6) : 0;
}

// Rebuilds the text from the parsed headers, one "Name: value" line each, without the blank line
// that would end a header block. With no headers the string is empty.
int ImapClientEngine::GetMessageHeadersString() {
  HeadersString.Clear();
  for (int i = 0; i < MessageHeaders.HeaderCount(); ++i) {
    if (int rc = HeadersString.AppendFormat("%s: %s\r\n", MessageHeaders.HeaderName(i), MessageHeaders.HeaderValue(i))) {
      return rc;
    }
  }
  return 0;
}

}  // namespace velquor
