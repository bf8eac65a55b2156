// The WebUpload component through its exported functions against libcurl's
// curl_mime: a 1 GiB file uploaded as one multipart/form-data part to nginx
// on 127.0.0.1 (started here), which reads the whole body before it answers
// (it buffers the body, then passes the request on to a second server). Each upload takes a fresh object with
// its defaults: ours writes its body file and sends it, libcurl streams the
// file from its read callback. Rounds alternate between the two.
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "bench_ratio.h"
#include "nginx_server.h"
#include "sparse_file.h"
#include "velquor/web/webupload.h"

namespace {

constexpr int64_t kFileSize = int64_t{1} << 30;
constexpr int kRounds = velquor::bench::kPairedRounds;

// nginx with an upload location that consumes the whole body; gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqupbench"};
  int port = 0;
  std::string file;
  std::string bodies;  // nginx's folder for the bodies it takes, in memory
  Server() {
    file = nginx.Root() + "/big.bin";
    if (!velquor::bench::MakeCachedSparseFile(file, kFileSize)) return;
    // The bodies nginx spools go to memory: a disk busy writing back the
    // last upload would slow whichever side comes next.
    char pattern[] = "/dev/shm/vqupbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    bodies = pattern;
    // The upload location takes the whole body before it passes it on (and
    // answers); the second server answers the passed request.
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n    client_max_body_size 0;\n    client_body_temp_path " + bodies + ";\n"
                    "    location = /upload { proxy_pass http://127.0.0.1:@PORT1@/sink; }\n  }\n"
                    "  server {\n    listen 127.0.0.1:@PORT1@;\n    client_max_body_size 0;\n"
                    "    location = /sink { return 204; }\n",
                    2)) {
      port = nginx.ports[0];
    }
  }
  ~Server() {
    if (!bodies.empty()) rmdir(bodies.c_str());
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/upload"; }
};

int Sink(void*, int, int, void**, int*) { return 0; }

void Upload1GiB(benchmark::State& state) {
  static Server server;
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url();
  auto ours = [&] {
    void* upload = Velquor_WebUpload_Create(Sink, nullptr, 0);
    std::string name = "file", path = server.file, target = url;
    void* add[3] = {name.data(), path.data(), nullptr};
    int addLens[3] = {0, 0, 0};
    int rc = Velquor_WebUpload_Do(upload, VELQUOR_WEBUPLOAD_METHOD_ADDFILEVAR, 2, add, addLens, nullptr);
    void* to[2] = {target.data(), nullptr};
    int toLens[2] = {0, 0};
    if (rc == 0) rc = Velquor_WebUpload_Do(upload, VELQUOR_WEBUPLOAD_METHOD_UPLOADTO, 1, to, toLens, nullptr);
    if (rc != 0) state.SkipWithError(Velquor_WebUpload_GetLastError(upload));
    Velquor_WebUpload_Destroy(upload);
    return rc == 0;
  };
  auto peer = [&] {
    CURL* curl = curl_easy_init();
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "file");
    curl_mime_filedata(part, server.file.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 204;
    curl_easy_cleanup(curl);
    curl_mime_free(mime);
    if (!ok) state.SkipWithError("curl failed");
    return ok;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kRounds, ours, peer)) break;
  }
  state.SetBytesProcessed(kFileSize * kRounds);
}

BENCHMARK(Upload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(12, x, ratio, "libcurl curl_mime to the same nginx");
    });
  });
}
