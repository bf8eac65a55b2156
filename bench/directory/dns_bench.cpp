// Reading DNS answers: the DNS engine against ldns and c-ares on the same
// answers in the same run. Each side turns the wire form into the records'
// owner names and field values as text: the engine reads the answer and
// then every record's owner name and fields; ldns parses the packet
// (ldns_wire2pkt) and writes each answer record's owner and data fields as
// text; c-ares runs its parser for the answer's type (A, MX, SRV, TXT),
// which hands out names as text, and writes the addresses of an A answer.
#include <arpa/inet.h>
#include <netdb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "directory/dns/dns_resolver_engine.h"

// Last: the C headers of the peers define names of their own.
#include <ares.h>
#include <ldns/ldns.h>

namespace {

using velquor::ByteString;
using velquor::DnsResolverEngine;

// A builder of answers with name compression: every owner name is a pointer
// to the question, every name in the data a label and a pointer to it too.
struct Answer {
  std::vector<uint8_t> bytes;
  int type = 0;
  int count = 0;

  void U16(int v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    U16(static_cast<int>(v >> 16));
    U16(static_cast<int>(v & 0xFFFF));
  }
  void Label(const std::string& label) {
    bytes.push_back(static_cast<uint8_t>(label.size()));
    bytes.insert(bytes.end(), label.begin(), label.end());
  }
  Answer(int qtype, const std::string& domain) : type(qtype) {
    U16(0x4242);
    U16(0x8180);
    U16(1);
    U16(0);  // answers, patched
    U16(0);
    U16(0);
    size_t from = 0;
    for (size_t dot; (dot = domain.find('.', from)) != std::string::npos; from = dot + 1) {
      Label(domain.substr(from, dot - from));
    }
    Label(domain.substr(from));
    bytes.push_back(0);
    U16(qtype);
    U16(1);
  }
  // One record; data() writes the RDATA.
  template <class Write>
  void Record(uint32_t ttl, Write data) {
    U16(0xC00C);
    U16(type);
    U16(1);
    U32(ttl);
    const size_t at = bytes.size();
    U16(0);
    data();
    const size_t n = bytes.size() - at - 2;
    bytes[at] = static_cast<uint8_t>(n >> 8);
    bytes[at + 1] = static_cast<uint8_t>(n);
    ++count;
    bytes[6] = static_cast<uint8_t>(count >> 8);
    bytes[7] = static_cast<uint8_t>(count);
  }
  void Host(const std::string& label) {
    Label(label);
    U16(0xC00C);
  }
};

std::vector<Answer> MakeAnswers() {
  std::vector<Answer> answers;
  Answer a(1, "www.example.test");
  for (int i = 0; i < 8; ++i) a.Record(300 + i, [&] { a.U32(0xC0000200u + i); });
  answers.push_back(a);
  Answer mx(15, "example.test");
  for (int i = 0; i < 5; ++i) mx.Record(3600, [&] { mx.U16(10 * i); mx.Host("mx" + std::to_string(i)); });
  answers.push_back(mx);
  Answer srv(33, "_sip._tcp.example.test");
  for (int i = 0; i < 4; ++i) {
    srv.Record(600, [&] { srv.U16(i); srv.U16(60); srv.U16(5060); srv.Host("sip" + std::to_string(i)); });
  }
  answers.push_back(srv);
  Answer txt(16, "txt.example.test");
  for (int i = 0; i < 4; ++i) {
    txt.Record(60, [&] { txt.Label("v=spf1 include:_spf.example.test ~all " + std::to_string(i)); });
  }
  answers.push_back(txt);
  return answers;
}

const std::vector<Answer>& Answers() {
  static const std::vector<Answer> answers = MakeAnswers();
  return answers;
}

void Ours_Parse(benchmark::State& state) {
  DnsResolverEngine engine;
  engine.Protocol = velquor::kDnsHttps;  // the answer is taken without a query's id
  ByteString text;
  size_t chars = 0;
  for (auto _ : state) {
    for (const Answer& a : Answers()) {
      engine.OnResponse(reinterpret_cast<const char*>(a.bytes.data()), static_cast<int>(a.bytes.size()));
      const int n = engine.RecordCount();
      for (int i = 0; i < n; ++i) {
        chars += std::strlen(engine.GetRecordDomain(i, text));
        const int fields = engine.GetRecordFieldCount(i);
        for (int f = 0; f < fields; ++f) {
          engine.GetFieldValue(i, f, text);
          chars += static_cast<size_t>(text.Length());
        }
      }
    }
  }
  benchmark::DoNotOptimize(chars);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Answers().size()));
}

