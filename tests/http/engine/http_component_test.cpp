// The HTTP component through its exported functions: creation defaults, the
// properties that transform or refuse what they are given, the cookie and
// header indexes, the Config names the component answers itself, the NULL
// handle, and requests to nginx over http and https (the library's own TLS)
// with the events in the order the host sees them, the certificate accepted
// through the event's Accept, and the body through a callback stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "velquor/http/http.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// Packs an integer into a pointer slot, the form in which the exported functions and the events
// carry numbers. Host::Int and num in Host::Sink undo it.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Plays the program that uses the component: it owns one handle, records the events as texts and
// wraps the exported calls. A test sets the answer fields before a request, and Sink gives those
// answers while the request runs. The component holds the address of this object as its context,
// so a Host must stay where it was created.
struct Host {
  std::vector<std::string> events;
  int acceptCertificate = -1;  // written into Accept when not -1
  int failTransfer = 0;        // returned from every Transfer event
  std::string streamed;        // what the callback stream was given
  int streamMethod = 0;        // the method number of the last stream call
  int redirectAnswer = -1;     // written into the Redirect event's Accept when not -1
  std::function<void()> onTransfer;  // the host's own action in each Transfer event

  // Receives the events of the component. Numbers come packed in argv, texts end with a NUL, and
  // blocks of data have their length in the same slot of lens. An answer is written back into the
  // argv slot it came in; a return value other than 0 reports that the handler failed.
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_HTTP_EVENT_CONNECTED: h.events.push_back("Connected " + num(0)); return 0;
      case VELQUOR_HTTP_EVENT_DISCONNECTED: h.events.push_back("Disconnected"); return 0;
      case VELQUOR_HTTP_EVENT_STATUS: h.events.push_back("Status " + text(0) + " " + num(1) + " " + text(2)); return 0;
      case VELQUOR_HTTP_EVENT_HEADER: h.events.push_back("Header " + text(0)); return 0;
      case VELQUOR_HTTP_EVENT_STARTTRANSFER: h.events.push_back("StartTransfer " + num(0)); return 0;
      case VELQUOR_HTTP_EVENT_ENDTRANSFER: h.events.push_back("EndTransfer " + num(0)); return 0;
      case VELQUOR_HTTP_EVENT_SSLSTATUS: h.events.push_back("SSLStatus"); return 0;
      case VELQUOR_HTTP_EVENT_ERROR: h.events.push_back("Error " + num(0) + " " + text(1)); return 0;
      case VELQUOR_HTTP_EVENT_REDIRECT:
        h.events.push_back("Redirect " + text(0) + " " + num(1));
        // Without an answer the slot keeps the engine's own decision, which the line above has
        // already recorded.
        if (h.redirectAnswer != -1) argv[1] = IntArg(h.redirectAnswer);
        return 0;
      case VELQUOR_HTTP_EVENT_TRANSFER: {
        // The byte count in argv[1] is a pointer to a 64-bit number and not a packed one. The text
        // after the data checks that a NUL follows the last byte although the length is given too.
        // The short nginx page is recorded as "Transfer 1 17 100 hello from nginx\n".
        const char* data = static_cast<const char*>(argv[3]);
        h.events.push_back("Transfer " + num(0) + " " + std::to_string(*static_cast<int64_t*>(argv[1])) + " " +
                           num(2) + " " + std::string(data, static_cast<size_t>(lens[3])) +
                           (data[lens[3]] == 0 ? "" : " (no NUL)"));
        // Runs inside the event, while the request is still on the stack, so that a test can call
        // the component again from here.
        if (h.onTransfer) h.onTransfer();
        return h.failTransfer;
      }
      case VELQUOR_HTTP_EVENT_SSLSERVERAUTHENTICATION:
        h.events.push_back("SSLServerAuthentication " + num(4) + (lens[0] > 0 ? " cert" : " none"));
        if (h.acceptCertificate != -1) argv[4] = IntArg(h.acceptCertificate);
        return 0;
      case 501:  // the callback stream's write
        // For a stream write argv[0] points to the number of the method that set the stream, and
        // argv[1] holds the bytes with their length in lens[1]. The pieces are appended, so
        // streamed is the whole body at the end.
        h.streamMethod = *static_cast<int*>(argv[0]);
        h.streamed.append(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
        return 0;
      default:
        return 0;
    }
  }
  // handle is the last member, so the fields that Sink uses are already initialised when Create
  // receives this object's address.
  Host() : handle(Velquor_HTTP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_HTTP_Destroy(handle); }
  // A copy would destroy the same handle a second time, and the events would still go to the first
  // object.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The number is the returned pointer itself, so a property that answers NULL reads as 0.
  int64_t Int(int property, int index = 0) {
    return reinterpret_cast<intptr_t>(Velquor_HTTP_Get(handle, property, index, nullptr, nullptr));
  }
  std::string Text(int property, int index = 0) {
    // "(null)" keeps a NULL answer apart from an empty text in the comparisons.
    const char* text = static_cast<const char*>(Velquor_HTTP_Get(handle, property, index, nullptr, nullptr));
    return text != nullptr ? text : "(null)";
  }
  // Reads a value by its length rather than up to the first NUL, as is needed for bodies and
  // certificate stores.
  std::string Bytes(int property) {
    int length = 0;
    const char* data = static_cast<const char*>(Velquor_HTTP_Get(handle, property, 0, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "(null)";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_HTTP_Set(handle, property, index, IntArg(value), 0);
  }
  // Passes the length 0 with a text that ends in a NUL. Values that need a length, such as
  // PostData, are set by calling Velquor_HTTP_Set directly.
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_HTTP_Set(handle, property, index, value.c_str(), 0);
  }
  // The texts are taken by value, so the argument slots can point to changeable memory that lives
  // through the call. The array has one slot more than the count passed on: two texts give three
  // slots and the count 2.
  int Do(int method, std::vector<std::string> texts = {}) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    return Velquor_HTTP_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  // Calls a method whose one argument is a pointer, such as a stream, or NULL.
  int DoPointer(int method, void* value) {
    void* args[2] = {value, nullptr};
    int lens[2] = {0, 0};
    return Velquor_HTTP_Do(handle, method, 1, args, lens, nullptr);
  }
  // The answer of a Config text, or "error <code> <text>".
  std::string Config(const std::string& setting) {
    // The component writes its answer into the slot after the last argument, here args[1]. A
    // setting that was only assigned leaves it NULL or empty, and both come back as "".
    std::string s = setting;
    void* args[2] = {s.data(), nullptr};
    int lens[2] = {0, 0};
    const int code = Velquor_HTTP_Do(handle, VELQUOR_HTTP_METHOD_CONFIG, 1, args, lens, nullptr);
    if (code != 0) return "error " + std::to_string(code) + " " + LastError();
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  int Code() { return Velquor_HTTP_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_HTTP_GetLastError(handle); }
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  void* handle;
};

// Fixes the values a program finds before it sets anything. The numbers are read through the
// returned pointer, the texts as text and the two certificate stores by their length.
TEST(HttpComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_HTTP_PROP_ALLOWHTTPCOMPRESSION, 1}, {VELQUOR_HTTP_PROP_AUTHSCHEME, 0},
      {VELQUOR_HTTP_PROP_CONNECTED, 0},            {VELQUOR_HTTP_PROP_COOKIECOUNT, 0},
      {VELQUOR_HTTP_PROP_FIREWALLTYPE, 0},         {VELQUOR_HTTP_PROP_FIREWALLPORT, 0},
      {VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 0},      {VELQUOR_HTTP_PROP_IDLE, 1},
      {VELQUOR_HTTP_PROP_PARSEDHEADERCOUNT, 0},    {VELQUOR_HTTP_PROP_PROXYAUTHSCHEME, 0},
      {VELQUOR_HTTP_PROP_PROXYAUTODETECT, 0},      {VELQUOR_HTTP_PROP_PROXYPORT, 80},
      {VELQUOR_HTTP_PROP_PROXYSSL, 0},             {VELQUOR_HTTP_PROP_SSLPROVIDER, 0},
      {VELQUOR_HTTP_PROP_SSLCERTSTORETYPE, 0},     {VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSTORETYPE, 0},
      {VELQUOR_HTTP_PROP_TIMEOUT, 60},             {VELQUOR_HTTP_PROP_URLPORT, 80},
  };
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  for (int property : {VELQUOR_HTTP_PROP_ACCEPT, VELQUOR_HTTP_PROP_AUTHORIZATION, VELQUOR_HTTP_PROP_LOCALFILE,
                       VELQUOR_HTTP_PROP_PASSWORD, VELQUOR_HTTP_PROP_PROXYSERVER, VELQUOR_HTTP_PROP_RANGE,
                       VELQUOR_HTTP_PROP_URL, VELQUOR_HTTP_PROP_USER, VELQUOR_HTTP_PROP_STATUSLINE,
                       VELQUOR_HTTP_PROP_SSLSERVERCERTSUBJECT, VELQUOR_HTTP_PROP_FIREWALLHOST}) {
    EXPECT_EQ(h.Text(property), "") << property;
  }
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_HTTPVERSION), "1.1");
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  // Starts at -1 so that the 0 below must have been written by the call; the returned pointer is
  // NULL for this 64-bit property.
  int64_t limit = -1;
  EXPECT_EQ(Velquor_HTTP_Get(h.handle, VELQUOR_HTTP_PROP_TRANSFERREDDATALIMIT, 0, nullptr, &limit), nullptr);
  EXPECT_EQ(limit, 0);
}

