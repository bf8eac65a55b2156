// The handlers of untagged IMAP responses: counts, SELECT state, LIST and
// LSUB, ACL, SEARCH and SORT numbers, FETCH items with ENVELOPE and its
// address lists, header blocks, and header literals read line by line.
#include <cstring>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/strings/string_tokenizer.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"
#include "foundation/text/charset_string.h"
#include "foundation/text/encoded_word_text.h"
#include "mail/imap/imap_client_engine.h"

namespace velquor {

namespace {

// The literal test keeps a mailbox or subject that really is the text NIL, sent as a literal,
// apart from the bare NIL that means no value.
bool IsNil(const char* token) { return std::strcmp(token, "NIL") == 0 && !ImapIsLiteralToken(token); }

}  // namespace

// Returns 1 when the line is a count or one of the expected keywords, and 0 when the caller should
// parse it. "* 23 EXISTS" splits into number "23" and rest "EXISTS", so MessageCount becomes 23.
// Other handlers call this first because a server may put such lines between the responses to any
// command.
int ImapClientEngine::ParseMessageCountResponse(const char* text, const char* keywords) {
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return 0;
  p = ImapNextToken(p);
  char* number = p;
  char* rest = ImapNextToken(p);
  if (strcasecmp(rest, "EXISTS") == 0) {
    MessageCount = ParseInt32(number);
    return 1;
  }
  if (strcasecmp(rest, "RECENT") == 0) {
    RecentMessageCount = ParseInt32(number);
    return 1;
  }
  if (strcasecmp(rest, "EXPUNGE") == 0) return 1;
  if (keywords == nullptr) return 0;
  // Cuts the rest down to its first word, so "FETCH (FLAGS ...)" can be looked up as "FETCH" in
  // the keywords. An empty word is ruled out below, as strstr would find it in any text.
  ImapNextToken(rest);
  return *rest != '\0' && std::strstr(keywords, rest) != nullptr ? 1 : 0;
}

// The kind stands in the second word for FLAGS and OK but in the third for the counts, so both
// words are compared. A line of another kind is ignored with 0.
int ImapClientEngine::ParseSelectResponse(const char* text) {
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return kOutOfMemory;
  p = ImapNextToken(p);
  char* second = p;
  char* rest = ImapNextToken(p);
  if (strcasecmp(second, "FLAGS") == 0) return MailboxFlags.Assign(rest);
  if (strcasecmp(rest, "EXISTS") == 0) {
    MessageCount = ParseInt32(second);
  } else if (strcasecmp(rest, "RECENT") == 0) {
    RecentMessageCount = ParseInt32(second);
  } else if (strcasecmp(second, "OK") == 0) {
    const char* at = std::strstr(reply.CStr(), "UIDVALIDITY");
    if (at == nullptr || at[11] == '\0') return 0;
    // Steps over the 11 letters of UIDVALIDITY. From "[UIDVALIDITY 3857] ok" the value up to the
    // bracket is " 3857", and trimming the space leaves "3857".
    at += 11;
    const char* close = std::strchr(at, ']');
    if (close == nullptr) return 0;
    ByteString value;
    if (int rc = value.Assign(at, static_cast<int>(close - at))) return rc;
    value.TrimChar(' ');
    return UIDValidity.CopyFrom(value);
  }
  return 0;
}

int ImapClientEngine::ParseListResponse(const char* text) {
  // A count that arrives during the listing updates the totals and adds no mailbox.
  if (ParseMessageCountResponse(text, nullptr) != 0) return 0;
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return kOutOfMemory;
  p = ImapNextToken(p);  // *
  p = ImapNextToken(p);  // LIST or LSUB
  char* flags = p;
  p = ImapNextToken(p);
  char* delimiter = p;
  p = ImapNextToken(p);
  char* name = p;
  // Called only to end the name where its token ends; the result is not needed.
  ImapNextToken(p);
  return AddMailboxListEntry(ImapUnquoteString(name), ImapUnquoteString(delimiter), flags);
}

int ImapClientEngine::ParseAclResponse(const char* text) {
  if (ParseMessageCountResponse(text, nullptr) != 0) return 0;
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return 0;
  p = ImapNextToken(p);  // *
  p = ImapNextToken(p);  // ACL
  char* mailbox = p;
  p = ImapNextToken(p);
  // An ACL line with a mailbox but no identifiers raises no event.
  if (*p == '\0') return 0;
  ByteString name;
  // DecodeMailboxName returns a pointer into a buffer that the next encoding or decoding
  // overwrites, so the name is copied before the events are fired.
  name.Assign(DecodeMailboxName(mailbox));
  // What remains is a run of identifier and rights pairs, with one event for each pair.
  while (*p != '\0') {
    char* identifier = p;
    p = ImapNextToken(p);
    char* rights = p;
    p = ImapNextToken(p);
    FireMailboxACL(name.CStr(), identifier, rights);
  }
  return 0;
}

// Turns the numbers into a message set that keeps the server's order: "* SORT 5 3 12" gives
// "5,3,12". A response without numbers leaves the set empty.
int ImapClientEngine::ParseSortResponse(const char* text) {
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return kOutOfMemory;
  p = ImapNextToken(p);
  p = ImapNextToken(p);
  MessageSet.Clear();
  while (*p != '\0') {
    const char* space = std::strchr(p, ' ');
    const int n = space != nullptr ? static_cast<int>(space - p) : static_cast<int>(std::strlen(p));
    if (n > 0) {
      if (int rc = MessageSet.AppendBytes(p, n)) return rc;
    }
    if (space == nullptr) break;
    p += n + 1;
    // The comma is written only when more text follows, so a single space at the end of the line
    // leaves no comma behind.
    if (*p != '\0') {
      if (int rc = MessageSet.AppendChar(',')) return rc;
    }
  }
  return 0;
}

int ImapClientEngine::ParseFetchResponse(const char* text) {
  if (ParseMessageCountResponse(text, nullptr) != 0) return 0;
  if (int rc = MessageInfoResponse.Assign(text)) return rc;
  ImapWorkText work;
  char* p = work.Set(text);
  if (p == nullptr) return kOutOfMemory;
  p = ImapNextToken(p);
  char* number = p;
  p = ImapNextToken(p);
  char* keyword = p;
  char* items = ImapNextToken(p);
  if (strcasecmp(keyword, "FETCH") != 0) return 0;
  // When the fetch asked for a body item, a response without one is taken for a flag update the
  // server sent by itself, such as "* 4 FETCH (FLAGS (\Seen))". It is dropped before the message
  // fields are cleared. The default FetchOption meets this test through BODYSTRUCTURE.
  if (std::strstr(FetchOption.CStr(), "BODY") != nullptr && std::strstr(items, "BODY") == nullptr) return 0;
  ClearMessageFields();
  // The sequence number is the identifier until a UID item replaces it, which happens only in
  // UIDMode or with AlwaysReturnUIDs.
  if (int rc = MessageId.Assign(number)) return rc;
  // The message's size is RFC822.SIZE when the response gives it, wherever
  // it stands; a single-part structure's body size stands in otherwise.
  int64_t rfc822Size = -1;
  if (items[0] == '(' && items[1] != '\0') {
    // Past the opening parenthesis the items are name and value pairs in whatever order the server
    // chose.
    p = items + 1;
    while (*p != '\0') {
      char* name = p;
      p = ImapNextToken(p);
      char* value = p;
      p = ImapNextToken(p);
      name = ImapUnquoteString(name);
      // An item that matches no branch keeps this 0 and is skipped together with its value, so
      // unknown items do not shift the pairs after them.
      int rc = 0;
      if (strcasecmp(name, "UID") == 0) {
        if (UIDMode || AlwaysReturnUIDs) rc = MessageId.Assign(value);
      } else if (strcasecmp(name, "FLAGS") == 0) {
        MessageFlags.Clear();
        if (!IsNil(value)) rc = MessageFlags.Assign(value);
      } else if (strcasecmp(name, "INTERNALDATE") == 0) {
        MessageDeliveryTime.Clear();
        if (!IsNil(value)) rc = MessageDeliveryTime.Assign(ImapUnquoteString(value));
      } else if (strcasecmp(name, "RFC822.SIZE") == 0) {
        MessageSize = rfc822Size = static_cast<int64_t>(ParseUInt64(value));
      } else if (strcasecmp(name, "X-GM-THRID") == 0) {
        rc = FetchedGmailThreadId.Assign(value);
      } else if (strcasecmp(name, "X-GM-MSGID") == 0) {
        rc = FetchedGmailMessageId.Assign(value);
      } else if (strcasecmp(name, "X-GM-LABELS") == 0) {
        rc = FetchedGmailLabels.Assign(value);
      } else if (strcasecmp(name, "RFC822.HEADER") == 0) {
        rc = ParseHeaderText(IsNil(value) ? "" : ImapUnquoteString(value));
      } else if (strcasecmp(name, "ENVELOPE") == 0) {
        rc = ParseEnvelope(value);
      } else if (strcasecmp(name, "BODY") == 0 || strcasecmp(name, "BODYSTRUCTURE") == 0) {
        rc = ParseBodyStructure(value);
      }
      if (rc) return rc;
    }
  }
  // Set again after the loop because a body structure parsed after RFC822.SIZE could have replaced
  // the size. The initial -1 means the item was absent, so a reported size of 0 still counts.
  if (rfc822Size >= 0) MessageSize = MessageSizeLong = rfc822Size;
  // The follow-up fetch only fills the message fields; adding a row here would put one more entry
  // in the list.
  if (CurrentAction == kImapFetchInfoFollowUp) return 0;
  return AddMessageInfo(MessageId.CStr(), MessageSubject.CStr(), MessageDate.CStr(), MessageFrom.CStr(),
                        MessageFlags.CStr(), MessageSize, FetchedGmailMessageId.CStr(), FetchedGmailThreadId.CStr(),
                        FetchedGmailLabels.CStr());
}

// The envelope has no field names, only a fixed order: date, subject, from, sender, reply-to, to,
// cc, bcc, in-reply-to, message-id. Every field must therefore be stepped over even when it is
// NIL, or all later ones would be read from the wrong place.
int ImapClientEngine::ParseEnvelope(char* value) {
  // The fields are cut from a copy: the value may be needed unchanged.
  ImapWorkText work;
  char* p = work.Set(value);
  if (p == nullptr) return kOutOfMemory;
  if (*p == '(') ++p;
  char* date = p;
  p = ImapNextToken(p);
  MessageDate.Clear();
  if (!IsNil(date)) MessageDate.Assign(ImapUnquoteString(date));

  char* subject = p;
  p = ImapNextToken(p);
  MessageSubject.Clear();
  if (!IsNil(subject)) {
    if (CharsetMode == 1) {
      EncodedWordText decoded;
      decoded.AppendDecodedIso2022JpWords(ImapUnquoteString(subject));
      MessageSubject.CopyFrom(decoded);
    } else {
      MessageSubject.Assign(ImapUnquoteString(subject));
      if (AutoDecodeSubject) CharsetConverter::DecodeEncodedWords(MessageSubject, GetCodePage());
    }
  }
  // These three lists become display text only; the type -1 keeps their addresses out of
  // MessageRecipients.
  ByteString* display[3] = {&MessageFrom, &MessageSender, &MessageReplyTo};
  for (ByteString* target : display) {
    char* list = p;
    p = ImapNextToken(p);
    if (int rc = ParseAddressList(list, target, false, -1)) return rc;
  }
  // The types 0, 1 and 2 follow the envelope's order of to, cc and bcc. No display text is wanted,
  // so the addresses go only to MessageRecipients.
  for (int type = 0; type < 3; ++type) {
    char* list = p;
    p = ImapNextToken(p);
    if (int rc = ParseAddressList(list, nullptr, true, type)) return rc;
  }
  char* inReplyTo = p;
  p = ImapNextToken(p);
  MessageInReplyTo.Clear();
  if (!IsNil(inReplyTo)) {
    MessageInReplyTo.Assign(ImapUnquoteString(inReplyTo));
    if (AutoDecodeSubject) CharsetConverter::DecodeEncodedWords(MessageInReplyTo, -1);
  }
  char* messageId = p;
  ImapNextToken(p);
  MessageNetId.Clear();
  if (!IsNil(messageId)) MessageNetId.Assign(ImapUnquoteString(messageId));
  return 0;
}

// A list that is NIL or does not open with a parenthesis adds nothing and is no error. With a
// target the addresses are joined by ", "; without one their text lands in a scratch string that
// is dropped on return.
int ImapClientEngine::ParseAddressList(char* list, ByteString* target, bool isRecipient, int type) {
  if (IsNil(list) || *list != '(') return 0;
  ByteString scratch;
  char* p = list + 1;
  bool first = true;
  while (*p != '\0') {
    char* entry = p;
    p = ImapNextToken(p);
    // Leftovers such as the closing parenthesis are not addresses and must not cause a separator.
    if (*entry != '(') continue;
    if (!first && target != nullptr) target->AppendText(", ");
    first = false;
    if (int rc = FormatAddress(entry, target != nullptr ? target : &scratch, isRecipient ? type : -1)) return rc;
  }
  // Encoded words are decoded once, over the joined text, after the last address has been added.
  if (target != nullptr && AutoDecodeSubject) CharsetConverter::DecodeEncodedWords(*target, -1);
  return 0;
}

// An entry holds name, route, mailbox and host. The output is the name, a space, then mailbox@host
// in angle brackets; with a NIL name only the bracketed part is written.
int ImapClientEngine::FormatAddress(char* entry, ByteString* target, int type) {
  char* p = entry;
  if (*p == '(') ++p;
  char* name = p;
  p = ImapNextToken(p);
  p = ImapNextToken(p);  // source route
  char* mailbox = p;
  p = ImapNextToken(p);
  char* host = p;
  ImapNextToken(p);

  CharsetString display;
  if (!IsNil(name)) {
    if (CharsetMode == 1) {
      EncodedWordText converted;
      converted.AppendDecodedIso2022JpWords(name);
      if (converted.CStr()[0] != '"') target->AppendChar('"');
      target->AppendString(converted);
      if (converted.CStr()[0] != '"') target->AppendChar('"');
    } else {
      // The token is written as received, so a quoted name keeps its quotes in the display text,
      // while the recipient's name below is unquoted.
      target->AppendText(name);
    }
    target->AppendChar(' ');
    display.Assign(ImapUnquoteString(name));
    display.TrimChar('\'');
  }
  const char* box = ImapUnquoteString(mailbox);
  const char* domain = ImapUnquoteString(host);
  ByteString address;
  address.Format("%s@%s", box, domain);
  target->AppendChar('<');
  target->AppendString(address);
  int rc = target->AppendChar('>');
  if (rc) return rc;
  // Only types 0 to 2 are recorded as recipients; any other type ends here with the text alone.
  if (type < 0 || type > 2) return 0;
  if (AutoDecodeSubject && !display.IsEmpty()) {
    CharsetString decoded;
    decoded.AssignUnfoldedHeader(display.CStr(), display.Length(), GetCodePage());
    display.CopyFrom(decoded);
  }
  return MessageRecipients.ParseAddress(display.CStr(), address.CStr(), "", type);
}

int ImapClientEngine::ParseHeaderText(const char* text) {
  if (int rc = MessageHeaders.Clear()) return rc;
  StringTokenizer lines;
  if (int rc = lines.SetText(text, static_cast<int>(std::strlen(text)), "\r\n")) return rc;
  for (;;) {
    char* line = lines.NextToken();
    if (lines.status != 0) break;
    CharsetString header;
    if (int rc = header.Assign(line)) return rc;
    if (int rc = MessageHeaders.AddHeader(header.CStr(), header.SplitHeaderLine())) return rc;
  }
  return 0;
}

// Tests the announced length, so an oversized literal is refused before its bytes are read. A
// length equal to the limit still passes.
int ImapClientEngine::CheckKeptLiteral(int64_t kept) {
  if (kept <= kMaxListingBytes) return 0;
  ByteString text;
  text.Format("IMAP protocol error. A literal would keep more than %lld bytes in memory.",
              static_cast<long long>(kMaxListingBytes));
  return RefuseReply(kImapProtocolError, text.CStr());
}

int ImapClientEngine::ReadHeaderLiteral(bool partHeaders) {
  if (ParseMessageCountResponse(reply.CStr(), nullptr) != 0) return 0;
  if (partHeaders) MessagePartHeaders.Clear();
  MessageHeaders.Clear();
  ImapWorkText work;
  char* line = work.Set(reply.CStr());
  if (line == nullptr) return kOutOfMemory;
  int64_t total = 0;
  if (int rc = LiteralLength(ImapUnquoteString(ImapTrailingLiteralMarker(line)), total)) return rc;
  // A response without a literal, or with {0}, ends here with the headers already cleared and no
  // transfer events.
  if (total <= 0) return 0;
  if (int rc = CheckKeptLiteral(total)) return rc;
  const bool toFile = !LocalFile.fileName.IsEmpty() && IncludeHeaders;
  if (toFile) {
    if (int rc = OpenLocalFile()) return rc;
    FireStartTransfer(1);
  }
  // StreamLiteral takes no arguments; these fields tell it what kind of literal follows and how
  // long it is, so they must be set before the call.
  literal_.header = true;
  literal_.partHeaders = partHeaders;
  literal_.total = total;
  const int rc = StreamLiteral();
  // Fired even when streaming failed, so each start event has its end event; the error is returned
  // afterwards.
  if (toFile) FireEndTransfer(1);
  return rc;
}

int ImapClientEngine::ProcessHeaderLine(bool partHeaders, const char* line, int64_t& received, int64_t total) {
  // The real bytes of the literal: the line, and of its CR LF what the
  // literal still holds.
  const int length = static_cast<int>(std::strlen(line));
  // With total 40, 30 received and a line of 8, after is 2: the CR LF belongs to the literal and
  // received becomes 40. With a line of 9, after is 1: received is again 40, but no line end is
  // added to the output.
  const int64_t after = total - received - length;
  const bool ended = after >= 2;
  received += length + (after >= 2 ? 2 : (after > 0 ? after : 0));
  if (partHeaders) {
    MessagePartHeaders.AppendText(line);
    if (ended) MessagePartHeaders.AppendText("\r\n");
  }
  LogPITrail(kTrailReceived, line);
  CharsetString header;
  if (int rc = header.Assign(line)) return rc;
  // An empty line adds nothing (no value); a continuation joins the last.
  const char* split = header.SplitHeaderLine();
  if (int rc = MessageHeaders.AddHeader(header.CStr(), split)) return rc;
  const char* value = split != nullptr ? split : "";
  // The output stream takes precedence over the local file, and neither gets anything unless
  // IncludeHeaders is set.
  if ((outputStream != nullptr || !LocalFile.fileName.IsEmpty()) && IncludeHeaders) {
    ByteString out;
    out.Assign(line);
    if (ended) out.AppendText("\r\n");
    if (outputStream != nullptr) {
      outputStream->Write(out.CStr(), out.Length());
    } else if (int rc = WriteLocalFile(out.CStr(), out.Length())) {
      return rc;
    }
    FireTransfer(1, received, static_cast<int>(received * 100 / (total > 0 ? total : 1)), out.CStr(), out.Length());
  }
  FireHeader(header.CStr(), value);
  return 0;
}

}  // namespace velquor
