// What one large LDAP entry costs the component: the peak memory of adding
// and of reading back an entry of 50 values of 1 MiB, by a component
// created without an event sink and by one with a sink, each in a child
// process (the factors ldap.h states), beside ldapsearch reading the same
// entry. The trail's hex dump, about five times the message, is made only
// for a host with a sink. The sanitized build moves a tenth and checks the
// results only: its allocator keeps freed blocks and the peak says nothing
// there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "child_process.h"
#include "directory/slapd_peer.h"
#include "test_util.h"
#include "velquor/directory/ldap.h"

namespace velquor {
namespace {

using namespace ldap_test;

constexpr bool kMeasured = test_util::kResidentSizesMeasure;
constexpr int kValues = kMeasured ? 50 : 5;
constexpr int kValueBytes = 1 << 20;
constexpr int64_t kEntryBytes = int64_t{kValues} * kValueBytes;
constexpr char kBig[] = "cn=big,dc=example,dc=com";

// Value k: every byte value in turn from k on, so that the values differ
// and the dump shows printable characters and dots.
std::string Value(int k) {
  std::string value(kValueBytes, '\0');
  for (int i = 0; i < kValueBytes; ++i) value[i] = static_cast<char>(i + k);
  return value;
}

// Writes the LDIF of the base and of kBig with its values: argv is the
// file, the number of values and their size.
constexpr char kLdifWriter[] = R"PY(
import base64, sys
path, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "w") as out:
    out.write("dn: dc=example,dc=com\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n")
    out.write("dn: cn=big,dc=example,dc=com\nobjectClass: inetOrgPerson\ncn: big\nsn: big\n")
    pattern = bytes(range(256)) * (size // 256 + 2)
    for k in range(count):
        out.write("jpegPhoto:: " + base64.b64encode(pattern[k:k + size]).decode() + "\n")
)PY";

// A component through the exported functions; with a sink it counts the
// PITrail events and the length of the longest message they carried.
class Component {
 public:
  explicit Component(bool sink) : handle_(Velquor_LDAP_Create(sink ? &Component::Sink : nullptr, this, 0)) {}
  ~Component() { Velquor_LDAP_Destroy(handle_); }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  int Set(int property, const std::string& value, int index = 0) {
    return Velquor_LDAP_Set(handle_, property, index, value.data(), static_cast<int>(value.size()));
  }
  int SetInt(int property, intptr_t value) {
    return Velquor_LDAP_Set(handle_, property, 0, reinterpret_cast<void*>(value), 0);
  }
  int Do(int method, const char* text = nullptr) {
    void* args[2] = {const_cast<char*>(text), nullptr};
    int lens[2] = {0, 0};
    return Velquor_LDAP_Do(handle_, method, text != nullptr ? 1 : 0, args, lens, nullptr);
  }
  intptr_t Int(int property) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_LDAP_Get(handle_, property, 0, &length, nullptr));
  }
  std::string Text(int property, int index) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_LDAP_Get(handle_, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  std::string Bytes(int property, int index) {
    int length = 0;
    const char* data = static_cast<const char*>(Velquor_LDAP_Get(handle_, property, index, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "";
  }
  void PointAt(int port) {
    Set(VELQUOR_LDAP_PROP_SERVERNAME, "127.0.0.1");
    SetInt(VELQUOR_LDAP_PROP_SERVERPORT, port);
    SetInt(VELQUOR_LDAP_PROP_TIMEOUT, 60);
    Set(VELQUOR_LDAP_PROP_DN, kAdmin);
    Set(VELQUOR_LDAP_PROP_PASSWORD, kAdminPassword);
  }

  int trails = 0;
  size_t longestTrail = 0;

 private:
  static int Sink(void* context, int id, int, void** argv, int*) {
    Component& c = *static_cast<Component*>(context);
    if (id == VELQUOR_LDAP_EVENT_PITRAIL) {
      ++c.trails;
      c.longestTrail = std::max(c.longestTrail, std::strlen(static_cast<const char*>(argv[2])));
    }
    return 0;
  }
  void* handle_;
};

class LdapAnswerMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/velquor_ldap_big_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      why_ = "no scratch folder";
      return;
    }
    const std::string writer = std::string(dir) + "/ldif.py";
    const std::string ldif = std::string(dir) + "/big.ldif";
    std::ofstream(writer) << kLdifWriter;
    const std::string make =
        "python3 " + writer + " " + ldif + " " + std::to_string(kValues) + " " + std::to_string(kValueBytes);
    if (std::system(make.c_str()) != 0) {
      why_ = "python3 could not write the LDIF";
    } else {
      peer_ = new SlapdPeer();
      // A request of the size of the entry is taken from a bound client.
      why_ = peer_->Start(ldif, {}, {}, "sockbuf_max_incoming_auth 268435456\n");
    }
    peer_test::RemoveFolder(dir);
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
  }

  static SlapdPeer* peer_;
  static std::string why_;
};

SlapdPeer* LdapAnswerMemory::peer_ = nullptr;
std::string LdapAnswerMemory::why_;

