// Feeds arbitrary bytes, in pieces cut by the first byte, to the receive
// side of the LDAP engine's SASL security layer under a fixed context key:
// frame lengths, partial frames and Wrap tokens of either kind from a peer.
// A valid token made by the peer's side is put first when the second byte
// is odd, so the unwrap goes past the checksum into the LDAP reader too.

#include <cstddef>
#include <cstdint>

#include "directory/ldap/ldap_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  velquor::KerberosClient local, peer;
  static const char kKey[32] = {0x5a};
  for (velquor::KerberosClient* c : {&local, &peer}) {
    c->CurrentEncryptionType = (data[1] & 2) != 0 ? 17 : 18;
    c->ApRepSubkey.Assign(kKey, (data[1] & 2) != 0 ? 16 : 32);
  }
  peer.IsInitiator = 0;
  const auto* bytes = reinterpret_cast<const char*>(data + 2);
  const int length = static_cast<int>(size - 2);
  velquor::ByteString pending, plain, input;
  if ((data[1] & 1) != 0) {
    velquor::ByteString token;
    const int half = length / 2;
    const int rc = (data[1] & 4) != 0 ? peer.Wrap(bytes, half, token) : peer.WrapIntegrity(bytes, half, token);
    if (rc == 0) {
      const uint32_t n = static_cast<uint32_t>(token.Length());
      const char prefix[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                              static_cast<char>(n)};
      input.AppendBytes(prefix, 4);
      input.AppendString(token);
    }
    input.AppendBytes(bytes + half, length - half);
  } else {
    input.AppendBytes(bytes, length);
  }
  const int step = 1 + data[0] % 97;
  for (int at = 0; at < input.Length(); at += step) {
    const int piece = input.Length() - at < step ? input.Length() - at : step;
    if (velquor::UnwrapSaslFrames(local, pending, input.Data() + at, piece, plain) != 0) break;
  }
  velquor::LdapClientEngine engine;
  engine.CurrentAction = 3;
  engine.PendingMessageId = 1;
  engine.OnDataIn(plain.Data(), plain.Length());
  return 0;
}
