/*
 * Feeds single listing lines to the parser as plain strings, with no server involved, and checks
 * the raw line, name, size, time and directory flag it takes from them. The free ParseListingLine
 * is tried first, with its skip rules switched through ListingOptions, then the flattening of
 * entries into a StringList and the tokenizer. The last test runs the same steps through the
 * engine, where a line that passes the ignore list is stored in DirList and raised through
 * FireDirList.
 */
#include "transfer/ftp/ftp_listing.h"

#include "transfer/ftp/ftp_client_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquor::ftp {
namespace {

struct ListingCase {
  int mode;
  const char* line;
  const char* name;
  int64_t size;
  const char* time;
  int isDir;
};

TEST(FtpListing, LinesOfEveryForm) {
  // Date parts are joined by single blanks, so a line that ends early ("-rw 1 u") is still
  // accepted, with two blanks as its time. A missing group column does not shift the size, and a
  // size too large for int64_t is held at INT64_MAX. For facts, only the type "dir" in either case
  // sets isDir; "cdir" and "dirs" do not.
  const ListingCase cases[] = {
      {kLongListing, "drwxr-xr-x 2 ftp ftp 4096 Jan 1 2023 pub", "pub", 4096, "Jan 1 2023", 1},
      {kLongListing, "-rw-r--r-- 1 0 0 512 Feb 3 10:00 a b.txt", "a b.txt", 512, "Feb 3 10:00", 0},
      {kLongListing, "-rw-r--r-- 1 owner 512 Feb 3 10:00 x", "x", 512, "Feb 3 10:00", 0},
      {kLongListing, "-rw-r--r--   1 owner group  1048576 Oct 15 12:30 notes and plans.txt", "notes and plans.txt",
       1048576, "Oct 15 12:30", 0},
      {kLongListing, "lrwxrwxrwx 1 u g 7 Mar 4 2020 link -> target", "link -> target", 7, "Mar 4 2020", 0},
      {kLongListing, "Drwx 1 u g 7 Mar 4 2020 upper", "upper", 7, "Mar 4 2020", 0},
      {kLongListing, "-rw 1 u", "", 0, "  ", 0},
      {kLongListing, "-rw-r--r-- 1 u g 99999999999999999999999 Mar 4 2020 huge", "huge", INT64_MAX, "Mar 4 2020", 0},
      {kLongListing, "10-15-23  12:30PM       <DIR>          Projects", "Projects", 0, "10-15-23 12:30PM", 1},
      {kLongListing, "10-15-23 12:30PM 2048 a.txt", "a.txt", 2048, "10-15-23 12:30PM", 0},
      {kFactListing, "type=file;size=4096;perm=r; notes.txt", "notes.txt", 4096, "", 0},
      {kFactListing, "type=cdir;perm=el; .", ".", 0, "", 0},
      {kFactListing, "Type=DIR;Size=0; docs", "docs", 0, "", 1},
      {kFactListing, "type=file;modify=20230101120000.5;size=3; a;b c", "a;b c", 3, "20230101120000.5", 0},
      {kFactListing, "=x;novalue;type=dirs; n", "n", 0, "", 0},
      {kFactListing, "plain", "plain", 0, "", 0},
      {kNameListing, "readme", "readme", 0, "", 0},
      {kNameListing, "total 3", "total 3", 0, "", 0},
  };
  ListingOptions options;
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.line);
    ListingEntry entry;
    ASSERT_TRUE(ParseListingLine(c.line, static_cast<int>(strlen(c.line)), c.mode, options, entry));
    EXPECT_STREQ(entry.dirEntry.CStr(), c.line);
    EXPECT_STREQ(entry.fileName.CStr(), c.name);
    EXPECT_EQ(entry.fileSize, c.size);
    EXPECT_STREQ(entry.fileTime.CStr(), c.time);
    EXPECT_EQ(entry.isDir, c.isDir);
  }
}

