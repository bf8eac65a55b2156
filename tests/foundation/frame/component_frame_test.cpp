// The engine side of events (RaiseEvent), the value slots of by-reference
// strings, and the component object under memory exhaustion. The exported
// functions themselves are driven from C by component_frame_host.c.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/frame/capi_value_table.h"
#include "foundation/frame/component_event.h"
#include "foundation/frame/event_interface.h"
#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "velquor.h"

namespace velquor {
namespace {

// Records what reaches the component object's side of the interface.
class RecordingInterface : public ComponentEventInterface {
 public:
  void SetEventCodePage(int codePage) override { order.push_back("codepage:" + std::to_string(codePage)); }
  int WaitForEvents(int64_t&) override { return 0; }
  int WatchSocket(int64_t, int64_t, void*&) override { return 0; }
  int UnwatchSocket(void*) override { return 0; }
  int FireEvent(const EventInfo& info, EventArg* args, int argc) override {
    order.push_back(std::string("event:") + info.name);
    for (int i = 0; i < argc; ++i) {
      if (args[i].kind == EventArgKind::kInt) {
        seen.push_back(std::to_string(args[i].value));
      } else if (args[i].kind == EventArgKind::kString || args[i].kind == EventArgKind::kBytes) {
        seen.push_back(args[i].data);  // as a C string: up to the NUL
      } else if (args[i].kind == EventArgKind::kStringRef) {
        seen.push_back(*args[i].textRef);
        *args[i].textRef = replacement;
      }
    }
    return 7;
  }
  int FirePlatformRequest(int&, int&, void**, int*) override { return 0; }