void Peer_ParseLdns(benchmark::State& state) {
  size_t chars = 0;
  for (auto _ : state) {
    for (const Answer& a : Answers()) {
      ldns_pkt* packet = nullptr;
      if (ldns_wire2pkt(&packet, a.bytes.data(), a.bytes.size()) != LDNS_STATUS_OK) std::abort();
      const ldns_rr_list* list = ldns_pkt_answer(packet);
      for (size_t i = 0; i < ldns_rr_list_rr_count(list); ++i) {
        const ldns_rr* rr = ldns_rr_list_rr(list, i);
        char* owner = ldns_rdf2str(ldns_rr_owner(rr));
        chars += std::strlen(owner);
        std::free(owner);
        for (size_t f = 0; f < ldns_rr_rd_count(rr); ++f) {
          char* value = ldns_rdf2str(ldns_rr_rdf(rr, f));
          chars += std::strlen(value);
          std::free(value);
        }
      }
      ldns_pkt_free(packet);
    }
  }
  benchmark::DoNotOptimize(chars);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Answers().size()));
}

void Peer_ParseCares(benchmark::State& state) {
  size_t chars = 0;
  char address[INET_ADDRSTRLEN];
  for (auto _ : state) {
    for (const Answer& a : Answers()) {
      const unsigned char* m = a.bytes.data();
      const int n = static_cast<int>(a.bytes.size());
      if (a.type == 1) {
        hostent* host = nullptr;
        ares_addrttl ttls[8];
        int count = 8;
        if (ares_parse_a_reply(m, n, &host, ttls, &count) != ARES_SUCCESS) std::abort();
        chars += std::strlen(host->h_name);
        for (int i = 0; i < count; ++i) {
          inet_ntop(AF_INET, &ttls[i].ipaddr, address, sizeof address);
          chars += std::strlen(address);
        }
        ares_free_hostent(host);
      } else if (a.type == 15) {
        ares_mx_reply* mx = nullptr;
        if (ares_parse_mx_reply(m, n, &mx) != ARES_SUCCESS) std::abort();
        for (ares_mx_reply* r = mx; r != nullptr; r = r->next) chars += std::strlen(r->host) + r->priority;
        ares_free_data(mx);
      } else if (a.type == 33) {
        ares_srv_reply* srv = nullptr;
        if (ares_parse_srv_reply(m, n, &srv) != ARES_SUCCESS) std::abort();
        for (ares_srv_reply* r = srv; r != nullptr; r = r->next) chars += std::strlen(r->host) + r->port;
        ares_free_data(srv);
      } else {
        ares_txt_reply* txt = nullptr;
        if (ares_parse_txt_reply(m, n, &txt) != ARES_SUCCESS) std::abort();
        for (ares_txt_reply* r = txt; r != nullptr; r = r->next) chars += r->length;
        ares_free_data(txt);
      }
    }
  }
  benchmark::DoNotOptimize(chars);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Answers().size()));
}

}  // namespace

BENCHMARK(Ours_Parse);
BENCHMARK(Peer_ParseLdns);
BENCHMARK(Peer_ParseCares);

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    const auto ours = r.Rate("Ours_Parse");
    for (const auto& [name, peer] : {std::pair{"Peer_ParseLdns", "ldns"}, {"Peer_ParseCares", "c-ares"}}) {
      const auto rate = r.Rate(name);
      if (ours && rate && *rate > 0) velquor::bench::PrintRatio(8, "parse", *ours / *rate, peer);
    }
  });
}
