// The XML parser on arbitrary bytes. The first byte picks options and the
// encoding; the input is fed whole to one parser and in two chunks, split at
// a point taken from the second byte, to another, and both must agree on the
// result and the document they build. A third parser takes the same chunks
// without a handler (so it copies no texts out for events): its result and
// document must be the second one's. Path navigation and edits then run over
// whatever document was built.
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

// c null: no handler.
int Run(velquor::XmlParser& p, Counter* c, uint8_t flags, uint8_t encoding, bool compact, const uint8_t* data,
        size_t size, size_t split) {
  Configure(p, flags);
  p.keepOriginalText = compact ? 0 : 1;
  p.handler = c;
  if (c != nullptr) c->parser = &p;
  p.Clear();
  p.SetEncoding(kEncodings[encoding % kEncodingCount]);
  int rc = p.AppendAndProcess(data, static_cast<uint32_t>(split));
  if (rc == 0) rc = p.AppendAndProcess(data + split, static_cast<uint32_t>(size - split));
  if (rc == 0) rc = p.FinishParse(1);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const uint8_t encoding = data[1];
  data += 2;
  size -= 2;
  const size_t split = size == 0 ? 0 : data[0] % (size + 1);

  velquor::XmlParser whole, parts;
  Counter wholeEvents, partEvents;
  const int rc1 = Run(whole, &wholeEvents, flags, encoding, false, data, size, size);
  const int rc2 = Run(parts, &partEvents, flags, encoding, (flags & 128) != 0, data, size, split);
  {
    velquor::XmlParser plain;
    const int rc3 = Run(plain, nullptr, flags, encoding, (flags & 128) != 0, data, size, split);
    if (rc3 != rc2) std::abort();
    if (rc3 == 0 && (plain.Document().Size() != parts.Document().Size() ||
                     std::memcmp(plain.Document().Data(), parts.Document().Data(), parts.Document().Size()) != 0)) {
      std::abort();
    }
  }
  // A declaration read in an encoding other than bytes applies to later
  // chunks only (the decoder has already made the rest of its chunk), so
  // chunking may change the decoding of what follows it there; compare
  // unless such a declaration could have switched the encoding.
  velquor::XmlParser chosen;
  chosen.SetEncoding(kEncodings[encoding % kEncodingCount]);
  if (chosen.Encoding() == velquor::XmlParser::kBytes ||
      (std::strcmp(whole.EncodingName(), chosen.EncodingName()) == 0 &&
       std::strcmp(parts.EncodingName(), chosen.EncodingName()) == 0)) {
    if (rc1 != rc2) std::abort();
    if (rc1 == 0 && wholeEvents.trace != partEvents.trace) std::abort();
    if (rc1 == 0 && (flags & 2) && (flags & 128) == 0 &&
        (whole.Document().Size() != parts.Document().Size() ||
         std::memcmp(whole.Document().Data(), parts.Document().Data(), whole.Document().Size()) != 0)) {
      std::abort();
    }
  }

  velquor::XmlParser& p = whole;
  velquor::XmlCompactDom& d = p.Document();
  if (d.Validate() != 0) std::abort();  // whatever the parser built is a sound document
  static const char* const kPaths[] = {"/", "/[1]", "/[lastUnclosed()]", "*0", "[1]", "[last()]", "..", "next()",
                                       "prev()", "last()", "--", "a", "a[2]", "a[@b]", "a[@b='c']", "*40"};
  for (const char* path : kPaths) {
    p.SetXPath(path, 1);
    p.TryMoveToXPath(path);
    (void)d.GetQualifiedName();
    (void)d.GetExpandedName();
    (void)d.GetText();
    for (uint32_t i = 0; i < 4; ++i) {
      (void)d.GetAttributeName(d.Current(), i);
      (void)d.GetAttributeValue(i);
      (void)p.GetNamespacePrefix(i);
      (void)d.GetChildText(i);
    }
  }
  if (d.Root() != 0) {
    p.SetXPath("/", 1);
    d.MoveToChild(1, true);
    d.SetText("replaced");
    if (d.Validate() != 0) std::abort();
    d.MoveToParent();
    d.SetText("");
    d.RemoveNode(0);
    if (d.Validate() != 0) std::abort();
  }
  return 0;
}