// 10000 or 20000 added to a property's number still reads the same property, but the form with
// 10000 cannot be used to set it.
TEST(HttpComponent, NumberFormsOfTheFrame) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_ACCEPT, "text/html"), 0);
  EXPECT_EQ(h.Text(10000 + VELQUOR_HTTP_PROP_ACCEPT), "text/html");
  EXPECT_EQ(h.Text(20000 + VELQUOR_HTTP_PROP_ACCEPT), "text/html");
  EXPECT_EQ(h.SetText(10000 + VELQUOR_HTTP_PROP_ACCEPT, "x"), -1);
  // The version text and the code page leave a pending error code alone.
  EXPECT_EQ(h.SetText(VELQUOR_HTTP_PROP_HTTPVERSION, "0.9"), VELQUOR_HTTP_ERR_BAD_VALUE);
  // Reads the version text and then the code page with a bad value still pending. Other reads
  // clear the last error, as the cookie test relies on.
  EXPECT_EQ(h.Text(0), "VELQUOR_VERSION_24_0_9357");
  h.Int(8000);
  EXPECT_EQ(h.Code(), VELQUOR_HTTP_ERR_BAD_VALUE);
  // Numbers without a property or a method.
  EXPECT_EQ(h.Int(138), 0);
  EXPECT_EQ(h.SetInt(138, 1), -1);
  EXPECT_EQ(h.Do(99), 0);
  EXPECT_EQ(h.Do(2003), -1);
}

