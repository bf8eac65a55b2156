/*
 * Holds the implemented suites as constant rows and derives two tables of descriptor objects from
 * them, one of every row and one of the rows marked default. Data flows one way: the rows fill the
 * code lists, the lists go to CipherSuiteTable, and its constructor makes one CipherSuite per
 * code, which finds its row again through FindCipherSuiteRow. Lookups by code or name then walk a
 * finished table in row order and hand out pointers to shared entries, so a connection copies an
 * entry before keying it. Moving a row changes the order of both tables.
 */
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "tls/suites/cipher_suite.h"
#include "tls/suites/cipher_suite_rows.h"

namespace velquor {

namespace {

// Every implemented suite, in the order of all lookups; the default list
// keeps this relative order, which is the order a client offers for "*".
// Columns: code, name, key-exchange kind, bulk cipher, key bits, HMAC id,
// PRF kind, lowest version, in the default list (no 3DES, RC4, DES, export,
// anonymous, DSS or static finite-field DH suite). Some anonymous suites are
// written "anon" and others "ANON"; names match without regard to case.
constexpr CipherSuiteRow kRows[] = {
    {0x1302, "TLS_AES_256_GCM_SHA384", 0, "AES-GCM", 256, 50, 2, 0x0304, true},
    {0x1303, "TLS_CHACHA20_POLY1305_SHA256", 0, "CHACHA20-POLY1305", 256, 47, 1, 0x0304, true},
    {0x1301, "TLS_AES_128_GCM_SHA256", 0, "AES-GCM", 128, 47, 1, 0x0304, true},
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", 11, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 11, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 12, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 12, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0xCCA9, "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", 11, "CHACHA20-POLY1305", 256, 47, 1, 0x0303, true},
    {0xCCA8, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", 12, "CHACHA20-POLY1305", 256, 47, 1, 0x0303, true},
    {0xC02E, "TLS_ECDH_ECDSA_WITH_AES_256_GCM_SHA384", 13, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384", 1, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256", 1, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0xC02D, "TLS_ECDH_ECDSA_WITH_AES_128_GCM_SHA256", 13, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0x00A3, "TLS_DHE_DSS_WITH_AES_256_GCM_SHA384", 5, "AES-GCM", 256, 50, 2, 0x0303, false},
    {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384", 7, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0xC032, "TLS_ECDH_RSA_WITH_AES_256_GCM_SHA384", 14, "AES-GCM", 256, 50, 2, 0x0303, true},
    {0xC031, "TLS_ECDH_RSA_WITH_AES_128_GCM_SHA256", 14, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 7, "AES-GCM", 128, 47, 1, 0x0303, true},
    {0xCCAA, "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256", 7, "CHACHA20-POLY1305", 256, 47, 1, 0x0303, true},
    {0x00A2, "TLS_DHE_DSS_WITH_AES_128_GCM_SHA256", 5, "AES-GCM", 128, 47, 1, 0x0303, false},
    {0x00A0, "TLS_DH_RSA_WITH_AES_128_GCM_SHA256", 4, "AES-GCM", 128, 47, 1, 0x0303, false},
    {0x00A1, "TLS_DH_RSA_WITH_AES_256_GCM_SHA384", 4, "AES-GCM", 256, 50, 2, 0x0303, false},
    {0x00A4, "TLS_DH_DSS_WITH_AES_128_GCM_SHA256", 3, "AES-GCM", 128, 47, 1, 0x0303, false},
    {0x00A5, "TLS_DH_DSS_WITH_AES_256_GCM_SHA384", 3, "AES-GCM", 256, 50, 2, 0x0303, false},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384", 11, "AES", 256, 50, 2, 0x0303, true},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256", 11, "AES", 128, 47, 1, 0x0303, true},
    {0xC026, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA384", 13, "AES", 256, 50, 2, 0x0303, true},
    {0x006A, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA256", 5, "AES", 256, 47, 1, 0x0303, false},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256", 1, "AES", 256, 47, 1, 0x0303, true},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384", 12, "AES", 256, 50, 2, 0x0303, true},
    {0xC02A, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA384", 14, "AES", 256, 50, 2, 0x0303, true},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256", 7, "AES", 256, 47, 1, 0x0303, true},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256", 7, "AES", 128, 47, 1, 0x0303, true},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256", 12, "AES", 128, 47, 1, 0x0303, true},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256", 1, "AES", 128, 47, 1, 0x0303, true},
    {0xC025, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA256", 13, "AES", 128, 47, 1, 0x0303, true},
    {0xC029, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA256", 14, "AES", 128, 47, 1, 0x0303, true},
    {0x0040, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA256", 5, "AES", 128, 47, 1, 0x0303, false},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA", 1, "AES", 256, 45, 1, 0x0301, true},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", 11, "AES", 256, 45, 1, 0x0301, true},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", 12, "AES", 256, 45, 1, 0x0301, true},
    {0xC005, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA", 13, "AES", 256, 45, 1, 0x0301, true},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA", 7, "AES", 256, 45, 1, 0x0301, true},
    {0xC00F, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA", 14, "AES", 256, 45, 1, 0x0301, true},
    {0x0038, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA", 5, "AES", 256, 45, 1, 0x0301, false},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA", 1, "AES", 128, 45, 1, 0x0301, true},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 12, "AES", 128, 45, 1, 0x0301, true},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA", 11, "AES", 128, 45, 1, 0x0301, true},
    {0xC004, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA", 13, "AES", 128, 45, 1, 0x0301, true},
    {0xC00E, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA", 14, "AES", 128, 45, 1, 0x0301, true},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA", 7, "AES", 128, 45, 1, 0x0301, true},
    {0x0032, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA", 5, "AES", 128, 45, 1, 0x0301, false},
    {0xC008, "TLS_ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA", 11, "3DES", 192, 45, 1, 0x0301, false},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA", 12, "3DES", 192, 45, 1, 0x0301, false},
    {0xC003, "TLS_ECDH_ECDSA_WITH_3DES_EDE_CBC_SHA", 13, "3DES", 192, 45, 1, 0x0301, false},
    {0xC00D, "TLS_ECDH_RSA_WITH_3DES_EDE_CBC_SHA", 14, "3DES", 192, 45, 1, 0x0301, false},
    {0x0016, "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA", 7, "3DES", 192, 45, 1, 0x0301, false},
    {0x0013, "TLS_DHE_DSS_WITH_3DES_EDE_CBC_SHA", 5, "3DES", 192, 45, 1, 0x0301, false},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA", 1, "3DES", 192, 45, 1, 0x0301, false},
    {0x0009, "TLS_RSA_WITH_DES_CBC_SHA", 1, "DES", 64, 45, 1, 0x0301, false},
    {0x0015, "TLS_DHE_RSA_WITH_DES_CBC_SHA", 7, "DES", 64, 45, 1, 0x0301, false},
    {0x0012, "TLS_DHE_DSS_WITH_DES_CBC_SHA", 5, "DES", 64, 45, 1, 0x0301, false},
    {0x0004, "TLS_RSA_WITH_RC4_128_MD5", 1, "RC4", 128, 46, 1, 0x0301, false},
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA", 1, "RC4", 128, 45, 1, 0x0301, false},
    {0x0011, "TLS_DHE_DSS_EXPORT_WITH_DES40_CBC_SHA", 6, "DES", 40, 45, 1, 0x0301, false},
    {0x0014, "TLS_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA", 8, "DES", 40, 45, 1, 0x0301, false},
    {0x0008, "TLS_RSA_EXPORT_WITH_DES40_CBC_SHA", 2, "DES", 40, 45, 1, 0x0301, false},
    {0x00A7, "TLS_DH_anon_WITH_AES_256_GCM_SHA384", 9, "AES-GCM", 256, 50, 2, 0x0303, false},
    {0x00A6, "TLS_DH_anon_WITH_AES_128_GCM_SHA256", 9, "AES-GCM", 128, 47, 1, 0x0303, false},
    {0x006D, "TLS_DH_ANON_WITH_AES_256_CBC_SHA256", 9, "AES", 256, 47, 1, 0x0303, false},
    {0xC019, "TLS_ECDH_ANON_WITH_AES_256_CBC_SHA", 15, "AES", 256, 45, 1, 0x0301, false},
    {0x003A, "TLS_DH_ANON_WITH_AES_256_CBC_SHA", 9, "AES", 256, 45, 1, 0x0301, false},
    {0x006C, "TLS_DH_ANON_WITH_AES_128_CBC_SHA256", 9, "AES", 128, 47, 1, 0x0303, false},
    {0xC018, "TLS_ECDH_ANON_WITH_AES_128_CBC_SHA", 15, "AES", 128, 45, 1, 0x0301, false},
    {0x0034, "TLS_DH_ANON_WITH_AES_128_CBC_SHA", 9, "AES", 128, 45, 1, 0x0301, false},
    {0xC017, "TLS_ECDH_ANON_WITH_3DES_EDE_CBC_SHA", 15, "3DES", 192, 45, 1, 0x0301, false},
    {0x001B, "TLS_DH_ANON_WITH_3DES_EDE_CBC_SHA", 9, "3DES", 192, 45, 1, 0x0301, false},
    {0x001A, "TLS_DH_ANON_WITH_DES_CBC_SHA", 9, "DES", 64, 45, 1, 0x0301, false},
    {0x0019, "TLS_DH_anon_EXPORT_WITH_DES40_CBC_SHA", 10, "DES", 40, 45, 1, 0x0301, false},
    {0x0018, "TLS_DH_anon_WITH_RC4_128_MD5", 9, "RC4", 128, 46, 1, 0x0301, false},
};

// Taken from the array itself, so a new row enlarges both code lists and the full table without
// another edit.
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

// The codes of the rows in the form the CipherSuiteTable constructor reads. Both arrays have room
// for every row, so marking more rows as default cannot overrun the second; only its first
// defaultCount entries are written, and readers must stop there.
struct CodeLists {
  uint32_t all[kRowCount];
  uint32_t defaults[kRowCount];
  int defaultCount = 0;
  CodeLists() {
    for (int i = 0; i < kRowCount; ++i) {
      all[i] = kRows[i].code;
      // Packs the default codes without gaps and keeps their order: 0x00A3 is row 13 counted from
      // 0 and not a default, so 0x009F from row 14 lands in defaults[13].
      if (kRows[i].isDefault) defaults[defaultCount++] = kRows[i].code;
    }
  }
};

const CodeLists& Codes() {
  // Made on the first call, so the lists are ready even when a table is asked for while static
  // objects of another source file are still being initialized.
  static const CodeLists lists;
  return lists;
}

}  // namespace

// A linear search of constant data that needs no table, which lets the CipherSuite constructor use
// it while the tables are being built. The pointer stays valid for the life of the program; null
// makes the constructor leave its descriptor empty.
const CipherSuiteRow* FindCipherSuiteRow(uint32_t code) {
  for (const CipherSuiteRow& row : kRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Makes and owns one unkeyed descriptor per code, in the order given; codes is read only during
// the call. A code without a row still takes a place, with Code 0. When memory runs out the table
// ends up shorter, so callers go by Count.
CipherSuiteTable::CipherSuiteTable(const uint32_t* codes, int count) {
  // At least one slot, so that a count of 0 or less still gives a valid empty table.
  suites_ = new (std::nothrow) CipherSuite*[count > 0 ? count : 1];
  if (suites_ == nullptr) return;
  for (int i = 0; i < count; ++i) {
    CipherSuite* suite = new (std::nothrow) CipherSuite(codes[i]);
    if (suite == nullptr) break;
    // Counts only descriptors that exist, which keeps At and the destructor away from slots that
    // were not filled.
    suites_[count_++] = suite;
  }
}

CipherSuiteTable::~CipherSuiteTable() {
  for (int i = 0; i < count_; ++i) delete suites_[i];
  delete[] suites_;
}

// A local static is constructed once even when several threads make the first call. The entries
// are handed out as const and shared by the whole process.
const CipherSuiteTable& AllCipherSuites() {
  static const CipherSuiteTable table(Codes().all, kRowCount);
  return table;
}

const CipherSuiteTable& DefaultCipherSuites() {
  // These are descriptors of their own, not pointers into the full table: a default suite has a
  // different address in each, so compare codes and not pointers.
  static const CipherSuiteTable table(Codes().defaults, Codes().defaultCount);
  return table;
}

namespace {
// Both tables are built when the library is loaded, not by a first lookup.
[[maybe_unused]] const bool kTablesBuiltAtLoad = (AllCipherSuites(), DefaultCipherSuites(), true);
}  // namespace

// Null for a code without a row, such as 0xC001. The result is owned by the table, must not be
// deleted, and needs CopyFrom into another descriptor before it can be keyed.
const CipherSuite* CipherSuite::FindByCode(uint32_t code) {
  const CipherSuiteTable& all = AllCipherSuites();
  for (int i = 0; i < all.Count(); ++i) {
    if (all.At(i)->Code == code) return all.At(i);
  }
  return nullptr;
}

namespace {
// The walk shared by both name lookups; a null name finds nothing. Because case is ignored,
// TLS_DH_ANON_WITH_AES_256_GCM_SHA384 finds the row written with "anon".
const CipherSuite* FindNameIn(const CipherSuiteTable& table, const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < table.Count(); ++i) {
    if (table.At(i)->Name.EqualsIgnoreCase(name)) return table.At(i);
  }
  return nullptr;
}
}  // namespace

const CipherSuite* CipherSuite::FindByName(const char* name) { return FindNameIn(AllCipherSuites(), name); }

// False has two meanings: the name is unknown, or the suite is implemented but not a default, as
// TLS_RSA_WITH_RC4_128_SHA is.
bool CipherSuite::IsDefaultSuiteName(const char* name) { return FindNameIn(DefaultCipherSuites(), name) != nullptr; }

bool CipherSuite::ListHasEcSuite(const PackedStringList& codes) {
  for (int i = 0; i < codes.Count(); ++i) {
    const int64_t code = codes.GetItemAsInt64(i);
    // The gap from 0xC01A to 0xC022 holds the SRP suites, which use no curve. Of the ChaCha20
    // codes 0xCCAA is left out, since its key exchange is finite-field DH.
    if ((code >= 0xC001 && code <= 0xC019) || (code >= 0xC023 && code <= 0xC032) || code == 0xCCA8 ||
        code == 0xCCA9) {
      return true;
    }
  }
  return false;
}

}  // namespace velquor
