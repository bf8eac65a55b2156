// Element trees of real DER and BER (certificates, keys, CRLs, OCSP, PKCS#7
// and PKCS#12 files) against `openssl asn1parse`: every element's offset,
// depth, header length, length, constructed flag and tag must agree. The
// copied sample carries the tool's output beside it, so the comparison runs
// without the tool; the live tool, the installed vector package and the
// system CA bundle are used as well when present.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/der/der_element.h"

namespace velquor {
namespace {

namespace fs = std::filesystem;

const char kCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";
const char kInstalledVectors[] = "/usr/lib/python3/dist-packages/cryptography_vectors";

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they use the bytes.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tag as openssl names it.
std::string TagName(uint8_t tag) {
  // The tag number is the index, so the order is fixed and the unassigned numbers need their
  // placeholder entries.
  static const char* const kUniversal[] = {
      "EOC", "BOOLEAN", "INTEGER", "BIT STRING", "OCTET STRING", "NULL", "OBJECT", "OBJECT DESCRIPTOR",
      "EXTERNAL", "REAL", "ENUMERATED", "<ASN1 11>", "UTF8STRING", "<ASN1 13>", "<ASN1 14>", "<ASN1 15>",
      "SEQUENCE", "SET", "NUMERICSTRING", "PRINTABLESTRING", "T61STRING", "VIDEOTEXSTRING", "IA5STRING",
      "UTCTIME", "GENERALIZEDTIME", "GRAPHICSTRING", "VISIBLESTRING", "GENERALSTRING", "UNIVERSALSTRING",
      "<ASN1 29>", "BMPSTRING"};
  // The low five bits are the number and the top two the class; bit 0x20 (constructed) belongs to
  // neither. 0xA0 gives class 2 and number 0, "cont [ 0 ]"; 0x30 gives class 0 and number 16,
  // "SEQUENCE".
  const int number = tag & 0x1F;
  char text[32];
  switch (tag >> 6) {
    case 3: std::snprintf(text, sizeof text, "priv [ %d ]", number); return text;
    case 2: std::snprintf(text, sizeof text, "cont [ %d ]", number); return text;
    case 1: std::snprintf(text, sizeof text, "appl [ %d ]", number); return text;
    default: return kUniversal[number];
  }
}

// The text is compared with openssl's output as it stands, so every space counts. A negative
// length means indefinite, and "l=inf" is padded to the width of "l=%4ld". A one-byte INTEGER at
// offset 4 and depth 1 reads "    4:d=1  hl=2 l=   1 prim: INTEGER".
std::string Line(long offset, int depth, long header, long length, bool constructed, uint8_t tag) {
  char text[128];
  if (length < 0) {
    std::snprintf(text, sizeof text, "%5ld:d=%-2d hl=%ld l=inf  %s", offset, depth, header,
                  constructed ? "cons: " : "prim: ");
  } else {
    std::snprintf(text, sizeof text, "%5ld:d=%-2d hl=%ld l=%4ld %s", offset, depth, header, length,
                  constructed ? "cons: " : "prim: ");
  }
  return text + TagName(tag);
}

// Appends the lines of `e` (parsed with its own encoding kept) and its subtree.
void Describe(const DerElement& e, long offset, int depth, std::vector<std::string>& lines) {
  // The header is decoded again from the raw bytes, because the listing needs the header length
  // and the indefinite form as they were written. The offset is counted from the start of the
  // outermost element.
  const uint8_t* b = e.Bytes();
  ASSERT_GE(e.Length(), 2);
  long header = 2;
  long length = b[1];
  if (b[1] == 0x80) {
    length = -1;
  } else if (b[1] > 0x80) {
    // In the long form the low seven bits count the length bytes that follow. 30 82 01 2C has two
    // of them, so the header is 4 bytes and the length becomes 1, then 1 * 256 + 44 = 300.
    header += b[1] & 0x7F;
    length = 0;
    for (long i = 2; i < header; ++i) length = (length << 8) | b[i];
  }
  lines.push_back(Line(offset, depth, header, length, (e.Tag() & 0x20) != 0, e.Tag()));
  // Children lie back to back after the header, so adding up their whole lengths gives each one's
  // offset. A child with a wrong length shifts the offsets of all its later siblings in the
  // listing.
  long child = offset + header;
  for (const DerElement* c = e.FirstChild(); c != nullptr; c = c->NextSibling()) {
    Describe(*c, child, depth + 1, lines);
    child += c->Length();
  }
  // openssl lists the end-of-contents marker of an indefinite element.
  if (length < 0) lines.push_back(Line(offset + e.Length() - 2, depth + 1, 2, 0, false, 0));
}

// Parses one element with Parse(0) and describes its tree; empty on failure.
std::vector<std::string> Tree(const std::vector<uint8_t>& der, int* rc) {
  std::vector<std::string> lines;
  DerElement e;
  *rc = e.Assign(der.data(), static_cast<int>(der.size()));
  // Each step runs only while rc is 0, so the caller gets the code of the first failure and an
  // empty listing.
  if (*rc == 0) *rc = e.Parse(0);
  // Input that parses but is not exactly one element is reported as -1, since the listing
  // describes a single root.
  if (*rc == 0 && !DerElement::IsSingleElement(der.data(), static_cast<int>(der.size()))) *rc = -1;
  if (*rc == 0) Describe(e, 0, 0, lines);
  return lines;
}

// An asn1parse line cut after the tag name (the value column is dropped).
std::string TrimLine(const std::string& line) {
  // The tool pads the tag name to 18 columns before the value, so the cut keeps the 6 characters
  // of "prim: " or "cons: " and 18 more. The padding is then removed, as TagName adds none. A line
  // with neither marker, such as an error message, stays whole and fails the comparison.
  size_t at = line.find("cons: ");
  if (at == std::string::npos) at = line.find("prim: ");
  if (at == std::string::npos) return line;
  std::string cut = line.substr(0, at + 6 + 18);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

bool HaveOpenssl() {
  // The tool is started once and the answer kept, because the tests ask inside their loops, once
  // per file or certificate.
  static const int have = std::system("openssl version >/dev/null 2>&1") == 0;
  return have;
}

// openssl's lines for a DER file; false when the tool rejects it.
bool Asn1parse(const std::string& path, std::vector<std::string>& lines) {
  // The quotes keep a path with spaces in one argument, and the tool's complaints about rejected
  // files stay out of the test log.
  const std::string command = "openssl asn1parse -inform DER -in '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[8192];
  std::string line;
  lines.clear();
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    // A line longer than the buffer arrives in pieces, so they are joined until the newline comes.
    // Without this a long value column would be split into several lines and the listings would no
    // longer pair up.
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(TrimLine(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(TrimLine(line));
  // The exit status is known only after the pipe is closed. Lines printed before the tool gave up
  // may already be in the vector, so the caller must look at the result first.
  return pclose(pipe) == 0;
}

// Compares two listings and names the first difference.
::testing::AssertionResult SameTree(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  // The common part is compared first, so the report shows the line where the trees part. The
  // counts matter only when one listing is the beginning of the other.
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    if (ours[i] != theirs[i]) {
      return ::testing::AssertionFailure() << "line " << i << "\n ours:    " << ours[i] << "\n openssl: " << theirs[i];
    }
  }
  if (ours.size() != theirs.size()) {
    return ::testing::AssertionFailure() << ours.size() << " lines against " << theirs.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(DerAsn1parse, CopiedVectorsMatchTheRecordedListing) {
  const fs::path root = fs::path(VELQUOR_TEST_DATA) / "der" / "cryptography_vectors";
  std::ifstream listing(root / "asn1parse.txt");
  ASSERT_TRUE(listing.good());
  std::map<std::string, std::vector<std::string>> expected;
  std::string line;
  std::string current;
  while (std::getline(listing, line)) {
    // A line "== name" opens the section of that file, and the lines up to the next heading are
    // its expected listing.
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      // Naming the key creates the entry even if no lines follow, so a file with an empty section
      // is still read and compared.
      expected[current];
    } else {
      expected[current].push_back(line);
    }
  }
  // A floor on the number of files keeps a truncated listing from passing with little compared.
  ASSERT_GE(expected.size(), 80u);
  int indefinite = 0;
  for (const auto& [name, lines] : expected) {
    const std::vector<uint8_t> der = ReadFile(root / name);
    ASSERT_FALSE(der.empty()) << name;
    int rc = 0;
    const std::vector<std::string> ours = Tree(der, &rc);
    ASSERT_EQ(rc, 0) << name;
    EXPECT_TRUE(SameTree(ours, lines)) << name;
    if (HaveOpenssl()) {
      std::vector<std::string> live;
      ASSERT_TRUE(Asn1parse((root / name).string(), live)) << name;
      EXPECT_TRUE(SameTree(ours, live)) << name << " (live)";
    }
    // Each indefinite element adds one, which proves below that the l=inf path of Line and
    // Describe was exercised.
    for (const std::string& l : lines) indefinite += l.find("l=inf") != std::string::npos;
  }
  EXPECT_GT(indefinite, 0);  // the PKCS#7 sample is BER
}

// Certificates of a PEM bundle as DER.
std::vector<std::vector<uint8_t>> PemCertificates(const std::string& text) {
  static const std::string kBegin = "-----BEGIN CERTIFICATE-----";
  static const std::string kEnd = "-----END CERTIFICATE-----";
  std::vector<std::vector<uint8_t>> out;
  size_t at = 0;
  while ((at = text.find(kBegin, at)) != std::string::npos) {
    const size_t start = at + kBegin.size();
    const size_t end = text.find(kEnd, start);
    // A BEGIN marker without its END stops the scan; the certificates found so far are kept.
    if (end == std::string::npos) break;
    std::vector<uint8_t> der;
    uint32_t bits = 0;
    int count = 0;
    // Four characters of 6 bits make three bytes. "MIIB" has the values 12, 8, 8, 1, which join to
    // 0x308201, the bytes 30 82 01. Newlines and the "=" padding are skipped, so the count left
    // over at the end tells how many bytes remain.
    for (size_t i = start; i < end; ++i) {
      const char c = text[i];
      int v;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      else if (c >= '0' && c <= '9') v = c - '0' + 52;
      else if (c == '+') v = 62;
      else if (c == '/') v = 63;
      else continue;
      bits = (bits << 6) | static_cast<uint32_t>(v);
      if (++count == 4) {
        der.push_back(static_cast<uint8_t>(bits >> 16));
        der.push_back(static_cast<uint8_t>(bits >> 8));
        der.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
    // Three characters left hold 18 bits, two bytes and 2 spare bits; two hold 12 bits, one byte
    // and 4 spare bits. The shifts drop the spare bits.
    if (count == 3) {
      der.push_back(static_cast<uint8_t>(bits >> 10));
      der.push_back(static_cast<uint8_t>(bits >> 2));
    } else if (count == 2) {
      der.push_back(static_cast<uint8_t>(bits >> 4));
    }
    out.push_back(der);
    at = end;
  }
  return out;
}

TEST(DerAsn1parse, EveryCertificateOfTheCaBundle) {
  if (!fs::exists(kCaBundle)) GTEST_SKIP() << kCaBundle << " is not installed";
  std::ifstream in(kCaBundle);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::vector<uint8_t>> certificates = PemCertificates(text.str());
  ASSERT_GE(certificates.size(), 100u);
  char path[] = "/tmp/velquor-der-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed; the file is opened again and overwritten for each certificate.
  close(fd);
  size_t named = 0;  // signature algorithms that have a display name
  for (size_t i = 0; i < certificates.size(); ++i) {
    const std::vector<uint8_t>& der = certificates[i];
    int rc = 0;
    const std::vector<std::string> ours = Tree(der, &rc);
    ASSERT_EQ(rc, 0) << "certificate " << i;
    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature }
    DerElement cert;
    ASSERT_EQ(cert.Assign(der.data(), static_cast<int>(der.size())), 0);
    ASSERT_EQ(cert.Parse(1), 0);
    ASSERT_EQ(cert.ChildCount(), 3) << i;
    // The first child is tbsCertificate, so its sibling is the algorithm, whose own first child is
    // the OID.
    const DerElement* algorithm = cert.FirstChild()->NextSibling();
    ByteString oid;
    ASSERT_EQ(algorithm->FirstChild()->GetOid(0, oid), 0) << i;
    EXPECT_GE(oid.Length(), 5) << i;
    // An OID without a display name comes back as its dotted text, so only a differing text counts
    // as named.
    if (std::string(DerElement::OidDisplayName(oid.CStr())) != oid.CStr()) ++named;
    int bits = 0;
    // The signature bits overwrite the OID text in the same ByteString, so this has to follow the
    // name check.
    ASSERT_EQ(algorithm->NextSibling()->GetBitString(0, oid, bits), 0) << i;
    EXPECT_GT(bits, 0);
    if (HaveOpenssl()) {
      {
        // The inner scope closes the stream, so the bytes are on disk before openssl opens the
        // file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
      }
      std::vector<std::string> live;
      ASSERT_TRUE(Asn1parse(path, live)) << "certificate " << i;
      EXPECT_TRUE(SameTree(ours, live)) << "certificate " << i;
    }
  }
  std::remove(path);
  EXPECT_GT(named, certificates.size() / 2);
}

TEST(DerAsn1parse, InstalledVectorPackage) {
  if (!fs::is_directory(kInstalledVectors)) GTEST_SKIP() << kInstalledVectors << " is not installed";
  static const char* const kExtensions[] = {".der", ".crt", ".cer", ".crl", ".p12", ".pfx", ".p7b", ".p7s"};
  int compared = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kInstalledVectors)) {
    if (!entry.is_regular_file()) continue;
    bool wanted = false;
    for (const char* ext : kExtensions) wanted |= entry.path().extension() == ext;
    if (!wanted) continue;
    const std::vector<uint8_t> der = ReadFile(entry.path());
    // The size test comes first so that der[0] exists. DER files of these kinds start with a
    // SEQUENCE, 0x30, while PEM starts with "-".
    if (der.size() < 2 || der[0] != 0x30) continue;  // PEM and other text
    int rc = 0;
    const std::vector<std::string> ours = Tree(der, &rc);
    EXPECT_EQ(rc, 0) << entry.path();
    if (rc == 0 && HaveOpenssl()) {
      std::vector<std::string> live;
      // A file that openssl itself rejects has no listing to compare with, so it is skipped and
      // not counted.
      if (!Asn1parse(entry.path().string(), live)) continue;
      EXPECT_TRUE(SameTree(ours, live)) << entry.path();
    }
    // Files are counted without the tool too, so the floor below holds on a machine that has only
    // the vector package.
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace velquor
