// libFuzzer target of the OData entry model. The first byte chooses the form:
// Atom (the rest is an entry document) or JSON (the rest is an entry object).
// Every derived view is built, values are read and changed by paths taken from
// the input, and the request documents are written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/odata/odata_entry.h"

using velquor::ByteString;
using velquor::JsonParser;
using velquor::ODataEntry;
using velquor::XmlDomReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  const uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  ODataEntry entry;
  if ((control & 1) == 0) {
    if (entry.SetEntryXml(text.c_str()) != 0) return 0;
  } else {
    JsonParser parser;
    parser.BuildDOM = 1;
    parser.CacheContent = 1;
    // The response reader's options, for the entry that borrows from the tree.
    const bool fromTree = (control & 0x40) != 0;
    if (fromTree) parser.StringProcessingOptions = 3;
    if (parser.ParseChunk(text.c_str()) != 0 || parser.SetXPath("/json") != 0) return 0;
    const int level = (control >> 1) & 3, position = 1 + ((control >> 3) & 7);
    if (fromTree) {
      if (entry.LoadFromTree(parser, level, position, "http://h/$metadata#S/x", "S") != 0) return 0;
      // Read from the tree, then the tree goes: the list must keep its texts.
      if ((control & 0x80) != 0) {
        (void)entry.GetPropertyCount();
        ByteString id, etag;
        (void)entry.AppendETag(etag);
        (void)entry.AppendId(id);
        (void)entry.GetValue("/json/ID");
      }
      entry.DetachFromTree();
      parser.ResetParser();
    } else if (entry.Load(parser, level, position, "http://h/$metadata#S/x", "S") != 0) {
      return 0;
    }
  }
  const int count = entry.GetPropertyCount();
  for (int i = 0; i < count; ++i) {
    velquor::ODataEntryProperty* p = entry.PropertyAt(i);
    if (p == nullptr) continue;
    p->GetFullXPath("/feed/entry[1]");
    (void)p->GetValueKind();
  }
  entry.GetLinkCount();
  entry.GetETag();
  entry.GetId();
  entry.GetCategory();
  entry.GetAuthor(control % 3);
  ODataEntry* copy = entry.Clone();
  delete copy;
  // A path from the input: the first property's name, or a fixed one.
  std::string path = count > 0 && entry.PropertyAt(0) != nullptr ? entry.PropertyAt(0)->XPath.Data() : "title";
  entry.SetValue(path.c_str(), "v&<\"");
  entry.GetValue(path.c_str());
  ByteString out;
  entry.WriteJsonBody(out);
  if (entry.IsJson == 0) {
    XmlDomReader none;
    entry.WriteAtomEntry(out, none, control & 1, (control >> 1) & 3);
  }
  return 0;
}
