// AsymmetricKey: copies, typed views, completion, comparison, size and
// attributes of the key holder.

#include "pki/x509/asymmetric_key.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "crypto/provider/crypto_provider.h"
#include "foundation/containers/owned_element.h"

namespace velquor {

namespace {

// Holds one key of a kind chosen by type, which selects the record (rsa, dsa, ec or edwards) that
// nearly every operation works on. The typed getters first run CompleteKey, which works on the
// key's own record, then copy that record out and strip the private parts on request; CopyPublicTo
// is built on them. Comparison, size and the private-key test are const and read the fields as
// stored, without completing them. Attributes live in two parallel lists, where one index names a
// pair.
constexpr int kWrongType = -1;

bool Same(const ByteString& a, const ByteString& b) { return a.Equals(b) != 0; }

// Compares stored bytes, so a leading zero byte makes two components differ; EqualRsa pads copies
// first for that reason.
bool SameRsa(const RsaKey& a, const RsaKey& b) {
  return Same(a.e, b.e) && Same(a.n, b.n) && Same(a.p, b.p) && Same(a.q, b.q) && Same(a.dP, b.dP) &&
         Same(a.dQ, b.dQ) && Same(a.qInv, b.qInv) && Same(a.d, b.d);
}

// The same unsigned value, whatever leading zero bytes either holds: DER
// integers and computed values differ by a sign byte.
bool SameMagnitude(const ByteString& a, const ByteString& b) {
  // i and j end at the first nonzero byte. For 00 80 against 80 they are 1 and 0, both remaining
  // lengths are 1, and the values match. An empty value equals one made only of zeros.
  int32_t i = 0, j = 0;
  while (i < a.Length() && a.Data()[i] == 0) ++i;
  while (j < b.Length() && b.Data()[j] == 0) ++j;
  // The lengths are compared first, so memcmp reads no further than either value reaches.
  return a.Length() - i == b.Length() - j && std::memcmp(a.Data() + i, b.Data() + j, a.Length() - i) == 0;
}

// J and x count too: a key that holds a nonzero x differs from its public half.
bool SameDsa(const DsaKey& a, const DsaKey& b) {
  return SameMagnitude(a.p, b.p) && SameMagnitude(a.q, b.q) && SameMagnitude(a.g, b.g) &&
         SameMagnitude(a.y, b.y) && SameMagnitude(a.J, b.J) && SameMagnitude(a.x, b.x);
}

// RSA keys compare at the widths of their modulus, on copies: a component
// stored with or without leading zero bytes is the same component.
bool EqualRsa(const RsaKey& a, const RsaKey& b) {
  // Padding changes a key, and the arguments are const, so it is done on copies. If a copy fails
  // the answer is false, the same as for different keys.
  RsaKey left;
  RsaKey right;
  if (left.CopyFrom(a) != 0 || right.CopyFrom(b) != 0) return false;
  // A key whose components do not fit its modulus is compared as stored.
  if (left.PadComponents() != 0 || right.PadComponents() != 0) return SameRsa(a, b);
  return SameRsa(left, right);
}

// Raw curves keep their private key in rawPrivateKey, the others in privateScalar, so testing a
// fixed field would miss one group.
bool HasEcPrivate(const EcKey& key) {
  return EcKey::IsRawCurve(key.curveIndex) ? !key.rawPrivateKey.IsEmpty() : !key.privateScalar.IsEmpty();
}

}  // namespace

// Copies all four key records, not just the one type selects. savedAttributes is left out, so the
// target keeps whatever snapshot it had. A failure part way leaves type and the earlier records
// already replaced.
int AsymmetricKey::CopyFrom(const AsymmetricKey& other) {
  if (&other == this) return 0;
  type = other.type;
  int rc = rsa.CopyFrom(other.rsa);
  if (rc == 0) rc = dsa.CopyFrom(other.dsa);
  if (rc == 0) rc = ec.CopyFrom(other.ec, 1);
  if (rc == 0) rc = edwards.CopyFrom(other.edwards, 1);
  if (rc == 0) rc = attributeNames.CopyFrom(other.attributeNames);
  if (rc == 0) rc = attributeValues.CopyFrom(other.attributeValues);
  return rc;
}

AsymmetricKey* AsymmetricKey::Clone() const { return CloneByCopy(*this); }

int AsymmetricKey::GetRsaKey(RsaKey& out, int publicOnly) {
  if (type != kRsa) return kWrongType;
  // Completion acts on this object's own record, which is why the getters are not const.
  int rc = CompleteKey();
  if (rc == 0) rc = out.CopyFrom(rsa);
  if (rc != 0 || publicOnly == 0) return rc;
  // Leaves n and e, the public half. The key held by this object keeps its private parts.
  for (ByteString* s : {&out.p, &out.q, &out.dP, &out.dQ, &out.qInv, &out.d}) s->Clear();
  return 0;
}

int AsymmetricKey::GetDsaKey(DsaKey& out, int publicOnly) {
  if (type != kDsa) return kWrongType;
  int rc = CompleteKey();
  if (rc == 0) rc = out.CopyFrom(dsa);
  if (rc == 0 && publicOnly != 0) out.x.Clear();
  return rc;
}

int AsymmetricKey::GetEcKey(EcKey& out, int publicOnly) {
  if (type != kEc && type != kEdwards) return kWrongType;
  int rc = CompleteKey();
  if (rc != 0) return rc;
  // Serves both elliptic kinds, taking the record that matches type. The last argument is 1 when
  // private parts are wanted.
  rc = out.CopyFrom(type == kEc ? ec : edwards, publicOnly == 0 ? 1 : 0);
  if (rc == 0 && publicOnly != 0) {
    // Both private fields are cleared, since which one a key uses depends on its curve, and out
    // may have held a key before the call.
    out.privateScalar.Clear();
    out.rawPrivateKey.Clear();
  }
  return rc;
}

int AsymmetricKey::CopyPublicTo(AsymmetricKey& dest) {
  // Only the record for this type is filled; other records and the attributes of dest stay as they
  // were.
  dest.type = type;
  switch (type) {
    case kRsa:
      return GetRsaKey(dest.rsa, 1);
    case kDsa:
      return GetDsaKey(dest.dsa, 1);
    case kEc:
      return GetEcKey(dest.ec, 1);
    case kEdwards:
      return GetEcKey(dest.edwards, 1);
    default:
      return 0;
  }
}

bool AsymmetricKey::HasPrivateKey() const {
  switch (type) {
    case kRsa:
      // Either d or both primes will do beside the modulus: n, p and q without d count as private,
      // n and p alone do not.
      return !rsa.n.IsEmpty() && (!rsa.d.IsEmpty() || (!rsa.p.IsEmpty() && !rsa.q.IsEmpty()));
    case kDsa:
      return !dsa.p.IsEmpty() && !dsa.q.IsEmpty() && !dsa.g.IsEmpty() && !dsa.x.IsEmpty();
    case kEc:
      return HasEcPrivate(ec);
    case kEdwards:
      return HasEcPrivate(edwards);
    default:
      return false;
  }
}

// A type outside the four cases has nothing to complete and reports success.
int AsymmetricKey::CompleteKey() {
  switch (type) {
    case kRsa:
      return CryptoProvider::CompleteRsaKey(rsa, CryptoProvider::kDefaultProvider);
    case kDsa:
      return dsa.ComputePublicValue();
    case kEc:
      return CryptoProvider::CompleteEcKey(ec);
    case kEdwards:
      return CryptoProvider::CompleteEcKey(edwards);
    default:
      return 0;
  }
}

// Private fields take part, so a full key and its public copy are unequal. A type outside the four
// cases gives false, even when a key is compared with itself.
bool AsymmetricKey::Equals(const AsymmetricKey& other) const {
  if (type != other.type) return false;
  switch (type) {
    case kRsa:
      return EqualRsa(rsa, other.rsa);
    case kDsa:
      return SameDsa(dsa, other.dsa);
    case kEc:
      return ec.curveIndex == other.ec.curveIndex && Same(ec.publicX, other.ec.publicX) &&
             Same(ec.publicY, other.ec.publicY) && Same(ec.privateScalar, other.ec.privateScalar);
    case kEdwards:
      return edwards.curveIndex == other.edwards.curveIndex && Same(edwards.rawPublicKey, other.edwards.rawPublicKey) &&
             Same(edwards.rawPrivateKey, other.edwards.rawPrivateKey);
    default:
      return false;
  }
}

int AsymmetricKey::KeySizeBits() const {
  switch (type) {
    case kRsa:
      return rsa.ModulusSizeBytes() * 8;
    case kDsa:
      // Rounds the stored length to the nearest multiple of 8 bytes, which absorbs a sign byte or
      // a few dropped zeros: 129 bytes give (129 + 4) / 8 = 16, times 64 = 1024 bits. Lengths 124
      // to 131 all give 1024.
      return (dsa.p.Length() + 4) / 8 * 64;
    case kEc:
    case kEdwards: {
      const int index = type == kEc ? ec.curveIndex : edwards.curveIndex;
      // Index 2 is answered directly because 521 is not a multiple of 8, so no whole number of
      // bytes times 8 could give it.
      return index == 2 ? 521 : EcKey::FieldSizeOfCurve(index) * 8;
    }
    default:
      return 0;
  }
}

const char* AsymmetricKey::GetAttribute(const char* name) const {
  // A null name is looked up as the empty name. A missing attribute gives "", which callers cannot
  // tell from an attribute with an empty value.
  const int i = attributeNames.IndexOf(name == nullptr ? "" : name, 0);
  return i < 0 ? "" : attributeValues.GetItem(i);
}

int AsymmetricKey::AddAttribute(const char* name, const char* value) {
  // No search is made for an existing name, so adding one twice stores two pairs; SetAttribute is
  // the call that replaces.
  int rc = attributeNames.AppendText(name == nullptr ? "" : name);
  if (rc != 0) return rc;
  rc = attributeValues.AppendText(value == nullptr ? "" : value);
  // The two lists keep the same count.
  if (rc != 0) attributeNames.RemoveLast();
  return rc;
}

int AsymmetricKey::SetAttribute(const char* name, const char* value) {
  const int i = attributeNames.IndexOf(name == nullptr ? "" : name, 0);
  if (i < 0) return AddAttribute(name, value);
  return attributeValues.SetItemText(i, value == nullptr ? "" : value);
}

int AsymmetricKey::SaveAttributes() {
  // Drops any earlier snapshot, then stores names and values alternately: a=1, b=2 becomes a, 1,
  // b, 2.
  int rc = savedAttributes.Clear();
  for (int i = 0; rc == 0 && i < attributeNames.Count(); ++i) {
    rc = savedAttributes.AppendBytes(attributeNames.GetItem(i), attributeNames.GetItemLength(i));
    if (rc == 0) rc = savedAttributes.AppendBytes(attributeValues.GetItem(i), attributeValues.GetItemLength(i));
  }
  return rc;
}

int AsymmetricKey::RestoreAttributes() {
  int rc = attributeNames.Clear();
  if (rc == 0) rc = attributeValues.Clear();
  // Requiring i + 1 to be in range skips a name without its value, as a save that failed between
  // the two would leave: with 3 items, only the pair at 0 and 1 is restored.
  for (int i = 0; rc == 0 && i + 1 < savedAttributes.Count(); i += 2) {
    rc = attributeNames.AppendBytes(savedAttributes.GetItem(i), savedAttributes.GetItemLength(i));
    if (rc == 0) rc = attributeValues.AppendBytes(savedAttributes.GetItem(i + 1), savedAttributes.GetItemLength(i + 1));
  }
  // The snapshot is used up only on success, so after a failure it is still there. Restoring again
  // without a new save leaves the attributes empty.
  if (rc == 0) rc = savedAttributes.Clear();
  return rc;
}

}  // namespace velquor
