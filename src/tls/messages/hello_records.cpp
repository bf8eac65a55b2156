/*
 * Converts TLS hello and ticket messages between wire bytes and records, and seals the session
 * state a server hands out in its tickets. Message parsing walks a WireBuffer cursor and returns
 * the first failing code; serializing builds a body and fills in block lengths once the contents
 * are known. Extensions stay as a type and raw bytes, and the hello getters find one by type and
 * decode it on demand. Parsing stores fields as it goes and appends to the lists, so a record
 * should be new or cleared beforehand, and after an error it may be partly filled. Session tickets
 * are encrypted and then authenticated with keys shared by the whole process, and are opened in
 * the opposite order.
 */
#include "tls/messages/hello_records.h"

#include <ctime>
#include <mutex>
#include <new>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

using tls_wire::Attach;
using tls_wire::PutPrefixed;
using tls_wire::ReadPrefixed;

namespace {

// 7 * 24 * 3600 seconds, the longest lifetime RFC 8446 allows a ticket.
constexpr uint32_t kSevenDays = 604800;

// The random and the session id of a hello: a field cut short by the end of
// the body is refused (1080) rather than taken short, so that a truncated
// hello cannot pass as one with a shorter random or session id.
int ReadRandomAndSessionId(WireBuffer& in, ByteString& random, ByteString& sessionId) {
  int rc = in.ReadExact(32, random);
  int length = 0;
  if (rc == kOk) rc = in.ReadByte(length);
  return rc != kOk ? rc : in.ReadExact(length, sessionId);
}

// uint16 length L, then L / 2 uint16 values appended in decimal.
int ReadUInt16List(WireBuffer& in, PackedStringList& out) {
  int length = 0;
  int rc = in.ReadUInt16(length);
  // The prefix counts bytes, not values: a length of 6 means three reads. The rc test in the
  // condition ends the loop at the first failed read or append.
  for (int i = 0; rc == kOk && i < length / 2; ++i) {
    int value = 0;
    rc = in.ReadUInt16(value);
    if (rc == kOk) rc = out.AppendInt(static_cast<int32_t>(value));
  }
  return rc;
}

// Group is stored before the key is read, so an entry whose key is cut short still shows the group
// it named.
int ReadKeyShareEntry(WireBuffer& in, KeyShareEntry& entry) {
  int group = 0;
  const int rc = in.ReadUInt16(group);
  if (rc != kOk) return rc;
  entry.Group = group;
  return ReadPrefixed(in, 2, entry.KeyExchange);
}

// Writes one entry with no list length around it. Both SetKeyShare forms build on this, and the
// client form adds the outer length itself.
int PutKeyShareEntry(WireBuffer& out, int group, const void* key, int length) {
  int rc = out.PutUInt16(static_cast<uint32_t>(group));
  if (rc == kOk) rc = out.PutUInt16(static_cast<uint32_t>(length));
  return rc != kOk ? rc : out.PutBytes(key, 0, length);
}

int StoreBody(const WireBuffer& body, ByteString& data) { return data.Assign(body.Bytes(), body.Length()); }

uint32_t FreshAgeAdd() {
  uint8_t bytes[4];
  CryptoProvider::SharedRandom.Fill(bytes, 0, 4);
  // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted by
  // 24 would reach the sign bit. Bytes 01 02 03 04 give 0x01020304.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

// The caller owns the result. A failed key copy frees the new entry and also returns null, so a
// half-copied entry never gets out.
KeyShareEntry* KeyShareEntry::Clone() const {
  auto* copy = new (std::nothrow) KeyShareEntry();
  if (copy == nullptr) return nullptr;
  copy->Group = Group;
  if (copy->KeyExchange.CopyFrom(KeyExchange) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int TlsExtension::Clear() {
  Type = 0;
  return Data.Clear();
}

// The caller owns the copy. Null means that either the object or its data could not be allocated.
TlsExtension* TlsExtension::Clone() const {
  auto* copy = new (std::nothrow) TlsExtension();
  if (copy == nullptr) return nullptr;
  copy->Type = Type;
  if (copy->Data.CopyFrom(Data) != kOk) {
    DeleteOwned(copy);
    return nullptr;
  }
  return copy;
}

int TlsExtension::SetKeyShare(const PackedStringList& groups, const PackedStringList& keyExchanges) {
  WireBuffer body;
  // Holds the place of the list length, which is known only after the entries are written.
  int rc = body.PutUInt16(0);
  for (int i = 0; rc == kOk && i < groups.Count(); ++i) {
    // The groups drive the loop: a group without a matching key gets an empty one, and surplus
    // keys are ignored.
    const int keyLength = i < keyExchanges.Count() ? keyExchanges.GetItemLength(i) : 0;
    const char* key = i < keyExchanges.Count() ? keyExchanges.GetItem(i) : "";
    rc = PutKeyShareEntry(body, static_cast<int>(groups.GetItemAsInt64(i)), key, keyLength);
  }
  // The length leaves out its own two bytes. One group with a 32-byte key makes a body of 2 + 2 +
  // 2 + 32 = 38 bytes, so 36 is stored.
  if (rc == kOk) rc = body.PatchUInt16(0, static_cast<uint32_t>(body.Length() - 2));
  if (rc != kOk) return rc;
  Type = tls_extension_types::kKeyShare;
  return StoreBody(body, Data);
}

// Type changes only after the entry has been encoded, so an encoding error leaves the extension as
// it was.
int TlsExtension::SetKeyShare(int group, const ByteString& keyExchange) {
  WireBuffer body;
  const int rc = PutKeyShareEntry(body, group, keyExchange.Data(), keyExchange.Length());
  if (rc != kOk) return rc;
  Type = tls_extension_types::kKeyShare;
  return StoreBody(body, Data);
}

int TlsExtension::GetKeyShares(LazyPointerArray<KeyShareEntry>& entries) const {
  WireBuffer in;
  Attach(in, Data.Data(), 0, Data.Length());
  int ignored = 0;
  in.ReadUInt16(ignored);
  // The end of Data bounds the walk, not the list length just read. Empty Data therefore yields no
  // entries and kOk.
  while (in.Remaining() > 0) {
    KeyShareEntry* entry = entries.AppendNew();
    if (entry == nullptr) return kOutOfMemory;
    const int rc = ReadKeyShareEntry(in, *entry);
    if (rc != kOk) return rc;
  }
  return kOk;
}

// Expects the server form. On a client body the list length would be taken for the group.
int TlsExtension::GetKeyShareEntry(KeyShareEntry& entry) const {
  WireBuffer in;
  Attach(in, Data.Data(), 0, Data.Length());
  return ReadKeyShareEntry(in, entry);
}

int TlsExtension::GetSelectedGroup(int& group) const {
  WireBuffer in;
  Attach(in, Data.Data(), 0, Data.Length());
  return in.ReadUInt16(group);
}

int TlsExtensionList::Parse(WireBuffer& in) {
  int remaining = 0;
  int rc = in.ReadUInt16(remaining);
  // One exit for two cases: a missing length returns its read code, while a length of zero returns
  // kOk with nothing appended.
  if (rc != kOk || remaining < 1) return rc;
  while (remaining > 0) {
    // Appended before its fields are read, so after a read error the last element may be
    // incomplete.
    TlsExtension* extension = AppendNew();
    if (extension == nullptr) return kOutOfMemory;
    int type = 0, length = 0;
    rc = in.ReadUInt16(type);
    if (rc != kOk) return rc;
    extension->Type = type;
    rc = in.ReadUInt16(length);
    if (rc != kOk) return rc;
    const int before = in.Cursor();
    rc = in.ReadExact(length, extension->Data);
    if (rc != kOk) return rc;
    // Takes off the data bytes consumed plus 4 for the type and length fields. With a block length
    // of 10, an extension carrying 6 data bytes brings the count to 0 and ends the loop.
    remaining -= in.Cursor() - before + 4;
  }
  return kOk;
}

int TlsExtensionList::Serialize(WireBuffer& out) const {
  // out may already hold the start of a message, so the block's position is kept for the patch at
  // the end. If the block starts at 40 and holds one extension with 2 data bytes, out ends at 48
  // and 48 - 40 - 2 = 6 is written there.
  const int start = out.Length();
  int rc = out.PutUInt16(0);
  auto& self = const_cast<TlsExtensionList&>(*this);
  for (int i = 0; rc == kOk && i < Count(); ++i) {
    const TlsExtension* extension = self.At(i);
    if (extension == nullptr) return kOutOfMemory;
    rc = out.PutUInt16(static_cast<uint32_t>(extension->Type));
    if (rc == kOk) rc = PutPrefixed(out, 2, extension->Data);
  }
  return rc != kOk ? rc : out.PatchUInt16(start, static_cast<uint32_t>(out.Length() - start - 2));
}

// The first match wins, so the getters that go through here ignore later duplicates of a type. The
// pointer refers to an element of this list and must not be deleted by the caller.
TlsExtension* TlsExtensionList::Find(int type) {
  for (int i = 0; i < Count(); ++i) {
    TlsExtension* extension = At(i);
    if (extension != nullptr && extension->Type == type) return extension;
  }
  return nullptr;
}

const TlsExtension* TlsExtensionList::Find(int type) const { return const_cast<TlsExtensionList*>(this)->Find(type); }

int TlsClientHello::Clear() {
  LegacyVersion = 0;
  WorkingValue = 0;
  Random.Clear();
  SessionId.Clear();
  CipherSuites.Clear();
  CompressionMethods.Clear();
  Extensions.Clear();
  return RawMessage.Clear();
}

// CipherSuites, CompressionMethods and Extensions are appended to, not replaced; call Clear before
// reusing an object, or the previous hello's values stay in front.
int TlsClientHello::Parse(const char* data, int& offset, int length) {
  WireBuffer in;
  Attach(in, data, offset, length);
  int version = 0, count = 0;
  int rc = in.ReadUInt16(version);
  if (rc != kOk) return rc;
  LegacyVersion = version;
  rc = ReadRandomAndSessionId(in, Random, SessionId);
  if (rc == kOk) rc = ReadUInt16List(in, CipherSuites);
  if (rc == kOk) rc = in.ReadByte(count);
  for (int i = 0; rc == kOk && i < count; ++i) {
    int method = 0;
    rc = in.ReadByte(method);
    if (rc == kOk) rc = CompressionMethods.AppendInt(static_cast<int32_t>(method));
  }
  // A hello may end after the compression methods, and fewer than two bytes cannot hold the
  // block's length, so that case counts as having no extensions.
  if (rc == kOk && in.Remaining() >= 2) rc = Extensions.Parse(in);
  if (rc == kOk) offset += in.Cursor();
  return rc;
}

int TlsClientHello::Serialize(ByteString& out) const {
  WireBuffer body;
  int rc = body.PutUInt16(static_cast<uint32_t>(LegacyVersion));
  // Written without a length, because the reader takes exactly 32 bytes. Random must hold 32 bytes
  // or each later field shifts.
  if (rc == kOk) rc = body.PutBytes(Random.Data(), 0, Random.Length());
  if (rc == kOk) rc = PutPrefixed(body, 1, SessionId);
  // The prefix counts bytes, two per suite: three suites write 6. The compression methods below
  // take one byte each, so there the count is the length.
  if (rc == kOk) rc = body.PutUInt16(static_cast<uint32_t>(2 * CipherSuites.Count()));
  for (int i = 0; rc == kOk && i < CipherSuites.Count(); ++i)
    rc = body.PutUInt16(static_cast<uint32_t>(CipherSuites.GetItemAsInt64(i)));
  if (rc == kOk) rc = body.PutByte(CompressionMethods.Count());
  for (int i = 0; rc == kOk && i < CompressionMethods.Count(); ++i)
    rc = body.PutByte(static_cast<int>(CompressionMethods.GetItemAsInt64(i)));
  if (rc == kOk) rc = Extensions.Serialize(body);
  return rc != kOk ? rc : out.Assign(body.Bytes(), body.Length());
}

// The list is emptied first, so a hello that implies no version gives an empty list and kOk, not
// old contents.
int TlsClientHello::GetSupportedVersions(PackedStringList& versions) const {
  versions.Clear();
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kSupportedVersions);
  if (extension != nullptr) return extension->GetSupportedVersions(versions);
  if (LegacyVersion < 0x0300) return kOk;
  // TLS 1.3 is offered only through the extension, so the legacy field implies at most 0x0303. A
  // value of 0x0301 yields 769 and 768.
  const int top = LegacyVersion > 0x0303 ? 0x0303 : LegacyVersion;
  for (int version = top; version >= 0x0300; --version) {
    const int rc = versions.AppendInt(static_cast<int32_t>(version));
    if (rc != kOk) return rc;
  }
  return kOk;
}

int TlsServerHello::Clear() {
  Version = 0;
  CipherSuiteCode = 0;
  CompressionMethod = 0;
  Random.Clear();
  SessionId.Clear();
  Extensions.Clear();
  return kOk;
}

// Follows the order of the client form, but with one suite and one compression method in place of
// lists. Fields read before an error keep their new values, while offset stays put.
int TlsServerHello::Parse(const char* data, int& offset, int length) {
  WireBuffer in;
  Attach(in, data, offset, length);
  int version = 0, suite = 0, compression = 0;
  int rc = in.ReadUInt16(version);
  if (rc != kOk) return rc;
  Version = version;
  rc = ReadRandomAndSessionId(in, Random, SessionId);
  if (rc == kOk) rc = in.ReadUInt16(suite);
  if (rc == kOk) CipherSuiteCode = suite;
  if (rc == kOk) rc = in.ReadByte(compression);
  if (rc == kOk) CompressionMethod = compression;
  if (rc == kOk && in.Remaining() >= 2) rc = Extensions.Parse(in);
  if (rc == kOk) offset += in.Cursor();
  return rc;
}

int TlsServerHello::Serialize(WireBuffer& out) const {
  int rc = out.PutUInt16(static_cast<uint32_t>(Version));
  if (rc == kOk) rc = out.PutBytes(Random.Data(), 0, Random.Length());
  if (rc == kOk) rc = PutPrefixed(out, 1, SessionId);
  if (rc == kOk) rc = out.PutUInt16(static_cast<uint32_t>(CipherSuiteCode));
  if (rc == kOk) rc = out.PutByte(CompressionMethod);
  return rc != kOk ? rc : Extensions.Serialize(out);
}

// For a ServerHello proper. A HelloRetryRequest carries the group alone, so this would return 1080
// at the missing key length; use GetSelectedGroup there.
int TlsServerHello::GetKeyShareEntry(KeyShareEntry& entry) const {
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kKeyShare);
  if (extension != nullptr) return extension->GetKeyShareEntry(entry);
  entry.Group = -1;
  return entry.KeyExchange.Clear();
}

int TlsServerHello::GetSelectedVersion(int& version) const {
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kSupportedVersions);
  if (extension == nullptr) {
    version = Version;
    return kOk;
  }
  // Read as unsigned, since a plain char of 0x80 or more could be negative and spoil the result.
  // Bytes 03 04 give 0x0304; a single 03 gives 0x0300.
  const auto* bytes = reinterpret_cast<const uint8_t*>(extension->Data.Data());
  const int length = extension->Data.Length();
  version = (length > 0 ? bytes[0] << 8 : 0) | (length > 1 ? bytes[1] : 0);
  return kOk;
}

int TlsServerHello::GetSelectedIdentity(int& index) const {
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kPreSharedKey);
  if (extension != nullptr) return extension->GetSelectedIdentity(index);
  // 0 is a valid identity index, so absence needs a value outside the uint16 range.
  index = -1;
  return kOk;
}

