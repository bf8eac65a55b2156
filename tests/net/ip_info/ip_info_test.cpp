// IPInfo: the adapter records of the machine (and of a network namespace
// made for the test, with a veth holding two addresses and a hosts file of
// its own), host lookups, and the members this platform cannot serve.
#include <gtest/gtest.h>

#include <net/if.h>
#include <netdb.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "net/ip_info/ip_info_engine.h"
#include "velquor.h"

namespace velquor {
namespace {

struct Events {
  std::vector<std::pair<int, std::string>> errors;
  std::vector<std::pair<int, std::string>> completions;
};

int Sink(void* context, int id, int, void** argv, int*) {
  auto* events = static_cast<Events*>(context);
  if (id == VELQUOR_IPINFO_EVENT_ERROR) {
    events->errors.push_back({static_cast<int>(reinterpret_cast<intptr_t>(argv[0])), static_cast<const char*>(argv[1])});
  } else if (id == VELQUOR_IPINFO_EVENT_REQUESTCOMPLETE) {
    events->completions.push_back(
        {static_cast<int>(reinterpret_cast<intptr_t>(argv[1])), static_cast<const char*>(argv[2])});
  }
  return 0;
}

class IpInfoComponent : public ::testing::Test {
 protected:
  void SetUp() override { h = Velquor_IPInfo_Create(Sink, &events, 0); }
  void TearDown() override { Velquor_IPInfo_Destroy(h); }
  std::string Text(int p) { return static_cast<const char*>(Velquor_IPInfo_Get(h, p, 0, nullptr, nullptr)); }
  int Number(int p) { return static_cast<int>(reinterpret_cast<intptr_t>(Velquor_IPInfo_Get(h, p, 0, nullptr, nullptr))); }
  std::string Config(const char* text) {
    void* argv[2] = {const_cast<char*>(text), nullptr};
    int lens[2] = {0, 0};
    Velquor_IPInfo_Do(h, VELQUOR_IPINFO_METHOD_CONFIG, 1, argv, lens, nullptr);
    return argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
  }
  void* h = nullptr;
  Events events;
};

TEST_F(IpInfoComponent, LoopbackRecordAndAdapterIndex) {
  const int count = Number(VELQUOR_IPINFO_PROP_ADAPTERCOUNT);
  ASSERT_GE(count, 1);
  EXPECT_TRUE(events.errors.empty()) << "creation raises no Error events";
  int loopback = -1;
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(Velquor_IPInfo_Set(h, VELQUOR_IPINFO_PROP_ADAPTERINDEX, 0, reinterpret_cast<void*>(intptr_t{i}), 0), 0);
    // The system's index of the interface.
    const std::string adapter = Text(VELQUOR_IPINFO_PROP_ADAPTERNAME);
    EXPECT_EQ(Number(VELQUOR_IPINFO_PROP_ADAPTERDEVICEINDEX), static_cast<int>(if_nametoindex(adapter.c_str())))
        << adapter;
    EXPECT_GT(Number(VELQUOR_IPINFO_PROP_ADAPTERDEVICEINDEX), 0) << adapter;
    if (Text(VELQUOR_IPINFO_PROP_ADAPTERIPADDRESS) == "127.0.0.1") loopback = i;
  }
  ASSERT_GE(loopback, 0);
  Velquor_IPInfo_Set(h, VELQUOR_IPINFO_PROP_ADAPTERINDEX, 0, reinterpret_cast<void*>(intptr_t{loopback}), 0);
  EXPECT_EQ(Text(VELQUOR_IPINFO_PROP_ADAPTERNAME), "lo");
  EXPECT_NE(Text(VELQUOR_IPINFO_PROP_ADAPTERTYPE).find("LOOPBACK"), std::string::npos);
  EXPECT_EQ(Text(VELQUOR_IPINFO_PROP_ADAPTERSUBNETMASK), "255.0.0.0");
  EXPECT_EQ(Text(VELQUOR_IPINFO_PROP_ADAPTERBROADCASTADDRESS), "127.255.255.255");
  EXPECT_EQ(Config("AdapterMTU"), std::to_string(65536));
  EXPECT_EQ(Config("AdapterMetric"), "0");

