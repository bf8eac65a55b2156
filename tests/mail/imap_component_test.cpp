// The IMAP component through its exported functions: creation defaults, the
// properties that refuse or transform what they are given, the index rules
// of each list, and a session against the scripted peer with a message list
// longer than 65536 entries and part sizes beyond 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "imap_component_host.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

// Drives the component the way a host program would, with a fresh ImapHost in each test so that no
// setting carries over. The first three tests need no server: they set a property or call a
// method, then read back the value, the error code and the error text. The last one writes a long
// FETCH answer to a file, starts a peer process that plays it, and then has to connect, select and
// fetch in that order. ASSERT guards the steps that later checks build on, EXPECT the independent
// ones.
TEST(ImapComponent, CreationDefaults) {
  ImapHost h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_IMAP_PROP_MAILPORT, 143},      {VELQUOR_IMAP_PROP_TIMEOUT, 60},     {VELQUOR_IMAP_PROP_SSLSTARTMODE, 3},
      {VELQUOR_IMAP_PROP_SSLENABLED, 0},      {VELQUOR_IMAP_PROP_AUTHMECHANISM, 0}, {VELQUOR_IMAP_PROP_IDLE, 1},
      {VELQUOR_IMAP_PROP_CONNECTED, 0},       {VELQUOR_IMAP_PROP_AUTODECODEPARTS, 0}, {VELQUOR_IMAP_PROP_OVERWRITE, 0},
      {VELQUOR_IMAP_PROP_FIREWALLPORT, 0},    {VELQUOR_IMAP_PROP_SSLPROVIDER, 0},  {VELQUOR_IMAP_PROP_UIDMODE, 0},
      {VELQUOR_IMAP_PROP_SSLCERTSTORETYPE, 0}, {VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT, 0},
  };
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MAILBOX), "Inbox");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  for (int property : {VELQUOR_IMAP_PROP_MAILSERVER, VELQUOR_IMAP_PROP_USER, VELQUOR_IMAP_PROP_PASSWORD,
                       VELQUOR_IMAP_PROP_LOCALFILE, VELQUOR_IMAP_PROP_MESSAGESET, VELQUOR_IMAP_PROP_SORTCRITERIA}) {
    EXPECT_EQ(h.Text(property), "") << property;
  }
  EXPECT_EQ(h.Text(0), "VELQUOR_VERSION_24_0_9357");
  // Int64 starts from -1, so a 0 here shows that Get really wrote the value.
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGESIZE + 10000), 0);
  EXPECT_EQ(h.Config("BuildInfo"), "24.0.9357");
  EXPECT_EQ(h.Config("MajorVersion"), "24");
  // The engine's settings answer through Config.
  EXPECT_EQ(h.Config("FetchAfterSearch"), "True");
  EXPECT_EQ(h.Do(VELQUOR_IMAP_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MAILPORT), 143);
}

TEST(ImapComponent, PropertiesThatRefuseOrTransform) {
  ImapHost h;
  for (int property : {VELQUOR_IMAP_PROP_CONNECTED, VELQUOR_IMAP_PROP_IDLE, VELQUOR_IMAP_PROP_MESSAGECOUNT,
                       VELQUOR_IMAP_PROP_MAILBOXLISTNAME, VELQUOR_IMAP_PROP_MESSAGESIZE,
                       VELQUOR_IMAP_PROP_SSLSERVERCERTSUBJECT, VELQUOR_IMAP_PROP_UIDVALIDITY, 160}) {
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  // A valid 4 is stored first, so that the read after the refused 6 can show the old value was
  // kept.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTHMECHANISM, 4), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTHMECHANISM, 6), VELQUOR_IMAP_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.LastError(), "This functionality is not available in the Unix edition.");
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_AUTHMECHANISM), 4);
  EXPECT_EQ(h.SetInt(VELQUOR_IMAP_PROP_SSLCERTSTORETYPE, 20), 278);
  EXPECT_EQ(h.SetInt(VELQUOR_IMAP_PROP_SSLCERTSTORETYPE, 23), 278);

  // AutoDecodeParts switches AutoDecodeText too; AutoDecodeParts reads only itself.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTODECODEPARTS, 1), 0);
  EXPECT_EQ(h.Config("AutoDecodeText"), "True");
  // Success with an empty answer; a refused setting would read "(failed)".
  ASSERT_EQ(h.Config("AutoDecodeText=False"), "");
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_AUTODECODEPARTS), 1);

  // EndByte moves a StartByte of 0 to 1, and only that.
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_ENDBYTE, 100), 0);
  // StartByte was still 0 on this fresh host, so setting EndByte to 100 moved it to 1. The 7 set
  // next is not 0 and survives the second EndByte.
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_STARTBYTE), 1);
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_STARTBYTE, 7), 0);
  // Needs more than 32 bits: cut to 32 it would read back as 705032704.
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_ENDBYTE, 5000000000), 0);
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_STARTBYTE), 7);
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_ENDBYTE), 5000000000);

  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_TIMEOUT, 3000000), 0);
  // The value is capped, not refused. 2147483 is the largest number whose thousandfold still fits
  // a signed 32-bit integer (2147483000 against 2147483647).
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_TIMEOUT), 2147483);

  // Message takes bytes with NULs; MessageText reads up to the first.
  const std::string bytes("a\0b", 3);
  // SetText passes the size, 3, along with the pointer, so the byte after the NUL reaches the
  // component as well.
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGE, bytes), 0);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGE), bytes);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGETEXT), "a");

  // LocalFile and the message stream replace each other.
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_LOCALFILE, "/tmp/never-written"), 0);
  ASSERT_EQ(h.DoPointer(VELQUOR_IMAP_METHOD_SETMESSAGESTREAM, 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_LOCALFILE), "");
  // Takes the value 1 away again, since it is not the address of any stream.
  ASSERT_EQ(h.DoPointer(VELQUOR_IMAP_METHOD_SETMESSAGESTREAM, 0), 0);

  // FIPS mode is refused with -1; the name alone goes to the engine.
  EXPECT_EQ(h.Config("UseFIPSCompliantAPI=true"), "(failed)");
  EXPECT_EQ(h.LastError(), "FIPS mode is not supported on the current platform.");

  std::string local;
  EXPECT_EQ(h.Do(VELQUOR_IMAP_METHOD_LOCALIZEDATE, "Tue, 14 Nov 2023 22:13:20 +0000", nullptr, &local), 0);
  // Only some text is required; its exact form is left open.
  EXPECT_FALSE(local.empty());
}