int TlsServerHello::GetCookie(ByteString& cookie) const {
  cookie.Clear();
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kCookie);
  if (extension == nullptr) return kOk;
  return TlsExtension::ReadPrefixedBytes(extension->Data.Data(), extension->Data.Length(), 2, cookie);
}

int TlsServerHello::GetSelectedGroup(int& group) const {
  const TlsExtension* extension = Extensions.Find(tls_extension_types::kKeyShare);
  if (extension != nullptr) return extension->GetSelectedGroup(group);
  group = -1;
  return kOk;
}

// Also run by the constructor, so a new ticket starts with its own random AgeAdd. IsTls13 is left
// alone.
int TlsNewSessionTicket::Clear() {
  Lifetime = kSevenDays;
  AgeAdd = FreshAgeAdd();
  Nonce.Clear();
  Ticket.Clear();
  Extensions.Clear();
  return kOk;
}

int TlsNewSessionTicket::Parse(const char* data, int& offset, int length) {
  // Success here does not mean fields were read: offset and the record are unchanged.
  if (IsTls13 == 0) return kOk;
  WireBuffer in;
  Attach(in, data, offset, length);
  int lifetime = 0, ageAdd = 0;
  int rc = in.ReadUInt32(lifetime);
  if (rc == kOk) rc = in.ReadUInt32(ageAdd);
  if (rc != kOk) return rc;
  // The reader fills a signed int, so values above 0x7FFFFFFF arrive negative; the cast restores
  // the unsigned value.
  Lifetime = static_cast<uint32_t>(lifetime);
  AgeAdd = static_cast<uint32_t>(ageAdd);
  rc = ReadPrefixed(in, 1, Nonce);
  if (rc == kOk) rc = ReadPrefixed(in, 2, Ticket);
  // Unlike in the hellos, the extensions block is required: a ticket that ends before its length
  // is a read error.
  if (rc == kOk) rc = Extensions.Parse(in);
  if (rc == kOk) offset += in.Cursor();
  return rc;
}

