// The key-derivation entries of the crypto provider: PBKDF2 by HMAC id
// against `openssl kdf`, Argon2 against the argon2 tool and libargon2 (with
// secret and associated data), the Argon2 type names, and HKDF-Expand on the
// RFC 5869 cases and against libcrypto's expand-only HKDF up to its length
// limit.
#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <fstream>
#include <map>
#include <string>

#include "crypto/kdf/kdf_vectors.h"
#include "crypto/provider/crypto_provider.h"

namespace velquor {
namespace {

using kdf_test::Bytes;
using hash_test::ToHex;

int Len(const Bytes& b) { return static_cast<int>(b.size()); }

// The digest names of the vectors and of libcrypto, with the provider HMAC
// id their "HMAC-" names select.
const std::map<std::string, int> kHmacIds = {{"SHA1", 45},   {"MD5", 46},    {"SHA256", 47},   {"SHA224", 48},
                                             {"SHA512", 49}, {"SHA384", 50}, {"RIPEMD160", 51}};

// Looks the id up by its prefixed name, "SHA256" becoming "HMAC-SHA256" and then 47, and checks it
// against the table. EXPECT is used because gtest's ASSERT macros cannot return from a function
// with a result. A digest name absent from the table makes at() throw.
int HmacId(const std::string& digestName) {
  const int id = CryptoProvider::HmacIdFromName(("HMAC-" + digestName).c_str());
  EXPECT_EQ(id, kHmacIds.at(digestName)) << digestName;
  return id;
}

TEST(ProviderDerivations, Pbkdf2ByHmacIdMatchesOpenssl) {
  const auto vectors = kdf_test::Load("pbkdf2");
  ASSERT_FALSE(vectors.empty());
  for (const auto& v : vectors) {
    const Bytes password = v.Hex(2), salt = v.Hex(3), expected = v.Hex(4);
    // One guard byte follows the requested length. It must still be 0xEE after the call and is
    // removed before the comparison.
    Bytes out(expected.size() + 1, 0xEE);
    ASSERT_EQ(CryptoProvider::DerivePbkdf2(HmacId(v.fields[0]), password.data(), Len(password), salt.data(),
                                           Len(salt), v.Int(1), Len(expected), out.data()),
              0)
        << v.fields[0];
    EXPECT_EQ(out.back(), 0xEE) << "wrote past keyLength";
    out.pop_back();
    EXPECT_EQ(ToHex(out), ToHex(expected)) << v.fields[0] << " " << v.Int(1);
  }
  // The deriver's own refusals come through unchanged, and nothing is written.
  const uint8_t pw[] = {'p'};
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(CryptoProvider::DerivePbkdf2(47, pw, 1, pw, 1, 0, 4, out), 435);
  EXPECT_EQ(CryptoProvider::DerivePbkdf2(47, pw, 1, pw, 1, 1, 0, out), 435);
  // The length asked for is 536870912 bytes against a 4-byte buffer, so the refusal has to come
  // before any output is written.
  EXPECT_EQ(CryptoProvider::DerivePbkdf2(47, pw, 1, pw, 1, 1, 1 << 29, out), 200);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(ProviderDerivations, Argon2MatchesTheArgon2ToolAndLibargon2) {
  for (const auto& v : kdf_test::Load("argon2")) {
    // Vector fields 0 to 3 are the type, passes, memory and lanes, in the order the entry takes
    // them; 4 to 6 are password, salt and expected tag.
    const Bytes password = v.Hex(4), salt = v.Hex(5), tag = v.Hex(6);
    ByteString out;
    ASSERT_EQ(CryptoProvider::DeriveArgon2(v.Int(0), password.data(), Len(password), salt.data(), Len(salt), v.Int(1),
                                           v.Int(2), v.Int(3), Len(tag), out, nullptr, 0, nullptr, 0),
              0);
    EXPECT_EQ(ToHex(out), ToHex(tag)) << "type " << v.Int(0) << " m " << v.Int(2);
  }
  // Secret and associated data reach the deriver; negative lengths count as none.
  Bytes password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
  // The second round still passes real pointers for both extras but lengths of -1 and -3, so only
  // the lengths can make them absent.
  for (const bool extras : {true, false}) {
    Bytes expected(32);
    // Zero-initialising leaves the secret, the associated data, the flags and the allocator
    // callbacks unset, which libargon2 reads as none or default.
    argon2_context ctx{};
    ctx.out = expected.data();
    ctx.outlen = 32;
    ctx.pwd = password.data();
    ctx.pwdlen = 32;
    ctx.salt = salt.data();
    ctx.saltlen = 16;
    if (extras) {
      ctx.secret = secret.data();
      ctx.secretlen = 8;
      ctx.ad = ad.data();
      ctx.adlen = 12;
    }
    ctx.t_cost = 3;
    // 32 KiB is the least Argon2 permits for 4 lanes, 8 per lane. The lane count changes the tag,
    // while the thread count affects only how the work is run.
    ctx.m_cost = 32;
    ctx.lanes = ctx.threads = 4;
    ctx.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&ctx, Argon2_id), ARGON2_OK);
    ByteString out;
    ASSERT_EQ(CryptoProvider::DeriveArgon2(2, password.data(), 32, salt.data(), 16, 3, 32, 4, 32, out, secret.data(),
                                           extras ? 8 : -1, ad.data(), extras ? 12 : -3),
              0);
    EXPECT_EQ(ToHex(out), ToHex(expected)) << extras;
  }
  ByteString out;
  EXPECT_EQ(CryptoProvider::DeriveArgon2(3, password.data(), 32, salt.data(), 16, 3, 32, 4, 32, out, nullptr, 0,
                                         nullptr, 0),
            435);
}

TEST(ProviderDerivations, Argon2TypeNames) {
  // Case is ignored, but the whole name has to match: a missing variant, a trailing space or
  // another letter gives -1, and so do an empty and a null name.
  const struct {
    const char* name;
    int type;
  } cases[] = {{"Argon2d", 0}, {"argon2i", 1}, {"ARGON2ID", 2}, {"aRgOn2Id", 2}, {"Argon2", -1},
               {"Argon2id ", -1}, {"Argon2x", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CryptoProvider::Argon2TypeFromName(c.name), c.type) << (c.name ? c.name : "null");
  }
}

ByteString BS(const Bytes& b) {
  ByteString s;
  s.Assign(b.data(), Len(b));
  return s;
}

// The records of an RFC 5869 vectors file: Hash, PRK, info, L and OKM.
std::vector<std::map<std::string, std::string>> ReadHkdfCases(const std::string& file) {
  std::vector<std::map<std::string, std::string>> out;
  std::ifstream in(hash_test::DataPath(file));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = hash_test::Trim(line.substr(0, eq)), value = hash_test::Trim(line.substr(eq + 1));
    // COUNT opens a new record and the lines after it fill that record, so any pair before the
    // first COUNT is dropped. For example, "L = 42" is stored as key "L" with value "42".
    if (key == "COUNT") out.emplace_back();
    if (!out.empty()) out.back()[key] = value;
  }
  return out;
}

