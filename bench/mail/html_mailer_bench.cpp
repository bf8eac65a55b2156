// The HTML mailer's walk (plain text, rewritten HTML and image list in one
// pass) over a 10 MB document against libxml2's HTML parser as
// `xmllint --html --noout` runs it on the same file, in one run. The peer's
// time is the whole process (its start is a few milliseconds of the
// hundreds its parse takes). Component_Walk: the same walk through the
// HTMLMailer component's C interface (a fresh object, MessageHTML set and
// MessageText read), against xmllint in alternating rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "mail/html_mailer_engine.h"
#include "velquor.h"

extern char** environ;

namespace {

// A newsletter-like page: paragraphs with entities, tables, lists, styled
// and preformatted blocks, images (a few hundred names, each met often) and
// links, about 10 MB.
const std::string& Document() {
  static const std::string doc = [] {
    std::string d = "<!DOCTYPE html><html><head><style>p { margin: 0 } td { padding: 2px }</style>"
                    "<link rel=\"stylesheet\" href=\"css/site.css\"></head><body background=\"img/bg.gif\">";
    for (int i = 0; d.size() < 10u * 1000 * 1000; ++i) {
      const std::string n = std::to_string(i % 300);
      d += "<h2>Section " + std::to_string(i) + "</h2><p>Dear reader, this is paragraph " + std::to_string(i) +
           " of the letter &amp; its <b>bold</b> and <i>italic</i> words, with &lt;markup&gt; shown,"
           " a&nbsp;few&nbsp;spaces   and\r\n  line breaks. <a href=\"https://x.example/p/" + n + "\">Read more</a>"
           " <img src=\"img/photo" + n + ".png\" alt=\"photo &quot;" + n + "&quot;\" width=\"120\"></p>"
           "<table border=\"0\"><tr><td>Item</td><td>Price</td></tr><tr><td>Lamp " + n +
           "</td><td>&#36;" + n + ".00</td></tr></table><ul><li>one</li><li>two &#38; three</li></ul>"
           "<pre>  code  block\r\n    indented</pre><div class=\"note\">Note " + n + "</div>\r\n";
    }
    return d + "</body></html>";
  }();
  return doc;
}

const std::string& DocumentFile() {
  static const std::string path = [] {
    char name[] = "/tmp/vqhtmlbench.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return std::string();
    close(fd);
    std::ofstream(name, std::ios::binary) << Document();
    return std::string(name);
  }();
  return path;
}

void Ours_Walk(benchmark::State& state) {
  velquor::HtmlMailerEngine e;
  const std::string& doc = Document();
  e.RawHtml.Assign(doc.data(), static_cast<int>(doc.size()));
  for (auto _ : state) {
    if (e.CalcMessageText() != 0) {
      state.SkipWithError("the walk failed");
      return;
    }
    benchmark::DoNotOptimize(e.PlainText.Length());
  }
  state.counters["images"] = e.ImageCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// One run of xmllint over the document file; false when it did not run.
bool RunXmllint(const std::string& path) {
  char program[] = "xmllint", html[] = "--html", noout[] = "--noout";
  char* argv[] = {program, html, noout, const_cast<char*>(path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its complaints about the HTML go nowhere.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const bool ran = posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0 &&
                   waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 127;
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

void Peer_Walk(benchmark::State& state) {
  const std::string& path = DocumentFile();
  if (path.empty()) {
    state.SkipWithError("no document file");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunXmllint(path)) {
      state.SkipWithError("xmllint (libxml2-utils) did not run");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}

// The walk as a user gets it: a fresh HTMLMailer object, MessageHTML set,
// the plain text read back (a Set of MessageHTML walks it).
bool ComponentWalk(benchmark::State& state) {
  const std::string& doc = Document();
  void* mailer = Velquor_HTMLMailer_Create(nullptr, nullptr, 0);
  int rc = Velquor_HTMLMailer_Set(mailer, VELQUOR_HTMLMAILER_PROP_MESSAGEHTML, 0, doc.data(), static_cast<int>(doc.size()));
  const auto* text =
      static_cast<const char*>(Velquor_HTMLMailer_Get(mailer, VELQUOR_HTMLMAILER_PROP_MESSAGETEXT, 0, nullptr, nullptr));
  if (rc == 0 && (text == nullptr || text[0] == '\0')) rc = -1;
  if (rc != 0) state.SkipWithError("the HTMLMailer walk failed");
  Velquor_HTMLMailer_Destroy(mailer);
  return rc == 0;
}

void Component_Walk(benchmark::State& state) {
  const std::string& path = DocumentFile();
  if (path.empty()) return state.SkipWithError("no document file");
  const auto peer = [&] {
    if (RunXmllint(path)) return true;
    state.SkipWithError("xmllint (libxml2-utils) did not run");
    return false;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 5, [&] { return ComponentWalk(state); }, peer)) break;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 5 * static_cast<int64_t>(Document().size()));
}

BENCHMARK(Ours_Walk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Peer_Walk)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(Component_Walk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    // The peer's run name carries its manual timing.
    if (const auto ratio = r.PairRatio("Ours_Walk/min_time:2.000", "Peer_Walk/min_time:2.000/manual_time")) {
      velquor::bench::PrintRatio(6, "Walk", *ratio, "xmllint --html --noout (libxml2)");
    }
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(6, name + " (C interface, fresh object, defaults)", ratio,
                                 "xmllint --html --noout (libxml2)");
    });
  });
  if (!DocumentFile().empty()) std::remove(DocumentFile().c_str());
  return rc;
}
