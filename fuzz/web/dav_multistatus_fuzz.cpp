// The WebDAV multistatus reader fed an answer whole and split into two
// blocks at every position (and byte by byte): the outcome, the property,
// namespace and resource lists and the events must be the same every time.
// The first input byte picks listing or property mode; the rest is the
// answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/dav/webdav_client_engine.h"

namespace {

struct Recorder : velquor::WebDavEventInterface {
  void DirList(const char* uri, const char* name, const char* language, int64_t length, const char* type,
               const char* modified) override {
    trace += std::string("D") + uri + '|' + name + '|' + language + '|' + std::to_string(length) + '|' + type + '|' +
             modified + '\n';
  }
  void ResourceProperties(const char* uri, const char* text) override {
    trace += std::string("R") + uri + '|' + text + '\n';
  }
  std::string trace;
};

std::string Lists(const velquor::WebDavClientEngine& e) {
  std::string s;
  const velquor::PackedStringList* lists[] = {&e.PropertyNames,   &e.PropertyValues,        &e.PropertyStatuses,
                                              &e.PropertyAttrs,   &e.PropertyNamespaceUris, &e.NamespacePrefixes,
                                              &e.NamespaceUris,   &e.Resources};
  for (const velquor::PackedStringList* list : lists) {
    for (int i = 0; i < list->Count(); ++i) s.append(list->GetItem(i), list->GetItemLength(i)).push_back('\x01');
    s.push_back('\x02');
  }
  return s;
}

// Feeds the answer in blocks: one cut at `split` (0: whole), or byte by
// byte; the outcome, the lists and the events as one text.
std::string Run(velquor::WebDavClientEngine& e, Recorder& r, const std::string& text, size_t split, bool bytes) {
  e.SetPropertyCount(0);
  e.SetNamespaceCount(0);
  e.Resources.Clear();
  r.trace.clear();
  e.MultistatusReader.Reset();
  int rc = 0;
  if (bytes) {
    for (size_t i = 0; i < text.size() && rc == 0; ++i) rc = e.MultistatusReader.Feed(text.data() + i, 1);
  } else if (split == 0) {
    rc = e.MultistatusReader.Feed(text.data(), static_cast<int>(text.size()));
  } else {
    rc = e.MultistatusReader.Feed(text.data(), static_cast<int>(split));
    if (rc == 0) rc = e.MultistatusReader.Feed(text.data() + split, static_cast<int>(text.size() - split));
  }
  if (rc == 0) rc = e.MultistatusReader.EndInput(1);
  return std::to_string(rc) + '\n' + Lists(e) + r.trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  static velquor::WebDavClientEngine* engine = new velquor::WebDavClientEngine();
  static Recorder* recorder = new Recorder();
  engine->SetEventInterface(recorder);
  engine->ListingMode = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Run(*engine, *recorder, text, 0, false);
  for (size_t split = 1; split < text.size(); ++split) {
    if (Run(*engine, *recorder, text, split, false) != whole) std::abort();
  }
  if (Run(*engine, *recorder, text, 0, true) != whole) std::abort();
  return 0;
}
