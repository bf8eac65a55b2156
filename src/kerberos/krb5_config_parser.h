// Krb5ConfigParser: reads the parts of a krb5.conf file that the Kerberos
// client uses: the default realm and the encryption type lists of
// [libdefaults], the realm blocks of
// [realms] with their KDCs, the pairs of [domain_realm] and the blocks of
// [capaths]. The accepted layout is a subset of the format: sections,
// "key = value" lines, one level of "{" ... "}" blocks and whole-line
// comments; inline comments after ';' or '#' are cut from values. Deeper
// nesting, values spanning lines and include directives are not read.
#pragma once

#include "foundation/containers/object_list.h"
#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

namespace krb5_config_codes {
constexpr int kInvalidConfig = 202;  // "Invalid Krb5 config file"
}  // namespace krb5_config_codes

// One block of [realms]: the realm as written before its '=', its
// default_domain and the values of its kdc lines in file order.
struct Krb5RealmRecord {
  ByteString Name;
  ByteString DefaultDomain;
  PackedStringList Kdcs;
};

// One block of [capaths]: the client realm, and item for item the target
// realms (the keys) and their intermediate realms (the values).
struct Krb5CapathRecord {
  ByteString Name;
  PackedStringList Targets;
  PackedStringList Intermediates;
};

class Krb5ConfigParser : public ErrorHolder {
 public:
  Krb5ConfigParser() = default;

  // Empties every field and deletes the records. 0.
  int Clear();
  // Clears, stores the path and, when it is not empty, reads the file. 0; the
  // file layer's code; 202 "Invalid Krb5 config file" for a line without '='
  // inside a read section; 200. What was read before a failure stays.
  int Parse(const char* path);
  // out = the kdc values of the first realm named `realm` (ASCII case
  // ignored), or empty when no realm block has that name. 0 or 200.
  int FindKdcs(const char* realm, PackedStringList& out) const;

  // The lines of a file: line ends unified, every line trimmed, empty lines
  // and lines starting with '#' or ';' dropped. 0 or the file layer's code.
  static int ReadLines(const char* path, PackedStringList& lines);
  // The same for text in memory (its line ends are rewritten in place).
  static int SplitLines(ByteString& text, PackedStringList& lines);
  // Clear, then the sections of a file's text already in memory; Path stays
  // empty. The codes of Parse.
  int ParseText(const ByteString& text);
  // The lines after the first "[name]" line up to the next line starting
  // with '['; empty when the header does not occur. 0 or 200.
  static int GetSection(const PackedStringList& lines, const char* name, PackedStringList& section);
  // Splits "key = value" at the first '=' and cuts an inline comment from the
  // value. 0, or 202 with the error text when the line has no '='.
  int ParseKeyValue(const char* line, ByteString& key, ByteString& value);

  ByteString Path;
  ByteString DefaultRealm;
  // The values of default_tkt_enctypes, default_tgs_enctypes and
  // permitted_enctypes as written (names split by spaces or commas).
  ByteString DefaultTktEnctypes;
  ByteString DefaultTgsEnctypes;
  ByteString PermittedEnctypes;
  ObjectList<Krb5RealmRecord> Realms;
  PackedStringList DomainRealms;
  ObjectList<Krb5CapathRecord> Capaths;

 private:
  int ParseLines(const PackedStringList& lines);
  template <class Record, class OnLine>
  int ParseBlocks(const PackedStringList& lines, ObjectList<Record>& records, OnLine onLine);
  int ParseLibdefaults(const PackedStringList& lines);
  int ParseRealms(const PackedStringList& lines);
  int ParseDomainRealm(const PackedStringList& lines);
  int ParseCapaths(const PackedStringList& lines);
};

}  // namespace velquor