int TlsNewSessionTicket::Serialize(WireBuffer& out) const {
  if (IsTls13 == 0) return kOk;
  int rc = out.PutUInt32(Lifetime);
  if (rc == kOk) rc = out.PutUInt32(AgeAdd);
  if (rc == kOk) rc = PutPrefixed(out, 1, Nonce);
  if (rc == kOk) rc = PutPrefixed(out, 2, Ticket);
  return rc != kOk ? rc : Extensions.Serialize(out);
}

int TlsNewSessionTicket::SetMaxEarlyDataSize(int size) {
  TlsExtension* extension = Extensions.Find(tls_extension_types::kEarlyData);
  // A new element starts as type 0; the typed setter below gives it the early_data type along with
  // its data.
  if (extension == nullptr) extension = Extensions.AppendNew();
  if (extension == nullptr) return kOutOfMemory;
  return extension->SetMaxEarlyDataSize(static_cast<uint32_t>(size));
}

TlsSessionTicket::TlsSessionTicket() : createdAt(static_cast<int64_t>(std::time(nullptr))) {}

TlsSessionTicket::TlsSessionTicket(int32_t ticketVersion, int32_t suite, const ByteString& resumptionSecret)
    : version(ticketVersion), cipherSuite(suite), createdAt(static_cast<int64_t>(std::time(nullptr))) {
  secret.CopyFrom(resumptionSecret);
}

