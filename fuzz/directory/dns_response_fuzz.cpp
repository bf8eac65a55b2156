// DNS answers from a peer: the wire form as the DNS engine reads it (its
// record walk, then every record's owner name, raw data and fields in all
// three sections), the same bytes as a JSON answer of DNS over HTTPS and as
// a TCP stream of length-prefixed answers, and the MX engine's reading of
// them as the answer to its query. Nothing may
// be read outside the answer, and a record's place must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "directory/dns/dns_resolver_engine.h"
#include "directory/dns/mx_resolver_engine.h"

namespace {

using namespace velquor;

// The engines with a query "sent" whose id and question the answer has,
// so that the answer is read.
class MxUnderTest : public MxResolverEngine {
 public:
  void Expect(int id, const ByteString& query) {
    sentId_ = id;
    RememberQuery(query);
  }
};
class DnsUnderTest : public DnsResolverEngine {
 public:
  void Expect(int id, const ByteString& query) {
    sentId_ = id;
    RememberQuery(query);
  }
};

// The input as an answer (QR set, opcode QUERY, one question) and the query
// it answers: its header and its first question.
void AnswerAndQuery(const char* bytes, int length, ByteString& answer, ByteString& query) {
  answer.Assign(bytes, length);
  query.Clear();
  if (length < dns_message::kHeaderLength) return;
  uint8_t* m = reinterpret_cast<uint8_t*>(answer.MutableData());
  m[2] = static_cast<uint8_t>((m[2] | 0x80) & 0x87);
  m[4] = 0;
  m[5] = 1;
  const int end = dns_message::SkipName(m, length, dns_message::kHeaderLength) + 4;
  query.Assign(answer.Data(), end <= length ? end : length);
}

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

  static DnsUnderTest* dns = [] {
    DnsUnderTest* engine = new DnsUnderTest();
    engine->SetLogLevel(3);  // the log lines read the answer too
    return engine;
  }();
  ByteString answer;
  ByteString query;
  AnswerAndQuery(bytes, length, answer, query);
  dns->Protocol = kDnsHttps;
  dns->DoHMethod = kDohPost;
  dns->Responded = false;
  dns->Expect(size >= 2 ? (data[0] << 8) | data[1] : 0, query);
  dns->OnResponse(answer.Data(), length);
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
  // The same bytes as a TCP stream of length-prefixed answers, in two reads.
  dns->Protocol = kDnsTcp;
  dns->Transport.Reset(dns);
  const int half = length / 2;
  dns->Transport.OnDataIn(bytes, half);
  dns->Transport.OnDataIn(bytes + half, length - half);

  static MxUnderTest* mx = [] {
    MxUnderTest* engine = new MxUnderTest();
    engine->SetDnsServer("127.0.0.1");
    return engine;
  }();
  if (size >= 2) {
    mx->Expect((data[0] << 8) | data[1], query);
    mx->FireDataIn(answer.MutableData(), length, "127.0.0.1", 53);
  }
  return 0;
}
