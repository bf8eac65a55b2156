// The IMAP actions against a scripted peer (tests/mail/pop_script.py): the
// command text of each action with its operands, the selected-mailbox and
// message-set rules (314, 315), SORT of the message set, SEARCH with and
// without the fetch of its result, MOVE per profile, APPEND, byte windows,
// the Gmail keys and labels, the local-file check (318) and both IDLE modes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "imap_trail_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

// Runs the peer as a separate process for one test. The peer plays a fixed list of expect, send
// and sleep steps, so the engine's commands must come in exactly that order.
class ImapActions : public ::testing::Test {
 protected:
  // Takes the steps by value because it puts the command line in front of them. Both inserts go to
  // the front, so the script path is added first and the interpreter second. False means that the
  // folder, the process or the port number was not available.
  bool StartPeer(std::vector<std::string> steps) {
    if (!folder_.ok()) return false;
    steps.insert(steps.begin(), std::string(VELQUOR_TEST_DATA) + "/../mail/pop_script.py");
    steps.insert(steps.begin(), "/usr/bin/python3");
    if (!peer_.Start(steps, folder_.File("peer.out"))) return false;
    port_ = peer_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  // Returns void because the ASSERT macros need that; a failed one leaves only this helper, not
  // the test that called it. The connection is plain, without TLS.
  void Connect(ImapTrailEngine& e) {
    ASSERT_EQ(e.Reset(), 1);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port_), 0);
    ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
    e.SetTimeout(10, false);
    // With this mechanism connecting sends no command: the scripts go straight from the greeting
    // to x0000, the first action's tag.
    e.AuthMechanism = 3;
    ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
  }
  // Waits up to five seconds for the peer to end before its output is read, so that lines written
  // late are not missed.
  std::string Log() {
    peer_.WaitForExit(5000);
    return peer_.Output();
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess peer_;
  int port_ = 0;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and that
// has to be the test body. It takes variable arguments because the commas of a braced list would
// otherwise split it.
#define START_PEER(...) \
  if (!StartPeer(__VA_ARGS__)) GTEST_SKIP() << "python3 could not start the scripted peer: " << peer_.Why()

// One command line on the wire, which is not always one action. Where an action sends a second
// command by itself, that command has its own Step whose run does nothing and returns 0.
struct Step {
  std::function<int(ImapTrailEngine&)> run;
  std::string command;  // the line the peer expects after the tag and space
  std::string answer;   // untagged lines the peer sends before its OK
};

// The steps share one engine and one connection, so Mailbox, MessageSet, UIDMode, Profile and the
// other fields carry over from step to step. The message set 1:3, for example, is set once and
// serves every fetch, store and copy up to the first search. Moving or removing a step changes the
// commands expected after it.
TEST_F(ImapActions, CommandTexts) {
  auto set = [](ImapTrailEngine& e, const char* text) { e.SetMessageSet(text); };
  const std::vector<Step> steps = {
      {[](ImapTrailEngine& e) { return e.PerformAction(1); }, "NOOP", ""},
      {[](ImapTrailEngine& e) { e.Mailbox.Assign("*"); return e.PerformAction(15); }, "LIST \"\" \"*\"",
       "* LIST (\\HasNoChildren) \"/\" INBOX\\r\\n"},
      {[](ImapTrailEngine& e) { e.Mailbox.Assign("Gr\xc3\xbc\xc3\x9f" "e"); return e.PerformAction(6); },
       "CREATE \"Gr&APwA3w-e\"", ""},
      {[](ImapTrailEngine& e) { e.Mailbox.Assign("a"); return e.RenameMailbox("b c"); }, "RENAME \"a\" \"b c\"", ""},
      {[](ImapTrailEngine& e) { e.Mailbox.Assign("INBOX"); return e.PerformAction(4); }, "SELECT \"INBOX\"",
       "* 3 EXISTS\\r\\n* OK [UIDVALIDITY 42] ok\\r\\n"},
      {[&](ImapTrailEngine& e) { set(e, "1:3"); return e.RetrieveMessageInfo(); },
       "FETCH 1:3 (FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)", ""},
      // No part came back: the follow-up fetch with RFC822.HEADER.
      {[](ImapTrailEngine&) { return 0; }, "FETCH 1:3 (RFC822.HEADER FLAGS INTERNALDATE RFC822.SIZE ENVELOPE "
                                           "BODYSTRUCTURE)", ""},
      {[&](ImapTrailEngine& e) { e.AlwaysReturnUIDs = true; e.UIDMode = true; return e.RetrieveMessageInfo(); },
       "UID FETCH 1:3 (FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE UID)", ""},
      {[](ImapTrailEngine&) { return 0; }, "UID FETCH 1:3 (RFC822.HEADER FLAGS INTERNALDATE RFC822.SIZE ENVELOPE "
                                           "BODYSTRUCTURE UID)", ""},
      {[](ImapTrailEngine& e) {
         // AlwaysReturnUIDs is still on from the steps before, so the command is a plain FETCH
         // that asks for UID as an item. Bytes 1 to 100 become <0.100>: the fields count from 1,
         // while IMAP wants an offset from 0 and a length.
         e.UIDMode = false;
         e.PeekMode = true;
         e.StartByte = 1;
         e.EndByte = 100;
         return e.PerformAction(21);
       },
       "FETCH 1:3 (BODY.PEEK[]<0.100> UID)", ""},
      {[](ImapTrailEngine& e) {
         // The byte window of the step before is still set, but RFC822.TEXT has no partial form in
         // IMAP, so the command carries none.
         e.AlwaysReturnUIDs = false;
         e.PeekMode = false;
         return e.PerformAction(21);
       },
       "FETCH 1:3 RFC822.TEXT", ""},
      {[](ImapTrailEngine& e) {
         // Bytes 11 to 20 give offset 11 - 1 = 10 and length 20 - 11 + 1 = 10, hence <10.10>.
         e.PartId.Assign("2");
         e.StartByte = 11;
         e.EndByte = 20;
         return e.PerformAction(22);
       },
       "FETCH 1:3 BODY[2]<10.10>", ""},
      {[](ImapTrailEngine& e) { e.StartByte = e.EndByte = 0; return e.PerformAction(20); }, "FETCH 1:3 RFC822.HEADER",
       ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(34, "1.2"); }, "FETCH 1:3 BODY[1.2.MIME]", ""},
      {[](ImapTrailEngine& e) { return e.AddMessageFlags("\\Seen"); }, "STORE 1:3 +FLAGS (\\Seen)", ""},
      {[](ImapTrailEngine& e) { e.MessageFlags.Assign("(\\Flagged \\Seen)"); return e.PerformAction(25); },
       "STORE 1:3 -FLAGS (\\Flagged \\Seen)", ""},
      {[](ImapTrailEngine& e) { e.MessageFlags.Clear(); return e.PerformAction(23); }, "STORE 1:3 FLAGS ()", ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(29); }, "STORE 1:3 +FLAGS (\\Deleted)", ""},
      {[](ImapTrailEngine& e) { e.Mailbox.Assign("Arch"); return e.PerformAction(11); }, "COPY 1:3 \"Arch\"", ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(28); }, "COPY 1:3 \"Arch\"", ""},
      {[](ImapTrailEngine&) { return 0; }, "STORE 1:3 +FLAGS (\\Deleted)", ""},
      {[](ImapTrailEngine& e) { e.Profile.Assign("gmail"); return e.PerformAction(28); }, "MOVE 1:3 \"Arch\"", ""},
      {[](ImapTrailEngine& e) { e.UIDMode = true; return e.PerformAction(28); }, "UID COPY 1:3 \"Arch\"", ""},
      {[](ImapTrailEngine&) { return 0; }, "UID STORE 1:3 +FLAGS (\\Deleted)", ""},
      {[](ImapTrailEngine& e) { e.UIDMode = false; return e.AddGmailLabels("\\Important"); },
       "STORE 1:3 +X-GM-LABELS (\\Important)", ""},
      {[](ImapTrailEngine& e) {
         // The Gmail keys are added because Profile is still "gmail" from the MOVE step. The
         // brackets around the label are not sent. With FetchAfterSearch off no fetch follows, so
         // the next entry is a new action.
         e.GmailSearchCriteriaString.Assign("has:attachment");
         e.GmailSearchCriteriaLabels.Assign("(work)");
         e.FetchAfterSearch = false;
         return e.SearchMailbox("UNSEEN");
       },
       "SEARCH UNSEEN X-GM-RAW \"has:attachment\" X-GM-LABELS work", "* SEARCH 3 5\\r\\n"},
      {[](ImapTrailEngine& e) {
         // Without the profile the Gmail keys stay out of the command, although both criteria
         // strings are still filled. The hits become a message set for the fetch, "2 4" turning
         // into "2,4". The search after that finds nothing, so no fetch follows it.
         e.Profile.Clear();
         e.FetchAfterSearch = true;
         return e.SearchMailbox("FROM x");
       },
       "SEARCH FROM x", "* SEARCH 2 4\\r\\n"},
      {[](ImapTrailEngine&) { return 0; }, "FETCH 2,4 (FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)", ""},
      {[](ImapTrailEngine& e) { return e.SearchMailbox("NONE"); }, "SEARCH NONE", "* SEARCH\\r\\n"},
      {[](ImapTrailEngine& e) { e.SortCriteria.Assign("DATE"); return e.SearchMailbox("ALL"); },
       "SORT (DATE) UTF-8 ALL", "* SORT 9 8\\r\\n"},
      {[](ImapTrailEngine&) { return 0; }, "FETCH 9,8 (FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)", ""},
      {[&](ImapTrailEngine& e) { set(e, "1,2"); return e.PerformAction(29); }, "SORT (DATE) UTF-8 1,2",
       "* SORT 2 1\\r\\n"},
      {[](ImapTrailEngine&) { return 0; }, "STORE 2,1 +FLAGS (\\Deleted)", ""},
      {[](ImapTrailEngine& e) {
         // Ends the sorting, which until here put a SORT ahead of actions on the message set and
         // used its answer, in the order given, as the new set. The literal length {18} is 10 for
         // "Subject: a", 4 for two line breaks and 4 for "body".
         e.SortCriteria.Clear();
         e.MessageFlags.Assign("\\Seen");
         e.AppendToMailboxDateTime.Assign("14-Nov-2023 22:13:20 +0000");
         e.MessageText.Assign("Subject: a\r\n\r\nbody");
         return e.PerformAction(10);
       },
       "APPEND \"Arch\" (\\Seen) \"14-Nov-2023 22:13:20 +0000\" {18}", ""},
      {[](ImapTrailEngine& e) { return e.SetMailboxACL("bo", "lr"); }, "SETACL \"Arch\" bo lr", ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(31); }, "GETACL \"Arch\"", "* ACL Arch ann lrswipkxtecda bo lr\\r\\n"},
      {[](ImapTrailEngine& e) { return e.PerformAction(32, "bo"); }, "DELETEACL \"Arch\" bo", ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(13); }, "EXPUNGE", ""},
      {[](ImapTrailEngine& e) { return e.SendCustomCommand("NAMESPACE"); }, "NAMESPACE", ""},
      {[](ImapTrailEngine& e) { return e.PerformAction(14); }, "CLOSE", ""},
  };
  std::vector<std::string> script = {"send:* OK ready\\r\\n"};
  int tag = 0;
  // Numbers the tags as the engine does, one per command from x0000 on, so a command too many or
  // too few puts every later expectation out of step.
  for (const Step& s : steps) {
    char t[16];
    std::snprintf(t, sizeof t, "x%04d", tag++);
    script.push_back("expect:" + std::string(t) + " " + s.command);
    // APPEND sends its text as a literal, so the peer must first answer with a "+" line. The
    // message then arrives as three lines, the middle one empty.
    if (s.command.rfind("APPEND", 0) == 0) {
      script.push_back("send:+ go\\r\\n");
      script.push_back("expect:Subject: a");
      script.push_back("expect:");
      script.push_back("expect:body");
    }
    // Untagged lines have to come before the tagged OK, which ends the command.
    script.push_back("send:" + s.answer + t + " OK\\r\\n");
  }
  script.push_back("sleep:1");
  START_PEER(script);
  ImapTrailEngine e;
  Connect(e);
  // Before a SELECT the message actions refuse without sending.
  EXPECT_EQ(e.PerformAction(21), 314);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Please select a mailbox first.");
  EXPECT_EQ(e.PerformAction(27), 313);
  // Shows that neither refusal used up a tag. The first step needs x0000.
  EXPECT_EQ(e.TagCounter, 0);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].run(e), 0) << i << " " << steps[i].command << " " << test_util::Str(e.lastErrorText);
    // Index 4 is the SELECT step, so a step added before it must move this number. The message set
    // is still empty here; the next step fills it.
    if (i == 4) {
      EXPECT_TRUE(e.MailboxSelected);
      EXPECT_EQ(e.MessageCount, 3);
      EXPECT_EQ(test_util::Str(e.UIDValidity), "42");
      // An empty set is refused once a mailbox is selected.
      EXPECT_EQ(e.PerformAction(19), 315);
    }
    // With no fetch after the search, each hit is reported as an info event that carries just its
    // number, and the old set 1:3 is gone.
    if (steps[i].command.rfind("SEARCH UNSEEN", 0) == 0) {
      EXPECT_NE(e.events.find("info 3||||0\ninfo 5||||0\n"), std::string::npos) << e.events;
      EXPECT_EQ(test_util::Str(e.MessageSet), "");
    }
  }
  // The CLOSE of the last step ended the selection.
  EXPECT_FALSE(e.MailboxSelected);
  EXPECT_NE(e.events.find("acl Arch|bo|lr\n"), std::string::npos) << e.events;
  // A part action without a part, a labels store without labels.
  e.MailboxSelected = true;
  e.PartId.Clear();
  EXPECT_EQ(e.PerformAction(22), 315);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "A valid PartId is required for this Action.");
  EXPECT_EQ(e.AddGmailLabels(""), 630);
  // Operands sent as given refuse line breaks before anything is sent.
  EXPECT_EQ(e.SearchMailbox("ALL\r\nx1 DELETE INBOX"), 311);
  EXPECT_EQ(e.SetMailboxACL("bo\r\nx2 DELETE INBOX", "lr"), 311);
  // The search string is used only under this profile, so without it the check of the string would
  // not be reached. A lone line feed is refused like the CR LF pair.
  e.Profile.Assign("gmail");
  e.GmailSearchCriteriaString.Assign("a\nx3 DELETE INBOX");
  EXPECT_EQ(e.SearchMailbox("ALL"), 311);
  // Setting the set does not refuse the text; the action that would send it does.
  e.SetMessageSet("1\r\nx4 DELETE INBOX");
  EXPECT_EQ(e.PerformAction(24), 311);
  const std::string log = Log();
  EXPECT_EQ(log.find("DELETE INBOX"), std::string::npos) << log;
  EXPECT_EQ(log.find("UNEXPECTED"), std::string::npos) << log << e.trail;
}

