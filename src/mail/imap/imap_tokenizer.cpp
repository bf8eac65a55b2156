// The tokenizer of IMAP response texts: tokens cut in place, literals moved
// out of their marker, quotes removed, key and value lists searched. Every
// scan stays inside the text: a literal marker is taken as one only when its
// length bytes are valid and its bytes hold no NUL before the text ends.
#include <cstring>
#include <strings.h>

#include "mail/imap/imap_client_engine.h"

namespace velquor {

namespace {

constexpr char kLiteralMarker = 0x0A;
constexpr char kLiteralMark = 0x07;

// The length of the literal piece whose marker is at p; -1 when p holds no
// valid piece (a stray LF, length bytes missing or data running past the end).
int PieceLength(const char* p) {
  if (p[0] != kLiteralMarker) return -1;
  const unsigned char h = static_cast<unsigned char>(p[1]);
  if (h == 0) return -1;
  const unsigned char l = static_cast<unsigned char>(p[2]);
  if (l == 0) return -1;
  const int n = h * 255 + l - 256;
  if (strnlen(p + 3, static_cast<size_t>(n)) != static_cast<size_t>(n)) return -1;
  return n;
}

// A whole literal at p: its pieces, the total of their bytes and the end of
// its encoded form. False when p holds none.
bool ScanLiteral(const char* p, int64_t& total, int& pieces, const char*& end) {
  int n = PieceLength(p);
  if (n < 0) return false;
  total = 0;
  pieces = 0;
  for (;;) {
    total += n;
    ++pieces;
    p += 3 + n;
    if (n != kImapLiteralPiece) break;
    const int next = PieceLength(p);
    if (next < 0) break;
    n = next;
  }
  end = p;
  return true;
}

}  // namespace

int ImapAppendLiteral(ByteString& out, const char* data, int64_t length) {
  int64_t done = 0;
  do {
    const int n = static_cast<int>(length - done > kImapLiteralPiece ? kImapLiteralPiece : length - done);
    const char header[3] = {kLiteralMarker, static_cast<char>((n / 255) % 255 + 1), static_cast<char>(n % 255 + 1)};
    if (int rc = out.AppendBytes(header, 3)) return rc;
    if (int rc = out.AppendBytes(data + done, n)) return rc;
    done += n;
    // Pieces of the full size go on with the next; the reader stops after
    // a shorter piece or where no valid piece follows.
  } while (done < length);
  return 0;
}

char* ImapWorkText::Set(const char* text, int length) {
  if (buffer_.Assign(text != nullptr ? text : "", text != nullptr ? length : 0) != 0) return nullptr;
  // The extra NUL after the terminator.
  if (buffer_.AppendChar('\0') != 0) return nullptr;
  return buffer_.MutableData();
}

bool ImapIsLiteralToken(const char* token) {
  const size_t n = std::strlen(token);
  return token[n + 1] == kLiteralMark && token[n + 2] == '\0';
}

char* ImapNextToken(char* p) {
  while (*p == ' ') ++p;
  int64_t total = 0;
  int pieces = 0;
  const char* end = nullptr;
  if (ScanLiteral(p, total, pieces, end)) {
    // The pieces move to p one after the other, over their markers.
    char* to = p;
    const char* from = p;
    for (int i = 0; i < pieces; ++i) {
      const int n = PieceLength(from);
      std::memmove(to, from + 3, static_cast<size_t>(n));
      to += n;
      from += 3 + n;
    }
    to[0] = '\0';
    to[1] = kLiteralMark;
    to[2] = '\0';
    char* follow = p + (end - p);
    if (*follow != '\0') ++follow;
    while (*follow == ' ') ++follow;
    return follow;
  }
  int depth = 0;
  bool inQuote = false;
  char* q = p;
  for (;;) {
    const char c = *q;
    if (c == '\0') return q;
    if (c == '"') {
      inQuote = !inQuote;
      ++q;
      continue;
    }
    if (inQuote) {
      if (c == '\\') {
        if (q[1] == '\0') return q + 1;
        q += 2;
        continue;
      }
      ++q;
      continue;
    }
    if (c == kLiteralMarker && ScanLiteral(q, total, pieces, end)) {
      q = p + (end - p);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth >= 2) {
        --depth;
      } else if (depth == 1) {
        if (q[1] == '(') break;
        depth = 0;
      } else {
        break;
      }
    } else if (c == ' ' && depth <= 0) {
      break;
    }
    ++q;
  }
  *q = '\0';
  // The next token starts where the rest does.
  ++q;
  while (*q == ' ') ++q;
  return q;
}

char* ImapUnquoteString(char* t) {
  if (*t != '\0' && ImapIsLiteralToken(t)) return t;
  while (*t == '"') ++t;
  if (*t == '\0') return t;
  size_t n = std::strlen(t);
  if (t[n - 1] == '"') t[--n] = '\0';
  char* out = t;
  for (size_t i = 0; i < n; ++i) {
    if (t[i] == '\\') {
      if (i + 1 >= n) break;
      ++i;
    }
    *out++ = t[i];
  }
  *out = '\0';
  return t;
}

char* ImapTrailingLiteralMarker(char* line) {
  size_t n = std::strlen(line);
  if (n == 0) return line;
  char* p = line + n - 1;
  // The trailing stretch of closing parentheses, braces and spaces.
  while (p >= line && (*p == ')' || *p == '}' || *p == ' ')) {
    *p = '\0';
    --p;
  }
  if (p < line) return line + n;
  if (*p == '(' || *p == '{') {
    *p = '\0';
    return p + 1;
  }
  while (p >= line && *p != ' ' && *p != '(' && *p != ')' && *p != '{') --p;
  if (p < line) return line + n;
  *p = '\0';
  return p + 1;
}

char* ImapFindListValue(char* list, const char* key) {
  char* p = list;
  if (*p == '(') ++p;
  while (*p != '\0') {
    char* name = p;
    p = ImapNextToken(p);
    char* value = p;
    p = ImapNextToken(p);
    if (strcasecmp(ImapUnquoteString(name), key) == 0) return value;
  }
  return p;
}

char* ImapSkipNestedLists(char* text) {
  char* p = text;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p != '(') break;
    p = ImapNextToken(p);
  }
  char* token = p;
  ImapNextToken(p);
  return token;
}

}  // namespace velquor
