/*
 * Returns a context to the start of a token, dropping running operations so that the next call
 * begins with the new key.
 */
#include "kerberos/crypto/kerberos_key_context.h"

namespace velquor {

int KerberosKeyContext::Reset(int etype, int usage, const ByteString& key) {
  Initialized = 1;
  EncryptionType = etype;
  KeyUsage = usage;
  Mac.ReleaseOperation();
  PendingMicToken.Clear();
  return Key.CopyFrom(key);
}

int KerberosCipherContext::Reset(int etype, int usage, const ByteString& key) {
  const int rc = KerberosKeyContext::Reset(etype, usage, key);
  Cipher.ReleaseOperation();
  PendingInput.Clear();
  Output.Clear();
  Header.Clear();
  State = 0;
  // The key copy's result is returned only after the rest is dropped, so a failure leaves no old
  // run behind.
  return rc;
}

}  // namespace velquor
