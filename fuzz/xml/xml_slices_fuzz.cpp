// The XML parser reading a chunk of several slices without kept text: the
// input (after its two option bytes) is repeated past two slices of 256 KiB
// and parsed as one chunk, which the parser reads in place where the decoder
// would copy it unchanged, and slice by slice, which it copies. Both must
// agree on the outcome, the events, the document and the input kept.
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

int Run(velquor::XmlParser& p, Counter& c, uint8_t flags, uint8_t encoding, const std::string& text, bool whole) {
  Configure(p, flags);
  p.keepOriginalText = 0;
  p.handler = &c;
  c.parser = &p;
  p.Clear();
  p.SetEncoding(kEncodings[encoding % kEncodingCount]);
  int rc = 0;
  if (whole) {
    rc = p.AppendAndProcess(text.data(), static_cast<uint32_t>(text.size()));
  } else {
    for (size_t at = 0; at < text.size(); at += kSlice) {
      const size_t n = text.size() - at < kSlice ? text.size() - at : kSlice;
      rc = p.AppendAndProcess(text.data() + at, static_cast<uint32_t>(n));
      if (rc != 0) {
        // A chunk's rest stays in the input after an error.
        p.AppendInput(text.data() + at + n, static_cast<uint32_t>(text.size() - at - n));
        break;
      }
    }
  }
  if (rc == 0) rc = p.FinishParse(1);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  const uint8_t flags = data[0];
  const uint8_t encoding = data[1];
  std::string text;
  while (text.size() < 2 * kSlice + 100) text.append(reinterpret_cast<const char*>(data + 2), size - 2);
  velquor::XmlParser whole, sliced;
  Counter wholeEvents, slicedEvents;
  const int rc1 = Run(whole, wholeEvents, flags, encoding, text, true);
  const int rc2 = Run(sliced, slicedEvents, flags, encoding, text, false);
  if (rc1 != rc2 || wholeEvents.trace != slicedEvents.trace) std::abort();
  const velquor::XmlCompactDom& a = whole.Document();
  const velquor::XmlCompactDom& b = sliced.Document();
  if (a.Size() != b.Size() || std::memcmp(a.Data(), b.Data(), a.Size()) != 0) std::abort();
  if (whole.InputLength() != sliced.InputLength() ||
      std::memcmp(whole.Input(), sliced.Input(), whole.InputLength()) != 0) {
    std::abort();
  }
  return 0;
}
