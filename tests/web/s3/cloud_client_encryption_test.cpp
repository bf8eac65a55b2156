// The client-side transform of the storage engines against independent
// implementations: what we encrypt, `openssl enc -K -iv` (legacy provider
// for the old ciphers) or pycryptodome decrypts, and what they encrypt we
// decrypt; objects of the old form and the password envelope against
// hashlib, hmac and pycryptodome; the compression stage
// against zlib; the error codes and texts; a caller stream left open or
// closed; and encrypted objects through the S3 fake, in one PUT, in parts
// and downloaded to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/io/memory_stream.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Bytes(size_t n, int seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed + i * 37);
  return out;
}

// A scratch folder with the engine under test and helpers to run the peers.
class Transform : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vqcse.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "the openssl command is missing";
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

  // Encrypts `plain` (from memory) into the file `name`; the engine's code.
  int Encrypt(s3_test::TestEngine& e, const std::string& plain, const std::string& name) {
    return e.TransformBody(File(name).c_str(), true, nullptr, plain.data(), static_cast<int32_t>(plain.size()),
                           nullptr);
  }
  // Decrypts the file `name` into memory.
  int Decrypt(s3_test::TestEngine& e, const std::string& name, std::string& plain) {
    ByteString out;
    const int rc = e.TransformBody(File(name).c_str(), false, &out, nullptr, 0, nullptr);
    plain.assign(out.Data(), static_cast<size_t>(out.Length()));
    return rc;
  }

  std::string dir_;
};

// Every algorithm with an explicit key and IV, both ways, against the openssl
// command; those that Debian's OpenSSL lacks (idea, xxtea, twofish, salsa20)
// round trip through our own code.
TEST_F(Transform, AlgorithmsMatchOpenssl) {
  struct {
    int algorithm;
    const char* openssl;  // the openssl cipher option, or null: no peer
    int keyBytes;
    int ivBytes;
    bool chachaIv;  // openssl's ChaCha20 IV is the 32-bit counter (0) and the nonce
  } cases[] = {
      {0, "-aes-256-cbc", 32, 16, false},
      {1, "-bf-cbc", 16, 8, false},
      {2, "-cast5-cbc", 16, 8, false},
      {3, "-des-cbc", 8, 8, false},
      {4, nullptr, 16, 8, false},
      {5, "-rc2-cbc", 16, 8, false},
      {6, "-rc4", 16, 8, false},
      {7, nullptr, 16, 8, false},
      {8, "-des-ede3-cbc", 24, 8, false},
      {9, nullptr, 32, 16, false},
      {10, "-aes-256-cbc", 32, 16, false},
      {11, "-chacha20", 32, 12, true},
      {12, nullptr, 32, 24, false},
  };
  // Across a read boundary, and the 5 bytes past it.
  const std::string plain = Pattern(262144 + 5);
  Write(File("plain"), plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algorithm);
    s3_test::TestEngine e;
    const std::string key = Bytes(static_cast<size_t>(c.keyBytes), c.algorithm);
    const std::string iv = Bytes(static_cast<size_t>(c.ivBytes), 100 + c.algorithm);
    e.EncryptionAlgorithm = c.algorithm;
    // Upper case and separators are accepted in the hexadecimal settings.
    std::string keyText = Hex(key);
    for (char& ch : keyText) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(e.Set("EncryptionKey=" + keyText.substr(0, 4) + " " + keyText.substr(4)), 0);
    ASSERT_EQ(e.Set("EncryptionIV=" + Hex(iv)), 0);
    ASSERT_EQ(Encrypt(e, plain, "ours"), 0) << e.Error();
    const std::string ours = Read(File("ours"));
    const bool stream = c.algorithm == 6 || c.algorithm == 11 || c.algorithm == 12;
    if (c.algorithm == 0) {
      EXPECT_EQ(ours.size(), 262160u);
    }
    if (stream) {
      EXPECT_EQ(ours.size(), plain.size());
    }
    EXPECT_NE(ours.substr(0, 64), plain.substr(0, 64));
    std::string back;
    ASSERT_EQ(Decrypt(e, "ours", back), 0) << e.Error();
    EXPECT_TRUE(back == plain);
    if (c.openssl == nullptr) continue;
    const std::string ivText = c.chachaIv ? "00000000" + Hex(iv) : Hex(iv);
    const std::string enc = std::string("openssl enc -provider legacy -provider default ") + c.openssl + " -K " +
                            Hex(key) + (c.algorithm == 6 ? "" : " -iv " + ivText);
    ASSERT_TRUE(Run(enc + " -d -in " + File("ours") + " -out " + File("theirs.plain")));
    ASSERT_TRUE(Run(enc + " -in " + File("plain") + " -out " + File("theirs")));
    EXPECT_TRUE(Read(File("theirs.plain")) == plain);
    EXPECT_TRUE(Read(File("theirs")) == ours);
    ASSERT_EQ(Decrypt(e, "theirs", back), 0) << e.Error();
    EXPECT_TRUE(back == plain);
  }
}

