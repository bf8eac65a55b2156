// Raw <-> DER signature conversion and the DER signature parser. The tables
// include signatures cut at every length, which ASan turns into a failure
// should any index be read outside the input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/pubkey/pubkey_test_util.h"
#include "crypto/pubkey/signature_encoding.h"
#include "tool_oracle.h"

namespace {

using namespace pubkey_test;
using velquor::ByteString;
using velquor::SignatureAlgorithmBase;

// A value-returning helper cannot use ASSERT, so a failed conversion is only recorded and the
// caller still gets whatever bytes out holds.
Bytes RawToDer(const Bytes& raw) {
  ByteString out;
  EXPECT_EQ(velquor::RawToDerSignature(raw.data(), static_cast<int>(raw.size()), out), 0);
  return ToBytes(out);
}

TEST(SignatureEncoding, RawToDer) {
  struct Case {
    const char* name;
    Bytes raw;
    const char* derPrefix;  // the first bytes of the DER form
    size_t derLength;
  };
  // highR has a first half starting 0x80, which DER would read as negative, so a zero goes in
  // front: 33 bytes (0x21). With the 32-byte s the body is 2+33+2+32 = 69 (0x45), 71 bytes in all.
  // zeroR loses its leading zero, so r takes 31 bytes (0x1f), the body 67 (0x43) and the whole 69.
  // For p521 each half is 66 bytes (0x42) and the body 136 (0x88); above 127 the length needs the
  // extra 0x81 byte, hence 3+136 = 139.
  Bytes highR(64, 0x11), zeroR(64, 0x22), p521(132, 0x7F);
  highR[0] = 0x80;
  highR[32] = 0x01;
  zeroR[0] = 0x00;
  zeroR[1] = 0x01;
  const Case cases[] = {
      {"r with its top bit set", highR, "3045022100801111", 71},
      {"r with a leading zero", zeroR, "3043021f01", 69},
      {"P-521 size", p521, "3081880242", 139},
  };
  for (const Case& c : cases) {
    const Bytes der = RawToDer(c.raw);
    // Searching backwards from position 0 can match only at the very start, so 0 means the hex
    // begins with the prefix and any other outcome is npos.
    EXPECT_EQ(ToHex(der).rfind(c.derPrefix, 0), 0u) << c.name << " " << ToHex(der);
    EXPECT_EQ(der.size(), c.derLength) << c.name;
    EXPECT_EQ(velquor::IsDerSignature(der.data(), static_cast<int>(der.size())), 1) << c.name;
  }
  EXPECT_EQ(ToHex(RawToDer(highR)).substr(0, 16), "3045022100801111");
  ByteString out;
  const uint8_t one = 1;
  // A single byte cannot be split into two equal halves, so it is refused with 445.
  EXPECT_EQ(velquor::RawToDerSignature(&one, 1, out), 445);
  // In place: the input may be the output's own bytes.
  ByteString inPlace = BS(highR);
  // The DER form is 71 bytes against 64 of input, so a conversion that grew or overwrote out
  // before it had read both halves would corrupt its own source. The result has to equal the one
  // made from a separate buffer.
  ASSERT_EQ(velquor::RawToDerSignature(inPlace.Bytes(), inPlace.Length(), inPlace), 0);
  EXPECT_EQ(ToBytes(inPlace), RawToDer(highR));
}

// The DER form that `openssl asn1parse` reads back as two INTEGERs with the
// halves' values.
TEST(SignatureEncoding, RawToDerReadsBackWithOpenssl) {
  if (!velquor::testing_oracle::HaveTool("openssl")) GTEST_SKIP() << "openssl not installed";
  Bytes raw(64);
  // The bytes fall by 3 from 0xF0, so r starts with 0xF0 and s, at index 32, with 0x90. Both
  // halves have the top bit set and need a sign byte; without it openssl would read negative
  // numbers and the text would not match.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(0xF0 - i * 3);
  const Bytes der = RawToDer(raw);
  std::string out;
  ASSERT_TRUE(velquor::testing_oracle::RunWithFile("openssl asn1parse -inform DER -in", std::string(der.begin(), der.end()), &out));
  std::string r = ToHex(Bytes(raw.begin(), raw.begin() + 32)), s = ToHex(Bytes(raw.begin() + 32, raw.end()));
  // openssl prints the INTEGERs in upper-case hex, while ToHex gives lower case.
  for (auto& c : r) c = static_cast<char>(toupper(c));
  for (auto& c : s) c = static_cast<char>(toupper(c));
  // The colon stands directly before the value in the openssl output, so including it rules out
  // extra leading digits.
  EXPECT_NE(out.find(":" + r), std::string::npos) << out;
  EXPECT_NE(out.find(":" + s), std::string::npos) << out;
}

TEST(SignatureEncoding, DerToRaw) {
  struct Case {
    const char* name;
    const char* sig;
    int width;
    int code;
    // A null here means the output is not compared in the loop; it is also ignored when the
    // expected code is not 0.
    const char* raw;
  };
  // r33 is an INTEGER of 0x21 = 33 bytes, a zero and 32 times 0xcc; s31 has 0x1f = 31 bytes of
  // 0x55. Together with their headers they take 35+33 = 68 bytes, the 0x44 in the SEQUENCE header.
  // These strings must outlive the table, which keeps only their c_str() pointers.
  const std::string r33 = "0221" "00" + std::string(64, 'c'), s31 = "021f" + std::string(62, '5');
  const std::string der = "3044" + r33 + s31;
  const std::string raw64(128, 'a');
  // Width is the size of one half, so the output has twice that many bytes. At width 1, r = 00ff01
  // still has two bytes after its sign zero and gives 446. In the fourth row the tag after the
  // SEQUENCE header is 04, so all eight bytes pass through as r||s of width 4.
  const Case cases[] = {
      {"r with a zero, s short", der.c_str(), 32, 0, nullptr},
      {"raw bytes pass through", raw64.c_str(), 32, 0, raw64.c_str()},
      {"r wider than the width", "3008020300ff01020101", 1, 446, nullptr},
      {"no INTEGER first: taken as raw", "3006040101020101", 4, 0, "3006040101020101"},
      {"s zero still fills its width", "3007020201ff020100", 2, 0, "01ff0000"},
  };
  for (const Case& c : cases) {
    const Bytes sig = Hex(c.sig);
    ByteString out;
    EXPECT_EQ(velquor::DerToRawSignature(sig.data(), static_cast<int>(sig.size()), c.width, out), c.code) << c.name;
    if (c.code == 0 && c.raw != nullptr) {
      EXPECT_EQ(ToHex(ToBytes(out)), c.raw) << c.name;
    }
  }
  ByteString out;
  const Bytes sig = Hex(der);
  ASSERT_EQ(velquor::DerToRawSignature(sig.data(), static_cast<int>(sig.size()), 32, out), 0);
  // The zero before 0xcc is gone, and s, one byte short of the width, is filled on the left with
  // 00.
  EXPECT_EQ(ToHex(ToBytes(out)), std::string(64, 'c') + "00" + std::string(62, '5'));
}

TEST(SignatureEncoding, PadBigEndianInteger) {
  struct Case {
    const char* value;
    int code;
    // With a null result only the final length of 32 is checked.
    const char* result;
  };
  const std::string w32(64, '7');
  // Leading bytes may go only if they are zero and what remains does not start with the top bit
  // set. 01 before 32 bytes cannot be dropped, and 0080... would become a value starting with
  // 0x80; both give 446 and leave the value as it was. 00007f... has 34 bytes and loses two zeros,
  // and 7f is padded up to 32. An empty value stays empty and is not padded.
  const std::string nonzeroDropped = "01" + w32, signBit = "0080" + std::string(62, '1'),
                    twoZeros = "00007f" + std::string(62, '2'), shorter = "7f";
  const Case cases[] = {
      {nonzeroDropped.c_str(), 446, nonzeroDropped.c_str()},
      {signBit.c_str(), 446, signBit.c_str()},
      {twoZeros.c_str(), 0, nullptr},
      {shorter.c_str(), 0, nullptr},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    ByteString v = BS(Hex(c.value));
    EXPECT_EQ(velquor::PadBigEndianInteger(32, v), c.code) << c.value;
    if (c.result != nullptr) {
      EXPECT_EQ(ToHex(ToBytes(v)), c.result);
    } else {
      EXPECT_EQ(v.Length(), 32);
    }
  }
  ByteString v = BS(Hex(twoZeros));
  velquor::PadBigEndianInteger(32, v);
  // The right length alone would not show which end was cut; 0x7F in front proves that the two
  // zeros were dropped.
  EXPECT_EQ(v.Bytes()[0], 0x7F);
}

// The outline test and the parser on well-formed, long-form and cut input.
TEST(SignatureEncoding, OutlineAndParserStayInsideTheInput) {
  struct Case {
    const char* name;
    const char* sig;
    // IsDerSignature and ParseDerSignature may disagree: the 0x82 length form fails the outline
    // test, yet the parser reads it.
    int outline;
    int parsed;
  };
  const Case cases[] = {
      {"short form", "3006020101020102", 1, 1},
      {"0x81 length", "308106020101020102", 1, 1},
      {"0x82 length", "30820006020101020102", 0, 1},
      {"five bytes", "3003020101", 0, 0},
      {"second INTEGER runs past the end", "300602010102050102", 0, 0},
      {"first INTEGER runs past the end", "3006020901020102", 0, 0},
      {"not a SEQUENCE", "3106020101020102", 0, 0},
  };
  for (const Case& c : cases) {
    const Bytes sig = Hex(c.sig);
    // Every prefix on the heap at its exact size, so a read past it is caught.
    for (size_t cut = 0; cut <= sig.size(); ++cut) {
      std::vector<uint8_t> part(sig.begin(), sig.begin() + static_cast<long>(cut));
      // The empty prefix is passed as a null pointer with length 0, so all four functions are also
      // run on that input.
      uint8_t* heap = cut == 0 ? nullptr : new uint8_t[cut];
      if (heap != nullptr) std::memcpy(heap, part.data(), cut);
      velquor::SignatureValuePair pair;
      const int outline = velquor::IsDerSignature(heap, static_cast<int>(cut));
      const int parsed = SignatureAlgorithmBase::ParseDerSignature(heap, static_cast<int>(cut), pair);
      ByteString raw, strict;
      // The results of these two calls are not checked; they run only so that a read outside the
      // block is noticed.
      velquor::DerToRawSignature(heap, static_cast<int>(cut), 4, raw);
      velquor::StrictSignatureToRaw(heap, static_cast<int>(cut), 4, strict);
      delete[] heap;
      // Shorter prefixes have no expected result and serve the memory check alone. Both values are
      // plain ints, so using them after the delete is fine.
      if (cut == sig.size()) {
        EXPECT_EQ(outline, c.outline) << c.name;
        EXPECT_EQ(parsed, c.parsed) << c.name;
      }
    }
  }
}

// The strict reader takes the one DER encoding only; StrictSignatureToRaw
// takes that or raw r||s of exactly twice the width, and nothing else.
TEST(SignatureEncoding, StrictReaderAndConversion) {
  struct Case {
    const char* name;
    std::string sig;
    // 1 is strict DER, 0 is input that starts like DER but breaks a rule, and -1 is input not
    // taken as DER, which may still be raw r||s.
    int form;         // ReadStrictDerSignature
    // Code 0 does not mean that a signature came out: refused input also gives 0, with an empty
    // output. Callers have to look at the output as well; 446 is kept for values wider than the
    // width.
    int code;         // StrictSignatureToRaw at width 2
    const char* raw;  // its output ("" for none)
  };
  // Two INTEGERs of 64 bytes (0x40) with their headers make 2*(2+64) = 132 = 0x84 bytes. That is
  // over 127, so here the 0x81 form is the only correct one.
  const std::string longBody = "3081" "84" "0240" + std::string(128, '1') + "0240" + std::string(128, '2');
  // The zero r row shows the two functions differing: the reader accepts the encoding with 1, but
  // the conversion gives no output. The 0x82 row is not taken as DER and, at ten bytes, is not the
  // four bytes of raw r||s at width 2 either.
  const Case cases[] = {
      {"DER", "3008020201ff02020080", 1, 0, "01ff0080"},
      {"DER, one-byte values", "3006020101020102", 1, 0, "00010002"},
      {"0x81 length where the short form fits", "308108020201ff02020080", 0, 0, ""},
      {"0x82 length", "30820008020201ff02020080", -1, 0, ""},
      {"a byte after the SEQUENCE", "3008020201ff0202008000", 0, 0, ""},
      {"a zero before r", "300902030001ff02020080", 0, 0, ""},
      {"r negative", "3008020281ff02020080", 0, 0, ""},
      {"r zero", "3007020100020200ff", 1, 0, ""},
      {"r wider than the width", "3009020301ffff02020080", 1, 446, ""},
      {"raw at the width", "01ff0080", -1, 0, "01ff0080"},
      {"raw one byte short", "01ff00", -1, 0, ""},
      {"raw one byte long", "01ff008000", -1, 0, ""},
      {"0x81 length where it is needed", longBody, 1, 446, ""},
  };
  for (const Case& c : cases) {
    const Bytes sig = Hex(c.sig);
    velquor::DerSignatureParts parts;
    EXPECT_EQ(velquor::ReadStrictDerSignature(sig.data(), static_cast<int>(sig.size()), parts), c.form) << c.name;
    // The output starts filled, so a refusal that forgot to clear it would fail the comparison
    // with the empty string.
    ByteString out("stale");
    EXPECT_EQ(velquor::StrictSignatureToRaw(sig.data(), static_cast<int>(sig.size()), 2, out), c.code) << c.name;
    EXPECT_EQ(ToHex(ToBytes(out)), c.raw) << c.name;
  }
}

TEST(SignatureEncoding, KeySizeCheckByKind) {
  SignatureAlgorithmBase rsa(SignatureAlgorithmBase::kKindRsa), dsa(SignatureAlgorithmBase::kKindDsa),
      ec(SignatureAlgorithmBase::kKindEc);
  // The accepted RSA sizes are multiples of 8 from 384 to 4096; 1020 fails because 1020/8 is
  // 127.5.
  for (int bits : {384, 4096, 1000}) EXPECT_EQ(rsa.CheckKeySize(bits), 0) << bits;
  for (int bits : {383, 4104, 1020}) EXPECT_EQ(rsa.CheckKeySize(bits), 1206) << bits;
  for (int bits : {512, 1024, 2048, 3072, 4096}) EXPECT_EQ(dsa.CheckKeySize(bits), 0) << bits;
  // DSA sizes go in steps of 64, so 1000, fine for RSA, is refused here. 448 and 4160 are
  // multiples of 64 but lie below 512 and above 4096.
  for (int bits : {1000, 448, 4160}) EXPECT_EQ(dsa.CheckKeySize(bits), 1206) << bits;
  EXPECT_EQ(ec.CheckKeySize(256), 1206);
}

}  // namespace
