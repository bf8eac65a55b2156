// Alternative-name, key-usage and extended-key-usage texts: printing and
// writing, with openssl asn1parse reading what the writers produce, Python's
// ipaddress module printing IPv6 addresses, and the faults of the plain text
// form (NUL bytes, unescaped commas, octets above 255, the ninth usage bit).

#include <gtest/gtest.h>

#include "pki/certificate_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

// A GeneralNames SEQUENCE of the given encoded names.
ByteString Names(const std::string& names) {
  // The argument is finished elements laid end to end, such as two results of Name() joined with
  // +. They become the content of one SEQUENCE (0x30), the form FormatGeneralNames takes.
  DerBuffer der;
  der.AppendElement(names.data(), static_cast<int32_t>(names.size()), 0x30);
  return der;
}

// Builds one element by hand, so the expected bytes do not come from the writer under test:
// Name(0x82, "a.com") is 82 05 61 2E 63 6F 6D. The length is a single octet, so a value must stay
// below 128 bytes; from 128 on, DER needs the long form. Calls nest, as for otherName, where the
// inner elements are the value of the outer one.
std::string Name(uint8_t tag, const std::string& value) {
  return std::string(1, static_cast<char>(tag)) + static_cast<char>(value.size()) + value;
}

// Wraps the bare elements in their SEQUENCE again, so it accepts what Encode() hands out as well
// as hand-built names. With withPrefixes nonzero an entry reads "dns:a.com"; with 0 the prefix is
// left off.
std::string Print(const std::string& names, int withPrefixes) {
  ByteString out;
  EXPECT_EQ(X509Codec::FormatGeneralNames(Names(names), out, withPrefixes), 0);
  return Bytes(out);
}

// The GeneralNames inside an Extension written by EncodeSubjectAltNames.
int Encode(const char* text, std::string& names) {
  DerBuffer extension;
  const int rc = X509Codec::EncodeSubjectAltNames(text, extension);
  names.clear();
  // names is already cleared here, so a refused text and one that writes no extension both compare
  // equal to an empty string, and the steps below do not run on an empty buffer.
  if (rc != 0 || extension.IsEmpty()) return rc;
  DerBuffer value;
  // Unwraps one layer at a time: the Extension's content holds the OID and then the OCTET STRING,
  // whose content is the GeneralNames SEQUENCE. GetElement yields the content without tag and
  // length, so after the last call octets holds the names end to end, ready to compare with joined
  // Name() results. The value is expected at index 1, directly after the OID, so a critical
  // BOOLEAN between the two would break this helper.
  ByteString octets, sequence;
  EXPECT_EQ(extension.GetElement(0, octets), 0);
  value.Assign(octets.Data(), octets.Length());
  ByteString oid;
  EXPECT_EQ(value.GetOid(0, oid), 0);
  EXPECT_EQ(Bytes(oid), "2.5.29.17");
  EXPECT_EQ(value.GetElement(1, sequence), 0);
  DerBuffer inner;
  inner.Assign(sequence.Data(), sequence.Length());
  EXPECT_EQ(inner.GetElement(0, octets), 0);
  names = Bytes(octets);
  return rc;
}

