// The outside tools the TLS key and secret tests compare with: openssl's
// kdf, dgst and pkeyutl commands and python3-cryptography, run through the
// shell with files in a private temporary directory.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/strings/inline_string.h"
#include "tls/tls_test_util.h"

namespace velquor::tls_test {

// Standard output of a shell command; status gets its exit status.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

// Lower-case hex digits of a text, everything else dropped.
inline std::string HexDigits(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// openssl's TLS1-PRF (digest "MD5-SHA1", "SHA256", "SHA384") of the hex
// secret and seed, length bytes, as lower-case hex.
inline std::string OpensslTlsPrf(const std::string& digest, const std::string& secretHex, const std::string& seedHex,
                                 int length) {
  return HexDigits(Shell("openssl kdf -keylen " + std::to_string(length) + " -kdfopt digest:" + digest +
                         " -kdfopt hexsecret:" + secretHex + " -kdfopt hexseed:" + seedHex + " TLS1-PRF 2>/dev/null"));
}

// openssl's TLS13-KDF in expand-only mode (HKDF-Expand-Label with the
// "tls13 " prefix), as lower-case hex; "" when it fails.
inline std::string OpensslExpandLabel(const char* digest, const std::string& secret, const char* label,
                                      const std::string& context, int length) {
  int status = 0;
  const std::string out = HexDigits(Shell(
      "openssl kdf -keylen " + std::to_string(length) + " -kdfopt digest:" + digest +
          " -kdfopt mode:EXPAND_ONLY -kdfopt hexkey:" + Hex(Bs(secret)) + " -kdfopt 'prefix:tls13 ' -kdfopt 'label:" +
          label + "' -kdfopt hexdata:" + Hex(Bs(context)) + " TLS13-KDF 2>/dev/null",
      &status));
  return status == 0 ? out : "";
}

// A directory of its own under /tmp, removed with the object.
class TempDir {
 public:
  TempDir() {
    char path[] = "/tmp/velquor_tls_XXXXXX";
    if (mkdtemp(path) != nullptr) path_ = path;
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf " + path_).c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

template <int N>
std::string Str(const InlineString<N>& s) {
  return std::string(s.Data(), static_cast<size_t>(s.Length()));
}

// Standard output of a python3 script run with the arguments.
inline std::string PythonScript(const std::string& script, const std::string& arguments) {
  TempDir dir;
  const std::string path = dir.Write("script.py", script);
  return Shell("python3 " + path + " " + arguments);
}

// The SSL 3.0 derivation (MD5(secret, SHA-1(salt, secret, seed)) with the
// salts "A", "BB", ...) of length bytes, by python3's hashlib, as hex.
inline std::string PythonSsl3(const ByteString& secret, const ByteString& seed, int length) {
  const std::string script =
      "import hashlib, sys\n"
      "s, seed, n = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), int(sys.argv[3])\n"
      "out = b''\n"
      "i = 1\n"
      "while len(out) < n:\n"
      "    salt = bytes([0x40 + i]) * i\n"
      "    out += hashlib.md5(s + hashlib.sha1(salt + s + seed).digest()).digest()\n"
      "    i += 1\n"
      "print(out[:n].hex())\n";
  return HexDigits(PythonScript(script, Hex(secret) + " " + Hex(seed) + " " + std::to_string(length)));
}

// openssl dgst of the bytes (name "md5", "sha1", "sha256" ...) as hex.
inline std::string OpensslDigest(const std::string& name, const std::string& data) {
  TempDir dir;
  const std::string path = dir.Write("data", data);
  const std::string out = Shell("openssl dgst -" + name + " -r " + path);
  return HexDigits(out.substr(0, out.find(' ')));
}

}  // namespace velquor::tls_test
