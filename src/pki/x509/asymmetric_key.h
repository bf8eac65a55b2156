// AsymmetricKey: the holder of one public or private key of any kind, chosen
// by a type code, in one of four typed slots, with the named text attributes
// that key readers and writers attach (a comment, a key name, a token handle,
// PKCS#12 bag attributes, JSON Web Key members). Copies are deep.
#pragma once

#include <cstdint>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class AsymmetricKey {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kRsa = 1;
  static constexpr int32_t kDsa = 2;
  static constexpr int32_t kEc = 3;       // Weierstrass curves: the ec slot
  static constexpr int32_t kEdwards = 4;  // Ed25519, Ed448, X25519, X448: the edwards slot

  AsymmetricKey() = default;
  AsymmetricKey(const AsymmetricKey&) = delete;
  AsymmetricKey& operator=(const AsymmetricKey&) = delete;

  // Type, all four slots with their private parts, and the attributes (not
  // the snapshot). The first failing code (200); later parts stay uncopied.
  int CopyFrom(const AsymmetricKey& other);
  // A new copy owned by the caller; null when memory runs out.
  AsymmetricKey* Clone() const;

  // Complete the key, then copy the slot of the matching type to out; with
  // publicOnly the copy loses its private components. -1 for another type,
  // else the completion's code (nothing is copied then), 0 or 200.
  int GetRsaKey(RsaKey& out, int publicOnly);
  int GetDsaKey(DsaKey& out, int publicOnly);
  // The ec slot for type 3, the edwards slot for type 4.
  int GetEcKey(EcKey& out, int publicOnly);
  // dest's type := this type, and for types 1-4 dest's matching slot := the
  // public part of this key. 0 or the Get operation's code.
  int CopyPublicTo(AsymmetricKey& dest);

  bool HasPrivateKey() const;
  // Fills derived values: the RSA CRT values, the DSA public value, the
  // public key of an EC or Edwards key. 0 for types outside 1-4, else the
  // code of the completion.
  int CompleteKey();
  // Same type (1-4) and byte-identical components; RSA components are
  // compared at their padded widths on copies, so neither key changes.
  bool Equals(const AsymmetricKey& other) const;
  int KeySizeBits() const;

  // The value of the first attribute named name (byte comparison), "" when none.
  const char* GetAttribute(const char* name) const;
  // Appends the pair (null counts as ""); 0 or 200.
  int AddAttribute(const char* name, const char* value);
  // Replaces the first attribute of that name, or appends the pair; 0 or 200.
  int SetAttribute(const char* name, const char* value);
  // savedAttributes := name 0, value 0, name 1, value 1, ...; 0 or 200.
  int SaveAttributes();
  // The attributes := the snapshot, which is then emptied; 0 or 200.
  int RestoreAttributes();

  int32_t type = kNone;
  RsaKey rsa;
  DsaKey dsa;
  EcKey ec;
  EcKey edwards;
  PackedStringList attributeNames;
  PackedStringList attributeValues;
  PackedStringList savedAttributes;
};

}  // namespace velquor
