// libFuzzer target of what an OData service answers, read as the engine
// reads a response body. The first byte chooses the form: an XML document
// (a feed, a single entry, a service document, an error document or a
// metadata document, by its root element) or a JSON answer (version 4 full
// or minimal metadata, or verbose JSON of versions 2 and 3, by the content
// type), read with or without a host that takes the Entry events. Every
// entry is then selected and its views built, its values read by the paths
// EntryPropertiesXPath gives and one changed, the next link taken, and the
// schema members the metadata gave are selected by index and by name; the
// entries are read again after answers that fail, which they outlive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/odata/odata_client_engine.h"

using velquor::ByteString;
using velquor::ODataClientEngine;
using velquor::ODataEntry;
using velquor::ODataEventInterface;

namespace {

// Reads what the events pass, as a host would.
class EntryReader : public ODataEventInterface {
 public:
  void Entry(const char* id, const char* title, const char* summary, const char* etag) override {
    for (const char* text : {id, title, summary, etag}) bytes += std::string(text).size();
  }
  size_t bytes = 0;
};

// Selects each entry and reads its views and values.
void ReadEntries(ODataClientEngine& engine, uint8_t control) {
  const int entries = engine.Entries.Count();
  for (int e = 0; e < entries && e < 64; ++e) {
    if (engine.SetEntryIndex(e) != 0) continue;
    const int properties = engine.EntryPropertyCount();
    for (int i = 0; i < properties && i < 64; ++i) {
      const char* path = engine.GetEntryPropertyXPath(i);
      if (path == nullptr) continue;
      const std::string copy(path);
      const char* value = "";
      engine.GetEntryProperty(copy.c_str(), value);
      if (i == 0 && (control & 0x20) != 0) engine.SetEntryProperty(copy.c_str(), "v&<\"]");
    }
    engine.EntryLinkCount();
    ODataEntry* entry = engine.CurrentEntry();
    if (entry == nullptr) continue;
    entry->GetETag();
    entry->GetResourcePath();
    entry->GetId();
    entry->GetAuthor(control % 3);
    const char* xml = engine.EntryXml();
    (void)xml;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  const uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  ODataClientEngine engine;
  EntryReader reader;
  engine.Reset();
  if ((control & 0x40) != 0) engine.SetEventInterface(&reader);
  engine.ServiceRootURI.Assign("http://h/svc");
  engine.SetODataVersion(control & 3);
  static const char* const kJsonTypes[] = {"application/json;odata.metadata=full",
                                           "application/json;odata.metadata=minimal",
                                           "application/json;odata=verbose", "application/json"};
  if ((control & 4) == 0) {
    engine.ParseXmlResponse(text.c_str());
  } else {
    engine.ParseJsonResponse(text.c_str(), kJsonTypes[(control >> 3) & 3]);
  }
  ReadEntries(engine, control);
  if ((control & 0x80) != 0) {
    // Answers that replace nothing: the entries keep what they read from
    // the document or tree they were read from.
    engine.ParseXmlResponse("<feed><broken");
    engine.ParseJsonResponse("{\"error\":{\"code\":\"1\"}}", "application/json");
    ReadEntries(engine, control);
  }
  // The next page's link, as the next query would take it.
  ByteString url;
  if (!engine.NextLink.IsEmpty()) engine.ResolveAgainstServiceRoot(engine.NextLink.Data(), url);
  // The schema members, by index and by the names the document gave.
  for (int i = 0; i < engine.EntitySets.Count() && i < 16; ++i) {
    if (engine.SelectSchemaEntity(i) != 0) continue;
    if (const auto* set = engine.CurrentEntitySet(); set != nullptr) {
      const std::string name(set->Name.CStr());
      engine.SetSchemaEntity(name.c_str());
    }
    if (const auto* type = engine.CurrentEntityType(); type != nullptr) {
      for (int p = 0; p < type->Properties.Count() && p < 16; ++p) engine.SelectSchemaProperty(p);
      for (int n = 0; n < type->NavigationProperties.Count() && n < 16; ++n) engine.SetSchemaAssociationIndex(n);
    }
  }
  return 0;
}
