// The Ping and NetClock members as their documentation numbers them: name,
// number, kind and access of every property, every method and every event
// with its argument kinds, against the components' own tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame/declared_components.h"

namespace velquor {
namespace {

// Keeps the expected member tables of two components as literals and compares them with the tables
// the components describe themselves by. Each test hands three lists to ExpectTables, which goes
// through properties, then methods, then events. Rows are matched by position, so a reordered
// table fails just as a renumbered one does. Adding, removing or renaming a member in a component
// needs the same change here.
struct Property {
  int number;
  const char* name;
  char kind;  // 'i' int, 'o' bool, 's' string
  bool writable;
};
struct Member {
  int number;
  const char* name;
};
// The signature has one kind letter per event argument, in order: "issi" is an int, two strings
// and an int.
struct EventRow {
  int number;
  const char* name;
  const char* signature;
};

// The ASSERT_ macros leave only this function, not the calling test. The size checks come before
// the loops because those index both tables with the same i.
void ExpectTables(const ComponentDescription& d, const std::vector<Property>& properties,
                  const std::vector<Member>& methods, const std::vector<EventRow>& events) {
  ASSERT_EQ(d.properties.size(), properties.size()) << d.name;
  for (size_t i = 0; i < properties.size(); ++i) {
    const PropertyDescription& p = d.properties[i];
    EXPECT_EQ(p.number, properties[i].number) << properties[i].name;
    EXPECT_STREQ(p.name, properties[i].name);
    EXPECT_EQ(p.kind, properties[i].kind) << properties[i].name;
    EXPECT_EQ(p.writable, properties[i].writable) << properties[i].name;
    EXPECT_FALSE(p.indexed) << properties[i].name;
  }
  // The Config method sits among the others in number order.
  std::vector<Member> actual;
  for (const MemberDescription& m : d.methods) actual.push_back({m.number, m.name});
  // The component keeps Config apart in configMethod, so the expected list is one row longer: Ping
  // lists 9 methods and d.methods must hold 8.
  ASSERT_EQ(actual.size() + 1, methods.size()) << d.name;
  size_t next = 0;
  for (const Member& m : methods) {
    // Config does not advance next, so the rows after it still line up: for NetClock, expected row
    // 1 (DoEvents) is compared with actual[0].
    if (std::string(m.name) == "Config") {
      EXPECT_EQ(d.configMethod, m.number) << d.name;
      continue;
    }
    // Guards the index when the expected list has no Config row: the size check can still pass
    // then, and next would reach actual.size().
    ASSERT_LT(next, actual.size());
    EXPECT_EQ(actual[next].number, m.number) << m.name;
    EXPECT_STREQ(actual[next].name, m.name);
    ++next;
  }
  ASSERT_EQ(d.events.size(), events.size()) << d.name;
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(d.events[i].id, events[i].number) << events[i].name;
    EXPECT_STREQ(d.events[i].name, events[i].name);
    EXPECT_STREQ(d.events[i].signature, events[i].signature) << events[i].name;
  }
}

TEST(ComponentNumbers, Ping) {
  ExpectTables(DescribeComponent_Ping(),
               {{1, "Active", 'o', false},
                {2, "Idle", 'o', false},
                {3, "LocalHost", 's', true},
                {4, "PacketSize", 'i', true},
                {5, "RemoteHost", 's', true},
                {6, "RequestId", 'i', false},
                {7, "ResponseSource", 's', false},
                {8, "ResponseStatus", 's', false},
                {9, "ResponseTime", 'i', false},
                {10, "Timeout", 'i', true},
                {11, "TimeToLive", 'i', true},
                {12, "TypeOfService", 'i', true}},
               {{2, "Activate"},
                {3, "Config"},
                {4, "Deactivate"},
                {5, "DoEvents"},
                {6, "Interrupt"},
                {7, "PingHost"},
                {8, "Reset"},
                {9, "ResolveRemoteHost"},
                {10, "WakeOnLAN"}},
               {{1, "Error", "is"}, {2, "Response", "issi"}});
}

TEST(ComponentNumbers, NetClock) {
  ExpectTables(DescribeComponent_NetClock(),
               {{1, "Idle", 'o', false},
                {2, "LocalHost", 's', true},
                {3, "LocalTime", 's', false},
                {4, "Protocol", 'i', true},
                {5, "ServerTime", 's', false},
                {6, "Timeout", 'i', true},
                {7, "TimePort", 'i', true},
                {8, "TimeServer", 's', true}},
               {{2, "Config"}, {3, "DoEvents"}, {4, "GetAndSetTime"}, {5, "GetTime"}, {6, "Interrupt"}, {7, "Reset"}},
               {{1, "Error", "is"}});
}

}  // namespace
}  // namespace velquor
