// Key-file derivations against their peers: bcrypt_pbkdf at 16 rounds (the
// OpenSSH key writer's setting) against python3-bcrypt's bcrypt.kdf, and the
// read of a PuTTY version 3 file with puttygen's Argon2id parameters (8 MiB,
// 8 passes, 1 lane) against the argon2 command-line tool.
//
// The peers run as separate processes. What is timed for them is measured
// inside the process, so that interpreter and process start-up stay out:
// python times a loop of kPeerCount bcrypt.kdf calls with time.perf_counter,
// and the argon2 tool reports the seconds of its own hash (its -r output has
// no time, so its normal output is read). Each benchmark iteration starts the
// peer once and records the time of one derivation as manual time; ours is
// timed in process the same way (manual time per call).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench_ratio.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"

namespace {

constexpr int kPeerCount = 10;
constexpr const char* kPassword = "correct horse battery staple";
const char kSalt[17] = "0123456789abcdef";

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

template <typename F>
double SecondsOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Ours_BcryptPbkdf16Rounds(benchmark::State& state) {
  velquor::ByteString key, iv;
  for (auto _ : state) {
    state.SetIterationTime(SecondsOf([&] {
      velquor::PrivateKeyEncryption::DeriveBcryptKey(kPassword, "bcrypt", kSalt, 16, 16, key, iv);
    }));
    benchmark::DoNotOptimize(key.Data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_BcryptPbkdf16Rounds(benchmark::State& state) {
  if (!Have("/usr/bin/python3") || RunCommand("/usr/bin/python3 -c 'import bcrypt' 2>&1 && echo ok").empty()) {
    state.SkipWithError("python3-bcrypt missing");
    return;
  }
  const std::string command = std::string("/usr/bin/python3 -c \"import bcrypt, time\n") +
                              "t = time.perf_counter()\n"
                              "for i in range(" + std::to_string(kPeerCount) + "):\n"
                              "    bcrypt.kdf(b'" + kPassword + "', b'" + kSalt + "', 48, 16, ignore_few_rounds=True)\n"
                              "print((time.perf_counter() - t) / " + std::to_string(kPeerCount) + ")\"";
  for (auto _ : state) {
    const std::string out = RunCommand(command);
    if (out.empty()) {
      state.SkipWithError("python3-bcrypt failed");
      return;
    }
    state.SetIterationTime(std::atof(out.c_str()));
  }
  state.SetItemsProcessed(state.iterations());
}

// A PuTTY version 3 file made by puttygen with its default Argon2id memory.
const std::string& PpkV3File() {
  static const std::string text = [] {
    if (!Have("puttygen")) return std::string();
    char dir[] = "/tmp/vqbench.XXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string base = dir;
    FILE* f = std::fopen((base + "/pw").c_str(), "w");
    std::fputs(kPassword, f);
    std::fclose(f);
    RunCommand("puttygen -q -t ed25519 -o " + base + "/k.ppk --new-passphrase " + base +
               "/pw --ppk-param kdf=argon2id,memory=8192,passes=8,parallelism=1 2>/dev/null");
    const std::string contents = RunCommand("cat " + base + "/k.ppk");
    RunCommand("rm -rf " + base);
    return contents;
  }();
  return text;
}

void Ours_PpkV3Argon2id(benchmark::State& state) {
  const std::string& text = PpkV3File();
  if (text.empty()) {
    state.SkipWithError("puttygen missing");
    return;
  }
  for (auto _ : state) {
    velquor::AsymmetricKey key;
    int rc = 0;
    state.SetIterationTime(SecondsOf([&] {
      rc = velquor::CertificateFormats::ReadPuttyKey(key, text.data(), static_cast<int>(text.size()), kPassword,
                                                     nullptr);
    }));
    if (rc != 0) {
      state.SkipWithError("the PPK file did not read");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_PpkV3Argon2id(benchmark::State& state) {
  if (!Have("argon2")) {
    state.SkipWithError("argon2 missing");
    return;
  }
  // 2^13 KiB = 8 MiB, 8 passes, 1 lane, 80 bytes as the PPK reader derives.
  const std::string command = std::string("printf '%s' '") + kPassword + "' | argon2 " + kSalt +
                              " -id -m 13 -t 8 -p 1 -l 80";
  for (auto _ : state) {
    const std::string out = RunCommand(command);
    const std::size_t at = out.find(" seconds");
    if (at == std::string::npos) {
      state.SkipWithError("argon2 printed no time");
      return;
    }
    std::size_t start = out.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    state.SetIterationTime(std::atof(out.c_str() + start));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Ours_BcryptPbkdf16Rounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Peer_BcryptPbkdf16Rounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ours_PpkV3Argon2id)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(Peer_PpkV3Argon2id)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      const bool argon = x.find("Argon2") != std::string::npos;
      velquor::bench::PrintRatio(20, x.substr(0, x.find('/')), ratio,
                                 argon ? "argon2 command-line tool (its own reported hash time)"
                                       : "python3-bcrypt bcrypt.kdf (timed loop inside python)");
    });
  });
}
