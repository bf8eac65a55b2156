// RecordSplitter: records cut at a terminator or at recordLength bytes.
#include "http/websocket/record_splitter.h"

#include <cstring>

namespace velquor {

namespace {

// The first index of needle wholly inside [from, to) of text, or -1.
int FindInside(const ByteString& text, int from, int to, const ShortString& needle) {
  const int n = needle.Length();
  // The whole needle must fit before to, so a terminator that has only partly arrived is no match.
  for (int i = from; i + n <= to; ++i)
    if (std::memcmp(text.Data() + i, needle.Data(), static_cast<std::size_t>(n)) == 0) return i;
  return -1;
}

}  // namespace

int RecordSplitter::Append(const void* data, int length) {
  if (data == nullptr || length < 1) return kOk;
  return buffer.AppendBytes(data, length);
}

int RecordSplitter::ReadLine(ByteString& out, int& found) {
  // An empty line and no record both leave out empty; only found = 1 tells the empty line apart.
  out.Clear();
  found = 0;
  const int unread = buffer.Length() - readPos;
  if (unread <= 0) {
    readPos = 0;
    return buffer.Clear();
  }
  if (terminator.IsEmpty()) {
    int rc = out.Assign(buffer.Data() + readPos, unread);
    if (rc != kOk) return rc;
    readPos = 0;
    return buffer.Clear();
  }
  const int limit = recordLength < 1 ? 1 : recordLength;
  // The terminator counts towards the limit: with a limit of 10 and CRLF, at most 8 bytes can
  // precede a terminator that is found.
  const int window = unread >= limit ? limit : unread;
  const int at = FindInside(buffer, readPos, readPos + window, terminator);
  if (at >= 0) {
    int rc = out.Assign(buffer.Data() + readPos, at - readPos);
    if (rc != kOk) return rc;
    found = 1;
    // Only the position moves; consumed bytes stay in the buffer until a call finds no complete
    // record.
    readPos = at + terminator.Length();
    return kOk;
  }
  if (unread >= limit) {
    int rc = out.Assign(buffer.Data() + readPos, limit);
    if (rc != kOk) return rc;
    readPos += limit;
    return kOk;
  }
  // The unfinished rest moves to the front, so later calls do not keep consumed bytes.
  if (readPos > 0) {
    int rc = buffer.DropFront(readPos);
    if (rc != kOk) return rc;
    readPos = 0;
  }
  return kOk;
}

}  // namespace velquor
