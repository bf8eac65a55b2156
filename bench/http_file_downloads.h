// Shared by the benchmarks that download to a file: the HTTP component
// through the C interface, a fresh object writing LocalFile, against a fresh
// libcurl handle writing the same path with fwrite, in alternating rounds.
#pragma once

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench_ratio.h"
#include "velquor/http/http.h"

namespace velquor::bench {

// Runs `rounds` rounds of a GET of `url` into `file` by each side; each must
// leave a file of `size` bytes. `setUpOurs` sets the component's properties
// beyond LocalFile, `setUpPeer` the libcurl options beyond the URL and the
// file. The file is gone afterwards.
inline void DownloadToFileRounds(benchmark::State& state, int rounds, const std::string& url, const std::string& file,
                                 int64_t size, const std::function<void(void* http)>& setUpOurs,
                                 const std::function<void(CURL* curl)>& setUpPeer) {
  const auto whole = [&] {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && st.st_size == size;
  };
  const auto ours = [&] {
    unlink(file.c_str());
    void* http = Velquor_HTTP_Create(nullptr, nullptr, 0);
    setUpOurs(http);
    Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_LOCALFILE, 0, file.c_str(), 0);
    void* args[2] = {const_cast<char*>(url.c_str()), nullptr};
    int lens[2] = {0, 0};
    const int rc = Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, nullptr);
    if (rc != 0) state.SkipWithError(Velquor_HTTP_GetLastError(http));
    Velquor_HTTP_Destroy(http);
    if (rc == 0 && !whole()) state.SkipWithError("the file is not whole");
    return rc == 0 && whole();
  };
  const auto peer = [&] {
    unlink(file.c_str());
    CURL* curl = curl_easy_init();
    FILE* out = std::fopen(file.c_str(), "wb");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    setUpPeer(curl);
    const bool ok = out != nullptr && curl_easy_perform(curl) == CURLE_OK;
    if (out != nullptr) std::fclose(out);
    curl_easy_cleanup(curl);
    if (!ok || !whole()) state.SkipWithError("curl failed");
    return ok && whole();
  };
  for (auto _ : state) {
    if (!RunInterleaved(state, rounds, ours, peer)) break;
  }
  unlink(file.c_str());
}

}  // namespace velquor::bench