// Objects written before the envelope (the bare ciphertext, key and IV from
// the password alone) still decrypt: fixtures made by that code, under the
// password "pw". The oracle derives their key and IV with hashlib (method 0
// chains MD5 ten times per block, method 1 is PBKDF2-HMAC-SHA256 salted
// with the password's hash) and decrypts them too, so the fixtures are of
// that form.
TEST_F(Transform, ObjectsOfTheOldFormStillDecrypt) {
  struct {
    const char* file;
    int algorithm;
    int kdf;
    int compression;
    const char* peer;  // "openssl", the oracle's cipher name, or "" (ours alone)
    int keyBytes;
    int ivBytes;
  } cases[] = {
      {"aes256-md5chain.bin", 0, 0, 0, "openssl", 32, 16}, {"aes256-pbkdf2.bin", 0, 1, 0, "openssl", 32, 16},
      {"rc4-md5chain.bin", 6, 0, 0, "rc4", 256, 8},        {"chacha20-md5chain.bin", 11, 0, 0, "", 0, 0},
      {"blowfish-md5chain-zlib.bin", 1, 0, 3, "", 0, 0},
  };
  const std::string fixtures = std::string(VELQUOR_CSE_FIXTURES) + "/";
  const std::string plain = Read(fixtures + "plain.txt");
  ASSERT_FALSE(plain.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    s3_test::TestEngine e;
    e.EncryptionAlgorithm = c.algorithm;
    e.EncryptionPasswordKDF = c.kdf;
    e.CompressionMethod = c.compression;
    e.SetEncryptionPassword("pw");
    Write(File("old"), Read(fixtures + c.file));
    std::string back;
    ASSERT_EQ(Decrypt(e, "old", back), 0) << e.Error();
    EXPECT_EQ(back, plain);
    if (*c.peer == 0) continue;
    ASSERT_TRUE(Run(std::string("/usr/bin/python3 ") + VELQUOR_CSE_ORACLE + " kdf " + std::to_string(c.kdf) +
                    " pw " + std::to_string(c.keyBytes) + " " + std::to_string(c.ivBytes) + " > " + File("kdf")));
    std::istringstream derived(Read(File("kdf")));
    std::string key, iv;
    derived >> key >> iv;
    if (std::string(c.peer) == "openssl") {
      ASSERT_TRUE(Run("openssl enc -d -aes-256-cbc -K " + key + " -iv " + iv + " -in " + File("old") + " -out " +
                      File("back")));
    } else {
      ASSERT_TRUE(Run(std::string("/usr/bin/python3 ") + VELQUOR_CSE_ORACLE + " dec " + c.peer + " " + key + " " +
                      iv + " " + File("old") + " " + File("back")))
          << "python3-pycryptodome";
    }
    EXPECT_EQ(Read(File("back")), plain);
  }
}