TEST(HttpComponent, PropertiesThatTransformOrRefuseAValue) {
  Host h;
  // 3000000 becomes 2147483 because that many seconds, taken as milliseconds, are the most that
  // fit a signed 32-bit integer. 258 is 0x102, whose low byte is 2, and in the same way 0x103
  // becomes 3.
  const struct {
    int property;
    intptr_t value;
    int64_t readBack;
  } kNumbers[] = {
      {VELQUOR_HTTP_PROP_TIMEOUT, 3000000, 2147483},  // at most 2147483 seconds
      {VELQUOR_HTTP_PROP_TIMEOUT, -5, -5},            // a negative value is kept
      {VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 258, 2},    // the low byte
      {VELQUOR_HTTP_PROP_PROXYSSL, 0x103, 3},
      {VELQUOR_HTTP_PROP_FIREWALLAUTODETECT, 1, 0},   // accepted, changes nothing
  };
  for (const auto& n : kNumbers) {
    EXPECT_EQ(h.SetInt(n.property, n.value), 0) << n.property;
    EXPECT_EQ(h.Int(n.property), n.readBack) << n.property << " = " << n.value;
  }
  // ProxySSL 3 tunnels through the proxy; another value takes the tunnel away.
  ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_FIREWALLPORT, 0), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_PROXYSSL, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_FIREWALLTYPE), 1);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_FIREWALLPORT), 80);
  ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_PROXYSSL, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_FIREWALLTYPE), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_FIREWALLPORT), 0);
  // A literal Authorization makes the scheme 2.
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_AUTHORIZATION, "Bearer t"), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_AUTHSCHEME), 2);
  // The 64-bit limit goes through the value pointer.
  int64_t limit = 5000000000LL;
  ASSERT_EQ(Velquor_HTTP_Set(h.handle, VELQUOR_HTTP_PROP_TRANSFERREDDATALIMIT, 0, &limit, 0), 0);
  int64_t read = 0;
  Velquor_HTTP_Get(h.handle, VELQUOR_HTTP_PROP_TRANSFERREDDATALIMIT, 0, nullptr, &read);
  EXPECT_EQ(read, 5000000000LL);
  // Errors of the setters come back with their texts.
  EXPECT_EQ(h.SetText(VELQUOR_HTTP_PROP_HTTPVERSION, "3.0"), VELQUOR_HTTP_ERR_BAD_VALUE);
  EXPECT_EQ(h.LastError(), "Invalid HTTP version. Please use a supported HTTP version (1.0, 1.1, 2.0).");
  // A refused store type is an error of the setter itself and is reported at once, not with the
  // next request.
  EXPECT_EQ(h.SetInt(VELQUOR_HTTP_PROP_SSLCERTSTORETYPE, 20), VELQUOR_HTTP_ERR_STORE_TYPE);
  EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
  // The client certificate is chosen through the socket level, which wants
  // its private key with it.
  PeerFolder folder;
  // The scratch folder brings the certificate; without one this part is left out and the rest of
  // the test still runs.
  if (folder.ok()) {
    ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_SSLCERTSTORETYPE, 6), 0);  // a PEM file
    const std::string store = folder.File("cert.pem");
    ASSERT_EQ(Velquor_HTTP_Set(h.handle, VELQUOR_HTTP_PROP_SSLCERTSTORE, 0, store.data(), static_cast<int>(store.size())),
              0);
    // The type and the store are accepted on their own; the certificate is looked up only when the
    // subject is set, so the missing key is reported here.
    EXPECT_EQ(h.SetText(VELQUOR_HTTP_PROP_SSLCERTSUBJECT, "*"), VELQUOR_HTTP_ERR_NO_PRIVATE_KEY);
    EXPECT_EQ(h.LastError(), "SSLCert must have a private key.");
    // Puts the store type error back in place of the one about the key, so that the last check of
    // the test holds with and without the folder.
    ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_SSLCERTSTORETYPE, 20), VELQUOR_HTTP_ERR_STORE_TYPE);
  }
  // Read-only numbers refuse a value and keep the last error.
  for (int property : {VELQUOR_HTTP_PROP_CONNECTED, VELQUOR_HTTP_PROP_IDLE, VELQUOR_HTTP_PROP_COOKIEDOMAIN,
                       VELQUOR_HTTP_PROP_COOKIESECURE, VELQUOR_HTTP_PROP_PARSEDHEADERCOUNT,
                       VELQUOR_HTTP_PROP_PARSEDHEADERFIELD, VELQUOR_HTTP_PROP_STATUSLINE,
                       VELQUOR_HTTP_PROP_TRANSFERREDDATA, VELQUOR_HTTP_PROP_TRANSFERREDHEADERS,
                       VELQUOR_HTTP_PROP_SSLSERVERCERTSUBJECT, VELQUOR_HTTP_PROP_SSLCERTISSUER}) {
    // -1 means that the property cannot be set. It is not stored as the last error, which the
    // check after the loop proves with the older code.
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  EXPECT_EQ(h.Code(), VELQUOR_HTTP_ERR_STORE_TYPE);
}

