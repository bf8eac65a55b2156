// Reading and writing 5,000 vCards (RFC 6350 text of a dozen properties,
// escapes, parameters and a custom property): ours through the CardDAV
// component's C interface on a fresh object with default settings
// (ImportVCF, VCardVersion set so that the kept text is dropped, ExportVCF
// writes the contact from its fields), the peer python3-vobject's readOne
// and serialize on the same cards (its own timing of the loop, so that the
// interpreter's start is not counted). Rounds alternate; prints the ratio
// peer time / our time.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "velquor/web/carddav.h"

namespace {

constexpr int kCards = 5000;

const std::vector<std::string>& Cards() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kCards; ++i) {
      const std::string n = std::to_string(i);
      out.push_back("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:contact-" + n + "\r\nFN:Ann Lee " + n +
                    "\\, PhD\r\nN:Lee;Ann;;;PhD\r\nEMAIL;TYPE=work:ann" + n +
                    "@example.org\r\nEMAIL;TYPE=home:lee" + n + "@example.net\r\nTEL;TYPE=cell:+44 20 7946 " + n +
                    "\r\nADR;TYPE=home:;;" + n + " High Street;Oxford;;OX1 1AA;United Kingdom\r\n"
                    "NOTE:Met at the conference\\nthen again\\; twice\\, in fact\r\nBDAY:1990-02-03\r\n"
                    "ORG:Example Ltd;Research\r\nTITLE:Chemist\r\nX-MOOD:fine\r\nEND:VCARD\r\n");
    }
    return out;
  }();
  return all;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The seconds of the loop, -1 when a call failed.
double Ours() {
  void* h = Velquor_CardDAV_Create(nullptr, nullptr, 0);
  if (h == nullptr) return -1;
  const double start = Now();
  size_t written = 0;
  for (const std::string& card : Cards()) {
    void* args[2] = {const_cast<char*>(card.c_str()), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_CardDAV_Do(h, VELQUOR_CARDDAV_METHOD_IMPORTVCF, 1, args, lens, nullptr) != 0 ||
        Velquor_CardDAV_Set(h, VELQUOR_CARDDAV_PROP_VCARDVERSION, 0, "3.0", 0) != 0 ||
        Velquor_CardDAV_Do(h, VELQUOR_CARDDAV_METHOD_EXPORTVCF, 0, args, lens, nullptr) != 0) {
      Velquor_CardDAV_Destroy(h);
      return -1;
    }
    written += std::char_traits<char>::length(static_cast<const char*>(args[0]));
  }
  const double elapsed = Now() - start;
  benchmark::DoNotOptimize(written);
  Velquor_CardDAV_Destroy(h);
  return elapsed;
}

void VCardReadWrite_5000(benchmark::State& state) {
  std::string text;
  for (const std::string& card : Cards()) text += card;
  velquor::bench::RunAgainstPythonOnFile(state, velquor::bench::kPairedRounds, text, VELQUOR_SOURCE_DIR "/bench/web/vcard_vobject.py", Ours,
                                         "a side failed (python3-vobject missing?)");
}
BENCHMARK(VCardReadWrite_5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(20, name, ratio, "python3-vobject readOne and serialize, same 5,000 vCards");
    });
  });
}
