// The XML parser on one input given whole and in random chunks. The first
// bytes pick the options (the text kept as UTF-8 or with references among
// them), the encoding, whether the input is repeated past
// two slices of 256 KiB (where large chunks are read slice by slice, or in
// place) and the seed of the chunk sizes; both parses must agree on the
// result, every event and, with the input kept, the document built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xml/xml_parser.h"
#include "xml_trace_handler.h"

namespace {

using velquor::fuzz::Configure;
using velquor::fuzz::Counter;
using velquor::fuzz::kEncodingCount;
using velquor::fuzz::kEncodings;

constexpr size_t kSlice = velquor::XmlParser::kInputSlice;

struct Options {
  uint8_t flags, encoding;
  bool keepText, borrowed, utf8Text;
};

// seed 0: the input whole; else chunks of sizes drawn from it (mostly
// small, some around a slice).
int Run(velquor::XmlParser& p, Counter& c, const Options& o, const std::string& text, uint32_t seed) {
  Configure(p, o.flags);
  p.keepOriginalText = o.keepText ? 1 : 0;
  p.utf8Text = o.utf8Text ? 1 : 0;
  p.handler = &c;
  c.parser = &p;
  p.Clear();
  p.SetEncoding(kEncodings[o.encoding % kEncodingCount]);
  int rc = 0;
  if (seed == 0) {
    rc = p.AppendAndProcess(text.data(), static_cast<uint32_t>(text.size()), o.borrowed);
  } else {
    // Chunks around a slice, of a handful of bytes (few in a large input,
    // so that a run stays short) and of up to 5000 bytes.
    const bool large = text.size() > kSlice;
    uint32_t state = seed;
    for (size_t at = 0; rc == 0 && at < text.size();) {
      state = state * 1103515245u + 12345u;
      const uint32_t r = state >> 8;
      const uint32_t kind = r & 63;
      size_t n = (r >> 6) % 5000 + 1;
      if (kind == 0) {
        n = kSlice - 8 + (r >> 6) % 16;
      } else if (large ? kind == 1 : (kind & 3) == 1) {
        n = (r >> 6) % 7 + 1;
      }
      if (n > text.size() - at) n = text.size() - at;
      rc = p.AppendAndProcess(text.data() + at, static_cast<uint32_t>(n));
      at += n;
    }
  }
  if (rc == 0) rc = p.FinishParse(1);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 8192) return 0;
  const Options o{data[0], static_cast<uint8_t>(data[1] & 7), (data[1] & 8) != 0, (data[1] & 16) != 0,
                  (data[1] & 64) != 0};
  const bool repeat = (data[1] & 32) != 0;
  const uint32_t seed = (uint32_t{data[2]} << 8 | data[3]) + 1;
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  if (repeat) {
    // What follows the first markup is repeated: a declaration stays once.
    const size_t close = text.find('>');
    const std::string unit = close == std::string::npos ? text : text.substr(close + 1);
    while (!unit.empty() && text.size() < 2 * kSlice + 4096) text += unit;
  }
  velquor::XmlParser whole, chunked;
  Counter wholeEvents, chunkedEvents;
  const int rc1 = Run(whole, wholeEvents, o, text, 0);
  const int rc2 = Run(chunked, chunkedEvents, o, text, seed);
  // A declaration read in an encoding other than bytes applies from the
  // next chunk on (the decoder has already made the rest of this one):
  // only there may the chunks change what is read.
  velquor::XmlParser chosen;
  chosen.SetEncoding(kEncodings[o.encoding % kEncodingCount]);
  if (chosen.Encoding() != velquor::XmlParser::kBytes &&
      (whole.Encoding() != chosen.Encoding() || chunked.Encoding() != chosen.Encoding())) {
    return 0;
  }
  if (rc1 != rc2 || wholeEvents.trace != chunkedEvents.trace) std::abort();
  // The records hold input positions, which are those of the whole input
  // only while it is kept (compaction, which the chunks decide, moves them).
  const velquor::XmlCompactDom& a = whole.Document();
  const velquor::XmlCompactDom& b = chunked.Document();
  if (rc1 == 0 && o.keepText && (a.Size() != b.Size() || std::memcmp(a.Data(), b.Data(), a.Size()) != 0)) {
    std::abort();
  }
  return 0;
}
