// GSS-API MIC and Wrap tokens between two clients in memory, one as the
// initiator and one as the acceptor: header layout and flags, sequence
// numbers, MIT libkrb5 as the oracle of the key usages, the refused forms,
// tokens that come back to their sender, replays, and streaming against
// one-shot operation.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kerberos/kerberos_client.h"
#include "mit_crypto.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

constexpr int kAllTypes[] = {17, 18, 19, 20, 23};

int KeyBytes(int etype) { return etype == 17 || etype == 19 || etype == 23 ? 16 : 32; }
int ChecksumType(int etype) { return etype == 17 ? 15 : etype == 18 ? 16 : etype == 23 ? -138 : etype; }

// An initiator and an acceptor that share the acceptor's subkey (or, with
// subkey false, the initiator's context key).
struct Pair {
  Pair(int etype, bool subkey, int initiatorSequence = 100, int acceptorSequence = 5000) {
    key = std::string(static_cast<size_t>(KeyBytes(etype)), '\x5a');
    for (KerberosClient* c : {&initiator, &acceptor}) {
      c->CurrentEncryptionType = etype;
      (subkey ? c->ApRepSubkey : c->ContextKey).Assign(key.data(), static_cast<int>(key.size()));
      c->LocalSequenceNumber = initiatorSequence;
      c->RemoteSequenceNumber = acceptorSequence;
    }
    acceptor.IsInitiator = 0;
  }
  std::string key;
  KerberosClient initiator;
  KerberosClient acceptor;
};

std::string Header(const ByteString& token) { return Str(token).substr(0, 16); }

TEST(GssTokens, HeadersCarryFlagsAndSequenceNumbers) {
  Pair subkey(18, true, 7), plain(18, false, 7);
  ByteString a, b, c, d;
  ASSERT_EQ(subkey.initiator.GetMic("m", 1, a), 0);
  ASSERT_EQ(subkey.initiator.GetMic("m", 1, b), 0);
  ASSERT_EQ(subkey.acceptor.GetMic("m", 1, c), 0);
  ASSERT_EQ(plain.initiator.Wrap("m", 1, d), 0);
  EXPECT_EQ(Header(a), std::string("\x04\x04\x04\xff\xff\xff\xff\xff\0\0\0\0\0\0\0\x07", 16));
  EXPECT_EQ(Header(b), std::string("\x04\x04\x04\xff\xff\xff\xff\xff\0\0\0\0\0\0\0\x08", 16));
  EXPECT_EQ(Header(c), std::string("\x04\x04\x05\xff\xff\xff\xff\xff\0\0\0\0\0\0\x13\x88", 16));
  EXPECT_EQ(Header(d), std::string("\x05\x04\x02\xff\0\0\0\0\0\0\0\0\0\0\0\x07", 16));
  EXPECT_EQ(subkey.initiator.LocalSequenceNumber, 9);
  // A negative number is sign-extended.
  Pair negative(17, true, -2);
  ASSERT_EQ(negative.initiator.GetMic("", 0, a), 0);
  EXPECT_EQ(Header(a).substr(8), std::string("\xff\xff\xff\xff\xff\xff\xff\xfe", 8));
}

TEST(GssTokens, MitComputesTheSameChecksumAndOpensTheWrapUnderTheSendersUsage) {
  for (int etype : kAllTypes) {
    for (bool fromAcceptor : {false, true}) {
      SCOPED_TRACE(std::to_string(etype) + (fromAcceptor ? " acceptor" : " initiator"));
      Pair pair(etype, true);
      KerberosClient& sender = fromAcceptor ? pair.acceptor : pair.initiator;
      const std::string message = "a message of some length, " + std::to_string(etype);
      ByteString mic, wrap;
      ASSERT_EQ(sender.GetMic(message.data(), static_cast<int>(message.size()), mic), 0);
      ASSERT_EQ(sender.Wrap(message.data(), static_cast<int>(message.size()), wrap), 0);
      EXPECT_EQ(Str(mic).substr(16), mit::Checksum(ChecksumType(etype), etype, pair.key, fromAcceptor ? 23 : 25,
                                                   message + Header(mic)));
      std::string plain;
      ASSERT_TRUE(mit::Decrypt(etype, pair.key, fromAcceptor ? 22 : 24, Str(wrap).substr(16), &plain));
      EXPECT_EQ(plain, message + Header(wrap));
    }
  }
}

