// HPACK header block encoding and decoding against libnghttp2's HPACK codec
// (nghttp2_hd_deflate / nghttp2_hd_inflate), over the 32 recorded browsing
// sessions of the hpack-test-case raw data (3384 header lists), one
// compression context per session as on a connection. Prints the ratio
// ours/peer of header bytes per second.
#include <benchmark/benchmark.h>
#include <nghttp2/nghttp2.h>

#include <string>
#include <vector>

#include "foundation/strings/packed_string_list.h"
#include "http/http2/hpack_test_support.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"

#include "bench_ratio.h"

namespace {

using Header = std::pair<std::string, std::string>;
using HeaderList = hpack_test::Headers;
using Session = std::vector<HeaderList>;

// Loaded from disk on the first call and kept unchanged for the rest of the process. PeerLists
// stores raw pointers into these strings, so the static lifetime is what keeps those pointers
// valid.
const std::vector<Session>& Sessions() {
  static const std::vector<Session> sessions = [] {
    std::vector<Session> all;
    for (const std::string& path : hpack_test::StoryPaths("raw-data")) {
      all.emplace_back();
      // The cases stay in the order LoadStory gives them, because each block's encoding depends on
      // the lists sent before it in the same session.
      for (const hpack_test::StoryCase& c : hpack_test::LoadStory(path)) all.back().push_back(c.headers);
    }
    return all;
  }();
  return sessions;
}

// Sums name and value lengths before compression, so ":method" with "GET" counts 7 + 3 = 10
// however few bytes it takes on the wire. All four benchmarks report this same total, which makes
// their rates comparable.
int64_t HeaderBytes() {
  int64_t n = 0;
  for (const Session& s : Sessions())
    for (const HeaderList& list : s)
      for (const Header& h : list) n += static_cast<int64_t>(h.first.size() + h.second.size());
  return n;
}

std::vector<std::vector<velquor::PackedStringList>> OurLists() {
  std::vector<std::vector<velquor::PackedStringList>> lists;
  for (const Session& s : Sessions()) {
    lists.emplace_back();
    for (const HeaderList& list : s) lists.back().push_back(hpack_test::ToList(list));
  }
  return lists;
}

// The nghttp2_nv entries borrow the characters of s and copy nothing, so s must outlive the
// result. The casts are there because the struct's pointers are not const.
std::vector<std::vector<nghttp2_nv>> PeerLists(const Session& s) {
  std::vector<std::vector<nghttp2_nv>> lists;
  for (const HeaderList& list : s) {
    lists.emplace_back();
    for (const Header& h : list)
      lists.back().push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(h.first.data())),
                              reinterpret_cast<uint8_t*>(const_cast<char*>(h.second.data())), h.first.size(),
                              h.second.size(), NGHTTP2_NV_FLAG_NONE});
  }
  return lists;
}

// libnghttp2's blocks of every session: the input of both decoders.
const std::vector<std::vector<std::string>>& Blocks() {
  // Built once, so a decoder that is called again with a larger iteration count doesn't encode
  // everything anew.
  static const std::vector<std::vector<std::string>> blocks = [] {
    std::vector<std::vector<std::string>> all;
    std::vector<uint8_t> buffer(1 << 20);
    for (const Session& s : Sessions()) {
      nghttp2_hd_deflater* deflater = nullptr;
      // 4096 is HPACK's default dynamic table size, which a new inflater also starts with. One
      // deflater serves the whole session, so its blocks can only be decoded in order and by a
      // single decoding context.
      nghttp2_hd_deflate_new(&deflater, 4096);
      all.emplace_back();
      for (auto& nva : PeerLists(s)) {
        const ssize_t n = nghttp2_hd_deflate_hd(deflater, buffer.data(), buffer.size(), nva.data(), nva.size());
        // The bytes are copied out because the next list overwrites the buffer. A negative result
        // is an error code and is stored as an empty block.
        all.back().emplace_back(reinterpret_cast<char*>(buffer.data()), n < 0 ? 0 : static_cast<size_t>(n));
      }
      nghttp2_hd_deflate_del(deflater);
    }
    return all;
  }();
  return blocks;
}