// The peak of reading the entry: the message as received and its attribute
// rows, and with a sink its trail; of adding one: the request, and with a
// sink its trail. ldapsearch's peak for the same entry is printed beside.
TEST_F(LdapAnswerMemory, ALargeEntryWithAndWithoutASink) {
  const std::string ldapsearch = test_util::InChildProcess([&] {
    const std::string command = "ldapsearch -x -LLL -H ldap://127.0.0.1:" + std::to_string(peer_->port()) +
                                " -D " + kAdmin + " -w " + kAdminPassword + " -b " + kBig +
                                " -s base '(objectClass=*)' jpegPhoto > /dev/null 2>&1";
    const int rc = std::system(command.c_str());
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return std::to_string(rc) + " " + std::to_string(usage.ru_maxrss);
  });
  std::printf("[ memory   ] ldapsearch reading an entry of %d values of %d bytes: rc, peak KiB %s\n", kValues,
              kValueBytes, ldapsearch.c_str());
  const struct {
    const char* what;
    bool add;
    bool sink;
    double factor;  // the bound of the peak growth, times the entry's size
  } cases[] = {
      {"search", false, false, 2.5},
      {"search", false, true, 7.5},
      {"add", true, false, 1.5},
      {"add", true, true, 6.5},
  };
  int added = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.sink ? ", with a sink" : ", without a sink"));
    const std::string dn = "cn=added" + std::to_string(++added) + ",dc=example,dc=com";
    const std::string answer = test_util::InChildProcess([&] {
      test_util::ReturnFreeMemory();
      Component h(c.sink);
      h.PointAt(peer_->port());
      if (h.Do(VELQUOR_LDAP_METHOD_BIND) != 0) return std::string("bind failed");
      int rc = 0;
      long growth = 0;
      int values = 0;  // the values read back (or sent) as they should be
      if (c.add) {
        h.SetInt(VELQUOR_LDAP_PROP_ATTRCOUNT, 3 + kValues);
        const char* rows[3][2] = {{"objectClass", "inetOrgPerson"}, {"cn", "added"}, {"sn", "added"}};
        for (int i = 0; i < 3; ++i) {
          h.Set(VELQUOR_LDAP_PROP_ATTRTYPE, rows[i][0], i);
          h.Set(VELQUOR_LDAP_PROP_ATTRVALUE, rows[i][1], i);
        }
        h.Set(VELQUOR_LDAP_PROP_ATTRTYPE, "jpegPhoto", 3);
        for (int k = 0; k < kValues; ++k) values += h.Set(VELQUOR_LDAP_PROP_ATTRVALUE, Value(k), 3 + k) == 0 ? 1 : 0;
        h.Set(VELQUOR_LDAP_PROP_DN, dn);
        test_util::ReturnFreeMemory();
        growth = test_util::PeakResidentGrowthKib([&] { rc = h.Do(VELQUOR_LDAP_METHOD_ADD); });
        if (h.Int(VELQUOR_LDAP_PROP_RESULTCODE) != 0) values = -1;
      } else {
        h.Set(VELQUOR_LDAP_PROP_DN, kBig);
        h.SetInt(VELQUOR_LDAP_PROP_SEARCHSCOPE, 0);
        h.SetInt(VELQUOR_LDAP_PROP_ATTRCOUNT, 0);
        test_util::ReturnFreeMemory();
        growth = test_util::PeakResidentGrowthKib([&] { rc = h.Do(VELQUOR_LDAP_METHOD_SEARCH, "(objectClass=*)"); });
        // The values continue untyped after the first row of jpegPhoto.
        const int rows = static_cast<int>(h.Int(VELQUOR_LDAP_PROP_ATTRCOUNT));
        int first = 0;
        while (first < rows && h.Text(VELQUOR_LDAP_PROP_ATTRTYPE, first) != "jpegPhoto") ++first;
        for (int k = 0; k < kValues && first + k < rows; ++k) {
          values += h.Bytes(VELQUOR_LDAP_PROP_ATTRVALUE, first + k) == Value(k) ? 1 : 0;
        }
      }
      return std::to_string(rc) + " " + std::to_string(values) + " " + std::to_string(h.trails) + " " +
             std::to_string(h.longestTrail) + " " + std::to_string(growth);
    });
    int rc = -1, values = -1, trails = -1;
    long longest = -1, growth = -1;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d %d %ld %ld", &rc, &values, &trails, &longest, &growth), 5) << answer;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(values, kValues);
    if (c.sink) {
      // The bind's request and response, and this operation's (a search's
      // entry and its end).
      EXPECT_EQ(trails, c.add ? 4 : 5);
      EXPECT_GT(longest, 4 * kEntryBytes);
    } else {
      EXPECT_EQ(trails, 0);
    }
    const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(kEntryBytes);
    std::printf("[ memory   ] LDAP %s of an entry of %lld bytes%s: peak growth %ld KiB, %.2f times the entry\n",
                c.what, static_cast<long long>(kEntryBytes), c.sink ? " with a sink" : "", growth, factor);
    if (kMeasured) {
      EXPECT_LT(factor, c.factor);
    }
  }
}

}  // namespace
}  // namespace velquor
