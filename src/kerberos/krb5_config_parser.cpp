#include "kerberos/krb5_config_parser.h"

#include <cstring>

#include "foundation/io/file_handle.h"

namespace velquor {

namespace {

constexpr const char* kInvalidConfigText = "Invalid Krb5 config file";
constexpr const char* kBlanks = " \t";

bool IsExactly(const char* line, const char* text) { return std::strcmp(line, text) == 0; }

}  // namespace

int Krb5ConfigParser::Clear() {
  Path.Clear();
  DefaultRealm.Clear();
  DefaultTktEnctypes.Clear();
  DefaultTgsEnctypes.Clear();
  PermittedEnctypes.Clear();
  DomainRealms.Clear();
  Realms.Resize(0);
  Capaths.Resize(0);
  return kOk;
}

int Krb5ConfigParser::ReadLines(const char* path, PackedStringList& lines) {
  lines.Clear();
  ByteString text;
  const int rc = FileHandle::ReadWholeFile(path, text);
  return rc != kOk ? rc : SplitLines(text, lines);
}

int Krb5ConfigParser::SplitLines(ByteString& text, PackedStringList& lines) {
  lines.Clear();
  int rc;
  if ((rc = text.ReplaceAll("\r\n", "\n")) != kOk || (rc = text.ReplaceAll("\r", "\n")) != kOk) return rc;
  const char* p = text.Data();
  const char* end = p + text.Length();
  ByteString line;
  while (p <= end) {
    const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (stop == nullptr) stop = end;
    if ((rc = line.Assign(p, static_cast<int>(stop - p))) != kOk) return rc;
    if ((rc = line.TrimAny(kBlanks)) != kOk) return rc;
    if (!line.IsEmpty() && line[0] != '#' && line[0] != ';') {
      if ((rc = lines.AppendBytes(line.Data(), line.Length())) != kOk) return rc;
    }
    p = stop + 1;
  }
  return kOk;
}

int Krb5ConfigParser::GetSection(const PackedStringList& lines, const char* name, PackedStringList& section) {
  section.Clear();
  ByteString header;
  int rc = header.Format("[%s]", name);
  if (rc != kOk) return rc;
  int i = 0;
  while (i < lines.Count() && !IsExactly(lines.GetItem(i), header.CStr())) ++i;
  for (++i; i < lines.Count(); ++i) {
    const char* line = lines.GetItem(i);
    if (line[0] == '[') break;
    if ((rc = section.AppendBytes(line, lines.GetItemLength(i))) != kOk) return rc;
  }
  return kOk;
}

int Krb5ConfigParser::ParseKeyValue(const char* line, ByteString& key, ByteString& value) {
  const char* equals = std::strchr(line, '=');
  if (equals == nullptr) return SetError(krb5_config_codes::kInvalidConfig, kInvalidConfigText);
  int rc = key.Assign(line, static_cast<int>(equals - line));
  if (rc == kOk) rc = key.TrimAny(kBlanks);
  if (rc == kOk) rc = value.Assign(equals + 1);
  if (rc == kOk) rc = value.TrimAny(kBlanks);
  if (rc != kOk) return rc;
  const int comment = static_cast<int>(std::strcspn(value.CStr(), ";#"));
  if (comment < value.Length()) {
    if ((rc = value.Resize(comment)) != kOk || (rc = value.TrimAny(kBlanks)) != kOk) return rc;
  }
  return kOk;
}

int Krb5ConfigParser::ParseLibdefaults(const PackedStringList& lines) {
  ByteString key, value;
  for (int i = 0; i < lines.Count(); ++i) {
    int rc = ParseKeyValue(lines.GetItem(i), key, value);
    if (rc != kOk) return rc;
    if (key.EqualsIgnoreCase("default_realm") && (rc = DefaultRealm.CopyFrom(value)) != kOk) return rc;
    if (key.EqualsIgnoreCase("default_tkt_enctypes") && (rc = DefaultTktEnctypes.CopyFrom(value)) != kOk) return rc;
    if (key.EqualsIgnoreCase("default_tgs_enctypes") && (rc = DefaultTgsEnctypes.CopyFrom(value)) != kOk) return rc;
    if (key.EqualsIgnoreCase("permitted_enctypes") && (rc = PermittedEnctypes.CopyFrom(value)) != kOk) return rc;
  }
  return kOk;
}

// The "name = {" ... "}" blocks of a section: a line whose value is "{"
// appends a record named by its key, "}" closes it, and every other line of
// an open block goes to onLine(record, key, value); lines outside blocks are
// skipped.
template <class Record, class OnLine>
int Krb5ConfigParser::ParseBlocks(const PackedStringList& lines, ObjectList<Record>& records, OnLine onLine) {
  ByteString key, value;
  Record* current = nullptr;
  for (int i = 0; i < lines.Count(); ++i) {
    const char* line = lines.GetItem(i);
    if (IsExactly(line, "}")) {
      current = nullptr;
      continue;
    }
    int rc = ParseKeyValue(line, key, value);
    if (rc != kOk) return rc;
    if (IsExactly(value.CStr(), "{")) {
      if ((current = records.AppendNew()) == nullptr) return kOutOfMemory;
      rc = current->Name.CopyFrom(key);
    } else if (current != nullptr) {
      rc = onLine(*current, key, value);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

int Krb5ConfigParser::ParseRealms(const PackedStringList& lines) {
  return ParseBlocks(lines, Realms, [](Krb5RealmRecord& realm, const ByteString& key, const ByteString& value) {
    if (key.EqualsIgnoreCase("default_domain")) return realm.DefaultDomain.CopyFrom(value);
    if (key.EqualsIgnoreCase("kdc")) return realm.Kdcs.AppendBytes(value.Data(), value.Length());
    return static_cast<int>(kOk);
  });
}

int Krb5ConfigParser::ParseDomainRealm(const PackedStringList& lines) {
  ByteString key, value;
  for (int i = 0; i < lines.Count(); ++i) {
    int rc = ParseKeyValue(lines.GetItem(i), key, value);
    if (rc == kOk) rc = DomainRealms.AppendBytes(key.Data(), key.Length());
    if (rc == kOk) rc = DomainRealms.AppendBytes(value.Data(), value.Length());
    if (rc != kOk) return rc;
  }
  return kOk;
}

int Krb5ConfigParser::ParseCapaths(const PackedStringList& lines) {
  return ParseBlocks(lines, Capaths, [](Krb5CapathRecord& path, const ByteString& key, const ByteString& value) {
    const int rc = path.Targets.AppendBytes(key.Data(), key.Length());
    return rc != kOk ? rc : path.Intermediates.AppendBytes(value.Data(), value.Length());
  });
}

int Krb5ConfigParser::Parse(const char* path) {
  Clear();
  int rc = Path.Assign(path);
  if (rc != kOk || Path.IsEmpty()) return rc;
  PackedStringList lines;
  if ((rc = ReadLines(Path.CStr(), lines)) != kOk) return rc;
  return ParseLines(lines);
}

int Krb5ConfigParser::ParseText(const ByteString& text) {
  Clear();
  ByteString copy;
  PackedStringList lines;
  int rc = copy.CopyFrom(text);
  if (rc == kOk) rc = SplitLines(copy, lines);
  return rc != kOk ? rc : ParseLines(lines);
}

int Krb5ConfigParser::ParseLines(const PackedStringList& lines) {
  PackedStringList section;
  int rc;
  if ((rc = GetSection(lines, "libdefaults", section)) != kOk || (rc = ParseLibdefaults(section)) != kOk) return rc;
  if ((rc = GetSection(lines, "realms", section)) != kOk || (rc = ParseRealms(section)) != kOk) return rc;
  if ((rc = GetSection(lines, "domain_realm", section)) != kOk || (rc = ParseDomainRealm(section)) != kOk) return rc;
  if ((rc = GetSection(lines, "capaths", section)) != kOk || (rc = ParseCapaths(section)) != kOk) return rc;
  return kOk;
}

int Krb5ConfigParser::FindKdcs(const char* realm, PackedStringList& out) const {
  out.Clear();
  for (int i = 0; i < Realms.Count(); ++i) {
    const Krb5RealmRecord* record = Realms.At(i);
    if (record != nullptr && record->Name.EqualsIgnoreCase(realm != nullptr ? realm : "")) {
      for (int k = 0; k < record->Kdcs.Count(); ++k) {
        const int rc = out.AppendBytes(record->Kdcs.GetItem(k), record->Kdcs.GetItemLength(k));
        if (rc != kOk) return rc;
      }
      return kOk;
    }
  }
  return kOk;
}

}  // namespace velquor
