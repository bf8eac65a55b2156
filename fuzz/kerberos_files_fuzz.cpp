// Kerberos files read from outside: the first byte chooses a keytab (loaded,
// then searched for a few types, realms and key versions) or a krb5.conf
// text (parsed, then its realms looked up). Every read must stay inside the
// data, holes and oversized lengths included.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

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
    keytab.LoadBytes(bytes);
    for (int type : {3, 17, 18, 23}) {
      keytab.FindKey(type, "EXAMPLE.COM", 0);
      keytab.FindKey(type, "", 3);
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