TEST(FtpListing, SkipRules) {
  StringList ignore;
  ignore.AppendText("d");
  ignore.AppendText(".");
  ListingOptions options;
  // The options hold only a pointer, so the list has to outlive the calls that use them.
  options.ignoreEntries = &ignore;
  ListingEntry entry;
  const auto accepted = [&](const char* line, int mode) {
    return ParseListingLine(line, static_cast<int>(strlen(line)), mode, options, entry);
  };
  // Ignore entries match the start of the whole line, not the name: "d" drops this line for its
  // "drwx" although the file is "x". Case does not count, so "d" also drops "Dx".
  EXPECT_FALSE(accepted("drwx 1 u g 0 Jan 1 2023 x", kLongListing));
  EXPECT_FALSE(accepted("Dx", kNameListing));
  EXPECT_FALSE(accepted(".hidden", kNameListing));
  EXPECT_TRUE(accepted("-rw 1 u g 0 Jan 1 2023 x", kLongListing));

  options.ignoreEntries = nullptr;
  EXPECT_FALSE(accepted("total 24", kLongListing));
  EXPECT_TRUE(accepted("total 24", kFactListing));
  options.checkTotalEntry = false;
  ASSERT_TRUE(accepted("total 24", kLongListing));
  EXPECT_STREQ(entry.fileName.CStr(), "");

  // The mask ignores case, and an empty mask matches nothing rather than everything.
  options.applyFileMaskLocally = true;
  options.mask = "*.TXT";
  EXPECT_TRUE(accepted("a.txt", kNameListing));
  EXPECT_FALSE(accepted("b.doc", kNameListing));
  options.mask = "";
  EXPECT_FALSE(accepted("a.txt", kNameListing));
}

TEST(FtpListing, EntriesTakeFiveItems) {
  StringList list;
  ListingEntry entry;
  const char* line = "drwxr-xr-x 2 ftp ftp 4096 Jan 1 2023 pub";
  ASSERT_TRUE(ParseListingLine(line, static_cast<int>(strlen(line)), kLongListing, ListingOptions(), entry));
  ASSERT_EQ(AppendListingEntry(list, entry), 0);
  ASSERT_EQ(AppendListingEntry(list, entry), 0);
  // Entry n begins at item 5 * n, so the second copy fills items 5 to 9; equal entries are not
  // merged.
  ASSERT_EQ(list.Count(), 10);
  EXPECT_STREQ(list.Get(5), line);
  EXPECT_STREQ(list.Get(6), "pub");
  EXPECT_STREQ(list.Get(7), "4096");
  EXPECT_STREQ(list.Get(8), "Jan 1 2023");
  EXPECT_STREQ(list.Get(9), "1");
}

TEST(FtpListing, TokensStopAtBlanksAndNul) {
  // A hex escape takes every hex digit after it, so \x01c is the single byte 0x1C. It stays in the
  // token: control bytes other than blanks do not separate. The NUL before "e" ends the second
  // token although the length passed reaches past it.
  const char line[] = " \tab\x01c d\0e";
  int start = 0, length = 0;
  int pos = FtpNextToken(line, sizeof(line) - 1, 0, start, length);
  EXPECT_EQ(std::string(line + start, length), "ab\x01c");
  pos = FtpNextToken(line, sizeof(line) - 1, pos, start, length);
  EXPECT_EQ(std::string(line + start, length), "d");
  EXPECT_EQ(line[pos], '\0');
}

}  // namespace
}  // namespace velquor::ftp

namespace velquor::ftp {
namespace {

class ListingEngine : public FtpClientEngine {
 public:
  int FireDirList(const char* entry, const char* name, int isDir, int64_t size, const char* time) override {
    events.push_back(std::string(entry) + "|" + name + "|" + std::to_string(isDir) + "|" + std::to_string(size) +
                     "|" + time);
    return 0;
  }
  std::vector<std::string> events;
};

TEST(FtpListing, TheEngineKeepsAndRaisesEntries) {
  ListingEngine ftp;
  // Empty items between commas are dropped, which leaves "d" and ".".
  ASSERT_EQ(ftp.SetIgnoreEntries(",d,,."), 0);
  EXPECT_EQ(ftp.IgnoreEntries.Count(), 2);
  for (const char* line : {"total 8", "drwx 2 u g 4096 Jan 1 2023 pub", ".hidden", "-rw 1 u g 3 Feb 3 10:00 a.txt"}) {
    // A skipped line also returns 0, so only the events and DirList show that three of the four
    // were dropped.
    EXPECT_EQ(ftp.ParseListingLine(line, static_cast<int>(strlen(line)), kLongListing), 0);
  }
  EXPECT_EQ(ftp.events, (std::vector<std::string>{"-rw 1 u g 3 Feb 3 10:00 a.txt|a.txt|0|3|Feb 3 10:00"}));
  ASSERT_EQ(ftp.DirList.Count(), 5);
  EXPECT_STREQ(ftp.DirList.Get(1), "a.txt");
}

}  // namespace
}  // namespace velquor::ftp