// Works without a peer, since these settings only change or read the engine's fields.
TEST(ImapSettings, ConfigNames) {
  ImapTrailEngine e;
  e.Reset();
  const char* result = "";
  // The rows run in order on one engine and build on each other. RetrieveAfterSearch is a second
  // name for FetchAfterSearch and switches off what the row before switched on; "on" is not a true
  // word, but YES and 1 are. 0x100000000 is 4294967296, one more than 32 bits hold. Setting
  // Profile also rewrites FetchOption.
  struct Case {
    const char* set;
    const char* read;
    const char* value;
  } cases[] = {
      {"FetchAfterSearch=on", "FetchAfterSearch", "False"},
      {"FetchAfterSearch=YES", "FetchAfterSearch", "True"},
      {"RetrieveAfterSearch=false", "FetchAfterSearch", "False"},
      {"RetrieveTextAndHeaders=1", "FetchTextAndHeaders", "True"},
      {"UTF7MailboxNames=TRUE", "UTF7MailboxNames", "True"},
      {"MessageSizeLong=0x100000000", "MessageSizeLong", "4294967296"},
      {"AuthMechanism=7", "AuthMechanism", "7"},
      {"Profile=gmail", "FetchOption",
       "(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE X-GM-MSGID X-GM-THRID X-GM-LABELS)"},
      {"Profile=", "FetchOption", "(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)"},
      {"GmailSearchCriteriaString=has:x", "GmailSearchCriteriaString", "has:x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigureFromText(e, c.set, result), 0) << c.set;
    EXPECT_EQ(ConfigureFromText(e, c.read, result), 0) << c.read;
    EXPECT_STREQ(result, c.value) << c.set;
  }
  // A refused value leaves the old one in place: AuthMechanism stays 7, and after the unknown
  // profile FetchOption is still the plain list.
  EXPECT_EQ(ConfigureFromText(e, "AuthMechanism=6", result), 306);
  EXPECT_EQ(e.AuthMechanism, 7);
  EXPECT_EQ(ConfigureFromText(e, "Profile=yahoo", result), 202);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Invalid Profile value: yahoo");
  EXPECT_EQ(test_util::Str(e.FetchOption), "(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)");
  EXPECT_EQ(ConfigureFromText(e, "IsIDLING", result), 0);
  EXPECT_STREQ(result, "False");
  EXPECT_EQ(ConfigureFromText(e, "GmailAddMessageLabels=", result), 630);
  EXPECT_NE(ConfigureFromText(e, "NoSuchName", result), 0);

  // A stored response fills the fields and the list without an event.
  const char* stored = "FetchMessageInfoResp=* 4 FETCH (FLAGS (\\Seen) UID 77 X-GM-LABELS (\\Inbox) "
                       "BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 5 1))";
  // With UIDMode on, MessageId takes the UID 77 and not the sequence number 4 at the start of the
  // response.
  e.UIDMode = true;
  ASSERT_EQ(ConfigureFromText(e, stored, result), 0);
  EXPECT_EQ(test_util::Str(e.MessageFlags), "(\\Seen)");
  EXPECT_EQ(test_util::Str(e.MessageId), "77");
  EXPECT_EQ(e.events, "");
  ASSERT_EQ(ConfigureFromText(e, "GmailLabels[0]", result), 0);
  EXPECT_STREQ(result, "(\\Inbox)");
  // An index past the end of the list is no error: the call returns 0 with an empty text.
  ASSERT_EQ(ConfigureFromText(e, "GmailLabels[1]", result), 0);
  EXPECT_STREQ(result, "");
  ASSERT_EQ(ConfigureFromText(e, "FetchMessageInfoResp", result), 0);
  EXPECT_EQ(std::string(result).rfind("* 4 FETCH", 0), 0u);
  // Part headers that cannot be fetched (no server): the code, and no old
  // text.
  e.MessagePartHeaders.Assign("old");
  EXPECT_NE(ConfigureFromText(e, "FetchMessageMIMEPartHeaders=1", result), 0);
  EXPECT_STREQ(result, "");
}

// The check itself creates the file, as stat shows after the first call. The second call therefore
// meets its own file and returns 318 until Overwrite is set.
TEST_F(ImapActions, LocalFileCheck) {
  ImapTrailEngine e;
  e.Reset();
  const std::string file = folder_.File("out.eml");
  e.LocalFile.SetFileName(file.c_str());
  EXPECT_EQ(e.CheckLocalFile(), 0);
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(e.CheckLocalFile(), 318);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "LocalFile already exists and Overwrite is False.");
  e.Overwrite = true;
  EXPECT_EQ(e.CheckLocalFile(), 0);
}

