// The typed writers and readers of the hello extensions whose bodies the
// engine builds or inspects field by field.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/suites/algorithm_names.h"
#include "tls/messages/hello_records.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

using tls_wire::Attach;

namespace {

// The type is set after the bytes are stored, so a failed Assign does not relabel the extension.
int Store(TlsExtension& extension, int type, const WireBuffer& body) {
  const int rc = extension.Data.Assign(body.Bytes(), body.Length());
  if (rc == kOk) extension.Type = type;
  return rc;
}

// The items of a comma-separated text, each trimmed of blanks; stops at the
// first nonzero result of visit.
template <class Visit>
int ForEachItem(const char* text, Visit visit) {
  // Null text has no items, but an empty string has one of length 0, and "a,,b" gives three visits
  // with an empty one in the middle. The pointer passed to visit is not terminated at the item's
  // end, so the length must be used.
  if (text == nullptr) return kOk;
  for (const char* p = text;;) {
    const char* end = std::strchr(p, ',');
    const char* stop = end != nullptr ? end : p + std::strlen(p);
    const char* first = p;
    while (first < stop && (*first == ' ' || *first == '\t')) ++first;
    const char* last = stop;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
    const int rc = visit(first, static_cast<int>(last - first));
    if (rc != kOk) return rc;
    if (end == nullptr) return kOk;
    p = end + 1;
  }
}

}  // namespace

// Leaves Type to the caller. With prefixWidth 2, three data bytes become 00 03 and the data; a
// width other than 1 or 2 writes no prefix. With width 1 the length has to fit one byte.
int TlsExtension::SetData(const char* data, int length, int prefixWidth) {
  WireBuffer body;
  int rc = kOk;
  if (prefixWidth == 2) rc = body.PutUInt16(static_cast<uint32_t>(length));
  if (prefixWidth == 1) rc = body.PutByte(length);
  if (rc == kOk && length > 0) rc = body.PutBytes(data, 0, length);
  return rc != kOk ? rc : Data.Assign(body.Bytes(), body.Length());
}

int TlsExtension::SetServerName(const char* host) {
  const int length = host != nullptr ? static_cast<int>(std::strlen(host)) : 0;
  WireBuffer body;
  // The list length covers the name type (1 byte) and the name length (2 bytes) besides the host.
  // "example.com" has 11 characters, so this field is 14 and the whole body 16 bytes.
  int rc = body.PutUInt16(static_cast<uint32_t>(length + 3));
  // Name type 0 is host_name in RFC 6066.
  if (rc == kOk) rc = body.PutByte(0);
  if (rc == kOk) rc = body.PutUInt16(static_cast<uint32_t>(length));
  if (rc == kOk && length > 0) rc = body.PutBytes(host, 0, length);
  return rc != kOk ? rc : Store(*this, tls_extension_types::kServerName, body);
}

int TlsExtension::SetSupportedGroups(const PackedStringList& ids) {
  WireBuffer body;
  // Two bytes per id, so three ids give a list length of 6.
  int rc = body.PutUInt16(static_cast<uint32_t>(2 * ids.Count()));
  for (int i = 0; rc == kOk && i < ids.Count(); ++i) rc = body.PutUInt16(static_cast<uint32_t>(ids.GetItemAsInt64(i)));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kSupportedGroups, body);
}

int TlsExtension::SetSignatureAlgorithms(const char* names) {
  WireBuffer body;
  // The number of items is unknown until the text is walked, so the length is patched in
  // afterwards.
  int rc = body.PutUInt16(0);
  if (rc == kOk) {
    rc = ForEachItem(names, [&](const char* name, int length) {
      ByteString one;
      int code = 0;
      // The item is copied because the name lookup needs a terminated string. The cast keeps the
      // lambda's returns at one type, which its deduced return type requires.
      if (one.Assign(name, length) != kOk) return static_cast<int>(kOutOfMemory);
      // One unknown name fails the whole call, and the extension keeps its former type and data.
      if (SignatureSchemeFromName(one.CStr(), code) != kOk) return -1;
      return body.PutUInt16(static_cast<uint32_t>(code));
    });
  }
  if (rc == kOk) rc = body.PatchUInt16(0, static_cast<uint32_t>(body.Length() - 2));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kSignatureAlgorithms, body);
}

int TlsExtension::SetAlpnProtocols(const char* names) {
  WireBuffer body;
  int rc = body.PutUInt16(0);
  if (rc == kOk) {
    rc = ForEachItem(names, [&](const char* name, int length) {
      // A protocol name has a one-byte length, so a name of 256 or more characters is passed over
      // and the remaining names are still written.
      if (length >= 256) return static_cast<int>(kOk);
      const int put = body.PutByte(length);
      return put != kOk ? put : body.PutBytes(name, 0, length);
    });
  }
  // For "h2,http/1.1" the entries take 1 + 2 and 1 + 8 bytes, so the stored length is 12 and the
  // body is 14 bytes.
  if (rc == kOk) rc = body.PatchUInt16(0, static_cast<uint32_t>(body.Length() - 2));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kAlpn, body);
}

