// DNS answers from a peer: the wire form as the DNS engine reads it (its
// record walk, then every record's owner name, raw data and fields in all
// three sections), the same bytes as a JSON answer of DNS over HTTPS, and
// the MX engine's reading of them as the answer to its query. Nothing may
// be read outside the answer, and a record's place must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "directory/dns/dns_resolver_engine.h"
#include "directory/dns/mx_resolver_engine.h"

namespace {

using namespace velquor;

// The MX engine with the id of a query "sent", so that the answer is read.
class MxUnderTest : public MxResolverEngine {
 public:
  void Expect(int id) { sentId_ = id; }
};

void ReadEverything(DnsResolverEngine& dns) {
  ByteString out;
  for (int source = 0; source < 3; ++source) {
    dns.SetRecordSource(source);
    const int count = dns.RecordCount();
    for (int i = 0; i < count; ++i) {
      dns.GetRecordDomain(i, out);
      dns.GetRecordTTL(i);
      dns.GetFieldValue(i, -1, out);
      const int fields = dns.GetRecordFieldCount(i);
      for (int f = 0; f <= fields; ++f) dns.GetFieldValue(i, f, out);
      dns.GetFieldValueByName(i, "ADDRESS", out);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65535) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);

  static DnsResolverEngine* dns = [] {
    DnsResolverEngine* engine = new DnsResolverEngine();
    engine->SetLogLevel(3);  // the log lines read the answer too
    return engine;
  }();
  dns->Protocol = kDnsHttps;  // no id to match
  dns->DoHMethod = kDohPost;
  dns->Responded = false;
  dns->OnResponse(bytes, length);
  // An answer that was read (not one too short to be one) has its records inside it.
  const dns_message::RecordTable& t = dns->Records;
  if (t.total > dns_message::kMaxRecords || t.counts[0] + t.counts[1] + t.counts[2] != t.total) abort();
  for (int i = 0; dns->Responded && i < t.total; ++i) {
    if (t.nameOffset[i] < 12 || t.rdLengthOffset[i] + 2 > length) abort();
  }
  ReadEverything(*dns);
  dns->DoHMethod = kDohJson;
  dns->OnResponse(bytes, length);
  ReadEverything(*dns);

  static MxUnderTest* mx = [] {
    MxUnderTest* engine = new MxUnderTest();
    engine->SetDnsServer("127.0.0.1");
    return engine;
  }();
  if (size >= 2) {
    mx->Expect((data[0] << 8) | data[1]);
    ByteString copy;
    copy.Assign(bytes, length);
    mx->FireDataIn(copy.MutableData(), length, "127.0.0.1", 53);
  }
  return 0;
}
