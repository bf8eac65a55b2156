// The WebUpload component through its exported functions: its own members
// on a fresh handle, then uploads to the echo server (python3, started by
// the test on 127.0.0.1), whose email package parses every body back into
// its parts; the temporary body file in a folder of the test's own.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/random_source.h"
#include "foundation/frame/declared_components.h"
#include "web/forms/form_test_support.h"

namespace velquor {
namespace {

using form_test::Account;
using form_test::EchoPeer;
using form_test::ReadAccount;

// Drives one WebUpload handle. AddForm and AddFile drop the method's return code, so a refused
// entry shows up later, in a count, an indexed read or the code of the upload itself.
struct Upload : form_test::Host {
  Upload()
      : Host(VELQUOR_COMPONENT_FUNCTIONS(WebUpload, VELQUOR_WEBUPLOAD_METHOD_CONFIG)) {}
  // A byte property of a list, with its index.
  int SetBytesAt(int property, const std::string& value, int index) {
    // The length goes along with the pointer, so a value such as "m\0m" is passed as three bytes
    // instead of ending at its NUL.
    return Velquor_WebUpload_Set(handle, property, index, value.data(), static_cast<int>(value.size()));
  }
  void AddForm(const std::string& name, const std::string& value) {
    Do(VELQUOR_WEBUPLOAD_METHOD_ADDFORMVAR, {name, value});
  }
  void AddFile(const std::string& name, const std::string& file) { Do(VELQUOR_WEBUPLOAD_METHOD_ADDFILEVAR, {name, file}); }
  // Parses the response body afresh on each call. If it is not a JSON object, ok is false and the
  // Account helpers answer with empty strings and zero counts, so a test that indexes json
  // directly has to check ok first.
  Account Sent() { return ReadAccount(Bytes(VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATA)); }
};

// A scratch folder of the test: the files to upload and the body files.
class Folder {
 public:
  // mkdtemp writes the chosen name over the X's, which is why the pattern is a writable array and
  // not a pointer to a literal. On failure path_ stays empty; SetUp and the destructor both test
  // for that.
  Folder() {
    char pattern[] = "/tmp/vqupload.XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~Folder() {
    // The path reaches the shell unquoted; it holds nothing but the fixed prefix and the
    // characters mkdtemp filled in. The spool folder lies inside it and goes with it.
    if (!path_.empty()) std::system(("rm -rf " + path_).c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the bytes are on disk before the path is returned.
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    DIR* d = opendir(path_.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// gtest builds a new fixture for each test, so no list entry, boundary counter or spooled file
// carries over from one test to the next. Within a test, all uploads share the one handle.
class WebUploadPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body does not run, so a machine without python3
    // reports these tests as skipped, not failed.
    if (!peer_.ok()) GTEST_SKIP() << peer_.why();
    // With an empty path, File("spool") would be "/spool", outside any scratch folder. A fatal
    // failure in SetUp also keeps the test body from running.
    ASSERT_FALSE(folder_.Path().empty());
    // Config gives back an empty string when it accepts a setting. The folder need not exist yet
    // at this point; it is made on the next line, before any upload can use it.
    ASSERT_EQ(u_.Config("TempFilePath=" + folder_.File("spool")), "");
    mkdir(folder_.File("spool").c_str(), 0700);
  }
  // The body files left in the spool folder.
  std::vector<std::string> Spooled() const {
    std::vector<std::string> out;
    DIR* d = opendir(folder_.File("spool").c_str());
    // A folder that cannot be opened gives the same empty list as an empty one. The names come in
    // readdir's order, unsorted, which is enough for tests that expect no entry or a single one.
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    }
    closedir(d);
    return out;
  }
  int UploadTo(const std::string& path) { return u_.Do(VELQUOR_WEBUPLOAD_METHOD_UPLOADTO, {peer_.Url(path)}); }

  // Members are destroyed in reverse order: the handle first, then the folder its body files go
  // to, and the server last. Keep this order when adding members.
  EchoPeer peer_;
  Folder folder_;
  Upload u_;
};

// ---- A fresh handle ------------------------------------------------------------------

TEST(WebUploadComponent, NumbersDefaultsAndLists) {
  Upload u;
  const ComponentDescription& d = DescribeComponent_WebUpload();
  EXPECT_EQ(d.properties.size(), 135u);
  EXPECT_EQ(VELQUOR_WEBUPLOAD_PROP_USER, 135);
  EXPECT_EQ(VELQUOR_WEBUPLOAD_METHOD_UPLOADTO, 10);
  EXPECT_EQ(d.events.size(), 15u);
  EXPECT_EQ(VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS, 15);
  EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE), "");
  EXPECT_EQ(u.Int(VELQUOR_WEBUPLOAD_PROP_IDLE), 1);
  // A bare name reads a setting; "name=value" writes it and returns an empty string on success.
  EXPECT_EQ(u.Config("HTTPMethod"), "POST");
  EXPECT_EQ(u.Config("DontFoldHeaders"), "0");
  EXPECT_EQ(u.Config("FoldHeaders"), "1");
  // FoldHeaders and DontFoldHeaders are two views of one switch: writing false to the first makes
  // the second read "1". Booleans are written as words here and read back as digits.
  EXPECT_EQ(u.Config("FoldHeaders=false"), "");
  EXPECT_EQ(u.Config("DontFoldHeaders"), "1");
  EXPECT_EQ(u.Config("TempFilePath"), "");
  // Number 17 has no member.
  EXPECT_EQ(u.SetInt(17, 1), -1);
  EXPECT_EQ(Velquor_WebUpload_Get(u.handle, 17, 0, nullptr, nullptr), nullptr);
  // The content type from the file name's extension, any case.
  const struct {
    const char* file;
    const char* type;
  } kTypes[] = {{"report.pdf", "application/pdf"},
                {"/some/dir/pic.JPG", "image/jpeg"},
                {"archive.xyz", "application/binary"},
                {"dir.d/README", ""},
                {"", ""}};
  // None of these files has to exist, since the type is taken from the name alone. The dot in
  // "dir.d/README" belongs to a folder, so that name counts as having no extension and gets an
  // empty type, while the unknown ".xyz" gets application/binary.
  for (const auto& t : kTypes) u.AddFile("f", t.file);
  for (size_t j = 0; j < std::size(kTypes); ++j) {
    EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_FILEVARCONTENTTYPE, static_cast<int>(j)), kTypes[j].type) << kTypes[j].file;
    // The property returns the path exactly as it was given; folders are cut off only when the
    // body is written.
    EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_FILEVARFILENAME, static_cast<int>(j)), kTypes[j].file);
  }
  // The in-memory data is written only.
  ASSERT_EQ(u.SetBytesAt(VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA, std::string("a\0b", 3), 0), 0);
  // Starting at -1 makes the 0 checked below proof that the getter wrote the length.
  int length = -1;
  const char* data = static_cast<const char*>(Velquor_WebUpload_Get(u.handle, VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA, 0, &length, nullptr));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(data == nullptr || *data == 0);
  // Indexes: 432 through the properties, 158 and 159 through Config.
  EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_FILEVARNAME, 5), "");
  // The list holds five files, 0 to 4, so 5 is the first index past the end. An empty text is also
  // a valid value, as index 3 shows for the type, so only the code tells the two apart.
  EXPECT_EQ(u.Code(), 432);
  EXPECT_EQ(u.LastError(), "Invalid file index (out of range).");
  EXPECT_EQ(u.CheckIndex(VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA, 5), 280);
  // The form list is still empty here, so even index 0 is out of range. The check alone answers
  // 280, whereas reading or writing such an index gives 432.
  EXPECT_EQ(u.CheckIndex(VELQUOR_WEBUPLOAD_PROP_FORMVARVALUE, 0), 280);
  EXPECT_EQ(u.SetText(VELQUOR_WEBUPLOAD_PROP_FORMVARNAME, "x", 0), 432);
  // Through Config an error comes back inside the returned text, as "error", the code and the
  // message.
  EXPECT_EQ(u.Config("FormVarContentType(0)=text/x"), "error 159 Invalid form variable index (out of range).");
  EXPECT_EQ(u.Config("FileVarContentTransferEncoding(9)=base64"), "error 158 Invalid file index (out of range).");
  EXPECT_EQ(u.Config("FileVarContentTransferEncoding(1)=base64"), "");
  EXPECT_EQ(u.Config("FileVarContentTransferEncoding(1)"), "base64");
  u.AddForm("a", "1");
  // The same setting that failed above is accepted once AddForm has created index 0, and the
  // property then reads what Config stored.
  EXPECT_EQ(u.Config("FormVarContentType(0)=text/x"), "");
  EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE, 0), "text/x");
  // Reset empties both lists and the request state.
  u.SetText(VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE, "multipart/mixed");
  EXPECT_EQ(u.Do(VELQUOR_WEBUPLOAD_METHOD_RESET), 0);
  EXPECT_EQ(u.Int(VELQUOR_WEBUPLOAD_PROP_FILECOUNT), 0);
  EXPECT_EQ(u.Int(VELQUOR_WEBUPLOAD_PROP_FORMVARCOUNT), 0);
  EXPECT_EQ(u.Text(VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE), "");
}

