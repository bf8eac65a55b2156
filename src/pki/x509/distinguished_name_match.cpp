// Comparing distinguished names: the canonical text (keyword aliases, letter
// case of keywords, blanks and attribute order removed), its token reader,
// and the search of a name in a list of names.

#include <algorithm>
#include <cstring>

#include "foundation/core/memory.h"

#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kMalformed = certificate_format_codes::kMalformedName;

// Strips blanks (0x20) alone, from both ends of [start, end); a stretch of nothing but blanks
// gives an empty token.
int AssignTrimmed(ByteString& token, const char* start, const char* end) {
  while (start < end && *start == ' ') ++start;
  while (end > start && end[-1] == ' ') --end;
  return token.Assign(start, static_cast<int>(end - start));
}

bool IsToken(const ByteString& token, const char* text) { return std::strcmp(token.CStr(), text) == 0; }

// Canonical spellings of the keywords that have aliases.
const char* FoldAlias(const ByteString& keyword) {
  if (IsToken(keyword, "S")) return "ST";
  if (IsToken(keyword, "EMAIL") || IsToken(keyword, "EMAILADDRESS")) return "E";
  if (IsToken(keyword, "TITLE")) return "T";
  return nullptr;
}

// Reads the pairs of text into pairs (keyword, value). 0, 446 or 200.
int ReadPairs(const char* text, PackedStringList& pairs) {
  const char* cursor = text;
  ByteString keyword;
  ByteString token;
  int rc = 0;
  while (*cursor != 0) {
    rc = CertificateFormats::NextNameToken(cursor, keyword);
    if (rc != 0) return rc;
    if (keyword.StartsWith("OID.") && CertificateFormats::IsDottedOid(keyword.CStr() + 4)) rc = keyword.DropFront(4);
    if (rc == 0 && CertificateFormats::IsDottedOid(keyword.CStr())) {
      // KeywordForOid writes its result into keyword while reading the OID, so the OID needs its
      // own copy. An OID outside the table comes back unchanged as the keyword.
      ByteString oid(keyword);
      rc = X509Codec::KeywordForOid(oid, keyword);
    }
    if (rc == 0) rc = keyword.ToUpperAscii();
    if (rc == 0) rc = CertificateFormats::NextNameToken(cursor, token);
    if (rc != 0) return rc;
    if (!IsToken(token, "=")) return kMalformed;
    rc = CertificateFormats::NextNameToken(cursor, token);
    if (rc != 0) return rc;
    const char* folded = FoldAlias(keyword);
    if (folded != nullptr) rc = keyword.Assign(folded);
    if (rc == 0) rc = pairs.AppendBytes(keyword.Data(), keyword.Length());
    if (rc != 0) return rc;
    // In "CN=,O=x" the token after "=" is already the separator, so the pair gets an empty value
    // and no further comma is expected. The empty string is still appended, because JoinSorted
    // relies on keywords and values alternating.
    if (token.IsEmpty() || IsToken(token, ",")) {
      rc = pairs.AppendText("");
      if (rc != 0) return rc;
      continue;
    }
    rc = pairs.AppendBytes(token.Data(), token.Length());
    if (rc == 0) rc = CertificateFormats::NextNameToken(cursor, token);
    if (rc != 0) return rc;
    // A value ends at a comma or the end of the text, so "CN=a=b" is malformed. A single trailing
    // comma, as in "CN=a,", is accepted.
    if (!token.IsEmpty() && !IsToken(token, ",")) return kMalformed;
  }
  return 0;
}

// Borrowed pointers into the packed list, which must stay unchanged while the views are in use.
struct PairView {
  const char* keyword;
  int keywordLength;
  const char* value;
  int valueLength;
};

// Byte order of keyword, then value (neither holds a NUL byte: both come
// from C text).
bool PairLess(const PairView& a, const PairView& b) {
  const int byKeyword = std::strcmp(a.keyword, b.keyword);
  return byKeyword != 0 ? byKeyword < 0 : std::strcmp(a.value, b.value) < 0;
}

// out := the pairs in stable order of keyword and value, joined as
// keyword=value with ",".
int JoinSorted(const PackedStringList& pairs, ByteString& out) {
  const int count = pairs.Count() / 2;
  // An empty list still asks for one element, so the request is never for zero bytes. FreeBlock
  // needs this same size again.
  const std::size_t bytes = sizeof(PairView) * static_cast<std::size_t>(count > 0 ? count : 1);
  auto* views = static_cast<PairView*>(AllocateBlock(bytes));
  if (views == nullptr) return kOutOfMemory;
  int at = 0;
  for (int i = 0; i < count; ++i) {
    at = pairs.NextItem(at, views[i].keyword, views[i].keywordLength);
    at = pairs.NextItem(at, views[i].value, views[i].valueLength);
  }
  // Sorting removes attribute order: "O=b,CN=a" and "CN=a,O=b" both join as "CN=a,O=b". Repeated
  // pairs are all kept.
  std::stable_sort(views, views + count, PairLess);
  int rc = out.Clear();
  for (int i = 0; rc == 0 && i < count; ++i) {
    if (i > 0) rc = out.AppendChar(',');
    if (rc == 0) rc = out.AppendBytes(views[i].keyword, views[i].keywordLength);
    if (rc == 0) rc = out.AppendChar('=');
    if (rc == 0) rc = out.AppendBytes(views[i].value, views[i].valueLength);
  }
  FreeBlock(views, bytes);
  return rc;
}

}  // namespace

