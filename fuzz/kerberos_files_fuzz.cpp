// Kerberos files read from outside: the first byte chooses a keytab (loaded,
// then searched for a few types, realms and key versions) or a krb5.conf
// text (parsed, then its realms looked up). Every read must stay inside the
// data, holes and oversized lengths included; every key a keytab keeps (and
// so every key a lookup finds) has the length of its type when that is known.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "kerberos/kerberos_etypes.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos/krb5_config_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size < 1 || size > 1 << 16) return 0;
  ByteString bytes;
  if (bytes.Assign(data + 1, static_cast<int>(size - 1)) != 0) return 0;
  if ((data[0] & 1) == 0) {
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
