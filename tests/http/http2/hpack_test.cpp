// HPACK pieces: integers, the Huffman code, the header table, the encoder's
// choices and limits, and the decoder's refusal of bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>

#include "hpack_test_support.h"
#include "http/http2/hpack_huffman.h"
#include "http/http2/http2_session.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace {

using hpack_test::Headers;
using velquor::ByteString;
using velquor::Http2Connection;
using velquor::Http2HeadersFrame;
using velquor::HpackHuffmanCodec;
using velquor::WireBuffer;
using velquor::test_util::SpacedHex;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

std::string Hex(const std::string& s) { return SpacedHex(s.data(), static_cast<int>(s.size())); }

TEST(HpackInteger, EncodesAndDecodesAcrossThePrefixBoundaries) {
  struct Case {
    uint32_t value;
    int prefix;
    const char* hex;
  } cases[] = {
      {10, 5, "0A"},          {1337, 5, "1F 9A 0A"}, {30, 5, "1E"},       {31, 5, "1F 00"},
      {126, 7, "7E"},         {127, 7, "7F 00"},     {254, 7, "7F 7F"},   {255, 7, "7F 80 01"},
      {14, 4, "0E"},          {15, 4, "0F 00"},      {62, 6, "3E"},       {63, 6, "3F 00"},
      {0x7FFFFFFF, 5, "1F E0 FF FF FF 07"},
  };
  for (const auto& c : cases) {
    ByteString out;
    ASSERT_EQ(Http2HeadersFrame::EncodeInteger(c.value, c.prefix, out), 0);
    EXPECT_EQ(SpacedHex(out), c.hex) << c.value;
    WireBuffer in(out);
    uint32_t back = 0;
    ASSERT_EQ(Http2HeadersFrame::DecodeInteger(in, c.prefix, back), 0) << c.value;
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(in.Remaining(), 0);
  }
}

