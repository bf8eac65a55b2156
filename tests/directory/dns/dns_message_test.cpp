// The DNS message format: the query bytes (the RFC 1035 layout with the
// 16-bit QTYPE), names that cannot be written, reverse names, names read
// with compression pointers (loops and offsets outside the message),
// character-strings, RFC 5952 texts against glibc's inet_ntop, and the
// field texts and their errors.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <random>
#include <string>
#include <vector>

#include "directory/dns/dns_message.h"

namespace velquor::dns_message {
namespace {

std::string Hex(const ByteString& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < b.Length(); ++i) {
    if (!out.empty()) out += ' ';
    out += d[b.Bytes()[i] >> 4];
    out += d[b.Bytes()[i] & 15];
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(DnsQuery, BuildsTheHeaderQuestionAndSixteenBitType) {
  struct Case {
    const char* name;
    uint16_t id;
    bool recursive;
    uint16_t type;
    const char* hex;
  } cases[] = {
      {"mail.test", 0x1234, true, 1,
       "12 34 01 00 00 01 00 00 00 00 00 00 04 6d 61 69 6c 04 74 65 73 74 00 00 01 00 01"},
      {"mail.test.", 0x1235, true, 1,
       "12 35 01 00 00 01 00 00 00 00 00 00 04 6d 61 69 6c 04 74 65 73 74 00 00 01 00 01"},
      // Type 257 (CAA) must not be sent as 1 (A).
      {"a.b", 0x0001, false, 257, "00 01 00 00 00 01 00 00 00 00 00 00 01 61 01 62 00 01 01 00 01"},
      {".", 0x7fff, true, 2, "7f ff 01 00 00 01 00 00 00 00 00 00 00 00 02 00 01"},
  };
  for (const Case& c : cases) {
    ByteString name;
    ASSERT_EQ(AppendName(name, c.name), 0) << c.name;
    ByteString query;
    ASSERT_EQ(BuildQuery(query, c.id, c.recursive, name, c.type), 0);
    EXPECT_EQ(Hex(query), c.hex) << c.name;
  }
}

TEST(DnsQuery, RefusesNamesThatCannotBeWritten) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  std::string long255;  // 4 x 63-byte labels: 256 bytes of wire form
  for (int i = 0; i < 4; ++i) long255 += (i ? "." : "") + label63;
  const struct {
    std::string name;
    int rc;
  } cases[] = {
      {label63 + ".test", 0},  {label64 + ".test", kInvalidName}, {"a..test", kInvalidName},
      {".test", kInvalidName}, {"test..", kInvalidName},         {long255, kInvalidName},
      {std::string(200, 'a').replace(63, 1, ".").replace(127, 1, ".").replace(191, 1, "."), 0},
  };
  for (const auto& c : cases) {
    ByteString out;
    out.Assign("x");
    EXPECT_EQ(AppendName(out, c.name.c_str()), c.rc) << c.name;
    if (c.rc != 0) {
      EXPECT_EQ(out.Length(), 1) << "nothing written for " << c.name;
    }
  }
}

TEST(DnsQuery, ReverseNames) {
  const struct {
    const char* address;
    const char* name;  // read back
  } cases[] = {
      {"192.0.2.10", "10.2.0.192.in-addr.arpa"},
      {"2001:db8::567:89ab",
       "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
      {"::1", "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa"},
  };
  for (const auto& c : cases) {
    ByteString wire;
    ASSERT_EQ(AppendReverseName(wire, c.address), 0) << c.address;
    ByteString text;
    EXPECT_EQ(ReadName(wire.Bytes(), wire.Length(), 0, &text), wire.Length());
    EXPECT_EQ(std::string(text.CStr()), c.name);
  }
  ByteString wire;
  EXPECT_EQ(AppendReverseName(wire, "1..2.3"), kInvalidName);
  EXPECT_EQ(AppendReverseName(wire, "::zz"), kInvalidName);
}

TEST(DnsNames, PointersLoopsAndTheEndOfTheMessage) {
  // 12 header bytes, "a.b" at 12, "c" + pointer to 12 at 17, then the cases.
  const std::string head = "00 00 00 00 00 00 00 00 00 00 00 00 01 61 01 62 00 01 63 c0 0c ";
  const struct {
    std::string tail;
    int offset;
    const char* name;
    int end;  // -1: the message length
  } cases[] = {
      {"", 12, "a.b", 17},
      {"", 17, "c.a.b", 21},
      {"c0 15", 21, "", -1},         // a pointer to itself
      {"01 64 c0 15", 21, "d", -1},  // a label, then a pointer back to it
      {"c0 11", 21, "c.a.b", 23},    // a chain of two pointers
      {"c0 40", 21, "", -1},         // forward, past the end
      {"05 61 62", 21, "", -1},      // a label cut by the end
      {"", 400, "", -1},
      {"", -1, "", -1},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> m = Bytes(head + c.tail + " ");
    ByteString out;
    const int end = ReadName(m.data(), static_cast<int>(m.size()), c.offset, &out);
    EXPECT_EQ(std::string(out.CStr()), c.name) << c.tail;
    EXPECT_EQ(end, c.end < 0 ? static_cast<int>(m.size()) : c.end) << c.tail;
  }
}

TEST(DnsNames, WellFormedNames) {
  // The head as above; each case's name starts at 21 and must end by limit.
  const std::string head = "00 00 00 00 00 00 00 00 00 00 00 00 01 61 01 62 00 01 63 c0 0c ";
  const struct {
    std::string tail;
    int limitFromEnd;  // limit: the message length minus this
    int end;           // -1: malformed
  } cases[] = {
      {"01 64 00", 0, 24},
      {"c0 11", 0, 23},        // a chain of two pointers, back each time
      {"c0 15", 0, -1},        // a pointer to itself
      {"c0 40", 0, -1},        // forward, past the end
      {"c0 05", 0, -1},        // into the header
      {"40 00", 0, -1},        // the label types 01 and 10
      {"80 00", 0, -1},
      {"05 61 62", 0, -1},     // a label cut by the end
      {"01 64 00", 1, -1},     // past the limit of its RDATA
      {"01 64 c0 0c", 0, 25},  // a label, then a pointer
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> m = Bytes(head + c.tail + " ");
    const int n = static_cast<int>(m.size());
    EXPECT_EQ(CheckedNameEnd(m.data(), n, 21, n - c.limitFromEnd), c.end) << c.tail;
  }
  // A name of 255 bytes in wire form is the longest.
  for (int labels : {4, 5}) {
    std::string text = "00 00 00 00 00 00 00 00 00 00 00 00 ";
    const int total = labels == 4 ? 63 : 62;  // 4 x 64 = 256 + 1; 4 x 63 + 2 + 1 = 255
    for (int i = 0; i < 4; ++i) {
      char length[4];
      std::snprintf(length, sizeof length, "%02x ", total);
      text += length;
      for (int j = 0; j < total; ++j) text += "61 ";
    }
    if (labels == 5) text += "01 61 ";
    text += "00 ";
    const std::vector<uint8_t> m = Bytes(text);
    const int n = static_cast<int>(m.size());
    EXPECT_EQ(CheckedNameEnd(m.data(), n, 12, n), labels == 5 ? n : -1) << labels;
  }
}

TEST(DnsNames, CharacterStrings) {
  const std::vector<uint8_t> m = Bytes("03 61 62 63 00 05 78 79 ");
  ByteString out;
  EXPECT_EQ(ReadCharacterString(m.data(), 8, 0, out), 4);
  EXPECT_STREQ(out.CStr(), "abc");
  EXPECT_EQ(ReadCharacterString(m.data(), 8, 4, out), 4);  // zero length
  EXPECT_STREQ(out.CStr(), "");
  EXPECT_EQ(ReadCharacterString(m.data(), 8, 5, out), 8);  // cut at the end
  EXPECT_STREQ(out.CStr(), "xy");
  EXPECT_EQ(ReadCharacterString(m.data(), 8, 9, out), 9);
}

TEST(DnsFields, Rfc5952TextsAgreeWithInetNtop) {
  std::vector<std::string> addresses = {"2001:db8:0:0:1:0:0:1", "::ffff:192.0.2.1", "::192.0.2.1", "::1", "::",
                                        "2001:db8::", "1:0:0:2:0:0:0:3", "fe80::1", "1:2:3:4:5:6:7:8",
                                        "0:0:1::", "2001:0:0:1:0:0:0:1", "1::"};
  std::mt19937 random(5952);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (int g = 0; g < 8; ++g) {
      const unsigned v = random() % 3 == 0 ? 0 : random() % 0x10000;
      if (g) text += ':';
      char part[8];
      std::snprintf(part, sizeof part, "%x", v);
      text += part;
    }
    addresses.push_back(text);
  }
  for (const std::string& a : addresses) {
    uint8_t bytes[16];
    ASSERT_EQ(inet_pton(AF_INET6, a.c_str(), bytes), 1) << a;
    char expected[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes, expected, sizeof expected);
    ByteString out;
    ASSERT_EQ(FormatIpv6(bytes, out), 0);
    EXPECT_STREQ(out.CStr(), expected) << a;
  }
  // Of two equal runs of zero groups the first becomes "::".
  uint8_t bytes[16];
  inet_pton(AF_INET6, "2001:db8:0:0:1:0:0:1", bytes);
  ByteString out;
  FormatIpv6(bytes, out);
  EXPECT_STREQ(out.CStr(), "2001:db8::1:0:0:1");
}

TEST(DnsFields, TextsAndErrors) {
  // One answer record after a question for "m": MX 10 "mx" + pointer to 12.
  const std::vector<uint8_t> m =
      Bytes("00 00 81 80 00 01 00 01 00 00 00 00 01 6d 00 00 0f 00 01 c0 0c 00 0f 00 01 00 00 00 3c 00 07 00 0a 02 "
            "6d 78 c0 0c ");
  const int n = static_cast<int>(m.size());
  Header header;
  ASSERT_TRUE(ReadHeader(m.data(), n, header));
  RecordTable table;
  WalkRecords(m.data(), n, header, table);
  ASSERT_EQ(table.total, 1);
  EXPECT_EQ(table.type[0], 15);
  EXPECT_EQ(table.ttl[0], 60);
  const int rdata = table.rdLengthOffset[0] + 2;
  ByteString out;
  EXPECT_EQ(FieldValue(m.data(), n, 15, rdata, 7, 0, out), 0);
  EXPECT_STREQ(out.CStr(), "10");
  EXPECT_EQ(FieldValue(m.data(), n, 15, rdata, 7, 1, out), 0);
  EXPECT_STREQ(out.CStr(), "mx.m");
  EXPECT_EQ(FieldValue(m.data(), n, 15, rdata, 7, 2, out), kInvalidFieldIndex);
  EXPECT_EQ(FieldValue(m.data(), n, 10, rdata, 7, 0, out), kInvalidFieldIndex);  // NULL has no field
  for (int type : {22, 27, 29, 32, 34, 0}) {
    EXPECT_EQ(FieldValue(m.data(), n, type, rdata, 7, 0, out), kUnknownType) << type;
  }
  EXPECT_STREQ(TypeName(39), "DNAME");
  EXPECT_STREQ(TypeName(99), "UNKNOWN");
  EXPECT_STREQ(FieldTypeName(39), "");
  EXPECT_STREQ(RcodeText(9), "Unknown Error");
  FormatHeaderFlags(0x8580, out);
  EXPECT_STREQ(out.CStr(), "response, authoritative answer, recursion desired, recursion available.");
}

TEST(DnsFields, WksServiceMap) {
  // 192.0.2.5, protocol 6, ports 21, 25 and 80.
  std::vector<uint8_t> m = {192, 0, 2, 5, 6, 0, 0, 0x04, 0x40, 0, 0, 0, 0, 0, 0, 0x80};
  ByteString out;
  const int n = static_cast<int>(m.size());
  EXPECT_EQ(FieldValue(m.data(), n, 11, 0, n, 2, out), 0);
  EXPECT_STREQ(out.CStr(), "21 25 80");
  EXPECT_EQ(FieldValue(m.data(), n, 11, 0, n, 1, out), 0);
  EXPECT_STREQ(out.CStr(), "6");
}

}  // namespace
}  // namespace velquor::dns_message
