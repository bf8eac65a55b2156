// S3 against a hostile endpoint (a loopback thread of the test): error
// answers with endless and 300 MB bodies and an endless listing end within a
// bounded memory (the peak growth measured in a child process); a 2xx
// download cut short fails with the connection's code and a short text, not
// as an error document made of the object; and a method that would start a
// second request from an event of the first is refused as busy, the outer
// listing left whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_util.h"
#include "velquor/web/s3.h"
#include "web/component_host.h"
#include "web/s3/s3_hostile_server.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

using s3_test::HostileAnswer;
using s3_test::HostileServer;

constexpr bool kMeasured = test_util::kResidentSizesMeasure;

// A scratch file name of this process (the file itself not made).
std::string ScratchFile(const char* what) {
  return "/tmp/vq-s3-hostile-" + std::to_string(getpid()) + "-" + what;
}
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void PointAt(s3_test::TestEngine& e, const HostileServer& server) {
  e.SetServiceProvider(kS3Custom);
  e.SetServiceUrl(server.Url().c_str());
  e.UseVirtualHosting = 0;
  e.SetAccessKey("AKIDLOCAL");
  e.SetSecretKey("local/secret+key");
  e.SetBucket("alpha");
  e.Timeout = 60000;
}

// What one call of the engine gave against a server of answer, both run in
// a child process: its code, its error text, the bytes it kept in
// ObjectData, its peak growth in KiB and the body bytes the server sent. The
// server's thread is started in the child: a fork while another thread of
// the test may hold the allocator's lock would leave the child waiting on
// it for good.
struct Outcome {
  int rc = -1;
  std::string text;
  long objectBytes = -1;
  long growthKib = -1;
  long long bodyBytesSent = -1;
};

template <class Call>
Outcome InChild(const HostileAnswer& hostile, const std::string& setting, Call call) {
  const std::string answer = test_util::InChildProcess([&] {
    HostileServer server(hostile);
    if (!server.ok()) return std::string("no server");
    test_util::ReturnFreeMemory();
    s3_test::TestEngine e;
    PointAt(e, server);
    if (!setting.empty() && e.Set(setting) != 0) return std::string("setting refused");
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = call(e); });
    return std::to_string(rc) + " " + std::to_string(growth) + " " + std::to_string(e.ObjectData.Length()) + " " +
           std::to_string(server.BodyBytesSent()) + " " + e.Error();
  });
  Outcome o;
  int used = 0;
  if (std::sscanf(answer.c_str(), "%d %ld %ld %lld %n", &o.rc, &o.growthKib, &o.objectBytes, &o.bodyBytesSent,
                  &used) < 4) {
    o.text = "no answer from the child: " + answer;
    return o;
  }
  o.text = answer.substr(static_cast<size_t>(used));
  return o;
}

HostileAnswer ErrorAnswer(const char* status, int64_t bytes, bool chunked) {
  HostileAnswer a;
  a.head = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/xml\r\n" +
           (chunked ? std::string("Transfer-Encoding: chunked\r\n")
                    : "Content-Length: " + std::to_string(bytes) + "\r\n") +
           "Connection: close\r\n";
  a.prefix = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>InternalError</Code><Message>";
  a.bodyBytes = bytes;
  a.chunked = chunked;
  return a;
}

std::string NotRead(const char* status, int64_t bound) {
  return std::string("The server answered ") + status + " with an error body of more than " + std::to_string(bound) +
         " bytes; it was not read.";
}

// A text as a failure shows it: its first 200 bytes and its length.
std::string Shown(const std::string& text) {
  return text.size() <= 200 ? text : text.substr(0, 200) + "... (" + std::to_string(text.size()) + " bytes)";
}