// ---- Bodies ------------------------------------------------------------------------------

TEST_F(WebUploadPeer, OneFormVariableByteForByte) {
  u_.AddForm("a", "1");
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  const Account a = u_.Sent();
  // The json member is indexed directly further down, which rapidjson allows only on an object
  // that has the member, so the test must stop here if parsing failed.
  ASSERT_TRUE(a.ok);
  const std::string b = a.Str("boundary");
  // The boundary itself starts with 27 dashes. Each delimiter line puts two more in front, so it
  // begins with 29.
  ASSERT_EQ(b.rfind(std::string(27, '-') + "boundary.vqr.", 0), 0u) << b;
  EXPECT_EQ(a.Body(), "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain\r\n\r\n1\r\n--" +
                          b + "--\r\n");
  // One Content-Type value must arrive, carrying the same boundary as the body; here it stands
  // without quotes.
  ASSERT_EQ(a.json["content_types"].Size(), 1u);
  EXPECT_EQ(std::string(a.json["content_types"][0].GetString()), "multipart/form-data; boundary=" + b);
  EXPECT_TRUE(a.Defects().empty());
  // The body file must be gone once the call has returned, after a success as well as after the
  // failures tested below.
  EXPECT_TRUE(Spooled().empty());
}

// Shows how a form part gets its type. When none was set, the value decides: ASCII text goes as
// text/plain, an empty value without the header, and bytes outside ASCII as
// application/octet-stream. A type that was set is sent as given, even for the non-ASCII value.
TEST_F(WebUploadPeer, FormPartsAndTheirTypes) {
  const struct {
    const char* name;
    std::string value;
    const char* typeSet;  // null: never set
    const char* typeSent;
  } kParts[] = {
      {"plain", "text", nullptr, "text/plain"},
      {"emptied", "text", "", "(none)"},
      {"empty", "", nullptr, "(none)"},
      {"utf8", "\xC3\xA9t\xC3\xA9", nullptr, "application/octet-stream"},
      {"given", "\xC3\xA9", "text/csv", "text/csv"},
      {"quo\"te\r\nX: y", "v", nullptr, "text/plain"},
  };
  for (size_t i = 0; i < std::size(kParts); ++i) {
    u_.AddForm(kParts[i].name, kParts[i].value);
    // Null and "" are different cases: null leaves the choice to the component, while setting ""
    // removes the header, as the "emptied" row expects.
    if (kParts[i].typeSet != nullptr) {
      ASSERT_EQ(u_.SetText(VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE, kParts[i].typeSet, static_cast<int>(i)), 0);
    }
  }
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  const Account a = u_.Sent();
  EXPECT_TRUE(a.Defects().empty());
  ASSERT_EQ(a.PartCount(), std::size(kParts));
  for (size_t i = 0; i < std::size(kParts); ++i) {
    EXPECT_EQ(a.Part(i, "content_type"), kParts[i].typeSent) << kParts[i].name;
    EXPECT_EQ(a.PartData(i), kParts[i].value) << kParts[i].name;
  }
  // Row 5 traced: the quote becomes %22, CR %0D and LF %0A, while the colon and the space stay as
  // they are.
  EXPECT_EQ(a.Part(5, "name"), "quo%22te%0D%0AX: y");
  // A type with a line break cannot add header lines: nothing is sent.
  u_.SetText(VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE, "text/plain\r\nX-Injected: 1", 0);
  EXPECT_EQ(UploadTo("/up2"), 284);
  // The failed call leaves the answer of the earlier upload in place.
  EXPECT_EQ(u_.Text(VELQUOR_WEBUPLOAD_PROP_STATUSLINE), "HTTP/1.1 200 OK");
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(WebUploadPeer, FileParts) {
  // The literal holds a NUL, so its length is given: 9 bytes up to the line feed, 3 for \0, \x01
  // and \xFF, and 7 for " binary", which makes 19.
  const std::string report = folder_.Write("report.pdf", std::string("%PDF-1.4\n\0\x01\xFF binary", 19));
  const std::string readme = folder_.Write("README", "read me\n");
  u_.AddForm("title", "files");
  u_.AddFile("doc", report);
  u_.AddFile("notes", readme);
  // In-memory data goes instead of a file that need not exist; the
  // filename is left out without a FileVarFileName.
  u_.AddFile("mem", folder_.File("missing.bin"));
  // File indexes count only files: doc is 0, notes 1 and mem 2. The form variable "title" is in a
  // list of its own.
  u_.SetBytesAt(VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA, std::string("m\0m", 3), 2);
  // Raising the count from 3 to 4 keeps the first three entries and appends a blank one at index
  // 3, which then gets a name and data but no file name.
  u_.SetInt(VELQUOR_WEBUPLOAD_PROP_FILECOUNT, 4);
  u_.SetText(VELQUOR_WEBUPLOAD_PROP_FILEVARNAME, "bare", 3);
  u_.SetBytesAt(VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA, "bytes", 3);
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  const Account a = u_.Sent();
  EXPECT_TRUE(a.Defects().empty());
  // Form variables come first, then the files by index. "notes" has no extension and "bare" no
  // file name, so both go as application/octet-stream; "mem" takes its type from ".bin" although
  // its bytes come from memory.
  const struct {
    const char* name;
    const char* filename;
    const char* type;
    std::string data;
  } kExpected[] = {
      {"title", "(none)", "text/plain", "files"},
      {"doc", "report.pdf", "application/pdf", std::string("%PDF-1.4\n\0\x01\xFF binary", 19)},
      {"notes", "README", "application/octet-stream", "read me\n"},
      {"mem", "missing.bin", "application/binary", std::string("m\0m", 3)},
      {"bare", "(none)", "application/octet-stream", "bytes"},
  };
  ASSERT_EQ(a.PartCount(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_EQ(a.Part(i, "name"), kExpected[i].name);
    EXPECT_EQ(a.Part(i, "filename"), kExpected[i].filename) << kExpected[i].name;
    EXPECT_EQ(a.Part(i, "content_type"), kExpected[i].type) << kExpected[i].name;
    EXPECT_EQ(a.PartData(i), kExpected[i].data) << kExpected[i].name;
  }
  // The parser's view does not show the order of the header lines, so the raw bytes are searched
  // too. Only the last component of the path is sent as the filename.
  EXPECT_NE(a.Body().find("Content-Disposition: form-data; name=\"doc\"; filename=\"report.pdf\"\r\n"
                          "Content-Type: application/pdf\r\n\r\n"),
            std::string::npos);
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(WebUploadPeer, ContentTransferEncodings) {
  // The twelve bytes are the eleven written out plus the literal's own terminating NUL.
  const std::string data = std::string("\x00\x01\xFE\xFF text\r\n", 12);
  const std::string file = folder_.Write("data.bin", data);
  u_.AddFile("b64", file);
  u_.AddFile("custom", file);
  // The encoding is recognised in any case: with "BASE64" the data is encoded, and the header
  // keeps the spelling the host used.
  ASSERT_EQ(u_.Config("FileVarContentTransferEncoding(0)=BASE64"), "");
  ASSERT_EQ(u_.Config("FileVarContentTransferEncoding(1)=x-custom"), "");
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  const Account a = u_.Sent();
  ASSERT_EQ(a.PartCount(), 2u);
  EXPECT_EQ(a.Part(0, "transfer_encoding"), "BASE64");
  EXPECT_EQ(a.PartData(0), data);  // decoded by the server
  EXPECT_NE(a.Body().find("Content-Transfer-Encoding: BASE64\r\n\r\n"), std::string::npos);
  EXPECT_EQ(a.Part(1, "transfer_encoding"), "x-custom");
  // An encoding name the component does not know is only a label: the file's bytes follow the
  // blank line unchanged.
  EXPECT_NE(a.Body().find("Content-Transfer-Encoding: x-custom\r\n\r\n" + data), std::string::npos);
  // A line break cannot end the header line.
  ASSERT_EQ(u_.Config("FileVarContentTransferEncoding(1)=binary\r\nX-Injected: 1"), "");
  // Config took the value with the line break; the upload is what refuses it, before a body file
  // is left behind.
  EXPECT_EQ(UploadTo("/up"), 284);
  EXPECT_TRUE(Spooled().empty());
}

// File names go as browsers send them (RFC 7578 section 4.2): UTF-8 as it
// is, '"', CR and LF as %22, %0D and %0A, never as RFC 2047 words, folded
// or not; werkzeug's form parser reads them as it reads a browser's.
TEST_F(WebUploadPeer, FileNamesGoAsUtf8) {
  // 50 bytes of UTF-8 outside ASCII: 25 two-byte characters.
  std::string name;
  for (int i = 0; i < 25; ++i) name += "\xC3\xA9";
  const std::string file = folder_.Write(name, "x");
  // A backslash, like "/", separates path components.
  folder_.Write("dir\\a \"q\" b.txt", "y");
  folder_.Write("line\nbreak\r.txt", "z");
  u_.AddFile("f\xC3\xA9", file);
  // On disk the backslash is an ordinary character of one file name. The part's filename starts
  // after it, so "dir" is not sent.
  u_.AddFile("g", folder_.File("dir\\a \"q\" b.txt"));
  u_.AddFile("h\"", folder_.File("line\nbreak\r.txt"));
  // The file list survives an upload, so the second round sends the same three files with only the
  // folding changed, and both rounds expect the same result.
  for (const char* fold : {"false", "true"}) {
    ASSERT_EQ(u_.Config(std::string("DontFoldHeaders=") + fold), "");
    ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
    const Account a = u_.Sent();
    const std::vector<std::vector<std::string>> expected = {
        {"f\xC3\xA9", name, "x"}, {"g", "a %22q%22 b.txt", "y"}, {"h%22", "line%0Abreak%0D.txt", "z"}};
    // WerkzeugFiles is empty when the account has no "werkzeug" member, so a server without that
    // parser fails the comparison instead of passing unnoticed.
    EXPECT_EQ(a.WerkzeugFiles(), expected) << fold;
    const std::string body = a.Body();
    EXPECT_NE(body.find("Content-Disposition: form-data; name=\"f\xC3\xA9\"; filename=\"" + name + "\"\r\n"),
              std::string::npos)
        << fold;
    // "=?" opens an RFC 2047 encoded word. None of the names or contents holds it, so finding it
    // would mean that a header was encoded.
    EXPECT_EQ(body.find("=?"), std::string::npos) << fold;
  }
}

TEST_F(WebUploadPeer, AMissingFileSendsNothingAndLeavesNoFile) {
  u_.AddForm("a", "1");
  u_.AddFile("f", folder_.File("nowhere.txt"));
  // AddFile accepted the missing path; the file is looked for only when the upload starts.
  EXPECT_EQ(UploadTo("/up"), 283);
  EXPECT_EQ(u_.LastError(), "File not found: " + folder_.File("nowhere.txt"));
  // No request of this handle has been answered yet, so the status line is still empty.
  EXPECT_EQ(u_.Text(VELQUOR_WEBUPLOAD_PROP_STATUSLINE), "");
  EXPECT_TRUE(Spooled().empty());
  EXPECT_EQ(u_.Int(VELQUOR_WEBUPLOAD_PROP_IDLE), 1);
  // No variables at all: no body to send.
  EXPECT_EQ(u_.Do(VELQUOR_WEBUPLOAD_METHOD_RESET), 0);
  EXPECT_EQ(UploadTo("/up"), 302);
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(WebUploadPeer, TheBodyFileIsPrivateAndNeverFollowsALink) {
  // A link planted under the first name the spool would take: the file it
  // points to stays as it is, and the body goes to the next free name.
  const std::string target = folder_.Write("victim", "untouched");
  // The link takes the name with number 0, so a component that opened it for writing would
  // overwrite "victim".
  ASSERT_EQ(symlink(target.c_str(), (folder_.File("spool") + "/vqrtmpwup.t0").c_str()), 0);
  u_.AddFile("f", folder_.Write("a.txt", "payload"));
  std::string seen;
  mode_t mode = 0;
  u_.onEvent = [&](int id, void**, int*) {
    if (id == VELQUOR_WEBUPLOAD_EVENT_STARTTRANSFER && seen.empty()) {
      for (const std::string& n : Spooled()) {
        struct stat st{};
        // lstat looks at the entry itself. With stat the planted link would be followed and pass
        // for a regular file. The mode has to be read during the transfer, because the body file
        // is removed before UploadTo returns.
        if (lstat((folder_.File("spool") + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          seen = n;
          // The mask drops the file type bits and keeps the permissions, to be compared with 0600.
          mode = st.st_mode & 0777;
        }
      }
    }
    return 0;
  };
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  EXPECT_EQ(seen, "vqrtmpwup.t1");
  EXPECT_EQ(mode, 0600u);
  EXPECT_EQ(peer_test::ReadWhole(target), "untouched");
  EXPECT_EQ(u_.Sent().PartData(0), "payload");
  // Only the planted link is left.
  EXPECT_EQ(Spooled(), std::vector<std::string>{"vqrtmpwup.t0"});
}

// The random bytes of the boundaries: 0x11 for the first, 0x22 after it.
int g_randomCalls = 0;
// Stands in for the system's random read. A byte of 0x11 is "11" in hex, so the first boundary has
// 24 ones and every later one 24 twos. Returning the full length reports a complete read.
ssize_t CountedRandom(void* buffer, size_t length, unsigned) {
  std::memset(buffer, g_randomCalls++ == 0 ? 0x11 : 0x22, length);
  return static_cast<ssize_t>(length);
}

TEST_F(WebUploadPeer, FilesAreSentInPlaceButNeverWithTheirOwnBoundary) {
  // A file read in place that holds the boundary ends its sending, and the
  // body goes again with a new boundary.
  const std::string first = std::string(27, '-') + "boundary.vqr." + std::string(24, '1') + ".0";
  const std::string data = "head\r\n--" + first + "\r\ntail";
  u_.AddFile("f", folder_.Write("holds.txt", data));
  // The counter is a global, so it is set back before the function is installed; otherwise an
  // earlier use would skip the 0x11 round.
  g_randomCalls = 0;
  random_source_test_seam::SetReadFunction(CountedRandom);
  const int rc = UploadTo("/up");
  // Taken out before the ASSERT below, which returns from the test on failure and would leave the
  // fixed bytes in place for the tests that follow.
  random_source_test_seam::SetReadFunction(nullptr);
  ASSERT_EQ(rc, 0) << u_.LastError();
  const Account a = u_.Sent();
  // The last field went from 0 to 1 within a single UploadTo: the retry takes the next count as
  // well as new random bytes.
  EXPECT_EQ(a.Str("boundary"), std::string(27, '-') + "boundary.vqr." + std::string(24, '2') + ".1");
  EXPECT_TRUE(a.Defects().empty());
  ASSERT_EQ(a.PartCount(), 1u);
  EXPECT_EQ(a.PartData(0), data);
  EXPECT_TRUE(Spooled().empty());
  // A file that grows after the body was composed would not match the
  // Content-Length sent: the upload fails instead of sending it.
  u_.Do(VELQUOR_WEBUPLOAD_METHOD_RESET);
  const std::string grows = folder_.Write("grows.txt", "short");
  u_.AddForm("a", "1");
  u_.AddFile("g", grows);
  u_.onEvent = [&](int id, void**, int*) {
    // The stream closes at the end of the statement, so the file has grown from the 5 bytes of
    // "short" to the 7 of "shorter" before the handler returns.
    if (id == VELQUOR_WEBUPLOAD_EVENT_STARTTRANSFER) std::ofstream(grows, std::ios::app) << "er";
    return 0;
  };
  EXPECT_EQ(UploadTo("/up"), 302);
  // Code 302 also stands for an upload without variables, so the message is what identifies this
  // failure.
  EXPECT_EQ(u_.LastError(), "A file of the upload changed while it was sent.");
  EXPECT_TRUE(Spooled().empty());
}

// ---- Progress and the request's type -------------------------------------------------------

TEST_F(WebUploadPeer, UploadProgress) {
  // One block: 0, the share after it, 100 after the last Transfer of the body.
  u_.AddForm("a", "1");
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  const int64_t n = static_cast<int64_t>(u_.Sent().Length());
  // The expected share is n / (n / 100 + 1), cut to an integer. A body of 300 bytes would give 300
  // / 4 = 75. The added 1 keeps the result below 100 however large n is.
  const int64_t share = static_cast<int64_t>(static_cast<double>(n) / (static_cast<double>(n) / 100.0 + 1.0));
  EXPECT_EQ(u_.Values(VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS), (std::vector<int64_t>{0, share, 100}));
  // The positions in the event record give the order. Both start at 0, so the comparison also
  // fails if no 100 was raised.
  size_t lastUpload = 0, hundred = 0;
  for (size_t i = 0; i < u_.events.size(); ++i) {
    if (u_.events[i].id == VELQUOR_WEBUPLOAD_EVENT_TRANSFER && u_.events[i].value == 0) lastUpload = i;
    if (u_.events[i].id == VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS && u_.events[i].value == 100) hundred = i;
  }
  EXPECT_GT(hundred, lastUpload);
  // A body of a million bytes in blocks: rising, at most 99 before the final 100.
  u_.events.clear();
  u_.Do(VELQUOR_WEBUPLOAD_METHOD_RESET);
  u_.AddFile("big", folder_.Write("big.bin", std::string(1000000, 'z')));
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  // The record was cleared before this upload; without that, the values of the first one would
  // precede these and break the order.
  const std::vector<int64_t> p = u_.Values(VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS);
  ASSERT_GT(p.size(), 10u);
  EXPECT_EQ(p.front(), 0);
  EXPECT_EQ(p.back(), 100);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
  // A little over a million bytes gives about 1000000 / 10001 = 99.99, cut to 99, for the last
  // block.
  EXPECT_EQ(p[p.size() - 2], 99);
  // is_sorted accepts repeated values, so this count is what rules out a second 100.
  EXPECT_EQ(std::count(p.begin(), p.end(), 100), 1);
  EXPECT_EQ(u_.Sent().PartData(0), std::string(1000000, 'z'));
}

TEST_F(WebUploadPeer, EveryRequestCarriesOneBoundaryOnTheHostsType) {
  ASSERT_EQ(u_.SetText(VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE, "multipart/mixed"), 0);
  u_.AddForm("a", "1");
  std::string first;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
    const Account a = u_.Sent();
    ASSERT_EQ(a.json["content_types"].Size(), 1u);
    const std::string type = a.json["content_types"][0].GetString();
    // The boundary is added to the header of the request only. If it were stored in the property,
    // the second round would carry two of them.
    EXPECT_EQ(type, "multipart/mixed; boundary=" + a.Str("boundary")) << round;
    EXPECT_EQ(a.Str("boundary").substr(a.Str("boundary").rfind('.') + 1), std::to_string(round));
    // In round 0 this compares with an empty string; the check counts from round 1 on.
    EXPECT_NE(a.Str("boundary"), first);
    first = a.Str("boundary");
    EXPECT_EQ(a.PartData(0), "1");
    EXPECT_EQ(u_.Text(VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE), "multipart/mixed");
  }
  // Another verb through the setting.
  ASSERT_EQ(u_.Config("HTTPMethod=PUT"), "");
  EXPECT_EQ(u_.Config("HTTPMethod"), "PUT");
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  EXPECT_EQ(u_.Sent().Str("method"), "PUT");
}

TEST_F(WebUploadPeer, HandlersDuringAnUpload) {
  u_.AddForm("a", "1");
  // -1 is none of the expected results, so a handler that never ran would fail the checks at the
  // end.
  int idle = -1, again = -1, reset = -1;
  u_.onEvent = [&](int id, void**, int*) {
    // The nested calls are made at the first progress event only; after it, again holds a code
    // that is not negative and the handler returns at once.
    if (id != VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS || again >= 0) return 0;
    idle = static_cast<int>(u_.Int(VELQUOR_WEBUPLOAD_PROP_IDLE));
    again = u_.Do(VELQUOR_WEBUPLOAD_METHOD_UPLOAD);
    reset = u_.Do(VELQUOR_WEBUPLOAD_METHOD_RESET);
    return 0;
  };
  ASSERT_EQ(UploadTo("/up"), 0) << u_.LastError();
  EXPECT_EQ(idle, 0);
  EXPECT_EQ(again, 143);
  EXPECT_EQ(reset, 143);
  // The variable is still there, so Reset was refused before it emptied anything.
  EXPECT_EQ(u_.Int(VELQUOR_WEBUPLOAD_PROP_FORMVARCOUNT), 1);
  EXPECT_EQ(u_.Int(VELQUOR_WEBUPLOAD_PROP_IDLE), 1);
  EXPECT_TRUE(Spooled().empty());
}

}  // namespace
}  // namespace velquor
