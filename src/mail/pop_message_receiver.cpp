// PopMessageReceiver: the lines of a RETR or TOP answer into headers, body
// lines and output; the one-line answers' numbers.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/encoded_word_text.h"
#include "mail/pop_client_engine.h"

namespace velquor {

namespace {

// Every this many wait slices of a message one receive is forced.
constexpr int kForcedReceivePasses = 100;

// The first CR LF in [at, end), or null; memchr finds the CRs (memmem sets
// up too much for the short distances between line ends).
const char* FindCrLf(const char* at, const char* end) {
  while (at < end) {
    const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<size_t>(end - at)));
    // A CR in the last byte counts as no match, because its partner is not in the range yet.
    // TakeBodyPiece relies on this and holds such a CR back for the next piece.
    if (cr == nullptr || cr + 1 >= end) return nullptr;
    if (cr[1] == '\n') return cr;
    // A CR without an LF is passed over as text: in "a\rb\r\n" the result points at offset 3.
    at = cr + 1;
  }
  return nullptr;
}

bool IsDecodedHeader(const char* name) {
  static const char* const kNames[] = {"Subject", "From", "To", "Cc", "Reply-To"};
  for (const char* n : kNames) {
    if (strcasecmp(name, n) == 0) return true;
  }
  return false;
}

}  // namespace

bool PopReplyParser::ParseStat(const char* reply, int32_t& count, int64_t& size) {
  // The status is skipped by length, four bytes for "+OK ", so "+OK 3 1200" gives count 3 and size
  // 1200. Both outputs are written only after both numbers were read, so a refused reply leaves
  // the caller's old values in place.
  const char* at = std::strlen(reply) > 4 ? reply + 4 : "";
  const char* space = std::strchr(at, ' ');
  const char* countText = at;
  const char* sizeText = space != nullptr ? space + 1 : at;
  uint64_t c = 0;
  uint64_t s = 0;
  if (!ReadDecimalAtMost(countText, INT32_MAX, c) || !ReadDecimalAtMost(sizeText, INT64_MAX, s)) return false;
  count = static_cast<int32_t>(c);
  size = static_cast<int64_t>(s);
  return true;
}

// The size is what follows the first space after the status: "+OK 2 1834" gives 1834. A reply
// without that second number gives 0, while a number ReadDecimalAtMost refuses gives -1, which
// QueryMessageSize turns into an error.
int64_t PopReplyParser::ParseListSize(const char* reply) {
  if (std::strlen(reply) <= 4) return 0;
  const char* space = std::strchr(reply + 4, ' ');
  if (space == nullptr) return 0;
  const char* text = space + 1;
  uint64_t size = 0;
  return ReadDecimalAtMost(text, INT64_MAX, size) ? static_cast<int64_t>(size) : -1;
}

// Steps over the message number and the blanks after it, so "+OK 2 abc" gives "abc". The result
// points into the reply and must be copied before the next reply replaces it.
const char* PopReplyParser::ParseUid(const char* reply) {
  const char* at = std::strlen(reply) > 4 ? reply + 4 : "";
  while (*at >= '0' && *at <= '9') ++at;
  while (*at == ' ' || *at == '\t') ++at;
  return at;
}

// Splits at the first space: "3 abc" returns 3 with rest at "abc". Without a space, rest is an
// empty string, and a refused number returns -1. Rest points into the line and lives only as long
// as it does.
int32_t PopReplyParser::ParseListingLine(const char* line, const char*& rest) {
  const char* space = std::strchr(line, ' ');
  rest = space != nullptr ? space + 1 : "";
  uint64_t number = 0;
  return ReadDecimalAtMost(line, INT32_MAX, number) ? static_cast<int32_t>(number) : -1;
}

int PopMessageReceiver::Reset() {
  int ok = ProtocolClient::Reset();
  if (SetEol("\r\n", 2) != 0) ok = 0;
  // ReceiveState steers OnLine: at 0 lines are command replies, at 1 message headers, at 2 the
  // body.
  ReceiveState = 0;
  BytesReceived = 0;
  AllowTerminationOctetInBody = 0;
  AccumulateText = false;
  iso2022Seen = false;
  lastHeaderDecoded = false;
  return ok;
}

int PopMessageReceiver::OnConnectComplete(int code) {
  ReceiveState = 0;
  BytesReceived = 0;
  HeaderLine.Clear();
  return ProtocolClient::OnConnectComplete(code);
}