TEST(ImapComponent, HeadersAndIndexRules) {
  ImapHost h;
  // Header pairs: a count sets the number of pairs, the string replaces them all.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT, 2), 0);
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, 1), "");
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, "Subject", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERVALUE, "hi", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, "From", 0), 0);
  // The string follows the index, not the order of the calls: Subject was set first, but at index
  // 1. From never got a value and still gives a line.
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEHEADERSSTRING), "From: \r\nSubject: hi\r\n");
  // With two pairs the valid indexes are 0 and 1. Writing at 2 fails with 432 and does not extend
  // the list; only the count does that.
  EXPECT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, "X", 2), 432);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERSSTRING, "To: a@b.example\r\nX-Long: one\r\n two\r\n"), 0);
  // Three lines but two headers: the line that starts with a space continues X-Long, and its value
  // is joined with a single space.
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEHEADERVALUE, 1), "one two");

  // The index is used whole: entry 65536 is its own, not entry 0.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT, 65537), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, "Last", 65536), 0);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, 65536), "Last");
  // Raising the count kept the pairs already there. An index cut to 16 bits would turn 65536 into
  // 0 and have put "Last" here.
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD, 0), "To");

  // Outside a list, per group.
  struct Case {
    int property;
    // True reads the property through Text; false reads it as a number.
    bool text;
    // The last error code expected after the read, which can be 0 even though the index is outside
    // the list.
    int code;
    const char* error;
  };
  const Case kCases[] = {
      {VELQUOR_IMAP_PROP_MAILBOXLISTNAME, true, 432, "Invalid index (MailboxListIndex)."},
      {VELQUOR_IMAP_PROP_MAILBOXLISTSEPARATOR, true, 432, "Invalid index (MailboxListIndex)."},
      {VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT, true, 432, "Invalid index (MessageInfoIndex)."},
      {VELQUOR_IMAP_PROP_MESSAGEPARTFILENAME, true, 432, "Invalid index (MessagePartIndex)."},
      {VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, false, 0, "Invalid index (MessageInfoIndex)."},
      {VELQUOR_IMAP_PROP_MESSAGEPARTSIZE, false, 0, "Invalid index (MessagePartIndex)."},
      {VELQUOR_IMAP_PROP_MESSAGERECIPIENTNAME, true, 432, ""},
      {VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE, false, 0, ""},
  };
  for (const Case& c : kCases) {
    // Plants a code and a text that no case expects, so a result of 0 or "" proves that the read
    // itself replaced them and did not just leave them alone.
    Velquor_IMAP_SetLastErrorAndCode(h.handle, 55, "earlier");
    if (c.text) {
      EXPECT_EQ(h.Text(c.property, 3), "") << c.property;
    } else if (c.property == VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE) {
      // This number comes back as Get's return value, while the sizes below come through its
      // int64_t output.
      EXPECT_EQ(h.Int(c.property, 3), 0);
    } else {
      EXPECT_EQ(h.Int64(c.property, 3), 0) << c.property;
    }
    EXPECT_EQ(h.Code(), c.code) << c.property;
    EXPECT_EQ(h.LastError(), c.error) << c.property;
    // CheckIndex answers 280 for every group, whatever code the read itself left.
    EXPECT_EQ(Velquor_IMAP_CheckIndex(h.handle, c.property, 3), 280) << c.property;
  }
  EXPECT_EQ(Velquor_IMAP_CheckIndex(h.handle, VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT, 3), 0);
}

