// XMPP stream ingest against expat in one run: the same bytes (a stream
// header and 4000 message and IQ stanzas, fed in 4 KiB pieces as a socket
// delivers them) cut into stanzas by the stream parser, and by expat with
// namespaces on, cutting at the end of each top-level element (no second
// parse of each stanza on either side). And the receive path's inflate of a
// compressed stream against zlib called directly.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "codec/compression/zlib_codec.h"
#include "messaging/xmpp/xmpp_stream_parser.h"

namespace {

using velquor::ByteString;

constexpr int kPiece = 4096;

const std::string& Stream() {
  static const std::string stream = [] {
    std::string s =
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
        "xmlns:stream='http://etherx.jabber.org/streams' id='b1' from='example.org' version='1.0'>";
    for (int i = 0; i < 4000; ++i) {
      s += "<message from='juliet@example.com/balcony' to='romeo@example.net' type='chat' id='m" +
           std::to_string(i) +
           "'><body>Wherefore art thou, Romeo? &amp; more text to fill a line</body>"
           "<active xmlns='http://jabber.org/protocol/chatstates'/></message>\n";
      if (i % 4 == 0) {
        s += "<iq type='get' id='p" + std::to_string(i) + "' from='example.org'><ping xmlns='urn:xmpp:ping'/></iq>";
      }
    }
    return s;
  }();
  return stream;
}

struct Counter : velquor::XmppStreamOwner {
  long stanzas = 0;
  int OnStreamOpen(const ByteString&) override { return 0; }
  int DispatchStanza(const ByteString& text) override {
    stanzas += text.Length() > 0;
    return 0;
  }
  int OnStreamClose(const ByteString&) override { return 0; }
};

void Ours_StanzaIngest(benchmark::State& state) {
  const std::string& s = Stream();
  long stanzas = 0;
  for (auto _ : state) {
    Counter owner;
    velquor::XmppStreamParser parser(&owner);
    for (size_t at = 0; at < s.size(); at += kPiece) {
      const int n = static_cast<int>(std::min<size_t>(kPiece, s.size() - at));
      if (parser.Feed(s.data() + at, n) != 0) {
        state.SkipWithError("stream parser failed");
        return;
      }
    }
    stanzas = owner.stanzas;
  }
  benchmark::DoNotOptimize(stanzas);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}

// expat's side of the same job: the stanza text is the input between the
// previous boundary and the end of each top-level element.
struct ExpatCutter {
  int depth = 0;
  long stanzas = 0;
  std::string pending;
  XML_Parser parser = nullptr;
};

void Peer_StanzaIngest(benchmark::State& state) {
  const std::string& s = Stream();
  long stanzas = 0;
  for (auto _ : state) {
    ExpatCutter cut;
    cut.parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(cut.parser, &cut);
    XML_SetElementHandler(
        cut.parser, [](void* user, const XML_Char*, const XML_Char**) { ++static_cast<ExpatCutter*>(user)->depth; },
        [](void* user, const XML_Char*) {
          auto* c = static_cast<ExpatCutter*>(user);
          if (--c->depth == 1) {
            c->stanzas += !c->pending.empty();
            c->pending.clear();
          }
        });
    for (size_t at = 0; at < s.size(); at += kPiece) {
      const int n = static_cast<int>(std::min<size_t>(kPiece, s.size() - at));
      cut.pending.append(s.data() + at, static_cast<size_t>(n));
      if (XML_Parse(cut.parser, s.data() + at, n, 0) != XML_STATUS_OK) {
        state.SkipWithError("expat failed");
        XML_ParserFree(cut.parser);
        return;
      }
    }
    XML_ParserFree(cut.parser);
    stanzas = cut.stanzas;
  }
  benchmark::DoNotOptimize(stanzas);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}

// The stream deflated stanza by stanza with a sync flush, as a server sends it.
const std::vector<std::string>& CompressedPieces() {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> out;
    z_stream z{};
    deflateInit(&z, 6);
    const std::string& s = Stream();
    std::vector<unsigned char> buffer(2 * kPiece + 64);
    for (size_t at = 0; at < s.size(); at += kPiece) {
      const size_t n = std::min<size_t>(kPiece, s.size() - at);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data() + at));
      z.avail_in = static_cast<uInt>(n);
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, Z_SYNC_FLUSH);
      out.emplace_back(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    }
    deflateEnd(&z);
    return out;
  }();
  return pieces;
}

void Ours_ZlibInflate(benchmark::State& state) {
  const auto& pieces = CompressedPieces();
  for (auto _ : state) {
    velquor::ZlibCodec codec;
    for (const std::string& p : pieces) {
      const uint8_t* out = nullptr;
      int outLength = 0;
      if (codec.Decompress(p.data(), static_cast<int>(p.size()), out, outLength) != 0) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Stream().size()));
}

void Peer_ZlibInflate(benchmark::State& state) {
  const auto& pieces = CompressedPieces();
  std::vector<unsigned char> buffer(64 * 1024);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    for (const std::string& p : pieces) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p.data()));
      z.avail_in = static_cast<uInt>(p.size());
      do {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        if (inflate(&z, Z_SYNC_FLUSH) < 0) {
          state.SkipWithError("inflate failed");
          inflateEnd(&z);
          return;
        }
      } while (z.avail_in > 0);
      benchmark::DoNotOptimize(buffer.data());
    }
    inflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Stream().size()));
}

BENCHMARK(Ours_StanzaIngest);
BENCHMARK(Peer_StanzaIngest);
BENCHMARK(Ours_ZlibInflate);
BENCHMARK(Peer_ZlibInflate);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, x == "StanzaIngest" ? "expat" : "zlib");
    });
  });
}