int PopMessageReceiver::ReceiveMessage() {
  // The state must be 1 before DeliverHeldData runs, since OnLine would take the message's first
  // lines as replies at state 0.
  ReceiveState = 1;
  BytesReceived = 0;
  bulkBody = false;
  SetAcceptData(true);
  DeliverHeldData();
  // A short message can be complete in the held data alone. The state is then back at 0 and no
  // wait is made.
  bool ok = ReceiveState == 0 || Wait(SelectWaitMillis, this) != 0;
  bool closed = false;
  for (int pass = 1; ok && ReceiveState != 0; ++pass) {
    if (pass % kForcedReceivePasses == 0) ReceiveOnReadEvent();
    if (ReceiveState == 0) break;
    ok = Wait(SelectWaitMillis, this) != 0;
    // A wait that succeeds on a lost connection with the message unfinished would otherwise repeat
    // without an end.
    if (ok && ReceiveState != 0 && !IsConnected()) {
      ok = false;
      closed = true;
    }
  }
  // A message that reached its end counts as received even if the last wait failed.
  if (ok || ReceiveState == 0) return 0;
  // The rest of the answer would be read as replies: the session ends here.
  ReceiveState = 0;
  CloseLocalFile();
  SetConnected(false);
  return closed ? ServerClosedConnection() : kInterrupted;
}

bool PopMessageReceiver::MoreReceivedDataWaiting() {
  return receiveQueue.BufferedLength() > 0 || tlsLineBuffer.BufferedLength() > 0 || !pendingPlaintext.IsEmpty();
}

// Accumulating in MessageText is independent of where else the data goes, but the stream takes
// precedence over the local file. With eol set a CR LF is added; TakeBodyPiece passes false
// because its bytes already contain their line ends.
int PopMessageReceiver::Output(const char* data, int length, bool eol) {
  if (AccumulateText) {
    int rc = MessageText.AppendBytes(data, length);
    if (rc == 0 && eol) rc = MessageText.AppendText("\r\n");
    if (rc) FireError(kOutOfMemory, "Out of memory while accumulating body text.");
  }
  if (outputStream != nullptr) {
    if (length > 0) outputStream->Write(data, length);
    if (eol) outputStream->Write("\r\n", 2);
    return 0;
  }
  int rc = length > 0 ? WriteLocalFile(data, length) : 0;
  if (rc == 0 && eol) rc = WriteLocalFile("\r\n", 2);
  return rc;
}

int PopMessageReceiver::EndOfHeaders() {
  if (IncludeHeaders) Output("", 0, true);
  ReceiveState = 2;
  // The body goes up in the pieces received, not line by line, unless its
  // lines are converted one by one.
  bulkBody = !(CharsetMode == 1 && iso2022Seen);
  if (bulkBody) {
    // The body starts at a line start, so a dot in its first byte is already tested. The carry is
    // emptied so that nothing left from an earlier message is joined to this one.
    bodyLineStart = true;
    bodyCarry.Clear();
    unsplitBytes = kUnsplitUntilHandedBack;
  }
  return FireStartTransfer(1);
}

// Works in place on one piece of any size, removing stuffed dots and looking for the terminating
// line. For "..a\r\n.\r\n" it puts out ".a\r\n" and sets restAt to 8. Bytes that cannot be judged
// yet wait in bodyCarry.
int PopMessageReceiver::TakeBodyPiece(char* data, int length) {
  if (!bodyCarry.IsEmpty()) {
    if (bodyJoined.Assign(bodyCarry.Data(), bodyCarry.Length()) != 0 || bodyJoined.AppendBytes(data, length) != 0) {
      FireError(kOutOfMemory, "Out of memory while receiving body text.");
      return kOutOfMemory;
    }
    bodyCarry.Clear();
    data = bodyJoined.MutableData();
    length = bodyJoined.Length();
  }
  // Lines end at CR LF. Kept bytes move down over the dots taken out.
  int in = 0;
  int out = 0;
  int restAt = -1;  // where what follows the terminating line starts
  int held = length;  // where the bytes left for the next piece start
  while (in < length) {
    if (bodyLineStart && data[in] == '.') {
      const int left = length - in;
      // These two cases also keep the next test in bounds: past them, a CR at in + 1 means that at
      // least three bytes are left.
      if (left == 1 || (left == 2 && data[in + 1] == '\r')) {
        held = in;  // "." or ".\r": the next piece tells
        break;
      }
      if (data[in + 1] == '\r' && data[in + 2] == '\n') {
        // With AllowTerminationOctetInBody, a lone dot ends the message only if nothing follows it
        // in the piece or in the buffers. Otherwise the dot stays in the text as a normal line.
        if (!(AllowTerminationOctetInBody && (left > 3 || MoreReceivedDataWaiting()))) {
          restAt = in + 3;
          break;
        }
      } else {
        ++in;  // a stuffed dot
      }
    }
    const char* crlf = FindCrLf(data + in, data + length);
    int end = length;
    if (crlf != nullptr) {
      end = static_cast<int>(crlf - data) + 2;
      bodyLineStart = true;
    } else {
      bodyLineStart = false;
      // A last CR may start the line end the next piece completes.
      if (data[length - 1] == '\r') held = end = length - 1;
    }
    // The write position never passes the read position, but the two ranges can overlap, which
    // needs memmove.
    if (out != in) std::memmove(data + out, data + in, static_cast<size_t>(end - in));
    out += end - in;
    in = end;
    if (crlf == nullptr) break;
  }
  if (restAt < 0 && held < length && bodyCarry.Assign(data + held, length - held) != 0) {
    FireError(kOutOfMemory, "Out of memory while receiving body text.");
    return kOutOfMemory;
  }
  // The kept text goes out in one piece, Transfer reports it line by line
  // (a line the piece cuts off with EOL false).
  int rc = out > 0 ? Output(data, out, false) : 0;
  const int64_t total = GetTransferTotal();
  for (int at = 0; rc == 0 && at < out;) {
    const char* crlf = FindCrLf(data + at, data + out);
    const int lineEnd = crlf != nullptr ? static_cast<int>(crlf - data) : out;
    const int next = crlf != nullptr ? lineEnd + 2 : out;
    // Line ends are counted, removed dots are not. With a total of 2000, 500 bytes give 25
    // percent; without a total the percentage stays 0.
    BytesReceived += next - at;
    const int percent = BytesReceived >= 1 && total >= 1 ? static_cast<int>(BytesReceived * 100 / total) : 0;
    rc = FireTransfer(1, BytesReceived, percent, data + at, lineEnd - at, crlf != nullptr);
    at = next;
  }
  if (restAt < 0) return rc;
  // What followed the message is read as replies again.
  const bool kept = HandBackUnsplit(data + restAt, length - restAt) == 0;
  ReceiveState = 0;
  bulkBody = false;
  CloseLocalFile();
  const int ended = FireEndTransfer(1);
  // If the bytes after the message could not be handed back, later replies would be incomplete, so
  // the connection is given up.
  if (!kept) SetConnected(false);
  return rc != 0 ? rc : ended;
}