  // AdapterIndex = AdapterCount is refused and the index stays.
  EXPECT_EQ(Velquor_IPInfo_Set(h, VELQUOR_IPINFO_PROP_ADAPTERINDEX, 0, reinterpret_cast<void*>(intptr_t{count}), 0),
            VELQUOR_ERR_ARRAY_INDEX);
  EXPECT_STREQ(Velquor_IPInfo_GetLastError(h), "Invalid index (SetAdapterIndex).");
  EXPECT_EQ(Number(VELQUOR_IPINFO_PROP_ADAPTERINDEX), loopback);
}

TEST_F(IpInfoComponent, EveryNumberAndTheFeaturesNotAvailable) {
  const std::map<int, bool> notAvailable = {{3, true},  {5, true},  {6, true},  {7, true},  {8, true},  {11, true},
                                            {12, true}, {13, true}, {14, true}, {16, true}, {17, true}, {18, true},
                                            {19, true}, {20, true}, {23, true}, {24, true}, {25, true}, {26, true},
                                            {27, true}, {28, true}, {29, true}, {34, true}, {36, true}, {37, true},
                                            {38, true}, {39, true}, {40, true}, {41, true}, {42, true}, {43, true}};
  const int settable306[] = {37, 41, 42, 43};
  for (int p = 1; p <= 43; ++p) {
    SCOPED_TRACE(p);
    void* v = Velquor_IPInfo_Get(h, p, 0, nullptr, nullptr);
    EXPECT_EQ(Velquor_IPInfo_GetLastErrorCode(h), 0);
    if (notAvailable.count(p) != 0) {
      EXPECT_STREQ(Velquor_IPInfo_GetLastError(h), "Feature not available.");
      // Texts read empty, numbers 0.
      if (v != nullptr && reinterpret_cast<intptr_t>(v) > 4096) {
        EXPECT_STREQ(static_cast<const char*>(v), "");
      }
    } else {
      EXPECT_STREQ(Velquor_IPInfo_GetLastError(h), "");
    }
    const bool is306 = std::find(std::begin(settable306), std::end(settable306), p) != std::end(settable306);
    if (p == 9 || p == 30 || p == 32) continue;
    const int rc = Velquor_IPInfo_Set(h, p, 0, "", 0);
    EXPECT_EQ(rc, is306 ? VELQUOR_IPINFO_ERR_NOT_AVAILABLE : VELQUOR_ERR_FAILED);
  }
  const int methods306[] = {VELQUOR_IPINFO_METHOD_DHCPRELEASE, VELQUOR_IPINFO_METHOD_DHCPRENEW,
                            VELQUOR_IPINFO_METHOD_DISPLAYDNSCACHE, VELQUOR_IPINFO_METHOD_FLUSHDNSCACHE,
                            VELQUOR_IPINFO_METHOD_GETMAC};
  for (int m : methods306) {
    void* argv[2] = {const_cast<char*>("127.0.0.1"), nullptr};
    int lens[2] = {0, 0};
    EXPECT_EQ(Velquor_IPInfo_Do(h, m, 1, argv, lens, nullptr), VELQUOR_IPINFO_ERR_NOT_AVAILABLE) << m;
    EXPECT_STREQ(Velquor_IPInfo_GetLastError(h), "Feature not available.");
  }
}

TEST_F(IpInfoComponent, LookupsAndTheirEvents) {
  // An invalid dotted quad: 134, and RequestComplete with it.
  void* argv[2] = {const_cast<char*>("300.1.1.1"), nullptr};
  int lens[2] = {0, 0};
  EXPECT_EQ(Velquor_IPInfo_Do(h, VELQUOR_IPINFO_METHOD_RESOLVEADDRESS, 1, argv, lens, nullptr),
            VELQUOR_IPINFO_ERR_UNKNOWN_HOST);
  EXPECT_STREQ(Velquor_IPInfo_GetLastError(h), "Could not resolve remote host: No such host is known.");
  ASSERT_EQ(events.completions.size(), 1u);
  EXPECT_EQ(events.completions[0].first, VELQUOR_IPINFO_ERR_UNKNOWN_HOST);
  EXPECT_EQ(events.completions[0].second, "Could not resolve remote host: No such host is known.");
  // A loopback name: one RequestComplete with 0, the address as the result.
  void* name[2] = {const_cast<char*>("localhost"), nullptr};
  EXPECT_EQ(Velquor_IPInfo_Do(h, VELQUOR_IPINFO_METHOD_RESOLVENAME, 1, name, lens, nullptr), 0);
  EXPECT_STREQ(static_cast<const char*>(name[1]), "127.0.0.1");
  ASSERT_EQ(events.completions.size(), 2u);
  EXPECT_EQ(events.completions[1].first, 0);
  EXPECT_EQ(events.completions[1].second, "");
  // Setting HostAddress looks the address up.
  EXPECT_EQ(Velquor_IPInfo_Set(h, VELQUOR_IPINFO_PROP_HOSTADDRESS, 0, "127.0.0.1", 0), 0);
  EXPECT_FALSE(Text(VELQUOR_IPINFO_PROP_HOSTNAME).empty());
  EXPECT_EQ(events.completions.size(), 3u);
  // An empty text looks nothing up and raises nothing.
  EXPECT_EQ(Velquor_IPInfo_Set(h, VELQUOR_IPINFO_PROP_HOSTNAME, 0, "", 0), 0);
  EXPECT_EQ(events.completions.size(), 3u);
  EXPECT_FALSE(Text(VELQUOR_IPINFO_PROP_LOCALHOST).empty());
}

// ---- In a network and mount namespace of the test's own ---------------------

// Runs body in a child with new network and mount namespaces (the veth and
// hosts file below), returns what it wrote, or "" when namespaces cannot be
// made here.
// Mounts a file holding text over target (in the child's mount namespace).
bool MountText(const char* target, const char* text) {
  char path[] = "/tmp/velquor-etc-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  const bool written = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
  close(fd);
  const bool mounted = written && mount(path, target, nullptr, MS_BIND, nullptr) == 0;
  unlink(path);  // the mount keeps the file
  return mounted;
}

// The name service of the namespace: the hosts file below, then a DNS
// server on loopback where nothing listens (a name not in the file is a
// temporary failure); "hosts: files" alone makes it "no such host". The
// host database reads the choice once per process.
constexpr char kFilesThenDns[] = "hosts: files dns\n";
constexpr char kFilesOnly[] = "hosts: files\n";

std::string InNamespace(std::string (*body)(), const char* nsswitch = kFilesThenDns) {
  return test_util::InChildProcess([body, nsswitch]() -> std::string {
    std::string out;
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        MountText("/etc/hosts",
                  "127.0.0.1 localhost\n10.9.0.1 three.test alias3\n10.9.0.2 three.test\n10.9.0.3 three.test\n"
                  "::1 v6host.test\n") &&
        MountText("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n") &&
        MountText("/etc/nsswitch.conf", nsswitch) &&
        std::system("ip link set lo up && ip link add vq0 type veth peer name vq1 && "
                    "ip addr add 10.203.0.1/24 dev vq0 && ip addr add 10.203.0.2/24 dev vq0") == 0) {
      out = body();
    }
    return out;
  });
}