TEST(HpackInteger, RefusesOverflowAndCutOffIntegers) {
  const std::string bad[] = {
      Bytes({0x1F, 0xE1, 0xFF, 0xFF, 0xFF, 0x07}),        // 2^31
      Bytes({0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),  // far above
      Bytes({0x1F, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),  // too many continuation bytes
      Bytes({0x1F, 0x9A}),                                // cut off
      Bytes({0x1F}),
      "",
  };
  for (const auto& b : bad) {
    WireBuffer in(ByteString(""));
    in.AssignBytes(b.data(), 0, static_cast<int>(b.size()));
    uint32_t value = 0;
    EXPECT_EQ(Http2HeadersFrame::DecodeInteger(in, 5, value), 9) << Hex(b);
  }
}

TEST(HpackHuffman, CodesTheExamplesAndEveryByteValue) {
  ByteString out;
  ASSERT_EQ(HpackHuffmanCodec::Encode("a", 1, out), 0);
  EXPECT_EQ(SpacedHex(out), "1F");
  out.Clear();
  HpackHuffmanCodec::Encode("abc", 3, out);
  EXPECT_EQ(SpacedHex(out), "1C 64");
  ByteString back;
  ASSERT_EQ(HpackHuffmanCodec::Decode(out.Data(), out.Length(), back), 0);
  EXPECT_EQ(velquor::test_util::Str(back), "abc");

  // Every byte value, in runs that end at each bit offset.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (int cut = 0; cut < 8; ++cut) {
    const std::string text = all + all.substr(0, cut);
    ByteString coded;
    ASSERT_EQ(HpackHuffmanCodec::Encode(text.data(), static_cast<int>(text.size()), coded), 0);
    EXPECT_EQ(coded.Length(), HpackHuffmanCodec::EncodedLength(text.data(), static_cast<int>(text.size())));
    ByteString decoded;
    ASSERT_EQ(HpackHuffmanCodec::Decode(coded.Data(), coded.Length(), decoded), 0);
    EXPECT_EQ(velquor::test_util::Str(decoded), text);
  }
}

TEST(HpackHuffman, AllByteValuesReachLibnghttp2) {
  // Names stay lower-case; the value carries every byte value a field may
  // hold, all but NUL, CR and LF.
  std::string value;
  for (int i = 1; i < 256; ++i)
    if (i != '\r' && i != '\n') value += static_cast<char>(i);
  const Headers headers = {{"x-all-bytes", value}, {"x-again", value + value}};
  Http2Connection c;
  hpack_test::NghttpInflater nghttp;
  Headers got;
  ASSERT_TRUE(nghttp.Decode(hpack_test::Encode(c, headers), &got));
  EXPECT_EQ(got, headers);
}

TEST(HpackHuffman, RefusesBadPaddingAndEos) {
  struct Case {
    std::string coded;
    const char* reason;
  } cases[] = {
      {Bytes({0x1F, 0xFF}), "Huffman padding longer than 7 bits"},        // 'a', then 11 one-bits
      {Bytes({0xFF}), "Huffman padding longer than 7 bits"},              // 8 one-bits alone
      {Bytes({0x18}), "Huffman padding that is not all 1-bits"},          // 'a', then 000
      {Bytes({0x1C, 0x64, 0xE0}), "Huffman padding that is not all 1-bits"},  // 'abc', then 111 00000
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "EOS symbol inside a Huffman string"},
      {Bytes({0x1F, 0xFF, 0xFF, 0xFF, 0xFF}), "EOS symbol inside a Huffman string"},
  };
  for (const auto& c : cases) {
    ByteString out("kept");
    const char* reason = "";
    EXPECT_EQ(HpackHuffmanCodec::Decode(c.coded.data(), static_cast<int>(c.coded.size()), out, &reason), 9)
        << Hex(c.coded);
    EXPECT_STREQ(reason, c.reason) << Hex(c.coded);
    EXPECT_EQ(velquor::test_util::Str(out), "kept");
  }
  // Up to 7 one-bits of padding add nothing.
  ByteString out;
  EXPECT_EQ(HpackHuffmanCodec::Decode("\x1F", 1, out), 0);
  EXPECT_EQ(velquor::test_util::Str(out), "a");
}

TEST(HpackTable, InsertsNewestFirstAndEvictsTheOldest) {
  // The same answers whether the table searches through its hashes or not.
  for (bool hashed : {false, true}) {
    SCOPED_TRACE(hashed ? "with search hashes" : "entry by entry");
    velquor::HpackHeaderTable t;
    if (hashed) {
      ASSERT_EQ(t.KeepSearchHashes(), 0);
    }
    EXPECT_EQ(t.Count(), 62);
    EXPECT_EQ(t.FindEntry(":method", 7, "GET", 3), 2);
    EXPECT_EQ(t.FindEntry(":status", 7, "404", 3), 13);
    EXPECT_EQ(t.FindEntry(":status", 7, "201", 3), -1);
    EXPECT_EQ(t.FindEntry("accept-encoding", 15, "gzip, deflate", 13), 16);
    EXPECT_EQ(t.FindName(":status", 7), 8);
    EXPECT_EQ(t.FindName("www-authenticate", 16), 61);
    EXPECT_EQ(t.FindName("Accept", 6), -1);  // case counts
    const std::string big(4000 - 32 - 1, 'v');
    ASSERT_EQ(t.Insert("a", 1, big.data(), static_cast<int>(big.size())), 0);
    EXPECT_EQ(t.Size, 4000);
    const std::string value(200 - 32 - 1, 'w');
    ASSERT_EQ(t.Insert("b", 1, value.data(), static_cast<int>(value.size())), 0);
    EXPECT_EQ(t.GetEntry(62)->Name.CStr(), std::string("b"));
    t.EvictTo(4096);
    EXPECT_EQ(t.Size, 200);
    EXPECT_EQ(t.DynamicCount(), 1);
    EXPECT_EQ(t.FindName("a", 1), -1) << "an evicted entry is not found";
    EXPECT_EQ(t.FindEntry("b", 1, value.data(), static_cast<int>(value.size())), 62);
    // An entry above the limit leaves the dynamic table empty.
    ASSERT_EQ(t.Insert("c", 1, big.data(), static_cast<int>(big.size())), 0);
    t.EvictTo(100);
    EXPECT_EQ(t.DynamicCount(), 0);
    EXPECT_EQ(t.Size, 0);
    EXPECT_EQ(t.Count(), 62);
    // The same field twice: the newest is found first, and still after the oldest goes.
    for (const char* v : {"1", "2", "1"}) ASSERT_EQ(t.Insert("x", 1, v, 1), 0);
    EXPECT_EQ(t.FindEntry("x", 1, "1", 1), 62);
    EXPECT_EQ(t.FindEntry("x", 1, "2", 1), 63);
    EXPECT_EQ(t.FindName("x", 1), 62);
    t.EvictTo(2 * 34);
    EXPECT_EQ(t.FindEntry("x", 1, "1", 1), 62);
    EXPECT_EQ(t.FindEntry("x", 1, "2", 1), 63);
    t.EvictTo(34);
    EXPECT_EQ(t.FindEntry("x", 1, "2", 1), -1);
    ASSERT_EQ(t.Clear(), 0);
    EXPECT_EQ(t.FindName("x", 1), -1);
    EXPECT_EQ(t.FindEntry(":path", 5, "/index.html", 11), 5);
  }
}

