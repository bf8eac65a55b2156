// CRLs read against openssl: the lists `openssl ca -gencrl` makes and the
// cryptography-vectors CRLs, each compared with `openssl crl -text`; the
// time forms, serial texts, malformed input, and a 100,000-entry list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/certificate_revocation_list.h"
#include "pki/x509/x509_codec.h"
#include "pki/revocation_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::OpensslDate;
using pki_test::RevocationFixture;

// Parses DER revocation lists and checks their fields, signatures, refusals and lookup by serial.
// One test turns the text openssl prints into an OpensslCrl and compares it with the parsed list
// entry by entry; the malformed cases need no openssl and join hand-written DER pieces with
// Element and BuildCrl. Serials and dates sit in parallel lists, and a lookup returns the position
// in them, or -1 when the serial is not listed. The last test has openssl generate a large list
// and puts a time bound on the lookups.
int Parse(CertificateRevocationList& crl, const std::string& der) {
  return crl.Parse(der.data(), static_cast<int32_t>(der.size()));
}

// What `openssl crl -text` says about a CRL.
struct OpensslCrl {
  // 0 means that no version line was seen. Otherwise this is the encoded value plus one, so a v2
  // list gives 2.
  int version = 0;
  std::string thisUpdate;
  std::string nextUpdate;
  std::vector<std::string> serials;  // upper-case hex as printed
  std::vector<std::string> dates;
};

// Returns the rest of the line behind the label, or an empty text when the label is missing.
std::string After(const std::string& line, const std::string& label) {
  const auto at = line.find(label);
  return at == std::string::npos ? "" : line.substr(at + label.size());
}

// Picks out lines by their labels and appends in printed order, so serials[i] and dates[i] belong
// to the same entry.
OpensslCrl ReadOpensslText(const std::string& text) {
  OpensslCrl out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // "Version 2 (0x1)" or "Version unknown (2)": the encoded value is in
    // the parentheses.
    if (line.find("Version ") != std::string::npos && out.version == 0) {
      // Base 0 lets strtol take both "0x1" and "2", and it stops at the closing parenthesis:
      // "0x1)" gives 1, stored as 2.
      out.version = static_cast<int>(std::strtol(After(line, "(").c_str(), nullptr, 0)) + 1;
    }
    if (line.find("Last Update: ") != std::string::npos) out.thisUpdate = OpensslDate(After(line, "Last Update: "));
    if (line.find("Next Update: ") != std::string::npos) out.nextUpdate = OpensslDate(After(line, "Next Update: "));
    if (line.find("Serial Number: ") != std::string::npos) out.serials.push_back(After(line, "Serial Number: "));
    if (line.find("Revocation Date: ") != std::string::npos) out.dates.push_back(OpensslDate(After(line, "Revocation Date: ")));
  }
  return out;
}

// Our serial text as openssl prints it: upper case, no leading zero octets.
std::string AsOpensslSerial(std::string hex) {
  while (hex.size() > 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  // At this point 0081 is down to 81, while a lone 00 is kept by the size test. The unsigned char
  // parameter keeps the argument within the range toupper is defined for.
  std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
  return hex;
}

// Lists the fixed names first, then each file in the vectors directory whose name starts with
// "crl_", so a further vector is tested once it is placed there.
std::vector<std::string> CrlFixtures() {
  std::vector<std::string> names = {"crl_v1.der", "crl_v2.der", "crl_empty.der", "crl_2050.der", "crl_2049.der"};
  std::vector<std::string> vectors;
  for (const auto& entry : std::filesystem::directory_iterator(pki_test::RevocationPath("vectors"))) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("crl_", 0) == 0) vectors.push_back("vectors/" + file);
  }
  // directory_iterator promises no order; sorting makes runs go through the vectors alike on each
  // machine.
  std::sort(vectors.begin(), vectors.end());
  names.insert(names.end(), vectors.begin(), vectors.end());
  return names;
}