// The version becomes 0, not the 0x0304 that a newly constructed ticket has.
int TlsSessionTicket::Clear() {
  version = 0;
  createdAt = 0;
  maxEarlyDataSize = 0;
  return secret.Clear();
}

namespace {

// Exactly 16 characters; the terminating zero is not written to the ticket.
constexpr char kTicketKeyName[] = "TLS13 Ticket Key";
constexpr int kHmacSha256 = 47;
constexpr int kTicketMacLength = 32;

// The process-wide ticket key (AES-128 key, then HMAC-SHA-256 key), made
// once from the shared random source whichever thread gets there first.
const uint8_t* TicketKey() {
  static uint8_t key[32];
  static std::once_flag made;
  // call_once makes other threads wait until the fill is done, so none sees a partial key. The key
  // lives only in this process, so tickets sealed before a restart fail the MAC check.
  std::call_once(made, [] { CryptoProvider::SharedRandom.Fill(key, 0, 32); });
  return key;
}

// AES-128-CTR of data under the ticket key and iv; out replaced.
int TicketCipher(const uint8_t* iv, const uint8_t* data, int length, bool decrypt, ByteString& out) {
  out.Clear();
  CryptoProvider provider;
  int rc = provider.BeginCipher(CryptoProvider::CipherIdFromName("AES"), TicketKey(), 16, iv, 16, decrypt ? 1 : 0,
                                CipherMode::CTR, CipherPadding::None, CryptoProvider::kDefaultProvider, "");
  if (rc != kOk) return rc;
  int n = length;
  // CTR without padding keeps the length, so the state is as long as its plaintext.
  return decrypt ? provider.Cipher()->Decrypt(data, 0, n, out, 1) : provider.Cipher()->Encrypt(data, 0, n, out, 1);
}

}  // namespace

