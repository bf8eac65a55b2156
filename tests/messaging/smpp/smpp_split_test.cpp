// Long messages against the scripted SMSC on libnet-smpp-perl: GSM 7-bit
// parts counted in septets against 140 octets, packed and one code a byte,
// each part as libosmocore packs it; UCS-2 parts that end on a code unit
// and never inside a surrogate pair; the DoSplitLargeMessages preview equal
// to what the centre received; characters outside the alphabet refused
// before anything is sent.
#include <gtest/gtest.h>
extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <string>
#include <vector>

#include "messaging/smpp/smpp_test_support.h"

namespace velquor {
namespace {

using smpp_test::Hex;
using smpp_test::PointAt;
using smpp_test::RecordingEngine;
using smpp_test::Smsc;

// The short messages of the submits the centre read, in hexadecimal.
std::vector<std::string> Submitted(Smsc& smsc) {
  std::vector<std::string> parts;
  for (const std::string& line : smsc.Log()) {
    if (Smsc::Command(line) == "submit_sm") parts.push_back(Smsc::Field(line, "short_message"));
  }
  return parts;
}

// The preview's parts ("header,data" joined by ";") as the hexadecimal short
// messages they stand for; the whole text alone when the preview is empty.
std::vector<std::string> PreviewParts(const std::string& preview, const std::string& whole) {
  if (preview.empty()) return {whole};
  std::vector<std::string> parts;
  for (size_t from = 0; from <= preview.size();) {
    size_t end = preview.find(';', from);
    if (end == std::string::npos) end = preview.size();
    std::string part = preview.substr(from, end - from);
    part.erase(part.find(','), 1);
    parts.push_back(part);
    from = end + 1;
  }
  return parts;
}

// libosmocore's septets of a text.
std::vector<uint8_t> Septets(const std::string& text) {
  std::vector<uint8_t> septets(text.size() * 2 + 1);
  septets.resize(static_cast<size_t>(gsm_septet_encode(septets.data(), text.c_str())));
  return septets;
}

// A part as libosmocore builds it: the header, then the septets of the text
// packed after the header's fill bit, or one a byte.
std::string OraclePart(const std::string& header, const std::string& text, bool packed) {
  std::vector<uint8_t> septets = Septets(text);
  if (!packed) return Hex(header + std::string(septets.begin(), septets.end()));
  std::vector<uint8_t> octets(septets.size() + 2);
  const int n = gsm_septet_pack(octets.data(), septets.data(), septets.size(), header.empty() ? 0 : 1);
  return Hex(header + std::string(reinterpret_cast<char*>(octets.data()), static_cast<size_t>(n)));
}

TEST(SmppSplit, Gsm7PartsCountSeptetsAgainst140Octets) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> slices;  // characters of each part
  } cases[] = {
      {"160 characters", std::string(160, 'a'), {160}},
      {"161 characters", std::string(161, 'b'), {153, 8}},
      {"80 extension characters", std::string(80, '{'), {80}},
      // The 77th escape pair would be septets 153 and 154.
      {"81 extension characters", std::string(81, '}'), {76, 5}},
      {"mixed", std::string(150, 'c') + "[x]" + std::string(40, 'd'), {152, 41}},
  };
  for (const bool packed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (packed ? ", packed" : ", one code a byte"));
      START_SMSC(smsc, "");
      RecordingEngine e;
      PointAt(e, smsc.Port());
      e.UseGSM7bitEncoding = true;
      e.UseGSM7bitEncodingCompression = packed;
      e.SplitLargeMessages = true;
      e.AddRecipient(0, "42");
      ByteString preview;
      ASSERT_EQ(e.SplitPreview(c.text.data(), static_cast<int>(c.text.size()), preview), 0) << e.lastErrorText.CStr();
      ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
      // The send takes the next reference; the preview took the one before.
      e.reference = static_cast<uint8_t>(e.reference - 1);
      const char* id = nullptr;
      ASSERT_EQ(e.SendMessage(c.text.data(), static_cast<int>(c.text.size()), id), 0) << e.lastErrorText.CStr();
      e.Disconnect();

      std::vector<std::string> expected;
      size_t from = 0;
      for (size_t k = 0; k < c.slices.size(); ++k) {
        std::string header;
        if (c.slices.size() > 1) {
          const char h[6] = {5, 0, 3, static_cast<char>(e.reference), static_cast<char>(c.slices.size()),
                             static_cast<char>(k + 1)};
          header.assign(h, 6);
        }
        expected.push_back(OraclePart(header, c.text.substr(from, c.slices[k]), packed));
        from += c.slices[k];
      }
      const std::vector<std::string> sent = Submitted(smsc);
      EXPECT_EQ(sent, expected);
      EXPECT_EQ(PreviewParts(std::string(preview.CStr()), sent.empty() ? "" : sent[0]), sent);
      if (c.slices.size() == 1 && packed) {
        uint8_t octets[200];
        int written = 0;
        gsm_7bit_encode_n(octets, sizeof octets, c.text.c_str(), &written);
        EXPECT_EQ(written, 140);
      }
    }
  }
}

