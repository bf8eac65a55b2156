// Signing 100,000 S3 requests with Signature Version 4 (Authorization
// header): ours through the S3 engine's signer with the credentials the
// engine gives it, the peer botocore's S3SigV4Auth on the same requests (its
// own timing of the signing loop, so that the interpreter's start is not
// counted). Rounds alternate; prints the ratio peer time / our time.
// libcurl's --aws-sigv4 signs only inside a transfer, so it has no signing
// step of its own to time here.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "web/s3/aws_credentials_signer.h"

namespace {

using velquor::AwsCredentialsSigner;
using velquor::ByteString;

constexpr int kRequests = 100000;
constexpr const char* kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct Request {
  std::string method, url, queryName, queryValue, headerName, headerValue;
};

const std::vector<Request>& Requests() {
  static const std::vector<Request> all = [] {
    std::vector<Request> out;
    char key[128];
    for (int i = 0; i < kRequests; ++i) {
      std::snprintf(key, sizeof key, "https://bucket.s3.eu-west-1.amazonaws.com/photos/2026/img%05d.jpg", i);
      Request r{i % 3 == 0 ? "PUT" : "GET", key, "", "", "x-amz-meta-index", std::to_string(i)};
      if (i % 4 == 1) {
        r.queryName = "versionId";
        r.queryValue = "v" + std::to_string(i);
      }
      out.push_back(r);
    }
    return out;
  }();
  return all;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Ours() {
  AwsCredentialsSigner signer;
  signer.ClearSigningState();
  signer.SetCredentials("AKIDBENCH", "bench/secret+key", "s3");
  AwsCredentialsSigner::PairList query, headers;
  ByteString out;
  const double start = Now();
  for (const Request& r : Requests()) {
    query.Clear();
    headers.Clear();
    if (!r.queryName.empty()) AwsCredentialsSigner::AppendPair(query, r.queryName.c_str(), r.queryValue.c_str());
    AwsCredentialsSigner::AppendPair(headers, r.headerName.c_str(), r.headerValue.c_str());
    AwsCredentialsSigner::AppendPair(headers, "x-amz-content-sha256", kEmptyHash);
    if (signer.SignV4(0, r.method.c_str(), "eu-west-1", r.url.c_str(), query, headers, kEmptyHash, out) != 0) return -1;
    benchmark::DoNotOptimize(out.Length());
  }
  return Now() - start;
}

void SignV4_100k(benchmark::State& state) {
  std::string text;
  for (const Request& r : Requests()) {
    text += r.method + "\t" + r.url + "\t" + (r.queryName.empty() ? "" : r.queryName + "=" + r.queryValue) + "\t" +
            r.headerName + "\t" + r.headerValue + "\n";
  }
  velquor::bench::RunAgainstPythonOnFile(state, velquor::bench::kPairedRounds, text, VELQUOR_SOURCE_DIR "/bench/web/s3_sign_botocore.py", Ours,
                                         "a side failed (python3-botocore missing?)");
}
BENCHMARK(SignV4_100k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(12, name, ratio, "botocore S3SigV4Auth, same 100,000 requests");
    });
  });
}