// An index out of range gives 432 when a property is read or set, but 280 from CheckIndex, with
// the same text.
TEST(HttpComponent, CookieAndHeaderIndexes) {
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_ADDCOOKIE, {"session", "abc"}), 0);
  ASSERT_EQ(h.Int(VELQUOR_HTTP_PROP_COOKIECOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_COOKIENAME, 0), "session");
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_COOKIEVALUE, 0), "abc");
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_COOKIEVALUE, "def", 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_COOKIEVALUE, 0), "def");
  // One past the end.
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_COOKIEDOMAIN, 1), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid cookie index (out of range).");
  // The number properties differ from the texts: this one answers 0 for the bad index and leaves
  // the error code at 0.
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_COOKIESECURE, 1), 0);
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.SetText(VELQUOR_HTTP_PROP_COOKIENAME, "x", 5), 432);
  EXPECT_EQ(h.LastError(), "Invalid cookie index (out of range).");
  h.Text(VELQUOR_HTTP_PROP_ACCEPT);  // clears the last error
  EXPECT_EQ(Velquor_HTTP_CheckIndex(h.handle, VELQUOR_HTTP_PROP_COOKIENAME, 1), 280);
  EXPECT_EQ(h.LastError(), "Invalid cookie index (out of range).");
  EXPECT_EQ(Velquor_HTTP_CheckIndex(h.handle, VELQUOR_HTTP_PROP_COOKIENAME, 0), 0);
  EXPECT_EQ(h.LastError(), "");
  // No response has been received, so not even index 0 exists for the headers.
  EXPECT_EQ(Velquor_HTTP_CheckIndex(h.handle, VELQUOR_HTTP_PROP_PARSEDHEADERFIELD, 0), 280);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_PARSEDHEADERVALUE, 0), "");
  EXPECT_EQ(h.Code(), 432);
  // The host's cookies survive a change of port; CookieCount resizes.
  ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_URLPORT, 8080), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_COOKIECOUNT), 1);
  // Raising the count from 1 to 3 appends cookies without a name.
  ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_COOKIECOUNT, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_COOKIECOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_COOKIENAME, 2), "");
}