TEST(CertificateRevocationListTest, FieldsAgreeWithOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  for (const std::string& name : CrlFixtures()) {
    SCOPED_TRACE(name);
    const std::string der = RevocationFixture(name);
    const OpensslCrl expected = ReadOpensslText(pki_test::OpensslOnBytes("openssl crl -inform DER -noout -text -in {}", der));
    // A zero version means the output held no usable version line, so the empty expectations must
    // not be compared any further.
    ASSERT_NE(0, expected.version);
    CertificateRevocationList crl;
    ASSERT_EQ(0, Parse(crl, der));
    // crl.version holds the encoded number, one below the version's name, while expected.version
    // was raised by one on reading.
    EXPECT_EQ(expected.version - 1, crl.version);
    // The parsed time ends in Z; the first 14 characters are the digits YYYYMMDDHHMMSS that are
    // compared.
    EXPECT_EQ(expected.thisUpdate, std::string(crl.thisUpdate.CStr()).substr(0, 14));
    EXPECT_EQ(expected.nextUpdate, std::string(crl.nextUpdate.CStr()).substr(0, crl.nextUpdate.IsEmpty() ? 0 : 14));
    // Both counts are fatal checks because the loop below uses one index for expected.serials,
    // expected.dates and the two parsed lists.
    ASSERT_EQ(static_cast<int>(expected.serials.size()), crl.revokedSerials.Count());
    ASSERT_EQ(crl.revokedSerials.Count(), crl.revocationDates.Count());
    for (int i = 0; i < crl.revokedSerials.Count(); ++i) {
      EXPECT_EQ(expected.serials[i], AsOpensslSerial(crl.revokedSerials.Get(i))) << i;
      EXPECT_EQ(expected.dates[i], std::string(crl.revocationDates.Get(i)).substr(0, 14)) << i;
    }
    // The signed bytes are the tbsCertList element exactly.
    EXPECT_EQ(pki_test::ElementAt(der, {0}), Bytes(crl.tbsCertList));
  }
}

TEST(CertificateRevocationListTest, SignatureOfTheCaVerifies) {
  Certificate ca;
  const std::string caDer = RevocationFixture("ca.der");
  ASSERT_EQ(0, X509Codec::DecodeCertificate(caDer.data(), static_cast<int32_t>(caDer.size()), ca));
  for (const char* name : {"crl_v1.der", "crl_v2.der", "crl_empty.der", "crl_2050.der"}) {
    SCOPED_TRACE(name);
    CertificateRevocationList crl;
    // The fixture string is a temporary that is gone after this statement, so what is read from
    // crl below must be its own copy of the bytes.
    ASSERT_EQ(0, Parse(crl, RevocationFixture(name)));
    EXPECT_STREQ("O=Velquor Test, CN=Revocation CA", crl.issuer.CStr());
    EXPECT_STREQ("1.2.840.113549.1.1.11", crl.signatureAlgorithm.algorithm.CStr());
    EXPECT_EQ(0, CertificateFormats::VerifySignature(ca.tbs.subjectPublicKeyInfo.key, crl.signature, crl.tbsCertList,
                                                     crl.signatureAlgorithm));
    // Flipping one bit must turn the result, which shows that the 0 above depended on the
    // signature's content. This changes crl itself, so it has to follow the good check.
    crl.signature.MutableData()[10] ^= 1;
    EXPECT_NE(0, CertificateFormats::VerifySignature(ca.tbs.subjectPublicKeyInfo.key, crl.signature, crl.tbsCertList,
                                                     crl.signatureAlgorithm));
  }
}

