// The FileMailer component through its exported functions: creation
// defaults, the attachment properties and their index answers, and a send
// and a queue against aiosmtpd with the events the host sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "velquor/mail/filemailer.h"

namespace velquor {
namespace {

// The exported functions take numbers and texts through the same pointer-wide parameter, so a
// number travels as the pointer's value and is never dereferenced.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one component instance and records what its events bring. The component gets this object's
// address as the event context, so the Host has to stay where it is for as long as the handle
// lives.
struct Host {
  std::vector<std::string> events;
  // What Sink answers to StartTransfer. With 7 the component reports "Error 7" with its
  // unhandled-error text, and the send still succeeds.
  int failStartTransfer = 0;
  // The codes of the two calls Sink makes from inside the first Transfer event, such as "166 166";
  // empty until then.
  std::string textDuringTransfer;

  // Static, so that it fits a plain callback pointer; the context leads back to the Host. Numbers
  // arrive as pointer values and texts as char pointers, hence the two readers num and text.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_FILEMAILER_EVENT_STARTTRANSFER:
        h.events.push_back("StartTransfer " + num(0));
        return h.failStartTransfer;
      case VELQUOR_FILEMAILER_EVENT_ENDTRANSFER:
        h.events.push_back("EndTransfer " + num(0));
        return 0;
      case VELQUOR_FILEMAILER_EVENT_TRANSFER:
        // Calls back into the component while it is sending, to see that it refuses. The text is
        // filled after the first try, so later Transfer events, those of a second send included,
        // skip this.
        if (h.textDuringTransfer.empty()) {
          h.textDuringTransfer = std::to_string(h.SetText(VELQUOR_FILEMAILER_PROP_MESSAGETEXT, "late")) + " " +
                                 std::to_string(h.Do(VELQUOR_FILEMAILER_METHOD_SEND));
        }
        return 0;
      case VELQUOR_FILEMAILER_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        return 0;
      default:
        return 0;
    }
  }
  Host() : handle(Velquor_FileMailer_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_FileMailer_Destroy(handle); }
  // A copy would destroy the same handle a second time, and the events would still go to the first
  // object's address.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_FileMailer_Get(handle, property, index, &length, nullptr));
  }
  // Turns a null answer into "" and stops at the first nul, so it suits text but not attachment
  // data, which the test reads together with its length.
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_FileMailer_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_FileMailer_Set(handle, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_FileMailer_Set(handle, property, index, value.c_str(), 0);
  }
  // Puts one empty slot after the parameters, where the component leaves the method's answer, and
  // doesn't count it. Config with one setting passes two slots and a count of 1, and the answer is
  // read from the second. The texts are taken by value because the slots need writable pointers.
  int Do(int method, std::vector<std::string> texts = {}, std::string* answer = nullptr) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    int rc = Velquor_FileMailer_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
    if (answer != nullptr) *answer = args.back() != nullptr ? static_cast<const char*>(args.back()) : "";
    return rc;
  }
  // "(failed)" keeps a nonzero code apart from an empty answer: setting AttachmentText(1) succeeds
  // with "", asking for AttachmentType(5) fails.
  std::string Config(const std::string& setting) {
    std::string answer;
    return Do(VELQUOR_FILEMAILER_METHOD_CONFIG, {setting}, &answer) == 0 ? answer : "(failed)";
  }
  int Code() { return Velquor_FileMailer_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_FileMailer_GetLastError(handle); }
  // Declared after the fields Sink writes to. Members are initialised in declaration order, so
  // those fields exist before the component is created and learns this address.
  void* handle;
};