// Config first looks for the few names the component answers itself and hands the rest to the
// engine. Names match in any case and may have blanks before them.
TEST(HttpComponent, ConfigNamesOfTheObjectAndTheEngine) {
  Host h;
  EXPECT_EQ(h.Config("BuildInfo"), "24.0.9357");
  EXPECT_EQ(h.Config("buildinfo"), "24.0.9357");
  EXPECT_EQ(h.Config("MajorVersion"), "24");
  // With a value the name is the engine's, which does not know it.
  EXPECT_EQ(h.Config("BuildInfo=1"), "error -1 Unknown config setting.");
  EXPECT_EQ(h.Config("  usefipscompliantapi=true"), "error -1 FIPS mode is not supported on the current platform.");
  EXPECT_EQ(h.Config("UseFIPSCompliantAPI"), "error -1 Unknown config setting.");
  // The engine's names in their fixed answer forms.
  EXPECT_EQ(h.Config("AllowHTTPCompression"), "1");
  EXPECT_EQ(h.Config("EncodeURL"), "False");
  EXPECT_EQ(h.Config("EncodeQueryString"), "True");
  // A setting made through Config ends up in the same property and is cut to its low byte in the
  // same way, so 258 reads as 2.
  EXPECT_EQ(h.Config("FollowRedirects=258"), "");
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_FOLLOWREDIRECTS), 2);
  // The token goes into Authorization as it was given, after the word Negotiate, and like any
  // literal Authorization it makes the scheme 2.
  EXPECT_EQ(h.Config("KerberosToken=dG9rZW4="), "");
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_AUTHORIZATION), "Negotiate dG9rZW4=");
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_AUTHSCHEME), 2);
}

// For each direction there is one place for the body, a file or a stream, and setting the stream
// empties the file name. No request is made here, so the paths are only stored.
TEST(HttpComponent, StreamsAndFilesReplaceEachOther) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_LOCALFILE, "/tmp/vq-http-unused.bin"), 0);
  ASSERT_EQ(h.DoPointer(VELQUOR_HTTP_METHOD_SETDOWNLOADSTREAM, IntArg(1)), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_LOCALFILE), "");
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_ATTACHEDFILE, "/tmp/vq-http-unused.txt"), 0);
  ASSERT_EQ(h.DoPointer(VELQUOR_HTTP_METHOD_SETUPLOADSTREAM, IntArg(1)), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_ATTACHEDFILE), "");
  // NULL clears only the stream.
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_ATTACHEDFILE, "/tmp/vq-http-unused.txt"), 0);
  ASSERT_EQ(h.DoPointer(VELQUOR_HTTP_METHOD_SETUPLOADSTREAM, nullptr), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_ATTACHEDFILE), "/tmp/vq-http-unused.txt");
}

// The Redirect event carries the engine's decision and takes the host's: a
// refused redirect ends the request without the second one.
TEST(HttpComponent, RedirectEventDecides) {
  for (const int answer : {-1, 0}) {
    SCOPED_TRACE(answer == 0 ? "refused by the host" : "followed");
    PeerFolder folder;
    ScriptedPeer peer(folder, R"PY(
def request():
    first = line()
    while line() not in (b"", b"\r\n"):
        pass
    return first
log(request())
c.sendall(b"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n")
r = request()
if not r:
    # The redirect came on a connection of its own.
    try:
        s.settimeout(2); c, _ = s.accept(); c.settimeout(10); pending[0] = b""
        r = request()
    except OSError:
        r = b""
if r:
    log(r)
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
    request()
)PY");
    REQUIRE_PEER(peer);
    Host h;
    // -1 leaves the engine's decision as it is; 0 is written into Accept and refuses the redirect.
    h.redirectAnswer = answer;
    ASSERT_EQ(h.SetInt(VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 1), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port());
    const int rc = h.Do(VELQUOR_HTTP_METHOD_GET, {url + "/a"});
    // The 1 is the engine's own decision, recorded before the host's answer is written. It is the
    // same in both runs because FollowRedirects is 1.
    const std::string redirect = "Redirect /b 1\n";
    EXPECT_NE(h.Joined().find(redirect), std::string::npos) << h.Joined();
    if (answer == 0) {
      EXPECT_NE(rc, 0);
      // Destroying the component closes its connection, which lets the script finish before its
      // log is read. A new handle takes the place of the old one, because the destructor of Host
      // will destroy whatever handle holds.
      Velquor_HTTP_Destroy(h.handle);
      h.handle = Velquor_HTTP_Create(&Host::Sink, &h, 0);
      EXPECT_EQ(peer.Log(), "GET /a HTTP/1.1\n");
    } else {
      EXPECT_EQ(rc, 0) << h.LastError();
      EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "ok");
      Velquor_HTTP_Destroy(h.handle);
      h.handle = Velquor_HTTP_Create(&Host::Sink, &h, 0);
      EXPECT_EQ(peer.Log(), "GET /a HTTP/1.1\nGET /b HTTP/1.1\n");
    }
  }
}

