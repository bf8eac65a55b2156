// The UTF-8 scan: in every variant, the end of the well-formed prefix of a
// text is where Utf8StreamCheck (the byte-at-a-time check) last stood at a
// whole sequence, for each fault and each cut sequence at every offset of the
// 64-byte blocks of the vector check, after ASCII and after non-ASCII text;
// and nothing past the end is read (each text is a heap block of exactly its
// length, so the sanitizer build sees any read beyond it).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/cpu_features.h"
#include "foundation/text/utf8_code_point.h"
#include "foundation/text/utf8_scan.h"

namespace velquor {
namespace {

// The longest prefix made of whole well-formed sequences, a byte at a time.
size_t WellFormedPrefix(const std::string& text) {
  Utf8StreamCheck check;
  size_t end = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!check.Feed(text.data() + i, 1)) break;
    if (check.AtBoundary()) end = i + 1;
  }
  return end;
}

TEST(Utf8Scan, WellFormedEndInEveryVariant) {
  const std::vector<std::string> pieces = {
      // well-formed: the end is past them
      "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
      // faults
      "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC2\xC2\x80", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
      "\xED\xBF\xBF", "\xE1\x80", "\xE1\x80\xC0", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xF1\x80\x80", "\xC2\x80\x80", "\xE1\x80\x80\x80"};
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  for (const Variant& v : variants) {
    if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
    ScopedCpuFeatures features(v.mask);
    const byte_scan::Level level = byte_scan::ChooseLevel();
    for (const std::string& before : {std::string("a"), std::string("\xD0\x96\xE4\xB8\xAD")}) {
      for (const std::string& piece : pieces) {
        for (size_t offset = 0; offset <= 140; ++offset) {
          // The text before the piece, then the piece, then ASCII (or, for
          // the piece cut by the end, nothing).
          for (const bool atEnd : {false, true}) {
            std::string text;
            while (text.size() + before.size() <= offset) text += before;
            text.append(offset - text.size(), 'x');
            text += piece;
            if (!atEnd) text.append(70, 'y');
            std::unique_ptr<char[]> buffer(new char[text.size()]);
            std::memcpy(buffer.get(), text.data(), text.size());
            const char* got = byte_scan::WellFormedUtf8End(buffer.get(), buffer.get() + text.size(), level);
            ASSERT_EQ(static_cast<size_t>(got - buffer.get()), WellFormedPrefix(text))
                << v.name << " " << ::testing::PrintToString(piece) << " at " << offset << (atEnd ? " at the end" : "");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velquor