  std::vector<std::string> order;
  std::vector<std::string> seen;
  const char* replacement = nullptr;
};

TEST(RaiseEvent, PreparesArgumentsAndRestoresBytes) {
  RecordingInterface iface;
  static constexpr EventInfo kInfo = {3, "Data", "sbbS"};
  char buffer[] = "abcdef";
  const char* ref = nullptr;
  EventArg args[] = {EventArg::Text(nullptr), EventArg::Bytes(buffer, 3), EventArg::Bytes(nullptr, 5),
                     EventArg::TextRef(&ref)};
  EXPECT_EQ(RaiseEvent(&iface, 65001, kInfo, args), 0);  // the handler's 7 does not reach the engine
  EXPECT_EQ(iface.order, (std::vector<std::string>{"codepage:65001", "event:Data"}));
  EXPECT_EQ(iface.seen, (std::vector<std::string>{"", "abc", "", ""}));
  EXPECT_STREQ(buffer, "abcdef");  // the byte after the array is back
  ASSERT_NE(ref, nullptr);         // a NULL text handed back reads as empty
  EXPECT_STREQ(ref, "");
}

TEST(RaiseEvent, DeliversNothingWithoutInterfaceOrOnMismatch) {
  static constexpr EventInfo kInfo = {1, "Count", "iI"};
  int32_t n = 4;
  EventArg good[] = {EventArg::Int(1), EventArg::IntRef(&n)};
  EXPECT_EQ(RaiseEvent(nullptr, 0, kInfo, good), 0);

  RecordingInterface iface;
  EventArg wrongKind[] = {EventArg::Int(1), EventArg::Int(2)};
  EventArg nullRef[] = {EventArg::Int(1), EventArg::IntRef(nullptr)};
  EventArg tooFew[] = {EventArg::Int(1)};
  EventArg tooMany[] = {EventArg::Int(1), EventArg::IntRef(&n), EventArg::Int(3)};
  RaiseEvent(&iface, 0, kInfo, wrongKind);
  RaiseEvent(&iface, 0, kInfo, nullRef);
  RaiseEvent(&iface, 0, kInfo, tooFew);
  RaiseEvent(&iface, 0, kInfo, tooMany);
  RaiseEvent(&iface, 0, kInfo, nullptr, 2);
  EXPECT_TRUE(iface.order.empty());
  RaiseEvent(&iface, 0, kInfo, good);
  EXPECT_EQ(iface.order.size(), 2u);
}

TEST(TypedEvent, IntegersAndTextsReachAnyInterfaceUnpacked) {
  // An event of integers and strings by value is packed in the engine; an
  // interface without its own packed form still sees the code page first and
  // then the arguments as FireEvent takes them.
  static constexpr Event<event_arg::Int, event_arg::Text, event_arg::Text> kPlain{MemberId{2, "Plain", ""}};
  struct Engine : ComponentBase {} engine;
  engine.CodePage = 1252;
  EXPECT_EQ(kPlain.Fire(engine, -3, "x", nullptr), 0);  // no interface: nothing happens
  RecordingInterface iface;
  engine.eventInterface = &iface;
  EXPECT_EQ(kPlain.Fire(engine, -3, "x", nullptr), 0);
  EXPECT_EQ(iface.order, (std::vector<std::string>{"codepage:1252", "event:Plain"}));
  EXPECT_EQ(iface.seen, (std::vector<std::string>{"-3", "x", ""}));
}

TEST(TypedEvent, ByReferenceTextsReachAnyInterfaceAndComeBack) {
  // Packed in the engine as well: an interface without its own packed form
  // gets the text by reference, and what its handler leaves (a NULL read as
  // empty) is the engine's afterwards.
  static constexpr Event<event_arg::Text, event_arg::TextRef> kRef{MemberId{4, "Ref", ""}};
  struct Engine : ComponentBase {} engine;
  engine.CodePage = 932;
  RecordingInterface iface;
  engine.eventInterface = &iface;
  const char* value = nullptr;
  iface.replacement = "new";
  EXPECT_EQ(kRef.Fire(engine, "name", value), 0);
  EXPECT_EQ(iface.order, (std::vector<std::string>{"codepage:932", "event:Ref"}));
  EXPECT_EQ(iface.seen, (std::vector<std::string>{"name", ""}));
  EXPECT_STREQ(value, "new");
  iface.replacement = nullptr;
  value = "old";
  kRef.Fire(engine, "name", value);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "");
}

TEST(CapiValueTable, SlotsByIndex) {
  CapiValueTable table(2);
  char text[] = "engine";
  EXPECT_EQ(table.SetSlot(-1, 0, text), -1);
  EXPECT_EQ(table.SetSlot(2, 0, text), -1);
  EXPECT_EQ(table.GetSlot(2, 0), nullptr);
  EXPECT_EQ(table.SetSlot(1, 932, text), 0);
  CapiValueSlot* slot = table.GetSlot(1, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->codePage, 932);
  EXPECT_EQ(slot->text, text);
  EXPECT_EQ(slot->owned, 0u);
  CapiValueSlot* fresh = table.GetSlot(0, 5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->text, nullptr);
  EXPECT_EQ(fresh->codePage, 5);

  // An owned copy is dropped when the slot is set to another pointer.
  ASSERT_EQ(SlotTakeCopy(slot, "copy"), 0);
  EXPECT_EQ(slot->owned, 1u);
  EXPECT_NE(slot->text, text);
  EXPECT_EQ(table.SetSlot(1, 0, text), 0);
  EXPECT_EQ(slot->owned, 0u);
  EXPECT_EQ(slot->text, text);

  CapiValueTable none(0);
  EXPECT_EQ(none.GetSlot(0, 0), nullptr);
  EXPECT_EQ(none.SetSlot(0, 0, text), -1);
}

struct FreedBlock {
  std::vector<unsigned char> bytes;
};

void RecordFree(const void* block, std::size_t size, void* context) {
  auto* freed = static_cast<std::vector<FreedBlock>*>(context);
  const auto* p = static_cast<const unsigned char*>(block);
  freed->push_back({std::vector<unsigned char>(p, p + size)});
}

TEST(CapiValueTable, OwnedCopiesAreWipedUnderZeroMemory) {
  std::vector<FreedBlock> freed;
  g_zero_memory_flag.store(1);
  {
    CapiValueTable table(1);
    CapiValueSlot* slot = table.GetSlot(0, 0);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(SlotTakeCopy(slot, "secret"), 0);
    memory_test_seam::SetFreeObserver(RecordFree, &freed);
  }
  memory_test_seam::Reset();
  g_zero_memory_flag.store(0);
  bool sawCopy = false;
  for (const FreedBlock& b : freed) {
    if (b.bytes.size() == 7) {
      sawCopy = true;
      EXPECT_EQ(b.bytes, std::vector<unsigned char>(7, 0));
    }
  }
  EXPECT_TRUE(sawCopy);
}

TEST(CapiValueTable, FailedCopyLeavesSlot) {
  CapiValueTable table(1);
  CapiValueSlot* slot = table.GetSlot(0, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(SlotTakeCopy(slot, "first"), 0);
  char* before = slot->text;
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(SlotTakeCopy(slot, "second"), 200);
  memory_test_seam::Reset();
  EXPECT_EQ(slot->text, before);
  EXPECT_STREQ(slot->text, "first");
  EXPECT_EQ(slot->owned, 1u);
}

TEST(ComponentApi, CreateReportsExhaustedMemory) {
  memory_test_seam::FailAfter(0);
  void* handle = Velquor_JSON_Create(nullptr, nullptr, 0);
  memory_test_seam::Reset();
  EXPECT_EQ(handle, nullptr);
  handle = Velquor_JSON_Create(nullptr, nullptr, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Velquor_JSON_Destroy(handle), 0);
}

}  // namespace
}  // namespace velquor
