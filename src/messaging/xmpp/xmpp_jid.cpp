// Jabber ID parsing, formatting and node escaping.
#include "messaging/xmpp/xmpp_jid.h"

#include <cstring>

namespace velquor {
namespace {

// Cuts a JID text into its parts, joins them again and rewrites a node between its two forms.
// Escape and Unescape build their result in a second string and put it in place of s once the loop
// has succeeded; both ask StartsHexPair whether a backslash begins an escape. GetFull runs through
// GetNode, so asking for the full text also changes the stored node.
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that IsHexDigit has accepted; 'f' gives 102 - 97 + 10 = 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A backslash at i that two hex digits follow.
bool StartsHexPair(const ByteString& s, int i) {
  return s[i] == '\\' && i + 2 < s.Length() && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]);
}

// The escape code of a byte that a node cannot hold, or null.
const char* EscapeCode(char c) {
  switch (c) {
    case ' ': return "20";
    case '"': return "22";
    case '&': return "26";
    case '\'': return "27";
    case '/': return "2f";
    case ':': return "3a";
    case '<': return "3c";
    case '>': return "3e";
    case '@': return "40";
    default: return nullptr;
  }
}

int Replace(ByteString& s, ByteString& built) {
  return s.Assign(built.Data(), built.Length());
}

}  // namespace

int XmppJid::Set(const char* text, const char* defaultDomain, const char* defaultResource) {
  ByteString copy;
  if (copy.Assign(text) != kOk) return kOutOfMemory;
  int slash = copy.IndexOf("/");
  int rc;
  if (slash >= 0) {
    // For "ann@host/home" slash is 8, so the resource takes 13 - 8 - 1 = 4 bytes, and node holds
    // "ann@host" until the domain is cut off below.
    rc = resource.Assign(copy.Data() + slash + 1, copy.Length() - slash - 1);
    if (rc == kOk) rc = node.Assign(copy.Data(), slash);
  } else {
    rc = resource.Assign(defaultResource);
    if (rc == kOk) rc = node.CopyFrom(copy);
  }
  if (rc != kOk) return rc;
  int at = node.IndexOf("@");
  if (at < 0) return domain.Assign(defaultDomain);
  rc = domain.Assign(node.Data() + at + 1, node.Length() - at - 1);
  if (rc != kOk) return rc;
  // Comes last, because the domain is copied out of the bytes this cuts away.
  return node.Resize(at);
}

int XmppJid::Clear() {
  text.Clear();
  node.Clear();
  domain.Clear();
  resource.Clear();
  return kOk;
}

const char* XmppJid::GetNode(int escaped) {
  if (escaped != 0) {
    Escape(node);
  } else {
    Unescape(node);
  }
  return node.Data();
}

const char* XmppJid::GetFull(int escaped) {
  GetNode(escaped);
  int rc;
  if (!node.IsEmpty()) {
    rc = text.CopyFrom(node);
    if (rc == kOk && !domain.IsEmpty()) {
      rc = text.AppendChar('@');
      if (rc == kOk) rc = text.AppendString(domain);
    }
  } else {
    rc = text.CopyFrom(domain);
  }
  if (rc == kOk && !resource.IsEmpty()) {
    rc = text.AppendChar('/');
    if (rc == kOk) rc = text.AppendString(resource);
  }
  if (rc != kOk) text.Clear();
  return text.Data();
}

int XmppJid::Escape(ByteString& s) {
  s.TrimChar(' ');
  ByteString built;
  for (int i = 0; i < s.Length(); ++i) {
    char c = s[i];
    const char* code = EscapeCode(c);
    int rc;
    if (code != nullptr) {
      rc = built.AppendChar('\\');
      if (rc == kOk) rc = built.AppendText(code);
    } else if (c == '\\' && !StartsHexPair(s, i)) {
      // Text already escaped passes unchanged: in "a\20b" the pair is kept, while "a\xy" becomes
      // "a\5cxy".
      rc = built.AppendText("\\5c");
    } else {
      rc = built.AppendChar(c);
    }
    if (rc != kOk) return rc;
  }
  return Replace(s, built);
}

int XmppJid::Unescape(ByteString& s) {
  s.TrimChar(' ');
  ByteString built;
  for (int i = 0; i < s.Length(); ++i) {
    int rc;
    if (StartsHexPair(s, i)) {
      rc = built.AppendChar(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      // Together with the loop's own step this passes all three bytes of the pair; "\40" has given
      // 4 * 16 + 0 = 64, the at sign.
      i += 2;
    } else {
      rc = built.AppendChar(s[i]);
    }
    if (rc != kOk) return rc;
  }
  return Replace(s, built);
}

}  // namespace velquor
