/*
 * Checks how address text is split into entries of name, mailbox, options and type, and how the
 * entries of one type are joined again, plain or encoded for a header. Lists are filled through
 * SplitAddress, AddAddresses or ParseAddress and read back by index or as joined text. Types 0, 1
 * and 2 are To, Cc and Bcc. Tests share no list, but within a test the steps build on the entries
 * left by the earlier ones.
 */
#include "mail/mail_address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Holds its own strings, so a snapshot stays valid when the list changes afterwards. Options are
// not part of it.
struct Entry {
  std::string name;
  std::string address;
  int type;
};

std::vector<Entry> Entries(const MailAddressList& list) {
  std::vector<Entry> out;
  for (int i = 0; i < list.AddressCount(); ++i) out.push_back({list.Name(i), list.Address(i), list.Type(i)});
  return out;
}

std::string AddressText(const MailAddressList& list, int type) {
  ByteString out;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(list.GetAddress(type, out), 0);
  return Str(out);
}

TEST(MailAddressListTest, SplitAddressSeparatesNameAndMailbox) {
  struct Case {
    const char* text;
    const char* name;
    const char* mailbox;
  };
  const Case cases[] = {
      {"Ann Lee <ann@example.org>", "Ann Lee", "ann@example.org"},
      {"\"Lee, Ann\" <ann@example.org>", "Lee, Ann", "ann@example.org"},
      {"<ann@example.org>", "ann@example.org", "ann@example.org"},
      {"ann@example.org", "", "ann@example.org"},
      {"Ann (ann@example.org)", "Ann", "ann@example.org"},
      {"ann@example.org (Ann)", "ann@example.org", "Ann"},
      {"\"Ann\"", "Ann", ""},
      {"Ann", "Ann", ""},
      {"\"Ann \\\"A\\\"\" <ann@example.org>", "Ann \\\"A\\\"", "ann@example.org"},
      {"", "", ""},
      // Line breaks cut the text: a quoted name ends at the break.
      {"\"Ann\r\nBcc: x@evil.example\" <ann@example.org>", "Ann", "ann@example.org"},
      {"ann@example.org\r\nRCPT TO:<x@evil.example>", "ann@example.org", "x@evil.example"},
      // An unterminated quote ending in a backslash ends the walk.
      {"\"Ann\\", "Ann\\", ""},
      // The last quoted string names, the last bracket holds the mailbox.
      {"\"A\" \"B\" <a@x.example> <b@x.example>", "B", "b@x.example"},
      {"  Ann  <  ann@example.org >  ", "Ann", "ann@example.org"},
      {"Grp: ann@example.org", "", "Grp: ann@example.org"},
  };
  for (const Case& c : cases) {
    MailAddressList list;
    std::string text = c.text;
    ASSERT_EQ(list.SplitAddress(text.data(), 2), 0);
    // Empty text still makes an entry, unlike in AddAddresses.
    ASSERT_EQ(list.AddressCount(), 1) << c.text;
    EXPECT_EQ(std::string(list.Name(0)), c.name) << c.text;
    EXPECT_EQ(std::string(list.Address(0)), c.mailbox) << c.text;
    EXPECT_EQ(std::string(list.Options(0)), "");
    EXPECT_EQ(list.Type(0), 2);
  }
}

TEST(MailAddressListTest, AddAddressesSplitsOutsideQuotesAndReplacesOneType) {
  MailAddressList list;
  // Gives three entries: the commas in "Lee, Ann" and after the escaped quote lie inside quotes,
  // so only the outer comma and semicolon cut.
  ASSERT_EQ(list.AddAddresses("a@x.example, \"Lee, Ann\" <ann@x.example>; \"q\\\",\" <q@x.example>", 0), 0);
  ASSERT_EQ(list.AddAddresses("c@x.example", 1), 0);
  ASSERT_EQ(list.AddAddresses("d@x.example", 2), 0);
  ASSERT_EQ(list.AddressCount(), 5);
  EXPECT_EQ(std::string(list.Name(1)), "Lee, Ann");
  EXPECT_EQ(std::string(list.Name(2)), "q\\\",");
  // Setting the To text again keeps only the new To entries; Cc and Bcc stay.
  ASSERT_EQ(list.AddAddresses("e@x.example", 0), 0);
  // Of five entries the three To ones went and the new one was appended, so it comes after Cc and
  // Bcc.
  std::vector<Entry> e = Entries(list);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].address, "c@x.example");
  EXPECT_EQ(e[1].address, "d@x.example");
  EXPECT_EQ(e[2].address, "e@x.example");
  EXPECT_EQ(e[2].type, 0);
  // Empty text removes the type's entries and adds none: three become two.
  ASSERT_EQ(list.AddAddresses("", 0), 0);
  EXPECT_EQ(list.AddressCount(), 2);

  struct Case {
    const char* text;
    int entries;
  };
  // A trailing separator adds no piece; empty pieces elsewhere add empty entries.
  const Case pieces[] = {{"a@x.example,", 1}, {"a@x.example,,b@x.example", 3}, {",a@x.example", 2},
                         {"a@x.example,  ", 2}, {"a@x.example;b@x.example", 2}, {"\"a,b;c\"", 1}};
  for (const Case& c : pieces) {
    MailAddressList l;
    ASSERT_EQ(l.AddAddresses(c.text, 0), 0);
    EXPECT_EQ(l.AddressCount(), c.entries) << c.text;
  }
}