// An error answer's body is read for its error document alone: past 256 KiB
// (or a smaller TransferredDataLimit) the call ends with 600, whatever the
// body's form, its target or a larger TransferredDataLimit; up to it the
// body is still the error text.
TEST(S3HostileAnswers, ErrorBodiesEndWithinABound) {
  const struct {
    const char* what;
    HostileAnswer answer;
    bool toFile;
    const char* setting;
    std::string text;
  } cases[] = {
      {"500, endless chunked, into memory", ErrorAnswer("500 Internal Server Error", -1, true), false, "",
       NotRead("500 Internal Server Error", 262144)},
      {"500, endless chunked, to a LocalFile", ErrorAnswer("500 Internal Server Error", -1, true), true, "",
       NotRead("500 Internal Server Error", 262144)},
      {"500, endless chunked, a 100 MB TransferredDataLimit", ErrorAnswer("500 Internal Server Error", -1, true),
       false, "TransferredDataLimit=104857600", NotRead("500 Internal Server Error", 262144)},
      {"500, endless chunked, a 1000-byte TransferredDataLimit", ErrorAnswer("500 Internal Server Error", -1, true),
       false, "TransferredDataLimit=1000", NotRead("500 Internal Server Error", 1000)},
      {"503, 300 MB, into memory", ErrorAnswer("503 Slow Down", 300 << 20, false), false, "",
       NotRead("503 Slow Down", 262144)},
      {"503, 300 MB, to a LocalFile", ErrorAnswer("503 Slow Down", 300 << 20, false), true, "",
       NotRead("503 Slow Down", 262144)},
      {"403, 262145 bytes", ErrorAnswer("403 Forbidden", 262145, false), false, "", NotRead("403 Forbidden", 262144)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = ScratchFile("error");
    const Outcome o = InChild(c.answer, c.setting, [&](s3_test::TestEngine& e) {
      if (c.toFile) e.SetLocalFile(file.c_str());
      return e.GetObject("photo.jpg");
    });
    EXPECT_EQ(o.rc, 600);
    EXPECT_EQ(Shown(o.text), c.text);
    EXPECT_EQ(o.objectBytes, 0);
    EXPECT_FALSE(Exists(file));
    std::printf("[ memory   ] S3 %s: %d after %lld body bytes sent, peak growth %ld KiB\n", c.what, o.rc,
                o.bodyBytesSent, o.growthKib);
    if (kMeasured) {
      EXPECT_LT(o.growthKib, 16 << 10);
    }
    unlink(file.c_str());
  }
  // A body of exactly the bound is read: not an error document, so the
  // text is the whole body.
  HostileAnswer whole;
  whole.head = "HTTP/1.1 403 Forbidden\r\nContent-Length: 262144\r\nConnection: close\r\n";
  whole.prefix = "AccessDenied";
  whole.unit = "e";
  whole.bodyBytes = 262144;
  const Outcome o = InChild(whole, "", [](s3_test::TestEngine& e) { return e.GetObject("photo.jpg"); });
  EXPECT_EQ(o.rc, 600);
  EXPECT_TRUE(o.text == "AccessDenied" + std::string(262144 - 12, 'e')) << Shown(o.text);
}

// A listing is parsed whole, so what it may hold is bounded: by
// TransferredDataLimit, else by 128 MiB; an endless one ends there with 613
// and its bytes dropped.
TEST(S3HostileAnswers, EndlessListingEndsAtItsBound) {
  HostileAnswer listing;
  listing.head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n";
  listing.prefix =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
      "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>alpha</Name><IsTruncated>false</IsTruncated>";
  listing.unit =
      "<Contents><Key>photos/img.jpg</Key><LastModified>2026-01-02T03:04:05.000Z</LastModified><Size>1000</Size>"
      "</Contents>";
  listing.bodyBytes = -1;
  listing.chunked = true;
  const struct {
    const char* setting;
    const char* text;
    long boundKib;  // of the peak growth
  } cases[] = {
      {"", "The response is larger than 134217728 bytes, the most an answer that is parsed may hold while "
           "TransferredDataLimit is 0.", 200 << 10},
      {"TransferredDataLimit=10485760", "The response is larger than TransferredDataLimit.", 40 << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const Outcome o = InChild(listing, c.setting, [](s3_test::TestEngine& e) {
      const int rc = e.ListObjects();
      return rc != 0 && e.Objects.Count() != 0 ? -2 : rc;
    });
    EXPECT_EQ(o.rc, 613);
    EXPECT_EQ(Shown(o.text), c.text);
    std::printf("[ memory   ] S3 endless listing%s%s: %d after %lld body bytes sent, peak growth %ld KiB\n",
                *c.setting != 0 ? ", " : "", c.setting, o.rc, o.bodyBytesSent,
                o.growthKib);
    if (kMeasured) {
      EXPECT_LT(o.growthKib, c.boundKib);
    }
  }
}

// Through the exported functions, as a host sees it.
struct Host : peer_test::ComponentHost {
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(S3, VELQUOR_S3_METHOD_CONFIG), &Host::Sink, this) {}
  void Use(const HostileServer& server) {
    ASSERT_EQ(Config("URL=" + server.Url()), "");
    ASSERT_EQ(SetInt(VELQUOR_S3_PROP_USEVIRTUALHOSTING, 0), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_ACCESSKEY, "AKIDLOCAL"), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_SECRETKEY, "local/secret+key"), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_BUCKET, "alpha"), 0);
  }
  std::string Object() { return Bytes(VELQUOR_S3_PROP_OBJECTDATA); }

  // The nested call: a method with its arguments ("#n" is the int n), made
  // from the first event of its kind.
  int nestedEvent = 0;
  int nestedMethod = 0;
  std::vector<std::string> nestedArguments;
  bool nestedCalled = false;
  int nestedRc = -1;
  std::string nestedResult;
  int objectEvents = 0;

  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    if (id == VELQUOR_S3_EVENT_OBJECTLIST) ++h.objectEvents;
    const bool download = id == VELQUOR_S3_EVENT_TRANSFER && reinterpret_cast<intptr_t>(argv[0]) == 1;
    if (h.nestedMethod == 0 || h.nestedCalled) return 0;
    if (id != h.nestedEvent || (id == VELQUOR_S3_EVENT_TRANSFER && !download)) return 0;
    h.nestedCalled = true;
    std::vector<std::string> texts = h.nestedArguments;
    std::vector<void*> args;
    for (std::string& t : texts) {
      args.push_back(t[0] == '#' ? reinterpret_cast<void*>(static_cast<intptr_t>(std::stoi(t.substr(1))))
                                 : static_cast<void*>(t.data()));
    }
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    h.nestedRc = Velquor_S3_Do(h.handle, h.nestedMethod, static_cast<int>(args.size()) - 1, args.data(), lens.data(),
                               nullptr);
    h.nestedResult = h.LastError();
    return 0;
  }
};