TEST(CertificateRevocationListTest, TimeFormsAndSerialTexts) {
  struct Case {
    const char* fixture;
    int version;
    const char* thisUpdate;
    const char* nextUpdate;
  };
  // UTCTime has two-digit years: 00 to 49 mean 20xx and 50 to 99 mean 19xx. The first row's
  // nextUpdate therefore lies a century before its thisUpdate, and Parse accepts that without
  // comparing the two. Both time forms come out with a four-digit year.
  const Case cases[] = {
      {"crl_2049.der", 1, "20491231235959Z", "19500101000000Z"},  // UTCTime years 49 and 50
      {"crl_2050.der", 1, "20500101000000Z", "20500201000000Z"},  // GeneralizedTime
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    CertificateRevocationList crl;
    ASSERT_EQ(0, Parse(crl, RevocationFixture(c.fixture)));
    EXPECT_EQ(c.version, crl.version);
    EXPECT_STREQ(c.thisUpdate, crl.thisUpdate.CStr());
    EXPECT_STREQ(c.nextUpdate, crl.nextUpdate.CStr());
    // The revoked list after a GeneralizedTime nextUpdate is read, entry
    // extensions skipped; 0x81 keeps its sign octet.
    ASSERT_EQ(2, crl.revokedSerials.Count());
    EXPECT_STREQ("05", crl.revokedSerials.Get(0));
    EXPECT_STREQ("0081", crl.revokedSerials.Get(1));
  }
  CertificateRevocationList v1;
  ASSERT_EQ(0, Parse(v1, RevocationFixture("crl_v1.der")));
  // RFC 5280 leaves the version field out of a v1 list, and 0 stands for that.
  EXPECT_EQ(0, v1.version);
  EXPECT_EQ(2, v1.revokedSerials.Count());
}

TEST(CertificateRevocationListTest, LookupBySerial) {
  CertificateRevocationList crl;
  ASSERT_EQ(0, Parse(crl, RevocationFixture("crl_v2.der")));
  Certificate revoked;
  const std::string der = RevocationFixture("revoked.der");
  ASSERT_EQ(0, X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), revoked));
  // The certificate's serial text goes into the lookup unchanged, so both classes must write
  // serials in the same form. It finds entry 1, the same one as "0081" below.
  EXPECT_EQ(1, crl.FindRevokedSerial(revoked.GetSerialNumberHex()));
  EXPECT_EQ(0, crl.FindRevokedSerial("05"));
  EXPECT_EQ(1, crl.FindRevokedSerial("0081"));
  EXPECT_EQ(-1, crl.FindRevokedSerial("81")) << "the serial text is compared as encoded";
  EXPECT_EQ(-1, crl.FindRevokedSerial("0x81"));
  // The text starts with a listed serial but is longer, so a comparison that stopped at the listed
  // length would wrongly match.
  EXPECT_EQ(-1, crl.FindRevokedSerial("008100"));
  EXPECT_EQ(-1, crl.FindRevokedSerial("10"));
  // A null serial counts as not listed.
  EXPECT_EQ(-1, crl.FindRevokedSerial(nullptr));
  CertificateRevocationList empty;
  ASSERT_EQ(0, Parse(empty, RevocationFixture("crl_empty.der")));
  EXPECT_EQ(0, empty.revokedSerials.Count());
  EXPECT_EQ(-1, empty.FindRevokedSerial("05"));
}

// A CertificateList of hand-made pieces: tbs children, then algorithm and
// signature unless told otherwise.
std::string BuildCrl(const std::vector<std::string>& tbsChildren, int topLevel = 3) {
  DerBuffer der;
  // Each BeginIndefinite is closed by its own EndConstructed, innermost first: the outer SEQUENCE
  // stays open until all top-level elements are in.
  der.BeginIndefinite(0x30);
  der.BeginIndefinite(0x30);
  for (const std::string& child : tbsChildren) der.AppendBytes(child.data(), static_cast<int>(child.size()));
  der.EndConstructed(0);
  if (topLevel >= 2) {
    der.BeginIndefinite(0x30);
    der.AppendOid("1.2.840.113549.1.1.11");
    der.AppendEmptyElement(0x05);
    der.EndConstructed(0);
  }
  // Three arbitrary bytes serve as the signature, since Parse reads a list without verifying it. A
  // topLevel of 2 leaves this element out.
  if (topLevel >= 3) der.AppendBitString("sig", 3);
  der.EndConstructed(0);
  return Bytes(der);
}

// The hex must already contain tag and length: "020105" becomes the three bytes of an INTEGER with
// the value 5.
std::string Element(const std::string& hex) {
  ByteString b;
  b.AppendHexDecoded(hex.c_str());
  return Bytes(b);
}

