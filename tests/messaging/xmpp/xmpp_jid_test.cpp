#include "messaging/xmpp/xmpp_jid.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

struct SplitCase {
  const char* text;
  const char* node;
  const char* domain;
  const char* resource;
  const char* full;
};

TEST(XmppJidTest, SplitsAndFormats) {
  const SplitCase cases[] = {
      {"alice@example.org/home", "alice", "example.org", "home", "alice@example.org/home"},
      // No "@" and no "/": a bare node with both defaults.
      {"alice", "alice", "def.org", "defres", "alice@def.org/defres"},
      {nullptr, "", "def.org", "defres", "def.org/defres"},
      {"", "", "def.org", "defres", "def.org/defres"},
      // A trailing "/" gives an empty resource, not the default.
      {"bob@example.org/", "bob", "example.org", "", "bob@example.org"},
      // The only "/" before the "@": all after it is the resource.
      {"bob/x@y", "bob", "def.org", "x@y", "bob@def.org/x@y"},
      // Two "@": the domain keeps the second.
      {"a@b@c/r/s", "a", "b@c", "r/s", "a@b@c/r/s"},
      {"@example.org", "", "example.org", "defres", "example.org/defres"},
  };
  for (const SplitCase& c : cases) {
    XmppJid jid;
    ASSERT_EQ(jid.Set(c.text, "def.org", "defres"), 0);
    EXPECT_EQ(Str(jid.node), c.node) << (c.text ? c.text : "(null)");
    EXPECT_EQ(Str(jid.domain), c.domain);
    EXPECT_EQ(Str(jid.resource), c.resource);
    EXPECT_STREQ(jid.GetFull(1), c.full);
  }
}

TEST(XmppJidTest, EmptyNodeAndDomainGiveLeadingSlash) {
  XmppJid jid;
  ASSERT_EQ(jid.Set("/res", nullptr, nullptr), 0);
  EXPECT_STREQ(jid.GetFull(0), "/res");
}

TEST(XmppJidTest, SetFromItsOwnText) {
  XmppJid jid;
  ASSERT_EQ(jid.Set("carol@example.org/desk", "", ""), 0);
  jid.GetFull(0);
  ASSERT_EQ(jid.Set(jid.text.Data(), "", ""), 0);
  EXPECT_EQ(Str(jid.node), "carol");
  EXPECT_EQ(Str(jid.resource), "desk");
  jid.Clear();
  EXPECT_TRUE(jid.text.IsEmpty() && jid.node.IsEmpty() && jid.domain.IsEmpty() && jid.resource.IsEmpty());
}

struct EscapeCase {
  const char* plain;
  const char* escaped;
};

TEST(XmppJidTest, EscapeTable) {
  const EscapeCase cases[] = {
      {"space cadet", "space\\20cadet"},
      {"call me \"ishmael\"", "call\\20me\\20\\22ishmael\\22"},
      {"at&t guy", "at\\26t\\20guy"},
      {"d'artagnan", "d\\27artagnan"},
      {"/.fanboy", "\\2f.fanboy"},
      {"::foo::", "\\3a\\3afoo\\3a\\3a"},
      {"<foo>", "\\3cfoo\\3e"},
      {"user@host", "user\\40host"},
      {"c:\\net", "c\\3a\\5cnet"},
      {"c:\\\\net", "c\\3a\\5c\\5cnet"},
      {"c:\\cool stuff", "c\\3a\\5ccool\\20stuff"},
      {"c:\\5commas", "c\\3a\\5commas"},
      // Outer blanks go; tabs, controls and high bytes stay.
      {"  in side@x  ", "in\\20side\\40x"},
      {"\ttab\x01\xc3\xa9", "\ttab\x01\xc3\xa9"},
      // A backslash without two hex digits behind it.
      {"end\\", "end\\5c"},
      {"a\\4", "a\\5c4"},
      {"a\\4g", "a\\5c4g"},
  };
  for (const EscapeCase& c : cases) {
    ByteString s(c.plain);
    ASSERT_EQ(XmppJid::Escape(s), 0);
    EXPECT_EQ(Str(s), c.escaped) << c.plain;
    // Escaping an escaped node changes nothing.
    ASSERT_EQ(XmppJid::Escape(s), 0);
    EXPECT_EQ(Str(s), c.escaped) << c.plain;
  }
}

TEST(XmppJidTest, UnescapeTable) {
  const EscapeCase cases[] = {
      {"space cadet", "space\\20cadet"},
      {"d'artagnan", "d\\27artagnan"},
      {"user@host", "user\\40host"},
      {"c:\\net", "c\\3a\\5cnet"},
      // Any hex pair is decoded, either case.
      {"A", "\\41"},
      {"/x", "\\2Fx"},
      // A backslash before a non-hex byte or in the last two bytes stays.
      {"\\zz", "\\zz"},
      {"ab\\4", "ab\\4"},
      {"ab\\", "ab\\"},
      {"x", "  x  "},
  };
  for (const EscapeCase& c : cases) {
    ByteString s(c.escaped);
    ASSERT_EQ(XmppJid::Unescape(s), 0);
    EXPECT_EQ(Str(s), c.plain) << c.escaped;
  }
}

TEST(XmppJidTest, NodeFormsConvertInPlaceDomainAndResourceNever) {
  XmppJid jid;
  ASSERT_EQ(jid.Set("o'brien@ex ample.org/my res", "", ""), 0);
  EXPECT_STREQ(jid.GetFull(1), "o\\27brien@ex ample.org/my res");
  EXPECT_STREQ(jid.GetNode(0), "o'brien");
  EXPECT_STREQ(jid.GetNode(1), "o\\27brien");
  EXPECT_STREQ(jid.GetFull(0), "o'brien@ex ample.org/my res");
}

}  // namespace
}  // namespace velquor
