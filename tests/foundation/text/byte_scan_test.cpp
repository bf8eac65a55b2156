// The byte scan: every variant finds the first of its bytes at each offset of
// the 16- and 32-byte steps and the tails after them, and reads nothing past
// the end (each buffer is a heap block of exactly its length, so the
// sanitizer build sees any read beyond it).
#include <gtest/gtest.h>

#include <memory>

#include "foundation/core/cpu_features.h"
#include "foundation/text/byte_scan.h"

namespace velquor {
namespace {

TEST(ByteScan, FirstHitAtEveryOffsetInEveryVariant) {
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  // Bytes with the high bit set sit around the hits: the portable variant's
  // word arithmetic must not take them (or a borrow from them) for a match.
  const char stops[3] = {'<', '&', '\xFF'};
  for (const Variant& v : variants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    const byte_scan::Level level = byte_scan::ChooseLevel();
    for (int length = 0; length <= 80; ++length) {
      std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length)]);
      char* text = buffer.get();
      auto fill = [&] {
        for (int i = 0; i < length; ++i) text[i] = (i % 3 == 0) ? '\xFE' : static_cast<char>('a' + i % 26);
      };
      fill();
      EXPECT_EQ(byte_scan::FindAnyOf(text, text + length, '<', '&', '\xFF', level), text + length) << v.name;
      for (int at = 0; at < length; ++at) {
        for (char stop : stops) {
          fill();
          text[at] = stop;
          if (at + 1 < length) text[length - 1] = '<';  // a later stop is not the first
          EXPECT_EQ(byte_scan::FindAnyOf(text, text + length, '<', '&', '\xFF', level) - text, at)
              << v.name << " length " << length << " at " << at;
          if (length - at >= 16) {
            EXPECT_EQ(byte_scan::Mask16(text + at, '<', '&', '\xFF', level) & 1u, 1u) << v.name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velquor