TEST(CertificateRevocationListTest, MalformedInput) {
  const std::string algorithm = Element("300d06092a864886f70d01010b0500");
  const std::string name = Element("300f310d300b06035504030c0474657374");
  const std::string utc = Element("170d3236303130313030303030305a");
  // Holds the same 13 characters as utc under the OCTET STRING tag, so the type is the only thing
  // wrong with it.
  const std::string octets = Element("040d3236303130313030303030305a");
  const std::string entryWithoutDate = Element("3003020105");
  // The lengths are written by hand and must change with the pieces. 0x12 is 18: 3 bytes of
  // INTEGER and 15 of UTCTime. A list holding this one entry then has length 0x14, 2 header bytes
  // more.
  const std::string entry = "\x30\x12" + Element("020105") + utc;
  struct Case {
    const char* what;
    std::string der;
    // In these rows 447 goes with an element that is missing, and 446 with one that is there but
    // has the wrong type or is cut short.
    int expected;
  };
  const Case cases[] = {
      {"two top-level elements", BuildCrl({algorithm, name, utc}, 2), 447},
      {"empty input", "", 447},
      {"no issuer", BuildCrl({algorithm}), 447},
      {"no thisUpdate", BuildCrl({algorithm, name}), 447},
      {"thisUpdate of another type", BuildCrl({algorithm, name, octets}), 446},
      {"revoked entry without a date", BuildCrl({algorithm, name, utc, "\x30\x05" + entryWithoutDate}), 447},
      {"revocationDate of another type",
       BuildCrl({algorithm, name, utc, "\x30\x14\x30\x12" + Element("020105") + octets}), 446},
      {"cut extensions", BuildCrl({algorithm, name, utc, "\x30\x14" + entry, Element("a0053003")}), 446},
  };
  for (const Case& c : cases) {
    CertificateRevocationList crl;
    EXPECT_EQ(c.expected, Parse(crl, c.der)) << c.what;
  }
  // The same pieces in order parse, the empty revoked SEQUENCE included.
  CertificateRevocationList good;
  EXPECT_EQ(0, Parse(good, BuildCrl({algorithm, name, utc, "\x30\x14" + entry})));
  EXPECT_STREQ("05", good.revokedSerials.Get(0));
  CertificateRevocationList emptyList;
  // The second utc is the optional nextUpdate. The explicit length 2 is needed because a string
  // built from the bare literal would end before the zero byte.
  EXPECT_EQ(0, Parse(emptyList, BuildCrl({algorithm, name, utc, utc, std::string("\x30\x00", 2)})));
  EXPECT_EQ(0, emptyList.revokedSerials.Count());
  // A null pointer with a negative length gets the same answer as empty input.
  EXPECT_EQ(447, emptyList.Parse(nullptr, -5));
  // A serial listed twice is found at its first entry; texts that share
  // their first 16 digits are told apart by the rest, in either case.
  const std::string longA = "\x30\x1b" + Element("020a00aabbccddeeff000001") + utc;
  const std::string longB = "\x30\x1b" + Element("020a00aabbccddeeff000002") + utc;
  const std::string five = "\x30\x12" + Element("020105") + utc;
  CertificateRevocationList twice;
  // 0x62 is 98, from entries of 29, 20, 29 and 20 bytes. The order gives longB position 0, five
  // positions 1 and 3, and longA position 2.
  ASSERT_EQ(0, Parse(twice, BuildCrl({algorithm, name, utc, "\x30\x62" + longB + five + longA + five})));
  EXPECT_EQ(1, twice.FindRevokedSerial("05"));
  EXPECT_EQ(2, twice.FindRevokedSerial("00AABBCCDDEEFF000001"));
  EXPECT_EQ(0, twice.FindRevokedSerial("00aabbccddeeff000002"));
  EXPECT_EQ(-1, twice.FindRevokedSerial("00aabbccddeeff000003"));
  // These are just the 16 shared digits. A lookup that trusted a key made from them alone would
  // return one of the long serials.
  EXPECT_EQ(-1, twice.FindRevokedSerial("00aabbccddeeff00"));
  // An entry whose serial INTEGER is empty is indexed too (its key was a
  // shift by 64 bits, which the fuzz target found).
  const std::string emptySerial = std::string("\x30\x11\x02\x00", 4) + utc;
  CertificateRevocationList withEmpty;
  ASSERT_EQ(0, Parse(withEmpty, BuildCrl({algorithm, name, utc, "\x30\x27" + emptySerial + five})));
  // The empty serial keeps its place in the list instead of being dropped, so "05" is found at 1
  // and not at 0.
  EXPECT_STREQ("", withEmpty.revokedSerials.Get(0));
  EXPECT_EQ(1, withEmpty.FindRevokedSerial("05"));
}

