// The HTMLMailer component through its exported functions: creation
// defaults, the image and recipient properties with their index answers,
// the component's own refusals, and a send against aiosmtpd with the events
// the host sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "velquor/mail/htmlmailer.h"

namespace velquor {
namespace {

// The exported C functions are driven through Host, which owns one component handle and registers
// its static Sink with itself as the context. Numbers travel inside the pointer value, as this
// cast does for the setters, while texts travel as pointers to terminated strings. Set, Get and Do
// return codes or values, and details of a refusal are read afterwards through Code and LastError.
// Events that arrive during a send land in Sink, which logs them and answers with the result the
// test has chosen.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// The component keeps the address of this object for its events, so a Host must stay where it was
// created for as long as the handle lives.
struct Host {
  std::vector<std::string> events;
  int failStartTransfer = 0;
  // The code Sink returns from each Transfer event; 0 means the handler succeeded.
  int failTransfer = 0;
  // Despite its name, this holds the return code, as text, of a Send attempted from inside the
  // first Transfer event. Empty means that no attempt has been made yet.
  std::string htmlDuringTransfer;

  // Static, because the C interface takes a plain function pointer; the object comes back through
  // context.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    // For a numeric argument the pointer itself is the number and must not be dereferenced. For a
    // text argument it points to the characters.
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_HTMLMAILER_EVENT_STARTTRANSFER:
        h.events.push_back("StartTransfer " + num(0));
        return h.failStartTransfer;
      case VELQUOR_HTMLMAILER_EVENT_ENDTRANSFER:
        h.events.push_back("EndTransfer " + num(0));
        return 0;
      case VELQUOR_HTMLMAILER_EVENT_TRANSFER:
        // Even a code of 0 becomes the non-empty text "0", so once the attempt has returned, later
        // Transfer events do not repeat it.
        if (h.htmlDuringTransfer.empty()) {
          h.htmlDuringTransfer = std::to_string(h.Do(VELQUOR_HTMLMAILER_METHOD_SEND));
        }
        return h.failTransfer;
      case VELQUOR_HTMLMAILER_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        return 0;
      default:
        return 0;
    }
  }
  Host() : handle(Velquor_HTMLMailer_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_HTMLMailer_Destroy(handle); }
  // A copy would destroy the same handle a second time, and the component's events would still go
  // to the first object.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_HTMLMailer_Get(handle, property, index, &length, nullptr));
  }
  // Building the string stops at the first zero byte and ignores length, so this suits text
  // properties. Binary ones such as the image data are read with Velquor_HTMLMailer_Get and its
  // length directly. Null becomes an empty string, which makes a failed read look like an empty
  // value; Code tells them apart.
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_HTMLMailer_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_HTMLMailer_Set(handle, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_HTMLMailer_Set(handle, property, index, value.c_str(), 0);
  }
  // The argument array has one slot more than the count passed on. For {queue} it holds two slots
  // and the count is 1; the extra slot starts as null and receives the method's answer. The texts
  // are taken by value because the interface wants writable pointers, and they live until the call
  // has returned.
  int Do(int method, std::vector<std::string> texts = {}, std::string* answer = nullptr) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    int rc = Velquor_HTMLMailer_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
    if (answer != nullptr) *answer = args.back() != nullptr ? static_cast<const char*>(args.back()) : "";
    return rc;
  }
  std::string Config(const std::string& setting) {
    std::string answer;
    // The marker keeps a failed call apart from a setting whose value is empty.
    return Do(VELQUOR_HTMLMAILER_METHOD_CONFIG, {setting}, &answer) == 0 ? answer : "(failed)";
  }
  int Code() { return Velquor_HTMLMailer_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_HTMLMailer_GetLastError(handle); }
  // Declared last, so the log and the other members are already constructed when Create receives
  // this object's address.
  void* handle;
};