int TlsExtension::SetSelectedIdentity(int index) {
  WireBuffer body;
  // The server's form of pre_shared_key: the bare index of the identity it chose, without a list
  // around it.
  const int rc = body.PutUInt16(static_cast<uint32_t>(index));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kPreSharedKey, body);
}

int TlsExtension::SetMaxEarlyDataSize(uint32_t size) {
  WireBuffer body;
  const int rc = body.PutUInt32(size);
  return rc != kOk ? rc : Store(*this, tls_extension_types::kEarlyData, body);
}

int TlsExtension::SetSupportedVersions(const PackedStringList& versions) {
  WireBuffer body;
  // The ClientHello form has a one-byte list length, which limits it to 127 versions (254 bytes).
  int rc = body.PutByte(2 * versions.Count());
  for (int i = 0; rc == kOk && i < versions.Count(); ++i)
    rc = body.PutUInt16(static_cast<uint32_t>(versions.GetItemAsInt64(i)));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kSupportedVersions, body);
}

// The ServerHello form is one version with no length in front. GetSupportedVersions expects the
// list form and would take this version's first byte as a length.
int TlsExtension::SetSupportedVersions(int version) {
  WireBuffer body;
  const int rc = body.PutUInt16(static_cast<uint32_t>(version));
  return rc != kOk ? rc : Store(*this, tls_extension_types::kSupportedVersions, body);
}

int TlsExtension::GetSupportedVersions(PackedStringList& versions) const {
  // Another extension type is not an error: the call returns kOk and adds nothing, so a caller can
  // try it on any extension.
  if (Type != tls_extension_types::kSupportedVersions) return kOk;
  WireBuffer in;
  Attach(in, Data);
  int length = 0;
  int rc = in.ReadByte(length);
  // The bytes 04 03 04 03 03 give length 4 and so two versions, 0x0304 and 0x0303. With an odd
  // length the division leaves the last byte unread.
  for (int i = 0; rc == kOk && i < length / 2; ++i) {
    int version = 0;
    rc = in.ReadUInt16(version);
    if (rc == kOk) rc = versions.AppendInt(static_cast<int32_t>(version));
  }
  return rc;
}

int TlsExtension::GetAlpnProtocols(ByteString& names) const {
  if (Type != tls_extension_types::kAlpn) return kOk;
  WireBuffer in;
  Attach(in, Data);
  int left = 0;
  int rc = in.ReadUInt16(left);
  while (rc == kOk && left > 0) {
    int length = 0;
    ByteString name;
    rc = in.ReadByte(length);
    if (rc == kOk) rc = in.ReadExact(length, name);
    // The comma depends on names being non-empty, so text the caller already had there is
    // continued rather than replaced.
    if (rc == kOk && !names.IsEmpty()) rc = names.AppendChar(',');
    if (rc == kOk) rc = names.AppendBytes(name.Data(), name.Length());
    // The name and its length byte both count. A name longer than the declared rest makes left
    // negative, which also ends the loop.
    left -= length + 1;
  }
  return rc;
}

int TlsExtension::GetSupportedGroups(PackedStringList& ids) const {
  WireBuffer in;
  Attach(in, Data);
  // The list length is read to step over it; the loop runs to the end of Data instead, so a single
  // byte left over ends in a read error.
  int ignored = 0;
  int rc = in.ReadUInt16(ignored);
  while (rc == kOk && in.Remaining() > 0) {
    int id = 0;
    rc = in.ReadUInt16(id);
    if (rc == kOk) rc = ids.AppendInt(static_cast<int32_t>(id));
  }
  return rc;
}

int TlsExtension::GetSignatureAlgorithms(PackedStringList& codes) const {
  WireBuffer in;
  Attach(in, Data);
  int length = 0;
  int rc = in.ReadUInt16(length);
  // A list too short for one code returns kOk with nothing added. Otherwise the declared length
  // sets the count, and if Data ends earlier the read fails with the codes so far kept.
  if (rc != kOk || length < 2) return rc;
  for (int i = 0; rc == kOk && i < length / 2; ++i) {
    int code = 0;
    rc = in.ReadUInt16(code);
    if (rc == kOk) rc = codes.AppendInt(static_cast<int32_t>(code));
  }
  return rc;
}

// Does not look at Type, so the caller must know that this is a pre_shared_key extension in the
// form SetSelectedIdentity writes.
int TlsExtension::GetSelectedIdentity(int& index) const {
  WireBuffer in;
  Attach(in, Data);
  return in.ReadUInt16(index);
}

int TlsExtension::GetMaxEarlyDataSize(int& size) const {
  WireBuffer in;
  Attach(in, Data);
  return in.ReadUInt32(size);
}

int TlsExtension::ReadPrefixedBytes(const char* data, int length, int prefixWidth, ByteString& out) {
  // Any other width returns kOk and leaves out as it was, so kOk alone does not show that
  // something was read.
  if (prefixWidth != 1 && prefixWidth != 2) return kOk;
  WireBuffer in;
  Attach(in, data, 0, length);
  return tls_wire::ReadPrefixed(in, prefixWidth, out);
}

}  // namespace velquor
