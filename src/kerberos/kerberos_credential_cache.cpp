// Reading credential caches: one file of the binary format version 0x0504,
// or a "DIR:" collection of such files with its primary file. From the
// credential chosen the client takes its principal, the ticket-granting
// ticket, the session key and its type; nothing is written to the cache.
// Every number and length is read through WireBuffer's bounded readers.
#include <strings.h>

#include <cstring>
#include <new>

#include "foundation/io/file_handle.h"
#include "foundation/io/file_paths.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr int kCacheVersion = 0x0504;
constexpr char kDirPrefix[] = "DIR:";
constexpr const char* kInvalidCache = "Invalid Credentials Cache";
constexpr const char* kInvalidCacheName = "Invalid credentials cache file name";
constexpr const char* kNoCredentialText = "No valid credential entries fount in the kerberos cache file";
constexpr const char* kNoUserCredentialText = "No credential of the user in the kerberos cache";
constexpr int kMaxRealmByte = 0x8C;

// A 32-bit length and exactly that many bytes. 0, 1080 or 200.
int ReadCounted(WireBuffer& reader, ByteString& out) {
  int length = 0;
  if (reader.ReadUInt32(length) != kOk) return kReadPastEnd;
  return reader.ReadExact(length, out);
}

// A 32-bit time in seconds as milliseconds. 0 or 1080.
int ReadTime(WireBuffer& reader, int64_t& out) {
  int seconds = 0;
  if (reader.ReadUInt32(seconds) != kOk) return kReadPastEnd;
  out = static_cast<int64_t>(seconds) * 1000;
  return kOk;
}

// Entries of type (2), length (4) and bytes, appended raw to the list.
// An address is 4 or 16 bytes long. 0, 1080, 200 or 202 with its text.
int ReadTypedEntries(KerberosClient& client, WireBuffer& reader, PackedStringList& list, bool addresses) {
  int count = 0;
  if (reader.ReadUInt32(count) != kOk) return kReadPastEnd;
  for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    const int start = reader.Cursor();
    int type = 0, length = 0;
    if (reader.ReadUInt16(type) != kOk || reader.ReadUInt32(length) != kOk) return kReadPastEnd;
    const bool lengthOk = !addresses || length == 4 || length == 16;
    if (!lengthOk || reader.CheckRemaining(length) != kOk) {
      return client.SetError(kerberos_codes::kInvalid,
                             addresses ? "Invalid address length" : "Invalid authorization data length");
    }
    reader.Skip(length);
    if (list.AppendBytes(reader.Bytes() + start, 6 + length) != kOk) return kOutOfMemory;
  }
  return kOk;
}

}  // namespace

KerberosTicketRecord* KerberosTicketRecord::Clone() const {
  KerberosTicketRecord* copy = new (std::nothrow) KerberosTicketRecord();
  if (copy == nullptr) return nullptr;
  copy->keyType = keyType;
  copy->authTime = authTime;
  copy->startTime = startTime;
  copy->endTime = endTime;
  copy->renewTill = renewTill;
  copy->isSkey = isSkey;
  copy->ticketFlags = ticketFlags;
  const bool ok = copy->clientPrincipal.CopyFrom(clientPrincipal) == kOk &&
                  copy->serverPrincipal.CopyFrom(serverPrincipal) == kOk && copy->key.CopyFrom(key) == kOk &&
                  copy->addresses.CopyFrom(addresses) == kOk &&
                  copy->authorizationData.CopyFrom(authorizationData) == kOk &&
                  copy->ticket.CopyFrom(ticket) == kOk && copy->secondTicket.CopyFrom(secondTicket) == kOk;
  if (!ok) {
    delete copy;
    return nullptr;
  }
  return copy;
}

bool KerberosClient::IsValidRealm(const ByteString& text) {
  const int n = text.Length();
  if (n == 0) return false;
  if (text[n - 1] == '@' && (n < 2 || text[n - 2] != '\\')) return false;
  for (int i = 0; i < n; ++i) {
    if (text.Bytes()[i] > kMaxRealmByte) return false;
  }
  return true;
}

