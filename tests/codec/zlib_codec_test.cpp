// ZlibCodec: the permessage-deflate example of RFC 7692 with and without
// context takeover, zlib framing read by zlib itself, windows that grow, and
// the failures that must stay until Reset (corrupt data, output past the
// owner's bound, a stream zlib would not start).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/compression/zlib_codec.h"
#include "codec_test_util.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

std::string Bytes(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)); }

// A sending and a receiving codec as the WebSocket owners set them up.
struct PerMessageDeflate {
  ZlibCodec send, receive;
  PerMessageDeflate() {
    for (ZlibCodec* c : {&send, &receive}) {
      c->Level = 6;
      c->FlushMode = Z_SYNC_FLUSH;
      c->Raw = 1;
    }
  }
  std::string Send(const std::string& text) {
    const uint8_t* out;
    int n;
    EXPECT_EQ(0, send.Compress(text.data(), static_cast<int>(text.size()), out, n));
    ByteString payload;
    EXPECT_EQ(0, ZlibCodec::TrimMessageTail(out, n, payload));
    return Str(payload);
  }
  std::string Receive(const std::string& payload) {
    ByteString message;
    message.Assign(payload.data(), static_cast<int>(payload.size()));
    ZlibCodec::AppendMessageTail(message);
    const uint8_t* out;
    int n;
    EXPECT_EQ(0, receive.Decompress(message.Data(), message.Length(), out, n));
    return Bytes(out, n);
  }
};

TEST(ZlibCodec, PerMessageDeflateHelloWithAndWithoutContextTakeover) {
  const std::string hello("\xf2\x48\xcd\xc9\xc9\x07\x00", 7);
  PerMessageDeflate takeover;
  const std::string first = takeover.Send("Hello");
  EXPECT_EQ(hello, first);
  const std::string second = takeover.Send("Hello");
  EXPECT_LT(second.size(), first.size());  // a back-reference into the first
  EXPECT_EQ("Hello", takeover.Receive(first));
  EXPECT_EQ("Hello", takeover.Receive(second));

  PerMessageDeflate none;
  for (int i = 0; i < 2; ++i) {
    none.send.Reset();
    EXPECT_EQ(hello, none.Send("Hello"));
    none.send.Reset();
    none.receive.Reset();
    EXPECT_EQ("Hello", none.Receive(hello));
    none.receive.Reset();
  }
  // An empty message: 00 00 00 FF FF, trimmed to one 00, decodes to nothing.
  PerMessageDeflate empty;
  EXPECT_EQ(std::string(1, '\0'), empty.Send(""));
  EXPECT_EQ("", empty.Receive(std::string(1, '\0')));
}

TEST(ZlibCodec, MessageTailRules) {
  struct Case {
    std::string in, trimmed, appended;
  };
  const std::string tail("\0\0\xFF\xFF", 4);
  const Case cases[] = {
      {"", "", ""},
      {tail, tail, tail},
      {"ab", "ab", "ab" + tail},
      {"x" + tail, "x", "x" + tail},
      {"hello", std::string("hello\0", 6), "hello" + tail},
  };
  for (const Case& c : cases) {
    ByteString out;
    ASSERT_EQ(0, ZlibCodec::TrimMessageTail(c.in.data(), static_cast<int>(c.in.size()), out));
    EXPECT_EQ(c.trimmed, Str(out));
    ByteString message;
    message.Assign(c.in.data(), static_cast<int>(c.in.size()));
    ASSERT_EQ(0, ZlibCodec::AppendMessageTail(message));
    EXPECT_EQ(c.appended, Str(message));
  }
}

