// The byte scans: every variant finds the first of its bytes, or the end of a
// run, at each offset of the 64-, 32- and 16-byte steps and the tails after them,
// and reads nothing past the end (each buffer is a heap block of exactly its
// length, so the sanitizer build sees any read beyond it).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/core/cpu_features.h"
#include "foundation/text/byte_scan.h"

namespace velquor {
namespace {

struct Variant {
  const char* name;
  uint32_t mask;
};
const Variant kVariants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};

// Calls check(variant, level, text, length) in every variant the processor
// has, for every length up to maxLength, text a heap block of exactly length
// bytes.
template <typename Check>
void ForEachVariantAndLength(int maxLength, Check check) {
  for (const Variant& v : kVariants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    const byte_scan::Level level = byte_scan::ChooseLevel();
    for (int length = 0; length <= maxLength; ++length) {
      std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length)]);
      check(v, level, buffer.get(), length);
    }
  }
}

TEST(ByteScan, FirstHitAtEveryOffsetInEveryVariant) {
  // Bytes with the high bit set sit around the hits: the portable variant's
  // word arithmetic must not take them (or a borrow from them) for a match.
  // The control bytes stop only the search that takes them. Lengths up to
  // 140 cover the 64-byte blocks, the 32- and 16-byte steps and the tails.
  const char stops[5] = {'<', '&', '\xFF', '\x01', '\x1F'};
  ForEachVariantAndLength(140, [&](const Variant& v, byte_scan::Level level, char* text, int length) {
    auto fill = [&] {
      for (int i = 0; i < length; ++i) text[i] = (i % 3 == 0) ? '\xFE' : static_cast<char>('a' + i % 26);
    };
    fill();
    EXPECT_EQ(byte_scan::FindAnyOf(text, text + length, '<', '&', '\xFF', level), text + length) << v.name;
    EXPECT_EQ(byte_scan::FindAnyOfWithControls(text, text + length, '<', '&', '\xFF', level), text + length)
        << v.name;
    for (int at = 0; at < length; ++at) {
      for (char stop : stops) {
        const bool control = static_cast<unsigned char>(stop) < 0x20;
        fill();
        text[at] = stop;
        if (at + 1 < length) text[length - 1] = '<';  // a later stop is not the first
        const int plain = control ? (at + 1 < length ? length - 1 : length) : at;
        EXPECT_EQ(byte_scan::FindAnyOf(text, text + length, '<', '&', '\xFF', level) - text, plain)
            << v.name << " length " << length << " at " << at;
        EXPECT_EQ(byte_scan::FindAnyOfWithControls(text, text + length, '<', '&', '\xFF', level) - text, at)
            << v.name << " length " << length << " at " << at;
        if (length - at >= 16 && !control) {
          EXPECT_EQ(byte_scan::Mask16(text + at, '<', '&', '\xFF', level) & 1u, 1u) << v.name;
        }
      }
    }
  });
}

// How far a text is ASCII: each variant stops at the first byte above 0x7F
// (whichever), at every offset around the 64-, 32- and 8-byte steps, and
// runs to the end of a text that is ASCII throughout (0x7F included).
TEST(ByteScan, NonAsciiSearchStopsAtTheFirstHighByteInEveryVariant) {
  const unsigned char highs[] = {0x80, 0xBF, 0xC3, 0xFF};
  ForEachVariantAndLength(140, [&](const Variant& v, byte_scan::Level level, char* text, int length) {
    auto fill = [&] {
      for (int i = 0; i < length; ++i) text[i] = i % 5 == 0 ? '\x7F' : static_cast<char>('a' + i % 26);
    };
    fill();
    EXPECT_EQ(byte_scan::FindNonAscii(text, text + length, level), text + length) << v.name << " " << length;
    for (int at = 0; at < length; ++at) {
      for (unsigned char high : highs) {
        fill();
        text[at] = static_cast<char>(high);
        text[length - 1] = static_cast<char>(0xFF);  // a later one is not the first
        EXPECT_EQ(byte_scan::FindNonAscii(text, text + length, level) - text, at)
            << v.name << " length " << length << " at " << at << " byte " << int{high};
      }
    }
  });
}

// The run of number characters: each variant stops at the first byte outside
// the set, whatever that byte is, at the offsets around the 16- and 32-byte
// steps, and runs to the end when every byte is in the set.
TEST(ByteScan, NumberRunStopsAtTheFirstByteOutsideItsSetInEveryVariant) {
  const char members[] = "0123456789+-.eE";
  ForEachVariantAndLength(70, [&](const Variant& v, byte_scan::Level level, char* text, int length) {
    auto fill = [&] {
      for (int i = 0; i < length; ++i) text[i] = members[static_cast<size_t>(i) % (sizeof members - 1)];
    };
    fill();
    EXPECT_EQ(byte_scan::SkipNumberChars(text, text + length, level) - text, length) << v.name;
    for (int at = 0; at < length; ++at) {
      // Every byte value where a step or the tail begins or ends, one byte
      // outside the set everywhere else.
      const bool edge = at % 16 == 0 || at % 16 == 15 || at == length - 1;
      for (int b = edge ? 0 : 'x'; b <= (edge ? 255 : 'x'); ++b) {
        fill();
        text[at] = static_cast<char>(b);
        const bool member = b != 0 && std::strchr(members, b) != nullptr;
        EXPECT_EQ(byte_scan::SkipNumberChars(text, text + length, level) - text, member ? length : at)
            << v.name << " length " << length << " at " << at << " byte " << b;
      }
    }
  });
}

// The masks of 16 bytes, each against its own rule: every byte value at
// every place of the 16, among filler bytes the mask does not take, in
// every variant.
TEST(ByteScan, MasksOfSixteenTakeEveryByteByTheirRule) {
  struct MaskCase {
    const char* name;
    char filler;
    uint32_t (*mask)(const char*, byte_scan::Level);
    bool (*takes)(int b);
  };
  const MaskCase cases[] = {
      // The bytes writers escape.
      {"controls", 'a', [](const char* p, byte_scan::Level l) { return byte_scan::MaskWithControls16(p, '"', '\\', '/', l); },
       [](int b) { return b < 0x20 || b == '"' || b == '\\' || b == '/'; }},
      // The bytes that are no white space of RFC 8259, and of the XML parser
      // (which takes the form feed too).
      {"non-space", ' ', byte_scan::NonJsonSpaceMask16,
       [](int b) { return !(b == ' ' || b == '\t' || b == '\n' || b == '\r'); }},
      {"non-space with form feed", ' ', byte_scan::NonSpaceMask16,
       [](int b) { return !(b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r'); }},
  };
  for (const Variant& v : kVariants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    const byte_scan::Level level = byte_scan::ChooseLevel();
    for (const MaskCase& c : cases) {
      for (int b = 0; b < 256; ++b) {
        for (int at = 0; at < 16; ++at) {
          char block[16];
          std::memset(block, c.filler, sizeof block);
          block[at] = static_cast<char>(b);
          EXPECT_EQ(c.mask(block, level), c.takes(b) ? 1u << at : 0u)
              << v.name << " " << c.name << " byte " << b << " at " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velquor