int KerberosClient::ReadPrincipal(WireBuffer& reader, ByteString& text) {
  text.Clear();
  int nameType = 0, count = 0;
  if (reader.ReadUInt32(nameType) != kOk || reader.ReadUInt32(count) != kOk) return kReadPastEnd;
  if (count < 0) return SetError(kerberos_codes::kInvalid, "No realm or principal");
  ByteString realm, component, joined;
  int rc = ReadCounted(reader, realm);
  for (int i = 0; rc == kOk && i < count; ++i) {
    rc = ReadCounted(reader, component);
    if (rc == kOk && i > 0) rc = joined.AppendChar('/');
    if (rc == kOk) rc = joined.AppendString(component);
  }
  if (rc != kOk) return rc;
  if (!IsValidRealm(realm)) return kOk;
  if (count == 0) return SetError(kerberos_codes::kInvalid, "No principal name components");
  rc = text.CopyFrom(joined);
  if (rc == kOk) rc = text.AppendChar('@');
  if (rc == kOk) rc = text.AppendString(realm);
  return rc;
}

int KerberosClient::ReadCredential(WireBuffer& reader, KerberosTicketRecord& record) {
  if (ReadPrincipal(reader, record.clientPrincipal) != kOk) record.clientPrincipal.Clear();
  if (ReadPrincipal(reader, record.serverPrincipal) != kOk) record.serverPrincipal.Clear();
  int value = 0;
  if (reader.ReadUInt16(value) != kOk) return kReadPastEnd;
  record.keyType = value;
  int rc = ReadCounted(reader, record.key);
  if (rc == kOk) rc = ReadTime(reader, record.authTime);
  if (rc == kOk) rc = ReadTime(reader, record.startTime);
  if (rc == kOk) rc = ReadTime(reader, record.endTime);
  if (rc == kOk) rc = ReadTime(reader, record.renewTill);
  if (rc != kOk) return rc;
  if (reader.ReadByte(value) != kOk) return SetError(kerberos_codes::kInvalid, kInvalidCache);
  record.isSkey = value != 0 ? 1 : 0;
  if (reader.ReadUInt32(value) != kOk) return kReadPastEnd;
  record.ticketFlags = static_cast<uint32_t>(value);
  if ((rc = ReadTypedEntries(*this, reader, record.addresses, true)) != kOk) return rc;
  if ((rc = ReadTypedEntries(*this, reader, record.authorizationData, false)) != kOk) return rc;
  if ((rc = ReadCounted(reader, record.ticket)) != kOk) return rc;
  return ReadCounted(reader, record.secondTicket);
}