TEST(HpackTable, AgreesWithAPlainListWhileItsStorageGrowsAndWraps) {
  // A list of the dynamic entries, newest first, is the model. Names repeat so
  // that searches pass over entries of the same name; every tenth field is
  // copied from an entry of the table itself, among them the ones that arrive
  // when the table's storage is full and has to grow.
  for (bool hashed : {false, true}) {
    SCOPED_TRACE(hashed ? "with search hashes" : "entry by entry");
    velquor::HpackHeaderTable t;
    if (hashed) {
      ASSERT_EQ(t.KeepSearchHashes(), 0);
    }
    std::deque<std::pair<std::string, std::string>> model;
    int modelSize = 0;
    for (int i = 0; i < 400; ++i) {
      std::string name = "n" + std::to_string(i % 7), value = std::string(i % 90, 'v') + std::to_string(i);
      if (i % 10 == 9) {
        const auto* e = t.GetEntry(62 + i % t.DynamicCount());
        name.assign(e->Name.Data(), e->Name.Length());
        value.assign(e->Value.Data(), e->Value.Length());
        ASSERT_EQ(t.Insert(e->Name.Data(), e->Name.Length(), e->Value.Data(), e->Value.Length()), 0);
      } else {
        ASSERT_EQ(t.Insert(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size())),
                  0);
      }
      model.emplace_front(name, value);
      modelSize += 32 + static_cast<int>(name.size() + value.size());
      // The limit swings so that the table fills past each doubling and empties again.
      const int limit = i < 200 ? 40 * 64 : 12 * 64;
      t.EvictTo(limit);
      while (modelSize > limit) {
        modelSize -= 32 + static_cast<int>(model.back().first.size() + model.back().second.size());
        model.pop_back();
      }
      ASSERT_EQ(t.Size, modelSize);
      ASSERT_EQ(t.DynamicCount(), static_cast<int>(model.size()));
      for (int k = 0; k < static_cast<int>(model.size()); ++k) {
        const auto* e = t.GetEntry(62 + k);
        ASSERT_EQ(std::string(e->Name.Data(), e->Name.Length()), model[k].first) << i << " " << k;
        ASSERT_EQ(std::string(e->Value.Data(), e->Value.Length()), model[k].second) << i << " " << k;
      }
      for (int n = 0; n < 8; ++n) {
        const std::string probe = "n" + std::to_string(n);
        int expected = -1;
        for (int k = 0; k < static_cast<int>(model.size()) && expected < 0; ++k)
          if (model[k].first == probe) expected = 62 + k;
        ASSERT_EQ(t.FindName(probe.data(), static_cast<int>(probe.size())), expected) << i;
      }
      const auto& oldest = model.back();
      int expected = -1;
      for (int k = 0; k < static_cast<int>(model.size()) && expected < 0; ++k)
        if (model[k] == oldest) expected = 62 + k;
      ASSERT_EQ(t.FindEntry(oldest.first.data(), static_cast<int>(oldest.first.size()), oldest.second.data(),
                            static_cast<int>(oldest.second.size())),
                expected);
    }
    EXPECT_EQ(t.GetEntry(62 + t.DynamicCount()), nullptr);
    ASSERT_EQ(t.Clear(), 0);
    EXPECT_EQ(t.FindName("n1", 2), -1);
    EXPECT_EQ(t.FindName(":status", 7), 8);
  }
}

