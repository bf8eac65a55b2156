// Differential test against Python's json module: a generated corpus
// (tests/data/json/make_corpus.py) with the trees Python read from it. Our
// trees must match; our compact serialisations must read back to the same
// trees, by our parser and, when python3 is present, by Python's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/json/json_parser.h"
#include "json_test_support.h"

namespace velquor {
namespace {

// Splits at "\n" alone; a newline at the end adds no empty line. A file that cannot be opened
// gives an empty list, which the test's size check catches.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Parsed {
  int code;
  std::string tree;
  std::string serialised;
};

Parsed ParseDoc(const std::string& doc) {
  JsonParser p;
  p.BuildDOM = 1;
  p.CacheContent = 1;
  p.StringProcessingOptions = 3;
  Parsed r;
  r.code = p.ParseChunk(doc.data(), static_cast<int>(doc.size()));
  // The end of input is checked only after a good parse, so an earlier error code is not replaced.
  if (r.code == 0) r.code = p.FinishParse();
  r.tree = json_test::Canonical(p);
  ByteString out;
  p.SerializeNode(p.Root(), nullptr, out);
  // Copied by length, so a NUL byte would not cut the text.
  r.serialised.assign(out.Data(), out.Length());
  return r;
}

TEST(JsonCorpus, TreesAndSerialisationsAgreeWithPython) {
  const std::string dir = std::string(VELQUOR_TEST_DATA) + "/json/";
  std::vector<std::string> docs = ReadLines(dir + "corpus.txt");
  std::vector<std::string> expected = ReadLines(dir + "expected.txt");
  ASSERT_GT(docs.size(), 1000u);
  // Line i of one file belongs to line i of the other, so the counts must match before any pair is
  // compared.
  ASSERT_EQ(docs.size(), expected.size());
  std::string serialised;
  for (size_t i = 0; i < docs.size(); ++i) {
    Parsed p = ParseDoc(docs[i]);
    ASSERT_EQ(p.code, 0) << "document " << i << ": " << docs[i];
    ASSERT_EQ(p.tree, expected[i]) << "document " << i << ": " << docs[i];
    Parsed again = ParseDoc(p.serialised);
    ASSERT_EQ(again.code, 0) << p.serialised;
    ASSERT_EQ(again.tree, expected[i]) << p.serialised;
    // One document per line, in order, so that line i of Python's answer is document i again.
    serialised += p.serialised + "\n";
  }
  // By now our own parser has checked the whole corpus; the skip leaves out just Python's reading.
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 not available: serialisations checked by our own parser only";
  }
  char tmpl[] = "/tmp/velquor_json_corpusXXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  fwrite(serialised.data(), 1, serialised.size(), f);
  fclose(f);
  std::string cmd = "python3 '" + dir + "canonical.py' < " + tmpl;
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) answer.append(buf, n);
  // Python's exit status, available once the pipe has been read to its end.
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(tmpl);
  std::istringstream lines(answer);
  std::string line;
  size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    // Stops extra answer lines from indexing past the end of expected.
    ASSERT_LT(i, expected.size());
    ASSERT_EQ(line, expected[i]) << "Python read our serialisation of document " << i << " differently";
  }
  // Catches an answer that ends early, which the loop alone would let pass.
  EXPECT_EQ(i, expected.size());
}

}  // namespace
}  // namespace velquor
