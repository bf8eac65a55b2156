// IMAP retrieval from Dovecot's IMAP server on 127.0.0.1 (started here as
// root from a scratch folder with its own configuration and Maildir, never
// the system's service), the library's engine against libcurl's imap:// in
// the same run, each over one connection that is logged in, has the mailbox
// selected and has fetched message 1 before the clock starts (libcurl's
// handle by that fetch, so its timed transfers send FETCH alone):
// - Retrieve: 1000 messages of 100 KB, FETCH n BODY[] per message;
// - FetchDecoded: the 50 MB base64 part of one more message, FETCH of
//   BODY[2], which the engine decodes as it reads and libcurl hands over as
//   it is (the rate counts the 50 MB for both). MessageText: the engine keeps
//   the decoded part in MessageText, libcurl's write callback keeps what it
//   is given in a string reserved from the size libcurl reports; both start
//   from fresh memory, each repetition being a new connection.
//   Sink: the engine writes the decoded part to a message stream that keeps
//   nothing, and libcurl's write callback keeps nothing.
// - Component_Retrieve: the Retrieve messages through the IMAP component's C
//   interface, a fresh object with its default settings per round (connect,
//   SELECT, RetrieveMessageText per message), against a fresh libcurl handle
//   in alternating rounds.
// Both engine sides leave the socket buffer sizes to the system, as libcurl does
// (the engine's default fixes SO_RCVBUF and SO_SNDBUF at 64 KB, which stops
// the kernel from growing the TCP window; "InBufferSize=0" and
// "OutBufferSize=0" keep them unset). Ratios are of the medians;
// --benchmark_enable_random_interleaving=true evens out a busy machine.
#include <curl/curl.h>

#include <string>

#include "bench_ratio.h"
#include "discard_sinks.h"
#include "dovecot_server.h"
#include "foundation/io/data_stream.h"
#include "mail/imap/imap_client_engine.h"
#include "velquor.h"
#include "web/component_host.h"

namespace {

using velquor::bench::Dovecot;
using velquor::bench::kMessages;

constexpr int kPartSize = 50 * 1024 * 1024;

std::string LargeMessage() {
  std::string data(kPartSize, '\0');
  uint32_t seed = 1;
  for (char& c : data) {
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 24);
  }
  velquor::ByteString encoded;
  encoded.AppendBase64(data.data(), static_cast<int>(data.size()), 1, 76, 0);
  return "Subject: large\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
         "Content-Type: text/plain\r\n\r\nsee the attachment\r\n--b\r\nContent-Type: application/octet-stream\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         std::string(encoded.CStr(), encoded.Length()) + "\r\n--b--\r\n";
}

Dovecot& TheServer() {
  static Dovecot server("imap", LargeMessage());
  return server;
}

void ConfigureOurs(velquor::ImapClientEngine& imap, int port) {
  imap.Reset();
  imap.SetRemoteHost("127.0.0.1");
  imap.SetRemotePort(port);
  imap.SetSslStartMode(velquor::kSslStartNone);
  imap.User.Assign("ann");
  imap.Password.Assign("pw");
  imap.SetTcpNoDelay(true);  // libcurl sets it by default
  imap.SetInBufferSize(0);
  imap.SetOutBufferSize(0);
}

void Ours_FetchDecoded(benchmark::State& state, bool toSink) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  velquor::ImapClientEngine imap;
  ConfigureOurs(imap, server.port);
  imap.Mailbox.Assign("INBOX");
  if (imap.PerformAction(velquor::kImapSelect) != 0) return state.SkipWithError(imap.lastErrorText.CStr());
  // Message 1 first, as libcurl's handle fetched it (the connection has
  // carried as much before the timed transfer).
  imap.CurrentAction = velquor::kImapFetchText;
  if (imap.ExecuteCommand("FETCH", "1", "BODY[]", nullptr, 0, true, nullptr) != 0) {
    return state.SkipWithError(imap.lastErrorText.CStr());
  }
  imap.AutoDecodeParts = true;
  imap.PartId.Assign("2");
  imap.PartEncoding = 1;
  velquor::bench::DiscardStream sink;
  if (toSink) imap.outputStream = &sink;
  const std::string number = std::to_string(kMessages + 1);
  for (auto _ : state) {
    sink.bytes = 0;
    imap.CurrentAction = velquor::kImapFetchPart;
    const int rc = imap.ExecuteCommand("FETCH", number.c_str(), "BODY.PEEK[2]", nullptr, 0, true, nullptr);
    imap.CurrentAction = 0;
    if (rc != 0) return state.SkipWithError(imap.lastErrorText.CStr());
    const int64_t decoded = toSink ? sink.bytes : imap.MessageText.Length();
    if (decoded != kPartSize) return state.SkipWithError("wrong decoded size");
  }
  imap.outputStream = nullptr;
  imap.PerformAction(velquor::kImapLogout);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPartSize);
}

void Ours_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  velquor::ImapClientEngine imap;
  ConfigureOurs(imap, server.port);
  if (imap.PerformAction(velquor::kImapConnect) != 0) return state.SkipWithError(imap.lastErrorText.CStr());
  imap.CurrentAction = velquor::kImapSelect;
  if (imap.ExecuteCommand("SELECT", "INBOX", nullptr, nullptr, -2, true, nullptr) != 0) {
    return state.SkipWithError(imap.lastErrorText.CStr());
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages; ++i) {
      const std::string number = std::to_string(i);
      imap.CurrentAction = velquor::kImapFetchText;
      if (imap.ExecuteCommand("FETCH", number.c_str(), "BODY[]", nullptr, 0, true, nullptr) != 0) {
        return state.SkipWithError(imap.lastErrorText.CStr());
      }
      bytes += imap.MessageText.Length();
    }
  }
  imap.CurrentAction = 0;
  imap.PerformAction(velquor::kImapLogout);
  state.SetBytesProcessed(bytes);
}