TEST(ZlibCodec, ZlibFramingIsReadByZlibAndWindowsGrow) {
  ZlibCodec codec;
  const std::string big = codec_test::PseudoRandom(300000, 5);  // compresses to more than one window
  const uint8_t* out;
  int n;
  ASSERT_EQ(0, codec.Compress(big.data(), static_cast<int>(big.size()), out, n));
  ASSERT_GT(n, ZlibCodec::kWindow);
  EXPECT_EQ(0x78, out[0]);
  std::vector<uint8_t> back(big.size());
  uLongf backLength = static_cast<uLongf>(back.size());
  // A full flush leaves the stream open: inflate it by hand.
  z_stream s{};
  ASSERT_EQ(Z_OK, inflateInit(&s));
  s.next_in = const_cast<Bytef*>(out);
  s.avail_in = static_cast<uInt>(n);
  s.next_out = back.data();
  s.avail_out = static_cast<uInt>(backLength);
  EXPECT_NE(Z_DATA_ERROR, inflate(&s, Z_SYNC_FLUSH));
  EXPECT_EQ(big.size(), s.total_out);
  inflateEnd(&s);
  EXPECT_EQ(0, memcmp(back.data(), big.data(), big.size()));

  // The codec's own decompressor, fed in two halves of a cut block.
  ZlibCodec receiver;
  receiver.MaxOutput = 0;
  const std::string compressed = Bytes(out, n);
  const uint8_t* d;
  int dn;
  ASSERT_EQ(0, receiver.Decompress(compressed.data(), 1000, d, dn));
  std::string got = Bytes(d, dn);
  ASSERT_EQ(0, receiver.Decompress(compressed.data() + 1000, static_cast<int>(compressed.size()) - 1000, d, dn));
  got += Bytes(d, dn);
  EXPECT_TRUE(got == big);

  // After Reset the next call starts a new stream with a new header.
  codec.Reset();
  ASSERT_EQ(0, codec.Compress("abc", 3, out, n));
  EXPECT_EQ(0x78, out[0]);
}

TEST(ZlibCodec, FailuresStayUntilReset) {
  // Corrupt data.
  ZlibCodec codec;
  const uint8_t* out;
  int n;
  EXPECT_EQ(kZlibCodecStreamError, codec.Decompress("\x78\x9c\xff\xff\xff\xff", 6, out, n));
  EXPECT_EQ(kZlibCodecStreamError, codec.Decompress("", 0, out, n));
  codec.Reset();
  ZlibCodec sender;
  ASSERT_EQ(0, sender.Compress("ok", 2, out, n));
  const std::string ok = Bytes(out, n);
  ASSERT_EQ(0, codec.Decompress(ok.data(), static_cast<int>(ok.size()), out, n));
  EXPECT_EQ("ok", Bytes(out, n));

  // About 1 KB that inflates to 1 MB: past the owner's bound of 64 KB.
  const std::string zeros(1 << 20, '\0');
  ZlibCodec bomb;
  bomb.Level = 9;
  ASSERT_EQ(0, bomb.Compress(zeros.data(), static_cast<int>(zeros.size()), out, n));
  ASSERT_LT(n, 1200);
  const std::string small = Bytes(out, n);
  ZlibCodec bounded;
  bounded.MaxOutput = 65536;
  EXPECT_EQ(kZlibCodecStreamError, bounded.Decompress(small.data(), static_cast<int>(small.size()), out, n));
  EXPECT_EQ(kZlibCodecStreamError, bounded.Decompress(ok.data(), static_cast<int>(ok.size()), out, n));
  bounded.Reset();
  bounded.MaxOutput = 2 << 20;
  ASSERT_EQ(0, bounded.Decompress(small.data(), static_cast<int>(small.size()), out, n));
  EXPECT_EQ(1 << 20, n);

  // A stream zlib refuses to start (level 42): 508, and 508 again, not a
  // silent empty success.
  ZlibCodec refused;
  refused.Level = 42;
  EXPECT_EQ(kZlibCodecInitFailed, refused.Compress("x", 1, out, n));
  EXPECT_EQ(kZlibCodecInitFailed, refused.Compress("x", 1, out, n));
  refused.Reset();
  refused.Level = 1;
  EXPECT_EQ(0, refused.Compress("x", 1, out, n));
}

}  // namespace
}  // namespace velquor