// A 2xx answer cut short is the connection's failure, with its own short
// text: the body received is the object's (not an error document), so it is
// neither the error text nor ObjectData, into memory or to a LocalFile.
TEST(S3HostileAnswers, CutDownloadFailsWithTheConnectionsCode) {
  const std::string unit = "OBJECT-BYTES-";
  HostileAnswer length;
  length.head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 1048576\r\nConnection: close\r\n";
  length.unit = unit;
  length.bodyBytes = 524288;
  HostileAnswer chunks;
  chunks.head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
  chunks.unit = unit;
  chunks.bodyBytes = 655360;
  chunks.chunked = true;
  chunks.lastChunk = false;
  const struct {
    const char* what;
    const HostileAnswer& answer;
    bool toFile;
    int code;
    const char* text;
  } cases[] = {
      {"Content-Length 1 MiB, cut after 512 KiB, into memory", length, false, 165,
       "Connection was closed before all data was received. Http response data is incomplete."},
      {"Content-Length 1 MiB, cut after 512 KiB, to a LocalFile", length, true, 165,
       "Connection was closed before all data was received. Http response data is incomplete."},
      {"chunked, cut after 640 KiB, into memory", chunks, false, 164,
       "Connection was closed before all chunked data was received. Chunked data is incomplete."},
      {"chunked, cut after 640 KiB, to a LocalFile", chunks, true, 164,
       "Connection was closed before all chunked data was received. Chunked data is incomplete."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostileServer server(c.answer);
    ASSERT_TRUE(server.ok());
    Host h;
    h.Use(server);
    const std::string file = ScratchFile("cut");
    if (c.toFile) {
      ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_LOCALFILE, file), 0);
    }
    EXPECT_EQ(h.Do(VELQUOR_S3_METHOD_GETOBJECT, {"photo.jpg"}), c.code);
    EXPECT_EQ(h.Code(), c.code);
    EXPECT_EQ(Shown(h.LastError()), c.text);
    EXPECT_EQ(Shown(h.Object()), "");
    unlink(file.c_str());
  }
}

// A ListObjects answer of 324 objects, whole.
HostileAnswer ListingOf324() {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
      "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>alpha</Name><IsTruncated>false</IsTruncated>";
  for (int i = 0; i < 324; ++i) {
    body += "<Contents><Key>k" + std::to_string(i) +
            "</Key><LastModified>2026-01-02T03:04:05.000Z</LastModified><Size>7</Size></Contents>";
  }
  body += "</ListBucketResult>";
  HostileAnswer a;
  a.head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n";
  a.prefix = body;
  a.bodyBytes = static_cast<int64_t>(body.size());
  return a;
}

