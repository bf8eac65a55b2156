#include "mail/mail_address_list.h"

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/header_text_encoder.h"

namespace velquor {

namespace {

// The bytes of text without the space and control bytes at both ends.
void TrimmedSpan(const char* text, const char*& start, int& length) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* e = b + std::strlen(text);
  while (b < e && *b <= 0x20) ++b;
  while (e > b && e[-1] <= 0x20) --e;
  start = reinterpret_cast<const char*>(b);
  length = static_cast<int>(e - b);
}

}  // namespace

int MailAddressList::Clear() {
  LineLength = kDefaultLineLength;
  CharsetMode = 0;
  return PackedStringList::Clear();
}

int MailAddressList::Type(int i) const {
  if (i < 0 || i >= AddressCount()) return 0;
  return static_cast<int>(GetItemAsInt64(i * kItemsPerAddress + 3));
}

int MailAddressList::AddAddresses(const char* text, int type) {
  // The addresses of the type go in one pass.
  if (int rc = KeepGroups(kItemsPerAddress, [&](int i) { return Type(i) != type; })) return rc;
  if (text == nullptr || *text == '\0') return 0;
  ByteString copy;
  if (int rc = copy.Assign(text)) return rc;
  char* p = const_cast<char*>(copy.Data());
  char* piece = p;
  bool quoted = false;
  for (;; ++p) {
    char c = *p;
    if (c == '\0') {
      // A separator directly before the end leaves no empty last piece.
      return p != piece ? SplitAddress(piece, type) : 0;
    }
    if (quoted && c == '\\') {
      if (p[1] == '\0') return SplitAddress(piece, type);
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ';')) {
      *p = '\0';
      if (int rc = SplitAddress(piece, type)) return rc;
      piece = p + 1;
    }
  }
}

int MailAddressList::SplitAddress(char* text, int type) {
  static char empty[1] = {'\0'};
  char* name = empty;
  char* mailbox = empty;
  char* plain = empty;
  bool quoted = false;
  bool quotedName = false;
  for (char* p = text; *p != '\0'; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n') {
      *p = '\0';
    } else if (c == '"') {
      *p = '\0';
      if (!quoted) {
        name = p + 1;
        quotedName = true;
      }
      quoted = !quoted;
    } else if (!quoted && (c == '<' || c == '(')) {
      *p = '\0';
      mailbox = p + 1;
    } else if (!quoted && (c == '>' || c == ')')) {
      *p = '\0';
    } else if (quoted) {
      if (c == '\\') {
        if (p[1] == '\0') break;
        ++p;
      }
    } else if (*plain == '\0') {
      plain = p;
    }
  }
  if (*plain != '\0') {
    if (*mailbox != '\0') {
      if (!quotedName) name = plain;
    } else if (std::strchr(plain, '@') != nullptr) {
      mailbox = plain;
    } else if (!quotedName) {
      name = plain;
    }
  }
  return ParseAddress(name, mailbox, "", type);
}

int MailAddressList::ParseAddress(const char* name, const char* address, const char* options, int type) {
  const char* n;
  const char* a;
  int nl;
  int al;
  TrimmedSpan(name != nullptr ? name : "", n, nl);
  TrimmedSpan(address != nullptr ? address : "", a, al);
  // Copies first: name or address may point into this list's storage.
  ByteString nameCopy;
  ByteString addressCopy;
  if (int rc = nameCopy.Assign(n, nl)) return rc;
  if (int rc = addressCopy.Assign(a, al)) return rc;
  if (int rc = AppendBytes(addressCopy.Data(), addressCopy.Length())) return rc;
  if (int rc = AppendBytes(nameCopy.Data(), nameCopy.Length())) return rc;
  if (int rc = AppendText(options != nullptr ? options : "")) return rc;
  return AppendInt(static_cast<int32_t>(type));
}

int MailAddressList::RemoveAddress(int i) {
  if (i < 0 || i >= AddressCount()) return 0;
  for (int k = 0; k < kItemsPerAddress; ++k) {
    if (int rc = RemoveAt(i * kItemsPerAddress)) return rc;
  }
  return 0;
}

int MailAddressList::GetAddress(int type, ByteString& out) const {
  out.Clear();
  int n = AddressCount();
  for (int i = 0; i < n; ++i) {
    if (Type(i) != type) continue;
    if (out.Length() > 0) {
      if (int rc = out.AppendText(", ")) return rc;
    }
    const char* name = Name(i);
    int rc = *name != '\0' ? out.AppendFormat("\"%s\" <%s>", name, Address(i)) : out.AppendText(Address(i));
    if (rc) return rc;
  }
  return 0;
}

int MailAddressList::GetEncodedAddress(int type, ByteString& out) const {
  ByteString plain;
  if (int rc = GetAddress(type, plain)) return rc;
  HeaderTextEncoder encoded;
  if (int rc = encoded.EncodeAddressHeader(plain.CStr(), LineLength, CharsetMode, nullptr)) return rc;
  return out.Assign(encoded.Data(), encoded.Length());
}

}  // namespace velquor