// A password upload is sealed per object: its own random salt and IV, a key
// from PBKDF2 over that salt with the count stored beside it, and an
// HMAC-SHA-256 tag. The oracle (hashlib, hmac, pycryptodome) opens what we
// seal and seals what we open; a wrong password and any changed byte fail
// with 2010 before anything is decrypted.
TEST_F(Transform, PasswordObjectsSealedPerObject) {
  const std::string plain = Pattern(70000);
  for (int algorithm : {0, 1, 6, 11}) {
    SCOPED_TRACE(algorithm);
    const bool oracle = algorithm != 11;  // the oracle's ciphers
    s3_test::TestEngine e;
    e.EncryptionAlgorithm = algorithm;
    e.EncryptionPasswordKDF = 1;  // read for old objects only
    e.SetEncryptionPassword("correct horse");
    ASSERT_EQ(Encrypt(e, plain, "one"), 0) << e.Error();
    ASSERT_EQ(Encrypt(e, plain, "two"), 0) << e.Error();
    const std::string one = Read(File("one")), two = Read(File("two"));
    ASSERT_GT(one.size(), 50u);
    EXPECT_EQ(one.substr(0, 8), std::string("VQCSE\0\x01", 7) + static_cast<char>(algorithm));
    EXPECT_EQ(Hex(one.substr(8, 4)), "000186a0");  // 100000 rounds
    EXPECT_EQ(one.size(), two.size());
    // Equal plaintexts under one password share neither salt, IV nor
    // keystream: XOR of the ciphertexts and one plaintext is not the other.
    EXPECT_NE(one.substr(13, 16), two.substr(13, 16));
    const size_t header = 13 + 16 + 1 + static_cast<unsigned char>(one[29]);
    std::string xored(plain.size(), '\0');
    for (size_t i = 0; i < plain.size() && header + i < one.size() - 32; ++i) {
      xored[i] = static_cast<char>(one[header + i] ^ two[header + i] ^ plain[i]);
    }
    EXPECT_NE(xored.substr(0, 64), plain.substr(0, 64));
    std::string back;
    ASSERT_EQ(Decrypt(e, "one", back), 0) << e.Error();
    EXPECT_TRUE(back == plain);
    if (oracle) {
      ASSERT_TRUE(Run(std::string("/usr/bin/python3 ") + VELQUOR_CSE_ORACLE + " open 'correct horse' " + File("one") +
                      " " + File("opened")))
          << "python3-pycryptodome";
      EXPECT_TRUE(Read(File("opened")) == plain);
      Write(File("plain"), plain);
      ASSERT_TRUE(Run(std::string("/usr/bin/python3 ") + VELQUOR_CSE_ORACLE + " seal 'correct horse' " +
                      std::to_string(algorithm) + " " + File("plain") + " " + File("theirs")));
      back.clear();
      ASSERT_EQ(Decrypt(e, "theirs", back), 0) << e.Error();
      EXPECT_TRUE(back == plain);
    }
    // A wrong password, a changed byte anywhere, a cut object or a hostile
    // count: 2010, and nothing reaches the target (the check is the same
    // for every cipher).
    if (algorithm != 0) continue;
    struct Damage {
      const char* name;
      size_t at;  // the byte flipped (npos: none)
      size_t cut;  // bytes cut off the end
      const char* password;
    } damages[] = {{"wrong password", std::string::npos, 0, "wrong horse"},
                   {"salt", 14, 0, nullptr},
                   {"ciphertext", header + 100, 0, nullptr},
                   {"tag", one.size() - 1, 0, nullptr},
                   {"cut", std::string::npos, 1, nullptr},
                   {"count", 8, 0, nullptr}};
    for (const Damage& d : damages) {
      SCOPED_TRACE(d.name);
      std::string body = one.substr(0, one.size() - d.cut);
      if (d.at != std::string::npos) body[d.at] = static_cast<char>(body[d.at] ^ 0x40);
      Write(File("damaged"), body);
      s3_test::TestEngine reader;
      reader.SetEncryptionPassword(d.password != nullptr ? d.password : "correct horse");
      back = "untouched";
      EXPECT_EQ(Decrypt(reader, "damaged", back), 2010);
      EXPECT_EQ(reader.Error(),
                "The object failed its integrity check: the password is wrong or the object was changed.");
      EXPECT_EQ(back, "");
    }
  }
}

