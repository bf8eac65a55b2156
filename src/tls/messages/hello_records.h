// The records of the hello and ticket messages and their wire forms (RFC
// 8446 and RFC 5246 layouts): one extension, the extensions block, a
// key_share entry, ClientHello, ServerHello (also HelloRetryRequest), the
// TLS 1.3 NewSessionTicket, and the contents of a ticket this engine issues.
//
// The readers take peer bytes through a bounds-checked cursor and report
// what is missing: -1 for a uint8, 1080 for a uint16, uint24 or uint32, 1
// for a byte run with no byte left; a run that finds fewer bytes than its
// length takes what remains. They check no values; the negotiation judges
// them.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

namespace tls_extension_types {
constexpr int kServerName = 0;
constexpr int kSupportedGroups = 10;
constexpr int kSignatureAlgorithms = 13;
constexpr int kAlpn = 16;
constexpr int kExtendedMasterSecret = 23;
constexpr int kPreSharedKey = 41;
constexpr int kEarlyData = 42;
constexpr int kSupportedVersions = 43;
constexpr int kCookie = 44;
constexpr int kKeyShare = 51;
}  // namespace tls_extension_types

class KeyShareEntry {
 public:
  // A new entry with the same group and bytes; null when memory runs out.
  KeyShareEntry* Clone() const;

  int32_t Group = -1;
  ByteString KeyExchange;
};

class TlsExtension {
 public:
  // Type 0, empty data. 0.
  int Clear();
  TlsExtension* Clone() const;

  // Data = data preceded by its length as a uint16 (prefixWidth 2), a uint8
  // (1), or nothing (any other width). Type stays. 0 or 200.
  int SetData(const char* data, int length, int prefixWidth);

  // ---- Typed writers: set Type and Data. 0 or 200.
  // server_name with one host_name entry.
  int SetServerName(const char* host);
  // supported_groups: uint16 byte length, one uint16 per id.
  int SetSupportedGroups(const PackedStringList& ids);
  // signature_algorithms from comma-separated scheme names; -1 for an
  // unknown name (the extension is then left as it was).
  int SetSignatureAlgorithms(const char* names);
  // ALPN from comma-separated names, each trimmed; names of 256 bytes or
  // more are left out.
  int SetAlpnProtocols(const char* names);
  // pre_shared_key, server form: the uint16 selected identity.
  int SetSelectedIdentity(int index);
  // early_data, NewSessionTicket form: the uint32 max_early_data_size.
  int SetMaxEarlyDataSize(uint32_t size);
  // supported_versions, client form (uint8 byte length, uint16 each) and
  // server form (one uint16).
  int SetSupportedVersions(const PackedStringList& versions);
  int SetSupportedVersions(int version);

  // ---- Typed readers: 0 or the first read code.
  // Only for supported_versions (other types: 0, list untouched): the
  // versions in decimal.
  int GetSupportedVersions(PackedStringList& versions) const;
  // Only for ALPN (other types: 0): the names appended to names, joined
  // with ",".
  int GetAlpnProtocols(ByteString& names) const;
  // The uint16 values after the list length, up to the end of Data.
  int GetSupportedGroups(PackedStringList& ids) const;
  // The schemes in decimal; a list length below 2 gives none.
  int GetSignatureAlgorithms(PackedStringList& codes) const;
  // The uint16 at the start of Data (ServerHello pre_shared_key).
  int GetSelectedIdentity(int& index) const;
  // The uint32 at the start of Data.
  int GetMaxEarlyDataSize(int& size) const;
  // A uint16 (width 2) or uint8 (width 1) length, then that many bytes; any
  // other width reads nothing and returns 0.
  static int ReadPrefixedBytes(const char* data, int length, int prefixWidth, ByteString& out);

  // The key_share bodies. Client form: uint16 list length, then per entry
  // uint16 group, uint16 length, bytes (the i-th group with the i-th key).
  // Server form: one entry without the list length. 0 or 200.
  int SetKeyShare(const PackedStringList& groups, const PackedStringList& keyExchanges);
  int SetKeyShare(int group, const ByteString& keyExchange);
  // Reads a client key_share: the list length (its value and a missing one
  // ignored), then entries up to the end of Data. A read error stops the
  // walk and is returned; the entry in progress stays in entries.
  int GetKeyShares(LazyPointerArray<KeyShareEntry>& entries) const;
  // The ServerHello form: uint16 group, uint16 length, the bytes.
  int GetKeyShareEntry(KeyShareEntry& entry) const;
  // The uint16 at the start of Data (HelloRetryRequest key_share).
  int GetSelectedGroup(int& group) const;

  int32_t Type = 0;
  ByteString Data;
};

