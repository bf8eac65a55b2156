// GSS-API material from a peer: the low three bits of the first byte choose
// an initial context token for the acceptor (with a keytab), a reply token
// for the initiator, the plaintext of a ticket's or an authenticator's
// encrypted part (encrypted here under the keys the acceptor holds, so that
// the parsers behind the decryption are reached), or MIC and Wrap tokens,
// one-shot and cut into pieces at the second byte. Every read must stay
// inside the data; no input may crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/der/der_buffer.h"
#include "kerberos/kerberos_client.h"

namespace {

using namespace velquor;

constexpr int kEtype = 17;
const char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void Put32(ByteString& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.AppendChar(static_cast<char>(v >> (8 * i)));
}
void Put16(ByteString& out, int v) {
  out.AppendChar(static_cast<char>(v >> 8));
  out.AppendChar(static_cast<char>(v));
}
void PutCounted(ByteString& out, const char* text) {
  Put16(out, static_cast<int>(strlen(text)));
  out.AppendText(text);
}

// A keytab of host/fuzz@FUZZ with the fixed aes128 key.
void LoadKeytab(KerberosClient& client) {
  ByteString entry, file;
  Put16(entry, 2);
  PutCounted(entry, "FUZZ");
  PutCounted(entry, "host");
  PutCounted(entry, "fuzz");
  Put32(entry, 1);
  Put32(entry, 0);
  entry.AppendChar(1);
  Put16(entry, kEtype);
  Put16(entry, 16);
  entry.AppendBytes(kKey, 16);
  file.AppendChar(5);
  file.AppendChar(2);
  Put32(file, static_cast<uint32_t>(entry.Length()));
  file.AppendString(entry);
  client.Keytab.Path.Assign("in-memory");
  client.Keytab.LoadBytes(file);
}

// A Ticket whose enc-part is the plaintext encrypted under the keytab key.
void TicketAround(const ByteString& plain, ByteString& out) {
  ByteString key, cipher;
  key.Assign(kKey, 16);
  KerberosClient::Encrypt(kEtype, plain, key, 2, cipher, nullptr);
  DerBuffer der;
  der.BeginIndefinite(0x61);
  der.BeginIndefinite(0x30);
  der.BeginIndefinite(0xA0);
  der.AppendInteger(5);
  der.EndConstructed(0);
  der.BeginIndefinite(0xA1);
  der.AppendElement("FUZZ", 4, 0x1B);
  der.EndConstructed(0);
  der.BeginIndefinite(0xA2);
  KerberosClient::EncodePrincipalName("host/fuzz", der, 3);
  der.EndConstructed(0);
  der.BeginIndefinite(0xA3);
  KerberosEncryptedData encrypted;
  encrypted.etype = kEtype;
  encrypted.cipher.CopyFrom(cipher);
  KerberosClient::EncodeEncryptedData(der, encrypted);
  der.EndConstructed(0);
  der.EndConstructed(0);
  der.EndConstructed(0);
  out.CopyFrom(der);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 14) return 0;
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  const int length = static_cast<int>(size - 2);
  ByteString input, out;
  input.Assign(bytes, length);
  KerberosClient client;
  client.Reset();
  client.CurrentEncryptionType = kEtype;
  client.SessionKey.Assign(kKey, 16);
  client.ApRepSubkey.Assign(kKey, 16);
  LoadKeytab(client);
  switch (data[0] & 7) {
    case 0:
      client.AcceptSecurityContext(bytes, length, data[1] & 1, out);
      break;
    case 1:
      client.ReadApRep(bytes, length);
      break;
    case 2: {
      ByteString ticket;
      TicketAround(input, ticket);
      DerBuffer der;
      der.CopyFrom(ticket);
      KerberosSessionRecord record;
      client.DecryptTicket(der, record);
      break;
    }
    case 3: {
      KerberosSessionRecord ticket;
      ticket.sessionKey.Assign(kKey, 16);
      KerberosEncryptedData encrypted;
      encrypted.etype = kEtype;
      KerberosClient::Encrypt(kEtype, input, ticket.sessionKey, 11, encrypted.cipher, nullptr);
      DerBuffer der;
      KerberosClient::EncodeEncryptedData(der, encrypted);
      KerberosAuxRecord authenticator;
      client.ReadAuthenticator(der, ticket, authenticator);
      break;
    }
    case 4: {
      DerBuffer der;
      der.CopyFrom(input);
      KerberosPrincipalName name;
      KerberosCodeNameTable table;
      KerberosClient::ParsePrincipalName(der, name, nullptr);
      KerberosClient::ParseAuthorizationData(der, table);
      break;
    }
    default: {
      client.IsInitiator = data[0] & 8 ? 1 : 0;
      client.CurrentEncryptionType = (data[0] & 16) != 0 ? 23 : kEtype;
      client.VerifyMic(bytes, length, "m", 1);
      client.Unwrap(bytes, length, out);
      const int cut = length > 0 ? data[1] % (length + 1) : 0;
      out.Clear();
      client.UnwrapBlock(bytes, cut, false, out);
      client.UnwrapBlock(bytes + cut, length - cut, true, out);
      client.VerifyMicBlock(bytes, length, "m", 1, false);
      client.VerifyMicBlock(nullptr, 0, bytes, length, true);
      break;
    }
  }
  return 0;
}