int PopMessageReceiver::OnLine(char* data, int length, bool eol) {
  if (ReceiveState == 0) {
    // The reply line before each message clears the flag, so one message's character set does not
    // carry over to the next.
    iso2022Seen = false;
    return ProtocolClient::OnDataIn(data, length, eol);
  }
  if (ReceiveState > 2) return 0;
  if (ReceiveState == 2 && bulkBody) {
    int rc = length > 0 ? TakeBodyPiece(data, length) : 0;
    // The line end was cut off before the call, so it is fed in as a piece of its own. A line "."
    // is first held, then joined to ".\r\n", which ends the message. The state is tested again
    // because the first piece may have ended it.
    if (rc == 0 && eol && ReceiveState == 2) {
      char lineEnd[2] = {'\r', '\n'};
      rc = TakeBodyPiece(lineEnd, 2);
    }
    return rc;
  }
  if (ReceiveState == 1) {
    BytesReceived += length + (eol ? 2 : 0);
    const bool dotLine = length == 1 && data[0] == '.';
    // A message can end without an empty line after its headers. The dot then closes the headers
    // here and goes on to the body code below, which ends the transfer.
    if (length == 0 || dotLine) {
      EndOfHeaders();
      if (!dotLine) return 0;
    } else {
      if (int rc = HeaderLine.Assign(data, length)) return rc;
      const char* value = HeaderLine.SplitHeaderLine();
      if (value == nullptr) value = "";
      const char* name = HeaderLine.CStr();
      EncodedWordText decoded;
      const char* listed = value;
      if (CharsetMode == 1) {
        if (!iso2022Seen && (std::strstr(value, "=?iso-2022-jp?") != nullptr || std::strstr(value, "=?ISO-2022-JP?") != nullptr)) {
          iso2022Seen = true;
        }
        // An empty name follows the decision made for the header before it, so the later lines of
        // a folded Subject are decoded as well. Only OnHeaderParsed gets the decoded text;
        // FireHeader and the output keep the received one.
        if (IsDecodedHeader(name) || (*name == '\0' && lastHeaderDecoded)) {
          if (decoded.AppendDecodedIso2022JpWords(value) == 0) listed = decoded.CStr();
          lastHeaderDecoded = true;
        } else {
          lastHeaderDecoded = false;
        }
      }
      if (IncludeHeaders) Output(data, length, eol);
      OnHeaderParsed(name, listed);
      return FireHeader(name, value);
    }
  }
  // The body.
  if (length >= 1 && data[0] == '.') {
    if (length == 1 && !(AllowTerminationOctetInBody && MoreReceivedDataWaiting())) {
      ReceiveState = 0;
      bulkBody = false;
      // Splitting into lines resumes, since what comes next is a reply again.
      unsplitBytes = 0;
      CloseLocalFile();
      return FireEndTransfer(1);
    }
    if (length > 1) {
      // The stuffed dot goes before any conversion: "..x" becomes ".x".
      ++data;
      --length;
    }
  }
  EncodedWordText converted;
  // The conversion can change the length, so the byte count below is that of the converted text.
  if (CharsetMode == 1 && iso2022Seen && converted.AppendJisAsShiftJis(data, length) == 0) {
    data = converted.MutableData();
    length = converted.Length();
  }
  BytesReceived += length + (eol ? 2 : 0);
  if (int rc = Output(data, length, eol)) return rc;
  const int64_t total = GetTransferTotal();
  const int percent = BytesReceived >= 1 && total >= 1 ? static_cast<int>(BytesReceived * 100 / total) : 0;
  return FireTransfer(1, BytesReceived, percent, data, length, eol);
}

}  // namespace velquor