TEST(GssTokens, PeersVerifyAndUnwrapEachOthersTokensOnceAndInOrder) {
  for (int etype : kAllTypes) {
    for (bool subkey : {true, false}) {
      SCOPED_TRACE(std::to_string(etype) + (subkey ? " subkey" : " context key"));
      Pair pair(etype, subkey);
      for (int round = 0; round < 2; ++round) {
        for (bool fromAcceptor : {false, true}) {
          KerberosClient& sender = fromAcceptor ? pair.acceptor : pair.initiator;
          KerberosClient& receiver = fromAcceptor ? pair.initiator : pair.acceptor;
          const std::string message(static_cast<size_t>(round * 37), 'q');
          ByteString mic, wrap, out;
          ASSERT_EQ(sender.GetMic(message.data(), static_cast<int>(message.size()), mic), 0);
          ASSERT_EQ(sender.Wrap(message.data(), static_cast<int>(message.size()), wrap), 0);
          EXPECT_EQ(receiver.VerifyMic(mic.Data(), mic.Length(), message.data(), static_cast<int>(message.size())), 0)
              << receiver.lastErrorText.CStr();
          EXPECT_EQ(receiver.Unwrap(wrap.Data(), wrap.Length(), out), 0) << receiver.lastErrorText.CStr();
          EXPECT_EQ(Str(out), message);
          // The same tokens again are replays; handed back to their sender they are refused too.
          EXPECT_EQ(receiver.VerifyMic(mic.Data(), mic.Length(), message.data(), static_cast<int>(message.size())), 953);
          EXPECT_STREQ(receiver.lastErrorText.CStr(), "Invalid MIC token: sequence number replayed or out of order");
          EXPECT_EQ(receiver.Unwrap(wrap.Data(), wrap.Length(), out), 953);
          EXPECT_EQ(sender.Unwrap(wrap.Data(), wrap.Length(), out), 953);
          EXPECT_STREQ(sender.lastErrorText.CStr(), "Invalid Wrap token: sent by this side of the context");
          // A different message fails the checksum.
          EXPECT_EQ(receiver.VerifyMic(mic.Data(), mic.Length(), "other", 5), 953);
        }
      }
    }
  }
}

// Wrap tokens without confidentiality (a SASL security layer's integrity):
// the message in the clear, EC the checksum's length, and MIT's checksum
// under the sender's seal usage over the message and the header with EC
// and RRC zero. The peer opens them, also rotated by RRC; a changed byte,
// a wrong EC and a replay are refused.
TEST(GssTokens, IntegrityWrapTokensMatchMitAndOpenOnce) {
  for (int etype : kAllTypes) {
    for (bool fromAcceptor : {false, true}) {
      SCOPED_TRACE(std::to_string(etype) + (fromAcceptor ? " acceptor" : " initiator"));
      Pair pair(etype, true);
      KerberosClient& sender = fromAcceptor ? pair.acceptor : pair.initiator;
      KerberosClient& receiver = fromAcceptor ? pair.initiator : pair.acceptor;
      const std::string message = "\x01\x10\0\0 offer " + std::to_string(etype);
      ByteString token, out;
      ASSERT_EQ(sender.WrapIntegrity(message.data(), static_cast<int>(message.size()), token), 0);
      const std::string t = Str(token);
      const int ec = (static_cast<uint8_t>(t[4]) << 8) | static_cast<uint8_t>(t[5]);
      EXPECT_EQ(t.substr(0, 4), std::string(fromAcceptor ? "\x05\x04\x05\xff" : "\x05\x04\x04\xff", 4));
      EXPECT_EQ(t.substr(6, 2), std::string("\0\0", 2));
      ASSERT_EQ(static_cast<size_t>(ec), t.size() - 16 - message.size());
      EXPECT_EQ(t.substr(16, message.size()), message);
      std::string zeroed = t.substr(0, 16);
      zeroed.replace(4, 4, std::string(4, '\0'));
      EXPECT_EQ(t.substr(16 + message.size()),
                mit::Checksum(ChecksumType(etype), etype, pair.key, fromAcceptor ? 22 : 24, message + zeroed));
      bool sealed = true;
      // Rotated right by 5 (RRC 5) it still opens, once.
      std::string rotated = t.substr(0, 16);
      const std::string body = t.substr(16);
      rotated[7] = 5;
      rotated += body.substr(body.size() - 5) + body.substr(0, body.size() - 5);
      ASSERT_EQ(receiver.UnwrapMessage(rotated.data(), static_cast<int>(rotated.size()), out, sealed), 0)
          << Str(receiver.lastErrorText);
      EXPECT_FALSE(sealed);
      EXPECT_EQ(Str(out), message);
      EXPECT_NE(receiver.UnwrapMessage(t.data(), static_cast<int>(t.size()), out, sealed), 0);
      EXPECT_EQ(Str(receiver.lastErrorText), "Invalid Wrap token: sequence number replayed or out of order");
      // A changed message byte or EC, in a fresh token.
      for (int at : {16, 5}) {
        token.Clear();
        ASSERT_EQ(sender.WrapIntegrity(message.data(), static_cast<int>(message.size()), token), 0);
        std::string bad = Str(token);
        bad[at] = static_cast<char>(bad[at] ^ 1);
        EXPECT_NE(receiver.UnwrapMessage(bad.data(), static_cast<int>(bad.size()), out, sealed), 0) << at;
        EXPECT_TRUE(out.IsEmpty());
      }
      // A sealed token goes to the sealed path.
      token.Clear();
      ASSERT_EQ(sender.Wrap(message.data(), static_cast<int>(message.size()), token), 0);
      ASSERT_EQ(receiver.UnwrapMessage(token.Data(), token.Length(), out, sealed), 0) << Str(receiver.lastErrorText);
      EXPECT_TRUE(sealed);
      EXPECT_EQ(Str(out), message);
    }
  }
}

