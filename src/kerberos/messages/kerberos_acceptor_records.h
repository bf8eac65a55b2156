// The records of one security-context acceptance: a principal name, the
// decrypted ticket, the decrypted authenticator and the entries of an
// AuthorizationData. They live only while one acceptance runs.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

struct KerberosPrincipalName {
  // Same name-type and the same components in the same order.
  bool SameAs(const KerberosPrincipalName& other) const;
  // The components joined by '/'. 0 or 200.
  int Joined(ByteString& out) const;

  int32_t nameType = 0;
  PackedStringList components;
};

// The ticket: its clear part and its decrypted EncTicketPart. The times
// are kept as their text; transited, caddr and authorization-data as the
// whole encoding of their element.
struct KerberosSessionRecord {
  ByteString realm;
  KerberosPrincipalName sname;
  int32_t kvno = -1;
  int32_t sessionKeyType = 0;
  WipingStringBuffer sessionKey;
  ByteString crealm;
  KerberosPrincipalName cname;
  ByteString transited;
  ByteString authtime;
  ByteString starttime;
  ByteString endtime;
  ByteString renewTill;
  ByteString caddr;
  ByteString authorizationData;
};

// The decrypted authenticator; subkeyType 0 when it carries no subkey.
struct KerberosAuxRecord {
  ByteString crealm;
  KerberosPrincipalName cname;
  int32_t cksumType = 0;
  ByteString cksum;
  int64_t cusec = 0;
  ByteString ctime;
  int32_t subkeyType = 0;
  WipingStringBuffer subkey;
  int32_t seqNumber = 0;
  ByteString authorizationData;
};

// The entries of one AuthorizationData: ad-type as decimal text, ad-data bytes.
class KerberosCodeNameTable {
 public:
  // out = the data of the first entry whose type is code; empty when none. 0 or 200.
  int Lookup(int code, ByteString& out) const;
  // Empties both lists. 0.
  int Clear();
  // Appends one entry. 0 or 200.
  int Add(int64_t code, const ByteString& data);

  PackedStringList codes;
  PackedStringList data;
};

}  // namespace velquor