std::string PeerUrl(int port, int message, const char* section) {
  return "imap://127.0.0.1:" + std::to_string(port) + "/INBOX;MAILINDEX=" + std::to_string(message) + section;
}

// A handle logged in with INBOX selected (by a fetch of message 1), its
// byte count back at 0; null when that fetch failed.
CURL* PeerConnected(int port, int64_t* bytes) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "pw");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscardCounted);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, bytes);
  const std::string url = PeerUrl(port, 1, "");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (curl_easy_perform(curl) != CURLE_OK) {
    curl_easy_cleanup(curl);
    return nullptr;
  }
  *bytes = 0;
  return curl;
}

// Every message over a connected handle; false when a transfer failed.
bool CurlRetrieveAll(CURL* curl, int port) {
  for (int i = 1; i <= kMessages; ++i) {
    const std::string url = PeerUrl(port, i, "");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) return false;
  }
  return true;
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  int64_t bytes = 0;
  CURL* curl = PeerConnected(server.port, &bytes);
  if (curl == nullptr) return state.SkipWithError("curl failed");
  bool failed = false;
  for (auto _ : state) failed = failed || !CurlRetrieveAll(curl, server.port);
  curl_easy_cleanup(curl);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(bytes);
}

// The IMAP component as a user retrieves with it: a fresh object with its
// default settings, connect, SELECT, each message's text read from Message.
bool ComponentRetrieveAll(benchmark::State& state, int port, int64_t& bytes) {
  velquor::peer_test::ComponentHost imap(VELQUOR_COMPONENT_FUNCTIONS(IMAP, VELQUOR_IMAP_METHOD_CONFIG), nullptr,
                                         nullptr);
  imap.SetText(VELQUOR_IMAP_PROP_MAILSERVER, "127.0.0.1");
  imap.SetInt(VELQUOR_IMAP_PROP_MAILPORT, port);
  imap.SetText(VELQUOR_IMAP_PROP_USER, "ann");
  imap.SetText(VELQUOR_IMAP_PROP_PASSWORD, "pw");
  int rc = imap.Do(VELQUOR_IMAP_METHOD_CONNECT);
  if (rc == 0) rc = imap.Do(VELQUOR_IMAP_METHOD_SELECTMAILBOX);
  for (int i = 1; rc == 0 && i <= kMessages; ++i) {
    imap.SetText(VELQUOR_IMAP_PROP_MESSAGESET, std::to_string(i));
    rc = imap.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGETEXT);
    int length = 0;
    if (rc == 0 && Velquor_IMAP_Get(imap.handle, VELQUOR_IMAP_PROP_MESSAGE, 0, &length, nullptr) != nullptr) {
      bytes += length;
    }
  }
  if (rc == 0) rc = imap.Do(VELQUOR_IMAP_METHOD_DISCONNECT);
  if (rc != 0) state.SkipWithError(imap.LastError().c_str());
  return rc == 0;
}

void Component_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  int64_t ours = 0;
  const auto peer = [&] {
    int64_t bytes = 0;
    CURL* curl = PeerConnected(server.port, &bytes);
    const bool done = curl != nullptr && CurlRetrieveAll(curl, server.port);
    if (curl != nullptr) curl_easy_cleanup(curl);
    if (!done) state.SkipWithError("curl failed");
    return done;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [&] { return ComponentRetrieveAll(state, server.port, ours); },
                                        peer)) {
      break;
    }
  }
  state.SetBytesProcessed(ours);
}

// What libcurl hands over, kept in memory: reserved once from the size that
// libcurl reports (the literal's), as the engine sizes MessageText.
struct Kept {
  CURL* curl = nullptr;
  std::string data;
};

size_t CurlKeep(char* ptr, size_t size, size_t count, void* user) {
  Kept& kept = *static_cast<Kept*>(user);
  if (kept.data.empty()) {
    curl_off_t length = 0;
    if (curl_easy_getinfo(kept.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      kept.data.reserve(static_cast<size_t>(length));
    }
  }
  kept.data.append(ptr, size * count);
  return size * count;
}

// The transfer of Ours_FetchDecoded, kept in memory or dropped as it comes.
void Peer_FetchDecoded(benchmark::State& state, bool toSink) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  int64_t bytes = 0;
  CURL* curl = PeerConnected(server.port, &bytes);
  if (curl == nullptr) return state.SkipWithError("curl failed");
  Kept kept{curl, {}};
  if (!toSink) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlKeep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &kept);
  }
  const std::string url = PeerUrl(server.port, kMessages + 1, "/;SECTION=2");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  bool failed = false;
  for (auto _ : state) {
    kept.data.clear();
    failed = failed || curl_easy_perform(curl) != CURLE_OK;
  }
  curl_easy_cleanup(curl);
  if (failed) return state.SkipWithError("curl failed");
  if (!toSink && kept.data.size() < static_cast<size_t>(kPartSize)) return state.SkipWithError("part not kept");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPartSize);
}

BENCHMARK_CAPTURE(Ours_FetchDecoded, MessageText, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK_CAPTURE(Peer_FetchDecoded, MessageText, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK_CAPTURE(Ours_FetchDecoded, Sink, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK_CAPTURE(Peer_FetchDecoded, Sink, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK(Ours_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Component_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(1, x, ratio, "libcurl imap://"); });
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(1, name + " (C interface, fresh object, defaults)", ratio, "libcurl imap://");
    });
  });
}