TEST(GssTokens, AGapInTheSequenceIsAcceptedAnOlderNumberIsNot) {
  Pair pair(17, true);
  ByteString first, second, third, out;
  ASSERT_EQ(pair.initiator.Wrap("1", 1, first), 0);
  ASSERT_EQ(pair.initiator.Wrap("2", 1, second), 0);
  ASSERT_EQ(pair.initiator.Wrap("3", 1, third), 0);
  EXPECT_EQ(pair.acceptor.Unwrap(second.Data(), second.Length(), out), 0);
  EXPECT_EQ(pair.acceptor.Unwrap(first.Data(), first.Length(), out), 953);
  EXPECT_EQ(pair.acceptor.Unwrap(third.Data(), third.Length(), out), 0);
  EXPECT_EQ(Str(out), "3");
  // The AcceptorSubkey flag must match the key in use.
  Pair other(17, false);
  ByteString mic;
  ASSERT_EQ(pair.initiator.GetMic("m", 1, mic), 0);
  EXPECT_EQ(other.acceptor.VerifyMic(mic.Data(), mic.Length(), "m", 1), 953);
  EXPECT_STREQ(other.acceptor.lastErrorText.CStr(),
               "Invalid MIC token: AcceptorSubkey flag does not match the context key");
}

struct Refusal {
  const char* what;
  bool wrap;
  int length;     // of the token, cut from a good one (0: the whole token)
  int offset;     // a byte to change, or -1
  uint8_t value;
  const char* text;
  bool flip = false;  // value is XORed into a byte of checksum or cipher text, which can hold any value
};

const Refusal kRefusals[] = {
    {"MIC of 15 bytes", false, 15, -1, 0, "Invalid MIC token: too short"},
    {"MIC header only", false, 16, -1, 0, "Invalid checksum in the MIC Token"},
    {"MIC id", false, 0, 0, 0x05, "Invalid MIC token id"},
    {"MIC sealed", false, 0, 2, 0x06, "Invalid MIC token"},
    {"MIC filler", false, 0, 5, 0x00, "Invalid MIC token filler"},
    {"MIC checksum", false, 0, 20, 0xFF, "Invalid checksum in the MIC Token", true},
    {"Wrap of 15 bytes", true, 15, -1, 0, "Invalid Wrap token: too short"},
    {"Wrap id", true, 0, 1, 0x05, "Invalid Wrap token id"},
    {"Wrap not sealed", true, 0, 2, 0x04, "Invalid Wrap token: not sealed"},
    {"Wrap filler", true, 0, 3, 0xFE, "Invalid Wrap token Filler"},
    {"Wrap EC 00 10", true, 0, 5, 0x10, "Wrap token with non-zero EC field is not supported"},
    {"Wrap RRC 00 01", true, 0, 7, 0x01, "Wrap token with non-zero RCC field is not supported"},
    {"Wrap cipher", true, 0, 30, 0xFF, "Integrity check error.", true},
};

TEST(GssTokens, MalformedTokensAreRefusedWithTheirTexts) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    Pair pair(18, true);
    ByteString token, out;
    ASSERT_EQ(r.wrap ? pair.initiator.Wrap("message", 7, token) : pair.initiator.GetMic("message", 7, token), 0);
    std::string bytes = Str(token);
    if (r.length != 0) bytes.resize(static_cast<size_t>(r.length));
    if (r.offset >= 0) {
      char& b = bytes[static_cast<size_t>(r.offset)];
      b = static_cast<char>(r.flip ? (static_cast<uint8_t>(b) ^ r.value) : r.value);
    }
    const int rc = r.wrap ? pair.acceptor.Unwrap(bytes.data(), static_cast<int>(bytes.size()), out)
                          : pair.acceptor.VerifyMic(bytes.data(), static_cast<int>(bytes.size()), "message", 7);
    EXPECT_EQ(rc, 953);
    EXPECT_STREQ(pair.acceptor.lastErrorText.CStr(), r.text);
    EXPECT_TRUE(out.IsEmpty());
  }
}

