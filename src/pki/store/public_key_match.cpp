#include "pki/store/public_key_match.h"

#include "pki/x509/asymmetric_key.h"

namespace velquor {

bool SamePublicKey(AsymmetricKey& a, AsymmetricKey& b) {
  if (a.type != b.type || a.type == AsymmetricKey::kNone) return false;
  AsymmetricKey left;
  AsymmetricKey right;
  if (a.CopyPublicTo(left) != 0 || b.CopyPublicTo(right) != 0) return false;
  return left.Equals(right);
}

}  // namespace velquor