class TlsExtensionList : public LazyPointerArray<TlsExtension> {
 public:
  // Reads an extensions block at the cursor: a uint16 length B (below 1:
  // an empty list), then type, length and data per extension until B is
  // spent. Bytes after the block stay at the cursor. 0 or a read code; the
  // extensions read so far stay.
  int Parse(WireBuffer& in);
  // Appends the block: uint16 total length, then per extension uint16
  // type, uint16 length and the data. 0 or 200.
  int Serialize(WireBuffer& out) const;
  // The first extension of that type, or null.
  TlsExtension* Find(int type);
  const TlsExtension* Find(int type) const;
  TlsExtension* FindByType(int type) { return Find(type); }
};

class TlsClientHello {
 public:
  // Legacy version 0, every byte field and list empty. 0.
  int Clear();
  // Reads the body at data + offset (at most length bytes) and, on success,
  // advances offset by what it took. The extensions block is read only when
  // at least two bytes remain. 0 or a read code (offset unchanged).
  int Parse(const char* data, int& offset, int length);
  // out = the body; the extensions block is always written. 0 or 200.
  int Serialize(ByteString& out) const;
  // The client's versions: its supported_versions extension, else those
  // implied by LegacyVersion (0x0303 and above: 771 down to 768; none below
  // 0x0300). 0 or 200.
  int GetSupportedVersions(PackedStringList& versions) const;

  int32_t LegacyVersion = 0;
  ByteString Random;
  ByteString SessionId;
  PackedStringList CipherSuites;
  PackedStringList CompressionMethods;
  TlsExtensionList Extensions;
  int32_t WorkingValue = 0;
  ByteString RawMessage;
};

class TlsServerHello {
 public:
  int Clear();
  int Parse(const char* data, int& offset, int length);
  // Appends the body to out. 0 or 200.
  int Serialize(WireBuffer& out) const;
  // supported_versions' first two bytes (unsigned, short bodies padded with
  // zero bits), else Version. 0.
  int GetSelectedVersion(int& version) const;
  // The pre_shared_key extension's identity, -1 without it.
  int GetSelectedIdentity(int& index) const;
  // The cookie extension's uint16-prefixed bytes; emptied without it.
  int GetCookie(ByteString& cookie) const;
  // The key_share extension's entry; group -1 and empty bytes without it.
  int GetKeyShareEntry(KeyShareEntry& entry) const;
  // The HelloRetryRequest key_share group, -1 without the extension.
  int GetSelectedGroup(int& group) const;

  int32_t Version = 0;
  ByteString Random;
  ByteString SessionId;
  int32_t CipherSuiteCode = 0;
  int32_t CompressionMethod = 0;
  TlsExtensionList Extensions;
};

class TlsNewSessionTicket {
 public:
  explicit TlsNewSessionTicket(int isTls13) : IsTls13(isTls13) { Clear(); }
  // Lifetime 604800 s (seven days), AgeAdd four fresh random bytes read
  // big-endian, nonce, ticket and extensions empty. 0.
  int Clear();
  // The TLS 1.3 form: uint32 lifetime, uint32 age add, uint8-prefixed
  // nonce, uint16-prefixed ticket, extensions. Both do nothing and return 0
  // when IsTls13 is 0.
  int Parse(const char* data, int& offset, int length);
  int Serialize(WireBuffer& out) const;
  // The early_data extension (appended when missing) set to size. 0 or 200.
  int SetMaxEarlyDataSize(int size);

  int32_t IsTls13;
  uint32_t Lifetime = 0;
  uint32_t AgeAdd = 0;
  ByteString Nonce;
  ByteString Ticket;
  TlsExtensionList Extensions;
};

// What a ticket of this engine carries once opened. Sealed, it is the
// key name, a fresh IV, the state under AES-128-CTR and an HMAC-SHA-256 over
// all of that, with a key made once per process.
class TlsSessionTicket {
 public:
  // Version 0x0304, issue time now.
  TlsSessionTicket();
  TlsSessionTicket(int32_t version, int32_t suite, const ByteString& resumptionSecret);
  // Version 0, empty secret, issue time 0, last field 0. 0.
  int Clear();
  // Seals this ticket into out. 0 or the crypto code.
  int Serialize(ByteString& out) const;
  // Opens a sealed ticket into this object: 0, -1 for a short ticket or a
  // wrong MAC, or a read or crypto code.
  int Parse(const char* data, int offset, int length);

  int32_t version = 0x0304;
  int32_t cipherSuite = 0;
  ByteString secret;
  int64_t createdAt = 0;
  int64_t maxEarlyDataSize = 0;
};

}  // namespace velquor
