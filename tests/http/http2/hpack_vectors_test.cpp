// HPACK against the outside world: every story of the hpack-test-case corpus
// decodes to its header lists, and our encoder's blocks for the raw stories
// decode through our decoder, libnghttp2's inflater and python3-hpack.
#include <gtest/gtest.h>

#include <sstream>

#include "hpack_test_support.h"
#include "tool_oracle.h"

namespace {

using hpack_test::Headers;
using velquor::Http2Connection;

// The parameter is the name of a corpus folder, that is, of the encoder that wrote its blocks.
class EncoderStories : public ::testing::TestWithParam<const char*> {};

TEST_P(EncoderStories, EveryCaseDecodesToItsHeaders) {
  const auto paths = hpack_test::StoryPaths(GetParam());
  // Without this check a missing corpus would give no paths and the loop below would test nothing.
  ASSERT_GE(paths.size(), 31u);
  int cases = 0;
  for (const auto& path : paths) {
    const auto story = hpack_test::LoadStory(path);
    ASSERT_FALSE(story.empty()) << path;
    // Blocks build on the dynamic table left by the earlier ones, so the connection outlives the
    // cases of a story but must not be carried into the next story.
    Http2Connection c;  // one decoding context per story
    for (size_t i = 0; i < story.size(); ++i) {
      // Set before the block is decoded, since the block may rely on the new size. A case without
      // the member has -1 and keeps the size in force.
      if (story[i].tableSize >= 0) c.HeaderTableSize = story[i].tableSize;
      // Starts at a value other than success, so a result code that is never written fails the
      // check.
      int rc = -1;
      std::string error;
      const Headers got = hpack_test::Decode(c, story[i].wire, &rc, &error);
      ASSERT_EQ(rc, 0) << path << " case " << i << ": " << error;
      ASSERT_EQ(got, story[i].headers) << path << " case " << i;
      ++cases;
    }
  }
  EXPECT_GT(cases, 1000);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EncoderStories,
                         ::testing::Values("go-hpack", "haskell-http2-linear-huffman", "nghttp2",
                                           "nghttp2-change-table-size", "python-hpack"));


// One line per block: story number and hex; the decoder keeps one context per story.
const char* kPythonDecode = R"(
import sys, hpack
decoders = {}
for line in open(sys.argv[1]):
    story, block = line.split()
    d = decoders.setdefault(story, hpack.Decoder())
    fields = d.decode(bytes.fromhex(block), raw=True)
    print(story + ' ' + ';'.join(n.hex() + ':' + v.hex() for n, v in fields))
)";

// Builds the same text that the Python script prints for a block, so the two can be compared as
// strings. The pair :path and / becomes 3a70617468:2f, and pairs are joined by semicolons.
std::string HexFields(const Headers& headers) {
  std::string out;
  for (size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) out += ';';
    out += hpack_test::PlainHex(headers[i].first) + ':' + hpack_test::PlainHex(headers[i].second);
  }
  return out;
}

// Encodes each story with one encoder context and checks every block at once with two decoders in
// this process. The blocks are also collected for a single Python run at the end, which saves
// starting an interpreter per block. It returns void because the ASSERT macros need that.
void EncodeRawStories(bool huffman, const char* withoutIndexing) {
  const auto paths = hpack_test::StoryPaths("raw-data");
  ASSERT_GE(paths.size(), 31u);
  std::ostringstream blocks, expected;
  for (size_t s = 0; s < paths.size(); ++s) {
    const auto story = hpack_test::LoadStory(paths[s]);
    // Two connections, because encoder and decoder each keep their own dynamic table; sharing one
    // would hide a mismatch between them.
    Http2Connection encoder, decoder;
    encoder.HeadersWithoutIndexing.Assign(withoutIndexing);
    hpack_test::NghttpInflater nghttp;
    for (size_t i = 0; i < story.size(); ++i) {
      const std::string block = hpack_test::Encode(encoder, story[i].headers, huffman);
      int rc = -1;
      ASSERT_EQ(hpack_test::Decode(decoder, block, &rc), story[i].headers) << paths[s] << " case " << i;
      ASSERT_EQ(rc, 0);
      Headers fromNghttp;
      ASSERT_TRUE(nghttp.Decode(block, &fromNghttp)) << paths[s] << " case " << i;
      ASSERT_EQ(fromNghttp, story[i].headers) << paths[s] << " case " << i;
      // The story number s is the key by which the script finds its decoder, so the lines of a
      // story must stay in encoding order.
      blocks << s << ' ' << hpack_test::PlainHex(block) << '\n';
      expected << s << ' ' << HexFields(story[i].headers) << '\n';
    }
  }
  std::string fromPython;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kPythonDecode, blocks.str(), &fromPython))
      << "python3-hpack is needed (scripts/install-deps.sh)";
  // Compared inside EXPECT_TRUE so that a failure doesn't print both texts, which cover the whole
  // corpus.
  EXPECT_TRUE(fromPython == expected.str()) << "python3-hpack decoded our blocks differently";
}

TEST(OurEncoder, RawStoriesDecodeEverywhereWithHuffman) { EncodeRawStories(true, ""); }

TEST(OurEncoder, RawStoriesDecodeEverywhereWithoutHuffman) { EncodeRawStories(false, ""); }

// The list mixes letter case and puts blanks around a comma. How a field is indexed must not
// change what the decoders read.
TEST(OurEncoder, RawStoriesDecodeEverywhereWithUnindexedNames) {
  EncodeRawStories(true, "cookie, User-Agent ,:path");
}

}  // namespace