// A mailbox of 65537 messages: the info fetch's entries past 65535 keep
// their own values, and the last message's part sizes pass 32 bits.
TEST(ImapComponent, LongInfoListAndLargeParts) {
  peer_test::PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  // One more than 65536, so the last entry has index 65536, the first index that does not fit in
  // 16 bits.
  constexpr int kCount = 65537;
  {
    // The stream lives in its own block, so the file is flushed and closed before the peer sends
    // it.
    std::ofstream out(folder.File("fetch.txt"), std::ios::binary);
    for (int n = 1; n < kCount; ++n) {
      // Each size is 3000000000 plus the message number, so an entry mixed up with another shows,
      // and each is already beyond a signed 32-bit integer.
      out << "* " << n << " FETCH (FLAGS (\\Seen) RFC822.SIZE " << (3000000000LL + n)
          << " BODYSTRUCTURE (\"text\" \"plain\" NIL NIL NIL \"7bit\" " << (3000000000LL + n) << " 1))\r\n";
    }
    // The last message alone has two parts. The tagged line must carry x0001, the tag of the
    // session's second command, for the fetch to end.
    out << "* " << kCount << " FETCH (FLAGS () RFC822.SIZE 7300000000 BODYSTRUCTURE ((\"text\" \"plain\" NIL NIL NIL "
        << "\"7bit\" 3000000000 1)(\"application\" \"octet-stream\" (\"name\" \"big.bin\") NIL NIL \"base64\" "
        << "4294967297) \"mixed\"))\r\nx0001 OK done\r\n";
  }
  peer_test::PeerProcess peer;
  const std::vector<std::string> steps = {
      "/usr/bin/python3", std::string(VELQUOR_TEST_DATA) + "/../mail/pop_script.py",
      "send:* OK ready\\r\\n", "expect:x0000 SELECT \"Inbox\"",
      "send:* 65537 EXISTS\\r\\nx0000 OK [READ-WRITE] done\\r\\n",
      "expect:x0001 FETCH 1:65537 (FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)",
      "sendfile:" + folder.File("fetch.txt"), "sleep:1"};
  ASSERT_TRUE(peer.Start(steps, folder.File("peer.out")));
  // The port is known only once the peer has printed it, so it is read before the component is set
  // up.
  const int port = peer.WaitForNumberAfter("PORT ");
  ASSERT_GT(port, 0);

  ImapHost h;
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MAILSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_MAILPORT, port), 0);
  // With this mechanism the script sees no login: the first command it expects after the greeting
  // is x0000 SELECT.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTHMECHANISM, 3), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_TIMEOUT, 20), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_CONNECT), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_SELECTMAILBOX), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGECOUNT), kCount);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGESET, "1:65537"), 0);

  // While the fetch runs UIDMode keeps its value; writing the same value is accepted.
  int uidChange = -1, uidSame = -1;
  h.onEvent = [&](int id) {
    // Acts on the first MessageInfo only: after that uidChange holds the answer of Set and is no
    // longer -1.
    if (id != VELQUOR_IMAP_EVENT_MESSAGEINFO || uidChange != -1) return;
    uidChange = h.SetInt(VELQUOR_IMAP_PROP_UIDMODE, 1);
    uidSame = h.SetInt(VELQUOR_IMAP_PROP_UIDMODE, 0);
  };
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO), 0) << h.LastError();
  // The handler refers to locals that are gone before h is destroyed, so it must not outlive its
  // use here.
  h.onEvent = nullptr;
  EXPECT_EQ(uidChange, VELQUOR_IMAP_ERR_BUSY);
  EXPECT_EQ(uidSame, 0);
  // The same change passes once the fetch is over, so the busy answer came from the running fetch.
  EXPECT_EQ(h.SetInt(VELQUOR_IMAP_PROP_UIDMODE, 1), 0);

  EXPECT_EQ(h.infoEvents, kCount);
  EXPECT_EQ(h.lastInfoSize, 7300000000);
  ASSERT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT), kCount);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOMESSAGEID, 0), "1");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOMESSAGEID, 65536), "65537");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOFLAGS, 65536), "()");
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 0), 3000000001);
  // Index 65535 is message 65536, hence 3000000000 + 65536.
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 65535), 3000065536);
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 65536), 7300000000);
  EXPECT_EQ(Velquor_IMAP_CheckIndex(h.handle, VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 65536), 0);

  // Every message had parts, but the list holds just the two of the last one.
  ASSERT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEPARTCOUNT), 2);
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEPARTSIZE, 0), 3000000000);
  // This is 2^32 + 1, which would read as 1 if cut to 32 bits.
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEPARTSIZE, 1), 4294967297);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEPARTFILENAME, 1), "big.bin");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTENCODING, 1), "base64");
  // The two spaces surround an empty subject, as the peer's answer has no ENVELOPE.
  EXPECT_NE(h.Joined().find("MessageInfo 1  3000000001\n"), std::string::npos) << h.Joined();
  // Lets the peer finish first, so that its output is complete when it is searched.
  peer.WaitForExit(5000);
  EXPECT_EQ(peer.Output().find("UNEXPECTED"), std::string::npos) << peer.Output();
}

}  // namespace
}  // namespace velquor
