// LDAP response decoding against OpenLDAP's liblber: a stream of 2000
// search entries (a DN and four attributes, six values), as a server sends
// them, read by the engine's receive path (framing, message, entry rows,
// SearchResult) and by liblber (ber_scanf over the same messages, values
// taken in place). And a search of 100000 entries from a slapd that the
// benchmark starts on loopback, by the engine and by ldapsearch (ldap-utils)
// against the same server; Component_Search100k: the search through the LDAP
// component's C interface (a fresh object with its default settings: bind,
// search, unbind; SearchResult events counted) against ldapsearch in
// alternating rounds. Prints the ratios ours/peer of throughput.
#include <benchmark/benchmark.h>
#include <lber.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/directory/ldap_test_tlv.h"
#include "../tests/directory/slapd_peer.h"
#include "directory/ldap/ldap_client_engine.h"
#include "velquor.h"
#include "web/component_host.h"

#include "bench_ratio.h"

namespace {

using velquor::ldap_test::E;

// Builds the reply stream once, on the first call, and hands the same bytes to both decoders, so
// neither side pays for making it. An entry is a message SEQUENCE holding the message id and the
// search entry (tag 0x64), which holds the DN and the attribute list; an attribute is a SEQUENCE
// of its type and a SET of values. For i = 7 the DN is "cn=user7,ou=people,dc=example,dc=com".
const std::string& Stream() {
  static const std::string stream = [] {
    std::string s;
    for (int i = 0; i < 2000; ++i) {
      const std::string n = std::to_string(i);
      const std::string attributes =
          E(0x30, E(0x04, "objectClass") + E(0x31, E(0x04, "top") + E(0x04, "person") + E(0x04, "inetOrgPerson"))) +
          E(0x30, E(0x04, "cn") + E(0x31, E(0x04, "user" + n))) +
          E(0x30, E(0x04, "sn") + E(0x31, E(0x04, "Surname " + n))) +
          E(0x30, E(0x04, "mail") + E(0x31, E(0x04, "user" + n + "@example.com")));
      s += E(0x30, E(0x02, "\x02") + E(0x64, E(0x04, "cn=user" + n + ",ou=people,dc=example,dc=com") +
                                                 E(0x30, attributes)));
    }
    return s;
  }();
  return stream;
}

// Counts search results and is never reset, so the total grows across iterations and has to be
// compared with entries times iterations.
struct CountingEvents : velquor::LdapEventInterface {
  bool WantsPITrail() override { return false; }
  int FireSearchResult(int, const char*) override {
    ++entries;
    return 0;
  }
  long entries = 0;
};

void Ours_DecodeEntries(benchmark::State& state) {
  const std::string& stream = Stream();
  velquor::LdapClientEngine engine;
  CountingEvents events;
  engine.SetEventInterface(&events);
  // No search was sent here, so the engine's state is set by hand. The pending id must stay equal
  // to the id content "\x02" that Stream() writes into its messages.
  engine.CurrentAction = 3;
  engine.PendingMessageId = 2;  // the search the stream answers
  for (auto _ : state) {
    // In 16 KiB chunks, as reads from the socket bring them.
    for (std::size_t at = 0; at < stream.size(); at += 16384) {
      // The last chunk is whatever remains. Chunk ends ignore message ends, so an entry may be
      // split over two OnDataIn calls and the engine has to keep the first part. The stream itself
      // ends on a whole message, which lets the same engine read it again in the next iteration.
      const std::size_t n = std::min<std::size_t>(16384, stream.size() - at);
      engine.OnDataIn(stream.data() + at, static_cast<int>(n));
    }
  }
  if (events.entries != 2000L * state.iterations()) state.SkipWithError("entries lost");
  state.SetBytesProcessed(state.iterations() * static_cast<long>(stream.size()));
}

void Peer_DecodeEntries(benchmark::State& state) {
  const std::string& stream = Stream();
  long entries = 0;
  for (auto _ : state) {
    berval whole{static_cast<ber_len_t>(stream.size()), const_cast<char*>(stream.data())};
    // ber_init copies the stream into the new BerElement. The copy is made and freed inside the
    // timed loop, and the shared stream stays as it was for the next pass.
    BerElement* ber = ber_init(&whole);
    ber_len_t length = 0;
    while (ber_peek_tag(ber, &length) != LBER_DEFAULT) {
      ber_int_t id = 0;
      berval dn{}, type{}, value{};
      // Opens the message, reads its id, opens the entry and points dn at the name inside the
      // buffer. The reader then stands at the attribute list, where ber_first_element goes on. An
      // error leaves the loop early, and the count after it then comes out short.
      if (ber_scanf(ber, "{i{m", &id, &dn) == LBER_ERROR) break;
      char* last = nullptr;
      for (ber_tag_t t = ber_first_element(ber, &length, &last); t != LBER_DEFAULT;
           t = ber_next_element(ber, &length, last)) {
        ber_scanf(ber, "{m", &type);
        // The value loop needs an end marker of its own: sharing last would overwrite the end of
        // the attribute list that the outer loop still tests.
        char* lastValue = nullptr;
        for (ber_tag_t v = ber_first_element(ber, &length, &lastValue); v != LBER_DEFAULT;
             v = ber_next_element(ber, &length, lastValue)) {
          ber_scanf(ber, "m", &value);
          benchmark::DoNotOptimize(value.bv_val);
        }
        ber_scanf(ber, "}");
      }
      ber_scanf(ber, "}}");
      ++entries;
    }
    ber_free(ber, 1);
  }
  if (entries != 2000L * state.iterations()) state.SkipWithError("entries lost");
  state.SetBytesProcessed(state.iterations() * static_cast<long>(stream.size()));
}

// A slapd with 100000 entries under ou=people, for the life of the run.
constexpr int kSearchEntries = 100000;
// Starts and loads the server on the first call only. A failure is kept in reason, so later
// callers get the same message at once instead of another try. The result depends on reason and
// not on peer, because peer is set even when Start fails.
velquor::ldap_test::SlapdPeer* Server(std::string* why) {
  static velquor::ldap_test::SlapdPeer* peer = nullptr;
  static std::string reason;
  if (peer == nullptr && reason.empty()) {
    const std::string ldif = "/tmp/velquor_ldap_bench.ldif";
    std::ofstream out(ldif);
    // The parents come first, since an entry can be added only below one that exists. A blank line
    // ends each record.
    out << "dn: dc=example,dc=com\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n"
           "dn: ou=people,dc=example,dc=com\nobjectClass: organizationalUnit\nou: people\n\n";
    for (int i = 0; i < kSearchEntries; ++i) {
      out << "dn: cn=user" << i << ",ou=people,dc=example,dc=com\nobjectClass: inetOrgPerson\ncn: user" << i
          << "\nsn: Surname " << i << "\nmail: user" << i << "@example.com\n\n";
    }
    // Closing flushes the buffered text, so that Start reads the whole file.
    out.close();
    peer = new velquor::ldap_test::SlapdPeer();
    reason = peer->Start(ldif);
    std::remove(ldif.c_str());
    // One untimed search first: the server's first one after the load pays
    // for its cold caches, whichever side would run it.
    if (reason.empty()) {
      const std::string warm = "ldapsearch -LLL -x -H ldap://127.0.0.1:" + std::to_string(peer->port()) +
                               "/ -D " + velquor::ldap_test::kAdmin + " -w " +
                               velquor::ldap_test::kAdminPassword +
                               " -b ou=people,dc=example,dc=com '(objectClass=inetOrgPerson)' dn >/dev/null 2>&1";
      if (std::system(warm.c_str()) != 0) reason = "ldapsearch cannot search the loaded server";
    }
  }
  *why = reason;
  return reason.empty() ? peer : nullptr;
}

void Ours_Search100k(benchmark::State& state) {
  std::string why;
  velquor::ldap_test::SlapdPeer* peer = Server(&why);
  if (peer == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  velquor::LdapClientEngine engine;
  CountingEvents events;
  engine.SetEventInterface(&events);
  engine.SetRemoteHost("127.0.0.1");
  engine.SetRemotePort(peer->port());
  engine.SetSslStartMode(velquor::kSslStartNone);
  engine.SetTimeout(60, false);
  engine.DN.Assign(velquor::ldap_test::kAdmin);
  engine.Password.Assign(velquor::ldap_test::kAdminPassword);
  // The bind happens once, outside the timed loop, so the iterations measure searches alone. An
  // ldapsearch run, by contrast, also includes starting the process, connecting and binding.
  if (engine.PerformAction(velquor::kLdapBind) != 0) {
    state.SkipWithError("bind failed");
    return;
  }
  for (auto _ : state) {
    engine.ClearAttributes();
    // DN held the admin's name for the bind and now serves as the search base, so it must be
    // replaced before searching.
    engine.DN.Assign("ou=people,dc=example,dc=com");
    engine.SearchFilter.Assign("(objectClass=inetOrgPerson)");
    if (engine.PerformAction(velquor::kLdapSearch) != 0) state.SkipWithError("search failed");
  }
  // The counter covers all iterations: three of them must give 300000 events.
  if (events.entries != static_cast<long>(kSearchEntries) * state.iterations()) state.SkipWithError("entries lost");
  state.SetItemsProcessed(state.iterations() * kSearchEntries);
}

// One ldapsearch run: the entries it printed, -1 when it failed.
long LdapsearchEntries(int port) {
  // Each entry prints one line starting with "dn:", which grep counts. When no entry arrives grep
  // still prints 0, so callers compare the result with kSearchEntries and do not rely on -1 alone.
  const std::string command = "ldapsearch -LLL -x -H ldap://127.0.0.1:" + std::to_string(port) + "/ -D " +
                              velquor::ldap_test::kAdmin + " -w " + velquor::ldap_test::kAdminPassword +
                              " -b ou=people,dc=example,dc=com '(objectClass=inetOrgPerson)' | grep -c '^dn:'";
  FILE* pipe = popen(command.c_str(), "r");
  long count = -1;
  if (pipe == nullptr || std::fscanf(pipe, "%ld", &count) != 1) count = -1;
  if (pipe != nullptr) pclose(pipe);
  return count;
}

void Peer_Search100k(benchmark::State& state) {
  std::string why;
  velquor::ldap_test::SlapdPeer* peer = Server(&why);
  if (peer == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    const long count = LdapsearchEntries(peer->port());
    if (count < 0) state.SkipWithError("ldapsearch failed");
    if (count >= 0 && count != kSearchEntries) state.SkipWithError("ldapsearch lost entries");
  }
  state.SetItemsProcessed(state.iterations() * kSearchEntries);
}

// The context is the address of the caller's long counter; other events are ignored.
int CountResults(void* context, int event, int, void**, int*) {
  if (event == VELQUOR_LDAP_EVENT_SEARCHRESULT) ++*static_cast<long*>(context);
  return 0;
}

// The search as a user of the LDAP component runs it: a fresh object with
// its defaults binds, searches and unbinds; the entries its events gave.
long ComponentEntries(int port) {
  // Declared before the host so that it outlives it: the callback writes through this address.
  long entries = 0;
  velquor::peer_test::ComponentHost ldap(VELQUOR_COMPONENT_FUNCTIONS(LDAP, VELQUOR_LDAP_METHOD_CONFIG), CountResults,
                                         &entries);
  ldap.SetText(VELQUOR_LDAP_PROP_SERVERNAME, "127.0.0.1");
  ldap.SetInt(VELQUOR_LDAP_PROP_SERVERPORT, port);
  ldap.SetText(VELQUOR_LDAP_PROP_DN, velquor::ldap_test::kAdmin);
  ldap.SetText(VELQUOR_LDAP_PROP_PASSWORD, velquor::ldap_test::kAdminPassword);
  int rc = ldap.Do(VELQUOR_LDAP_METHOD_BIND);
  if (rc == 0) {
    // The same property names the bind identity first and the search base afterwards, so this must
    // follow a successful bind.
    ldap.SetText(VELQUOR_LDAP_PROP_DN, "ou=people,dc=example,dc=com");
    rc = ldap.Do(VELQUOR_LDAP_METHOD_SEARCH, {"(objectClass=inetOrgPerson)"});
  }
  if (rc == 0) ldap.Do(VELQUOR_LDAP_METHOD_UNBIND);
  return rc == 0 ? entries : -1;
}

void Component_Search100k(benchmark::State& state) {
  std::string why;
  velquor::ldap_test::SlapdPeer* peer = Server(&why);
  if (peer == nullptr) return state.SkipWithError(why.c_str());
  // Wraps a counting function as the bool callable that RunInterleaved takes. The function,
  // message and port are captured by value because side's parameters are gone once it returns.
  // Only the exact count passes, so -1 and a short result both stop the run.
  const auto side = [&](long (*entries)(int), const char* what) {
    return [&state, entries, what, port = peer->port()] {
      if (entries(port) == kSearchEntries) return true;
      state.SkipWithError(what);
      return false;
    };
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, side(ComponentEntries, "the component's search failed"),
                                        side(LdapsearchEntries, "ldapsearch failed"))) {
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 3 * kSearchEntries);
}

BENCHMARK(Ours_DecodeEntries);
BENCHMARK(Peer_DecodeEntries);
// Real time is needed because ldapsearch and slapd work in other processes, whose CPU time this
// one is not charged for. The component row runs one iteration, as its rounds alternate inside
// RunInterleaved.
BENCHMARK(Ours_Search100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Peer_Search100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Component_Search100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      // Tests for a prefix and not equality, since benchmark names can carry suffixes such as
      // "/iterations:3".
      velquor::bench::PrintRatio(14, x, ratio, x.rfind("Search100k", 0) == 0 ? "ldapsearch, same slapd" : "OpenLDAP liblber");
    });
    reporter.ForEachPaired([](const std::string&, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, "Search100k (C interface, fresh object, defaults)", ratio, "ldapsearch, same slapd");
    });
  });
}
