// NTLM message layouts: the negotiate message byte for byte, the little-endian
// buffer's bounds, the refusals of challenge messages and the reading of
// target information that is cut, unterminated or points outside.
#include <gtest/gtest.h>

#include <string>

#include "net/auth/ntlm_authenticator.h"
#include "net/auth/ntlm_message_buffer.h"
#include "ntlm_test_messages.h"
#include "test_util.h"

namespace velquor {
namespace {

using ntlm_test::Challenge;
using test_util::SpacedHex;

TEST(NtlmMessages, NegotiateMessageBytes) {
  NtlmAuthenticator a;
  NtlmMessageBuffer m;
  ASSERT_EQ(a.BuildNegotiateMessage(m), 0);
  EXPECT_EQ(SpacedHex(m),
            "4E 54 4C 4D 53 53 50 00 01 00 00 00 07 82 08 A2 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 0F");
  EXPECT_EQ(a.Flags, 0xA2088207u);

  a.SetCredentials("NTLM", "EXAMPLE\\alice", "pw");
  ASSERT_EQ(a.BuildNegotiateMessage(m), 0);
  ASSERT_EQ(m.Length(), 47);
  EXPECT_EQ(SpacedHex(m.Data() + 12, 4), "07 92 08 A2");
  EXPECT_EQ(SpacedHex(m.Data() + 16, 8), "07 00 07 00 28 00 00 00");
  EXPECT_EQ(std::string(m.Data() + 40, 7), "EXAMPLE");
  EXPECT_EQ(a.Flags, 0xA2088207u) << "the kept word never carries the domain bit";
}

TEST(NtlmMessages, BufferWidthsAndPositionedWrites) {
  NtlmMessageBuffer m;
  EXPECT_EQ(m.WriteInt(0x11223344, 4), 0);
  EXPECT_EQ(m.WriteInt(0xAABB, 2), 0);
  EXPECT_EQ(m.WriteInt(0x5, 3), 0);
  EXPECT_EQ(m.WriteInt(0xFFFFFFFF, 8), 0);
  EXPECT_EQ(SpacedHex(m), "44 33 22 11 BB AA 05 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(m.WriteInt(1, 100), 0);
  EXPECT_STREQ(m.ErrorText(), "");
  EXPECT_EQ(m.WriteInt(1, 101), 508);
  EXPECT_STREQ(m.ErrorText(), "Error in WriteInt: Attempt to overflow buffer.");

  NtlmMessageBuffer forty;
  forty.SetLengthZeroFill(40);
  EXPECT_EQ(forty.WriteBytesAt(36, "abcd", 0, 4), 0);
  EXPECT_EQ(forty.WriteBytesAt(37, "abcd", 0, 4), 508);
  EXPECT_EQ(forty.WriteIntAt(37, 1, 4), 508);
  EXPECT_EQ(forty.WriteBytesAt(-2, "abcd", 0, 4), 508);
  EXPECT_EQ(forty.WriteBytesAt(39, "abcd", 0, 0), 0) << "an empty write does nothing";
  EXPECT_EQ(std::string(forty.Data() + 36, 4), "abcd");
}

TEST(NtlmMessages, ReadsStopAtTheLoadedBytes) {
  NtlmMessageBuffer m;
  m.Load("\x01\x02\x03", 3);
  EXPECT_EQ(m.ReadInt(2), 0x0201u);
  EXPECT_EQ(m.ReadInt(4), 0x03u) << "bytes past the end read as zero";
  EXPECT_EQ(m.Cursor(), 6);
  ByteString field;
  EXPECT_EQ(m.CopyField(1, 0xFFFFFFFF, field), 0);
  EXPECT_EQ(SpacedHex(field), "02 03");
  EXPECT_EQ(m.CopyField(0xFFFFFFF0, 16, field), 0);
  EXPECT_TRUE(field.IsEmpty());
}

TEST(NtlmMessages, ChallengeRefusals) {
  struct Case {
    const char* name;
    std::string token;
    const char* text;
  };
  Challenge unicodeNtlm;
  Challenge ntlmOnly;
  ntlmOnly.flags = 0x00000200;
  Challenge charsetOnly;
  charsetOnly.flags = 0x00000003;
  Challenge essOnly;
  essOnly.flags = 0x00080002;
  std::string badSignature = ntlm_test::Build(unicodeNtlm);
  badSignature[1] = 'X';
  std::string type3 = ntlm_test::Build(unicodeNtlm);
  type3[8] = 3;
  // Target information whose offset, or whose end, lies past the message.
  Challenge withInfo;
  withInfo.flags = 0x00800201;
  withInfo.targetInfo = ntlm_test::AvPair(1, ntlm_test::Utf16("SRV")) + ntlm_test::AvPair(0, "");
  std::string infoPastTheEnd = ntlm_test::Build(withInfo);
  infoPastTheEnd[44] = static_cast<char>(infoPastTheEnd.size() + 1);
  std::string infoRunningPastTheEnd = ntlm_test::Build(withInfo);
  infoRunningPastTheEnd[40] = static_cast<char>(infoRunningPastTheEnd[40] + 1);
  const Case cases[] = {
      {"accepted", ntlm_test::Build(unicodeNtlm), nullptr},
      {"extended session security alone names a version", ntlm_test::Build(essOnly), nullptr},
      {"signature", badSignature, "Could not process server's NTLM authentication token: invalid signature."},
      {"type", type3, "Could not process server's NTLM authentication token: invalid message type."},
      {"charset", ntlm_test::Build(ntlmOnly), "Could not process server's NTLM authentication token: no charset negotiated."},
      {"version", ntlm_test::Build(charsetOnly),
       "Could not process server's NTLM authentication token: no NTLM version negotiated."},
      {"target information inside", ntlm_test::Build(withInfo), nullptr},
      {"target information past the end", infoPastTheEnd,
       "Could not process server's NTLM authentication token: target information outside the message."},
      {"target information running past the end", infoRunningPastTheEnd,
       "Could not process server's NTLM authentication token: target information outside the message."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NtlmAuthenticator a;
    ByteString token;
    token.Assign(c.token.data(), static_cast<int>(c.token.size()));
    const int rc = a.ReadChallengeMessage(token);
    if (c.text == nullptr) {
      EXPECT_EQ(rc, 0);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(test_util::Str(a.ErrorText), c.text);
    }
  }
}

// The kept flags after a challenge, and what the authenticate message carries.
TEST(NtlmMessages, ChallengeAdjustsTheKeptFlags) {
  struct Case {
    uint32_t challengeFlags;
    uint32_t kept;
  };
  const Case cases[] = {
      {0x00000201, 0xA2088205},  // Unicode selected: OEM dropped
      {0x00000205, 0xA2888205},  // target name supplied: TARGET_INFO added
      {0x00000202, 0xA2088207},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.challengeFlags);
    NtlmAuthenticator a;
    NtlmMessageBuffer negotiate;
    a.BuildNegotiateMessage(negotiate);
    Challenge ch;
    ch.flags = c.challengeFlags;
    ch.targetName = ntlm_test::Utf16("SERVER");
    const std::string bytes = ntlm_test::Build(ch);
    ByteString token;
    token.Assign(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(a.ReadChallengeMessage(token), 0);
    EXPECT_EQ(a.Flags, c.kept);
    NtlmMessageBuffer auth;
    const uint8_t cc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(a.BuildAuthenticateMessage(auth, cc, 0), 0);
    const std::string m(auth.Data(), static_cast<size_t>(auth.Length()));
    EXPECT_EQ(ntlm_test::Le(m, 60, 4), c.kept);
    // With NTLMv2 the LM response is left out once a target name came.
    EXPECT_EQ(ntlm_test::Le(m, 12, 2), (c.kept & 0x00800000) ? 0u : 24u);
  }
}

// Target information is taken as far as it goes; the NTLMv2 blob copies the
// pairs before the terminator, nothing from outside the message.
TEST(NtlmMessages, TargetInformationBounds) {
  struct Case {
    const char* name;
    uint32_t flags;
    std::string info;
    bool cutInfoOffset;
    std::string pairsInBlob;
  };
  const std::string two = ntlm_test::AvPair(2, ntlm_test::Utf16("DOM")) + ntlm_test::AvPair(1, ntlm_test::Utf16("SRV"));
  const Case cases[] = {
      {"two pairs", 0x00800201, two + ntlm_test::AvPair(0, ""), false, two},
      {"no terminator", 0x00800201, two, false, two},
      {"pair cut by the end", 0x00800201, ntlm_test::AvPair(2, "abcdef").substr(0, 7), false,
       std::string("\x02\x00\x03\x00" "abc", 7)},
      {"flag absent", 0x00000201, two + ntlm_test::AvPair(0, ""), false, ""},
      {"flag absent, offset past the end", 0x00000201, two, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Challenge ch;
    ch.flags = c.flags;
    ch.targetInfo = c.info;
    std::string bytes = ntlm_test::Build(ch);
    if (c.cutInfoOffset) bytes[44] = static_cast<char>(0xF0);  // offset 0x...F0 + beyond
    NtlmAuthenticator a;
    ByteString token;
    token.Assign(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(a.ReadChallengeMessage(token), 0);
    NtlmMessageBuffer auth;
    const uint8_t cc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(a.BuildAuthenticateMessage(auth, cc, 0), 0);
    const std::string nt = ntlm_test::Field(std::string(auth.Data(), static_cast<size_t>(auth.Length())), 20);
    ASSERT_EQ(nt.size(), 16 + 28 + c.pairsInBlob.size() + 8);
    EXPECT_EQ(nt.substr(16 + 28, c.pairsInBlob.size()), c.pairsInBlob);
    EXPECT_EQ(nt.substr(nt.size() - 8), std::string(8, '\0'));
  }
}

TEST(NtlmMessages, TargetNameOutsideTheMessageIsNotRead) {
  Challenge ch;
  ch.flags = 0x00000205;
  ch.targetName = ntlm_test::Utf16("SERVER");
  std::string bytes = ntlm_test::Build(ch);
  bytes[16] = static_cast<char>(0xFF);  // offset far past the end
  bytes[17] = static_cast<char>(0xFF);
  NtlmAuthenticator a;
  ByteString token;
  token.Assign(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(a.ReadChallengeMessage(token), 0);
  ByteString trace;
  EXPECT_EQ(a.DumpToken(token, trace), 0);
  EXPECT_NE(test_util::Str(trace).find("\tTarget Name: \r\n"), std::string::npos) << "the line, without a value";
}

TEST(NtlmMessages, CredentialsSplitAtTheFirstBackslash) {
  struct Case {
    const char* user;
    const char* domain;
    const char* name;
  };
  const Case cases[] = {
      {"EXAMPLE\\alice", "EXAMPLE", "alice"}, {"alice", "", "alice"},   {"A\\B\\c", "A", "B\\c"},
      {"\\alice", "", "alice"},              {"alice@example.org", "", "alice@example.org"},
  };
  for (const Case& c : cases) {
    NtlmAuthenticator a;
    a.Flags = 7;
    EXPECT_EQ(a.SetCredentials("NTLM", c.user, nullptr), 0);
    EXPECT_EQ(test_util::Str(a.Domain), c.domain) << c.user;
    EXPECT_EQ(test_util::Str(a.User), c.name) << c.user;
    EXPECT_TRUE(a.Password.IsEmpty());
    EXPECT_EQ(a.Flags, 7u);
  }
}

}  // namespace
}  // namespace velquor