TEST(MailAddressListTest, GetAddressJoinsOneType) {
  MailAddressList list;
  EXPECT_EQ(AddressText(list, 0), "");
  ASSERT_EQ(list.ParseAddress("", "m1@x.example", "", 0), 0);
  // Blanks, tabs and line breaks around name and mailbox are trimmed. The options stay with the
  // entry and do not show in the joined text.
  ASSERT_EQ(list.ParseAddress(" Bo\t", "\r\nm2@x.example ", "NOTIFY=NEVER", 0), 0);
  ASSERT_EQ(list.ParseAddress("", "m3@x.example", "", 1), 0);
  EXPECT_EQ(AddressText(list, 0), "m1@x.example, \"Bo\" <m2@x.example>");
  EXPECT_EQ(AddressText(list, 1), "m3@x.example");
  EXPECT_EQ(AddressText(list, 2), "");
  EXPECT_EQ(std::string(list.Options(1)), "NOTIFY=NEVER");

  // An empty entry between two gives two separators; first, it gives none.
  MailAddressList gaps;
  ASSERT_EQ(gaps.ParseAddress("", "", "", 0), 0);
  ASSERT_EQ(gaps.ParseAddress("", "m1@x.example", "", 0), 0);
  ASSERT_EQ(gaps.ParseAddress("", "", "", 0), 0);
  ASSERT_EQ(gaps.ParseAddress("", "m3@x.example", "", 0), 0);
  EXPECT_EQ(AddressText(gaps, 0), "m1@x.example, , m3@x.example");
}

TEST(MailAddressListTest, RemoveAddressAndClear) {
  MailAddressList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.LineLength, 72);
  EXPECT_EQ(list.CharsetMode, 0);
  ASSERT_EQ(list.AddAddresses("a@x.example, b@x.example", 0), 0);
  // With two entries the valid indexes are 0 and 1; others return 0 as well but remove nothing, so
  // the return code does not tell the cases apart.
  EXPECT_EQ(list.RemoveAddress(-1), 0);
  EXPECT_EQ(list.RemoveAddress(2), 0);
  EXPECT_EQ(list.AddressCount(), 2);
  EXPECT_EQ(list.RemoveAddress(0), 0);
  ASSERT_EQ(list.AddressCount(), 1);
  EXPECT_EQ(std::string(list.Address(0)), "b@x.example");
  // An index past the end also reads as 0, the To type, so callers must check AddressCount first.
  EXPECT_EQ(list.Type(5), 0);

  // Values other than the defaults, to show that Resize(0) keeps the settings while Clear restores
  // them.
  list.LineLength = 40;
  list.CharsetMode = 1;
  ASSERT_EQ(list.Resize(0), 0);
  EXPECT_EQ(list.LineLength, 40);
  ASSERT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.LineLength, 72);
  EXPECT_EQ(list.CharsetMode, 0);
}

TEST(MailAddressListTest, GetEncodedAddressFoldsAndEncodes) {
  MailAddressList list;
  std::string text;
  // Eight addresses of 27 characters joined by ", " make 230, well past the line length of 72, so
  // a fold must occur.
  for (int i = 0; i < 8; ++i) text += "recipient" + std::to_string(i) + "@mail.example.org,";
  ASSERT_EQ(list.AddAddresses(text.c_str(), 1), 0);
  ByteString plain;
  ByteString encoded;
  ASSERT_EQ(list.GetAddress(1, plain), 0);
  ASSERT_EQ(list.GetEncodedAddress(1, encoded), 0);
  std::string e = Str(encoded);
  // Folded before a blank once a line is full.
  size_t fold = e.find("\r\n");
  ASSERT_NE(fold, std::string::npos);
  // The blanks stand at offsets 28, 57 and 86, so the first fold that can pass is the one at 86.
  EXPECT_GE(fold, 71u);
  // The blank after the break is the separator's own and marks a header continuation line, so
  // unfolding drops only the CR LF.
  EXPECT_EQ(e[fold + 2], ' ');
  // Unfolded, the encoded text is the plain one.
  std::string unfolded;
  for (size_t i = 0; i < e.size(); ++i) {
    if (e.compare(i, 2, "\r\n") == 0) {
      // Together with the loop's own step this skips both characters of the break.
      ++i;
      continue;
    }
    unfolded += e[i];
  }
  EXPECT_EQ(unfolded, Str(plain));

  // Shift_JIS names become ISO-2022-JP encoded words in mode 1.
  MailAddressList jp;
  jp.CharsetMode = 1;
  ASSERT_EQ(jp.ParseAddress("\x93\xfa\x96\x7b", "jp@x.example", "", 0), 0);
  ASSERT_EQ(jp.GetEncodedAddress(0, encoded), 0);
  EXPECT_NE(Str(encoded).find("=?ISO-2022-JP?B?"), std::string::npos) << Str(encoded);
  // Only the name is encoded; the mailbox must stay plain, since encoded words are not allowed
  // inside an address.
  EXPECT_NE(Str(encoded).find("<jp@x.example>"), std::string::npos);
}

}  // namespace
}  // namespace velquor
