// KerberosKeytab: the long-term keys of a keytab file (format byte 5,
// version 1 or 2, then entries until the end of the file), all held in
// memory, and the selection of one key by encryption type, realm and key
// version. Each entry is read within the bounds its size field gives, and
// that size within the file: a field that does not fit, or a key whose
// length is not its encryption type's, ends the load. Bytes after the
// 32-bit key version are skipped and deleted entries (holes, a negative
// size) are passed over.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

namespace keytab_codes {
constexpr int kTruncated = 1;     // an entry, or a field of it, runs past its entry or the file
constexpr int kBadKeyLength = 2;  // a key whose length is not that of its encryption type
}  // namespace keytab_codes

class KerberosKeytabEntry {
 public:
  KerberosKeytabEntry() = default;

  // Reads one entry at the cursor: its size field, then the fields inside
  // the entry's bytes; the cursor ends after the entry. A hole (negative
  // size) is skipped and leaves EntrySize negative. The 32-bit key version
  // is read when 4 bytes of the entry remain after the key, else it is 0.
  // 0; 1 when the entry runs past the data or a field past the entry; 2
  // for a key of the wrong length (types whose length is not known here
  // take any); 200.
  int Parse(int version, WireBuffer& buffer);
  // A heap copy, or null when memory runs out.
  KerberosKeytabEntry* Clone() const;
  bool IsHole() const { return EntrySize < 0; }
  // The key version: the 32-bit one when set, else the 8-bit one.
  int32_t KeyVersion() const { return Kvno >= 1 ? Kvno : Vno8; }

  int32_t EntrySize = 0;
  int32_t ComponentCount = 0;
  int32_t NameType = 0;
  int32_t Timestamp = 0;
  int32_t Vno8 = 0;
  int32_t Kvno = 0;
  int32_t KeyType = 0;
  ByteString Realm;
  PackedStringList Components;
  ByteString KeyBytes;
};

class KerberosKeytab {
 public:
  KerberosKeytab() = default;
  KerberosKeytab(const KerberosKeytab&) = delete;
  KerberosKeytab& operator=(const KerberosKeytab&) = delete;

  // Empties everything, the path included. 0.
  int Clear();
  // Clear, store the path, and Load when it is not empty. 0 or Load's code.
  int SetPath(const char* path);
  // Reads the file at Path. 0, the file layer's code, or an entry's code
  // (the entries before it stay, as MIT's and Heimdal's readers list the
  // whole entries before a cut).
  int Load();
  // Parses keytab bytes already in memory (what Load does after reading).
  int LoadBytes(const ByteString& bytes);
  // Selects a key of keyType, preferring the realm (ASCII case ignored) and
  // then the key version when given. A principal (components joined by '/')
  // admits only its own entries. 1 with FoundKey, FoundRealm and
  // FoundPrincipal set; 0 (found values untouched) when nothing matches.
  int FindKey(int keyType, const char* realm, int kvno, const ByteString* principal = nullptr);

  int32_t Format = 0;
  int32_t Version = 0;
  LazyPointerArray<KerberosKeytabEntry> Entries;
  ByteString Path;
  ByteString FoundKey;
  ByteString FoundRealm;
  ByteString FoundPrincipal;
};

}  // namespace velquor