// Every method that starts a request, called from an event of a running
// ListObjects (an ObjectList of the parsed answer, or a Transfer of the
// request in flight), is refused with 143 before it changes anything: no
// second request, and the outer listing ends 0 with its 324 objects. The
// methods that send nothing but change what a request uses are made
// between requests and refused while the request is in flight.
TEST(S3HostileAnswers, NestedRequestFromAnEventIsRefusedAsBusy) {
  const HostileAnswer answer = ListingOf324();
  const struct {
    int method;
    std::vector<std::string> arguments;
    bool madeBetweenRequests = false;
  } methods[] = {
      {VELQUOR_S3_METHOD_ABORTMULTIPARTUPLOAD, {"k1", "up-1"}},
      {VELQUOR_S3_METHOD_APPENDOBJECT, {"k1"}},
      {VELQUOR_S3_METHOD_BUCKETEXISTS, {}},
      {VELQUOR_S3_METHOD_CHECKVERSIONINGENABLED, {}},
      {VELQUOR_S3_METHOD_COMPLETEMULTIPARTUPLOAD, {"k1", "up-1"}},
      {VELQUOR_S3_METHOD_CONFIG, {"EnableTransferAcceleration=true"}},
      {VELQUOR_S3_METHOD_CONFIG, {"EnableTransferAcceleration"}},
      {VELQUOR_S3_METHOD_COPYOBJECT, {"k1", "beta", "k2"}},
      {VELQUOR_S3_METHOD_COPYPART, {"k1", "beta", "k2", "#1", "up-1"}},
      {VELQUOR_S3_METHOD_CREATEBUCKET, {}},
      {VELQUOR_S3_METHOD_CREATEOBJECT, {"k1"}},
      {VELQUOR_S3_METHOD_DELETEBUCKET, {}},
      {VELQUOR_S3_METHOD_DELETEOBJECT, {"k1"}},
      {VELQUOR_S3_METHOD_DISABLEVERSIONING, {}},
      {VELQUOR_S3_METHOD_ENABLEVERSIONING, {}},
      {VELQUOR_S3_METHOD_GETBUCKETLOCATION, {}},
      {VELQUOR_S3_METHOD_GETOBJECT, {"k1"}},
      {VELQUOR_S3_METHOD_GETOBJECTINFO, {"k1"}},
      {VELQUOR_S3_METHOD_LISTBUCKETS, {}},
      {VELQUOR_S3_METHOD_LISTMULTIPARTUPLOADS, {}},
      {VELQUOR_S3_METHOD_LISTOBJECTS, {}},
      {VELQUOR_S3_METHOD_LISTPARTS, {"k1", "up-1"}},
      {VELQUOR_S3_METHOD_LISTVERSIONS, {}},
      {VELQUOR_S3_METHOD_SENDCUSTOMREQUEST, {"GET", "k1", ""}},
      {VELQUOR_S3_METHOD_STARTMULTIPARTUPLOAD, {"k1"}},
      {VELQUOR_S3_METHOD_UPDATEBUCKETACL, {}},
      {VELQUOR_S3_METHOD_UPDATEOBJECTACL, {"k1"}},
      {VELQUOR_S3_METHOD_UPLOADPART, {"k1", "#1", "up-1"}},
      {VELQUOR_S3_METHOD_GETLINK, {"k1", "#300"}, true},
      {VELQUOR_S3_METHOD_RESETHEADERS, {}, true},
      {VELQUOR_S3_METHOD_SETDOWNLOADSTREAM, {"#0"}, true},
      {VELQUOR_S3_METHOD_SETUPLOADSTREAM, {"#0"}, true},
  };
  for (const int event : {VELQUOR_S3_EVENT_OBJECTLIST, VELQUOR_S3_EVENT_TRANSFER}) {
    for (const auto& m : methods) {
      SCOPED_TRACE("method " + std::to_string(m.method) + " " + (m.arguments.empty() ? "" : m.arguments[0]) +
                   " from event " + std::to_string(event));
      HostileServer server(answer);
      ASSERT_TRUE(server.ok());
      Host h;
      h.Use(server);
      ASSERT_EQ(h.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, "kept"), 0);
      h.nestedEvent = event;
      h.nestedMethod = m.method;
      h.nestedArguments = m.arguments;
      EXPECT_EQ(h.Do(VELQUOR_S3_METHOD_LISTOBJECTS), 0) << h.LastError();
      const bool made = m.madeBetweenRequests && event == VELQUOR_S3_EVENT_OBJECTLIST;
      EXPECT_EQ(h.nestedRc, made ? 0 : 143);
      EXPECT_EQ(h.nestedResult, made ? "" : "Busy performing current action.");
      EXPECT_EQ(h.Int(VELQUOR_S3_PROP_OBJECTSCOUNT), 324);
      EXPECT_EQ(h.objectEvents, 324);
      EXPECT_EQ(h.Text(VELQUOR_S3_PROP_OBJECTSNAME, 323), "k323");
      EXPECT_EQ(h.Object(), "kept");
      EXPECT_EQ(server.Requests().size(), 1u);
    }
  }
}

}  // namespace
}  // namespace velquor
