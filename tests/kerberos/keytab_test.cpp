// Keytab files: those that MIT's and Heimdal's ktutil write (32-bit key
// versions, Heimdal's bytes after the key version, holes left by removed
// entries) read as MIT's klist reads them; hand-built version 1 and 2
// entries; files cut at every byte against klist and Heimdal's ktutil,
// fields that run past their entry, keys of the wrong length; and the key
// selection by type, realm and version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "kerberos/crypto/kerberos_etypes.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos_peers.h"

namespace velquor {
namespace {

using krb5_peers::Hex;
using krb5_peers::KlistKey;

std::string Principal(const KerberosKeytabEntry& e) {
  std::string out;
  for (int i = 0; i < e.Components.Count(); ++i) out += (i > 0 ? "/" : "") + std::string(e.Components.GetItem(i));
  return out + "@" + e.Realm.CStr();
}

class KeytabFile : public FileTestDir {
 protected:
  // Loads the file and compares every entry with what klist reads.
  void ExpectSameAsKlist(const std::string& path) {
    bool ok = false;
    const std::vector<KlistKey> expected = krb5_peers::KlistKeys(path, &ok);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(0, keytab.SetPath(path.c_str()));
    EXPECT_EQ(5, keytab.Format);
    EXPECT_EQ(2, keytab.Version);
    ASSERT_EQ(static_cast<int>(expected.size()), keytab.Entries.Count());
    for (int i = 0; i < keytab.Entries.Count(); ++i) {
      const KerberosKeytabEntry& e = *keytab.Entries.At(i);
      SCOPED_TRACE(expected[i].principal);
      EXPECT_EQ(expected[i].principal, Principal(e));
      EXPECT_EQ(expected[i].kvno, e.KeyVersion());
      EXPECT_EQ(krb5_peers::EtypeNumber(expected[i].enctype), e.KeyType);
      EXPECT_EQ(expected[i].keyHex, Hex(e.KeyBytes.Data(), e.KeyBytes.Length()));
    }
  }
  KerberosKeytab keytab;
};

TEST_F(KeytabFile, MitKtutilKeytabsReadAsKlistReadsThem) {
  const std::string path = Path("mit.keytab");
  ASSERT_TRUE(krb5_peers::MitKtutil(path, {
      {"alice@EXAMPLE.COM", 3, "aes256-cts-hmac-sha1-96", "password", ""},
      {"HTTP/web.example.com@EXAMPLE.COM", 300, "rc4-hmac", "secret", ""},
      {"alice@EXAMPLE.COM", 70000, "aes128-cts-hmac-sha256-128", "pw", "SALT"},
      {"svc/a/b@OTHER.ORG", 1, "aes128-cts-hmac-sha1-96", "x", ""},
  }));
  ExpectSameAsKlist(path);
  EXPECT_EQ(300 & 0xFF, keytab.Entries.At(1)->Vno8);  // the 8-bit field holds the low byte
  EXPECT_EQ(3, keytab.Entries.At(3)->Components.Count());
  ASSERT_EQ(1, keytab.FindKey(23, "example.com", 0));
  EXPECT_STREQ("HTTP/web.example.com", keytab.FoundPrincipal.CStr());
  EXPECT_STREQ("EXAMPLE.COM", keytab.FoundRealm.CStr());
}

TEST_F(KeytabFile, HeimdalKeytabWithTrailingBytesAndAHole) {
  if (!krb5_peers::HaveHeimdalKtutil()) GTEST_SKIP() << "Heimdal ktutil not unpacked (scripts/install-deps.sh)";
  const std::string path = Path("heimdal.keytab");
  ASSERT_TRUE(krb5_peers::HeimdalKtutil(path, "add -p alice@EXAMPLE.COM -V 2 -e des-cbc-md5 -w password"));
  ASSERT_TRUE(krb5_peers::HeimdalKtutil(path, "add -p alice@EXAMPLE.COM -V 3 -e aes256-cts-hmac-sha1-96 -w password"));
  ASSERT_TRUE(krb5_peers::HeimdalKtutil(path, "add -p bob@EXAMPLE.COM -V 5 -e aes128-cts-hmac-sha1-96 -w pw"));
  ExpectSameAsKlist(path);
  ASSERT_TRUE(krb5_peers::HeimdalKtutil(path, "remove -p alice@EXAMPLE.COM -V 2"));  // leaves a hole
  ExpectSameAsKlist(path);
  EXPECT_EQ(2, keytab.Entries.Count());
}

// Hand-built entries in the layout of the file format.
struct EntrySpec {
  std::string realm = "EXAMPLE.COM";
  std::vector<std::string> components = {"HTTP", "host.example.com"};
  int nameType = 1;
  int vno8 = 5;
  int keyType = 18;
  std::string key = std::string(32, '\x42');
  bool withKvno = true;
  int kvno = 7;
  std::string trailing;  // bytes after the 32-bit key version
};

void Put16(std::string& out, int v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}
void Put32(std::string& out, int v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

std::string Entry(int version, const EntrySpec& s) {
  std::string body;
  Put16(body, static_cast<int>(s.components.size()));
  Put16(body, static_cast<int>(s.realm.size()));
  body += s.realm;
  for (const std::string& c : s.components) {
    Put16(body, static_cast<int>(c.size()));
    body += c;
  }
  if (version != 1) Put32(body, s.nameType);
  Put32(body, 0x5F000000);
  body += static_cast<char>(s.vno8);
  Put16(body, s.keyType);
  Put16(body, static_cast<int>(s.key.size()));
  body += s.key;
  if (s.withKvno) Put32(body, s.kvno);
  body += s.trailing;
  std::string out;
  Put32(out, static_cast<int>(body.size()));
  return out + body;
}

std::string File(int version, const std::vector<std::string>& entries) {
  std::string out = {'\x05', static_cast<char>(version)};
  for (const std::string& e : entries) out += e;
  return out;
}

int Load(KerberosKeytab& keytab, const std::string& bytes) {
  ByteString b;
  b.Assign(bytes.data(), static_cast<int>(bytes.size()));
  keytab.Clear();
  keytab.Path.Assign("in-memory");
  return keytab.LoadBytes(b);
}

TEST(KeytabLayout, VersionsKeyVersionsTrailingBytesAndHoles) {
  EntrySpec plain;
  EntrySpec noKvno;
  noKvno.withKvno = false;
  EntrySpec extended;
  extended.trailing = std::string("\x00\x00\x00\x01\xAA\xBB", 6);
  std::string hole;
  Put32(hole, -12);
  hole += std::string(12, '\0');

  struct Case {
    const char* name;
    std::string file;
    int entries;
    int firstKvno, firstVno8, firstNameType;
  } cases[] = {
      {"v2 with kvno", File(2, {Entry(2, plain)}), 1, 7, 5, 1},
      {"v2 without kvno", File(2, {Entry(2, noKvno)}), 1, 0, 5, 1},
      {"v1 has no name type", File(1, {Entry(1, plain)}), 1, 7, 5, 0},
      {"bytes after kvno are skipped", File(2, {Entry(2, extended), Entry(2, plain)}), 2, 7, 5, 1},
      {"holes are skipped", File(2, {hole, Entry(2, plain), hole}), 1, 7, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KerberosKeytab keytab;
    ASSERT_EQ(0, Load(keytab, c.file));
    ASSERT_EQ(c.entries, keytab.Entries.Count());
    for (int i = 0; i < keytab.Entries.Count(); ++i) {
      const KerberosKeytabEntry& e = *keytab.Entries.At(i);
      EXPECT_STREQ("EXAMPLE.COM", e.Realm.CStr());
      EXPECT_EQ(2, e.Components.Count());
      EXPECT_EQ(18, e.KeyType);
      EXPECT_EQ(std::string(32, '\x42'), std::string(e.KeyBytes.Data(), e.KeyBytes.Length()));
    }
    const KerberosKeytabEntry& first = *keytab.Entries.At(0);
    EXPECT_EQ(c.firstKvno, first.Kvno);
    EXPECT_EQ(c.firstVno8, first.Vno8);
    EXPECT_EQ(c.firstNameType, first.NameType);
  }
  // The version-1 entry is 4 bytes shorter.
  EXPECT_EQ(Entry(2, plain).size(), Entry(1, plain).size() + 4);
}

TEST(KeytabLayout, TruncatedEntriesEndTheLoadKeepingEarlierEntries) {
  const std::string good = Entry(2, EntrySpec());
  std::string sizeOnly;
  Put32(sizeOnly, 40);
  EntrySpec lastIsKey;
  lastIsKey.withKvno = false;
  const std::string keyLast = Entry(2, lastIsKey);
  // A cut size field, an entry with no bytes, one cut before its realm, one
  // cut inside its realm and one cut inside its key: a counted string never
  // takes less than its length.
  for (const std::string& bad : {good.substr(0, 3), sizeOnly, good.substr(0, 6), good.substr(0, 12),
                                 keyLast.substr(0, keyLast.size() - 1)}) {
    SCOPED_TRACE(bad.size());
    KerberosKeytab keytab;
    EXPECT_EQ(1, Load(keytab, File(2, {good, bad})));
    EXPECT_EQ(1, keytab.Entries.Count());
  }
}

// Every field must lie within its entry: the entry sizes stay right while a
// length inside runs past its end. A key must have its type's length.
TEST(KeytabLayout, FieldsMustFitTheirEntryAndKeysTheirType) {
  const std::string good = Entry(2, EntrySpec());
  // The entry's body, so that a length inside it can be rewritten.
  auto withBody = [](std::string body) {
    std::string out;
    Put32(out, static_cast<int>(body.size()));
    return out + body;
  };
  std::string realmPastTheEntry = good.substr(4);
  realmPastTheEntry[3] = static_cast<char>(0x7F);  // the realm's length
  std::string moreComponents = good.substr(4);
  moreComponents[1] = static_cast<char>(0xFF);  // 255 components
  EntrySpec shortKey;
  shortKey.key = std::string(10, 'k');  // aes256 wants 32
  EntrySpec rc4Key;
  rc4Key.keyType = 23;
  rc4Key.key = std::string(32, 'k');  // rc4-hmac wants 16
  EntrySpec unknownType;
  unknownType.keyType = 99;
  unknownType.key = std::string(10, 'k');
  std::string holePastTheEnd;
  Put32(holePastTheEnd, -64);
  holePastTheEnd += std::string(12, '\0');
  struct Case {
    const char* name;
    std::string bad;
    int code;
  } cases[] = {
      {"size field cut", good.substr(0, 3), 1},
      {"entry larger than the file", good.substr(0, good.size() - 1), 1},
      {"realm past the entry", withBody(realmPastTheEntry), 1},
      {"component past the entry", withBody(moreComponents), 1},
      {"entry cut inside its name type", withBody(good.substr(4, 41)), 1},
      {"hole larger than the file", holePastTheEnd, 1},
      {"aes256 key of 10 bytes", Entry(2, shortKey), 2},
      {"rc4-hmac key of 32 bytes", Entry(2, rc4Key), 2},
      {"a type not known here takes any length", Entry(2, unknownType), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KerberosKeytab keytab;
    EXPECT_EQ(c.code, Load(keytab, File(2, {good, c.bad})));
    EXPECT_EQ(c.code == 0 ? 2 : 1, keytab.Entries.Count()) << "the entries before stay";
  }
}

// A keytab of MIT's ktutil cut at every byte: the entries we keep are those
// that MIT's klist and Heimdal's ktutil list, and only a cut between two
// entries loads without an error.
TEST_F(KeytabFile, CutFilesKeepTheEntriesKlistAndHeimdalList) {
  const std::string path = Path("whole.keytab");
  ASSERT_TRUE(krb5_peers::MitKtutil(path, {
      {"alice@EXAMPLE.COM", 3, "aes256-cts-hmac-sha1-96", "password", ""},
      {"HTTP/web.example.com@EXAMPLE.COM", 300, "rc4-hmac", "secret", ""},
      {"bob@EXAMPLE.COM", 4, "aes128-cts-hmac-sha1-96", "pw", ""},
  }));
  const std::string bytes = ReadFile(path);
  ByteString whole;
  whole.Assign(bytes.data(), static_cast<int>(bytes.size()));
  // The offsets where an entry ends.
  std::vector<int> ends = {2};
  for (int at = 2; at + 4 <= whole.Length();) {
    const auto* p = whole.Bytes() + at;
    at += 4 + ((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    ends.push_back(at);
  }
  ASSERT_EQ(ends.size(), 4u);
  ASSERT_EQ(ends.back(), whole.Length());
  const bool heimdal = krb5_peers::HaveHeimdalKtutil();
  const std::vector<KlistKey> all = krb5_peers::KlistKeys(path);
  const std::string cutPath = Path("cut.keytab");
  for (int cut = 2; cut <= whole.Length(); ++cut) {
    SCOPED_TRACE(cut);
    WriteFile("cut.keytab", bytes.substr(0, static_cast<size_t>(cut)));
    bool ok = false;
    const std::vector<KlistKey> listed = krb5_peers::KlistKeys(cutPath, &ok);
    ASSERT_TRUE(ok);
    const bool atAnEnd = std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(keytab.SetPath(cutPath.c_str()), atAnEnd ? 0 : 1);
    ASSERT_EQ(static_cast<int>(listed.size()), keytab.Entries.Count());
    for (int i = 0; i < keytab.Entries.Count(); ++i)
      EXPECT_EQ(listed[i].keyHex, Hex(keytab.Entries.At(i)->KeyBytes.Data(), keytab.Entries.At(i)->KeyBytes.Length()));
    if (heimdal) {
      // One line per key in Heimdal's listing, each holding the key's hex.
      const std::string list = krb5_peers::Run(std::string(VELQUOR_HEIMDAL_KTUTIL) + " -k " +
                                               krb5_peers::ShellQuote(cutPath) + " list --keys 2>/dev/null");
      int keys = 0;
      for (const KlistKey& k : all) keys += list.find(k.keyHex) != std::string::npos;
      EXPECT_EQ(keys, keytab.Entries.Count());
    }
    // No cut leaves a short key to be found.
    if (keytab.FindKey(18, "EXAMPLE.COM", 0) == 1) {
      EXPECT_EQ(keytab.FoundKey.Length(), 32);
    }
  }
}

TEST(KeytabLookup, PrefersRealmThenKeyVersion) {
  auto with = [](const char* realm, int keyType, int vno8, int kvno, char keyByte) {
    EntrySpec s;
    s.realm = realm;
    s.keyType = keyType;
    s.vno8 = vno8;
    s.kvno = kvno;
    s.key = std::string(KerberosKeyLength(keyType), keyByte);
    return Entry(2, s);
  };
  KerberosKeytab keytab;
  ASSERT_EQ(0, Load(keytab, File(2, {with("R1", 18, 1, 1, 'a'), with("R2", 18, 1, 1, 'b'), with("R1", 17, 2, 2, 'c'),
                                      with("R1", 17, 3, 3, 'd'), with("R1", 19, 5, 0, 'e')})));
  struct Case {
    int keyType;
    const char* realm;
    int kvno;
    char expected;  // 0 = no key
  } cases[] = {
      {18, "r2", 0, 'b'}, {18, "R3", 0, 'a'}, {18, "", 0, 'a'},  {17, "R1", 3, 'd'},
      {17, "R1", 0, 'c'}, {17, "R1", 9, 'c'}, {19, "R1", 5, 'e'}, {23, "R1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keyType) + " " + c.realm + " " + std::to_string(c.kvno));
    keytab.FoundKey.Assign("previous");
    EXPECT_EQ(c.expected != 0 ? 1 : 0, keytab.FindKey(c.keyType, c.realm, c.kvno));
    EXPECT_EQ(c.expected != 0 ? std::string(KerberosKeyLength(c.keyType), c.expected) : "previous",
              std::string(keytab.FoundKey.Data(), keytab.FoundKey.Length()));
  }
  EXPECT_STREQ("HTTP/host.example.com", keytab.FoundPrincipal.CStr());

  ASSERT_EQ(0, keytab.SetPath(""));
  EXPECT_EQ(0, keytab.Entries.Count());
  EXPECT_EQ(0, keytab.FindKey(18, "R1", 0));
}

}  // namespace
}  // namespace velquor
