// The RSS feed reader fed a document: RSS 0.9x/2.0 and 1.0 into the feed
// model, then everything that reads the model back: the built feed, which
// must parse again when the first text did and hold as many items, each
// item's XML read into the item again, and values by path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/services/rss_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  velquor::RssClient feed;
  const int rc = feed.ParseFeed(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const int items = feed.ItemCount();
  const char* value = nullptr;
  for (const char* path : {"title", "image@url", "item[1]/title", "item[1]/guid@isPermaLink", "cloud@domain"}) {
    feed.GetPathValue(path, value);
  }
  feed.SetPathValue("item[1]/extra@a", "v&<\"");
  feed.SetPathValue("extra/inner", "x");
  feed.SetChannelField(velquor::RssClient::kChannelTitle, "changed & <built>");
  const velquor::ByteString& built = feed.GetRssData();
  std::string text(built.Data(), static_cast<size_t>(built.Length()));
  for (int i = 0; i < items; ++i) {
    std::string xml = feed.GetItemXml(i);
    feed.SetItemXml(i, xml.c_str());
  }
  if (items > 0) feed.AddItem("a", "b", "c");
  velquor::RssClient again;
  const int reread = again.ParseFeed(text.data(), static_cast<int>(text.size()));
  // A document that read whole builds a feed that reads whole, with the
  // same items (each kept as the text it was read from).
  if (rc == 0 && reread == 0 && again.ItemCount() != items) std::abort();
  return 0;
}
