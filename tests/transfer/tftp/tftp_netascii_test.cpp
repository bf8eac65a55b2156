// The netascii conversion on its own: blocks cut anywhere, pairs cut by a
// block's end, and wire bytes that are no netascii (a CR before another
// byte), which keep both bytes. The transfers themselves are checked
// against tftp-hpa in the client and server tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "transfer/tftp/tftp_netascii.h"

namespace velquor::tftp {
namespace {

// Encodes local in blocks of size wire bytes; the blocks joined with '|'.
std::string EncodeInBlocks(const std::string& local, int size) {
  NetasciiEncoder encoder;
  size_t taken = 0;
  auto read = [&](char* buffer, int room, int& got) {
    got = static_cast<int>(std::min<size_t>(static_cast<size_t>(room), local.size() - taken));
    local.copy(buffer, static_cast<size_t>(got), taken);
    taken += static_cast<size_t>(got);
    return 0;
  };
  std::string joined;
  for (;;) {
    char block[16];
    int n = 0;
    EXPECT_EQ(encoder.Fill(block, size, n, read), 0);
    joined += std::string(block, static_cast<size_t>(n)) + "|";
    if (n < size) break;
  }
  EXPECT_EQ(encoder.Consumed(), static_cast<int64_t>(local.size()));
  return joined;
}

// Decodes wire cut into packets at the '|' marks.
std::string DecodePackets(const std::string& packets) {
  NetasciiDecoder decoder;
  std::string local;
  size_t start = 0;
  for (size_t bar = packets.find('|'); bar != std::string::npos; bar = packets.find('|', start)) {
    char out[32];
    const int n = decoder.Decode(packets.data() + start, static_cast<int>(bar - start), out);
    local.append(out, static_cast<size_t>(n));
    start = bar + 1;
  }
  char tail[1];
  local.append(tail, static_cast<size_t>(decoder.Finish(tail)));
  return local;
}

const std::string kNul(1, '\0');

TEST(TftpNetascii, EncodesInBlocks) {
  struct Case {
    std::string local;
    int size;
    std::string blocks;
  };
  const Case cases[] = {
      {"", 4, "|"},
      {"abcd", 4, "abcd||"},                         // a last full block: an empty one follows
      {"ab\ncd", 4, "ab\r\n|cd|"},
      {"abc\nd", 4, "abc\r|\nd|"},                   // CR LF cut by the block's end
      {"abc\r", 4, "abc\r|" + kNul + "|"},           // CR NUL cut, and a CR last
      {"\r\n\n\r", 4, "\r" + kNul + "\r\n|\r\n\r" + kNul + "||"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeInBlocks(c.local, c.size), c.blocks) << c.local;
}

TEST(TftpNetascii, DecodesAcrossPackets) {
  struct Case {
    std::string packets;
    std::string local;
  };
  const Case cases[] = {
      {"ab\r\n|cd|", "ab\ncd"},
      {"abc\r|\nd|", "abc\nd"},
      {"abc\r|" + kNul + "|", "abc\r"},
      {"abc\r|", "abc\r"},                           // a CR that ends the transfer
      {"a\rb|", "a\rb"},                             // no netascii: both bytes kept
      {"a\r|b|", "a\rb"},
      {"\r\r\n|", "\r\n"},
      {"\r" + kNul + "\r" + kNul + "|", "\r\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePackets(c.packets), c.local) << c.packets;
}

TEST(TftpNetascii, ModeNames) {
  EXPECT_EQ(TransferModeOf("octet", 5), TransferMode::kOctet);
  EXPECT_EQ(TransferModeOf("NETASCII", 8), TransferMode::kNetascii);
  EXPECT_EQ(TransferModeOf("mail", 4), TransferMode::kUnknown);
  EXPECT_EQ(TransferModeOf("", 0), TransferMode::kUnknown);
  EXPECT_EQ(TransferModeOf("octets", 6), TransferMode::kUnknown);
}

}  // namespace
}  // namespace velquor::tftp
