// The FileMailer engine: the MIME tree it sends, read back by Python's email
// package from what aiosmtpd stored; its clean-up on every path; its
// attachment list and settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "foundation/io/memory_stream.h"
#include "mail/file_mailer_engine.h"
#include "mail/smtp_sink_fixture.h"
#include "test_util.h"

namespace velquor {
namespace {

// Engine sends run against a local SMTP sink through this subclass, which turns the engine's
// events into things a test can use: a hook run during the transfer and a collected trail for
// failure messages. PrepareMailer readies the engine, PerformMailerAction(1) sends, and the stored
// messages appear in folder_ as message.1, message.2 and so on. Tree then has a Python script
// parse one of them and returns the printed structure, with the decoded parts left as part.0,
// part.1 and so on. The part files belong to the message parsed last, so Tree must run before they
// are read.
class Mailer : public FileMailerEngine {
 public:
  int FireTransfer(int, int64_t, int, const char*, int) override {
    if (onTransfer) onTransfer(*this);
    return 0;
  }
  int FirePITrail(int, const char* text) override {
    trail += std::string(text) + "\n";
    return 0;
  }
  // A plain function pointer, so a lambda assigned here cannot capture. Whatever a handler needs
  // to remember goes through the Mailer it is given, such as the counter below.
  void (*onTransfer)(Mailer&) = nullptr;
  std::string trail;
  int seen = 0;
};

// Sets or reads a setting, depending on whether the text holds "=value". A null result becomes an
// empty answer, and the answer is filled in even when the call fails, so the return code has to be
// checked separately.
int Config(FileMailerEngine& e, const std::string& text, std::string* answer = nullptr) {
  const char* result = nullptr;
  int rc = e.Configure(text.c_str(), result);
  if (answer != nullptr) *answer = result != nullptr ? result : "";
  return rc;
}

// The iterator throws when the folder does not exist and lists names in no fixed order; the
// callers here test just for emptiness.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

class FileMailerSession : public SmtpSinkTest {
 protected:
  // The tree of a stored message as Python's email package reads it.
  std::string Tree(const std::string& stored) {
    // Fatal gtest assertions need a function returning void, so a parser that fails to start or
    // finish comes back as a text that matches no expected tree.
    peer_test::PeerProcess parser;
    std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/mime_tree.py";
    if (!parser.Start({"/usr/bin/python3", script, folder_.File(stored)}, folder_.File("tree.out")) ||
        !parser.WaitForExit(20000)) {
      return "parser did not run";
    }
    return folder_.Read("tree.out");
  }
  void PrepareMailer(Mailer& e) {
    Prepare(e);
    // The engine gets a temp folder of its own, apart from the messages and attachment files in
    // folder_. An empty temp_ after a send therefore shows that the temporary file was removed.
    temp_ = folder_.File("temp");
    std::filesystem::create_directory(temp_);
    ASSERT_EQ(e.TempFilePath.Assign(temp_.c_str()), 0);
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.Subject.Assign("Files");
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out. Writing a std::string keeps embedded zero bytes.
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
    return folder_.File(name);
  }
  std::string temp_;
};

TEST_F(FileMailerSession, TreePerAttachmentKindAsPythonReadsIt) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  std::string binary(3000, '\0');
  // Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once, including
  // zero, CR and LF. A transfer that treats the data as text or stops at a zero byte would change
  // it.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  const std::string pdf = WriteFile("report.pdf", binary);
  // Two hazards in 14 bytes: "=" is the escape character of quoted-printable, and a line starting
  // with a dot needs stuffing in SMTP. Both must be undone for part.0 to match.
  ASSERT_EQ(e.SetMailerText("Hello =\r\n.line"), 0);
  ASSERT_EQ(e.Charset.Assign("utf-8"), 0);
  ASSERT_EQ(e.SetMailerOtherHeaders("X-Host: kept"), 0);
  // A file, data named by a known extension, data with an unknown one and
  // overridden type and encoding, and a stream.
  ASSERT_EQ(e.AddAttachment(pdf.c_str()), 0);
  // An empty file name still adds an entry. The pdf is index 0, so this one is index 1 and is
  // filled in by the calls that follow.
  ASSERT_EQ(e.AddAttachment(""), 0);
  ASSERT_EQ(e.SetAttachmentName(1, "photo.JPG"), 0);
  // The length is passed explicitly because the first byte of binary is zero.
  ASSERT_EQ(e.SetAttachmentData(1, binary.data(), 100), 0);
  ASSERT_EQ(e.AddAttachment(""), 0);
  ASSERT_EQ(e.SetAttachmentName(2, "table.dat"), 0);
  ASSERT_EQ(e.SetAttachmentData(2, "a,b\r\n1,2\r\n", 10), 0);
  ASSERT_EQ(Config(e, "AttachmentType(2)=text/csv"), 0);
  ASSERT_EQ(Config(e, "AttachmentEncoding(2)=0"), 0);
  MemoryStream stream;
  // No notes.txt exists on disk: the bytes come from the stream and the name merely labels the
  // part. The engine is given the stream's address, so the object has to stay alive until the send
  // has read it.
  stream.Data().Assign("streamed text\r\n");
  ASSERT_EQ(e.AddAttachment("notes.txt"), 0);
  ASSERT_EQ(e.SetAttachmentInputStream(3, &stream), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  // The two numbers after "top" count the MIME-Version and Content-Type headers. Each part line
  // gives type, encoding, disposition, name, file name, charset and decoded size. The file
  // attachment carries just a file name, the data attachments just a name, and the stream
  // attachment both.
  EXPECT_EQ(Tree("message.1"),
            "top 1 1 multipart/mixed\n"
            "preamble '\\r\\nThis is a message encoded in MIME format.\\r\\n'\n"
            "text/plain quoted-printable - name= filename= charset=utf-8 14\n"
            "application/pdf base64 attachment name= filename=report.pdf charset= 3000\n"
            "image/jpeg base64 attachment name=photo.JPG filename= charset= 100\n"
            "text/csv 7bit attachment name=table.dat filename= charset= 10\n"
            "text/plain quoted-printable attachment name=notes.txt filename=notes.txt charset= 15\n");
  EXPECT_EQ(folder_.Read("part.0"), "Hello =\r\n.line");
  EXPECT_EQ(folder_.Read("part.1"), binary);
  EXPECT_EQ(folder_.Read("part.2"), binary.substr(0, 100));
  EXPECT_EQ(folder_.Read("part.3"), "a,b\r\n1,2\r\n");
  EXPECT_EQ(folder_.Read("part.4"), "streamed text\r\n");
  // Nothing of the send is left behind, and OtherHeaders is the host's.
  EXPECT_TRUE(Entries(temp_).empty());
  // A send uses up the text, while the attachment list and OtherHeaders survive it. A later
  // message that needs text must set it again.
  EXPECT_EQ(test_util::Str(e.MailerText), "");
  EXPECT_EQ(test_util::Str(e.OtherHeaders), "X-Host: kept\r\n");
  EXPECT_FALSE(e.MessageComposed);
  EXPECT_EQ(e.AttachmentCount(), 4);
  EXPECT_EQ(std::string(e.GetAttachmentName(3)), "notes.txt");

  // A second send carries one MIME-Version and one Content-Type; the data
  // attachment gets its name as file name with OverrideFilename.
  ASSERT_EQ(e.SetAttachmentCount(2), 0);
  ASSERT_EQ(Config(e, "OverrideFilename=yes"), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  const std::string second = Tree("message.2");
  EXPECT_EQ(second.substr(0, second.find('\n')), "top 1 1 multipart/mixed");
  EXPECT_NE(second.find("image/jpeg base64 attachment name=photo.JPG filename=photo.JPG "), std::string::npos)
      << second;
  // Equal first and last positions mean the header does not occur a second time.
  EXPECT_EQ(folder_.Read("message.2").find("X-Host: kept\r\n"), folder_.Read("message.2").rfind("X-Host: kept\r\n"));

  // Without attachments the text is the body with the SMTP level's type.
  ASSERT_EQ(e.SetAttachmentCount(0), 0);
  ASSERT_EQ(e.SetMailerText("plain body"), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0);
  // "plain body" is 10 bytes and the SMTP body adds a line end, which makes 12. There is no
  // MIME-Version header here, and the dashes stand for an absent encoding and disposition.
  EXPECT_EQ(Tree("message.3"), "top 0 1 text/plain\npreamble None\ntext/plain - - name= filename= charset=utf-8 12\n");
}

TEST_F(FileMailerSession, TextPartEncodingAndCharsetMode) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  ASSERT_EQ(e.AddAttachment(WriteFile("a.zip", "PK").c_str()), 0);
  // The text part's encoding from the setting; ISO-2022-JP mode forces 7bit.
  ASSERT_EQ(Config(e, "MessageTextEncoding=2"), 0);
  ASSERT_EQ(e.SetMailerText("base64 text"), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  std::string tree = Tree("message.1");
  EXPECT_NE(tree.find("\ntext/plain base64 - name= filename= charset= 11\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\napplication/x-compressed base64 attachment name= filename=a.zip charset= 2\n"),
            std::string::npos)
      << tree;
  // MessageTextEncoding is still 2 at this point, so the 7bit result below shows that the mode
  // wins over the setting.
  e.CharsetMode = 1;
  ASSERT_EQ(e.SetMailerText("jis text"), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.CharsetMode, 1);
  tree = Tree("message.2");
  EXPECT_NE(tree.find("\ntext/plain 7bit - name= filename= charset=iso-2022-jp 8\n"), std::string::npos) << tree;
}

// With no Charset, a text part that is not ASCII is declared UTF-8 (as its
// header text is written), with and without attachments; an ASCII one
// carries no charset.
TEST_F(FileMailerSession, TextOutsideAsciiIsDeclaredUtf8WithoutACharset) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  // The literal is split after \x9F because a hexadecimal escape takes as many hex digits as
  // follow, and the "e" would become part of it. The text is 19 bytes long, counting two for each
  // of the three accented letters and two for the line end.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n";
  ASSERT_EQ(e.SetMailerText(text.c_str()), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  // The SMTP body ends with a line end of its own.
  std::string tree = Tree("message.1");
  // 19 bytes of text plus the added line end give 21. As a part of a multipart message the same
  // text stays at 19.
  EXPECT_NE(tree.find("\ntext/plain - - name= filename= charset=utf-8 " + std::to_string(text.size() + 2) + "\n"),
            std::string::npos) << tree;
  EXPECT_EQ(folder_.Read("part.0"), text + "\r\n");
  ASSERT_EQ(e.AddAttachment(WriteFile("a.zip", "PK").c_str()), 0);
  ASSERT_EQ(e.SetMailerText(text.c_str()), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  tree = Tree("message.2");
  EXPECT_NE(tree.find("\ntext/plain quoted-printable - name= filename= charset=utf-8 " + std::to_string(text.size()) + "\n"),
            std::string::npos) << tree;
  EXPECT_EQ(folder_.Read("part.0"), text);
  ASSERT_EQ(e.SetMailerText("ascii"), 0);
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  tree = Tree("message.3");
  EXPECT_NE(tree.find("\ntext/plain quoted-printable - name= filename= charset= 5\n"), std::string::npos) << tree;
}

// One engine goes through three failures in a row. Each cause is put right before the next is set
// up, so each code can come from just one of them.
TEST_F(FileMailerSession, FailuresLeaveNothingPendingAndNoTempFile) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  ASSERT_EQ(e.SetMailerText("text"), 0);
  // A missing attachment file: the MIME engine's code and words.
  ASSERT_EQ(e.AddAttachment(folder_.File("missing.pdf").c_str()), 0);
  // Adding the attachment succeeded although the file is missing; the file is looked for when the
  // message is built.
  EXPECT_EQ(e.PerformMailerAction(1), 283);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "File not found: " + folder_.File("missing.pdf"));
  EXPECT_TRUE(Entries(temp_).empty());
  EXPECT_FALSE(e.MessageComposed);
  // The text is cleared after a failed send too, so a retry has to supply it again.
  EXPECT_EQ(test_util::Str(e.MailerText), "");
  // No folder for the temporary file.
  ASSERT_EQ(e.SetAttachmentFileName(0, WriteFile("a.txt", "x").c_str()), 0);
  ASSERT_EQ(e.TempFilePath.Assign(folder_.File("nofolder").c_str()), 0);
  EXPECT_EQ(e.PerformMailerAction(1), FileMailerEngine::kTempFileFailed);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Can't create temp file.");
  ASSERT_EQ(e.TempFilePath.Assign(temp_.c_str()), 0);
  // A refused recipient: the transaction's error, the temporary file gone.
  ASSERT_EQ(e.Recipients.AddAddresses("full@y.example", 0), 0);
  // The first recipient does not rescue the send: one refused address fails the whole transaction
  // and no message is stored.
  EXPECT_EQ(e.PerformMailerAction(1), 161);
  EXPECT_TRUE(Entries(temp_).empty());
  // The host set no headers, so an empty value shows that the MIME headers of the failed send were
  // taken out again.
  EXPECT_EQ(test_util::Str(e.OtherHeaders), "");
  EXPECT_TRUE(folder_.Read("message.1").empty());
}

TEST_F(FileMailerSession, TheMessageIsFixedWhileItIsSent) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  ASSERT_EQ(e.SetMailerText("text"), 0);
  ASSERT_EQ(e.AddAttachment(WriteFile("big.bin", std::string(200000, 'x')).c_str()), 0);
  e.onTransfer = [](Mailer& m) {
    // The checks run on the first Transfer event; the later ones return at once.
    if (m.seen++ > 0) return;
    EXPECT_EQ(m.SetMailerText("changed"), 166);
    // Clearing the text answers 0 even during a send, unlike setting a new one, and so does
    // SetAttachmentData below. Neither stops the message from going out.
    EXPECT_EQ(m.SetMailerText(""), 0);
    EXPECT_EQ(m.AddAttachment("x"), 166);
    EXPECT_EQ(m.SetAttachmentCount(0), 166);
    EXPECT_EQ(m.SetAttachmentName(0, "n"), 166);
    EXPECT_EQ(m.SetAttachmentInputStream(0, nullptr), 166);
    EXPECT_EQ(m.SetAttachmentData(0, "d", 1), 0);
    EXPECT_EQ(m.PerformMailerAction(1), 166);
    ByteString name;
    EXPECT_EQ(m.QueueMailerMessage("*", name), 166);
  };
  ASSERT_EQ(e.PerformMailerAction(1), 0) << test_util::Str(e.lastErrorText);
  // Without this check a handler that was never called would let the expectations inside it go
  // unnoticed.
  EXPECT_GT(e.seen, 0);
  // "xxx" encodes to "eHh4", so the repeated group shows the original attachment bytes went out.
  EXPECT_NE(folder_.Read("message.1").find("eHh4eHh4"), std::string::npos);
  // An interrupt from the handler ends the send with 301.
  e.seen = 0;
  ASSERT_EQ(e.SetMailerText("text"), 0);
  e.onTransfer = [](Mailer& m) { m.Interrupt(); };
  EXPECT_EQ(e.PerformMailerAction(1), 301);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Interrupted.");
  EXPECT_TRUE(Entries(temp_).empty());
}

TEST_F(FileMailerSession, QueuedMessageIsTheSameTree) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  const std::string queue = folder_.File("queue");
  std::filesystem::create_directory(queue);
  ASSERT_EQ(e.SetMailerText("queued text"), 0);
  // The second line begins with a dot, which must survive both the queue file and the SMTP
  // transfer. The content is 4 + 2 + 5 + 2 = 13 bytes.
  ASSERT_EQ(e.AddAttachment(WriteFile("page.html", "<p>.\r\n.</p>\r\n").c_str()), 0);
  ByteString name;
  ASSERT_EQ(e.QueueMailerMessage(queue.c_str(), name), 0) << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(Entries(temp_).empty());
  EXPECT_EQ(test_util::Str(e.MailerText), "");
  ASSERT_EQ(e.ProcessQueue(queue.c_str()), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_EQ(Tree("message.1"),
            "top 1 1 multipart/mixed\n"
            "preamble '\\r\\nThis is a message encoded in MIME format.\\r\\n'\n"
            "text/plain quoted-printable - name= filename= charset= 11\n"
            "text/html quoted-printable attachment name= filename=page.html charset= 13\n");
  EXPECT_EQ(folder_.Read("part.1"), "<p>.\r\n.</p>\r\n");
  // ProcessQueue removes the file of a message it has sent.
  EXPECT_TRUE(Entries(queue).empty());
}

TEST(FileMailerEngine, AttachmentListAndSettings) {
  FileMailerEngine e;
  std::string answer;
  struct Default {
    const char* name;
    const char* value;
  };
  for (const Default& d : {Default{"OverrideFilename", "FALSE"}, Default{"MessageTextEncoding", "1"},
                           Default{"TempFilePath", ""}}) {
    ASSERT_EQ(Config(e, d.name, &answer), 0) << d.name;
    EXPECT_EQ(answer, d.value) << d.name;
  }
  EXPECT_EQ(e.AttachmentCount(), 0);
  // AttachmentText on the next index adds an attachment; further out is 169.
  ASSERT_EQ(Config(e, "AttachmentText(0)=414243"), 0);
  ASSERT_EQ(Config(e, "AttachmentText(0)", &answer), 0);
  EXPECT_EQ(answer, "ABC");
  EXPECT_EQ(Config(e, "AttachmentText(2)=41"), FileMailerEngine::kBadAttachmentIndex);
  // The number is accepted in hexadecimal notation and answered in decimal.
  ASSERT_EQ(Config(e, "AttachmentEncoding(0)=0x2"), 0);
  ASSERT_EQ(Config(e, "AttachmentEncoding(0)", &answer), 0);
  EXPECT_EQ(answer, "2");
  // The list has one entry, so index 1 is the next free one. AttachmentText would add an entry
  // there, but type and encoding need one that exists.
  for (const char* bad : {"AttachmentType(1)", "AttachmentEncoding(1)=1", "AttachmentType(-1)=x"}) {
    EXPECT_EQ(Config(e, bad), FileMailerEngine::kBadAttachmentIndex) << bad;
    EXPECT_EQ(test_util::Str(e.lastErrorText), FileMailerEngine::kBadAttachmentIndexText);
  }
  ASSERT_EQ(e.AddAttachment("b.txt"), 0);
  ASSERT_EQ(e.SetAttachmentName(1, "second"), 0);
  // Index 0 is valid but unnamed and index 2 is out of range. Both give an empty name; the error
  // text is what marks the second as a failure.
  EXPECT_EQ(std::string(e.GetAttachmentName(0)), "");
  EXPECT_EQ(std::string(e.GetAttachmentName(2)), "");
  EXPECT_EQ(test_util::Str(e.lastErrorText), FileMailerEngine::kBadAttachmentIndexText);
  // A negative length stores empty data; it does not mean "measure the string". Starting length at
  // -1 below shows that the getter really wrote the 0.
  ASSERT_EQ(e.SetAttachmentData(0, "zz", -1), 0);
  const char* data = nullptr;
  int length = -1;
  ASSERT_EQ(e.GetAttachmentData(0, data, length), 0);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(e.SetAttachmentCount(3), 0);
  EXPECT_EQ(std::string(e.GetAttachmentFileName(2)), "");
  // A refused count leaves the list alone: it still has three entries further down.
  EXPECT_EQ(e.SetAttachmentCount(-1), 432);
  // OtherHeaders always ends with a line end.
  for (const char* text : {"X-A: 1", "X-A: 1\r\n"}) {
    e.SetMailerOtherHeaders(text);
    EXPECT_EQ(test_util::Str(e.OtherHeaders), "X-A: 1\r\n");
  }
  e.SetMailerOtherHeaders("");
  EXPECT_EQ(test_util::Str(e.OtherHeaders), "");
  // ResetHeaders empties the list; Reset keeps it.
  EXPECT_EQ(e.Reset(), 1);
  EXPECT_EQ(e.AttachmentCount(), 3);
  EXPECT_EQ(e.ResetMailerHeaders(), 0);
  EXPECT_EQ(e.AttachmentCount(), 0);
}

}  // namespace
}  // namespace velquor