// The INTEGER contents of a serial in hex: minimal octets, a 00 octet in
// front of a set top bit.
std::string SerialHex(uint32_t value) {
  std::string bytes;
  // Takes the lowest octet first and inserts it in front, which leaves the octets in big-endian
  // order; zero yields none.
  for (; value != 0; value >>= 8) bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
  // Zero gets its single octet here, and 0x81 becomes 0081, since an INTEGER with a set top bit
  // would read as negative. The cast matters where char is signed.
  if (bytes.empty() || (static_cast<unsigned char>(bytes[0]) & 0x80) != 0) bytes.insert(bytes.begin(), '\0');
  ByteString hex;
  hex.AppendHex(bytes.data(), static_cast<int>(bytes.size()));
  return hex.CStr();
}

// 100,000 revoked entries from `openssl ca -gencrl` over a written index:
// every entry is read and looked up without a scan of the list.
TEST(CertificateRevocationListTest, HundredThousandEntries) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const std::string dir = std::filesystem::temp_directory_path() / ("vqcrl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    FILE* index = std::fopen((dir + "/index.txt").c_str(), "w");
    ASSERT_NE(nullptr, index);
    for (int i = 1; i <= 100000; ++i) {
      // Tab-separated fields of openssl's index: status, expiry, revocation date, serial, file and
      // subject. Six digits hold the largest serial, 300000 or 0493E0, in whole octets.
      std::fprintf(index, "R\t491231235959Z\t240101000000Z\t%06X\tunknown\t/CN=n%d\n", i * 3, i);
    }
    // Closing flushes the buffered lines; openssl would otherwise read a cut index.
    std::fclose(index);
    FILE* config = std::fopen((dir + "/ca.cnf").c_str(), "w");
    std::fprintf(config, "[ca]\ndefault_ca=x\n[x]\ndatabase=%s/index.txt\ncertificate=%s\nprivate_key=%s\n"
                 "default_md=sha256\ndefault_crl_days=1\n",
                 dir.c_str(), pki_test::RevocationPath("ca.pem").c_str(),
                 pki_test::RevocationPath("ca.key.pem").c_str());
    std::fclose(config);
  }
  const std::string crlPath = dir + "/big.der";
  // echo runs only if both openssl commands succeed, so an empty output means that one of them
  // failed.
  ASSERT_FALSE(pki_test::Run("openssl ca -config " + dir + "/ca.cnf -gencrl -out " + dir +
                             "/big.pem 2>/dev/null && openssl crl -in " + dir + "/big.pem -outform DER -out " + crlPath +
                             " && echo ok").empty());
  const std::string der = pki_test::ReadFile(crlPath);
  // The list is already in memory, so the directory is removed before the assertions that could
  // end the test early.
  std::filesystem::remove_all(dir);

  CertificateRevocationList crl;
  ASSERT_EQ(0, Parse(crl, der));
  ASSERT_EQ(100000, crl.revokedSerials.Count());
  EXPECT_STREQ("03", crl.revokedSerials.Get(0));
  // The last entry is 100000 * 3 = 300000, which is 0493e0 in whole octets.
  EXPECT_STREQ("0493e0", crl.revokedSerials.Get(99999));
  EXPECT_STREQ("20240101000000Z", crl.revocationDates.Get(99999));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 100000; ++i) {
    ASSERT_EQ(i - 1, crl.FindRevokedSerial(SerialHex(i * 3).c_str())) << i;
    // Listed serials are multiples of three, so i * 3 + 1 is never among them. The misses are
    // timed along with the hits, as a scan would have to run through the whole list for each.
    ASSERT_EQ(-1, crl.FindRevokedSerial(SerialHex(i * 3 + 1).c_str())) << i;
  }
  // 200,000 lookups by scanning 100,000 entries are some 10^10 comparisons,
  // far beyond the bound even optimised; the index stays within it, also under
  // the sanitizers on a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

}  // namespace
}  // namespace velquor
