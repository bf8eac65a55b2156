// The header list: fields, lookup, continuation lines and header blocks.
#include "foundation/text/header_list.h"

#include <cstring>

#include "foundation/text/charset_string.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

// Removes spaces (0x20) from both ends of the C string at p in place; returns its start.
char* TrimSpaces(char* p) {
  while (*p == ' ') ++p;
  std::size_t n = std::strlen(p);
  while (n > 0 && p[n - 1] == ' ') p[--n] = 0;
  return p;
}

}  // namespace

int HeaderList::IndexOfName(const char* name) const {
  if (name == nullptr) name = "";
  const int count = HeaderCount();
  for (int i = 0; i < count; ++i) {
    if (CompareNoCase(pairs_.GetItem(2 * i), name) == 0) return i;
  }
  return -1;
}

int HeaderList::AddHeader(const char* name, const char* value) {
  if (name != nullptr && *name != 0) {
    if (pairs_.AppendText(name) != kOk) return kOk;
    if (pairs_.AppendText(value != nullptr ? value : "") != kOk) pairs_.RemoveLast();
    return kOk;
  }
  if (value == nullptr || HeaderCount() == 0) return kOk;
  const int last = pairs_.Count() - 1;
  if (pairs_.GetItemLength(last) > 0) {
    // Join with one blank; both appends or neither.
    ByteString joined;
    if (joined.Assign(" ") != kOk || joined.AppendText(value) != kOk) return kOk;
    pairs_.AppendToLastItem(joined.Data());
  } else {
    pairs_.AppendToLastItem(value);
  }
  return kOk;
}

const char* HeaderList::GetHeader(const char* name) const {
  const int i = IndexOfName(name);
  return i < 0 ? "" : HeaderValue(i);
}

int HeaderList::FindHeader(const char* name, ByteString& value) const {
  const int i = IndexOfName(name);
  if (i < 0) return kHeaderNotFound;
  return value.Assign(pairs_.GetItem(2 * i + 1), pairs_.GetItemLength(2 * i + 1));
}

int HeaderList::SetHeaderName(int32_t i, const char* text) {
  if (i < 0 || i >= HeaderCount()) return kArrayIndexOutOfRange;
  return pairs_.SetItemText(2 * i, text != nullptr ? text : "");
}

int HeaderList::SetHeaderValue(int32_t i, const char* text) {
  if (i < 0 || i >= HeaderCount()) return kArrayIndexOutOfRange;
  return pairs_.SetItemText(2 * i + 1, text != nullptr ? text : "");
}

int HeaderList::ParseHeaders(const char* text) {
  if (text == nullptr) return kOk;
  const char* p = text;
  CharsetString line;
  while (*p != 0) {
    const char* lf = std::strchr(p, '\n');
    const char* end = lf != nullptr ? lf : p + std::strlen(p);
    const char* next = lf != nullptr ? lf + 1 : end;
    if (end > p && end[-1] == '\r' && lf != nullptr) --end;
    if (end == p) break;  // the empty line that ends the block
    if (line.Assign(p, static_cast<int>(end - p)) != kOk) return kOutOfMemory;
    p = next;
    // Only a blank or tab starts a continuation line; a line with an empty
    // name otherwise (one that begins with a colon) names no field and is skipped.
    const bool continuation = line.Data()[0] == ' ' || line.Data()[0] == '\t';
    char* value = TrimSpaces(line.SplitHeaderLine());
    char* name = TrimSpaces(line.MutableData());
    if (continuation) {
      if (*value != 0) AddHeader("", value);
    } else if (*name != 0) {
      AddHeader(name, value);
    }
  }
  return kOk;
}

int HeaderList::Clear() {
  lines_.Clear();
  pairs_.Clear();
  return kOk;
}

int HeaderList::AppendNumberedLine(int32_t n, const char* text) {
  const int old = lines_.Length();
  if (lines_.AppendInt(n) != kOk || lines_.AppendChar('\t') != kOk || lines_.AppendText(text != nullptr ? text : "") != kOk ||
      lines_.AppendBytes("\r\n", 2) != kOk) {
    lines_.Resize(old);
  }
  return kOk;
}

}  // namespace velquor