// Each exported call has to cope with a NULL handle: those that return a code give 200, those that
// return a pointer give NULL, and Destroy gives 0.
TEST(HttpComponent, NullHandle) {
  int length = 0;
  int64_t value = 0;
  EXPECT_EQ(Velquor_HTTP_Destroy(nullptr), 0);
  EXPECT_EQ(Velquor_HTTP_CheckIndex(nullptr, 9, 0), 200);
  EXPECT_EQ(Velquor_HTTP_Get(nullptr, 1, 0, &length, &value), nullptr);
  EXPECT_EQ(Velquor_HTTP_Set(nullptr, 1, 0, "x", 0), 200);
  EXPECT_EQ(Velquor_HTTP_Do(nullptr, VELQUOR_HTTP_METHOD_GET, 0, nullptr, nullptr, nullptr), 200);
  EXPECT_EQ(Velquor_HTTP_GetLastError(nullptr), nullptr);
  EXPECT_EQ(Velquor_HTTP_GetLastErrorCode(nullptr), 200);
  EXPECT_EQ(Velquor_HTTP_SetLastErrorAndCode(nullptr, 1, "x"), 200);
  EXPECT_EQ(Velquor_HTTP_GetEventError(nullptr), nullptr);
  EXPECT_EQ(Velquor_HTTP_GetEventErrorCode(nullptr), 200);
  EXPECT_EQ(Velquor_HTTP_SetEventErrorAndCode(nullptr, 1, "x"), 200);
}

// Header values go out as the bytes the host gave, once: no encoded word
// (a Cookie header may not hold one, RFC 6265 section 4.2.1), and a value
// that would start a line of its own, with an LF alone too, is refused.
TEST(HttpComponent, HeaderValuesGoOutAsTheHostsBytes) {
  PeerFolder folder;
  ScriptedPeer peer(folder, R"PY(
lines = []
while True:
    lines.append(line())
    if not lines[-1]:
        break
log(b"|".join(lines).hex())
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  Host h;
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
  // The bytes beyond ASCII are UTF-8, and they are compared byte for byte with what the peer
  // received.
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_OTHERHEADERS, "X-Test: caf\xC3\xA9 \xE6\x97\xA5"), 0);
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_ADDCOOKIE, {"n\xC3\xA9", "v\xC3\xA9"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {url}), 0) << h.LastError();
  std::string sent;
  const std::string hex = peer.Log();
  // The script logs the request in hexadecimal, so that no byte of it can disturb the log. Two
  // digits make one byte, "7c" for example the bar between the lines, and the newline that ends
  // the log entry stops the loop.
  for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    sent.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  // The script joins the received lines with bars, so a bar on each side makes this a match of a
  // whole line with nothing added before or after the value.
  EXPECT_NE(sent.find("|Cookie: n\xC3\xA9=v\xC3\xA9|"), std::string::npos) << sent;
  EXPECT_NE(sent.find("|X-Test: caf\xC3\xA9 \xE6\x97\xA5|"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("=?"), std::string::npos) << sent;

  // A lone LF, a lone CR, and a LF that follows a complete line end. The setter takes each of
  // them; the request is what fails.
  for (const char* refused : {"A: v\nX-Inj: 1", "A: v\rX-Inj: 1", "A: v\r\n\nX-Inj: 1"}) {
    ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_OTHERHEADERS, refused), 0);
    EXPECT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {url}), VELQUOR_HTTP_ERR_BAD_VALUE) << refused;
    EXPECT_EQ(h.LastError(), "Invalid character in OtherHeaders: CR, LF and NUL may not be part of a request value.");
  }
}

// ---- nginx over http and https ---------------------------------------------------

