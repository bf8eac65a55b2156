// The frame's rules, checked for every component that include/velquor.h
// declares (VELQUOR_COMPONENTS): the fourteen exports of the shared library,
// property 0 and 8000, the 10000/20000 forms, read-only and unknown numbers,
// index errors, counts and times a property cannot hold, the names "Config"
// answers itself, internal methods, NULL handles, handler failures reported
// through the Error event, and create/destroy loops. What each component has comes from its own tables
// (DescribeComponent_<Comp>), so declaring a component is enough to cover it.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/frame/component_api.h"
#include "foundation/frame/declared_components.h"
#include "velquor.h"

namespace velquor {
namespace {

// The fourteen functions of one component, from the shared library.
struct Exports {
  int (*staticInit)(void*);
  int (*staticDestroy)();
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  int (*checkIndex)(void*, int, int);
  void* (*get)(void*, int, int, int*, int64_t*);
  int (*set)(void*, int, int, const void*, int);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
  const char* (*getLastError)(void*);
  int (*getLastErrorCode)(void*);
  int (*setLastErrorAndCode)(void*, int, const char*);
  const char* (*getEventError)(void*);
  int (*getEventErrorCode)(void*);
  int (*setEventErrorAndCode)(void*, int, const char*);
};

constexpr const char* kOperations[] = {
    "StaticInit",   "StaticDestroy",       "Create",        "Destroy",           "CheckIndex",
    "Get",          "Set",                 "Do",            "GetLastError",      "GetLastErrorCode",
    "SetLastErrorAndCode", "GetEventError", "GetEventErrorCode", "SetEventErrorAndCode",
};
static_assert(sizeof(Exports) == sizeof(kOperations) / sizeof(kOperations[0]) * sizeof(void*));

struct Declared {
  const char* name;
  const ComponentDescription& (*describe)();
};
void PrintTo(const Declared& d, std::ostream* os) { *os << d.name; }

#define VELQUOR_LIST_COMPONENT(Comp) Declared{#Comp, &DescribeComponent_##Comp},
constexpr Declared kDeclared[] = {VELQUOR_COMPONENTS(VELQUOR_LIST_COMPONENT)};
#undef VELQUOR_LIST_COMPONENT

void* SharedLibrary() {
  static void* library = dlopen(VELQUOR_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return library;
}

// Looks up the fourteen functions; names the missing ones in *missing.
bool LoadExports(const char* component, Exports* out, std::string* missing) {
  void* library = SharedLibrary();
  if (library == nullptr) {
    *missing = dlerror();
    return false;
  }
  void** slots = reinterpret_cast<void**>(out);
  for (std::size_t i = 0; i < sizeof(kOperations) / sizeof(kOperations[0]); ++i) {
    std::string symbol = std::string("Velquor_") + component + "_" + kOperations[i];
    slots[i] = dlsym(library, symbol.c_str());
    if (slots[i] == nullptr) *missing += symbol + " ";
  }
  return missing->empty();
}

int AsInt(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
void* AsPtr(intptr_t v) { return reinterpret_cast<void*>(v); }

class Conformance : public ::testing::TestWithParam<Declared> {
 protected:
  void SetUp() override {
    desc_ = &GetParam().describe();
    std::string missing;
    ASSERT_TRUE(LoadExports(GetParam().name, &x_, &missing)) << missing;
    h_ = x_.create(nullptr, nullptr, 0);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    if (h_ != nullptr) {
      EXPECT_EQ(x_.destroy(h_), 0);
    }
  }

  // Config with one text; the answer in *answer.
  int Config(const char* text, std::string* answer = nullptr, int number = 0) {
    void* argv[3] = {const_cast<char*>(text), nullptr, nullptr};
    int lens[3] = {0, 0, 0};
    int code = x_.doMethod(h_, number != 0 ? number : desc_->configMethod, 1, argv, lens, nullptr);
    if (answer != nullptr) *answer = argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "(null)";
    return code;
  }

  // A property's value as text, whatever its kind.
  std::string Read(const PropertyDescription& p, int number, int index) {
    int length = 0;
    int64_t wide = 0;
    void* r = x_.get(h_, number, index, &length, &wide);
    switch (p.kind) {
      case 's': return r != nullptr ? std::string(static_cast<const char*>(r)) : "(null)";
      case 'b': return r != nullptr ? std::string(static_cast<const char*>(r), length) : "(null)";
      case 'l': return std::to_string(wide);
      default: return std::to_string(AsInt(r));
    }
  }

  const ComponentDescription* desc_ = nullptr;
  Exports x_{};
  void* h_ = nullptr;
};

TEST_P(Conformance, NamesTheComponentItExports) { EXPECT_STREQ(desc_->name, GetParam().name); }

TEST_P(Conformance, NullHandles) {
  EXPECT_EQ(x_.staticInit(nullptr), 0);
  EXPECT_EQ(x_.staticDestroy(), 0);
  EXPECT_EQ(x_.destroy(nullptr), 0);
  EXPECT_EQ(x_.checkIndex(nullptr, 1, 0), 200);
  EXPECT_EQ(x_.get(nullptr, 1, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(x_.set(nullptr, 1, 0, nullptr, 0), 200);
  EXPECT_EQ(x_.doMethod(nullptr, desc_->configMethod, 0, nullptr, nullptr, nullptr), 200);
  EXPECT_EQ(x_.getLastError(nullptr), nullptr);
  EXPECT_EQ(x_.getLastErrorCode(nullptr), 200);
  EXPECT_EQ(x_.setLastErrorAndCode(nullptr, 1, "x"), 200);
  EXPECT_EQ(x_.getEventError(nullptr), nullptr);
  EXPECT_EQ(x_.getEventErrorCode(nullptr), 200);
  EXPECT_EQ(x_.setEventErrorAndCode(nullptr, 1, "x"), 200);
}

TEST_P(Conformance, VersionCodePageAndTheOtherForms) {
  EXPECT_STREQ(static_cast<const char*>(x_.get(h_, VELQUOR_PROPERTY_VERSION, 0, nullptr, nullptr)),
               VELQUOR_VERSION_TEXT);
  EXPECT_EQ(AsInt(x_.get(h_, VELQUOR_PROPERTY_CODEPAGE, 0, nullptr, nullptr)), 0);
  EXPECT_EQ(x_.set(h_, VELQUOR_PROPERTY_CODEPAGE, 0, AsPtr(65001), 0), -1);
  std::string answer;
  ASSERT_EQ(Config("CodePage=65001"), 0);
  EXPECT_EQ(AsInt(x_.get(h_, VELQUOR_PROPERTY_CODEPAGE + 10000, 0, nullptr, nullptr)), 65001);
  for (const PropertyDescription& p : desc_->properties) {
    if (p.indexed && x_.checkIndex(h_, p.number, 0) != 0) continue;  // an empty collection
    // Some properties have nothing to answer in a new object (no current
    // element, say); the other forms must then fail the same way.
    const std::string plain = Read(p, p.number, 0);
    const int code = x_.getLastErrorCode(h_);
    EXPECT_EQ(Read(p, p.number + 10000, 0), plain) << p.name;
    EXPECT_EQ(x_.getLastErrorCode(h_), code) << p.name;
    EXPECT_EQ(Read(p, p.number + 20000, 0), plain) << p.name;
    EXPECT_EQ(x_.getLastErrorCode(h_), code) << p.name;
    // Set takes only the plain number.
    EXPECT_EQ(x_.set(h_, p.number + 10000, 0, nullptr, 0), -1) << p.name;
  }
}

TEST_P(Conformance, ReadOnlyAndUnknownPropertiesLeaveTheLastError) {
  const int unknown = static_cast<int>(desc_->properties.size()) + 1;
  std::vector<int> numbers = {unknown, 7999, 9999};
  for (const PropertyDescription& p : desc_->properties) {
    if (!p.writable) numbers.push_back(p.number);
  }
  for (int number : numbers) {
    x_.setLastErrorAndCode(h_, 55, "earlier");
    EXPECT_EQ(x_.set(h_, number, 0, "x", 1), -1) << number;
    EXPECT_EQ(x_.getLastErrorCode(h_), 55) << number;
    EXPECT_STREQ(x_.getLastError(h_), "earlier") << number;
  }
  EXPECT_EQ(x_.get(h_, unknown, 0, nullptr, nullptr), nullptr);
  // A property read clears the last error, its code and its text together.
  const PropertyDescription& first = desc_->properties[0];
  x_.setLastErrorAndCode(h_, 55, "earlier");
  Read(first, first.number, 0);
  if (!first.indexed) {
    EXPECT_EQ(x_.getLastErrorCode(h_), 0);
    EXPECT_STREQ(x_.getLastError(h_), "");
  }
}

TEST_P(Conformance, IndexErrors) {
  for (const PropertyDescription& p : desc_->properties) {
    if (!p.indexed) {
      EXPECT_EQ(x_.checkIndex(h_, p.number, 1 << 30), 0) << p.name;
      continue;
    }
    EXPECT_EQ(x_.checkIndex(h_, p.number, -1), 280) << p.name;
    EXPECT_EQ(x_.checkIndex(h_, p.number, 1 << 30), 280) << p.name;
    x_.setLastErrorAndCode(h_, 55, "earlier");
    int length = 7;
    void* r = x_.get(h_, p.number, 1 << 30, &length, nullptr);
    EXPECT_EQ(x_.getLastErrorCode(h_), p.getterTakesAnyIndex ? 0 : 432) << p.name;
    const char* text = p.indexErrorText != nullptr ? p.indexErrorText : desc_->indexErrorText;
    // A row that answers any index itself keeps the code 0; it leaves its own
    // index text when it names one (a list's size read as 0), else none.
    const char* anyIndexText = p.indexErrorText != nullptr ? p.indexErrorText : "";
    EXPECT_STREQ(x_.getLastError(h_), p.getterTakesAnyIndex ? anyIndexText : text) << p.name;
    if (p.kind == 's' || p.kind == 'b') {
      ASSERT_NE(r, nullptr) << p.name;
      EXPECT_STREQ(static_cast<const char*>(r), "") << p.name;
    }
    if (p.kind == 'b') {
      EXPECT_EQ(length, 0) << p.name;
    }
    if (p.writable) {
      EXPECT_EQ(x_.set(h_, p.number, 1 << 30, nullptr, 0), 432) << p.name;
    }
  }
}

TEST_P(Conformance, ConfigAndInternalMethods) {
  std::string answer;
  EXPECT_EQ(Config("BuildInfo", &answer), 0);
  EXPECT_EQ(answer, "24.0.9357");
  EXPECT_EQ(Config("majorversion", &answer, desc_->configMethod + 10000), 0);
  EXPECT_EQ(answer, "24");
  // Any value of UseFIPSCompliantAPI is refused; the name alone goes down the chain.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Config("UseFIPSCompliantAPI=false"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "FIPS mode is not supported on the current platform.\n");
  EXPECT_STREQ(x_.getLastError(h_), "FIPS mode is not supported on the current platform.");
  EXPECT_EQ(Config("UseFIPSCompliantAPI"), -1);
  EXPECT_STREQ(x_.getLastError(h_), "Unknown config setting.");
  EXPECT_EQ(Config("NoSuchSettingAnywhere=1"), -1);
  EXPECT_EQ(x_.getLastErrorCode(h_), -1);

  // A number that is no method: 0 and no error.
  x_.setLastErrorAndCode(h_, 55, "earlier");
  EXPECT_EQ(x_.doMethod(h_, 1999, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(x_.getLastErrorCode(h_), 0);
  EXPECT_STREQ(x_.getLastError(h_), "");
  // 2003 with argc 2 clears argv[2] and returns -1.
  void* argv[3] = {AsPtr(1), AsPtr(2), AsPtr(3)};
  int lens[3] = {0, 0, 0};
  EXPECT_EQ(x_.doMethod(h_, 2003, 2, argv, lens, nullptr), -1);
  EXPECT_EQ(argv[2], nullptr);
  // Run-loop mode on and off, and a dispatch of a socket the object does not have.
  for (int internal : {VELQUOR_METHOD_RUNLOOP_ON, VELQUOR_METHOD_RUNLOOP_OFF}) {
    EXPECT_EQ(x_.doMethod(h_, internal, 0, nullptr, nullptr, nullptr), 0) << internal;
  }
  for (const MemberDescription& m : desc_->methods) {
    EXPECT_TRUE(m.number >= 2 && m.number < 10000 && (m.number < 2000 || m.number > 2003)) << m.name;
  }
}

// Every method called with one argument fewer than it takes, Config and the
// socket dispatch with none: each is refused with 436 and a text naming it,
// and neither vector is written. The vectors hold exactly argv[0..argc] and
// lens[0..argc] (on the heap, so that the address sanitizer sees a write past
// them), filled with a pattern that must stay.
TEST_P(Conformance, CallsWithTooFewArgumentsAreRefused) {
  struct Short {
    int number;
    const char* name;
    int takes;
  };
  std::vector<Short> calls = {{desc_->configMethod, "Config", 1}, {VELQUOR_METHOD_DISPATCH_SOCKET, "DispatchSocket", 1}};
  for (const MemberDescription& m : desc_->methods) {
    if (m.arguments > 0) calls.push_back({m.number, m.name, m.arguments});
  }
  for (const Short& c : calls) {
    const int argc = c.takes - 1;
    std::vector<void*> argv(argc + 1, AsPtr(0x5a5a));
    std::vector<int> lens(argc + 1, 0x5a5a);
    const int code = x_.doMethod(h_, c.number, argc, argv.data(), lens.data(), nullptr);
    if (c.number == VELQUOR_METHOD_DISPATCH_SOCKET && code == 0) continue;  // no socket level: nothing to dispatch
    EXPECT_EQ(code, VELQUOR_ERR_TOO_FEW_ARGUMENTS) << c.name;
    EXPECT_EQ(x_.getLastErrorCode(h_), VELQUOR_ERR_TOO_FEW_ARGUMENTS) << c.name;
    EXPECT_EQ(std::string(x_.getLastError(h_)), "Too few arguments: " + std::string(c.name) + " takes " +
                                                    std::to_string(c.takes) + ", " + std::to_string(argc) + " given.");
    for (int i = 0; i <= argc; ++i) {
      EXPECT_EQ(argv[i], AsPtr(0x5a5a)) << c.name << " argv[" << i << "]";
      EXPECT_EQ(lens[i], 0x5a5a) << c.name << " lens[" << i << "]";
    }
  }
}

// A handler that fails every event it gets except Error, whose arguments it records.
struct FailingHost {
  int errorId = 0;
  int errorEvents = 0;
  int errorCode = 0;
  std::string errorText;
  int failWith = 5;
  int errorFails = 0;

  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    (void)lens;
    FailingHost* host = static_cast<FailingHost*>(context);
    // The code and the text are the Error event's last two arguments (a
    // server's comes with the connection id first).
    if (id == host->errorId && argc >= 2) {
      ++host->errorEvents;
      host->errorCode = static_cast<int>(reinterpret_cast<intptr_t>(argv[argc - 2]));
      host->errorText = static_cast<const char*>(argv[argc - 1]);
      return host->errorFails;
    }
    return id >= 1 && id < 500 ? host->failWith : 0;
  }
};

// Arguments of the event's kinds with harmless values.
struct DefaultArgs {
  explicit DefaultArgs(const char* signature) {
    for (const char* k = signature; *k != 0; ++k) {
      switch (static_cast<EventArgKind>(*k)) {
        case EventArgKind::kInt: args.push_back(EventArg::Int(0)); break;
        case EventArgKind::kString: args.push_back(EventArg::Text("text")); break;
        case EventArgKind::kBytes: args.push_back(EventArg::Bytes(bytes, 3)); break;
        case EventArgKind::kInt64Ref: args.push_back(EventArg::Int64Ref(&wide)); break;
        case EventArgKind::kIntRef: args.push_back(EventArg::IntRef(&number)); break;
        case EventArgKind::kStringRef: args.push_back(EventArg::TextRef(&ref)); break;
      }
    }
  }
  std::vector<EventArg> args;
  char bytes[4] = {'a', 'b', 'c', 'd'};
  int64_t wide = 1;
  int32_t number = 2;
  const char* ref = "ref";
};

// Components of the library's own (static) copy, whose objects the test can
// reach directly to raise their events.
void* CreateLocal(const char* name, VelquorSink sink, void* context) {
#define VELQUOR_CREATE_LOCAL(Comp) \
  if (std::strcmp(#Comp, name) == 0) return Velquor_##Comp##_Create(sink, context, 0);
  VELQUOR_COMPONENTS(VELQUOR_CREATE_LOCAL)
#undef VELQUOR_CREATE_LOCAL
  return nullptr;
}

void DestroyLocal(const char* name, void* handle) {
#define VELQUOR_DESTROY_LOCAL(Comp) \
  if (std::strcmp(#Comp, name) == 0) Velquor_##Comp##_Destroy(handle);
  VELQUOR_COMPONENTS(VELQUOR_DESTROY_LOCAL)
#undef VELQUOR_DESTROY_LOCAL
}

TEST_P(Conformance, EveryFailedHandlerIsReportedThroughTheErrorEvent) {
  const EventInfo* error = nullptr;
  for (const EventInfo& e : desc_->events) {
    if (e.isError) error = &e;
  }
  for (const EventInfo& e : desc_->events) {
    FailingHost host;
    host.errorId = error != nullptr ? error->id : -1;
    host.errorFails = e.isError ? 5 : 0;
    void* h = CreateLocal(GetParam().name, &FailingHost::Sink, &host);
    ASSERT_NE(h, nullptr);
    ComponentApiBase* api = desc_->fromHandle(h);
    DefaultArgs a(e.signature);
    RaiseEvent(api, 0, e, a.args.data(), static_cast<int>(a.args.size()));
    const std::string text = std::string("An unhandled error occurred in the ") + e.name + " event handler";
    EXPECT_EQ(api->GetEventErrorCode(), 5) << e.name;
    EXPECT_EQ(api->GetEventError(), text) << e.name;
    if (e.isError) {
      EXPECT_EQ(host.errorEvents, 1) << "the Error event raises no second Error";
    } else if (error != nullptr) {
      EXPECT_EQ(host.errorEvents, 1) << e.name;
      EXPECT_EQ(host.errorCode, 5) << e.name;
      EXPECT_EQ(host.errorText, text) << e.name;
    }
    DestroyLocal(GetParam().name, h);
  }
}

// Counts and times: a value the property cannot hold is refused with a code
// and a text and leaves the value as it was; one it takes reads back as set
// (or as it was, where a Set has nothing to act on, such as a count of
// children without a document). A time above the seven digits of seconds
// the connection level holds reads back as that limit; a negative count
// empties its list where a header says so, and the socket components'
// times take no negative value (0).
bool IsCount(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, "Count") == 0; }
bool IsTime(const std::string& name) {
  return name.find("Timeout") != std::string::npos || name.find("TimeLimit") != std::string::npos ||
         name.find("Interval") != std::string::npos;
}

TEST_P(Conformance, CountsAndTimesOutsideTheirStoreAreRefused) {
  constexpr int64_t kMaxSeconds = 2147483;
  const int64_t counts[] = {600000000, 1073741825, INT32_MAX, -1, -600000000};
  const int64_t times[] = {-3000000, 3000000, INT32_MAX, INT32_MIN, -1};
  for (const PropertyDescription& p : desc_->properties) {
    const std::string name = p.name;
    if (!p.writable || p.indexed || (p.kind != 'i' && p.kind != 'l') || (!IsCount(name) && !IsTime(name))) continue;
    const bool count = IsCount(name);
    const auto set = [&](int64_t v) {
      int64_t wide = v;
      return p.kind == 'l' ? x_.set(h_, p.number, 0, &wide, 0) : x_.set(h_, p.number, 0, AsPtr(v), 0);
    };
    // A small value first, so that a list emptied by a refused count shows.
    set(count ? 2 : 5);
    std::vector<int64_t> values(count ? std::begin(counts) : std::begin(times), count ? std::end(counts) : std::end(times));
    // The cookie count that once ran the list's offsets past 2 GiB (seven
    // items a cookie); smaller lists could hold it, and would take gigabytes.
    if (name == "CookieCount") values.push_back(300000000);
    for (int64_t v : values) {
      SCOPED_TRACE(name + " = " + std::to_string(v));
      const std::string before = Read(p, p.number, 0);
      x_.setLastErrorAndCode(h_, 0, "");
      const int rc = set(v);
      const std::string text = x_.getLastError(h_);
      const std::string after = Read(p, p.number, 0);
      if (rc != 0) {
        EXPECT_NE(text, "") << rc;
        EXPECT_EQ(after, before) << rc;
        continue;
      }
      const bool held = after == std::to_string(v) || after == before;
      const bool capped = !count && v > kMaxSeconds && after == std::to_string(kMaxSeconds);
      const bool floored = v < 0 && after == "0";
      EXPECT_TRUE(held || capped || floored) << "read back " << after << " after " << before;
    }
  }
}

TEST_P(Conformance, CreateAndDestroyLoops) {
  for (int i = 0; i < 200; ++i) {
    void* h = x_.create(nullptr, nullptr, 0);
    ASSERT_NE(h, nullptr);
    if (i % 2 == 0) Config("BuildInfo");
    EXPECT_EQ(x_.destroy(h), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryComponent, Conformance, ::testing::ValuesIn(kDeclared),
                         [](const ::testing::TestParamInfo<Declared>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquor
