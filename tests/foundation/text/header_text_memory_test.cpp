/*
 * Repeats each text operation under a growing allocation limit and checks what a refusal leaves
 * behind. Every lambda builds its own object, records the text before and after the call, and
 * returns the result code; the helper arms the limit around it and compares the two records. The
 * header list is tested by a loop of its own, because a refused parse may keep the fields already
 * read. The limit is global state, so each run resets it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/charset_converter.h"
#include "foundation/text/charset_string.h"
#include "foundation/text/encoded_word_text.h"
#include "foundation/text/header_list.h"
#include "foundation/core/memory.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Fails the allocation after the first n for every n until the operation
// succeeds: a refused allocation gives 200 and leaves the text as it was.
template <typename Operation>
void EveryAllocationFails(const char* name, Operation operation) {
  bool succeeded = false;
  // The first run that returns 0 ends the loop; if all 200 runs are refused, the check after the
  // loop fails.
  for (long n = 0; n < 200 && !succeeded; ++n) {
    std::string before, after;
    memory_test_seam::FailAfter(n);
    const int rc = operation(&before, &after);
    // Lifted before the checks, so the limit does not outlast the operation even when the ASSERT
    // below returns early.
    memory_test_seam::Reset();
    ASSERT_TRUE(rc == 0 || rc == kOutOfMemory) << name << " " << n << " rc " << rc;
    if (rc == kOutOfMemory) {
      EXPECT_EQ(after, before) << name << " after " << n << " allocations";
    }
    succeeded = rc == 0;
  }
  EXPECT_TRUE(succeeded) << name;
}

const std::string kLong =
    "Subject: =?UTF-8?B?5pel5pys6Kqe44Gu44OG44Kt44K544OI44Gn44GZ44CC5pel5pys6Kqe44Gu44OG44Kt44K544OI?=\r\n"
    " =?ISO-8859-1?Q?caf=E9_au_lait_et_cr=E8me_br=FBl=E9e?= and some plain text that is long enough";

TEST(HeaderTextMemory, RefusedAllocations) {
  EveryAllocationFails("DecodeEncodedWords", [](std::string* before, std::string* after) {
    // Built with the limit already armed, so the starting text is read back from the object rather
    // than taken from kLong.
    ByteString text(kLong.c_str());
    *before = Str(text);
    const int rc = CharsetConverter::DecodeEncodedWords(text, 28591);
    *after = Str(text);
    return rc;
  });
  EveryAllocationFails("DecodeRfc2231Value", [](std::string* before, std::string* after) {
    ByteString value("UTF-8'en'%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%81%AE%E3%83%86%E3%82%AD%E3%82%B9%E3%83%88"
                     "%E3%81%A7%E3%81%99%E3%80%82%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%81%AE%E3%83%86%E3%82%AD.txt");
    *before = Str(value);
    const int rc = CharsetConverter::DecodeRfc2231Value(value, 932);
    *after = Str(value);
    return rc;
  });
  EveryAllocationFails("AppendShiftJisAsJis", [](std::string* before, std::string* after) {
    EncodedWordText t("prefix that is already long enough to live on the heap of the string, beyond its inline area");
    *before = Str(t);
    std::string sjis;
    // Each round adds six bytes: a two-byte character, two single-byte ones, a space and a letter,
    // 240 bytes in all. The space also ends the \xde escape, which would otherwise take in the a.
    for (int i = 0; i < 40; ++i) sjis += "\x93\xfa\xb6\xde a";
    const int rc = t.AppendShiftJisAsJis(sjis.c_str());
    *after = Str(t);
    return rc;
  });
  EveryAllocationFails("EncodeHeaderText", [](std::string* before, std::string* after) {
    EncodedWordText t("prefix");
    *before = Str(t);
    std::string value;
    for (int i = 0; i < 60; ++i) value += "\x93\xfa";
    int rc = t.EncodeHeaderText("filename", value.c_str(), static_cast<int>(value.size()), 1, "", 0);
    if (rc == 0) rc = t.EncodeHeaderText("name", "caf\xc3\xa9 \"x\"\r\n", 13, 0, "UTF-8", 0);
    *after = rc == 0 ? *before : Str(t);
    return rc;
  });
  EveryAllocationFails("AssignEncodedHeader", [](std::string* before, std::string* after) {
    // Starts with content, so that a refused assignment can be seen to preserve it.
    CharsetString s("kept");
    *before = Str(s);
    const int rc = s.AssignEncodedHeader(kLong.c_str(), 20, "UTF-8");
    *after = rc == 0 ? *before : Str(s);
    return rc;
  });
  // A header block keeps the fields added before the refusal, each whole.
  for (long n = 0; n < 60; ++n) {
    HeaderList list;
    memory_test_seam::FailAfter(n);
    // The joined string is a temporary that lives until the whole statement ends, so the pointer
    // stays valid throughout the parse.
    const int rc = list.ParseHeaders((kLong + "\r\nTo: someone@example.com\r\nX-Long: " + kLong).c_str());
    memory_test_seam::Reset();
    EXPECT_TRUE(rc == 0 || rc == kOutOfMemory);
    for (int i = 0; i < list.HeaderCount(); ++i) EXPECT_STRNE(list.HeaderName(i), "");
  }
}

}  // namespace
}  // namespace velquor
