// Shift_JIS <-> ISO-2022-JP conversion of 16 KiB of Japanese text against
// glibc iconv, and RFC 822 date parsing to local time against glibc strptime,
// timegm, localtime_r and strftime. Prints the ratio ours/peer of throughput.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <ctime>
#include <string>
#include <vector>

#include "foundation/text/date_time_parser.h"
#include "foundation/text/encoded_word_text.h"

#include "bench_ratio.h"

namespace {

// Kanji and kana of JIS X 0208 rows 4, 5 and 16 to 47 with ASCII words between, as Shift_JIS.
std::string ShiftJisText() {
  std::string text;
  int k = 0;
  // Twelve characters and " mail " take 30 bytes. 546 such groups make 16380 bytes and two more
  // characters end the text at exactly 16384, so it closes in two-byte text and not in ASCII.
  while (text.size() < 16 * 1024) {
    const int rows[] = {4, 5, 16, 20, 30, 40, 47};
    const int row = rows[k % 7];
    // Steps through cells 1 to 50; row 47 has characters only up to cell 51.
    const int cell = 1 + (k * 7) % 50;  // assigned cells of each row
    const int j1 = 0x20 + row, j2 = 0x20 + cell;
    // Shift_JIS packs two JIS rows into one lead byte: an odd j1 takes the lower half of the trail
    // bytes, an even one the upper half from 0x9F. Row 4, cell 1 is 0x24 0x21 and becomes 0x82
    // 0x9F; row 5, cell 8 is 0x25 0x28 and becomes 0x83 0x47, a trail byte in the ASCII range. The
    // 0x20 in place of 0x1F steps over 0x7F.
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    text += static_cast<char>(s1);
    text += static_cast<char>(s2);
    if (++k % 12 == 0) text += " mail ";
  }
  return text;
}

std::string Iconv(iconv_t cd, const std::string& in, std::vector<char>& out) {
  // Puts the descriptor back in its initial shift state, so one descriptor can serve every
  // iteration whatever the last call left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  // With no input, iconv writes the sequence that returns to the initial state. ISO-2022-JP text
  // that ends in kanji needs this escape back to ASCII.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  return std::string(out.data(), out.size() - dstLeft);
}

void Ours_ShiftJisToJis(benchmark::State& state) {
  const std::string text = ShiftJisText();
  velquor::EncodedWordText out;
  for (auto _ : state) {
    out.Clear();
    out.AppendShiftJisAsJis(text.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void Peer_ShiftJisToJis(benchmark::State& state) {
  const std::string text = ShiftJisText();
  iconv_t cd = iconv_open("ISO-2022-JP", "SHIFT_JIS");
  std::vector<char> out(text.size() * 3);
  // Escapes only add bytes: a group of 30 becomes 36, three to enter two-byte mode and three to
  // leave it. A result shorter than the text therefore means that iconv stopped early.
  if (Iconv(cd, text, out).size() < text.size()) state.SkipWithError("iconv refused the text");
  for (auto _ : state) benchmark::DoNotOptimize(Iconv(cd, text, out));
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void Ours_JisToShiftJis(benchmark::State& state) {
  const std::string sjis = ShiftJisText();
  velquor::EncodedWordText jis;
  jis.AppendShiftJisAsJis(sjis.data(), static_cast<int>(sjis.size()));
  velquor::EncodedWordText out;
  for (auto _ : state) {
    out.Clear();
    out.AppendJisAsShiftJis(jis.Data(), jis.Length());
    benchmark::DoNotOptimize(out.Data());
  }
  // Counts the Shift_JIS bytes, not those of the longer JIS input, as the peer does.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sjis.size()));
}

void Peer_JisToShiftJis(benchmark::State& state) {
  const std::string sjis = ShiftJisText();
  velquor::EncodedWordText jis;
  jis.AppendShiftJisAsJis(sjis.data(), static_cast<int>(sjis.size()));
  const std::string jisText(jis.Data(), static_cast<size_t>(jis.Length()));
  iconv_t cd = iconv_open("SHIFT_JIS", "ISO-2022-JP");
  std::vector<char> out(jisText.size() * 2);
  // Our encoder made the JIS text, so getting sjis back exactly shows that both sides agree on it
  // before anything is timed.
  if (Iconv(cd, jisText, out) != sjis) state.SkipWithError("iconv disagrees");
  for (auto _ : state) benchmark::DoNotOptimize(Iconv(cd, jisText, out));
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sjis.size()));
}

const char* const kDate = "Tue, 05 Mar 2024 07:08:09 +0200";

void Ours_Rfc822Date(benchmark::State& state) {
  velquor::DateTimeParser parser;
  for (auto _ : state) {
    parser.Parse(kDate);
    benchmark::DoNotOptimize(parser.Data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_Rfc822Date(benchmark::State& state) {
  char out[32];
  for (auto _ : state) {
    std::tm tm{};
    strptime(kDate, "%a, %d %b %Y %H:%M:%S %z", &tm);
    // Has to be read before timegm, which normalizes tm as UTC and overwrites tm_gmtoff. strptime
    // leaves the hour as written, so 07:08:09 taken as UTC less 7200 seconds gives the true time,
    // 05:08:09 UTC.
    const long offset = tm.tm_gmtoff;
    const std::time_t t = timegm(&tm) - offset;
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(out, sizeof out, "%m/%d/%Y %H:%M:%S", &local);
    benchmark::DoNotOptimize(out);
  }
  // One date is one item, so the reporter compares dates per second here instead of bytes.
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Ours_ShiftJisToJis);
BENCHMARK(Peer_ShiftJisToJis);
BENCHMARK(Ours_JisToShiftJis);
BENCHMARK(Peer_JisToShiftJis);
BENCHMARK(Ours_Rfc822Date);
BENCHMARK(Peer_Rfc822Date);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio,
                                 x.find("Date") != std::string::npos ? "glibc strptime/timegm/localtime_r/strftime"
                                                                     : "glibc iconv");
    });
  });
}