void Ours_HpackEncode(benchmark::State& state) {
  // Converted ahead of the timed loop, so building the lists doesn't count as encoding time.
  const auto lists = OurLists();
  velquor::ByteString block;
  for (auto _ : state) {
    for (const auto& session : lists) {
      // A new connection per session starts with no compression state from the previous one. Its
      // setup and teardown are timed, as are the deflater's in the peer.
      velquor::Http2Connection connection;
      for (const auto& list : session) {
        velquor::Http2HeadersFrame::EncodeHeaderBlock(true, list, connection, block);
        benchmark::DoNotOptimize(block.Data());
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * HeaderBytes());
}

void Peer_HpackEncode(benchmark::State& state) {
  std::vector<std::vector<std::vector<nghttp2_nv>>> lists;
  // s has to be a reference to the cached session: the entries would point into a destroyed copy
  // otherwise.
  for (const Session& s : Sessions()) lists.push_back(PeerLists(s));
  std::vector<uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    for (auto& session : lists) {
      nghttp2_hd_deflater* deflater = nullptr;
      nghttp2_hd_deflate_new(&deflater, 4096);
      for (auto& nva : session) {
        const ssize_t n = nghttp2_hd_deflate_hd(deflater, buffer.data(), buffer.size(), nva.data(), nva.size());
        benchmark::DoNotOptimize(n);
      }
      nghttp2_hd_deflate_del(deflater);
    }
  }
  state.SetBytesProcessed(state.iterations() * HeaderBytes());
}

void Ours_HpackDecode(benchmark::State& state) {
  // Fetched before the loop, so that a first call does its loading and encoding untimed.
  const auto& blocks = Blocks();
  velquor::PackedStringList fields;
  velquor::ByteString errorText;
  for (auto _ : state) {
    for (const auto& session : blocks) {
      velquor::Http2Connection connection;
      for (const std::string& block : session) {
        fields.ClearKeepCapacity();  // as a receiver reuses its field list
        if (velquor::Http2HeadersFrame::DecodeHeaderBlock(block.data(), 0, static_cast<int>(block.size()), connection,
                                                          fields, errorText) != 0)
          state.SkipWithError("a block was refused");
        benchmark::DoNotOptimize(fields.Count());
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * HeaderBytes());
}

void Peer_HpackDecode(benchmark::State& state) {
  const auto& blocks = Blocks();
  for (auto _ : state) {
    for (const auto& session : blocks) {
      nghttp2_hd_inflater* inflater = nullptr;
      nghttp2_hd_inflate_new(&inflater);
      for (const std::string& block : session) {
        const auto* in = reinterpret_cast<const uint8_t*>(block.data());
        size_t left = block.size();
        // Each call consumes part of the block and yields at most one field. With 10 bytes left
        // and rv = 3, the next call starts 3 bytes further on with 7 left. The last argument, 1,
        // says that no input follows this block.
        for (;;) {
          nghttp2_nv nv;
          int flags = 0;
          const ssize_t rv = nghttp2_hd_inflate_hd2(inflater, &nv, &flags, in, left, 1);
          if (rv < 0) {
            state.SkipWithError("a block was refused");
            break;
          }
          in += rv;
          left -= static_cast<size_t>(rv);
          if (flags & NGHTTP2_HD_INFLATE_EMIT) benchmark::DoNotOptimize(nv.value);
          if (flags & NGHTTP2_HD_INFLATE_FINAL) {
            // Readies the inflater for the session's next block while keeping its dynamic table.
            nghttp2_hd_inflate_end_headers(inflater);
            break;
          }
          // Input can run out in the call that emits the last field, before FINAL is reported. The
          // loop then calls once more with zero bytes, and stops here only if that emits nothing
          // either.
          if (left == 0 && (flags & NGHTTP2_HD_INFLATE_EMIT) == 0) break;
        }
      }
      nghttp2_hd_inflate_del(inflater);
    }
  }
  state.SetBytesProcessed(state.iterations() * HeaderBytes());
}

// No iteration count is fixed, so the library picks one for each benchmark, and the results are
// compared as rates.
BENCHMARK(Ours_HpackEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_HpackEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_HpackDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_HpackDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(12, name, ratio, "libnghttp2 HPACK codec");
    });
  });
}