class HttpComponentNginx : public ::testing::Test {
 protected:
  // Writes a configuration, starts nginx on one port for http and one for https, and skips the
  // test when the certificate, nginx or its start is missing. The certificate and key come with
  // the scratch folder.
  void SetUp() override {
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a certificate";
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    httpPort_ = net_test::ClosedLoopbackPort();
    httpsPort_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    ASSERT_EQ(system(("mkdir -p " + d + "/files").c_str()), 0);
    // A body of many reads, each line numbered so that a lost or repeated
    // piece shows.
    std::ofstream big(folder_.File("files/big.txt"));
    // A line has 22 characters besides its number, so the 20000 lines make 528890 bytes.
    for (int i = 0; i < 20000; ++i) big << "line " << i << " of the big file\n";
    // Closed before the file is read back, since bytes still in the buffer would be missing from
    // bigFile_, the text the tests compare with.
    big.close();
    bigFile_ = folder_.Read("files/big.txt");
    // nginx runs as one process in the foreground, which nginx_ can stop directly. All its
    // temporary paths lie in the scratch folder, so it needs no rights elsewhere. Any path without
    // a location of its own gets the 17 bytes of "hello from nginx\n". The stream is a temporary,
    // so the file is complete when the statement ends.
    std::ofstream(folder_.File("nginx.conf"))
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 16; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << httpPort_ << ";\n    listen 127.0.0.1:" << httpsPort_ << " ssl;\n"
        << "    ssl_certificate " << folder_.File("cert.pem") << ";\n    ssl_certificate_key "
        << folder_.File("key.pem") << ";\n"
        << "    location /files/ { root " << d << "; default_type text/plain; }\n"
        << "    location /missing { return 404; }\n"
        << "    location / { default_type text/plain; return 200 \"hello from nginx\\n\"; }\n  }\n}\n";
    // -e names the error log on the command line, so that errors met before the configuration is
    // read also land in the scratch folder, where the skip message picks them up.
    if (!nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                      folder_.File("nginx.out")) ||
        !nginx_.WaitUntilAccepts({httpPort_, httpsPort_})) {
      GTEST_SKIP() << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
    }
  }
  // The two ports serve the same locations, so a test can run the same path over both protocols.
  std::string Url(bool https, const std::string& path) const {
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(https ? httpsPort_ : httpPort_) +
           path;
  }
  PeerFolder folder_;
  PeerProcess nginx_;
  std::string bigFile_;
  int httpPort_ = 0;
  int httpsPort_ = 0;
};

TEST_F(HttpComponentNginx, HttpsGetRaisesItsEventsInOrder) {
  Host h;
  // The self-signed certificate fails unless the host accepts it.
  ASSERT_NE(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(true, "/")}), 0);
  // The 0 is the engine's verdict on the certificate, and "cert" shows that the event carried the
  // certificate's bytes.
  EXPECT_NE(h.Joined().find("SSLServerAuthentication 0 cert"), std::string::npos) << h.Joined();
  // Removes the events of the failed request; the order below is checked for the second one alone.
  h.events.clear();
  h.acceptCertificate = 1;
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(true, "/")}), 0) << h.LastError() << h.Joined();
  const std::string all = h.Joined();
  // Connected follows the handshake.
  const std::vector<std::string> inOrder = {"SSLServerAuthentication 0 cert", "SSLStatus", "Connected 0",
                                            "Status HTTP/1.1 200 OK", "Header Server", "StartTransfer 1",
                                            "Transfer 1 17 100 hello from nginx\n", "EndTransfer 1"};
  // Each event is searched from the end of the one before, so a wrong order fails like a missing
  // event. Other events may come in between, such as the further headers.
  size_t at = 0;
  for (const std::string& e : inOrder) {
    const size_t found = all.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << e << "\n" << all;
    at = found + e.size();
  }
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "hello from nginx\n");
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_STATUSLINE), "HTTP/1.1 200 OK");
  EXPECT_NE(h.Text(VELQUOR_HTTP_PROP_SSLSERVERCERTSUBJECT).find("localhost"), std::string::npos);
  ASSERT_GT(h.Int(VELQUOR_HTTP_PROP_PARSEDHEADERCOUNT), 0);
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_PARSEDHEADERFIELD, 0), "Server");
  // Only the start is compared, because the server may add its version to the name.
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_PARSEDHEADERVALUE, 0).rfind("nginx", 0), 0u);
  EXPECT_EQ(h.Config("StatusCode"), "200");
  EXPECT_EQ(h.Config("BytesTransferred"), "17");
  EXPECT_NE(h.Config("TransferredHeaders").find("Content-Type: text/plain"), std::string::npos);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_IDLE), 1);
}

// A status of failure makes Do return an error, yet the status line and code of the response stay
// readable afterwards.
TEST_F(HttpComponentNginx, AnErrorStatusFailsAndIsReadable) {
  Host h;
  EXPECT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(false, "/missing")}), VELQUOR_HTTP_ERR_PROTOCOL);
  EXPECT_EQ(h.Config("statuscode"), "404");
  EXPECT_EQ(h.Text(VELQUOR_HTTP_PROP_STATUSLINE), "HTTP/1.1 404 Not Found");
  // The next request on the same object goes on as usual.
  EXPECT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(false, "/")}), 0) << h.LastError();
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "hello from nginx\n");
}

