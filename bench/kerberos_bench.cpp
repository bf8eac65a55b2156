// Kerberos cryptography against MIT libkrb5 in one run: AES string-to-key at
// 4096 iterations (aes256-cts-hmac-sha1-96) and at 32768 iterations
// (aes256-cts-hmac-sha384-192), and encryption and decryption of 1 MB with
// aes256-cts-hmac-sha1-96 and aes256-cts-hmac-sha384-192.
#include <krb5.h>

#include <string>

#include "bench_ratio.h"
#include "kerberos/kerberos_client.h"

namespace {

using velquor::ByteString;
using velquor::KerberosClient;

// Created on first use and shared by all calls into libkrb5 here. A context must not be used by
// two threads at once, so these benchmarks have to stay single-threaded.
krb5_context Context() {
  static krb5_context context = [] {
    krb5_context c = nullptr;
    krb5_init_context(&c);
    return c;
  }();
  return context;
}

const char kPassword[] = "correct horse battery staple";
const char kSalt[] = "EXAMPLE.COMalice";
constexpr int kMegabyte = 1 << 20;

void Ours_StringToKey(benchmark::State& state) {
  // The type number comes from Arg(): 18 for the SHA-1 variant, 20 for the SHA-384 one.
  const int etype = static_cast<int>(state.range(0));
  ByteString password(kPassword), salt(kSalt), params, key;
  for (auto _ : state) {
    KerberosClient::StringToKey(etype, password, salt, params, key, nullptr);
    benchmark::DoNotOptimize(key.Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_StringToKey(benchmark::State& state) {
  const krb5_enctype etype = static_cast<krb5_enctype>(state.range(0));
  // The - 1 leaves out the terminating NUL, which would otherwise become part of the password and
  // yield another key.
  krb5_data password{KV5M_DATA, sizeof kPassword - 1, const_cast<char*>(kPassword)};
  krb5_data salt{KV5M_DATA, sizeof kSalt - 1, const_cast<char*>(kSalt)};
  for (auto _ : state) {
    krb5_keyblock key{};
    krb5_c_string_to_key(Context(), etype, &password, &salt, &key);
    benchmark::DoNotOptimize(key.contents);
    // krb5_c_string_to_key allocates the key bytes, so each pass has to release them.
    krb5_free_keyblock_contents(Context(), &key);
  }
  state.SetItemsProcessed(state.iterations());
}

// Types 18 and 20 get the 32 bytes of an AES-256 key, other types 16. The fill byte is fixed, so
// both libraries encrypt under equal keys.
std::string Key(int etype) { return std::string(etype == 20 || etype == 18 ? 32 : 16, '\x5C'); }

void Ours_Encrypt1MB(benchmark::State& state) {
  const int etype = static_cast<int>(state.range(0));
  const std::string k = Key(etype);
  ByteString key, plain, cipher;
  key.Assign(k.data(), static_cast<int>(k.size()));
  plain.SetLengthZeroFill(kMegabyte);
  for (auto _ : state) {
    // The key usage 24 must match the one in MitMessage::Encrypt for a like comparison, and the
    // one given to Decrypt below for the cipher text to verify.
    KerberosClient::Encrypt(etype, plain, key, 24, cipher, nullptr);
    benchmark::DoNotOptimize(cipher.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// A 1 MB message, its key and room for its cipher text on MIT's side.
struct MitMessage {
  // Fills the strings first and then points the krb5 structures at them. Because of these pointers
  // the object must stay where its strings are: a copy would refer to the original's buffers.
  explicit MitMessage(krb5_enctype etype) : keyBytes(Key(etype)), plain(kMegabyte, '\0') {
    key = krb5_keyblock{KV5M_KEYBLOCK, etype, static_cast<unsigned int>(keyBytes.size()),
                        reinterpret_cast<krb5_octet*>(keyBytes.data())};
    size_t length = 0;
    // The cipher text is longer than the message by a 16-byte confounder and the HMAC, 12 bytes
    // for type 18 and 24 for type 20, so 1048576 bytes become 1048604 or 1048616.
    krb5_c_encrypt_length(Context(), etype, plain.size(), &length);
    cipher.assign(length, '\0');
    in = krb5_data{KV5M_DATA, static_cast<unsigned int>(plain.size()), plain.data()};
    encrypted.enctype = etype;
  }
  int Encrypt() {
    // krb5_c_encrypt takes this length as the available room and writes back the length used, so
    // it is restored before each call.
    encrypted.ciphertext.length = static_cast<unsigned int>(cipher.size());
    encrypted.ciphertext.data = cipher.data();
    return krb5_c_encrypt(Context(), &key, 24, nullptr, &in, &encrypted);
  }
  std::string keyBytes, plain, cipher;
  krb5_keyblock key{};
  krb5_data in{};
  krb5_enc_data encrypted{};
};

void Peer_Encrypt1MB(benchmark::State& state) {
  MitMessage message(static_cast<krb5_enctype>(state.range(0)));
  for (auto _ : state) {
    message.Encrypt();
    benchmark::DoNotOptimize(message.cipher.data());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

void Ours_Decrypt1MB(benchmark::State& state) {
  const int etype = static_cast<int>(state.range(0));
  const std::string k = Key(etype);
  ByteString key, plain, cipher, work, back;
  key.Assign(k.data(), static_cast<int>(k.size()));
  plain.SetLengthZeroFill(kMegabyte);
  KerberosClient::Encrypt(etype, plain, key, 24, cipher, nullptr);
  for (auto _ : state) {
    // A new copy for every pass, so that each one decrypts unchanged cipher text; the copy is
    // timed along with the decryption.
    work.CopyFrom(cipher);
    KerberosClient::Decrypt(etype, work, key, 24, back, nullptr);
    benchmark::DoNotOptimize(back.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

void Peer_Decrypt1MB(benchmark::State& state) {
  MitMessage message(static_cast<krb5_enctype>(state.range(0)));
  // One encryption before the loop supplies the input, and the decryption only reads it.
  message.Encrypt();
  std::string back(message.cipher.size(), '\0');
  for (auto _ : state) {
    // Rebuilt in each pass, because the call shrinks the length to that of the plain text and the
    // next pass needs the full room again.
    krb5_data out{KV5M_DATA, static_cast<unsigned int>(back.size()), back.data()};
    krb5_c_decrypt(Context(), &message.key, 24, nullptr, &message.encrypted, &out);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// 18: 4096 iterations of HMAC-SHA1; 20: 32768 iterations of HMAC-SHA384.
BENCHMARK(Ours_StringToKey)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Same arguments and same name after the prefix as the line for our side, so each type has its
// counterpart.
BENCHMARK(Peer_StringToKey)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_Encrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Encrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_Decrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Decrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // Runs the benchmarks first and then calls back with the collected results, one printed line for
  // each pair.
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, double ratio) {
      velquor::bench::PrintRatio(28, x, ratio, "MIT libkrb5");
    });
  });
}
