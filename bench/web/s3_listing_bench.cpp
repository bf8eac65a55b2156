// An object listing of 1000 entries (the ListBucketResult body of an S3
// server) parsed and read into object records: ours through the S3 engine's
// listing reader (LoadXmlResponse, then ParseListEntries, which fills the
// engine's object list and raises the entry events), the peer through
// libxml2 (xmlReadMemory, then a walk of the tree). Both fill the same
// records, checked equal before timing. Prints the ratio ours/peer of
// throughput, and how our time grows from 1000 to 10000 entries (linear
// reading: about 10x).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "foundation/containers/lazy_pointer_array.h"
#include "web/s3/s3_client_engine.h"

namespace {

constexpr int kEntries = 1000;

std::string BodyOf(int entries) {
  {
    std::string d =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
        "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>alpha</Name><Prefix></Prefix><KeyCount>1000"
        "</KeyCount><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>";
    char entry[512];
    for (int i = 0; i < entries; ++i) {
      std::snprintf(entry, sizeof entry,
                    "<Contents><Key>logs/2026/12/%05d &amp; part.log</Key><LastModified>2026-12-%02dT10:%02d:00.000Z"
                    "</LastModified><ETag>&quot;%032x&quot;</ETag><Size>%d</Size><Owner><ID>75aa57f09aa0c8caeab4f8"
                    "c24e99d10f8e7faeebf76c078efc7c6caea54ba06a</ID><DisplayName>tester</DisplayName></Owner>"
                    "<StorageClass>STANDARD</StorageClass></Contents>",
                    i, 1 + i % 28, i % 60, static_cast<unsigned>(i * 2654435761u), i * 37);
      d += entry;
    }
    d += "</ListBucketResult>";
    return d;
  }
}

const std::string& Body() {
  static const std::string body = BodyOf(kEntries);
  return body;
}

using Records = velquor::LazyPointerArray<velquor::S3ObjectRecord>;

void Fill(velquor::S3ObjectRecord& r, const char* name, const char* text) {
  if (std::strcmp(name, "Key") == 0) {
    r.Name.Assign(text);
  } else if (std::strcmp(name, "LastModified") == 0) {
    r.LastModified.Assign(text);
  } else if (std::strcmp(name, "ETag") == 0) {
    r.ETag.Assign(text);
  } else if (std::strcmp(name, "Size") == 0) {
    r.Size = std::strtoll(text, nullptr, 10);
  } else if (std::strcmp(name, "StorageClass") == 0) {
    r.SetStorageClass(text);
  } else if (std::strcmp(name, "ID") == 0) {
    r.OwnerId.Assign(text);
  } else if (std::strcmp(name, "DisplayName") == 0) {
    r.OwnerDisplayName.Assign(text);
  }
}

int Ours(velquor::S3ClientEngine& engine, const velquor::ByteString& body, Records& records) {
  engine.Objects.Clear();
  if (engine.LoadXmlResponse(body) != 0) return 1;
  if (engine.ParseListEntries("/ListBucketResult", true) != 0) return 1;
  records.Swap(engine.Objects);
  return 0;
}

void PeerWalk(xmlNodePtr entry, velquor::S3ObjectRecord& r) {
  for (xmlNodePtr field = entry->children; field != nullptr; field = field->next) {
    if (field->type != XML_ELEMENT_NODE) continue;
    const char* name = reinterpret_cast<const char*>(field->name);
    if (std::strcmp(name, "Owner") == 0) {
      PeerWalk(field, r);
      continue;
    }
    xmlChar* text = xmlNodeGetContent(field);
    Fill(r, name, reinterpret_cast<const char*>(text));
    xmlFree(text);
  }
}

int Peer(const std::string& body, Records& records) {
  records.Clear();
  xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return 1;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  for (xmlNodePtr entry = root->children; entry != nullptr; entry = entry->next) {
    if (entry->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(entry->name), "Contents") != 0) {
      continue;
    }
    velquor::S3ObjectRecord* r = records.AppendNew();
    if (r == nullptr) break;
    PeerWalk(entry, *r);
  }
  xmlFreeDoc(doc);
  return 0;
}

bool Same(Records& a, Records& b) {
  if (a.Count() != b.Count() || a.Count() != kEntries) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const velquor::S3ObjectRecord& x = *a.At(i);
    const velquor::S3ObjectRecord& y = *b.At(i);
    if (x.Name.Equals(y.Name) == 0 || x.ETag.Equals(y.ETag) == 0 || x.LastModified.Equals(y.LastModified) == 0 ||
        x.Size != y.Size || x.OwnerId.Equals(y.OwnerId) == 0 || x.OwnerDisplayName.Equals(y.OwnerDisplayName) == 0 ||
        x.StorageClass.Equals(y.StorageClass) == 0) {
      return false;
    }
  }
  return true;
}

void Ours_Listing(benchmark::State& state) {
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  velquor::ByteString body;
  body.Assign(Body().data(), static_cast<int>(Body().size()));
  Records ours;
  Records peer;
  if (Ours(engine, body, ours) != 0 || Peer(Body(), peer) != 0 || !Same(ours, peer)) {
    state.SkipWithError("the records differ from the peer's");
    return;
  }
  for (auto _ : state) {
    Ours(engine, body, ours);
    benchmark::DoNotOptimize(ours.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Body().size()));
}
BENCHMARK(Ours_Listing)->Unit(benchmark::kMillisecond);

void Peer_Listing(benchmark::State& state) {
  Records records;
  for (auto _ : state) {
    Peer(Body(), records);
    benchmark::DoNotOptimize(records.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Body().size()));
}
BENCHMARK(Peer_Listing)->Unit(benchmark::kMillisecond);

// Our reading of 1000 and of 10000 entries, in entries per second.
void Scaling_Listing(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string text = BodyOf(entries);
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  velquor::ByteString body;
  body.Assign(text.data(), static_cast<int>(text.size()));
  Records records;
  for (auto _ : state) {
    if (Ours(engine, body, records) != 0 || records.Count() != entries) {
      state.SkipWithError("the listing was not read");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entries);
}
BENCHMARK(Scaling_Listing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(8, x, ratio, "libxml2 tree walk, same records");
    });
    const auto small = reporter.Rate("Scaling_Listing/1000");
    const auto large = reporter.Rate("Scaling_Listing/10000");
    if (small && large && *large > 0) {
      // Time for 10x the entries over time for the entries: 10 * rate ratio.
      std::printf("scaling 1000 -> 10000 entries: time x%.2f (linear: 10, limit 12)\n", 10.0 * *small / *large);
    }
  });
}