TEST(FileMailerComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT, 0}, {VELQUOR_FILEMAILER_PROP_MAILPORT, 25},
      {VELQUOR_FILEMAILER_PROP_TIMEOUT, 60},        {VELQUOR_FILEMAILER_PROP_SSLSTARTMODE, 3},
      {VELQUOR_FILEMAILER_PROP_SSLENABLED, 0},      {VELQUOR_FILEMAILER_PROP_AUTHMECHANISM, 0},
      {VELQUOR_FILEMAILER_PROP_SSLCERTSTORETYPE, 0}, {VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSTORETYPE, 0},
  };
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  for (int p : {VELQUOR_FILEMAILER_PROP_SENDTO, VELQUOR_FILEMAILER_PROP_CC, VELQUOR_FILEMAILER_PROP_BCC,
                VELQUOR_FILEMAILER_PROP_FROM, VELQUOR_FILEMAILER_PROP_SUBJECT, VELQUOR_FILEMAILER_PROP_MESSAGETEXT}) {
    EXPECT_EQ(h.Text(p), "") << p;
  }
  // The answers are compared letter for letter, and their case differs: this one is FALSE,
  // KeepQueue is False.
  EXPECT_EQ(h.Config("OverrideFilename"), "FALSE");
  EXPECT_EQ(h.Config("MessageTextEncoding"), "1");
  EXPECT_EQ(h.Config("KeepQueue"), "False");
}

TEST(FileMailerComponent, AttachmentPropertiesAndTheirIndexes) {
  Host h;
  // With no attachment even index 0 is refused; the same question answers 0 once one has been
  // added.
  EXPECT_EQ(Velquor_FileMailer_CheckIndex(h.handle, VELQUOR_FILEMAILER_PROP_ATTACHMENTINPUTSTREAM, 0), 280);
  ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT, {"/tmp/a.pdf"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME, 0), "/tmp/a.pdf");
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_ATTACHMENTNAME, 0), "");
  EXPECT_EQ(Velquor_FileMailer_CheckIndex(h.handle, VELQUOR_FILEMAILER_PROP_ATTACHMENTINPUTSTREAM, 0), 0);
  // One attachment makes 0 the only good index. A read can't return a code, so the 432 is fetched
  // through Code, while the write at -1 below returns it directly.
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME, 1), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid attachment index (out of range).");
  EXPECT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_ATTACHMENTNAME, "n", -1), 432);
  EXPECT_EQ(h.LastError(), "Invalid attachment index (out of range).");
  // The recipient rows keep the frame's empty text.
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTADDRESS, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "");
  // A good index leaves no error.
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME, 0), "/tmp/a.pdf");
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.LastError(), "");
  // The stream property is write only; the data takes bytes with a length.
  EXPECT_EQ(Velquor_FileMailer_Get(h.handle, VELQUOR_FILEMAILER_PROP_ATTACHMENTINPUTSTREAM, 0, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(Velquor_FileMailer_Set(h.handle, VELQUOR_FILEMAILER_PROP_ATTACHMENTDATA, 0, "a\0b", 3), 0);
  int length = 0;
  const char* data = static_cast<const char*>(
      Velquor_FileMailer_Get(h.handle, VELQUOR_FILEMAILER_PROP_ATTACHMENTDATA, 0, &length, nullptr));
  // Text would end at the nul and give "a"; the length of 3 keeps the whole value.
  EXPECT_EQ(std::string(data, length), std::string("a\0b", 3));
  // Index 1 is one past the only attachment, and setting it appends a second, as the count shows.
  // Index 5 is beyond that and fails, with 169 where the properties give 432, though the message
  // is the same.
  EXPECT_EQ(h.Config("AttachmentText(1)=4142"), "");
  EXPECT_EQ(h.Int(VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT), 2);
  EXPECT_EQ(h.Config("AttachmentType(5)"), "(failed)");
  EXPECT_EQ(h.Code(), 169);
  EXPECT_EQ(h.LastError(), "Invalid attachment index (out of range).");
  // OtherHeaders gains its line end; the SMTP component's refusals hold here.
  ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_OTHERHEADERS, "X-A: 1"), 0);
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_OTHERHEADERS), "X-A: 1\r\n");
  EXPECT_EQ(h.SetInt(VELQUOR_FILEMAILER_PROP_AUTHMECHANISM, 6), VELQUOR_FILEMAILER_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.SetInt(VELQUOR_FILEMAILER_PROP_SSLCERTSTORETYPE, 20), VELQUOR_FILEMAILER_ERR_STORE_TYPE);
  // Built by hand because Do passes texts only. The first slot is the null stream, the second the
  // one for an answer, so the count is 1.
  void* noStream[2] = {nullptr, nullptr};
  int noStreamLens[2] = {0, 0};
  EXPECT_EQ(Velquor_FileMailer_Do(h.handle, VELQUOR_FILEMAILER_METHOD_SETMESSAGESTREAM, 1, noStream, noStreamLens, nullptr), 0);
  // Despite its name it also drops the attachments, both of them here.
  ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_RESETHEADERS), 0);
  EXPECT_EQ(h.Int(VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT), 0);
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_OTHERHEADERS), "");
}

