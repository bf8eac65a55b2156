// FTP download of a 1 GiB file from vsftpd on 127.0.0.1 (started here, in a
// scratch folder), passive binary mode to /dev/null, and upload of a 1 GiB
// file into the server's incoming/ folder: the library's engine against
// libcurl's ftp:// in the same run, with the data socket's default buffer
// sizes and with 4 MiB ones.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "sparse_file.h"
#include "transfer/ftp/ftp_client_engine.h"
#include "../tests/loopback_ports.h"

namespace {

constexpr int64_t kFileSize = int64_t{1} << 30;

using velquor::loopback::Accepts;

// vsftpd serving a sparse 1 GiB file to anonymous logons; gone with the run.
struct Server {
  std::string dir;
  pid_t pid = -1;
  int port = 0;
  Server() {
    char pattern[] = "/tmp/vqftpbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr || access("/usr/sbin/vsftpd", X_OK) != 0) return;
    dir = pattern;
    chmod(dir.c_str(), 0755);
    mkdir((dir + "/root").c_str(), 0555);
    mkdir((dir + "/root/incoming").c_str(), 0777);
    chmod((dir + "/root/incoming").c_str(), 0777);
    mkdir((dir + "/empty").c_str(), 0755);
    for (const char* name : {"/root/big.bin", "/upload.bin"}) {
      if (!velquor::bench::MakeCachedSparseFile(dir + name, kFileSize)) return;
    }
    // A port the system picks, so that no busy port makes vsftpd give up.
    const int candidate = velquor::loopback::FreePort();
    std::ofstream(dir + "/vsftpd.conf")
        << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << candidate
        << "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\nanon_root=" << dir
        << "/root\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
           "seccomp_sandbox=NO\nsecure_chroot_dir=" << dir
        << "/empty\nftp_username=daemon\nnopriv_user=daemon\npasv_address=127.0.0.1\nxferlog_enable=NO\n";
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/usr/sbin/vsftpd", "/usr/sbin/vsftpd", (dir + "/vsftpd.conf").c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 250 && pid > 0; ++i) {
      if (Accepts(candidate)) {
        port = candidate;
        break;
      }
      usleep(20000);
    }
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

void Ours_Download(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  velquor::ftp::FtpClientEngine ftp;
  ftp.SetSslStartMode(3);
  ftp.SetTimeout(60, true);
  ftp.SetRemoteHost("127.0.0.1");
  ftp.SetRemotePort(server.port);
  ftp.User.Assign("anonymous");
  ftp.TransferMode = 2;
  ftp.RemoteFile.Assign("big.bin");
  // Argument 0 keeps the data socket's default receive buffer (65536 bytes,
  // fixed, so the kernel does not grow the TCP window); any other is the
  // "InBufferSize" setting.
  if (state.range(0) > 0) ftp.DataChannel().SetInBufferSize(state.range(0));
  ftp.LocalFile.SetFileName("/dev/null");
  // /dev/null is there already.
  ftp.Overwrite = true;
  for (auto _ : state) {
    if (ftp.PerformAction(velquor::ftp::kActionDownload) != 0) return state.SkipWithError(ftp.lastErrorText.CStr());
  }
  ftp.PerformAction(velquor::ftp::kActionLogoff);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void Peer_Download(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  CURL* curl = curl_easy_init();
  const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port) + "/big.bin";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_USERPWD, "anonymous:");
  for (auto _ : state) {
    if (curl_easy_perform(curl) != CURLE_OK) {
      curl_easy_cleanup(curl);
      return state.SkipWithError("curl failed");
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void Ours_Upload(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  velquor::ftp::FtpClientEngine ftp;
  ftp.SetSslStartMode(3);
  ftp.SetTimeout(60, true);
  ftp.SetRemoteHost("127.0.0.1");
  ftp.SetRemotePort(server.port);
  ftp.User.Assign("anonymous");
  ftp.TransferMode = 2;
  ftp.RemoteFile.Assign("incoming/ours.bin");
  // As for downloads: 0 the default send buffer, else "OutBufferSize".
  if (state.range(0) > 0) ftp.DataChannel().SetOutBufferSize(state.range(0));
  ftp.LocalFile.SetFileName((server.dir + "/upload.bin").c_str());
  for (auto _ : state) {
    if (ftp.PerformAction(velquor::ftp::kActionUpload) != 0) return state.SkipWithError(ftp.lastErrorText.CStr());
  }
  ftp.PerformAction(velquor::ftp::kActionLogoff);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void Peer_Upload(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  CURL* curl = curl_easy_init();
  const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port) + "/incoming/peer.bin";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERPWD, "anonymous:");
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kFileSize));
  for (auto _ : state) {
    FILE* source = fopen((server.dir + "/upload.bin").c_str(), "rb");
    curl_easy_setopt(curl, CURLOPT_READDATA, source);
    const CURLcode rc = curl_easy_perform(curl);
    fclose(source);
    if (rc != CURLE_OK) {
      curl_easy_cleanup(curl);
      return state.SkipWithError("curl failed");
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The peer ignores the argument: it pairs with each receive buffer of ours.
BENCHMARK(Ours_Download)->Arg(0)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_Download)->Arg(0)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Ours_Upload)->Arg(0)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_Upload)->Arg(0)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(10, x, ratio, "libcurl ftp://"); });
  });
}