TEST(HpackEncoder, IndexesKnownFieldsAndAddsNewOnes) {
  Http2Connection c;
  EXPECT_EQ(Hex(hpack_test::Encode(c, {{":method", "GET"}, {":path", "/"}})), "82 84");
  ByteString name, value;
  HpackHuffmanCodec::Encode("custom-key", 10, name);
  HpackHuffmanCodec::Encode("custom-value", 12, value);
  EXPECT_EQ(Hex(hpack_test::Encode(c, {{"custom-key", "custom-value"}})),
            "40 " + Hex(Bytes({0x80 | name.Length()})) + " " + SpacedHex(name) + " " +
                Hex(Bytes({0x80 | value.Length()})) + " " + SpacedHex(value));
  EXPECT_EQ(c.EncoderTable.GetEntry(62)->Name.CStr(), std::string("custom-key"));
  EXPECT_EQ(Hex(hpack_test::Encode(c, {{"custom-key", "custom-value"}})), "BE");
  const std::string ua = hpack_test::Encode(c, {{"user-agent", "velquor"}});
  EXPECT_EQ(static_cast<unsigned char>(ua[0]), 0x7A);
  EXPECT_EQ(c.EncoderTable.GetEntry(62)->Name.CStr(), std::string("user-agent"));
  EXPECT_EQ(c.EncoderTable.Size, 32 + 10 + 12 + 32 + 10 + 7);
}

TEST(HpackEncoder, LeavesListedNamesOutOfTheTable) {
  Http2Connection c;
  c.HeadersWithoutIndexing.Assign(" X-Secret , COOKIE");
  const std::string block = hpack_test::Encode(c, {{"cookie", "a=b"}, {"x-secret", "s"}}, false);
  EXPECT_EQ(Hex(block), "0F 11 03 61 3D 62 00 08 78 2D 73 65 63 72 65 74 01 73");
  EXPECT_EQ(c.EncoderTable.DynamicCount(), 0);
  Http2Connection d;
  EXPECT_EQ(hpack_test::Decode(d, block), (Headers{{"cookie", "a=b"}, {"x-secret", "s"}}));
  EXPECT_EQ(d.DecoderTable.DynamicCount(), 0);
}

