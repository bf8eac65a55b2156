// Socket buffers left to the kernel: over a link with 20 ms of delay each
// way between two network namespaces made here, a download through the
// HTTP component (C interface, fresh object, default settings, LocalFile)
// keeps pace with curl on the same link. Buffers of 64 KiB, the old
// default, hold it to 64 KiB per round trip: the same download then takes
// some twenty times as long, which a row with the old sizes shows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "net/delayed_link.h"
#include "nginx_config.h"
#include "peer_process.h"
#include "velquor/http/http.h"

namespace velquor {
namespace {

constexpr int64_t kBodyBytes = 16 << 20;

// Seconds of one GET of url into file through a fresh HTTP object with the
// Config settings given; -1 when it failed or the file is not whole.
double OurDownload(const std::string& url, const std::string& file, const std::string& setting) {
  unlink(file.c_str());
  void* http = Velquor_HTTP_Create(nullptr, nullptr, 0);
  Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_LOCALFILE, 0, file.c_str(), 0);
  Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_TIMEOUT, 0, reinterpret_cast<void*>(intptr_t{60}), 0);
  if (!setting.empty()) {
    void* args[2] = {const_cast<char*>(setting.c_str()), nullptr};
    int lens[2] = {0, 0};
    Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_CONFIG, 1, args, lens, nullptr);
  }
  const auto start = std::chrono::steady_clock::now();
  void* args[2] = {const_cast<char*>(url.c_str()), nullptr};
  int lens[2] = {0, 0};
  const int rc = Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Velquor_HTTP_Destroy(http);
  struct stat st {};
  return rc == 0 && stat(file.c_str(), &st) == 0 && st.st_size == kBodyBytes ? seconds : -1;
}

TEST(HttpDelayedLink, DownloadWithDefaultBuffersKeepsPaceWithCurl) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
  if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "curl is not installed";
  netns_test::DelayedLink link(20);
  if (!link.Ok()) GTEST_SKIP() << link.Why();
  const std::string dir = link.Folder();
  {
    std::ofstream body(dir + "/big.bin", std::ios::binary);
    const std::string block(1 << 20, 'b');
    for (int64_t i = 0; i < kBodyBytes; i += block.size()) body << block;
  }
  std::ofstream(dir + "/nginx.conf") << peer_test::NginxConfig(
      dir, std::string("  server {\n    listen ") + netns_test::DelayedLink::kServerAddress + ":8080;\n    root " +
               dir + ";\n  }\n");
  // nginx starts inside the server's namespace, this thread then moves to
  // the client's.
  ASSERT_TRUE(link.EnterServer());
  peer_test::PeerProcess nginx;
  const bool started = nginx.Start({"/usr/sbin/nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"},
                                   dir + "/nginx.out");
  ASSERT_TRUE(link.EnterClient());
  if (!started) GTEST_SKIP() << "nginx did not start: " << nginx.Why();
  const std::string url = std::string("http://") + netns_test::DelayedLink::kServerAddress + ":8080/big.bin";
  const std::string curl = "curl -s -o " + dir + "/curl.bin -w '%{time_total}' --max-time 60 " + url;
  // nginx accepts once curl gets the file whole.
  double curlSeconds = -1;
  for (int i = 0; i < 50 && curlSeconds < 0; ++i) {
    FILE* pipe = popen(curl.c_str(), "r");
    double t = -1;
    if (pipe != nullptr && std::fscanf(pipe, "%lf", &t) != 1) t = -1;
    if (pipe != nullptr) pclose(pipe);
    struct stat st {};
    if (t > 0 && stat((dir + "/curl.bin").c_str(), &st) == 0 && st.st_size == kBodyBytes) curlSeconds = t;
    if (curlSeconds < 0) usleep(100000);
  }
  ASSERT_GT(curlSeconds, 0) << "curl did not get the file: " << dir;
  const double ours = OurDownload(url, dir + "/ours.bin", "");
  // The old fixed buffers, the settings still taken when a host sets them.
  const double fixed = OurDownload(url, dir + "/fixed.bin", "InBufferSize=65536");
  link.Leave();
  ASSERT_GT(ours, 0);
  ASSERT_GT(fixed, 0);
  std::printf("%lld MiB over 20 ms each way: curl %.2f s, ours %.2f s, ours with 64 KiB buffers %.2f s\n",
              static_cast<long long>(kBodyBytes >> 20), curlSeconds, ours, fixed);
  EXPECT_LT(ours, 1.5 * curlSeconds + 0.5);
  EXPECT_GT(fixed, 3 * ours);
}

}  // namespace
}  // namespace velquor