TEST(ProviderDerivations, HkdfExpandRfc5869) {
  int cases = 0;
  for (const char* file : {"kdf/rfc-5869-HKDF-SHA256.txt", "kdf/rfc-5869-HKDF-SHA1.txt"}) {
    // The loop variable is not const because operator[] on a map inserts an empty value for an
    // absent key.
    for (auto& c : ReadHkdfCases(file)) {
      ++cases;
      const int id = c["Hash"] == "SHA-256" ? 47 : 45;
      ByteString out;
      // Old contents show that the result replaces the output instead of being appended to it.
      out.Assign("previous contents");
      ASSERT_EQ(CryptoProvider::HkdfExpand(id, BS(hash_test::FromHex(c["PRK"])), BS(hash_test::FromHex(c["info"])),
                                           std::stoi(c["L"]), out),
                0);
      EXPECT_EQ(ToHex(out), c["OKM"]) << file << " " << c["COUNT"];
    }
  }
  // RFC 5869 has three SHA-256 and four SHA-1 cases. A file that could not be opened yields no
  // records, and without this count the test would pass having checked nothing.
  EXPECT_EQ(cases, 7);
}

// libcrypto's HKDF in expand-only mode.
Bytes PeerExpand(const std::string& digest, const Bytes& prk, const Bytes& info, size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
  // OSSL_PARAM keeps addresses, not copies, and wants non-const pointers, so these locals must
  // live until EVP_KDF_derive returns.
  std::string md = digest;
  Bytes key = prk, in = info;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, md.data(), 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, in.data(), in.size()),
      OSSL_PARAM_construct_end()};
  Bytes out(length);
  const bool ok = EVP_KDF_derive(ctx, out.data(), out.size(), params) == 1;
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  return ok ? out : Bytes();
}

// Every HMAC id up to the last length the one-byte counter reaches (255
// digest lengths); one byte more is refused with an empty result instead
// of a wrapped counter's repeated blocks.
TEST(ProviderDerivations, HkdfExpandUpToTheCounterLimit) {
  const Bytes prk(32, 0x0B), info = {0xF0, 0xF1, 0xF2};
  for (const auto& entry : kHmacIds) {
    const std::string& name = entry.first;
    const int id = HmacId(name);
    const int hLen = CryptoProvider::DigestLengthOf(id);
    // Expansion produces blocks in sequence and cuts the last, so each shorter output is a prefix
    // of the longest. One peer call of 255 * 32 = 8160 bytes therefore serves all SHA-256 lengths.
    const Bytes expected = PeerExpand(name, prk, info, static_cast<size_t>(255 * hLen));
    ASSERT_FALSE(expected.empty()) << name;
    // For SHA-256 these are 1, 32, 33 and 8160: a cut first block, exactly one block, the step
    // into a second, and the last counter value.
    for (const int length : {1, hLen, hLen + 1, 255 * hLen}) {
      ByteString out;
      ASSERT_EQ(CryptoProvider::HkdfExpand(id, BS(prk), BS(info), length, out), 0) << name << " " << length;
      EXPECT_EQ(ToHex(out), ToHex(Bytes(expected.begin(), expected.begin() + length))) << name << " " << length;
    }
    ByteString out;
    out.Assign("previous contents");
    EXPECT_EQ(CryptoProvider::HkdfExpand(id, BS(prk), BS(info), 255 * hLen + 1, out), 435) << name;
    EXPECT_TRUE(out.IsEmpty()) << name;
  }
  // Unlike a length past the limit, zero and negative lengths succeed, but they too must empty the
  // output.
  for (const int length : {0, -5}) {
    ByteString out;
    out.Assign("previous contents");
    EXPECT_EQ(CryptoProvider::HkdfExpand(47, BS(prk), BS(info), length, out), 0);
    EXPECT_TRUE(out.IsEmpty()) << length;
  }
}

}  // namespace
}  // namespace velquor
