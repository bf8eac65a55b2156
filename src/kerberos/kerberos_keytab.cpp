#include "kerberos/kerberos_keytab.h"

#include <climits>
#include <new>

#include "foundation/io/file_handle.h"
#include "kerberos/crypto/kerberos_etypes.h"

namespace velquor {

namespace {

// A 16-bit length and that many bytes, all inside the entry. 0 or 1.
int ReadCountedString(WireBuffer& in, ByteString& out) {
  int length = 0;
  if (in.ReadUInt16(length) != kOk || in.CheckRemaining(length) != kOk) return keytab_codes::kTruncated;
  if (length == 0) return out.Clear();
  return in.ReadBytes(length, out) == kOk ? kOk : kOutOfMemory;
}

}  // namespace

int KerberosKeytabEntry::Parse(int version, WireBuffer& buffer) {
  int size = 0;
  if (buffer.ReadUInt32(size) != kOk) return keytab_codes::kTruncated;
  EntrySize = size;
  if (size < 0) {
    if (size == INT_MIN || buffer.Skip(-size) != kOk) return keytab_codes::kTruncated;
    return kOk;
  }
  if (buffer.CheckRemaining(size) != kOk) return keytab_codes::kTruncated;
  WireBuffer in;
  in.AttachBytes(buffer.Bytes(), buffer.Cursor(), size);
  buffer.Skip(size);

  int value = 0;
  if (in.ReadUInt16(value) != kOk) return keytab_codes::kTruncated;
  ComponentCount = value;
  int rc = ReadCountedString(in, Realm);
  if (rc != kOk) return rc;
  Components.Clear();
  ByteString component;
  for (int i = 0; i < ComponentCount; ++i) {
    if ((rc = ReadCountedString(in, component)) != kOk) return rc;
    if ((rc = Components.AppendBytes(component.Data(), component.Length())) != kOk) return rc;
  }
  NameType = 0;
  if (version != 1 && in.ReadUInt32(NameType) != kOk) return keytab_codes::kTruncated;
  if (in.ReadUInt32(Timestamp) != kOk || in.ReadByte(Vno8) != kOk || in.ReadUInt16(KeyType) != kOk)
    return keytab_codes::kTruncated;
  if ((rc = ReadCountedString(in, KeyBytes)) != kOk) return rc;
  const int keyLength = KerberosKeyLength(KeyType);
  if (keyLength != 0 && KeyBytes.Length() != keyLength) return keytab_codes::kBadKeyLength;
  Kvno = 0;
  if (in.Remaining() >= 4) in.ReadUInt32(Kvno);
  return kOk;
}

KerberosKeytabEntry* KerberosKeytabEntry::Clone() const {
  KerberosKeytabEntry* copy = new (std::nothrow) KerberosKeytabEntry();
  if (copy == nullptr) return nullptr;
  copy->EntrySize = EntrySize;
  copy->ComponentCount = ComponentCount;
  copy->NameType = NameType;
  copy->Timestamp = Timestamp;
  copy->Vno8 = Vno8;
  copy->Kvno = Kvno;
  copy->KeyType = KeyType;
  const bool ok = copy->Realm.CopyFrom(Realm) == kOk && copy->KeyBytes.CopyFrom(KeyBytes) == kOk &&
                  copy->Components.CopyFrom(Components) == kOk;
  if (!ok) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int KerberosKeytab::Clear() {
  Format = 0;
  Version = 0;
  Entries.Clear();
  Path.Clear();
  FoundKey.Clear();
  FoundRealm.Clear();
  FoundPrincipal.Clear();
  return kOk;
}

int KerberosKeytab::SetPath(const char* path) {
  Clear();
  const int rc = Path.Assign(path);
  if (rc != kOk || Path.IsEmpty()) return rc;
  return Load();
}

int KerberosKeytab::Load() {
  ByteString bytes;
  const int rc = FileHandle::ReadWholeFile(Path.CStr(), bytes);
  if (rc != kOk) return rc;
  return LoadBytes(bytes);
}

int KerberosKeytab::LoadBytes(const ByteString& bytes) {
  WireBuffer in;
  in.AttachBytes(bytes.Data(), 0, bytes.Length());
  const int format = in.ReadByte();
  const int version = in.ReadByte();
  Format = format < 0 ? 0 : format;
  Version = version < 0 ? 0 : version;
  while (in.Remaining() > 0) {
    KerberosKeytabEntry entry;
    int rc = entry.Parse(Version, in);
    if (rc != kOk) return rc;
    if (!entry.IsHole() && (rc = Entries.AppendCopy(entry)) != kOk) return rc;
  }
  return kOk;
}

namespace {

// The components of an entry joined by '/'. 0 or 200.
int JoinedPrincipal(const KerberosKeytabEntry& entry, ByteString& principal) {
  principal.Clear();
  for (int i = 0; i < entry.Components.Count(); ++i) {
    if (i > 0 && principal.AppendChar('/') != kOk) return kOutOfMemory;
    if (principal.AppendBytes(entry.Components.GetItem(i), entry.Components.GetItemLength(i)) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

}  // namespace

int KerberosKeytab::FindKey(int keyType, const char* realm, int kvno, const ByteString* principal) {
  if (Path.IsEmpty()) return 0;
  // One flag per entry: 1 while the entry is a candidate.
  ByteString candidate;
  if (candidate.SetLengthZeroFill(Entries.Count()) != kOk) return 0;
  char* keep = candidate.MutableData();
  int remaining = 0;
  for (int i = 0; i < Entries.Count(); ++i) {
    const KerberosKeytabEntry* entry = Entries.At(i);
    keep[i] = entry != nullptr && entry->KeyType == keyType ? 1 : 0;
    ByteString name;
    if (keep[i] && principal != nullptr && (JoinedPrincipal(*entry, name) != kOk || !name.Equals(*principal))) keep[i] = 0;
    remaining += keep[i];
  }
  if (remaining == 0) return 0;
  // Drops non-matching candidates from the last to the first while more than one is left.
  auto prefer = [&](auto matches) {
    for (int i = Entries.Count() - 1; i >= 0 && remaining > 1; --i) {
      if (keep[i] && !matches(*Entries.At(i))) {
        keep[i] = 0;
        --remaining;
      }
    }
  };
  if (realm != nullptr && realm[0] != 0 && remaining >= 2) {
    prefer([&](const KerberosKeytabEntry& e) { return e.Realm.EqualsIgnoreCase(realm) != 0; });
  }
  if (kvno >= 1 && remaining >= 2) {
    prefer([&](const KerberosKeytabEntry& e) { return e.KeyVersion() == kvno; });
  }
  int first = 0;
  while (!keep[first]) ++first;
  const KerberosKeytabEntry& chosen = *Entries.At(first);
  ByteString name;
  if (JoinedPrincipal(chosen, name) != kOk || FoundKey.CopyFrom(chosen.KeyBytes) != kOk ||
      FoundRealm.CopyFrom(chosen.Realm) != kOk || FoundPrincipal.CopyFrom(name) != kOk) {
    return 0;
  }
  return 1;
}

}  // namespace velquor