TEST(HTMLMailerComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_HTMLMAILER_PROP_PARSEHTML, 1},        {VELQUOR_HTMLMAILER_PROP_IMAGECOUNT, 0},
      {VELQUOR_HTMLMAILER_PROP_ATTACHMENTCOUNT, 0},  {VELQUOR_HTMLMAILER_PROP_MAILPORT, 25},
      {VELQUOR_HTMLMAILER_PROP_TIMEOUT, 60},         {VELQUOR_HTMLMAILER_PROP_SSLSTARTMODE, 3},
      {VELQUOR_HTMLMAILER_PROP_SSLENABLED, 0},       {VELQUOR_HTMLMAILER_PROP_IDLE, 1},
      {VELQUOR_HTMLMAILER_PROP_SSLCERTSTORETYPE, 0}, {VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORETYPE, 0},
  };
  // The property number is printed on a mismatch, since the loop would otherwise not show which
  // row failed.
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGEDATE), "*");
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGEID), "*");
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_USER), "");
  EXPECT_EQ(h.Config("BuildInfo"), "24.0.9357");
  EXPECT_EQ(h.Config("SkipEmptyPlaintextPart"), "False");
  EXPECT_EQ(h.Config("UseTempFile"), "False");
  EXPECT_EQ(h.Config("MessageTextEncoding"), "1");
}

TEST(HTMLMailerComponent, IndexesAndRefusals) {
  Host h;
  // The image rows tell an empty list from an index beyond it.
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_IMAGEFILE, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "No images available.");
  // The index check has a code of its own, 280, where reading the same property from the empty
  // list reports 432.
  EXPECT_EQ(Velquor_HTMLMailer_CheckIndex(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEID, 0), 280);
  // With two images the valid indexes are 0 and 1, so 2 is the first one beyond the list.
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_IMAGECOUNT, 2), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_IMAGEFILE, 2), "");
  EXPECT_EQ(h.LastError(), "Invalid image index.");
  EXPECT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_IMAGETYPE, "image/png", 5), 432);
  EXPECT_EQ(h.LastError(), "Invalid image index.");
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_IMAGEID, "one", 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_IMAGEID, 1), "one");
  // A hexadecimal text is decoded; any other value is kept.
  ASSERT_EQ(Velquor_HTMLMailer_Set(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 0, "89504E47", 8), 0);
  int length = 0;
  const char* data = static_cast<const char*>(
      Velquor_HTMLMailer_Get(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 0, &length, nullptr));
  EXPECT_EQ(std::string(data, length), "\x89PNG");
  // The "x" is not a hexadecimal digit, so the three characters are stored as they are.
  ASSERT_EQ(Velquor_HTMLMailer_Set(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 1, "89x", 3), 0);
  data = static_cast<const char*>(Velquor_HTMLMailer_Get(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 1, &length, nullptr));
  EXPECT_EQ(std::string(data, length), "89x");
  // An odd number of digits still counts as hexadecimal: 41 gives "A", and the single digit left
  // over gives the byte 0xFF.
  ASSERT_EQ(Velquor_HTMLMailer_Set(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 1, "414", 3), 0);
  data = static_cast<const char*>(Velquor_HTMLMailer_Get(h.handle, VELQUOR_HTMLMAILER_PROP_IMAGEDATA, 1, &length, nullptr));
  EXPECT_EQ(std::string(data, length), "A\xFF");
  EXPECT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_IMAGECOUNT, 257), 200);
  // Recipients.
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_SENDTO, "a@x.example, b@x.example"), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_SENDTO), "a@x.example, b@x.example");
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_SENDTO, ""), 0);
  // Raising the count from zero adds a blank recipient of type 0 at index 0. Index 1 is then
  // already out of range.
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTCOUNT, 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTADDRESS, 0), "");
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTTYPE, 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTNAME, 1), "");
  EXPECT_EQ(h.Code(), 432);
  // Refusals and settings that change nothing.
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM, 1), 0);
  // A refused value leaves the earlier one in place.
  EXPECT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM, 6), VELQUOR_HTMLMAILER_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM), 1);
  EXPECT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_SSLCERTSTORETYPE, 23), VELQUOR_HTMLMAILER_ERR_STORE_TYPE);
  // The setter reports success, yet the property still reads 0 afterwards.
  EXPECT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_FIREWALLAUTODETECT, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_FIREWALLAUTODETECT), 0);
  // Larger values are cut to 2147483, the greatest number whose thousandfold (2147483000) still
  // fits a signed 32-bit integer.
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_SETMESSAGESTREAM, {"1"}), VELQUOR_HTMLMAILER_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.LastError(), "This functionality is not yet implemented.");
}