// Layout: name at 0, IV at 16, state length at 32, state at 34, then the MAC. A 32-byte secret
// gives 2 + 2 + 2 + 32 + 4 + 4 = 46 bytes of state and a ticket of 34 + 46 + 32 = 112.
int TlsSessionTicket::Serialize(ByteString& out) const {
  WireBuffer plain;
  int rc = plain.PutUInt16(static_cast<uint32_t>(version));
  if (rc == kOk) rc = plain.PutUInt16(static_cast<uint32_t>(cipherSuite));
  if (rc == kOk) rc = PutPrefixed(plain, 2, secret);
  if (rc == kOk) rc = plain.PutUInt32(static_cast<uint32_t>(createdAt));
  if (rc == kOk) rc = plain.PutUInt32(static_cast<uint32_t>(maxEarlyDataSize));
  if (rc != kOk) return rc;
  uint8_t iv[16];
  // The key is the same for each ticket, so the IV must be fresh: repeating one in CTR mode would
  // repeat the keystream.
  CryptoProvider::SharedRandom.Fill(iv, 0, 16);
  ByteString state, mac;
  if ((rc = TicketCipher(iv, plain.Bytes(), plain.Length(), false, state)) != kOk) return rc;
  WireBuffer sealed;
  rc = sealed.PutBytes(kTicketKeyName, 0, 16);
  if (rc == kOk) rc = sealed.PutBytes(iv, 0, 16);
  if (rc == kOk) rc = PutPrefixed(sealed, 2, state);
  if (rc == kOk) {
    // Computed before the MAC itself is appended, so it covers name, IV, length and encrypted
    // state. It uses the second half of the ticket key; the cipher uses the first.
    rc = CryptoProvider::ComputeHmac(kHmacSha256, TicketKey() + 16, 16, sealed.Bytes(), sealed.Length(), mac);
  }
  if (rc == kOk) rc = sealed.PutBytes(mac.Bytes(), 0, mac.Length());
  return rc != kOk ? rc : out.Assign(reinterpret_cast<const char*>(sealed.Bytes()), sealed.Length());
}

