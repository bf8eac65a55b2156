// Kerberos against MIT libkrb5 in one run: AES string-to-key at 4096
// iterations (aes256-cts-hmac-sha1-96) and at 32768 iterations
// (aes256-cts-hmac-sha384-192), encryption and decryption of 1 MB with
// aes256-cts-hmac-sha1-96 and aes256-cts-hmac-sha384-192, reading an AS-REP
// (decoding, decrypting the reply part with the long-term key, reading the
// session key) and building a service AP-REQ for a ticket; GSS-API Wrap
// tokens of 1 MB, one-shot and streamed in 16 KB blocks, and MIC tokens of
// 1 MB, against MIT's encryption and checksum of the same bytes (the
// message and the token header) under the token's key usage.
#include <krb5.h>

#include <ctime>
#include <string>

#include "../tests/kerberos/mit_messages.h"
#include "bench_ratio.h"
#include "kerberos/kerberos_client.h"

extern "C" {
// Declared by hand with C linkage, so neither compiler nor linker compares these signatures with
// the library's own. A wrong parameter type would show only at run time.
krb5_error_code decode_krb5_as_rep(const krb5_data*, krb5_kdc_rep**);
krb5_error_code decode_krb5_enc_kdc_rep_part(const krb5_data*, krb5_enc_kdc_rep_part**);
void krb5_free_enc_kdc_rep_part(krb5_context, krb5_enc_kdc_rep_part*);
void krb5_free_kdc_rep(krb5_context, krb5_kdc_rep*);
}

