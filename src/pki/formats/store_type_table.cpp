// The store type codes: name text, file or bytes, and the detected types
// that satisfy each requested type.
#include <cstdint>

#include "pki/formats/certificate_formats.h"

namespace velquor {

namespace {

// Answers questions about store type codes from one constant table: the display name, whether the
// type is a file, and whether a detected type satisfies a requested one. The three public
// functions look up the row by code through FindRow and each handles a missing row itself.
struct StoreTypeRow {
  int code;
  const char* name;
  bool file;
  bool anyDetected;     // no type test
  uint32_t accepted;    // bit n: detected type n is accepted (n < 32)
};

// n must be 0 to 31, as a shift by 32 or more is undefined for a 32-bit value.
constexpr uint32_t Bit(int n) { return 1u << n; }
// Types in one group stand in for each other, with files and bytes kept apart. A request for 6
// accepts a detected 13, as Bit(13) is in this mask, but not a detected 7.
constexpr uint32_t kPemFiles = Bit(6) | Bit(8) | Bit(13);
constexpr uint32_t kPemBytes = Bit(7) | Bit(9) | Bit(10);
constexpr uint32_t kSecurityKeys = Bit(20) | Bit(23);

// A row with no bits and no anyDetected flag, such as 4, accepts nothing. Code 99 lies beyond the
// mask, so as a detected type it satisfies only the rows with that flag.
constexpr StoreTypeRow kStoreTypes[] = {
    {0, "User", false, true, 0},
    {1, "Machine", false, true, 0},
    {2, "PFX", true, false, Bit(2)},
    {3, "PFX", false, false, Bit(3)},
    {4, "JKS", true, false, 0},
    {5, "JKS", false, false, 0},
    {6, "PEM", true, false, kPemFiles},
    {7, "PEM", false, false, kPemBytes},
    {8, "Public Key", true, false, kPemFiles},
    {9, "Public Key", false, false, kPemBytes},
    {10, "SSH Public Key", false, false, kPemBytes},
    {11, "P7B", true, false, Bit(11)},
    {12, "P7B", false, false, Bit(12)},
    {13, "SSH Public Key", true, false, kPemFiles},
    {14, "PPK", true, false, Bit(14)},
    {15, "PPK", false, false, Bit(15)},
    {16, "XML", true, false, Bit(16)},
    {17, "XML", false, false, Bit(17)},
    {18, "JWK", true, false, Bit(18)},
    {19, "JWK", false, false, Bit(19)},
    {20, "Unknown", false, false, kSecurityKeys},
    {21, "Unknown", true, false, 0},
    {22, "Unknown", false, false, 0},
    {23, "Unknown", false, false, kSecurityKeys},
    {99, "Auto", true, true, 0},
};

const StoreTypeRow* FindRow(int type) {
  for (const StoreTypeRow& row : kStoreTypes) {
    if (row.code == type) return &row;
  }
  return nullptr;
}

}  // namespace

const char* CertificateFormats::StoreTypeName(int type) {
  const StoreTypeRow* row = FindRow(type);
  // A code without a row gets the same text as the rows that are named "Unknown".
  return row != nullptr ? row->name : "Unknown";
}

int CertificateFormats::IsFileStoreType(int type) {
  const StoreTypeRow* row = FindRow(type);
  return row != nullptr && row->file ? 1 : 0;
}

bool CertificateFormats::StoreTypeAccepts(int requested, int detected) {
  const StoreTypeRow* row = FindRow(requested);
  if (row == nullptr) return false;
  if (row->anyDetected) return true;
  // The range test must come first, since it keeps Bit from shifting by a negative or too large
  // count.
  return detected >= 0 && detected < 32 && (row->accepted & Bit(detected)) != 0;
}

}  // namespace velquor
