// Loading arbitrary bytes as a DOM file: a file is either refused or loads a
// document on which every navigation, read and edit stays inside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velquor::XmlParser parser;
  velquor::XmlCompactDom& d = parser.Document();
  // Also try the bytes behind a valid header, so the fuzzer need not find it.
  for (int pass = 0; pass < 2; ++pass) {
    int rc;
    if (pass == 0) {
      rc = d.LoadFromBytes(data, static_cast<uint32_t>(size));
    } else {
      uint8_t* copy = static_cast<uint8_t*>(std::malloc(size + 6));
      if (copy == nullptr) return 0;
      copy[0] = 7;
      copy[1] = 1;
      copy[2] = size > 0 ? data[0] : 0;
      copy[3] = copy[4] = copy[5] = 0;
      for (size_t i = 0; i < size; ++i) copy[6 + i] = data[i];
      rc = d.LoadFromBytes(copy, static_cast<uint32_t>(size + 6));
      std::free(copy);
    }
    if (rc != 0) {
      if (d.Size() != 16) std::abort();  // a refused file leaves the empty document
      continue;
    }
    static const char* const kPaths[] = {"/", "/[1]", "/[lastUnclosed()]", "*0", "[1]", "[2]", "[last()]", "..",
                                         "next()", "prev()", "last()", "--", "a", "a[2]", "a[@b]", "*16"};
    for (const char* path : kPaths) {
      parser.SetXPath(path, 1);
      (void)d.GetQualifiedName();
      (void)d.GetExpandedName();
      (void)d.GetText();
      (void)d.GetParentName();
      (void)d.CountTopLevelElements();
      for (uint32_t i = 0; i < 3; ++i) {
        (void)d.GetAttributeName(d.Current(), i);
        (void)d.GetAttributeValue(i);
        (void)d.GetAttributeNamespaceUri(d.Current(), i);
        (void)parser.GetNamespaceUri(i);
        (void)d.GetChildQualifiedName(i);
      }
      d.MoveToChildByName("a", 1, "b", nullptr);
      d.MoveToNextSibling(false);
    }
    parser.SetXPath("/", 1);
    d.MoveToChild(1, true);
    d.SetText("x");
    d.SetText("longer text");
    d.MoveToParent();
    d.RemoveNode(0);
  }
  return 0;
}
