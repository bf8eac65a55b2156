// The message structure of a FETCH response (BODY and BODYSTRUCTURE into the
// part list with IMAP part numbers, file names from the NAME parameter or the
// disposition) and the reading of message text and part literals: line by
// line, optionally split into headers and body, decoded from base64 (with the
// bytes beyond the last group of four carried to the next line) or
// quoted-printable, delivered to LocalFile, the caller's stream or
// MessageText.
#include <cstring>
#include <strings.h>

#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/string_tokenizer.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"
#include "foundation/text/encoded_word_text.h"
#include "mail/imap/imap_client_engine.h"

namespace velquor {

namespace {

bool IsNil(const char* token) { return std::strcmp(token, "NIL") == 0 && !ImapIsLiteralToken(token); }

// The unquoted value of key in a copy of list.
int ListValue(const char* list, const char* key, ByteString& out) {
  ImapWorkText copy;
  char* p = copy.Set(list);
  if (p == nullptr) return kOutOfMemory;
  return out.Assign(ImapUnquoteString(ImapFindListValue(p, key)));
}

int LoweredPair(char* type, char* subtype, ByteString& out) {
  int rc = out.Assign(ImapUnquoteString(type));
  if (rc == 0) rc = out.AppendChar('/');
  if (rc == 0) rc = out.AppendText(ImapUnquoteString(subtype));
  if (rc == 0) rc = out.ToLowerAscii();
  return rc;
}

// The subtype of a multipart whose remaining text (after its first child)
// is rest: unquoted and lowered, from a copy.
int MultipartSubtype(const char* rest, ByteString& out) {
  ImapWorkText copy;
  char* p = copy.Set(rest);
  if (p == nullptr) return kOutOfMemory;
  int rc = out.Assign(ImapUnquoteString(ImapSkipNestedLists(p)));
  return rc == 0 ? out.ToLowerAscii() : rc;
}

// The file name of an attachment disposition header value: the last
// "filename=" piece after the disposition type.
void DispositionHeaderFileName(const char* value, ByteString& out) {
  out.Clear();
  if (std::strncmp(value, "attachment", 10) != 0 || std::strlen(value) < 12) return;
  StringTokenizer pieces;
  pieces.SetText(value + 11, static_cast<int>(std::strlen(value + 11)), ";");
  for (;;) {
    char* piece = pieces.NextToken();
    if (pieces.status != 0) break;
    ByteString trimmed;
    trimmed.Assign(piece);
    trimmed.TrimWhitespace();
    if (std::strncmp(trimmed.CStr(), "filename", 8) != 0) continue;
    const char* equals = std::strchr(trimmed.CStr(), '=');
    if (equals == nullptr || std::strchr(equals + 1, '=') != nullptr) continue;
    ByteString name, file;
    name.Assign(trimmed.CStr(), static_cast<int>(equals - trimmed.CStr()));
    name.TrimWhitespace();
    file.Assign(equals + 1);
    file.TrimWhitespace();
    if (std::strcmp(name.CStr(), "filename") == 0) out.CopyFrom(file);
  }
}

}  // namespace

int ImapClientEngine::ParseBodyStructure(const char* value) {
  if (CharsetMode == 1) jisText = true;
  ImapWorkText work;
  char* v = work.Set(value);
  if (v == nullptr) return kOutOfMemory;
  if (v[0] != '(') return 0;
  if (v[1] == '(') {
    char* child = v + 1;
    char* p = ImapNextToken(child);
    ByteString subtype;
    if (int rc = MultipartSubtype(p, subtype)) return rc;
    MessageContentType.Format("multipart/%s", subtype.CStr());
    for (int n = 1; *child == '('; ++n) {
      ShortString id;
      id.Format("%d", n);
      if (int rc = ParseBodyPart(child, id.CStr(), subtype.CStr(), 1)) return rc;
      child = p;
      p = ImapNextToken(p);
    }
    return 0;
  }
  char* p = v + 1;
  char* type = p;
  p = ImapNextToken(p);
  char* subtype = p;
  p = ImapNextToken(p);
  char* parameters = p;
  p = ImapNextToken(p);
  char* id = p;
  p = ImapNextToken(p);
  p = ImapNextToken(p);  // description
  char* encoding = p;
  p = ImapNextToken(p);
  char* size = p;
  ImapNextToken(p);

  LoweredPair(type, subtype, MessageContentType);
  ListValue(parameters, "CHARSET", MessageCharset);
  const char* contentId = IsNil(id) ? "" : ImapUnquoteString(id);
  MessageContentEncoding.Assign(ImapUnquoteString(encoding));
  MessageContentEncoding.ToLowerAscii();
  MessageSize = MessageSizeLong = static_cast<int64_t>(ParseUInt64(size));
  if (!PartId.IsEmpty()) {
    RecordPartEncoding(PartId.CStr(), MessageContentEncoding.CStr());
    RecordPartCharset(PartId.CStr(), MessageCharset.CStr());
  }
  if (CurrentAction == kImapFetchInfoFollowUp) {
    ByteString fileName;
    const char* disposition = "";
    for (int i = 0; i < MessageHeaders.HeaderCount(); ++i) {
      if (std::strcmp(MessageHeaders.HeaderName(i), "Content-Disposition") == 0) {
        disposition = MessageHeaders.HeaderValue(i);
        DispositionHeaderFileName(disposition, fileName);
        break;
      }
    }
    PartId.Assign("1");
    RecordPartEncoding("1", MessageContentEncoding.CStr());
    RecordPartCharset("1", MessageCharset.CStr());
    AddMessagePart("1", MessageSize, MessageContentType.CStr(), fileName.CStr(), MessageContentEncoding.CStr(),
                   parameters, "", contentId, disposition);
  }
  return 0;
}

int ImapClientEngine::ParseBodyPart(char* part, const char* id, const char* multipartMode, int depth) {
  if (part[0] != '(') return 0;
  // Each level of parts is a level of this call: a server's nesting must
  // not reach the end of the stack.
  if (depth > kMaxBodyNesting) {
    ByteString text;
    text.Format("IMAP protocol error. The message structure nests deeper than %d parts.", kMaxBodyNesting);
    return SetError(kImapProtocolError, text.CStr());
  }
  if (part[1] == '(') {
    char* child = part + 1;
    char* p = ImapNextToken(child);
    ByteString subtype;
    if (int rc = MultipartSubtype(p, subtype)) return rc;
    for (int n = 1; *child == '('; ++n) {
      ByteString childId;
      childId.Format("%s.%d", id, n);
      if (int rc = ParseBodyPart(child, childId.CStr(), subtype.CStr(), depth + 1)) return rc;
      child = p;
      p = ImapNextToken(p);
    }
    return 0;
  }
  char* p = part + 1;
  char* type = p;
  p = ImapNextToken(p);
  char* subtype = p;
  p = ImapNextToken(p);
  ByteString contentType;
  if (int rc = LoweredPair(type, subtype, contentType)) return rc;
  char* parameters = p;
  p = ImapNextToken(p);
  char* bodyId = p;
  p = ImapNextToken(p);
  p = ImapNextToken(p);  // description
  char* encodingToken = p;
  p = ImapNextToken(p);
  char* size = p;
  p = ImapNextToken(p);

  ByteString charset;
  ListValue(parameters, "CHARSET", charset);
  const char* contentId = IsNil(bodyId) ? "" : ImapUnquoteString(bodyId);
  ByteString encoding;
  encoding.Assign(ImapUnquoteString(encodingToken));
  encoding.ToLowerAscii();
  const int64_t partSize = static_cast<int64_t>(ParseUInt64(size));

  if (strcasecmp(contentType.CStr(), "message/rfc822") == 0) {
    p = ImapNextToken(p);  // envelope
    char* body = p;
    p = ImapNextToken(p);
    p = ImapNextToken(p);  // lines
    p = ImapNextToken(p);  // MD5
    char* disposition = p;
    ImapNextToken(p);
    RecordPartEncoding(id, encoding.CStr());
    RecordPartCharset(id, charset.CStr());
    AddMessagePart(id, partSize, contentType.CStr(), "", encoding.CStr(), parameters, multipartMode, contentId,
                   IsNil(disposition) ? "" : disposition);
    if (*body == '\0') return 0;
    ByteString inner;
    if (body[1] == '(') {
      inner.Assign(id);
    } else {
      inner.Format("%s.1", id);
    }
    return ParseBodyPart(body, inner.CStr(), multipartMode, depth + 1);
  }
  if (std::strncmp(contentType.CStr(), "text/", 5) == 0) p = ImapNextToken(p);  // lines
  p = ImapNextToken(p);                                                           // MD5
  char* disposition = p;
  ImapNextToken(p);
  if (IsNil(disposition)) disposition[0] = '\0';

  ByteString name;
  ListValue(parameters, "NAME", name);
  ByteString fileName;
  if (UseAttachmentNameParam && !name.IsEmpty()) {
    fileName.CopyFrom(name);
  } else {
    for (const char* key : {"FILENAME", "FILENAME*"}) {
      ImapWorkText copy;
      char* q = copy.Set(disposition);
      if (q == nullptr) return kOutOfMemory;
      if (*q == '(') ++q;
      while (*q != '\0' && fileName.IsEmpty()) {
        char* token = q;
        q = ImapNextToken(q);
        ImapWorkText list;
        char* l = list.Set(token);
        if (l == nullptr) return kOutOfMemory;
        fileName.Assign(ImapUnquoteString(ImapFindListValue(l, key)));
      }
      if (!fileName.IsEmpty()) {
        if (key[8] == '*' && AutoDecodeSubject) CharsetConverter::DecodeRfc2231Value(fileName, GetCodePage());
        break;
      }
    }
    if (fileName.IsEmpty()) fileName.CopyFrom(name);
  }
  if (AutoDecodeSubject) CharsetConverter::DecodeEncodedWords(fileName, GetCodePage());
  RecordPartEncoding(id, encoding.CStr());
  RecordPartCharset(id, charset.CStr());
  return AddMessagePart(id, partSize, contentType.CStr(), fileName.CStr(), encoding.CStr(), parameters, multipartMode,
                        contentId, disposition);
}

void ImapClientEngine::RecordPartEncoding(const char* id, const char* encoding) {
  if (strcasecmp(id, PartId.CStr()) != 0) return;
  if (strcasecmp(encoding, "base64") == 0) {
    PartEncoding = 1;
  } else if (strcasecmp(encoding, "quoted-printable") == 0) {
    PartEncoding = 2;
  }
}

void ImapClientEngine::RecordPartCharset(const char* id, const char* charset) {
  if (strcasecmp(id, PartId.CStr()) == 0) PartCharset.Assign(charset);
}

int ImapClientEngine::AddMessagePart(const char* id, int64_t size, const char* contentType, const char* fileName,
                                     const char* contentEncoding, const char* parameters, const char* multipartMode,
                                     const char* contentId, const char* contentDisposition) {
  auto text = [](const char* t) { return t != nullptr ? t : ""; };
  int rc = MessagePartList.AppendText(text(contentEncoding));
  if (rc == 0) rc = MessagePartList.AppendText(text(contentType));
  if (rc == 0) rc = MessagePartList.AppendText(text(fileName));
  if (rc == 0) rc = MessagePartList.AppendText(text(id));
  if (rc == 0) rc = MessagePartList.AppendText(text(multipartMode));
  if (rc == 0) rc = MessagePartList.AppendText(text(parameters));
  if (rc == 0) rc = MessagePartList.AppendInt64(size);
  if (rc == 0) rc = MessagePartList.AppendText(text(contentId));
  if (rc == 0) rc = MessagePartList.AppendText(text(contentDisposition));
  if (rc) return rc;
  if (!ParsingStoredResponse) {
    FireMessagePart(text(id), size, text(contentType), text(fileName), text(contentEncoding), text(parameters),
                    text(multipartMode), text(contentId), text(contentDisposition));
  }
  return 0;
}

// ---- Message text and part literals ------------------------------------------------------

void ImapClientEngine::DecodeQuotedPrintableLine(ByteString& line, bool ended) {
  const bool softBreak = line.Length() > 0 && line.CStr()[line.Length() - 1] == '=';
  line.DecodeQuotedPrintable();
  if (ended && !softBreak) line.AppendText("\r\n");
}

int ImapClientEngine::BodyDecodeMode() {
  if (!AutoDecodeParts) return 0;
  if (CurrentAction != kImapFetchText) return PartEncoding;
  if (!AutoDecodeText) return 0;
  if (strcasecmp(MessageContentEncoding.CStr(), "quoted-printable") == 0) return 2;
  if (strcasecmp(MessageContentEncoding.CStr(), "base64") == 0) return 1;
  return 0;
}

int ImapClientEngine::DeliverBodyBytes(const char* data, int length, int64_t done, int64_t total, bool toFile) {
  EncodedWordText converted;
  if (CharsetMode == 1 && jisText) {
    if (int rc = converted.AppendJisAsShiftJis(data, length)) return rc;
    data = converted.CStr();
    length = converted.Length();
  }
  if (toFile) {
    if (int rc = WriteLocalFile(data, length)) return rc;
  } else if (outputStream != nullptr) {
    outputStream->Write(data, length);
  } else if (int rc = MessageText.AppendBytes(data, length)) {
    return rc;
  }
  FireTransfer(1, done, static_cast<int>(done * 100 / (total > 0 ? total : 1)), data, length);
  return 0;
}

int ImapClientEngine::DeliverBodyLine(ByteString& line, bool ended, int64_t done, int64_t total, bool toFile,
                                      ByteString* carry) {
  if (carry != nullptr && !carry->IsEmpty()) {
    ByteString joined;
    int rc = joined.CopyFrom(*carry);
    if (rc == 0) rc = joined.AppendString(line);
    if (rc == 0) rc = line.CopyFrom(joined);
    if (rc) return rc;
    carry->Clear();
  }
  const int mode = BodyDecodeMode();
  if (mode == 1) {
    const int over = line.Length() % 4;
    if (carry != nullptr && over != 0) {
      if (int rc = carry->Assign(line.CStr() + line.Length() - over, over)) return rc;
      line.Resize(line.Length() - over);
    }
    if (int rc = line.DecodeBase64(0, 0, 0)) return rc;
  } else if (mode == 2) {
    DecodeQuotedPrintableLine(line, ended);
  }
  if (mode == 0 && ended) {
    if (int rc = line.AppendText("\r\n")) return rc;
  }
  return DeliverBodyBytes(line.CStr(), line.Length(), done, total, toFile);
}

int ImapClientEngine::ReadBodyLiteral() {
  if (ParseMessageCountResponse(reply.CStr(), nullptr) != 0) return 0;
  int depth = 0;
  bool inQuote = false;
  for (const char* c = reply.CStr(); *c != '\0'; ++c) {
    if (inQuote && *c == '\\' && c[1] != '\0') {
      ++c;
      continue;
    }
    if (*c == '"') inQuote = !inQuote;
    if (*c == '(') ++depth;
    if (*c == ')') --depth;
  }
  ImapWorkText work;
  char* line = work.Set(reply.CStr());
  if (line == nullptr) return kOutOfMemory;
  char* word = ImapTrailingLiteralMarker(line);
  const bool quoted = word[0] == '"';
  int64_t total = 0;
  if (!quoted) {
    if (int rc = LiteralLength(ImapUnquoteString(word), total)) return rc;
    if (depth == 0) return 0;
  }
  const bool toFile = !LocalFile.fileName.IsEmpty();
  if (!toFile && outputStream == nullptr) {
    if (int rc = CheckKeptLiteral(total)) return rc;
  }
  if (quoted || total <= 0) MessageText.Clear();
  if (toFile) {
    if (int rc = OpenLocalFile()) return rc;
  }
  FireStartTransfer(1);
  const bool headerMode = FetchTextAndHeaders && !IncludeHeaders && CurrentAction == kImapFetchText;
  int rc = 0;
  if (quoted) {
    ByteString value;
    value.Assign(ImapUnquoteString(word));
    rc = DeliverBodyLine(value, false, value.Length(), value.Length(), toFile, nullptr);
  } else if (total > 0) {
    // MessageText grows once to the text's size instead of step by step
    // (base64 gives three bytes for four); a block of the last fetch that
    // fits and is not more than twice that size is used again.
    const int64_t expected = BodyDecodeMode() == 1 ? total / 4 * 3 + 3 : total;
    const int64_t capacity = MessageText.Capacity();
    if (toFile || outputStream != nullptr || expected >= (1LL << 30) || capacity < expected || capacity > 2 * expected) {
      MessageText.Clear();
    }
    MessageText.ClearKeepCapacity();
    if (!toFile && outputStream == nullptr && expected < (1LL << 30) && capacity < expected &&
        MessageText.Resize(static_cast<int>(expected)) == 0) {
      MessageText.ClearKeepCapacity();
      // Backed by memory in one step rather than a page fault at a time
      // while the literal streams in.
      PrepareForWriting(MessageText.MutableData(), static_cast<std::size_t>(expected));
    }
    literal_.header = false;
    literal_.headerMode = headerMode;
    literal_.toFile = toFile;
    literal_.total = total;
    rc = StreamLiteral();
  }
  if (rc == 0) FireEndTransfer(1);
  CloseLocalFile();
  return rc;
}

int ImapClientEngine::TakeLiteralLine() {
  LiteralStream& l = literal_;
  // What follows the literal on its last line is not part of it.
  if (reply.Length() > l.total - l.received) reply.Resize(static_cast<int>(l.total - l.received));
  if (l.header) return ProcessHeaderLine(l.partHeaders, reply.CStr(), l.received, l.total);
  if (l.headerMode) {
    // The header lines of a text literal are held in MessageHeaders whatever
    // its target (refused by StreamLiteral, outside the data event).
    l.headerBytes += reply.Length() + 2;
    if (l.headerBytes > kMaxListingBytes) {
      l.keptTooMuch = true;
      return kImapProtocolError;
    }
    // The empty line ends the header.
    if (reply.IsEmpty()) l.headerMode = false;
    return ProcessHeaderLine(false, reply.CStr(), l.received, l.total);
  }
  const int64_t after = l.total - l.received - reply.Length();
  l.received += reply.Length() + (after >= 2 ? 2 : (after > 0 ? after : 0));
  return DeliverBodyLine(reply, after >= 2, l.received, l.total, l.toFile, &l.carry);
}

void ImapClientEngine::StartUnsplitLiteral() {
  LiteralStream& l = literal_;
  if (l.unsplit || l.header || l.headerMode || l.received >= l.total || !l.carry.IsEmpty() ||
      (CharsetMode == 1 && jisText)) {
    return;
  }
  const int mode = BodyDecodeMode();
  if (mode != 0 && mode != 1) return;
  l.unsplit = true;
  unsplitBytes = l.total - l.received;
}

int ImapClientEngine::TakeLiteralPiece(const char* data, int length) {
  LiteralStream& l = literal_;
  if (length > l.total - l.received) length = static_cast<int>(l.total - l.received);
  l.received += length;
  if (BodyDecodeMode() == 0) return DeliverBodyBytes(data, length, l.received, l.total, l.toFile);
  // Base64 decodes straight into MessageText when that is where it goes
  // and it is past its inline storage (a resize back into that would drop
  // the block reserved for the literal).
  const bool intoText = !l.toFile && outputStream == nullptr && MessageText.Length() > ByteString::kInlineSize;
  ByteString& target = intoText ? MessageText : l.decoded;
  if (!intoText) target.ClearKeepCapacity();
  const int start = target.Length();
  if (int rc = target.Resize(start + length / 4 * 3 + 3)) return rc;
  const std::size_t n = base64::DecodePiece(reinterpret_cast<const uint8_t*>(data), static_cast<std::size_t>(length),
                                            reinterpret_cast<uint8_t*>(target.MutableData() + start), false, l.base64);
  target.Resize(start + static_cast<int>(n));
  if (!intoText) return DeliverBodyBytes(target.CStr(), target.Length(), l.received, l.total, l.toFile);
  FireTransfer(1, l.received, static_cast<int>(l.received * 100 / (l.total > 0 ? l.total : 1)), target.CStr() + start,
               static_cast<int>(n));
  return 0;
}

int ImapClientEngine::FireDataIn(char* data, int length, bool eol) {
  if (CurrentAction == kImapIdleRunning || CurrentAction == kImapIdleDone) {
    // IDLE lines go to the host as they come.
    ProtocolClient::FireDataIn(data, length, eol);
    if (!eol || reply.IsEmpty()) return 0;
    return IdleLine();
  }
  if (!literal_.active) return ProtocolClient::FireDataIn(data, length, eol);
  if (literal_.unsplit) {
    literal_.rc = TakeLiteralPiece(data, length);
  } else if (length > kMaxReplyLineBytes - reply.Length()) {
    // A line of a literal read line by line is bounded like a reply line.
    literal_.rc = kImapProtocolError;
    reply.Clear();
    replyLineTooLong = true;
  } else if (reply.AppendBytes(data, length) != 0) {
    literal_.rc = kOutOfMemory;
  } else if (eol) {
    literal_.rc = TakeLiteralLine();
    reply.Clear();
    // Past the header lines of a text literal, the body comes unsplit.
    if (literal_.rc == 0) StartUnsplitLiteral();
  }
  if (literal_.rc != 0 || literal_.received >= literal_.total) {
    // The rest of the answer stays in the connection for the next reply.
    literal_.active = false;
    unsplitBytes = 0;
    SetAcceptData(false);
  }
  return 0;
}

int ImapClientEngine::StreamLiteral() {
  literal_.active = true;
  literal_.received = 0;
  literal_.rc = 0;
  literal_.carry.Clear();
  literal_.headerBytes = 0;
  literal_.keptTooMuch = false;
  literal_.unsplit = false;
  literal_.base64 = base64::PieceState{};
  reply.Clear();
  StartUnsplitLiteral();
  awaitingReply = false;
  SetAcceptData(true);
  DeliverHeldData();
  bool ok = true;
  bool closed = false;
  for (int pass = 1; ok && literal_.active; ++pass) {
    ok = Wait(SelectWaitMillis, this) != 0;
    // Data held back by a paused level is read as a READ event would.
    if (ok && literal_.active && pass % kForcedReceiveSteps == 0) ReceiveOnReadEvent();
    if (ok && literal_.active && !IsConnected()) {
      ok = false;
      closed = true;
    }
  }
  if (!ok) {
    literal_.active = false;
    unsplitBytes = 0;
    SetAcceptData(false);
    // The rest of the literal would be read as responses.
    return closed ? ServerClosedConnection() : LoseReply();
  }
  if (replyLineTooLong) {
    // The rest of the line is still to come: the connection cannot be read
    // as responses any more.
    replyLineTooLong = false;
    ByteString text;
    text.Format("The server sent a line longer than %d bytes.", kMaxReplyLineBytes);
    return RefuseReply(kImapProtocolError, text.CStr());
  }
  if (literal_.keptTooMuch) return CheckKeptLiteral(kMaxListingBytes + 1);
  return literal_.rc;
}

}  // namespace velquor