// A resumed upload takes the envelope of the first attempt (from the
// resumable state) and seals the source into the same bytes, with the
// envelope's cipher whatever EncryptionAlgorithm the resuming object has.
TEST_F(Transform, KeptEnvelopeSealsTheSameBytes) {
  const std::string plain = Pattern(5000);
  s3_test::TestEngine first;
  first.EncryptionAlgorithm = 0;
  first.SetEncryptionPassword("correct horse");
  first.KeepEnvelope(true);
  ASSERT_EQ(Encrypt(first, plain, "first"), 0) << first.Error();
  ByteString hex;
  ASSERT_EQ(first.KeptEnvelopeHex(hex), 0);
  for (int algorithm : {0, 6}) {
    SCOPED_TRACE(algorithm);
    s3_test::TestEngine resumed;
    resumed.EncryptionAlgorithm = algorithm;
    resumed.SetEncryptionPassword("correct horse");
    ASSERT_EQ(resumed.SetKeptEnvelopeHex(hex.CStr()), 0);
    resumed.KeepEnvelope(true);
    ASSERT_EQ(Encrypt(resumed, plain, "resumed"), 0) << resumed.Error();
    EXPECT_TRUE(Read(File("resumed")) == Read(File("first")));
    std::string back;
    ASSERT_EQ(Decrypt(resumed, "resumed", back), 0) << resumed.Error();
    EXPECT_TRUE(back == plain);
  }
}

// Compression alone: methods 1 and 2 write the same raw deflate stream, 3
// the zlib format; zlib inflates each. With a password the compressed bytes
// are encrypted, and both stages undo.
TEST_F(Transform, CompressionStageMatchesZlib) {
  const std::string plain = Pattern(300000) + std::string(200000, 'x');
  std::string raw;
  for (int method : {1, 2, 3}) {
    SCOPED_TRACE(method);
    s3_test::TestEngine e;
    e.CompressionMethod = method;
    ASSERT_TRUE(e.TransformInForce());
    ASSERT_EQ(Encrypt(e, plain, "packed"), 0) << e.Error();
    const std::string packed = Read(File("packed"));
    EXPECT_LT(packed.size(), plain.size());
    if (method == 1) raw = packed;
    if (method == 2) {
      EXPECT_TRUE(packed == raw);
    }
    if (method == 3) {
      EXPECT_EQ(Hex(packed.substr(0, 2)), "789c");
    }
    ASSERT_TRUE(Run(std::string("/usr/bin/python3 ") + VELQUOR_CSE_ORACLE + " inflate " +
                    (method == 3 ? "zlib" : "raw") + " " + File("packed") + " " + File("inflated")));
    EXPECT_TRUE(Read(File("inflated")) == plain);
    std::string back;
    ASSERT_EQ(Decrypt(e, "packed", back), 0) << e.Error();
    EXPECT_TRUE(back == plain);
    e.SetEncryptionPassword("squeeze");
    ASSERT_EQ(Encrypt(e, plain, "sealed"), 0) << e.Error();
    ASSERT_EQ(Decrypt(e, "sealed", back), 0) << e.Error();
    EXPECT_TRUE(back == plain);
  }
}

