// Files for the XML tests: the XML documents below a folder, xmllint run on a
// text, and the line-end normalisation every XML reader applies.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velquor {
namespace testing {

// The regular *.xml files below dir smaller than 2 MiB, sorted, at most about limit.
inline std::vector<std::string> XmlFilesUnder(const std::string& dir, size_t limit) {
  std::vector<std::string> files;
  std::vector<std::string> pending{dir};
  while (!pending.empty() && files.size() < limit) {
    const std::string d = pending.back();
    pending.pop_back();
    DIR* h = opendir(d.c_str());
    if (h == nullptr) continue;
    while (dirent* e = readdir(h)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      const std::string path = d + "/" + n;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) pending.push_back(path);
      else if (S_ISREG(st.st_mode) && n.size() > 4 && n.substr(n.size() - 4) == ".xml" && st.st_size < (1 << 21)) {
        files.push_back(path);
      }
    }
    closedir(h);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The output of xmllint with the given options on the text ("" when it
// refuses it; "<error>" when no temporary file could be made).
inline std::string Xmllint(const char* options, const std::string& xml) {
  char path[] = "/tmp/vqxmllint.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "<error>";
  FILE* f = fdopen(fd, "wb");
  fwrite(xml.data(), 1, xml.size(), f);
  fclose(f);
  std::string out;
  FILE* p = popen((std::string("xmllint ") + options + " " + path + " 2>/dev/null").c_str(), "r");
  char buf[512];
  size_t n;
  while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p != nullptr) pclose(p);
  std::remove(path);
  return out;
}

// xmllint's canonical form of a document (C14N), blank nodes dropped.
inline std::string Canonical(const std::string& xml) { return Xmllint("--noblanks --c14n", xml); }

// CR LF and a lone CR as LF, as a reader delivers line ends.
inline std::string NormaliseLineEnds(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace testing
}  // namespace velquor