TEST_F(HttpComponentNginx, BodyThroughTheCallbackStreamAndAFailingHandler) {
  Host h;
  h.acceptCertificate = 1;
  // The stream argument 1 makes the component hand the body to Sink as stream writes.
  ASSERT_EQ(h.DoPointer(VELQUOR_HTTP_METHOD_SETDOWNLOADSTREAM, IntArg(1)), 0);
  // A handler that fails is reported, and the request still ends well.
  h.failTransfer = 7;
  // Sink returns 7 from each Transfer event, and Do still has to return 0: a failing handler does
  // not end the request.
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(true, "/files/big.txt")}), 0) << h.LastError();
  EXPECT_EQ(h.streamMethod, VELQUOR_HTTP_METHOD_SETDOWNLOADSTREAM);
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the half megabyte
  // of both texts.
  EXPECT_TRUE(h.streamed == bigFile_) << h.streamed.size() << " of " << bigFile_.size() << " bytes";
  // The body went to the stream, so nothing is kept in the property.
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "");
  // The error of a handler is kept apart from the last error of the component, and it is also
  // raised as an Error event.
  EXPECT_EQ(Velquor_HTTP_GetEventErrorCode(h.handle), 7);
  EXPECT_STREQ(Velquor_HTTP_GetEventError(h.handle), "An unhandled error occurred in the Transfer event handler");
  EXPECT_NE(h.Joined().find("Error 7 An unhandled error occurred in the Transfer event handler"), std::string::npos);
}

TEST_F(HttpComponentNginx, PostDataOnAKeptConnection) {
  Host h;
  // Keeps the connection open after the POST, which the HEAD further down depends on.
  ASSERT_EQ(h.Config("KeepAlive=true"), "");
  // Asks the component to keep the request body, so that it can be read back below.
  ASSERT_EQ(h.Config("TransferredRequest=on"), "");
  const std::string body = "a=1&b=2";
  ASSERT_EQ(Velquor_HTTP_Set(h.handle, VELQUOR_HTTP_PROP_POSTDATA, 0, body.data(), static_cast<int>(body.size())), 0);
  ASSERT_EQ(h.SetText(VELQUOR_HTTP_PROP_CONTENTTYPE, "application/x-www-form-urlencoded"), 0);
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_POST, {Url(false, "/form")}), 0) << h.LastError();
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "hello from nginx\n");
  // "a=1&b=2" has 7 bytes; the component works out this header from the length given with
  // PostData.
  EXPECT_NE(h.Config("SentHeaders").find("Content-Length: 7\r\n"), std::string::npos) << h.Config("SentHeaders");
  EXPECT_EQ(h.Config("TransferredRequest"), body);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_CONNECTED), 1);
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_HEAD, {Url(false, "/")}), 0) << h.LastError();
  // A HEAD response has no body, and the body of the POST before it may not remain in the
  // property.
  EXPECT_EQ(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA), "");
  // Two requests with one Connected event: the HEAD went over the connection of the POST.
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "Connected 0"), 1) << h.Joined();
  ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_DISCONNECT), 0);
  EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_CONNECTED), 0);
}

// Reset from the Transfer event of a GET, over http and https: the GET that
// the object was reset under fails with a code instead of reporting a part
// of the body as the whole, and the object serves the next request as a
// fresh one.
TEST_F(HttpComponentNginx, ResetFromTheTransferEventFailsTheRequest) {
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    Host h;
    h.acceptCertificate = 1;
    int resets = 0;
    h.onTransfer = [&] {
      // Only the first Transfer event resets the object. The reset runs inside the event, while
      // the outer Do of the GET has not yet returned.
      if (resets++ == 0) {
        EXPECT_EQ(h.Do(VELQUOR_HTTP_METHOD_RESET), 0);
      }
    };
    // The big file is used because it arrives in many pieces, so the reset falls into the middle
    // of the body.
    const int code = h.Do(VELQUOR_HTTP_METHOD_GET, {Url(https, "/files/big.txt")});
    EXPECT_NE(code, 0) << h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA).size() << " of " << bigFile_.size();
    // The code returned by Do has to be the last error as well, although the reset came in
    // between, and a text has to go with it.
    EXPECT_EQ(h.Code(), code);
    EXPECT_FALSE(h.LastError().empty());
    EXPECT_EQ(h.Int(VELQUOR_HTTP_PROP_IDLE), 1);
    // The next GET runs without the hook, so that it shows the object itself: the whole file has
    // to arrive, with nothing left over from the broken request.
    h.onTransfer = nullptr;
    h.acceptCertificate = 1;
    ASSERT_EQ(h.Do(VELQUOR_HTTP_METHOD_GET, {Url(https, "/files/big.txt")}), 0) << h.LastError();
    EXPECT_TRUE(h.Bytes(VELQUOR_HTTP_PROP_TRANSFERREDDATA) == bigFile_);
  }
}

}  // namespace
}  // namespace velquor