// The edge cases and the failures with their codes and texts.
TEST_F(Transform, EdgesAndErrors) {
  struct {
    const char* name;
    int algorithm;
    const char* password;  // for encrypting
    std::string plain;
    size_t sealedSize;
  } sizes[] = {
      // The envelope adds its header (46 bytes for AES, 38 for RC4) and
      // its 32-byte tag.
      {"empty aes", 0, "pw", "", 46 + 16 + 32},
      {"empty rc4", 6, "pw", "", 38 + 0 + 32},
      {"one block", 0, "pw", std::string(16, 'a'), 46 + 32 + 32},
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.name);
    s3_test::TestEngine e;
    e.EncryptionAlgorithm = c.algorithm;
    e.SetEncryptionPassword(c.password);
    Write(File("in"), c.plain);
    ASSERT_EQ(e.SetLocalFile(File("in").c_str()), 0);
    ASSERT_EQ(Encrypt(e, "", "sealed"), 0) << e.Error();
    EXPECT_EQ(Read(File("sealed")).size(), c.sealedSize);
    ASSERT_EQ(e.SetLocalFile(""), 0);
    std::string back = "stale";
    ASSERT_EQ(Decrypt(e, "sealed", back), 0) << e.Error();
    EXPECT_EQ(back, c.plain);
  }

  struct {
    const char* name;
    int algorithm;
    const char* setting;  // applied after the password "pw"
    std::string body;     // what is decrypted
    int code;
    const char* text;
  } failures[] = {
      {"empty body", 0, "", "", 2003, "Input cannot be empty."},
      {"17 bytes", 0, "", std::string(17, 'z'), 2003, "Length must be a multiple of InputBlockSize."},
      {"wrong password", 0, "", "", 2010,
       "The object failed its integrity check: the password is wrong or the object was changed."},
      {"wrong key of an object of the old form", 0, "", "", 2004,
       "Invalid padding. This may be an indication that the key is incorrect."},
      {"key without IV", 0, "EncryptionKey=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", "",
       202, "EncryptionKey and EncryptionIV must be set together."},
      {"IV without key", 0, "EncryptionIV=00112233445566778899aabbccddeeff", "", 202,
       "EncryptionKey and EncryptionIV must be set together."},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    s3_test::TestEngine e;
    e.EncryptionAlgorithm = c.algorithm;
    e.SetEncryptionPassword("pw");
    std::string body = c.body;
    if (std::string(c.name) == "wrong password") {
      s3_test::TestEngine other;
      other.SetEncryptionPassword("other");
      ASSERT_EQ(Encrypt(other, Pattern(1000), "other"), 0);
      body = Read(File("other"));
    }
    if (std::string(c.name) == "wrong key of an object of the old form") {
      // The bare form under another key: the last block's padding is wrong
      // (the plaintext is chosen so that it is).
      s3_test::TestEngine other;
      ASSERT_EQ(other.Set("EncryptionKey=" + Hex(Bytes(32, 7))), 0);
      ASSERT_EQ(other.Set("EncryptionIV=" + Hex(Bytes(16, 8))), 0);
      ASSERT_EQ(Encrypt(other, Pattern(1000), "other"), 0);
      body = Read(File("other"));
    }
    if (*c.setting != 0) {
      ASSERT_EQ(e.Set(c.setting), 0);
    }
    Write(File("body"), body);
    std::string back;
    EXPECT_EQ(Decrypt(e, "body", back), c.code);
    EXPECT_EQ(e.Error(), c.text);
  }

  // A key that the cipher refuses ends the transform at the cipher's start.
  s3_test::TestEngine e;
  ASSERT_EQ(e.Set("EncryptionKey=0011"), 0);
  ASSERT_EQ(e.Set("EncryptionIV=00112233445566778899aabbccddeeff"), 0);
  EXPECT_EQ(Encrypt(e, "data", "short"), 2005);
  // Decrypting an empty body under RC4 gives the empty result.
  s3_test::TestEngine rc4;
  rc4.EncryptionAlgorithm = 6;
  rc4.SetEncryptionPassword("pw");
  Write(File("nothing"), "");
  std::string back = "stale";
  EXPECT_EQ(Decrypt(rc4, "nothing", back), 0);
  EXPECT_EQ(back, "");
  // A source file that does not exist, and an over-long name.
  ASSERT_EQ(rc4.SetLocalFile(File("absent").c_str()), 0);
  EXPECT_EQ(Encrypt(rc4, "", "x"), 4);
  EXPECT_EQ(rc4.Error(), "Can't open the file for read (doesn't exist?)");
  EXPECT_EQ(rc4.TransformBody(std::string(1100, 'n').c_str(), true, nullptr, "a", 1, nullptr), 16);
}

// A caller stream that records whether it was closed.
class ClosingStream : public MemoryStream {
 public:
  int Close() override {
    ++closed;
    return 0;
  }
  int closed = 0;
};

