// The Kerberos programs from Debian that the tests run as peers: MIT's
// ktutil (keytabs with keys from passwords, explicit salts) and klist (the
// keys of a keytab as MIT reads them), and Heimdal's ktutil.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tool_oracle.h"

namespace velquor {
namespace krb5_peers {

// Runs a shell command; its standard output, or "" with ok false on failure.
inline std::string Run(const std::string& command, bool* ok = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) {
    if (ok != nullptr) *ok = false;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (ok != nullptr) *ok = status == 0;
  return out;
}

inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct PasswordEntry {
  std::string principal;
  int kvno;
  std::string enctype;   // MIT's name
  std::string password;  // printable, without newlines
  std::string salt;      // "" = the principal's default salt
};

// Writes a keytab with MIT's ktutil; true when the file exists afterwards.
inline bool MitKtutil(const std::string& path, const std::vector<PasswordEntry>& entries) {
  std::string script;
  for (const PasswordEntry& e : entries) {
    script += "addent -password -p " + e.principal + " -k " + std::to_string(e.kvno) + " -e " + e.enctype;
    if (!e.salt.empty()) script += " -s " + e.salt;
    script += "\n" + e.password + "\n";
  }
  script += "wkt " + path + "\nquit\n";
  const std::string input = testing_oracle::WriteTemp(script);
  Run("ktutil < " + input + " > /dev/null 2>&1");
  std::remove(input.c_str());
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline bool HaveHeimdalKtutil() {
  struct stat st;
  return stat(VELQUOR_HEIMDAL_KTUTIL, &st) == 0;
}

// One Heimdal ktutil command on the keytab (for example "add -p ... -w ...").
inline bool HeimdalKtutil(const std::string& path, const std::string& command) {
  bool ok = false;
  Run(std::string(VELQUOR_HEIMDAL_KTUTIL) + " -k " + ShellQuote(path) + " " + command + " 2>&1", &ok);
  return ok;
}

struct KlistKey {
  int kvno;
  std::string principal;  // with realm
  std::string enctype;    // MIT's name, "DEPRECATED:" removed
  std::string keyHex;
};

// The keys of a keytab as MIT's klist reads them, in file order.
inline std::vector<KlistKey> KlistKeys(const std::string& path, bool* ok = nullptr) {
  const std::string out = Run("klist -k -e -K " + ShellQuote(path) + " 2>/dev/null", ok);
  std::vector<KlistKey> keys;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    KlistKey k;
    std::string type, key;
    if (!(fields >> k.kvno >> k.principal >> type >> key)) continue;
    if (type.size() < 2 || type.front() != '(' || key.rfind("(0x", 0) != 0) continue;
    k.enctype = type.substr(1, type.size() - 2);
    if (k.enctype.rfind("DEPRECATED:", 0) == 0) k.enctype = k.enctype.substr(11);
    k.keyHex = key.substr(3, key.size() - 4);
    keys.push_back(k);
  }
  return keys;
}

// Encryption type numbers of MIT's names.
inline int EtypeNumber(const std::string& name) {
  static const std::map<std::string, int> numbers = {
      {"des-cbc-md5", 3},
      {"aes128-cts-hmac-sha1-96", 17},
      {"aes256-cts-hmac-sha1-96", 18},
      {"aes128-cts-hmac-sha256-128", 19},
      {"aes256-cts-hmac-sha384-192", 20},
      {"arcfour-hmac", 23},
      {"des3-cbc-sha1", 16},
  };
  const auto it = numbers.find(name);
  return it == numbers.end() ? -1 : it->second;
}

inline std::string Hex(const void* data, int length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < length; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace krb5_peers
}  // namespace velquor