namespace {

using velquor::ByteString;
using velquor::KerberosClient;

// One context, created on first use and kept until the process ends. libkrb5 does not allow two
// threads to use a context at the same time, so a multi-threaded benchmark would need one per
// thread.
krb5_context Context() {
  static krb5_context context = [] {
    krb5_context c = nullptr;
    krb5_init_context(&c);
    return c;
  }();
  return context;
}

const char kPassword[] = "correct horse battery staple";
// Realm followed by the principal's name, the form of Kerberos's default salt.
const char kSalt[] = "EXAMPLE.COMalice";
constexpr int kMegabyte = 1 << 20;

void Ours_StringToKey(benchmark::State& state) {
  // The number given to Arg() at registration: 18 is aes256-cts-hmac-sha1-96 and 20 is
  // aes256-cts-hmac-sha384-192.
  const int etype = static_cast<int>(state.range(0));
  ByteString password(kPassword), salt(kSalt), params, key;
  for (auto _ : state) {
    // params is passed with nothing assigned to it, in line with krb5_c_string_to_key on the
    // peer's side, which takes no parameters argument.
    KerberosClient::StringToKey(etype, password, salt, params, key, nullptr);
    benchmark::DoNotOptimize(key.Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

void Peer_StringToKey(benchmark::State& state) {
  const krb5_enctype etype = static_cast<krb5_enctype>(state.range(0));
  // sizeof counts the terminating NUL, which is not part of the password, hence the - 1; the salt
  // is treated alike. The const_cast is needed because krb5_data holds a plain char pointer,
  // though the call only reads through it.
  krb5_data password{KV5M_DATA, sizeof kPassword - 1, const_cast<char*>(kPassword)};
  krb5_data salt{KV5M_DATA, sizeof kSalt - 1, const_cast<char*>(kSalt)};
  for (auto _ : state) {
    krb5_keyblock key{};
    krb5_c_string_to_key(Context(), etype, &password, &salt, &key);
    benchmark::DoNotOptimize(key.contents);
    // The library allocates the key bytes on each call, so they are freed within the iteration,
    // and that cost is part of the peer's time.
    krb5_free_keyblock_contents(Context(), &key);
  }
  state.SetItemsProcessed(state.iterations());
}

// 32 bytes for types 18 and 20, which use AES-256, and 16 for any other number. Both sides take
// their key from here, so they work with equal key bytes.
std::string Key(int etype) { return std::string(etype == 20 || etype == 18 ? 32 : 16, '\x5C'); }

void Ours_Encrypt1MB(benchmark::State& state) {
  const int etype = static_cast<int>(state.range(0));
  const std::string k = Key(etype);
  ByteString key, plain, cipher;
  key.Assign(k.data(), static_cast<int>(k.size()));
  plain.SetLengthZeroFill(kMegabyte);
  for (auto _ : state) {
    // 24 is the key usage number, from which Kerberos derives the working keys.
    // MitMessage::Encrypt passes the same one, and Ours_Decrypt1MB must use it for both of its
    // calls or the integrity check would fail.
    KerberosClient::Encrypt(etype, plain, key, 24, cipher, nullptr);
    benchmark::DoNotOptimize(cipher.Bytes());
  }
  // Counts the message only, although the cipher text is longer. The peers count the same way, so
  // the ratio compares equal work.
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// A 1 MB message, its key and room for its cipher text on MIT's side.
struct MitMessage {
  // The krb5 structures own nothing: they point into the strings of the same object. A copied
  // MitMessage would still point into the one it was copied from, and a change to the size of
  // plain or keyBytes calls for setting the pointers again.
  explicit MitMessage(krb5_enctype etype) : keyBytes(Key(etype)), plain(kMegabyte, '\0') {
    key = krb5_keyblock{KV5M_KEYBLOCK, etype, static_cast<unsigned int>(keyBytes.size()),
                        reinterpret_cast<krb5_octet*>(keyBytes.data())};
    size_t length = 0;
    // Asks for the size of the cipher text, which adds a 16-byte confounder and a truncated HMAC.
    // For 1048576 bytes that is 1048576 + 16 + 12 = 1048604 with type 18 and 1048576 + 16 + 24 =
    // 1048616 with type 20.
    krb5_c_encrypt_length(Context(), etype, plain.size(), &length);
    cipher.assign(length, '\0');
    in = krb5_data{KV5M_DATA, static_cast<unsigned int>(plain.size()), plain.data()};
    encrypted.enctype = etype;
  }
  int Encrypt() {
    // Set before every call, since krb5_c_encrypt reads the length as the room available and
    // overwrites it with the length used. The null cipher state makes each encryption independent
    // of the one before.
    encrypted.ciphertext.length = static_cast<unsigned int>(cipher.size());
    encrypted.ciphertext.data = cipher.data();
    return krb5_c_encrypt(Context(), &key, 24, nullptr, &in, &encrypted);
  }
  // The strings own the bytes that the structures below refer to.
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
    // Each pass decrypts a fresh copy, so it starts from the same cipher text whatever Decrypt
    // does to its input. The copying is inside the timed loop and counts against our side.
    work.CopyFrom(cipher);
    KerberosClient::Decrypt(etype, work, key, 24, back, nullptr);
    benchmark::DoNotOptimize(back.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

void Peer_Decrypt1MB(benchmark::State& state) {
  MitMessage message(static_cast<krb5_enctype>(state.range(0)));
  // Encrypted once, outside the timing. krb5_c_decrypt takes its input as const, so the same
  // cipher text serves every pass without a copy.
  message.Encrypt();
  std::string back(message.cipher.size(), '\0');
  for (auto _ : state) {
    // Made anew in each pass because krb5_c_decrypt replaces the length with that of the plain
    // text. The buffer has the size of the cipher text, which is more than the plain text needs.
    krb5_data out{KV5M_DATA, static_cast<unsigned int>(back.size()), back.data()};
    krb5_c_decrypt(Context(), &message.key, 24, nullptr, &message.encrypted, &out);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// An AS-REP for alice@EXAMPLE.COM answering nonce 7, its part encrypted
// with aes256-cts-hmac-sha1-96 under a 32-byte long-term key.
const std::string kLongTermKey(32, '\x11');
// Encoded once and read by both sides, so they decode the same bytes. The client name, nonce and
// key set here have to agree with what Ours_ReadAsRep gives its client.
const std::string& AsRep() {
  static const std::string reply = [] {
    velquor::mit::Reply r;
    r.client = "alice@EXAMPLE.COM";
    r.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
    r.nonce = 7;
    r.replyKey = kLongTermKey;
    return velquor::mit::EncodeReply(r);
  }();
  return reply;
}

void Ours_ReadAsRep(benchmark::State& state) {
  KerberosClient client;
  client.Reset();
  client.SetUser("alice@EXAMPLE.COM");
  ByteString reply;
  reply.Assign(AsRep().data(), static_cast<int>(AsRep().size()));
  // The long-term key as a keytab lookup leaves it.
  client.Keytab.Path.Assign("bench");
  client.Keytab.FoundKey.Assign(kLongTermKey.data(), 32);
  for (auto _ : state) {
    // Puts the client back into the state of having just sent its AS request, so that each pass
    // reads the reply as the first one did. The type is that of the reply's encrypted part, and 7
    // is the nonce it answers.
    client.ExchangeState = velquor::kExchangeAsSent;
    client.CurrentEncryptionType = 18;
    client.RequestNonce = 7;
    if (client.ProcessKdcReply(reply) != 0) state.SkipWithError("reply refused");
    benchmark::DoNotOptimize(client.SessionKey.Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

// Does the reading in three library steps: decode the outer reply, decrypt its encrypted part,
// decode the result to reach the session key.
void Peer_ReadAsRep(benchmark::State& state) {
  krb5_context ctx = Context();
  // Copies of the reply and the key, because the krb5 structures want pointers to non-const data.
  std::string bytes = AsRep();
  krb5_data in{KV5M_DATA, static_cast<unsigned int>(bytes.size()), bytes.data()};
  std::string keyBytes = kLongTermKey;
  krb5_keyblock key{KV5M_KEYBLOCK, 18, 32, reinterpret_cast<krb5_octet*>(keyBytes.data())};
  // As long as the whole reply, and so long enough for the encrypted part inside it.
  std::string plain(bytes.size(), '\0');
  for (auto _ : state) {
    krb5_kdc_rep* rep = nullptr;
    if (decode_krb5_as_rep(&in, &rep) != 0) state.SkipWithError("decode");
    krb5_data out{KV5M_DATA, static_cast<unsigned int>(plain.size()), plain.data()};
    // 3 is the key usage Kerberos assigns to the encrypted part of an AS-REP. On return out holds
    // the length of the plain text, and the next decoder takes it as its input.
    if (krb5_c_decrypt(ctx, &key, 3, nullptr, &rep->enc_part, &out) != 0) state.SkipWithError("decrypt");
    krb5_enc_kdc_rep_part* part = nullptr;
    if (decode_krb5_enc_kdc_rep_part(&out, &part) != 0) state.SkipWithError("part");
    benchmark::DoNotOptimize(part->session->contents);
    // Each decoder allocates its own structure, so both are freed in every pass; otherwise memory
    // would grow with the iteration count.
    krb5_free_enc_kdc_rep_part(ctx, part);
    krb5_free_kdc_rep(ctx, rep);
  }
  state.SetItemsProcessed(state.iterations());
}

const std::string kSessionKey(32, '\x22');

void Ours_BuildApReq(benchmark::State& state) {
  KerberosClient client;
  client.Reset();
  client.SetUser("alice@EXAMPLE.COM");
  const std::string ticket = velquor::mit::EncodeTicket("HTTP/www.example.com@EXAMPLE.COM");
  // Ticket, session key and type are planted directly, so no exchange with a KDC is needed and
  // only building the request is timed.
  client.Ticket.Assign(ticket.data(), static_cast<int>(ticket.size()));
  client.SessionKey.Assign(kSessionKey.data(), 32);
  client.CurrentEncryptionType = 18;
  ByteString apReq, token;
  for (auto _ : state) {
    client.BuildApReq(apReq, apReq, false);
    // Adds the GSS-API framing around the request. The peer's krb5_mk_req_extended stops at the
    // bare AP-REQ, so this step is extra work on our side.
    KerberosClient::WrapGssInitialToken(apReq, token);
    benchmark::DoNotOptimize(token.Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

// MIT's AP-REQ for the same ticket and session key: a fresh authentication
// context per request, as a new GSS-API context makes.
void Peer_BuildApReq(benchmark::State& state) {
  krb5_context ctx = Context();
  std::string ticket = velquor::mit::EncodeTicket("HTTP/www.example.com@EXAMPLE.COM");
  std::string keyBytes = kSessionKey;
  krb5_creds creds{};
  creds.magic = KV5M_CREDS;
  creds.client = velquor::mit::Principal("alice@EXAMPLE.COM");
  creds.server = velquor::mit::Principal("HTTP/www.example.com@EXAMPLE.COM");
  // The key and the ticket point into local strings, which must outlive the loop. That is also why
  // only the two principals are freed at the end: krb5_free_cred_contents would try to free the
  // strings' memory too.
  creds.keyblock = krb5_keyblock{KV5M_KEYBLOCK, 18, 32, reinterpret_cast<krb5_octet*>(keyBytes.data())};
  creds.ticket = krb5_data{KV5M_DATA, static_cast<unsigned int>(ticket.size()), ticket.data()};
  creds.times.authtime = static_cast<krb5_timestamp>(time(nullptr));
  // An end time 36000 seconds, or ten hours, ahead keeps the credentials current for the whole
  // run; libkrb5 checks these times when it builds a request.
  creds.times.endtime = creds.times.authtime + 36000;
  for (auto _ : state) {
    // A null pointer makes krb5_mk_req_extended create the authentication context, which is then
    // freed in the same pass.
    krb5_auth_context auth = nullptr;
    krb5_data out{};
    const krb5_error_code rc = krb5_mk_req_extended(ctx, &auth, AP_OPTS_MUTUAL_REQUIRED, nullptr, &creds, &out);
    if (rc != 0) {
      state.SkipWithError(krb5_get_error_message(ctx, rc));
      // SkipWithError does not leave a range-based loop by itself, so the break does.
      break;
    }
    benchmark::DoNotOptimize(out.data);
    krb5_free_data_contents(ctx, &out);
    krb5_auth_con_free(ctx, auth);
  }
  krb5_free_principal(ctx, creds.client);
  krb5_free_principal(ctx, creds.server);
  state.SetItemsProcessed(state.iterations());
}

// A client holding an acceptor subkey of the type, as after an AP-REP.
void Subkeyed(KerberosClient& client, int etype) {
  // Plants key and type straight into the client, so the token benchmarks need neither a ticket
  // nor an AP exchange. The key comes from Key(), as on MIT's side.
  const std::string k = Key(etype);
  client.CurrentEncryptionType = etype;
  client.ApRepSubkey.Assign(k.data(), static_cast<int>(k.size()));
}

void Ours_WrapToken1MB(benchmark::State& state) {
  KerberosClient client;
  Subkeyed(client, static_cast<int>(state.range(0)));
  const std::string plain(kMegabyte, '\0');
  ByteString token;
  for (auto _ : state) {
    token.Clear();
    client.Wrap(plain.data(), kMegabyte, token);
    benchmark::DoNotOptimize(token.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

void Ours_WrapTokenStreamed1MB(benchmark::State& state) {
  KerberosClient client;
  Subkeyed(client, static_cast<int>(state.range(0)));
  const std::string plain(kMegabyte, '\0');
  constexpr int kBlock = 16384;
  ByteString token;
  for (auto _ : state) {
    token.Clear();
    // 1048576 / 16384 gives 64 blocks. The last begins at 1032192, where at + kBlock equals
    // kMegabyte and the final flag becomes true. kBlock must divide kMegabyte evenly: otherwise
    // the flag would never be set and the last block would read beyond plain.
    for (int at = 0; at < kMegabyte; at += kBlock) client.WrapBlock(plain.data() + at, kBlock, at + kBlock == kMegabyte, token);
    benchmark::DoNotOptimize(token.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// MIT's encryption of the message and a 16-byte header, as a Wrap token holds it.
void Peer_WrapToken1MB(benchmark::State& state) {
  MitMessage message(static_cast<krb5_enctype>(state.range(0)));
  // Growing plain may move its buffer, so in.data is set again below, and the cipher text is sized
  // anew for 1048592 bytes: 1048620 with type 18, 1048632 with type 20. Encrypt() takes its room
  // from cipher.size(), so this has to happen before the loop.
  message.plain.append(16, '\0');
  message.in.length += 16;
  size_t length = 0;
  krb5_c_encrypt_length(Context(), message.encrypted.enctype, message.plain.size(), &length);
  message.cipher.assign(length, '\0');
  message.in.data = message.plain.data();
  for (auto _ : state) {
    message.Encrypt();
    benchmark::DoNotOptimize(message.cipher.data());
  }
  // The 16 header bytes are left out, so both sides count the same message bytes.
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}
// The same one-shot encryption under a second name, which gives the streamed benchmark a peer to
// be paired with.
void Peer_WrapTokenStreamed1MB(benchmark::State& state) { Peer_WrapToken1MB(state); }

void Ours_MicToken1MB(benchmark::State& state) {
  KerberosClient client;
  Subkeyed(client, static_cast<int>(state.range(0)));
  const std::string plain(kMegabyte, '\0');
  ByteString token;
  for (auto _ : state) {
    client.GetMic(plain.data(), kMegabyte, token);
    benchmark::DoNotOptimize(token.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

void Peer_MicToken1MB(benchmark::State& state) {
  const krb5_enctype etype = static_cast<krb5_enctype>(state.range(0));
  // The 16 extra bytes stand for the token header, which the checksum covers along with the
  // message.
  std::string keyBytes = Key(etype), plain(kMegabyte + 16, '\0');
  krb5_keyblock key{KV5M_KEYBLOCK, etype, static_cast<unsigned int>(keyBytes.size()),
                    reinterpret_cast<krb5_octet*>(keyBytes.data())};
  krb5_data in{KV5M_DATA, static_cast<unsigned int>(plain.size()), plain.data()};
  for (auto _ : state) {
    krb5_checksum sum{};
    // A checksum type of 0 selects the mandatory one for the key's encryption type, so the same
    // call serves 18 and 20. The library allocates the result, which is freed in each pass.
    krb5_c_make_checksum(Context(), 0, &key, 25, &in, &sum);
    benchmark::DoNotOptimize(sum.contents);
    krb5_free_checksum_contents(Context(), &sum);
  }
  state.SetBytesProcessed(state.iterations() * kMegabyte);
}

// Our benchmarks and their peers share the name after the prefix and the same arguments; keep both
// in step when adding one.
BENCHMARK(Ours_WrapToken1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_WrapToken1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_WrapTokenStreamed1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_WrapTokenStreamed1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_MicToken1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_MicToken1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK(Ours_ReadAsRep)->MinTime(1.0);
BENCHMARK(Peer_ReadAsRep)->MinTime(1.0);
BENCHMARK(Ours_BuildApReq)->MinTime(1.0);
BENCHMARK(Peer_BuildApReq)->MinTime(1.0);

// 18: 4096 iterations of HMAC-SHA1; 20: 32768 iterations of HMAC-SHA384.
BENCHMARK(Ours_StringToKey)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_StringToKey)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_Encrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Encrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ours_Decrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Decrypt1MB)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // The callback prints one line per pair of benchmarks, and the value returned by
  // RunAndPrintRatios becomes the exit code.
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(28, x, ratio, "MIT libkrb5");
    });
  });
}