TEST(HpackEncoder, KeepsWithinThePeersTableSizeAndSaysSo) {
  Http2Connection c;
  hpack_test::NghttpInflater nghttp;
  const Headers fields = {{"x-one", std::string(100, '1')}, {"x-two", std::string(100, '2')}};
  Headers got;
  ASSERT_TRUE(nghttp.Decode(hpack_test::Encode(c, fields), &got));
  EXPECT_EQ(c.EncoderTable.DynamicCount(), 2);

  // A peer that allows no table: the next block starts with an update to 0.
  c.SetPeerHeaderTableSize(0);
  EXPECT_EQ(c.EncoderTable.DynamicCount(), 0);
  std::string block = hpack_test::Encode(c, fields);
  EXPECT_EQ(static_cast<unsigned char>(block[0]), 0x20);
  ASSERT_TRUE(nghttp.Decode(block, &got));
  EXPECT_EQ(got, fields);
  EXPECT_EQ(c.EncoderTable.DynamicCount(), 0);

  // Down to 150 and back up to 1000 between two blocks: both updates, smallest first.
  c.SetPeerHeaderTableSize(150);
  c.SetPeerHeaderTableSize(1000);
  block = hpack_test::Encode(c, fields);
  EXPECT_EQ(Hex(block.substr(0, 5)), "3F 77 3F C9 07");
  ASSERT_TRUE(nghttp.Decode(block, &got));
  EXPECT_EQ(got, fields);

  // More than 4096 is not taken: the encoder stays at 4096.
  c.SetPeerHeaderTableSize(1u << 20);
  EXPECT_EQ(c.EncoderTableLimit, 4096);
  block = hpack_test::Encode(c, fields);
  EXPECT_EQ(Hex(block.substr(0, 3)), "3F E1 1F");
  ASSERT_TRUE(nghttp.Decode(block, &got));
  EXPECT_EQ(hpack_test::Encode(c, fields).size(), 2u);  // both indexed now
}