bool CertificateFormats::IsDottedOid(const char* text) {
  if (text == nullptr || !IsDigit(static_cast<unsigned char>(text[0]))) return false;
  bool dot = false;
  const char* p = text;
  for (; *p != 0; ++p) {
    if (*p == '.') {
      if (p[-1] == '.') return false;
      dot = true;
    } else if (!IsDigit(static_cast<unsigned char>(*p))) {
      return false;
    }
  }
  return dot && p[-1] != '.';
}

// Yields a quoted string, a single "=" or ",", or a run of other text trimmed of blanks. Quotes
// and backslashes stay in the token, so a quoted comma cannot be taken for a separator.
int CertificateFormats::NextNameToken(const char*& cursor, ByteString& token) {
  int rc = token.Clear();
  if (rc != 0 || cursor == nullptr || *cursor == 0) return rc;
  const char* p = cursor;
  if (*p == '"') {
    for (const char* q = p + 1; *q != 0; ++q) {
      // A backslash takes the next character with it, so \" does not close the string. Testing
      // q[1] keeps the scan from stepping over the final NUL.
      if (*q == '\\' && q[1] != 0) {
        ++q;
      } else if (*q == '"') {
        rc = token.Assign(p, static_cast<int>(q + 1 - p));
        if (rc == 0) cursor = q + 1;
        return rc;
      }
    }
    // Without a closing quote the token is empty and the cursor stays put. ReadPairs then stores
    // an empty value, finds no "=" on its next round and returns kMalformed, so its loop still
    // ends.
    return 0;
  }
  if (*p == '=' || *p == ',') {
    rc = token.Assign(p, 1);
    if (rc == 0) ++cursor;
    return rc;
  }
  // The first character is neither "=" nor "," here, so q[-1] is read only after q has moved. An
  // escaped comma, as in "Lee\, Ann", does not split the run.
  const char* q = p;
  while (*q != 0 && !((*q == '=' || *q == ',') && q[-1] != '\\' )) ++q;
  rc = AssignTrimmed(token, p, q);
  if (rc == 0) cursor = q;
  return rc;
}

int CertificateFormats::CanonicalDistinguishedName(const char* text, ByteString& out) {
  ByteString input;
  int rc = out.Clear();
  if (rc == 0) rc = input.Assign(text);
  // An empty name is valid and has an empty canonical text.
  if (rc != 0 || input.IsEmpty()) return rc;
  PackedStringList pairs;
  rc = ReadPairs(input.CStr(), pairs);
  if (rc == 0) rc = JoinSorted(pairs, out);
  if (rc == kMalformed) {
    out.Clear();
    return rc;
  }
  if (rc != 0) return out.CopyFrom(input);
  return 0;
}

// Values are compared byte for byte: "cn=Ann" equals "CN=Ann" but not "CN=ann". A malformed name
// equals nothing, not even itself.
bool CertificateFormats::SameDistinguishedName(const char* a, const char* b) {
  ByteString canonicalA;
  ByteString canonicalB;
  if (CanonicalDistinguishedName(a, canonicalA) != 0 || CanonicalDistinguishedName(b, canonicalB) != 0) return false;
  return canonicalA.Length() == canonicalB.Length() &&
         std::memcmp(canonicalA.Data(), canonicalB.Data(), static_cast<std::size_t>(canonicalA.Length())) == 0;
}

// A full match, ignoring case, returns at once; a substring match is only remembered. Searching
// "CN=Ann" in {"CN=Ann Lee", "CN=Ann"} therefore gives 1, not 0.
int X509Codec::FindDistinguishedName(const PackedStringList& names, const char* text) {
  if (names.Count() == 0) return -1;
  const bool any = text == nullptr || *text == 0 || std::strcmp(text, "*") == 0;
  ByteString wanted;
  // A name whose canonical text could not be built takes part only in the
  // exact and substring tests.
  const bool wantedCanonical = !any && CertificateFormats::CanonicalDistinguishedName(text, wanted) == 0;
  ByteString entryCanonical;
  int candidate = -1;
  const char* entry = nullptr;
  int length = 0;
  for (int at = 0, i = 0; (at = names.NextItem(at, entry, length)) >= 0; ++i) {
    // Empty entries never match but still count, so the result stays an index into names.
    if (length == 0) continue;
    if (any) return i;
    if (CompareNoCase(entry, text) == 0) return i;
    const bool entryOk = CertificateFormats::CanonicalDistinguishedName(entry, entryCanonical) == 0;
    const bool bothCanonical = wantedCanonical && entryOk;
    if (bothCanonical && CompareNoCase(wanted.CStr(), entryCanonical.CStr()) == 0) return i;
    // The first substring match is kept; later entries can only replace it by matching in full.
    if (candidate >= 0) continue;
    // The plain text is tried first, which lets a bare "Ann" find "CN=Ann". The canonical texts
    // then let "EMAIL=x" find "CN=Ann, E=x".
    if (FindNoCase(entry, text) != nullptr) {
      candidate = i;
    } else if (bothCanonical && !wanted.IsEmpty() && FindNoCase(entryCanonical.CStr(), wanted.CStr()) != nullptr) {
      candidate = i;
    }
  }
  return candidate;
}

}  // namespace velquor