// IDLE inside sendCommand ends when any action sends DONE; IDLE in the
// background reports every line and ends on a cancel from its handler.
class IdleEngine : public ImapTrailEngine {
 public:
  // Calls the base first so that the line is in the trail before the reaction to it. Direction 1
  // is a received line, 0 a sent one. The action is started from inside the event, while
  // sendCommand is still waiting in IDLE.
  int FirePITrail(int direction, const char* text) override {
    ImapTrailEngine::FirePITrail(direction, text);
    if (doneOnExists && direction == 1 && std::string(text) == "* 4 EXISTS") PerformAction(1);
    return 0;
  }
  // Setting cancel is what ends the background IDLE; the engine then sends DONE.
  int FireIdleInfo(const char* text, int& cancel) override {
    idle += std::string(text) + "\n";
    if (std::string(text) == "* 5 EXISTS") cancel = 1;
    return 0;
  }
  bool doneOnExists = false;
  std::string idle;
};

// The script shows what each way sends. The first IDLE goes out alone and the action started in
// its event adds only DONE, no NOOP. StartIdle first asks for CAPABILITY and selects the mailbox.
// The half-second pause holds the next line back, so that the IDLE is still running when the test
// looks at it.
TEST_F(ImapActions, IdleBothWays) {
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 IDLE", "send:+ idling\\r\\n* 4 EXISTS\\r\\n", "expect:DONE",
              "send:x0000 OK done\\r\\n", "expect:x0001 CAPABILITY", "send:* CAPABILITY IMAP4rev1 IDLE\\r\\nx0001 OK\\r\\n",
              "expect:x0002 SELECT \"INBOX\"", "send:x0002 OK\\r\\n", "expect:x0003 IDLE",
              "send:+ idling\\r\\n", "sleep:0.5", "send:* 5 EXISTS\\r\\n", "expect:DONE", "send:x0003 OK IDLE done\\r\\n", "sleep:1"});
  IdleEngine e;
  Connect(e);
  e.EnableIMAPIDLE = true;
  e.doneOnExists = true;
  ASSERT_EQ(e.SendCustomCommand("IDLE"), 0) << test_util::Str(e.lastErrorText) << e.trail;
  // The untagged "* 4 EXISTS" updates the count even while the IDLE is running.
  EXPECT_EQ(e.MessageCount, 4);
  EXPECT_EQ(e.CurrentAction, 0);
  // Switched off so that the background IDLE can end only through the cancel.
  e.doneOnExists = false;
  e.Mailbox.Assign("INBOX");
  ASSERT_EQ(e.StartIdle(), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_EQ(e.CurrentAction, kImapIdleRunning);
  // Unlike the IDLE inside sendCommand, a background one is not ended by another action: the
  // action is refused with 312 and sends nothing.
  EXPECT_EQ(e.PerformAction(1), 312);
  // Gives the background IDLE up to 100 waits of 50 ms, about five seconds, and stops as soon as
  // the action is over. A peer that hangs thus makes the test fail instead of blocking it.
  for (int i = 0; i < 100 && e.CurrentAction != 0; ++i) e.Wait(50, &e);
  EXPECT_EQ(e.CurrentAction, 0) << e.trail;
  // The "+" answer is reported like any other line, but the tagged OK after DONE is not; it
  // appears only in the trail.
  EXPECT_EQ(e.idle, "+ idling\n* 5 EXISTS\n");
  EXPECT_NE(e.trail.find("0 DONE\n1 x0003 OK IDLE done\n"), std::string::npos) << e.trail;
  // Stopping when no IDLE is running is no error.
  EXPECT_EQ(e.StopIdle(), 0);
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

}  // namespace
}  // namespace velquor
