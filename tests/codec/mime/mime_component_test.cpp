/*
 * Drives the MIME component through its C-style interface as a host would: create a handle, set
 * properties, run methods by number, read properties back. The fixture gives a test its own handle
 * and registers Sink, which notes incoming events in the Recorder passed as context, so a test can
 * check the answers and the events behind them. Numbers travel inside the pointer values, texts as
 * pointers with a length beside them. A method that yields a value puts it in the argv and lens
 * slot after the last input.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "velquor.h"

namespace {

// The number is the pointer value itself, not something pointed to. Going through intptr_t keeps
// the sign, so -1 can be passed as a part index.
void* AsPtr(intptr_t v) { return reinterpret_cast<void*>(v); }
// Undoes AsPtr for properties that answer a number; a null answer therefore reads as 0.
int AsInt(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

struct Recorder {
  std::vector<int> events;
  std::vector<std::string> headers;
  int failHeader = 0;
};

int Sink(void* context, int id, int argc, void** argv, int* lens) {
  auto* r = static_cast<Recorder*>(context);
  r->events.push_back(id);
  if (id == VELQUOR_MIME_EVENT_HEADER && argc == 3) {
    // The value is built from lens[2], so bytes after a NUL would be kept; the field name in
    // argv[1] is read up to its NUL.
    r->headers.push_back(std::string(static_cast<const char*>(argv[1])) + "=" +
                         std::string(static_cast<const char*>(argv[2]), static_cast<std::size_t>(lens[2])));
    // A nonzero answer tells the component that the handler failed; a test sets failHeader to
    // cause that.
    return r->failHeader;
  }
  return 0;
}

class MimeComponent : public ::testing::Test {
 protected:
  // The component keeps calling Sink with this pointer, so rec_ has to live as long as the handle.
  // It does: TearDown destroys the handle before the fixture's members go.
  void SetUp() override { h_ = Velquor_MIME_Create(Sink, &rec_, 0); }
  void TearDown() override { Velquor_MIME_Destroy(h_); }
  std::string GetText(int prop, int index = 0) {
    void* r = Velquor_MIME_Get(h_, prop, index, nullptr, nullptr);
    // A std::string cannot be built from a null pointer, so null becomes a text that shows up in a
    // failed comparison. The value is cut at its first NUL; binary data needs Get with a length.
    return r != nullptr ? static_cast<const char*>(r) : "(null)";
  }
  int Do(int method, int argc, void** argv, int* lens) { return Velquor_MIME_Do(h_, method, argc, argv, lens, nullptr); }
  void* h_ = nullptr;
  Recorder rec_;
};

TEST_F(MimeComponent, FreshObjectAndIndexes) {
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, nullptr, nullptr)), 0);
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_BOUNDARY), "");
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT, 0, nullptr, nullptr)), 0);
  // With no parts, index 0 is already out of range. The read answers an empty text, so the failure
  // shows only in the last error code, which is checked before another call is made.
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION, 0), "");
  EXPECT_EQ(Velquor_MIME_GetLastErrorCode(h_), VELQUOR_ERR_ARRAY_INDEX);
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, AsPtr(2), 0), 0);
  // Two parts make 0 and 1 the valid indexes, so -1 and 2 are refused. CheckIndex answers its own
  // code, while Set with the same index 2 answers the array index code.
  EXPECT_EQ(Velquor_MIME_CheckIndex(h_, VELQUOR_MIME_PROP_PARTCONTENTTYPE, -1), VELQUOR_ERR_INDEX_CHECK);
  EXPECT_EQ(Velquor_MIME_CheckIndex(h_, VELQUOR_MIME_PROP_PARTCONTENTTYPE, 2), VELQUOR_ERR_INDEX_CHECK);
  EXPECT_EQ(Velquor_MIME_CheckIndex(h_, VELQUOR_MIME_PROP_PARTCONTENTTYPE, 1), 0);
  EXPECT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTNAME, 2, "x", 0), VELQUOR_ERR_ARRAY_INDEX);
  EXPECT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTSIZE, 0, AsPtr(1), 0), -1);
  // Method 8 and DecodeFromStream with 0 do nothing.
  EXPECT_EQ(Do(8, 0, nullptr, nullptr), 0);
  void* argv[2] = {nullptr, nullptr};
  int lens[2] = {0, 0};
  EXPECT_EQ(Do(VELQUOR_MIME_METHOD_DECODEFROMSTREAM, 1, argv, lens), 0);
  // The two parts set above survive the decode call that was given a null stream.
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, nullptr, nullptr)), 2);
}

TEST_F(MimeComponent, PartsEncodeAndDecodeThroughTheInterface) {
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, AsPtr(2), 0), 0);
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTDECODEDSTRING, 0, "hi", 2), 0);
  // The length 1 makes this a body of one NUL byte; read as a C string it would be empty.
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTDECODEDSTRING, 1, "\0", 1), 0);
  // Encoding and type are already chosen here, before EncodeToString runs: the text "hi" gets 0
  // and text/plain, the NUL byte gets 2 and application/octet-stream.
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTENCODING, 0, nullptr, nullptr)), 0);
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTENCODING, 1, nullptr, nullptr)), 2);
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_PARTCONTENTTYPE, 0), "text/plain");
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_PARTCONTENTTYPE, 1), "application/octet-stream");
  // A fixed boundary lets the texts below be compared exactly.
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_BOUNDARY, 0, "XYZ", 0), 0);
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_ENCODETOSTRING, 0, nullptr, nullptr), 0);
  int length = 0;
  const char* message = static_cast<const char*>(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_MESSAGE, 0, &length, nullptr));
  const std::string encoded(message, static_cast<std::size_t>(length));
  // The blank line ends the headers of part 0, and the line end after "hi" belongs to the
  // delimiter that opens part 1.
  EXPECT_NE(encoded.find("\r\n\r\nhi\r\n--XYZ\r\n"), std::string::npos);
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING),
            "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"");
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT, 0, nullptr, nullptr)), 2);
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_MESSAGEHEADERFIELD, 1), "Content-Type");
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_MESSAGEHEADERVALUE, 1), "multipart/mixed; boundary=\"XYZ\"");

  // Decode the message again: headers and parts come back, Header events fire.
  const std::string headers = GetText(VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING);
  // The headers string has no line end after its last header, so the first CRLF ends that line and
  // the second makes the blank line before the body.
  const std::string whole = headers + "\r\n\r\n" + encoded;
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_RESETDATA, 0, nullptr, nullptr), 0);
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_MESSAGE, 0, whole.data(), static_cast<int>(whole.size())), 0);
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_DECODEFROMSTRING, 0, nullptr, nullptr), 0);
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, nullptr, nullptr)), 2);
  // One input, two slots: argv[0] carries the part index, argv[1] and lens[1] receive the decoded
  // bytes and their count.
  void* argv[2] = {AsPtr(1), nullptr};
  int lens[2] = {0, 0};
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_DECODEPART, 1, argv, lens), 0);
  ASSERT_EQ(lens[1], 1);
  EXPECT_EQ(static_cast<const char*>(argv[1])[0], 0);
  EXPECT_EQ(AsInt(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTSIZE, 1, nullptr, nullptr)), 1);
  ASSERT_GE(rec_.headers.size(), 4u);
  EXPECT_EQ(rec_.headers[0], "MIME-Version=1.0");
  // Entries 0 and 1 are the two message headers, so entry 2 is the first header of part 0.
  EXPECT_EQ(rec_.headers[2], "Content-Type=text/plain");
  // Progress ran while the message was read.
  int progress = 0;
  for (int id : rec_.events) progress += id == VELQUOR_MIME_EVENT_PROGRESS;
  EXPECT_GT(progress, 0);
}

TEST_F(MimeComponent, PartDecodesFailWithCodeAndTextAndTheirFilesGoWithTheObject) {
  const std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nfirst\r\n--b--\r\n";
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_MESSAGE, 0, message.data(), static_cast<int>(message.size())), 0);
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_DECODEFROMSTRING, 0, nullptr, nullptr), 0);
  // An index outside the parts: both part methods answer 280 with the text.
  for (int method : {VELQUOR_MIME_METHOD_DECODEPART, VELQUOR_MIME_METHOD_DECODEPARTTOFILE}) {
    for (intptr_t index : {intptr_t{5}, intptr_t{-1}}) {
      void* argv[2] = {AsPtr(index), nullptr};
      int lens[2] = {0, 0};
      EXPECT_EQ(Do(method, 1, argv, lens), VELQUOR_MIME_ERR_INVALID_PART_INDEX) << method;
      EXPECT_EQ(Velquor_MIME_GetLastErrorCode(h_), VELQUOR_MIME_ERR_INVALID_PART_INDEX);
      EXPECT_STREQ(Velquor_MIME_GetLastError(h_), "Invalid PartIdx");
    }
  }
  // The decoded file made for the host is removed when the object goes. It
  // is made in a folder of this test's own: the names of temporary files are
  // predictable, and another test process could make one of the same name
  // in the shared folder once this one is gone.
  char folder[] = "/tmp/vqmimetest.XXXXXX";
  // mkdtemp writes the final name into the array, which is why folder is not a pointer to a
  // literal.
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string setting = std::string("TempFilePath=") + folder;
  void* config[2] = {setting.data(), nullptr};
  int configLens[2] = {0, 0};
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_CONFIG, 1, config, configLens), 0);
  void* argv[2] = {AsPtr(0), nullptr};
  int lens[2] = {0, 0};
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_DECODEPARTTOFILE, 1, argv, lens), 0);
  const std::string path = static_cast<const char*>(argv[1]);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(GetText(VELQUOR_MIME_PROP_PARTDECODEDFILE, 0), path);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind(std::string(folder) + "/", 0), 0u) << path;
  // Destroyed here rather than in TearDown so that the removal can be observed; clearing h_ keeps
  // TearDown from destroying the same object twice.
  Velquor_MIME_Destroy(h_);
  h_ = nullptr;
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  // rmdir succeeds only on an empty folder, so this also shows that no other file was left in it.
  EXPECT_EQ(rmdir(folder), 0);
}

TEST_F(MimeComponent, FailingHeaderHandlerIsReportedOnce) {
  rec_.failHeader = 1;
  const std::string message = "Subject: a\r\n\r\nbody";
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_MESSAGE, 0, message.data(), static_cast<int>(message.size())), 0);
  // The return code is left unchecked: the failure is looked for in the event error text and in
  // the single Error event.
  Do(VELQUOR_MIME_METHOD_DECODEFROMSTRING, 0, nullptr, nullptr);
  EXPECT_STREQ(Velquor_MIME_GetEventError(h_), "An unhandled error occurred in the Header event handler");
  int errors = 0;
  for (int id : rec_.events) errors += id == VELQUOR_MIME_EVENT_ERROR;
  EXPECT_EQ(errors, 1);
}

TEST_F(MimeComponent, ConfigNamesAndStreams) {
  void* argv[2] = {const_cast<char*>("BuildInfo"), nullptr};
  int lens[2] = {0, 0};
  // A bare name asks for a setting and the answer comes back in argv[1]; "name=value" sets it.
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_CONFIG, 1, argv, lens), 0);
  EXPECT_STREQ(static_cast<const char*>(argv[1]), "24.0.9357");
  argv[0] = const_cast<char*>("IncludeHeaders=true");
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_CONFIG, 1, argv, lens), 0);
  argv[0] = const_cast<char*>("IncludeHeaders");
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_CONFIG, 1, argv, lens), 0);
  EXPECT_STREQ(static_cast<const char*>(argv[1]), "True");
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_RESET, 0, nullptr, nullptr), 0);
  // argv[0] still holds the bare name, so this asks again and shows that Reset put the setting
  // back to False.
  ASSERT_EQ(Do(VELQUOR_MIME_METHOD_CONFIG, 1, argv, lens), 0);
  EXPECT_STREQ(static_cast<const char*>(argv[1]), "False");
  // The part input stream through the host's sink: its stream number names the part.
  ASSERT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTCOUNT, 0, AsPtr(2), 0), 0);
  EXPECT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTINPUTSTREAM, 1, AsPtr(1), 0), 0);
  // The stream can be set but is not handed back: the read answers null even after a successful
  // Set.
  EXPECT_EQ(Velquor_MIME_Get(h_, VELQUOR_MIME_PROP_PARTINPUTSTREAM, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(Velquor_MIME_Set(h_, VELQUOR_MIME_PROP_PARTINPUTSTREAM, 1, nullptr, 0), 0);
}

}  // namespace