class FileMailerComponentSession : public ::testing::Test {
 protected:
  // Fails nothing itself: when the folder or the server can't be had, port_ stays 0 and the test
  // skips.
  void SetUp() override {
    std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py";
    if (folder_.ok() && sink_.Start({"/usr/bin/python3", script, folder_.Path(), "plain"}, folder_.File("sink.out"))) {
      port_ = sink_.WaitForNumberAfter("PORT ");
    }
  }
  void Prepare(Host& h) {
    ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_MAILSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_FILEMAILER_PROP_MAILPORT, port_), 0);
    // AuthMechanism stays at its default: without credentials no AUTH goes.
    ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_FROM, "ann@x.example"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_SENDTO, "bo@y.example"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_MESSAGETEXT, "see the file"), 0);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is attached.
    std::ofstream(folder_.File("notes.txt")) << "line one\r\n";
    ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT, {folder_.File("notes.txt")}), 0);
    // Sends the component's temporary files to the folder the test searches for leftovers after
    // the send.
    ASSERT_EQ(h.Config("TempFilePath=" + folder_.Path()), "");
  }
  // Declared before sink_ and therefore destroyed after it, so the server's process object is gone
  // before the folder it writes to.
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess sink_;
  int port_ = 0;
};

TEST_F(FileMailerComponentSession, SendQueueAndTheEventsOnTheWay) {
  if (port_ <= 0) GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) did not start: " << sink_.Why();
  Host h;
  Prepare(h);
  h.failStartTransfer = 7;
  ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_SEND), 0) << h.LastError();
  // While the message is out, the text and a second send are refused.
  EXPECT_EQ(h.textDuringTransfer, "166 166");
  // The failed handler is reported right after StartTransfer, as the second event.
  EXPECT_EQ(h.events.at(0), "StartTransfer 0");
  EXPECT_EQ(h.events.at(1), "Error 7 An unhandled error occurred in the StartTransfer event handler");
  EXPECT_EQ(h.Text(VELQUOR_FILEMAILER_PROP_MESSAGETEXT), "");
  const std::string stored = folder_.Read("message.1");
  EXPECT_NE(stored.find("Content-Disposition: attachment"), std::string::npos) << stored;
  EXPECT_NE(stored.find("line one"), std::string::npos);
  // rfind from position 0 matches at the start of the name alone, so npos means the entry has no
  // such prefix and no temporary file was left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("vqrtmp", 0), std::string::npos) << entry.path();
  }
  // Queue answers the file's path; ProcessQueue sends it.
  const std::string queue = folder_.File("queue");
  std::filesystem::create_directory(queue);
  // The successful send emptied the message text, so it has to be set again before queueing.
  ASSERT_EQ(h.SetText(VELQUOR_FILEMAILER_PROP_MESSAGETEXT, "queued"), 0);
  std::string name;
  ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_QUEUE, {queue}, &name), 0) << h.LastError();
  EXPECT_EQ(name.rfind(queue + "/", 0), 0u) << name;
  EXPECT_TRUE(std::filesystem::exists(name));
  ASSERT_EQ(h.Do(VELQUOR_FILEMAILER_METHOD_PROCESSQUEUE, {queue}), 0) << h.LastError();
  EXPECT_NE(folder_.Read("message.2").find("queued"), std::string::npos);
  // ProcessQueue removes a file it has sent, so the same message wouldn't go out again on a later
  // run.
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
}  // namespace velquor