int KerberosClient::ParseCredentialCacheBytes(const ByteString& bytes, LazyPointerArray<KerberosTicketRecord>& list) {
  WireBuffer reader;
  reader.AttachBytes(bytes.Data(), 0, bytes.Length());
  int version = -1;
  if (reader.ReadUInt16(version) != kOk) version = -1;
  if (version != kCacheVersion) {
    ByteString text;
    text.Format("Unsupported Credential Cache version: %d", version);
    return SetError(kerberos_codes::kInvalid, text.CStr());
  }
  int headerLength = 0;
  if (reader.ReadUInt16(headerLength) != kOk || reader.CheckRemaining(headerLength) != kOk) {
    return SetError(kerberos_codes::kInvalid, kInvalidCache);
  }
  WireBuffer header;
  header.AttachBytes(reader.Bytes(), reader.Cursor(), headerLength);
  reader.Skip(headerLength);
  while (header.Remaining() > 0) {
    int tag = 0, length = 0;
    if (header.ReadUInt16(tag) != kOk || header.ReadUInt16(length) != kOk || header.Skip(length) != kOk) {
      return SetError(kerberos_codes::kInvalid, kInvalidCache);
    }
  }
  ByteString defaultPrincipal;
  int rc = ReadPrincipal(reader, defaultPrincipal);
  if (rc != kOk) return rc;
  list.Clear();
  while (reader.Remaining() > 0) {
    KerberosTicketRecord record;
    if ((rc = ReadCredential(reader, record)) != kOk) return rc;
    const bool accepted = !record.clientPrincipal.IsEmpty() && !record.serverPrincipal.IsEmpty() &&
                          !record.key.IsEmpty() && !record.ticket.IsEmpty() && record.keyType != 0;
    if (!accepted) continue;
    if (list.AppendCopy(record) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

int KerberosClient::ParseCredentialCache(const char* path, LazyPointerArray<KerberosTicketRecord>& list,
                                         const char* root) {
  ByteString bytes;
  if (FileHandle::ReadWholeFile(path, bytes, root) != kOk) return SetError(kerberos_codes::kInvalid, kInvalidCacheName);
  return ParseCredentialCacheBytes(bytes, list);
}

int KerberosClient::FindCredential(LazyPointerArray<KerberosTicketRecord>& list, const ByteString& user,
                                   const ByteString& realm) {
  for (int i = 0; i < list.Count(); ++i) {
    const ByteString& principal = list.At(i)->clientPrincipal;
    const int at = principal.IndexOf("@");
    if (at < 0 || at != user.Length() || std::memcmp(principal.Data(), user.Data(), at) != 0) continue;
    // Without a realm the name alone decides.
    if (realm.IsEmpty() || (principal.Length() - at - 1 == realm.Length() &&
                            std::memcmp(principal.Data() + at + 1, realm.Data(), realm.Length()) == 0)) {
      return i;
    }
  }
  return -1;
}

int KerberosClient::LoadCredentialFile(const char* path, const char* root) {
  ByteString shown;
  if (LogLine.Format("load credential cache file: %s", root != nullptr ? JoinPath(root, path, shown) : path) == kOk) {
    Log(2, LogLine.CStr(), "Info");
  }
  LazyPointerArray<KerberosTicketRecord> list;
  int rc = ParseCredentialCache(path, list, root);
  if (rc != kOk) return rc;
  if (list.Count() == 0) return SetError(kerberos_codes::kInvalid, kNoCredentialText);
  int index = FindCredential(list, User, Realm);
  // A cache of another principal is not used in the user's name.
  if (index < 0 && !User.IsEmpty()) return SetError(kerberos_codes::kInvalid, kNoUserCredentialText);
  if (index < 0) index = 0;
  const KerberosTicketRecord& chosen = *list.At(index);
  rc = SetUser(chosen.clientPrincipal.CStr());
  if (rc == kOk) rc = Ticket.CopyFrom(chosen.ticket);
  if (rc == kOk) rc = SessionKey.CopyFrom(chosen.key);
  if (rc == kOk) rc = SelectEncryptionType(chosen.keyType);
  return SetOutOfMemoryText(rc);
}

int KerberosClient::LoadCredentialsCache(const char* name) {
  if (name == nullptr) name = "";
  if (std::strncmp(name, kDirPrefix, sizeof kDirPrefix - 1) != 0) return LoadCredentialFile(name);
  const char* directory = name + sizeof kDirPrefix - 1;
  if (LogLine.Format("load credential file from DIR cache: %s", name) == kOk) Log(2, LogLine.CStr(), "Info");
  ByteString path;
  if (User.IsEmpty()) {
    JoinPath(directory, "primary", path);
    if (!FileHandle::Exists(path.CStr())) {
      return SetError(kerberos_codes::kInvalid,
                      "No primary file is founded in the specified credential cache directory");
    }
    ByteString primary;
    int rc = FileHandle::ReadWholeFile(path.CStr(), primary);
    if (rc != kOk) return rc;
    primary.TrimAny("\r\n");
    if (LogLine.Format("The primary credential cache name is:: %s", primary.CStr()) == kOk) {
      Log(2, LogLine.CStr(), "Info");
    }
    // The primary file names a cache inside the directory, never elsewhere.
    rc = JoinConfinedPath(directory, primary.CStr(), path);
    if (rc != kOk) return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : SetError(kerberos_codes::kInvalid, kInvalidCacheName);
    // Read beneath the directory: a link swapped in since the check leads
    // nowhere out of it.
    return LoadCredentialFile(primary.CStr(), directory);
  }
  PackedStringList entries;
  if (ListDirectory(directory, entries) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  for (int i = 0; i < entries.Count(); ++i) {
    const char* entry = entries.GetItem(i);
    if (strcasecmp(entry, "primary") == 0) continue;
    JoinPath(directory, entry, path);
    LazyPointerArray<KerberosTicketRecord> list;
    if (ParseCredentialCache(path.CStr(), list) != kOk || FindCredential(list, User, Realm) < 0) continue;
    return LoadCredentialFile(path.CStr());
  }
  ClearLastError();
  // Without a credential of the user the exchange has no ticket to present.
  return SetError(kerberos_codes::kInvalid, kNoUserCredentialText);
}

}  // namespace velquor
