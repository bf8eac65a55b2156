// Kerberos data read from outside: the low two bits of the first byte choose
// a keytab (loaded, then searched for a few types, realms and key versions),
// a krb5.conf text (parsed, then its realms looked up), a credential cache
// (parsed; every credential kept has its principals, key and ticket) or a
// KDC reply (read while an AS-REP or a TGS-REP is awaited). Every read must
// stay inside the data, holes and oversized lengths included; every key a
// keytab keeps (and so every key a lookup finds) has the length of its type
// when that is known.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "kerberos/kerberos_client.h"
#include "kerberos/crypto/kerberos_etypes.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos/krb5_config_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size < 1 || size > 1 << 16) return 0;
  ByteString bytes;
  if (bytes.Assign(data + 1, static_cast<int>(size - 1)) != 0) return 0;
  const int kind = data[0] & 3;
  if (kind == 2) {
    KerberosClient client;
    LazyPointerArray<KerberosTicketRecord> list;
    if (client.ParseCredentialCacheBytes(bytes, list) == kOk) {
      for (int i = 0; i < list.Count(); ++i) {
        const KerberosTicketRecord& r = *list.At(i);
        if (r.clientPrincipal.IsEmpty() || r.ticket.IsEmpty() || r.key.IsEmpty() || r.keyType == 0) abort();
      }
    }
    return 0;
  }
  if (kind == 3) {
    KerberosClient client;
    client.Reset();
    client.SetUser("alice@EXAMPLE.COM");
    client.SetPassword("secret");
    client.SetSpn("HTTP/www.example.com");
    client.ExchangeState = (data[0] & 4) != 0 ? kExchangeTgsSent : kExchangeAsSent;
    client.SessionKey.Assign("0123456789abcdef0123456789abcdef", 32);
    client.CurrentEncryptionType = (data[0] & 8) != 0 ? -1 : 18;
    // The long-term key comes from a keytab (here an empty one), so that
    // string-to-key with what the input names is not run for each input.
    client.Keytab.Path.Assign("fuzz");
    const int rc = client.ProcessKdcReply(bytes);
    // An accepted reply left a ticket and a session key.
    if (rc == kOk && client.ExchangeState != kExchangeAsResend && (client.Ticket.IsEmpty() || client.SessionKey.IsEmpty()))
      abort();
    return 0;
  }
  if (kind == 0) {
    KerberosKeytab keytab;
    keytab.Path.Assign("fuzz");
    const int rc = keytab.LoadBytes(bytes);
    if (rc != kOk && rc != keytab_codes::kTruncated && rc != keytab_codes::kBadKeyLength && rc != kOutOfMemory) abort();
    for (int i = 0; i < keytab.Entries.Count(); ++i) {
      const KerberosKeytabEntry& e = *keytab.Entries.At(i);
      if (KerberosKeyLength(e.KeyType) != 0 && e.KeyBytes.Length() != KerberosKeyLength(e.KeyType)) abort();
    }
    for (int type : {3, 17, 18, 23}) {
      for (int kvno : {0, 3}) {
        if (keytab.FindKey(type, kvno == 0 ? "EXAMPLE.COM" : "", kvno) == 1 &&
            keytab.FoundKey.Length() != KerberosKeyLength(type))
          abort();
      }
    }
  } else {
    Krb5ConfigParser parser;
    parser.ParseText(bytes);
    PackedStringList kdcs;
    parser.FindKdcs(parser.DefaultRealm.CStr(), kdcs);
    for (int i = 0; i < parser.Realms.Count(); ++i) parser.FindKdcs(parser.Realms.At(i)->Name.CStr(), kdcs);
  }
  return 0;
}
