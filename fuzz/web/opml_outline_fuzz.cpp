// The OPML reader fed a document: the head's children and the body's
// outlines walked in document order, each outline's attributes sorted into
// its fields and the rest, the host asking for an attribute of its own
// inside every outline event, as a handler of the OPMLOutline event does.
// Every event's texts must be there, levels must climb one at a time, and
// the walk must end within the outline depth it allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "web/services/rss_client_engine.h"

namespace {

using namespace velquor;

class CheckedOpml final : public OpmlParser {
 public:
  int OnOpmlHeader(const char* name, const char* value) override {
    if (name == nullptr || value == nullptr) std::abort();
    return 0;
  }
  int OnOpmlOutline(int level, const char* text, const char* type, const char* title, const char* url,
                    const char* xmlUrl, const char* htmlUrl, const char* created, const char* description,
                    const char* otherAttrs) override {
    for (const char* value : {text, type, title, url, xmlUrl, htmlUrl, created, description, otherAttrs}) {
      if (value == nullptr) std::abort();
      (void)std::strlen(value);
    }
    if (level < 0 || level > lastLevel + 1 || level >= kOpmlMaxOutlineDepth) std::abort();
    lastLevel = level;
    (void)std::strlen(Attribute("category"));
    return 0;
  }
  int lastLevel = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  struct Errors : ErrorHolder {
  } errors;
  CheckedOpml opml;
  opml.errorTarget = &errors;
  int rc = RssClient::PrepareReader(opml.reader);
  if (rc == 0) rc = opml.reader.InputBytes(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (rc == 0) rc = opml.reader.Finish(1);
  if (rc == 0) opml.ProcessDocument();
  return 0;
}