TEST(GssTokens, StreamingFormsEqualTheOneShotOnes) {
  const std::string message = "a message that arrives in three blocks of differing sizes, " + std::string(70, 'z');
  const size_t cuts[] = {1, 40, message.size()};
  for (int etype : {17, 18, 19, 20}) {
    SCOPED_TRACE(etype);
    Pair pair(etype, true);
    // MIC in three blocks equals the one-shot MIC under the same number.
    ByteString oneShot, streamed, out;
    pair.initiator.LocalSequenceNumber = 200;
    ASSERT_EQ(pair.initiator.GetMic(message.data(), static_cast<int>(message.size()), oneShot), 0);
    pair.initiator.LocalSequenceNumber = 200;
    size_t at = 0;
    for (size_t cut : cuts) {
      ASSERT_EQ(pair.initiator.GetMicBlock(message.data() + at, static_cast<int>(cut - at), cut == message.size(), out), 0);
      at = cut;
    }
    EXPECT_EQ(Str(out), Str(oneShot));
    EXPECT_EQ(pair.initiator.LocalSequenceNumber, 201);
    // Verified piece by piece; the token is given with the first block only.
    at = 0;
    for (size_t cut : cuts) {
      const char* token = at == 0 ? oneShot.Data() : nullptr;
      ASSERT_EQ(pair.acceptor.VerifyMicBlock(token, at == 0 ? oneShot.Length() : 0, message.data() + at,
                                             static_cast<int>(cut - at), cut == message.size()),
                0)
          << pair.acceptor.lastErrorText.CStr();
      at = cut;
    }

    // Wrap in blocks of 1, 15, 16 and 100 bytes: the one-shot Unwrap reads it,
    // and the streaming Unwrap fed one byte at a time gives the same message.
    for (size_t block : {size_t{1}, size_t{15}, size_t{16}, size_t{100}}) {
      ByteString token, plain, pieces;
      for (size_t from = 0; from < message.size(); from += block) {
        const size_t n = std::min(block, message.size() - from);
        ASSERT_EQ(pair.acceptor.WrapBlock(message.data() + from, static_cast<int>(n), from + n == message.size(), token),
                  0);
      }
      ASSERT_EQ(pair.initiator.Unwrap(token.Data(), token.Length(), plain), 0) << pair.initiator.lastErrorText.CStr();
      EXPECT_EQ(Str(plain), message);
      token.Clear();
      ASSERT_EQ(pair.acceptor.Wrap(message.data(), static_cast<int>(message.size()), token), 0);
      for (int i = 0; i < token.Length(); ++i) {
        ByteString part;
        ASSERT_EQ(pair.initiator.UnwrapBlock(token.Data() + i, 1, i + 1 == token.Length(), part), 0)
            << i << " " << pair.initiator.lastErrorText.CStr();
        pieces.AppendString(part);
      }
      EXPECT_EQ(Str(pieces), message);
    }
  }
}

TEST(GssTokens, StreamingUnwrapOfCutTokens) {
  Pair pair(17, true);
  ByteString token, out;
  ASSERT_EQ(pair.initiator.Wrap("message", 7, token), 0);
  // Ending inside the header, or right after it, is a short token (202).
  for (int cut : {10, 16, 40}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(pair.acceptor.UnwrapBlock(token.Data(), cut, true, out), 202);
    EXPECT_STREQ(pair.acceptor.lastErrorText.CStr(), "Invalid Wrap token: too short");
  }
  // A changed cipher byte fails the final call; the whole token then passes.
  std::string bad = Str(token);
  bad[20] ^= 1;
  EXPECT_EQ(pair.acceptor.UnwrapBlock(bad.data(), static_cast<int>(bad.size()), true, out), 953);
  out.Clear();
  EXPECT_EQ(pair.acceptor.UnwrapBlock(token.Data(), token.Length(), true, out), 0);
  EXPECT_EQ(Str(out), "message");
}

TEST(GssTokens, StreamingNeedsAnAesTypeWhileOneShotServesRc4) {
  Pair pair(23, true);
  ByteString out;
  EXPECT_EQ(pair.initiator.GetMicBlock("m", 1, true, out), 702);
  EXPECT_EQ(pair.initiator.WrapBlock("m", 1, true, out), 702);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_STREQ(pair.initiator.lastErrorText.CStr(), "Not supported");
  EXPECT_EQ(pair.initiator.LocalSequenceNumber, 100);
  ASSERT_EQ(pair.initiator.Wrap("m", 1, out), 0);
  ByteString plain;
  EXPECT_EQ(pair.acceptor.Unwrap(out.Data(), out.Length(), plain), 0) << pair.acceptor.lastErrorText.CStr();
  EXPECT_EQ(Str(plain), "m");
}

}  // namespace
}  // namespace velquor
