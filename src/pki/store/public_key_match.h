// Whether two key holders carry the same public key, whatever private parts
// either holds: how a private key finds the certificate it belongs to.
#pragma once

namespace velquor {

class AsymmetricKey;

// True when both keys are of one type (1-4) and their public parts are equal.
// The keys are completed on the way (derived values filled in).
bool SamePublicKey(AsymmetricKey& a, AsymmetricKey& b);

}  // namespace velquor
