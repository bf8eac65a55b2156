// The paged-results and sort request controls, the controls of responses
// and the text form of control lists.
#include <cstring>

#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

constexpr const char* kPagedResultsOid = "1.2.840.113556.1.4.319";
constexpr const char* kSortOid = "1.2.840.113556.1.4.473";

// SEQUENCE { oid, FALSE, OCTET STRING value } into out (emptied first).
int WrapControl(DerBuffer& out, const char* oid, const DerBuffer& value) {
  static const uint8_t kFalse = 0x00;
  DerBuffer control;
  int rc = control.AppendElement(oid, -1, 0x04);
  if (rc == kOk) rc = control.AppendElement(&kFalse, 1, 0x01);
  if (rc == kOk) rc = control.AppendElement(value.Data(), value.Length(), 0x04);
  if (rc == kOk) rc = control.WrapContentsAnyLength(0x30);
  out.Clear();
  return rc == kOk ? out.AppendBytes(control.Data(), control.Length()) : rc;
}

bool IsListSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }


}  // namespace

int LdapClientEngine::SetPageSize(int32_t size) {
  PageSize = SingleResultMode ? 0 : size;
  PageCookie.Clear();
  return BuildPagedResultsControl();
}

int LdapClientEngine::BuildPagedResultsControl() {
  PagedResultsControl.Clear();
  if (PageSize == 0) return kOk;
  DerBuffer value;
  int rc = value.AppendInteger(PageSize);
  if (rc == kOk) rc = value.AppendElement(PageCookie.Data(), PageCookie.Length(), 0x04);
  if (rc == kOk) rc = value.WrapContentsAnyLength(0x30);
  if (rc == kOk) rc = WrapControl(PagedResultsControl, kPagedResultsOid, value);
  return rc;
}

int LdapClientEngine::SetSortAttributes(const char* text) {
  if (text == nullptr) text = "";
  if (SortAttributes.Assign(text) != kOk) return kOutOfMemory;
  SortControl.Clear();
  const int length = SortAttributes.Length();
  if (length == 0) return kOk;
  const char* p = SortAttributes.CStr();
  DerBuffer keys;
  int rc = kOk;
  for (int start = 0; rc == kOk && start <= length;) {
    int end = start;
    while (end < length && p[end] != ' ') ++end;
    int at = start;
    const bool reverse = at < end && p[at] == '-';
    if (reverse) ++at;
    const char* slash = static_cast<const char*>(std::memchr(p + at, '/', static_cast<std::size_t>(end - at)));
    const int attributeEnd = slash != nullptr ? static_cast<int>(slash - p) : end;
    DerBuffer key;
    rc = key.AppendElement(p + at, attributeEnd - at, 0x04);
    if (rc == kOk && slash != nullptr && end > attributeEnd + 1) {
      rc = key.AppendElement(p + attributeEnd + 1, end - attributeEnd - 1, 0x80);
    }
    const uint8_t order = reverse ? 0xFF : 0x00;
    if (rc == kOk) rc = key.AppendElement(&order, 1, 0x81);
    if (rc == kOk) rc = key.WrapContentsAnyLength(0x30);
    if (rc == kOk) rc = keys.AppendBytes(key.Data(), key.Length());
    if (end >= length) break;
    start = end + 1;
  }
  if (rc == kOk) rc = keys.WrapContentsAnyLength(0x30);
  if (rc == kOk) rc = WrapControl(SortControl, kSortOid, keys);
  return rc;
}

int LdapClientEngine::ParseResponseControls(const DerBuffer& controls) {
  DerBuffer fields;
  ByteString type, value, third;
  for (int i = 0; controls.GetElement(i, fields) == kOk; ++i) {
    if (fields.GetElement(0, type) != kOk) continue;
    value.Clear();
    fields.GetElement(1, value);
    if (fields.GetElement(2, third) == kOk) value.CopyFrom(third);
    // The cookie drives the engine's own paging only; a paged-results
    // control that no request asked for is listed like any other.
    if (PageSize != 0 && type.EqualsBytes(kPagedResultsOid, static_cast<int>(std::strlen(kPagedResultsOid)))) {
      DerBuffer paged;
      PageCookie.Clear();
      if (paged.Assign(value.Data(), value.Length()) == kOk && paged.StripHeader() == kOk) {
        paged.GetElement(1, PageCookie);
      }
      continue;
    }
    // A server that keeps returning controls cannot make the lists grow
    // without end: past the bound the oldest entry goes.
    if (ResponseControlOids.Count() >= kLdapMaxResponseControls) {
      ResponseControlOids.RemoveAt(0);
      ResponseControlValues.RemoveAt(0);
    }
    if (ResponseControlOids.AppendBytes(type.Data(), type.Length()) != kOk) return kOk;
    if (ResponseControlValues.AppendBytes(value.Data(), value.Length()) != kOk) ResponseControlOids.RemoveLast();
  }
  return kOk;
}

void LdapClientEngine::FormatControlList(const PackedStringList& oids, const PackedStringList& values,
                                         ByteString& out) {
  out.Clear();
  for (int i = 0; i < oids.Count(); ++i) {
    int rc = i > 0 ? out.AppendChar(' ') : kOk;
    if (rc == kOk) rc = out.AppendBytes(oids.GetItem(i), oids.GetItemLength(i));
    if (rc == kOk) rc = out.AppendChar(' ');
    if (rc == kOk) {
      rc = values.GetItemLength(i) > 0 ? out.AppendHex(values.GetItem(i), values.GetItemLength(i)) : out.AppendChar('-');
    }
    if (rc != kOk) {
      out.Clear();
      return;
    }
  }
}

int LdapClientEngine::ParseControlList(const char* text, PackedStringList& oids, PackedStringList& values) {
  oids.Clear();
  values.Clear();
  if (text == nullptr) return kOk;
  const int length = static_cast<int>(std::strlen(text));
  bool wantOid = true;
  for (int i = 0; i < length;) {
    while (i < length && IsListSpace(text[i])) ++i;
    if (i >= length) break;
    int end = i;
    while (end < length && !IsListSpace(text[end])) ++end;
    int rc = kOk;
    if (wantOid) {
      rc = oids.AppendBytes(text + i, end - i);
      if (rc == kOk) rc = values.AppendBytes("", 0);  // an OID alone has an empty value
    } else {
      ByteString bytes;
      for (int j = i; rc == kOk && j + 1 < end; j += 2) {
        const int high = HexDigitValue(text[j]), low = HexDigitValue(text[j + 1]);
        rc = bytes.AppendChar(static_cast<char>(high < 0 || low < 0 ? 0xFF : high * 16 + low));
      }
      if (rc == kOk) rc = values.SetItemBytes(values.Count() - 1, bytes.Data(), bytes.Length());
    }
    if (rc != kOk) {
      oids.Clear();
      values.Clear();
      return kOutOfMemory;
    }
    wantOid = !wantOid;
    i = end;
  }
  return kOk;
}

}  // namespace velquor
