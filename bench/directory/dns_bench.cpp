// Reading DNS answers: the DNS engine against ldns and c-ares on the same
// answers in the same run. Each side turns the wire form into the records'
// owner names and field values as text: the engine reads the answer and
// then every record's owner name and fields; ldns parses the packet
// (ldns_wire2pkt) and writes each answer record's owner and data fields as
// text; c-ares runs its parser for the answer's type (A, MX, SRV, TXT),
// which hands out names as text, and writes the addresses of an A answer.
// And 10,000 queries to one unbound that the benchmark starts on loopback,
// through the DNS component's C interface (a fresh object, its default
// settings) and by ldns's resolver, rounds of each side in turn.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/loopback_ports.h"
#include "bench_ratio.h"
#include "directory/dns/dns_resolver_engine.h"
#include "velquor/directory/dns.h"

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

// The engine with a query "sent" that the answer answers: its id and
// question, as a query leaves them.
class AnsweredEngine : public DnsResolverEngine {
 public:
  void Expect(const Answer& a) {
    ByteString query;
    query.Assign(a.bytes.data(), 12 + static_cast<int>(QuestionLength(a)));
    sentId_ = 0x4242;
    RememberQuery(query);
  }
  static size_t QuestionLength(const Answer& a) {
    size_t at = 12;
    while (a.bytes[at] != 0) at += 1 + a.bytes[at];
    return at + 5 - 12;
  }
};

void Ours_Parse(benchmark::State& state) {
  AnsweredEngine engine;
  engine.Protocol = velquor::kDnsHttps;
  ByteString text;
  size_t chars = 0;
  for (auto _ : state) {
    for (const Answer& a : Answers()) {
      engine.Expect(a);
      engine.OnResponse(reinterpret_cast<const char*>(a.bytes.data()), static_cast<int>(a.bytes.size()));
      if (engine.RecordCount() != a.count) std::abort();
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

// unbound on a loopback UDP port with one local A record, for the life of
// the run; 0 when it cannot start.
constexpr char kQueryName[] = "www.bench.test";
int UnboundPort() {
  static int port = [] {
    if (access("/usr/sbin/unbound", X_OK) != 0) return 0;
    char dir[] = "/tmp/velquor_dns_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) return 0;
    const int p = velquor::loopback::FreePort();
    const std::string conf = std::string(dir) + "/unbound.conf";
    std::ofstream(conf) << "server:\n  interface: 127.0.0.1@" << p << "\n  username: \"\"\n  chroot: \"\"\n"
                        << "  directory: \"" << dir << "\"\n  pidfile: \"" << dir << "/unbound.pid\"\n"
                        << "  use-syslog: no\n  logfile: \"\"\n  do-ip6: no\n  num-threads: 1\n"
                        << "  access-control: 127.0.0.0/8 allow\n  auto-trust-anchor-file: \"\"\n"
                        << "  module-config: \"iterator\"\n  local-zone: \"bench.test.\" static\n"
                        << "  local-data: \"" << kQueryName << ". 300 IN A 192.0.2.1\"\n"
                        << "remote-control:\n  control-enable: no\n";
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execl("/usr/sbin/unbound", "unbound", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0 || !velquor::loopback::WaitUntilAccepts(p, 10000)) return 0;
    // Stopped with the benchmark.
    static const pid_t server = pid;
    std::atexit([] {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    });
    return p;
  }();
  return port;
}

constexpr int kQueries = 10000;
constexpr int kQueryRounds = 5;

// kQueries A queries for one name to the same unbound, each side.
void Queries10k(benchmark::State& state) {
  const int port = UnboundPort();
  if (port == 0) return state.SkipWithError("unbound did not start");
  void* dns = Velquor_DNS_Create(nullptr, nullptr, 0);
  Velquor_DNS_Set(dns, VELQUOR_DNS_PROP_DNSSERVER, 0, "127.0.0.1", 0);
  Velquor_DNS_Set(dns, VELQUOR_DNS_PROP_DNSPORT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(port)), 0);
  void* argv[1] = {const_cast<char*>(kQueryName)};
  int lens[1] = {static_cast<int>(std::strlen(kQueryName))};
  ldns_resolver* resolver = ldns_resolver_new();
  ldns_rdf* server = ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, "127.0.0.1");
  ldns_resolver_push_nameserver(resolver, server);
  ldns_rdf_deep_free(server);
  ldns_resolver_set_port(resolver, static_cast<uint16_t>(port));
  ldns_resolver_set_recursive(resolver, true);
  ldns_rdf* name = ldns_dname_new_frm_str(kQueryName);
  auto ours = [&] {
    for (int i = 0; i < kQueries; ++i) {
      if (Velquor_DNS_Do(dns, VELQUOR_DNS_METHOD_QUERY, 1, argv, lens, nullptr) != 0 ||
          reinterpret_cast<intptr_t>(Velquor_DNS_Get(dns, VELQUOR_DNS_PROP_RECORDCOUNT, 0, nullptr, nullptr)) != 1) {
        state.SkipWithError(Velquor_DNS_GetLastError(dns));
        return false;
      }
    }
    return true;
  };
  auto peer = [&] {
    for (int i = 0; i < kQueries; ++i) {
      ldns_pkt* answer = ldns_resolver_query(resolver, name, LDNS_RR_TYPE_A, LDNS_RR_CLASS_IN, LDNS_RD);
      const bool ok = answer != nullptr && ldns_pkt_ancount(answer) == 1;
      ldns_pkt_free(answer);
      if (!ok) {
        state.SkipWithError("ldns got no answer");
        return false;
      }
    }
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kQueryRounds, ours, peer)) break;
  }
  ldns_rdf_deep_free(name);
  ldns_resolver_deep_free(resolver);
  Velquor_DNS_Destroy(dns);
}

}  // namespace

BENCHMARK(Ours_Parse);
BENCHMARK(Peer_ParseLdns);
BENCHMARK(Peer_ParseCares);
BENCHMARK(Queries10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    for (const auto& [name, peer] : {std::pair{"Peer_ParseLdns", "ldns"}, {"Peer_ParseCares", "c-ares"}}) {
      if (const auto ratio = r.PairRatio("Ours_Parse", name)) velquor::bench::PrintRatio(10, "parse", *ratio, peer);
    }
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(10, x, ratio, "ldns resolver, same unbound");
    });
  });
}