// Runs each list through both text forms. The prefixed form joins entries with a bare comma and
// can be fed back to EncodeSubjectAltNames; the plain form joins with a comma and a space and is
// meant for reading.
TEST(ExtensionTextsTest, PrintingAlternativeNames) {
  struct Case {
    const char* what;
    std::string names;
    const char* withPrefixes;
    const char* without;
  };
  const std::string dns = Name(0x82, "a.com");
  // The length is passed because the address 0A 00 00 01 contains zero bytes; built from the
  // literal alone, the string would end after 0A.
  const std::string ip = Name(0x87, std::string("\x0a\x00\x00\x01", 4));
  // An entry that prints as nothing still takes its place between the commas, so positions in the
  // text match positions in the list. Backslash, comma and control bytes are escaped, which lets a
  // reader of the text tell a separator from a comma inside a name. An otherName shows just the
  // string inside its [0] and has no prefix, even in the prefixed form.
  const Case cases[] = {
      {"dns and ip", dns + ip, "dns:a.com,ip:10.0.0.1", "a.com, 10.0.0.1"},
      {"unsigned octets", Name(0x87, "\xc0\xa8\x01\xfe"), "ip:192.168.1.254", "192.168.1.254"},
      {"x400Address leaves an empty entry", dns + Name(0xA3, "") + dns, "dns:a.com,,dns:a.com", "a.com, , a.com"},
      {"empty value keeps its prefix", Name(0x81, ""), "email:", ""},
      {"old primitive directoryName", Name(0x84, "CN=x"), "dirname:CN=x", "CN=x"},
      {"registeredID", Name(0x88, "\x2a\x03\x04"), "rid:1.2.3.4", "1.2.3.4"},
      {"otherName", Name(0xA0, Name(0x06, "\x2b\x06\x01\x04\x01\x82\x37\x14\x02\x03") + Name(0xA0, Name(0x0c, "upn"))),
       "upn", "upn"},
      {"otherName without [0]", Name(0xA0, Name(0x06, "\x2a") + Name(0x04, "x")), "", ""},
      // The whole name, its NUL shown as the subject shows one.
      {"NUL in dNSName", Name(0x82, std::string("good.com\0.evil", 14)), "dns:good.com\\x00.evil",
       "good.com\\x00.evil"},
      {"NUL at the end of a dNSName", Name(0x82, std::string("evil.test\0", 10)) + Name(0x82, "localhost"),
       "dns:evil.test\\x00,dns:localhost", "evil.test\\x00, localhost"},
      {"control bytes and DEL", Name(0x82, "a\x01\x1f\x7f.test"), "dns:a\\x01\\x1f\\x7f.test",
       "a\\x01\\x1f\\x7f.test"},
      {"a byte above 0x7F as the subject shows it", Name(0x82, "caf\xff.test"), "dns:caf\xff.test", "caf\xff.test"},
      {"NUL in rfc822Name", Name(0x81, std::string("a@b\0c", 5)), "email:a@b\\x00c", "a@b\\x00c"},
      {"comma cannot split an entry", Name(0x82, "good.com,evil.com"), "dns:good.com\\,evil.com",
       "good.com\\,evil.com"},
      {"backslash", Name(0x86, "a\\b"), "uri:a\\\\b", "a\\\\b"},
      {"IPv4-mapped IPv6", Name(0x87, std::string(10, '\0') + "\xff\xff\x01\x02\x03\x04"), "ip:::ffff:1.2.3.4",
       "::ffff:1.2.3.4"},
      {"address with mask is not printed", Name(0x87, std::string("\x0a\0\0\0\xff\0\0\0", 8)), "ip:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Print(c.names, 1), c.withPrefixes);
    EXPECT_EQ(Print(c.names, 0), c.without);
  }
  // The old text must go even when there is nothing to print, so out starts out filled.
  ByteString out("stale");
  EXPECT_EQ(X509Codec::FormatGeneralNames(Names(""), out, 1), 0);
  EXPECT_TRUE(out.IsEmpty());
  // Both lengths run past the data: the SEQUENCE claims 5 bytes where 4 follow, and the dNSName
  // claims 7 where 2 follow. The literal is split before "ab" because a hex escape takes in all
  // the hex digits after it, and a and b are hex digits.
  EXPECT_NE(X509Codec::FormatGeneralNames(pki_test::Buffer("\x30\x05\x82\x07" "ab"), out, 1), 0);
}

TEST(ExtensionTextsTest, Ipv6AddressesAsPythonPrintsThem) {
  // The zero runs differ in place and length. 2001:db8:0:1::1 has its longer run second,
  // 2001:db8::1:0:0:1 has two runs of equal length and shortens the first, and
  // 2001:db8:0:1:1:1:1:1 has a single zero group, which stays written out.
  const char* addresses[] = {"20010db8000000000000000000000001", "00000000000000000000000000000000",
                             "00000000000000000000000000000001", "20010db8000000010000000000000001",
                             "20010db8000000000001000000000001", "fe800000000000000202b3fffe1e8329",
                             "20010db80000000100010001000100010"};
  for (std::string hex : addresses) {
    // An IPv6 address is 16 bytes, so 32 hex digits. The last entry in the list has 33 digits, and
    // this cuts it to size.
    hex.resize(32);
    SCOPED_TRACE(hex);
    std::string expected = pki_test::Run("python3 -c \"import ipaddress; print(ipaddress.ip_address(bytes.fromhex('" +
                                         hex + "')))\"");
    ASSERT_FALSE(expected.empty());
    // Drops the newline that Python's print adds.
    expected.pop_back();
    ByteString bytes;
    bytes.AppendHexDecoded(hex.c_str());
    EXPECT_EQ(Print(Name(0x87, Bytes(bytes)), 0), expected);
  }
}

// The reverse of the printing test: text in, element bytes out. For a refused text the names
// column is empty, because Encode() clears its result before it looks at the return code.
TEST(ExtensionTextsTest, EncodingAlternativeNames) {
  struct Case {
    const char* text;
    int rc;
    std::string names;
  };
  // Spaces around an item and around the numbers of an address are dropped, and empty items
  // between or after commas are skipped, so "dns:a,,dns:b," gives two names. The first two arcs of
  // an OID share one octet, 40 * 1 + 2 = 42, so rid:1.2 is the single byte 2A. DirName goes under
  // the constructed tag A4 with a whole Name inside. An escaped NUL is refused in a dns entry but
  // accepted in an email entry.
  const Case cases[] = {
      {"email:a, dns:b.com , uri:c", 0, Name(0x81, "a") + Name(0x82, "b.com") + Name(0x86, "c")},
      {"ip:10.0.0.1", 0, Name(0x87, std::string("\x0a\0\0\x01", 4))},
      {"ip: 10 . 0 . 0 . 1", 0, Name(0x87, std::string("\x0a\0\0\x01", 4))},
      {"ip:1.2.3", -1, ""},
      {"ip:300.1.1.1", -1, ""},
      {"ip:1.2.3.-4", -1, ""},
      // Prefixes in any letter case, as openssl and most tools write them.
      {"DNS:www.example.com, IP:127.0.0.1, Email:a@b, URI:u, RID:1.2, DirName:CN=x", 0,
       Name(0x82, "www.example.com") + Name(0x87, std::string("\x7f\0\0\x01", 4)) + Name(0x81, "a@b") +
           Name(0x86, "u") + Name(0x88, "\x2a") + Name(0xA4, "\x30\x0c\x31\x0a\x30\x08\x06\x03\x55\x04\x03\x13\x01x")},
      // An entry that cannot be encoded is refused, never left out.
      {"foo:bar,dns:a", -1, ""},
      {"www.example.com", -1, ""},
      {"dns:", -1, ""},
      {"dns:a,,dns:b,", 0, Name(0x82, "a") + Name(0x82, "b")},
      // GeneralNames is SIZE (1..MAX): no empty extension.
      {"", -1, ""},
      {" , ", -1, ""},
      {"rid:1.2.3.4", 0, Name(0x88, "\x2a\x03\x04")},
      {"rid:printer", -1, ""},
      {"dns:good.com\\,evil.com", 0, Name(0x82, "good.com,evil.com")},
      {"dns:good.com\\x00.evil", -1, ""},
      {"email:a@b\\x00c", 0, Name(0x81, std::string("a@b\0c", 5))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string names;
    EXPECT_EQ(Encode(c.text, names), c.rc);
    EXPECT_EQ(names, c.names);
  }
  // Text that starts with a comma returns 0 and writes nothing, so a return of 0 alone does not
  // prove that there is an extension; Encode() checks IsEmpty() for this reason. A refused text
  // leaves the buffer empty too.
  DerBuffer out;
  EXPECT_EQ(X509Codec::EncodeSubjectAltNames(",dns:a", out), 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(X509Codec::EncodeSubjectAltNames("ip:1.2.3", out), -1);
  EXPECT_TRUE(out.IsEmpty());
}

// directoryName is a DER Name under [4]; registeredID an OID: openssl reads
// both, and the printed text encodes back to the same names.
TEST(ExtensionTextsTest, DirectoryNameAndRegisteredIdRoundTrip) {
  DerBuffer extension;
  ASSERT_EQ(X509Codec::EncodeSubjectAltNames("dirname:CN=x\\, O=y, rid:1.2.3.4, dns:a.com", extension), 0);
  // Offset 11 is the [4] element: 2 bytes of SEQUENCE header, 5 of OID, 2 of OCTET STRING header
  // and 2 of GeneralNames header come before it. This holds while the lengths fit one octet, so
  // longer names in the text above would move the offset.
  const std::string parsed =
      pki_test::OpensslOnBytes("openssl asn1parse -inform DER -in {} -strparse 11", Bytes(extension));
  EXPECT_NE(parsed.find("cont [ 4 ]"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find(":commonName"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find(":organizationName"), std::string::npos) << parsed;
  std::string names;
  ASSERT_EQ(Encode("dirname:CN=x\\, O=y, rid:1.2.3.4, dns:a.com", names), 0);
  // The printed text differs from the input only in the spaces after the separators; the comma
  // inside the directory name keeps its backslash. That is what lets the second Encode() arrive at
  // the same bytes.
  const std::string printed = Print(names, 1);
  EXPECT_EQ(printed, "dirname:CN=x\\, O=y,rid:1.2.3.4,dns:a.com");
  std::string again;
  ASSERT_EQ(Encode(printed.c_str(), again), 0);
  EXPECT_EQ(again, names);
  // Without the escape the comma ends the directory name, and the item O=y
  // that follows has no prefix.
  EXPECT_EQ(Encode("dirname:CN=x,O=y", names), -1);
}

// Checks the three views of a key usage against each other, BIT STRING, flag word and names, and
// then the encoder. The first byte of the bits is the low byte of the flags and the second byte
// sits above it, so bits 80 80 become 0x8080.
TEST(ExtensionTextsTest, KeyUsage) {
  struct Case {
    std::string bitString;
    int32_t flags;
    const char* text;
  };
  // In 03 02 05 A0 the 05 is the count of unused bits, and A0 is 0x80 (Digital Signature) plus
  // 0x20 (Key Encipherment). An empty input is no error and means no flags.
  const Case cases[] = {
      {std::string("\x03\x02\x05\xa0", 4), 0xA0, "Digital Signature, Key Encipherment"},
      {std::string("\x03\x02\x01\x86", 4), 0x86, "Digital Signature, Certificate Signing, CRL Signing"},
      // decipherOnly is the ninth bit: the first byte stays in the low 8 bits.
      {std::string("\x03\x03\x07\x80\x80", 5), 0x8080, "Digital Signature, Decipher Only"},
      {std::string("\x03\x03\x07\x00\x80", 5), 0x8000, "Decipher Only"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1, which no case expects, so a decoder that returned 0 without setting the flags
    // would be noticed, also for the empty input.
    int32_t flags = -1;
    EXPECT_EQ(X509Codec::DecodeKeyUsage(pki_test::Buffer(c.bitString), flags), 0);
    EXPECT_EQ(flags, c.flags);
    ByteString text;
    EXPECT_EQ(X509Codec::KeyUsageToText(flags, text), 0);
    EXPECT_EQ(Bytes(text), c.text);
    int32_t named = -1;
    EXPECT_EQ(X509Codec::KeyUsageFromNames(c.text, named), 0);
    EXPECT_EQ(named, c.flags);
  }
  // Names may be parted by a semicolon, a comma or just a space, in any letter case. On a refusal
  // the flags keep what was recognised before the unknown name: "Digital Signature, keyCertSign"
  // returns -1 with 0x80 set. A caller therefore has to look at the return code before using the
  // flags.
  const struct {
    const char* text;
    int rc;
    int32_t flags;
  } names[] = {
      {"Digital Signature; CRL signing", 0, 0x82},
      {"key encipherment, data encipherment", 0, 0x30},
      {"Encipher Only key encipherment", 0, 0x21},
      {nullptr, 0, 0},
      // A name the table lacks is refused, not dropped.
      {"Key Cert Sign", -1, 0},
      {"Digital Signature, keyCertSign", -1, 0x80},
      {"certificate signing, encipher", -1, 0x04},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.text != nullptr ? n.text : "null");
    int32_t flags = -1;
    EXPECT_EQ(X509Codec::KeyUsageFromNames(n.text, flags), n.rc);
    EXPECT_EQ(flags, n.flags);
  }

  struct Encoding {
    int32_t flags;
    std::string value;
  };
  // The value is the OCTET STRING around the BIT STRING. 0x8001 needs two bytes and the low one
  // goes first, 01 80; 0xA0 needs one. Zero and negative flags return 0 with an empty buffer,
  // which also clears the old content.
  for (const Encoding& e : {Encoding{0xA0, std::string("\x04\x04\x03\x02\x00\xa0", 6)}, Encoding{0, ""},
                            Encoding{-5, ""}, Encoding{0x8001, std::string("\x04\x05\x03\x03\x00\x01\x80", 7)}}) {
    DerBuffer out("stale");
    EXPECT_EQ(X509Codec::EncodeKeyUsage(e.flags, out), 0);
    EXPECT_EQ(Bytes(out), e.value);
    if (!e.value.empty()) {
      int32_t back = 0;
      ByteString bits;
      // Takes off the OCTET STRING header, since DecodeKeyUsage expects the BIT STRING itself.
      out.GetElement(0, bits);
      EXPECT_EQ(X509Codec::DecodeKeyUsage(bits, back), 0);
      EXPECT_EQ(back, e.flags);
    }
  }
}

TEST(ExtensionTextsTest, ExtendedKeyUsage) {
  DerBuffer out;
  ASSERT_EQ(X509Codec::EncodeExtendedKeyUsage("1.3.6.1.5.5.7.3.1, 1.3.6.1.5.5.7.3.2", out), 0);
  // Offset 2 steps over the outer tag and its length octet, so openssl starts at the SEQUENCE and
  // lists both purposes.
  const std::string parsed = pki_test::OpensslOnBytes("openssl asn1parse -inform DER -in {} -strparse 2", Bytes(out));
  EXPECT_NE(parsed.find(":TLS Web Server Authentication"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find(":TLS Web Client Authentication"), std::string::npos) << parsed;
  // Unlike the alternative names, an empty or null list is accepted here and gives no extension.
  // The buffer still holds the encoding from above, so this also shows that it is cleared.
  EXPECT_EQ(X509Codec::EncodeExtendedKeyUsage("", out), 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(X509Codec::EncodeExtendedKeyUsage(nullptr, out), 0);
  // A purpose name is no OID; it would be written as 0.0.
  EXPECT_EQ(X509Codec::EncodeExtendedKeyUsage("serverAuth", out), -1);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(OidNameTablesTest, HashNamesAndAlgorithmOids) {
  struct HashCase {
    const char* oid;
    const char* name;
  };
  // A signature algorithm maps to the hash it uses, so sha256WithRSAEncryption and the SHA-256 OID
  // itself both give SHA256. An OID with no hash of its own comes back unchanged: RSASSA-PSS names
  // its hash in its parameters, and Ed25519 has the hash built in. A dotted result therefore means
  // that no hash name was found.
  for (const HashCase& c : {HashCase{"1.2.840.113549.1.1.11", "SHA256"}, HashCase{"2.16.840.1.101.3.4.2.1", "SHA256"},
                            HashCase{"1.2.840.10045.4.3.3", "SHA384"}, HashCase{"1.2.840.10040.4.3", "SHA1"},
                            HashCase{"2.16.840.1.101.3.4.3.2", "SHA256"}, HashCase{"1.2.840.113549.1.1.4", "MD5"},
                            HashCase{"1.2.840.113549.1.1.10", "1.2.840.113549.1.1.10"},
                            HashCase{"1.3.101.112", "1.3.101.112"}, HashCase{"", ""}}) {
    EXPECT_STREQ(X509Codec::HashNameFromOid(c.oid), c.name) << c.oid;
  }
  EXPECT_STREQ(X509Codec::HashNameFromOid(nullptr), "");

  struct NameCase {
    const char* name;
    const char* oid;
  };
  // Letter case and the hyphen do not matter, and a dotted OID passes through as it is, so callers
  // may hand over either form.
  for (const NameCase& c :
       {NameCase{"SHA-256", "2.16.840.1.101.3.4.2.1"}, NameCase{"sha256", "2.16.840.1.101.3.4.2.1"},
        NameCase{"Sha-256", "2.16.840.1.101.3.4.2.1"}, NameCase{"3des", "1.2.840.113549.3.7"},
        // Triple DES, not the single-DES OID 1.3.14.3.2.7.
        NameCase{"3DESCBC", "1.2.840.113549.3.7"}, NameCase{"descbc", "1.3.14.3.2.7"},
        NameCase{"aesgcm256", "2.16.840.1.101.3.4.1.46"}, NameCase{"RC2CBC64", "1.2.840.113549.3.2"},
        NameCase{"2.16.840.1.101.3.4.2.1", "2.16.840.1.101.3.4.2.1"}, NameCase{"", ""}}) {
    EXPECT_STREQ(X509Codec::AlgorithmOidFromName(c.name), c.oid) << c.name;
  }
  // openssl names the two DES OIDs.
  EXPECT_NE(pki_test::Run("openssl asn1parse -genstr OID:1.2.840.113549.3.7").find(":des-ede3-cbc"), std::string::npos);
  EXPECT_NE(pki_test::Run("openssl asn1parse -genstr OID:1.3.14.3.2.7").find(":des-cbc"), std::string::npos);
}

}  // namespace
}  // namespace velquor