TEST(IpInfoNamespace, VethWithTwoAddressesAndHostsFileLookups) {
  const std::string out = InNamespace([]() -> std::string {
    IpInfoEngine e;
    e.Reset();
    std::string s;
    for (int i = 0; i < e.GetAdapterCount(); ++i) {
      e.SetAdapterIndex(i);
      s += std::string("adapter ") + e.AdapterText(kAdapterName) + " " + e.AdapterText(kAdapterAddress) + " " +
           e.AdapterText(kAdapterMask) + " " + e.GetAdapterBroadcastAddress() + "\n";
    }
    s += "name " + std::to_string(e.ResolveName("three.test")) + " " + e.HostAddress.Data() + "|" +
         e.OtherAddresses.Data() + "|" + e.HostAliases.Data() + "\n";
    e.UseIPv6 = true;
    s += "v6address " + std::to_string(e.ResolveAddress("::1")) + " " + e.HostName.Data() + "\n";
    const int missing = e.ResolveName("no-such-host.test");
    s += "v6missing " + std::to_string(missing != 0) + " " + e.lastErrorText.Data() + "\n";
    return s;
  });
  if (out.empty()) GTEST_SKIP() << "network namespaces cannot be made here";
  EXPECT_NE(out.find("adapter lo 127.0.0.1 255.0.0.0 127.255.255.255\n"), std::string::npos) << out;
  EXPECT_NE(out.find("adapter vq0 10.203.0.1 255.255.255.0 10.203.0.255\n"), std::string::npos) << out;
  EXPECT_NE(out.find("adapter vq0 10.203.0.2 255.255.255.0 10.203.0.255\n"), std::string::npos) << out;
  EXPECT_NE(out.find("name 0 10.9.0.1|10.9.0.2 10.9.0.3|alias3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("v6address 0 v6host.test\n"), std::string::npos) << out;
  EXPECT_NE(out.find("v6missing 1 "), std::string::npos) << out;
}

// A failed lookup answers one code per kind of failure in both families,
// with RequestComplete carrying it: 134 for a name the name service does not
// know (or an address text that is none), 135 when the name service fails
// for now.
// One lookup through the component's properties in a family: its code,
// its last error text and the RequestComplete events it raised, as a line.
std::string LookupLine(bool ipv6, int property, const char* text) {
  Events events;
  void* h = Velquor_IPInfo_Create(Sink, &events, 0);
  void* argv[2] = {const_cast<char*>(ipv6 ? "UseIPv6=true" : "UseIPv6=false"), nullptr};
  int lens[2] = {0, 0};
  Velquor_IPInfo_Do(h, VELQUOR_IPINFO_METHOD_CONFIG, 1, argv, lens, nullptr);
  const int rc = Velquor_IPInfo_Set(h, property, 0, text, 0);
  std::string line = std::string(ipv6 ? "v6 " : "v4 ") + text + " " + std::to_string(rc) + " " +
                     Velquor_IPInfo_GetLastError(h) + " |";
  for (const auto& c : events.completions) line += " " + std::to_string(c.first) + " " + c.second;
  Velquor_IPInfo_Destroy(h);
  return line + "\n";
}

// A failed lookup answers one code per kind of failure in both families,
// with RequestComplete carrying it: 134 for a name or address the name
// service does not know (or an address text that is none), 135 when the
// name service fails for now.
TEST(IpInfoNamespace, FailedLookupsAnswerTheirCodeAndComplete) {
  const std::string temporary = InNamespace([]() -> std::string {
    return LookupLine(false, VELQUOR_IPINFO_PROP_HOSTNAME, "no-such-host.test") +
           LookupLine(true, VELQUOR_IPINFO_PROP_HOSTNAME, "no-such-host.test");
  });
  if (temporary.empty()) GTEST_SKIP() << "network and mount namespaces cannot be made here";
  const std::string unknown = InNamespace(
      []() -> std::string {
        std::string s;
        for (const bool ipv6 : {false, true}) {
          s += LookupLine(ipv6, VELQUOR_IPINFO_PROP_HOSTNAME, "no-such-host.test");
          s += LookupLine(ipv6, VELQUOR_IPINFO_PROP_HOSTADDRESS, "fe80::zz:1");
        }
        return s + LookupLine(false, VELQUOR_IPINFO_PROP_HOSTADDRESS, "10.9.9.9");
      },
      kFilesOnly);
  const std::string notFound = "134 Could not resolve remote host: No such host is known. |"
                               " 134 Could not resolve remote host: No such host is known.\n";
  for (const char* v : {"v4 ", "v6 "}) {
    SCOPED_TRACE(v);
    const std::string prefix = std::string(v) + "no-such-host.test 135 Could not resolve remote host: the name "
                                                "service failed for now (";
    EXPECT_EQ(temporary.find(prefix), temporary.find(v)) << temporary;
    EXPECT_NE(temporary.find("). | 135 Could not resolve remote host: the name service failed for now ("),
              std::string::npos)
        << temporary;
    EXPECT_NE(unknown.find(std::string(v) + "no-such-host.test " + notFound), std::string::npos) << unknown;
    EXPECT_NE(unknown.find(std::string(v) + "fe80::zz:1 " + notFound), std::string::npos) << unknown;
  }
  EXPECT_NE(unknown.find("v4 10.9.9.9 " + notFound), std::string::npos) << unknown;
}

}  // namespace
}  // namespace velquor
