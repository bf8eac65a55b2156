// FTP download of a 1 GiB file from vsftpd on 127.0.0.1 (started here, in a
// scratch folder), passive binary mode to /dev/null, and upload of a 1 GiB
// file into the server's incoming/ folder: the library's engine against
// libcurl's ftp:// in the same run, in interleaved rounds (medians), with the
// data socket's default buffer sizes and with the system's; and both through
// the FTP component's C interface, a fresh object with its default settings
// per transfer, against a fresh libcurl handle per transfer.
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
#include "discard_sinks.h"
#include "sparse_file.h"
#include "transfer/ftp/ftp_client_engine.h"
#include "velquor.h"
#include "web/component_host.h"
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

// Rounds of each pair, ours and libcurl in turn.
constexpr int kRounds = 5;

// Our engine logged on to the server, passive binary. Argument 0 keeps the
// data socket's default buffers (65536 bytes each, fixed, so the kernel does
// not grow the TCP window); -1 is InBufferSize=0 and OutBufferSize=0: the
// system's buffers, which the kernel sizes as it does for libcurl's sockets.
void SetUpOurs(velquor::ftp::FtpClientEngine& ftp, const Server& server, int64_t buffers) {
  ftp.SetSslStartMode(3);
  ftp.SetTimeout(60, true);
  ftp.SetRemoteHost("127.0.0.1");
  ftp.SetRemotePort(server.port);
  ftp.User.Assign("anonymous");
  ftp.TransferMode = 2;
  if (buffers < 0) {
    ftp.DataChannel().SetInBufferSize(0);
    ftp.DataChannel().SetOutBufferSize(0);
  }
}

// A download to /dev/null, or an upload of upload.bin, with libcurl's
// handle `curl` set up for it; false when it failed.
bool CurlTransfer(benchmark::State& state, CURL* curl, const Server& server, bool upload) {
  FILE* source = nullptr;
  if (upload) {
    source = fopen((server.dir + "/upload.bin").c_str(), "rb");
    if (source == nullptr) {
      state.SkipWithError("upload.bin did not open");
      return false;
    }
    curl_easy_setopt(curl, CURLOPT_READDATA, source);
  }
  const CURLcode rc = curl_easy_perform(curl);
  if (source != nullptr) fclose(source);
  if (rc == CURLE_OK) return true;
  state.SkipWithError("curl failed");
  return false;
}

// A libcurl handle for the download of big.bin or the upload to
// incoming/peer.bin.
CURL* CurlHandle(const Server& server, bool upload) {
  CURL* curl = curl_easy_init();
  const std::string url =
      "ftp://127.0.0.1:" + std::to_string(server.port) + (upload ? "/incoming/peer.bin" : "/big.bin");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERPWD, "anonymous:");
  if (upload) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kFileSize));
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscard);
  }
  return curl;
}

// The FTP component as a user transfers with it: a fresh object with its
// default settings, logon, the download or upload, logoff.
bool ComponentTransfer(benchmark::State& state, const Server& server, bool upload) {
  velquor::peer_test::ComponentHost ftp(VELQUOR_COMPONENT_FUNCTIONS(FTP, VELQUOR_FTP_METHOD_CONFIG), nullptr, nullptr);
  ftp.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "127.0.0.1");
  ftp.SetInt(VELQUOR_FTP_PROP_REMOTEPORT, server.port);
  ftp.SetText(VELQUOR_FTP_PROP_USER, "anonymous");
  ftp.SetText(VELQUOR_FTP_PROP_REMOTEFILE, upload ? "incoming/ours.bin" : "big.bin");
  ftp.SetText(VELQUOR_FTP_PROP_LOCALFILE, upload ? server.dir + "/upload.bin" : "/dev/null");
  if (!upload) ftp.SetInt(VELQUOR_FTP_PROP_OVERWRITE, 1);  // /dev/null is there already
  int rc = ftp.Do(VELQUOR_FTP_METHOD_LOGON);
  if (rc == 0) rc = ftp.Do(upload ? VELQUOR_FTP_METHOD_UPLOAD : VELQUOR_FTP_METHOD_DOWNLOAD);
  if (rc == 0) rc = ftp.Do(VELQUOR_FTP_METHOD_LOGOFF);
  if (rc != 0) state.SkipWithError(ftp.LastError().c_str());
  return rc == 0;
}

// Range 0: download, 1: upload; a fresh object and a fresh handle per round.
void ComponentTransfers(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  const bool upload = state.range(0) != 0;
  const auto peer = [&] {
    CURL* curl = CurlHandle(server, upload);
    const bool done = CurlTransfer(state, curl, server, upload);
    curl_easy_cleanup(curl);
    return done;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kRounds, [&] { return ComponentTransfer(state, server, upload); },
                                        peer)) {
      break;
    }
  }
}

void Download(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  velquor::ftp::FtpClientEngine ftp;
  SetUpOurs(ftp, server, state.range(0));
  ftp.RemoteFile.Assign("big.bin");
  ftp.LocalFile.SetFileName("/dev/null");
  // /dev/null is there already.
  ftp.Overwrite = true;
  CURL* curl = CurlHandle(server, false);
  auto ours = [&] {
    if (ftp.PerformAction(velquor::ftp::kActionDownload) == 0) return true;
    state.SkipWithError(ftp.lastErrorText.CStr());
    return false;
  };
  auto peer = [&] { return CurlTransfer(state, curl, server, false); };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kRounds, ours, peer)) break;
  }
  ftp.PerformAction(velquor::ftp::kActionLogoff);
  curl_easy_cleanup(curl);
}

void Upload(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("vsftpd did not start");
  velquor::ftp::FtpClientEngine ftp;
  SetUpOurs(ftp, server, state.range(0));
  ftp.RemoteFile.Assign("incoming/ours.bin");
  ftp.LocalFile.SetFileName((server.dir + "/upload.bin").c_str());
  CURL* curl = CurlHandle(server, true);
  auto ours = [&] {
    if (ftp.PerformAction(velquor::ftp::kActionUpload) == 0) return true;
    state.SkipWithError(ftp.lastErrorText.CStr());
    return false;
  };
  auto peer = [&] { return CurlTransfer(state, curl, server, true); };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kRounds, ours, peer)) break;
  }
  ftp.PerformAction(velquor::ftp::kActionLogoff);
  curl_easy_cleanup(curl);
}

BENCHMARK(Download)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Upload)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ComponentTransfers)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("upload")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(12, x, ratio, "libcurl ftp://"); });
  });
}