TEST(HTMLMailerComponent, HtmlTextAndCalcMessageText) {
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_PARSEHTML, 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_MESSAGEHTML, "<p>a</p><p>b</p>"), 0);
  // With ParseHTML off, setting the HTML makes no plain text from it.
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGETEXT), "");
  // CalcMessageText converts with ParseHTML on for the call alone.
  ASSERT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_CALCMESSAGETEXT), 0);
  // Each opening paragraph tag puts two line ends before its text, the first one included; the
  // closing tags add nothing.
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGETEXT), "\r\n\r\na\r\n\r\nb");
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_PARSEHTML), 0);
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_MESSAGETEXT, "own text"), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGETEXT), "own text");
  // Without conversion a file is not even read.
  EXPECT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_HTMLFILE, "/no/such/page.html"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_PARSEHTML, 1), 0);
  // The same path that was accepted a moment ago now fails, because with ParseHTML on the file is
  // opened as soon as the property is set.
  EXPECT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_HTMLFILE, "/no/such/page.html"), VELQUOR_HTMLMAILER_ERR_OPEN_FILE);
  EXPECT_EQ(h.LastError(), "Can't open HTMLFile.");
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_OTHERHEADERS, "X-A: 1"), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_OTHERHEADERS), "X-A: 1\r\n");
  ASSERT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_RESETHEADERS), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_OTHERHEADERS), "");
}

TEST(HTMLMailerComponent, SendToAiosmtpdWithTheEventsOnTheWay) {
  peer_test::PeerFolder folder;
  peer_test::PeerProcess sink;
  std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py";
  int port = 0;
  if (folder.ok() && sink.Start({"/usr/bin/python3", script, folder.Path(), "plain"}, folder.File("sink.out"))) {
    // The sink prints the port it listens on. The number stays 0 if the folder or the process
    // failed, and the test is then skipped, not failed.
    port = sink.WaitForNumberAfter("PORT ");
  }
  if (port <= 0) GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) did not start: " << sink.Why();
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_MAILSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_HTMLMAILER_PROP_MAILPORT, port), 0);
  // AuthMechanism stays at its default: without credentials no AUTH goes.
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_FROM, "ann@x.example"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_SENDTO, "bo@y.example"), 0);
  std::ofstream(folder.File("logo.png"), std::ios::binary) << "PNGDATA";
  std::ofstream(folder.File("page.html")) << "<p>Hello <img src=\"logo.png\"></p>";
  // Loading the page also collects its images. The reference is relative and is found beside
  // page.html, which is why both files are written first.
  ASSERT_EQ(h.SetText(VELQUOR_HTMLMAILER_PROP_HTMLFILE, folder.File("page.html")), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_HTMLMAILER_PROP_IMAGECOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_IMAGEFILE, 0), "logo.png");
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_IMAGETYPE, 0), "image/png");
  // Characters that are not letters or digits turn into their decimal code in the content id: the
  // dot is 46, so logo.png becomes logo46png.
  EXPECT_EQ(h.Text(VELQUOR_HTMLMAILER_PROP_MESSAGEHTML), "<p>Hello <img src=\"cid:logo46png\"></p>");
  h.failTransfer = 9;
  // The send succeeds although the handler returns 9 for each Transfer event; the failure shows up
  // as an Error event.
  ASSERT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_SEND), 0) << h.LastError();
  // A second send from a handler is refused; a failing handler is reported.
  EXPECT_EQ(h.htmlDuringTransfer, "166");
  bool reported = false;
  // The log also holds other events, so the line is searched for and not expected at a fixed
  // position.
  for (const std::string& e : h.events) reported |= e == "Error 9 An unhandled error occurred in the Transfer event handler";
  EXPECT_TRUE(reported);
  const std::string stored = folder.Read("message.1");
  EXPECT_NE(stored.find("Content-Type: multipart/related;"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Content-Id: <logo46png>"), std::string::npos) << stored;
  // The base64 form of PNGDATA: PNG gives UE5H, DAT gives REFU and the last A gives QQ==.
  EXPECT_NE(stored.find("UE5HREFUQQ=="), std::string::npos) << stored;
  // The queue.
  const std::string queue = folder.File("queue");
  std::filesystem::create_directory(queue);
  std::string name;
  // The answer is the full path of the queued file. The HTML and its image are still set after the
  // first send, so nothing needs loading again.
  ASSERT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_QUEUE, {queue}, &name), 0) << h.LastError();
  EXPECT_TRUE(std::filesystem::exists(name)) << name;
  ASSERT_EQ(h.Do(VELQUOR_HTMLMAILER_METHOD_PROCESSQUEUE, {queue}), 0) << h.LastError();
  EXPECT_NE(folder.Read("message.2").find("Content-Type: multipart/related;"), std::string::npos);
}

}  // namespace
}  // namespace velquor