std::string Utf16Be(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

// A limit that leaves one code unit a part splits text without pairs, and
// refuses (664) text with one before anything is sent.
TEST(SmppSplit, Ucs2PartsEndOnCodeUnitsOutsideSurrogatePairs) {
  struct Case {
    const char* name;
    int maxLength;
    std::u16string text;
    std::vector<size_t> units;  // UTF-16 code units of each part; none: refused
  } cases[] = {
      {"a pair that would be cut", 140, std::u16string(66, u'Ж') + u"😀" + std::u16string(10, u'Ж'), {66, 12}},
      {"a pair that fits", 140, std::u16string(65, u'Ж') + u"😀" + std::u16string(10, u'Ж'), {67, 10}},
      {"odd limit", 141, std::u16string(200, u'Ж'), {67, 67, 66}},
      {"two units a part, pairs whole", 10, u"😀😀😀", {2, 2, 2}},
      {"one unit a part, no pair", 9, u"ЖЖЖЖЖ", {1, 1, 1, 1, 1}},
      {"one unit a part, a pair last", 9, u"ЖЖЖЖ😀", {}},
      {"one unit a part, pairs", 9, u"😀😀😀", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_SMSC(smsc, "");
    RecordingEngine e;
    PointAt(e, smsc.Port());
    e.DataCoding = 8;
    e.DecodeHexStrings = true;
    e.SplitLargeMessages = true;
    e.MaxSMSLength = c.maxLength;
    e.AddRecipient(0, "42");
    const std::string hex = Hex(Utf16Be(c.text));
    const int code = c.units.empty() ? 664 : 0;
    ByteString preview;
    ASSERT_EQ(e.SplitPreview(hex.data(), static_cast<int>(hex.size()), preview), code) << e.lastErrorText.CStr();
    ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
    e.reference = static_cast<uint8_t>(e.reference - 1);
    const char* id = nullptr;
    ASSERT_EQ(e.SendMessage(hex.data(), static_cast<int>(hex.size()), id), code) << e.lastErrorText.CStr();
    if (code != 0) {
      EXPECT_STREQ(e.lastErrorText.CStr(),
                   "Field value out of range (message length limit must leave room for a surrogate pair).");
    }
    e.Disconnect();

    std::vector<std::string> expected;
    size_t from = 0;
    for (size_t k = 0; k < c.units.size(); ++k) {
      const char h[6] = {5, 0, 3, static_cast<char>(e.reference), static_cast<char>(c.units.size()),
                         static_cast<char>(k + 1)};
      expected.push_back(Hex(std::string(h, 6) + Utf16Be(c.text.substr(from, c.units[k]))));
      from += c.units[k];
    }
    const std::vector<std::string> sent = Submitted(smsc);
    EXPECT_EQ(sent, expected);
    if (code == 0) {
      EXPECT_EQ(PreviewParts(std::string(preview.CStr()), ""), sent);
    }
  }
}

// Nothing reaches a centre (none is set up) when a character has no GSM
// 7-bit code: the escape itself is one of them.
TEST(SmppSplit, CharactersOutsideTheAlphabetAreNamed) {
  struct Case {
    std::string text;
    bool split;
    const char* error;
  } cases[] = {
      {"a\x1b(b", false, "The text holds a character that GSM 7-bit cannot encode (0x1B at offset 1)."},
      {std::string(200, 'a') + "`" + std::string(99, 'a'), true,
       "The text holds a character that GSM 7-bit cannot encode (0x60 at offset 200)."},
      {std::string(300, 'a') + "\x1b", true,
       "The text holds a character that GSM 7-bit cannot encode (0x1B at offset 300)."},
  };
  for (const Case& c : cases) {
    RecordingEngine e;
    e.UseGSM7bitEncoding = true;
    e.SplitLargeMessages = c.split;
    e.AddRecipient(0, "42");
    const char* id = nullptr;
    EXPECT_EQ(e.SendMessage(c.text.data(), static_cast<int>(c.text.size()), id), -1);
    EXPECT_STREQ(e.lastErrorText.CStr(), c.error);
    EXPECT_TRUE(e.trail.empty()) << "nothing was sent";
    ByteString preview;
    EXPECT_EQ(e.SplitPreview(c.text.data(), static_cast<int>(c.text.size()), preview), -1);
    EXPECT_STREQ(e.lastErrorText.CStr(), c.error);
  }
}

}  // namespace
}  // namespace velquor