// The caller's upload and download streams are closed at the end only with
// CloseStreamAfterTransfer on; a downloaded file gets the plain bytes.
TEST_F(Transform, StreamsAndFiles) {
  const std::string plain = Pattern(5000);
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    s3_test::TestEngine e;
    e.SetEncryptionPassword("streams");
    e.CloseStreamAfterTransfer = close;
    ClosingStream source;
    source.Data().Assign(plain.data(), static_cast<int>(plain.size()));
    ASSERT_EQ(e.TransformBody(File("sealed").c_str(), true, nullptr, nullptr, 0, &source), 0) << e.Error();
    EXPECT_EQ(source.closed, close ? 1 : 0);
    ClosingStream target;
    ASSERT_EQ(e.TransformBody(File("sealed").c_str(), false, nullptr, nullptr, 0, &target), 0) << e.Error();
    EXPECT_EQ(target.closed, close ? 1 : 0);
    EXPECT_EQ(std::string(target.Data().Data(), static_cast<size_t>(target.Data().Length())), plain);
  }
  s3_test::TestEngine e;
  e.SetEncryptionPassword("files");
  Write(File("plain"), plain);
  ASSERT_EQ(e.SetLocalFile(File("plain").c_str()), 0);
  ASSERT_EQ(Encrypt(e, "", "sealed"), 0);
  ASSERT_EQ(e.SetLocalFile(File("out").c_str()), 0);
  std::string unused;
  ASSERT_EQ(Decrypt(e, "sealed", unused), 0) << e.Error();
  EXPECT_EQ(Read(File("out")), plain);
  struct stat st {};
  ASSERT_EQ(stat(File("sealed").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Encrypted objects through the S3 fake: what is stored is the ciphertext
// that openssl decrypts; a reader with the password gets the plain bytes, in
// memory and into a file; an automatic multipart upload encrypts the whole
// source and stores it in parts.
class EncryptedObjects : public Transform {
 protected:
  void SetUp() override {
    Transform::SetUp();
    if (IsSkipped()) return;
    const std::string why = server.Start(s3_test::kFakeKeys);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void Ready(s3_test::TestEngine& e) {
    e.Use(server);
    e.SetBucket("alpha");
  }
  s3_test::S3FakeServer server;
};

TEST_F(EncryptedObjects, StoredAsCiphertext) {
  const std::string plain = Pattern(6 * 1024 * 1024 + 3);
  const std::string key = Bytes(32, 1), iv = Bytes(16, 2);
  struct {
    const char* name;
    int64_t simpleLimit;  // -1: one PUT
  } cases[] = {{"single.bin", -1}, {"parts.bin", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s3_test::TestEngine e;
    Ready(e);
    ASSERT_EQ(e.Set("FragmentSize=5242880"), 0);
    e.SimpleUploadLimit = c.simpleLimit;
    ASSERT_EQ(e.Set("EncryptionKey=" + Hex(key)), 0);
    ASSERT_EQ(e.Set("EncryptionIV=" + Hex(iv)), 0);
    e.Data(plain);
    ASSERT_EQ(e.CreateObject(c.name), 0) << e.Error();

    s3_test::TestEngine raw;
    Ready(raw);
    ASSERT_EQ(raw.GetObject(c.name), 0) << raw.Error();
    Write(File("stored"), raw.Got());
    EXPECT_EQ(raw.Got().size(), (plain.size() / 16 + 1) * 16);
    ASSERT_TRUE(Run("openssl enc -d -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv) + " -in " + File("stored") +
                    " -out " + File("opened")));
    EXPECT_TRUE(Read(File("opened")) == plain);

    s3_test::TestEngine reader;
    Ready(reader);
    ASSERT_EQ(reader.Set("EncryptionKey=" + Hex(key)), 0);
    ASSERT_EQ(reader.Set("EncryptionIV=" + Hex(iv)), 0);
    ASSERT_EQ(reader.GetObject(c.name), 0) << reader.Error();
    EXPECT_TRUE(reader.Got() == plain);
    ASSERT_EQ(reader.Set("EncryptionKey=" + Hex(key)), 0);
    ASSERT_EQ(reader.Set("EncryptionIV=" + Hex(iv)), 0);
    ASSERT_EQ(reader.SetLocalFile(File("download").c_str()), 0);
    reader.Overwrite = 1;
    ASSERT_EQ(reader.GetObject(c.name), 0) << reader.Error();
    EXPECT_TRUE(Read(File("download")) == plain);
    // The temporary file of the download is gone.
    EXPECT_EQ(reader.DownloadTempFile.Length(), 0);
  }
  // A reader with the wrong password fails on the padding.
  s3_test::TestEngine wrong;
  Ready(wrong);
  wrong.SetEncryptionPassword("not the key");
  EXPECT_EQ(wrong.GetObject("single.bin"), 2004);
}

}  // namespace
}  // namespace velquor