TEST(HpackDecoder, RefusesBadBlocksAndKeepsWhatCameBefore) {
  struct Case {
    std::string block;
    const char* error;
  } cases[] = {
      {Bytes({0x82, 0xBE}), "COMPRESSION_ERROR: header index 62 beyond the table's 61 entries."},
      {Bytes({0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
       "COMPRESSION_ERROR: header index does not fit in 31 bits or is cut off."},
      {Bytes({0x82, 0x40, 0x05, 'a'}),
       "COMPRESSION_ERROR: string length 5 past the end of the header block (1 bytes left)."},
      {Bytes({0x82, 0x40}), "COMPRESSION_ERROR: string literal missing at the end of the header block."},
      {Bytes({0x82, 0x44, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
       "COMPRESSION_ERROR: string length does not fit in 31 bits or is cut off."},
      {Bytes({0x82, 0x00, 0x81, 0xFF, 0x00}), "COMPRESSION_ERROR: Huffman padding longer than 7 bits."},
      {Bytes({0x82, 0x04, 0x81, 0x18}), "COMPRESSION_ERROR: Huffman padding that is not all 1-bits."},
      {Bytes({0x82, 0x10, 0x01, 'a', 0x84, 0xFF, 0xFF, 0xFF, 0xFF}),
       "COMPRESSION_ERROR: EOS symbol inside a Huffman string."},
      {Bytes({0x82, 0x80}), "COMPRESSION_ERROR: indexed header field with index 0."},
      {Bytes({0x82, 0x3F, 0xE1, 0x1F}), "COMPRESSION_ERROR: table size update after the first header field."},
      {Bytes({0x82, 0x20}), "COMPRESSION_ERROR: table size update after the first header field."},
  };
  for (const auto& c : cases) {
    Http2Connection conn;
    int rc = 0;
    std::string error;
    EXPECT_EQ(hpack_test::Decode(conn, c.block, &rc, &error), (Headers{{":method", "GET"}})) << Hex(c.block);
    EXPECT_EQ(rc, 9) << Hex(c.block);
    EXPECT_EQ(error, c.error) << Hex(c.block);
  }
}

TEST(HpackDecoder, FollowsSizeUpdatesWithinTheAnnouncedSize) {
  Http2Connection c;
  c.HeaderTableSize = 256;
  int rc = -1;
  // 0x3F 0xE2 0x01 is an update to 257.
  hpack_test::Decode(c, Bytes({0x3F, 0xE2, 0x01}), &rc);
  EXPECT_EQ(rc, 9);
  hpack_test::Decode(c, Bytes({0x3F, 0xE1, 0x01, 0x40, 0x01, 'n', 0x01, 'v'}), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(c.DecoderTableLimit, 256);
  EXPECT_EQ(c.DecoderTable.DynamicCount(), 1);
  // The announced size bounds every update of a block's leading ones.
  hpack_test::Decode(c, Bytes({0x20, 0x3F, 0xE2, 0x01}), &rc);
  EXPECT_EQ(rc, 9);
  // An update to 0 empties the table; two updates may open a block.
  EXPECT_EQ(hpack_test::Decode(c, Bytes({0x20, 0x3F, 0x21, 0x82, 0x84}), &rc),
            (Headers{{":method", "GET"}, {":path", "/"}}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(c.DecoderTableLimit, 64);
  EXPECT_EQ(c.DecoderTable.DynamicCount(), 0);
  EXPECT_EQ(c.DecoderTable.Size, 0);
  hpack_test::Decode(c, Bytes({0x20}), &rc);
  // With a limit of 0 a literal with indexing is decoded but not kept.
  EXPECT_EQ(hpack_test::Decode(c, Bytes({0x40, 0x01, 'n', 0x01, 'v'}), &rc), (Headers{{"n", "v"}}));
  EXPECT_EQ(c.DecoderTable.DynamicCount(), 0);
}

TEST(HpackDecoder, TakesEveryRepresentation) {
  Http2Connection c;
  int rc = -1;
  // Never-indexed and without-indexing literals leave the table alone.
  const Headers got =
      hpack_test::Decode(c, Bytes({0x10, 0x01, 'a', 0x01, 'b', 0x01, 0x01, 'c', 0x00, 0x01, 'x', 0x02, 'z', 'y'}), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(got, (Headers{{"a", "b"}, {":authority", "c"}, {"x", "zy"}}));
  EXPECT_EQ(c.DecoderTable.DynamicCount(), 0);
}

// Blocks that python3-hpack's encoder wrote with a NUL, CR or LF in a name or
// a value, each between two good fields, and two more blocks from the same
// encoder, indexing the first good field and then the bad one:
// python3-hpack's decoder gives the bytes back whole. The same decoder's verdict on blocks with index 0 and
// with table size updates before and after a field.
const char* kMalformedFields = R"(
import hpack
for byte in (b'\0', b'\r', b'\n'):
    for where in ('name', 'value'):
        bad = (b'x-bad' + byte + b'n', b'v') if where == 'name' else (b'x-bad', b'a' + byte + b'b')
        e = hpack.Encoder()
        first = e.encode([(b'x-first', b'1'), bad, (b'x-last', b'2')], huffman=False)
        second = e.encode([(b'x-first', b'1')])
        third = e.encode([bad])
        fields = hpack.Decoder().decode(first, raw=True)
        print('F', first.hex(), second.hex(), third.hex(), ';'.join(n.hex() + ':' + v.hex() for n, v in fields))
for block in ('80', '8280', '2082', '203fe11f82', '8220', '823fe11f', '00016101628220'):
    try:
        hpack.Decoder().decode(bytes.fromhex(block))
        print('B', block, 'ok')
    except hpack.HPACKError as error:
        print('B', block, 'refused')
)";

TEST(HpackDecoder, AgreesWithPython3HpackOnRefusedBlocks) {
  std::string oracle;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kMalformedFields, "", &oracle))
      << "python3-hpack is needed (scripts/install-deps.sh)";
  std::istringstream lines(oracle);
  int fieldCases = 0, blockCases = 0;
  for (std::string kind; lines >> kind;) {
    if (kind == "B") {
      std::string hex, verdict;
      lines >> hex >> verdict;
      const auto bytes = cipher_test::Hex(hex);
      Http2Connection c;
      int rc = -1;
      hpack_test::Decode(c, std::string(bytes.begin(), bytes.end()), &rc);
      EXPECT_EQ(rc == 0 ? "ok" : "refused", verdict) << hex;
      ++blockCases;
      continue;
    }
    std::string firstHex, secondHex, thirdHex, fieldsHex;
    lines >> firstHex >> secondHex >> thirdHex >> fieldsHex;
    const auto first = cipher_test::Hex(firstHex), second = cipher_test::Hex(secondHex),
               third = cipher_test::Hex(thirdHex);
    // python3-hpack carries the forbidden byte whole: three fields, the middle one with all its bytes.
    ASSERT_EQ(std::count(fieldsHex.begin(), fieldsHex.end(), ';'), 2) << fieldsHex;
    Http2Connection c;
    int rc = -1;
    std::string error;
    EXPECT_EQ(hpack_test::Decode(c, std::string(first.begin(), first.end()), &rc, &error),
              (Headers{{"x-first", "1"}}))
        << firstHex;
    EXPECT_EQ(rc, 1) << firstHex;
    EXPECT_EQ(error, "PROTOCOL_ERROR: header field 1 holds a NUL, CR or LF byte.");
    // Every field entered the table, so the next block reads the same entries as the peer's.
    EXPECT_EQ(c.DecoderTable.DynamicCount(), 3);
    EXPECT_EQ(hpack_test::Decode(c, std::string(second.begin(), second.end()), &rc), (Headers{{"x-first", "1"}}))
        << secondHex;
    EXPECT_EQ(rc, 0);
    // The bad field taken from the table is refused again.
    EXPECT_EQ(hpack_test::Decode(c, std::string(third.begin(), third.end()), &rc), Headers{}) << thirdHex;
    EXPECT_EQ(rc, 1);
    ++fieldCases;
  }
  EXPECT_EQ(fieldCases, 6);
  EXPECT_EQ(blockCases, 7);
}

TEST(HpackEncoder, RefusesFieldsWithNulCrOrLfAndKeepsThePeerInStep) {
  for (const char* bad : {"a\0b", "a\rb", "a\nb"}) {
    const std::string text(bad, 3);
    struct Case {
      Headers fields;
      int refused;        // the field refused
      bool tableTouched;  // a field before it entered the table
    } cases[] = {
        {{{"x-bad", text}, {"x-new", "2"}}, 0, false},
        {{{"x-first", "1"}, {text, "v"}}, 1, false},  // indexed whole: nothing enters the table
        {{{"x-new", "2"}, {"x-bad", text}}, 1, true},
        {{{"x-new", "2"}, {text, "v"}}, 1, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(Hex(c.fields[c.refused].first + "=" + c.fields[c.refused].second));
      Http2Connection ours;
      hpack_test::NghttpInflater peer;
      Headers got;
      ASSERT_TRUE(peer.Decode(hpack_test::Encode(ours, {{"x-first", "1"}}), &got));
      ByteString out("old");
      EXPECT_EQ(Http2HeadersFrame::EncodeHeaderBlock(true, hpack_test::ToList(c.fields), ours, out), 1);
      EXPECT_EQ(out.Length(), 0);
      EXPECT_EQ(Http2HeadersFrame::FindMalformedField(hpack_test::ToList(c.fields)), c.refused);
      // The peer never saw the refused block; the next one decodes there as sent.
      const Headers next = {{"x-first", "1"}, {"x-new", "2"}};
      const std::string block = hpack_test::Encode(ours, next);
      EXPECT_EQ(static_cast<unsigned char>(block[0]), c.tableTouched ? 0x20 : 0xBE) << "an update to 0 first";
      ASSERT_TRUE(peer.Decode(block, &got));
      EXPECT_EQ(got, next);
    }
  }
  // A frame says which field it refused.
  Http2Connection c;
  velquor::Http2Session session(&c);
  session.RequestHeaders = hpack_test::ToList({{":method", "GET"}, {"x-bad", std::string("a\0b", 3)}});
  velquor::Http2HeadersFrame frame(&session);
  ByteString wire;
  EXPECT_EQ(frame.Encode(wire), 1);
  EXPECT_STREQ(frame.ErrorText.CStr(), "PROTOCOL_ERROR: request header field 1 holds a NUL, CR or LF byte.");
  EXPECT_EQ(wire.Length(), 0);
}

// The request and response sequences of RFC 7541 Appendix C, encoded by
// python3-hpack with and without Huffman coding (responses with a 256-byte
// table, so entries are evicted), one hex block per line, each followed by a
// line with the encoder's dynamic table.
const char* kAppendixC = R"(
import sys, hpack
requests = [
  [(':method','GET'),(':scheme','http'),(':path','/'),(':authority','www.example.com')],
  [(':method','GET'),(':scheme','http'),(':path','/'),(':authority','www.example.com'),('cache-control','no-cache')],
  [(':method','GET'),(':scheme','https'),(':path','/index.html'),(':authority','www.example.com'),('custom-key','custom-value')]]
responses = [
  [(':status','302'),('cache-control','private'),('date','Mon, 21 Oct 2013 20:13:21 GMT'),('location','https://www.example.com')],
  [(':status','307'),('cache-control','private'),('date','Mon, 21 Oct 2013 20:13:21 GMT'),('location','https://www.example.com')],
  [(':status','200'),('cache-control','private'),('date','Mon, 21 Oct 2013 20:13:22 GMT'),('location','https://www.example.com'),('content-encoding','gzip'),('set-cookie','foo=ASDJKHQKBZXOQWEOPIUAXQWEOIU; max-age=3600; version=1')]]
for huffman in (False, True):
    for lists, size in ((requests, 4096), (responses, 256)):
        e = hpack.Encoder()
        if size != 4096:
            e.header_table_size = size
        for headers in lists:
            print(('H' if huffman else 'R') + str(size) + ' ' + e.encode(headers, huffman=huffman).hex())
            print('T ' + ';'.join((n + b':' + v).hex() for n, v in e.header_table.dynamic_entries))
            print('L ' + ';'.join((n + ':' + v).encode().hex() for n, v in headers))
)";


TEST(HpackAppendixC, MatchesPython3HpackBlockForBlock) {
  std::string oracle;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kAppendixC, "", &oracle))
      << "python3-hpack is needed (scripts/install-deps.sh)";
  std::istringstream lines(oracle);
  std::string blockLine, tableLine, listLine;
  std::string sequence;
  Http2Connection encoder, decoder;
  int blocks = 0;
  while (std::getline(lines, blockLine) && std::getline(lines, tableLine) && std::getline(lines, listLine)) {
    const std::string tag = blockLine.substr(0, blockLine.find(' '));
    if (tag != sequence) {
      sequence = tag;
      encoder.Reset();
      decoder.Reset();
      if (tag.substr(1) == "256") encoder.SetPeerHeaderTableSize(256);
    }
    Headers headers;
    std::istringstream fields(listLine.substr(2));
    for (std::string f; std::getline(fields, f, ';');) {
      const auto bytes = cipher_test::Hex(f);
      const std::string text(bytes.begin(), bytes.end());
      headers.emplace_back(text.substr(0, text.find(':', 1)), text.substr(text.find(':', 1) + 1));
    }
    const std::string block = hpack_test::Encode(encoder, headers, tag[0] == 'H');
    EXPECT_EQ(tag + " " + hpack_test::PlainHex(block), blockLine);
    int rc = -1;
    EXPECT_EQ(hpack_test::Decode(decoder, block, &rc), headers) << blockLine;
    EXPECT_EQ(rc, 0);
    std::string table;
    for (int i = 62; i < decoder.DecoderTable.Count(); ++i) {
      if (i > 62) table += ';';
      const auto* e = decoder.DecoderTable.GetEntry(i);
      table += hpack_test::PlainHex(std::string(e->Name.CStr()) + ":" + e->Value.CStr());
    }
    EXPECT_EQ("T " + table, tableLine) << blockLine;
    ++blocks;
  }
  EXPECT_EQ(blocks, 12);
}

}  // namespace