int TlsSessionTicket::Parse(const char* data, int offset, int length) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data) + offset;
  // length counts from offset, and 34 bytes are needed before the state length at 32 and 33 can be
  // read.
  if (data == nullptr || length < 34) return -1;
  const int n = (in[32] << 8) | in[33];
  if (length < 34 + n + kTicketMacLength) return -1;
  ByteString mac, state;
  int rc = CryptoProvider::ComputeHmac(kHmacSha256, TicketKey() + 16, 16, in, 34 + n, mac);
  if (rc != kOk) return rc;
  // The MAC is checked before anything is decrypted, and its length before the compare, which
  // reads 32 bytes. BytesEqual returns 0 on a mismatch.
  if (mac.Length() != kTicketMacLength || ct::BytesEqual(mac.Bytes(), in + 34 + n, kTicketMacLength) == 0) return -1;
  if ((rc = TicketCipher(in + 16, in + 34, n, true, state)) != kOk) return rc;
  WireBuffer plain;
  Attach(plain, state);
  int ticketVersion = 0, suite = 0, created = 0, early = 0;
  rc = plain.ReadUInt16(ticketVersion);
  if (rc == kOk) rc = plain.ReadUInt16(suite);
  if (rc == kOk) rc = ReadPrefixed(plain, 2, secret);
  if (rc == kOk) rc = plain.ReadUInt32(created);
  if (rc == kOk) rc = plain.ReadUInt32(early);
  if (rc != kOk) return rc;
  version = ticketVersion;
  cipherSuite = suite;
  // Going through uint32_t keeps large values positive: 0xFFFFFFFF becomes 4294967295, not -1.
  createdAt = static_cast<int64_t>(static_cast<uint32_t>(created));
  maxEarlyDataSize = static_cast<int64_t>(static_cast<uint32_t>(early));
  return kOk;
}

}  // namespace velquor
