// Owning containers: element lifetime, growth layouts and failure behaviour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/core/memory.h"
#include "foundation/containers/object_list.h"
#include "foundation/containers/on_demand.h"
#include "foundation/containers/pod_array.h"
#include "foundation/containers/shared_record.h"
#include "foundation/core/process_flags.h"

namespace velquor {
namespace {

// An element that counts how many of its kind are alive.
struct Counted {
  // Constructions minus destructions. Both counters are static and so shared by the tests, which
  // is why SetUp zeroes them.
  static int alive;
  static int created;
  int tag = 0;
  Counted() {
    ++alive;
    ++created;
  }
  ~Counted() { --alive; }
  Counted* Clone() const {
    // The copy goes through the default constructor so that it is counted. The implicit copy
    // constructor would leave alive untouched while the destructor still lowers it.
    Counted* copy = new Counted();
    copy->tag = tag;
    return copy;
  }
};
int Counted::alive = 0;
int Counted::created = 0;

class ContainersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Counted::alive = 0;
    Counted::created = 0;
  }
  void TearDown() override {
    // The allocator hooks and the wipe flag are global, so they are put back here even when a test
    // stopped early at a failed ASSERT. Containers local to the test body are already destroyed by
    // now, so a nonzero alive count means an ownership error.
    memory_test_seam::Reset();
    g_zero_memory_flag.store(0);
    EXPECT_EQ(Counted::alive, 0) << "an element leaked or was deleted twice";
  }
};

// ObjectList

TEST_F(ContainersTest, ObjectListKeepsTwelvePointersInlineThenGrows) {
  ObjectList<Counted> list;
  std::vector<Counted*> made;
  for (int i = 0; i < 12; ++i) made.push_back(list.AppendNew());
  EXPECT_TRUE(list.TableForTesting().IsInline());
  // The thirteenth pointer no longer fits the inline table, so the table moves to the heap. The
  // elements themselves stay where they are, as the address comparison below shows.
  made.push_back(list.AppendNew());
  EXPECT_FALSE(list.TableForTesting().IsInline());
  ASSERT_EQ(list.Count(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(list.At(i), made[i]) << i;
  EXPECT_EQ(list.At(13), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(Counted::alive, 13);
}

TEST_F(ContainersTest, ObjectListResizeDeletesAndCreates) {
  ObjectList<Counted> list;
  ASSERT_EQ(list.Resize(3), kOk);
  EXPECT_EQ(Counted::alive, 3);
  Counted* first = list.At(0);
  ASSERT_EQ(list.Resize(1), kOk);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(list.At(0), first);
  ASSERT_EQ(list.Resize(3), kOk);
  EXPECT_EQ(Counted::alive, 3);
  // Three from the first Resize and two from the last: growing again makes new elements and does
  // not bring back the two that were deleted.
  EXPECT_EQ(Counted::created, 5);
  EXPECT_NE(list.At(1), nullptr);
  EXPECT_NE(list.At(2), nullptr);
  // A negative count is taken as zero, not refused.
  ASSERT_EQ(list.Resize(-4), kOk);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ContainersTest, ObjectListRemoveAtMovesLaterPointersDown) {
  ObjectList<Counted> list;
  Counted* a = list.AppendNew();
  list.AppendNew();
  Counted* c = list.AppendNew();
  EXPECT_EQ(list.RemoveAt(1), kOk);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0), a);
  EXPECT_EQ(list.At(1), c);
  EXPECT_EQ(Counted::alive, 2);
  // Two elements are left, so index 2 is the first one past the end.
  EXPECT_EQ(list.RemoveAt(2), kArrayIndexOutOfRange);
  EXPECT_EQ(list.RemoveAt(-1), kArrayIndexOutOfRange);
  EXPECT_EQ(list.Swap(0, 1), kOk);
  EXPECT_EQ(list.At(0), c);
  EXPECT_EQ(list.At(1), a);
  EXPECT_EQ(list.Swap(0, 2), kArrayIndexOutOfRange);
  EXPECT_EQ(list.Clear(), kOk);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ContainersTest, ObjectListGrowthFailureLeavesListUnchanged) {
  ObjectList<Counted> list;
  for (int i = 0; i < 12; ++i) list.AppendNew();
  // Twelve elements fill the inline table, so the next append has to allocate a heap table. With
  // FailAfter(0) that allocation fails, and the failure stays armed for the Resize below until
  // Reset.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(list.AppendNew(), nullptr);
  EXPECT_EQ(list.Count(), 12);
  EXPECT_EQ(Counted::alive, 12) << "the element of a failed append must be deleted";
  EXPECT_EQ(list.Resize(40), kOutOfMemory);
  EXPECT_EQ(list.Count(), 12);
  EXPECT_EQ(Counted::alive, 12);
  memory_test_seam::Reset();
  EXPECT_EQ(list.Resize(40), kOk);
  EXPECT_EQ(Counted::alive, 40);
}

struct FreedBlock {
  bool zero = false;
  int seen = 0;
};

void RecordFreed(const void* block, std::size_t size, void* context) {
  auto* freed = static_cast<FreedBlock*>(context);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  bool zero = true;
  // The bytes are read inside the callback, while the block is still readable. One nonzero byte
  // makes the result false for good.
  for (std::size_t i = 0; i < size; ++i) zero = zero && bytes[i] == 0;
  // This holds the verdict on the latest block only, so a test that relies on it also checks how
  // many blocks were seen.
  freed->zero = zero;
  ++freed->seen;
}

TEST_F(ContainersTest, ObjectListClearWipesTheTableWithZeroMemory) {
  ObjectList<Counted> list;
  // Twenty pointers are more than the twelve inline slots, so Clear has a heap table to wipe and
  // free.
  ASSERT_EQ(list.Resize(20), kOk);
  g_zero_memory_flag.store(1);
  FreedBlock freed;
  memory_test_seam::SetFreeObserver(RecordFreed, &freed);
  list.Clear();
  memory_test_seam::SetFreeObserver(nullptr, nullptr);
  // Only the table reaches the observer; deleting the twenty Counted elements does not add to the
  // count.
  EXPECT_EQ(freed.seen, 1);
  EXPECT_TRUE(freed.zero);
}

TEST_F(ContainersTest, StringElementsAreOwnedAndReleased) {
  // The string types are polymorphic without a virtual destructor; the
  // containers must still release them (and their heap blocks) cleanly.
  ObjectList<ShortString> strings;
  ASSERT_EQ(strings.Resize(3), kOk);
  ASSERT_EQ(strings.At(1)->Assign("a text long enough to need a heap block"), kOk);
  EXPECT_EQ(strings.RemoveAt(0), kOk);
  EXPECT_STREQ(strings.At(0)->Data(), "a text long enough to need a heap block");
  LazyPointerArray<ByteString> buffers;
  // A count above 20 puts the slots on the heap. The buffer in slot 24 gets storage of its own, so
  // the removal and the shrink below also have to handle an element that owns memory.
  ASSERT_EQ(buffers.Resize(25), kOk);
  ASSERT_EQ(buffers.At(24)->Resize(500), kOk);
  buffers.RemoveAt(3);
  ASSERT_EQ(buffers.Resize(2), kOk);
  ASSERT_EQ(buffers.Resize(30), kOk);
  ASSERT_EQ(buffers.At(29)->Resize(300), kOk);
}

// LazyPointerArray

TEST_F(ContainersTest, LazyArrayMovesToHeapAtTwiceTheCountAndBack) {
  LazyPointerArray<Counted> array;
  EXPECT_EQ(array.Capacity(), 20);
  ASSERT_EQ(array.Resize(5), kOk);
  Counted* kept = array.At(4);
  ASSERT_EQ(array.Resize(21), kOk);
  EXPECT_EQ(array.Count(), 21);
  // Twice the count that forced the move: 2 * 21. The capacity then stays at 42 until a count of
  // 43 makes it 2 * 43 = 86.
  EXPECT_EQ(array.Capacity(), 42);
  EXPECT_EQ(array.At(4), kept) << "pointers survive the move to the heap";
  ASSERT_EQ(array.Resize(42), kOk);
  EXPECT_EQ(array.Capacity(), 42);
  ASSERT_EQ(array.Resize(43), kOk);
  EXPECT_EQ(array.Capacity(), 86);
  // Twenty slots fit inline again, so the heap table is given up and the remaining pointers are
  // copied back.
  ASSERT_EQ(array.Resize(20), kOk);
  EXPECT_EQ(array.Capacity(), 20);
  EXPECT_EQ(array.At(4), kept) << "pointers survive the move back inline";
  // Slot 4 is the only one that was read, so only one element was ever made in spite of the larger
  // counts.
  EXPECT_EQ(Counted::alive, 1);
}

TEST_F(ContainersTest, LazyArrayCreatesAnElementOnFirstRead) {
  LazyPointerArray<Counted> array;
  ASSERT_EQ(array.Resize(1000), kOk);
  EXPECT_EQ(Counted::created, 0) << "setting a count creates nothing";
  Counted* first = array.At(7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(array.At(7), first);
  EXPECT_EQ(Counted::created, 1);
  // Reads outside the count return null and must not create an element, which the unchanged
  // created count confirms.
  EXPECT_EQ(array.At(-1), nullptr);
  EXPECT_EQ(array.At(1000), nullptr);
  EXPECT_EQ(Counted::created, 1);
}

TEST_F(ContainersTest, LazyArrayShrinkDeletesAndRegrowGivesNullSlots) {
  LazyPointerArray<Counted> array;
  ASSERT_EQ(array.Resize(30), kOk);
  // Reading each slot is what creates its element; without this loop the shrink below would have
  // nothing to delete.
  for (int i = 0; i < 30; ++i) array.At(i)->tag = i;
  ASSERT_EQ(array.Resize(10), kOk);
  EXPECT_EQ(Counted::alive, 10);
  ASSERT_EQ(array.Resize(30), kOk);
  EXPECT_EQ(array.At(9)->tag, 9);
  EXPECT_EQ(array.At(10)->tag, 0) << "a regrown slot starts empty";
  EXPECT_EQ(array.Resize(-3), kOk);
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ContainersTest, LazyArrayAppendCopyAndRemoveAt) {
  LazyPointerArray<Counted> array;
  Counted source;
  for (int i = 0; i < 25; ++i) {
    source.tag = i;
    ASSERT_EQ(array.AppendCopy(source), kOk);
  }
  EXPECT_EQ(array.Count(), 25);
  // The twenty-first append left the inline slots and reserved 2 * 21; the later ones fit in that.
  EXPECT_EQ(array.Capacity(), 42);
  array.RemoveAt(0);
  // After the first removal the count is 24, so 25 and -1 are both out of range, and such calls
  // change nothing.
  array.RemoveAt(25);
  array.RemoveAt(-1);
  ASSERT_EQ(array.Count(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(array.At(i)->tag, i + 1);
  // This stays within the capacity of 42, so the slot vacated at the end is used again. A stale
  // pointer there would show tag 25 or leave two slots owning one element.
  ASSERT_EQ(array.Resize(25), kOk);
  EXPECT_EQ(array.At(24)->tag, 0) << "the slot freed by RemoveAt was cleared";
  array.Clear();
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.Capacity(), 20);
  EXPECT_EQ(Counted::alive, 1);  // only `source`
}

TEST_F(ContainersTest, LazyArrayInsertCopyMovesLaterSlotsUp) {
  LazyPointerArray<Counted> array;
  Counted source;
  for (int tag : {1, 3}) {
    source.tag = tag;
    ASSERT_EQ(array.AppendCopy(source), kOk);
  }
  source.tag = 2;
  ASSERT_EQ(array.InsertCopy(1, source), kOk);
  source.tag = 4;
  // An index equal to the count is allowed and works as an append. The count is 4 afterwards, so 5
  // is refused below.
  ASSERT_EQ(array.InsertCopy(3, source), kOk);
  EXPECT_EQ(array.InsertCopy(5, source), kArrayIndexOutOfRange);
  EXPECT_EQ(array.InsertCopy(-1, source), kArrayIndexOutOfRange);
  ASSERT_EQ(array.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(array.At(i)->tag, i + 1);
  // Four copies in the array and the local source.
  EXPECT_EQ(Counted::alive, 5);
}

TEST_F(ContainersTest, LazyArraySlotFailureLeavesArrayUnchanged) {
  LazyPointerArray<Counted> array;
  ASSERT_EQ(array.Resize(3), kOk);
  Counted* kept = array.At(2);
  memory_test_seam::FailAfter(0);
  // Fifty slots need a heap table, and that allocation fails before the count, the capacity or the
  // existing elements are touched.
  EXPECT_EQ(array.Resize(50), kOutOfMemory);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.Capacity(), 20);
  EXPECT_EQ(array.At(2), kept);
}

TEST_F(ContainersTest, LazyArrayAppendNewAndLast) {
  LazyPointerArray<Counted> array;
  EXPECT_EQ(array.Last(), nullptr);
  for (int i = 0; i < 20; ++i) array.AppendNew()->tag = i;
  EXPECT_EQ(array.Last()->tag, 19);
  // Slots 20 and 21 are added empty; Last() reads slot 21 and so creates its element.
  ASSERT_EQ(array.Resize(22), kOk);
  EXPECT_EQ(array.Last()->tag, 0) << "an empty last slot gets a new element";
  // Back to exactly the inline capacity, so that the next append needs a heap table and meets the
  // armed failure.
  ASSERT_EQ(array.Resize(20), kOk);
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(array.AppendNew(), nullptr);
  EXPECT_EQ(array.Count(), 20);
  EXPECT_EQ(array.Last()->tag, 19);
}

TEST_F(ContainersTest, LazyArraySwapExchangesInlineAndHeapContents) {
  LazyPointerArray<Counted> small;
  LazyPointerArray<Counted> large;
  for (int i = 0; i < 3; ++i) small.AppendNew()->tag = i;
  for (int i = 0; i < 25; ++i) large.AppendNew()->tag = 100 + i;
  Counted* first = large.At(0);
  // One side is inline and the other on the heap, so both the inline slots and the heap table have
  // to change hands, along with the counts and capacities.
  small.Swap(large);
  ASSERT_EQ(small.Count(), 25);
  ASSERT_EQ(large.Count(), 3);
  EXPECT_EQ(small.Capacity(), 42);
  EXPECT_EQ(large.Capacity(), 20);
  EXPECT_EQ(small.At(0), first);
  EXPECT_EQ(small.At(24)->tag, 124);
  EXPECT_EQ(large.At(2)->tag, 2);
  ASSERT_EQ(small.Resize(2), kOk);  // back inline after the swap
  EXPECT_EQ(small.At(1)->tag, 101);
  // Swapping an array with itself must neither lose nor delete its elements.
  small.Swap(small);
  EXPECT_EQ(small.Count(), 2);
  // Two are left in small and three in large; the shrink deleted the other 23.
  EXPECT_EQ(Counted::alive, 5);
}

// PodArray

TEST_F(ContainersTest, PodArrayReservesByDoublingFromSixteen) {
  // The constructor argument is the fill value that newly added slots take.
  PodArray<int32_t> values(-7);
  ASSERT_EQ(values.SetCount(1), kOk);
  EXPECT_EQ(values.ElementCapacity(), 16);
  EXPECT_EQ(values.Get(0), -7);
  ASSERT_EQ(values.Set(0, 5), kOk);
  ASSERT_EQ(values.SetCount(17), kOk);
  EXPECT_EQ(values.ElementCapacity(), 32);
  EXPECT_EQ(values.Get(0), 5);
  for (int i = 1; i < 17; ++i) EXPECT_EQ(values.Get(i), -7) << i;
  ASSERT_EQ(values.SetCount(2), kOk);
  EXPECT_EQ(values.ElementCapacity(), 32) << "lowering the count keeps the storage";
  ASSERT_EQ(values.SetCount(100), kOk);
  // The reserve doubles from 32 to 64 to 128, the first step that holds 100.
  EXPECT_EQ(values.ElementCapacity(), 128);
  // Slot 2 was within the count before it was lowered to 2, so it shows that growth fills from the
  // old count up and not just in new storage.
  EXPECT_EQ(values.Get(2), -7) << "slots re-added above the count take the fill again";
}

TEST_F(ContainersTest, PodArrayAppendRemoveCopyClear) {
  PodArray<int32_t> values;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(values.Append(i * 10), kOk);
  ASSERT_EQ(values.RemoveAt(1), kOk);
  // The removal left four values, so index 4 is now out of range.
  EXPECT_EQ(values.RemoveAt(4), kArrayIndexOutOfRange);
  const int32_t expected[] = {0, 20, 30, 40};
  ASSERT_EQ(values.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(values.Get(i), expected[i]);

  PodArray<int32_t> copy(99);
  ASSERT_EQ(copy.CopyFrom(values), kOk);
  EXPECT_EQ(copy.Count(), 4);
  // CopyFrom takes over the source's fill as well, replacing the 99 given at construction.
  EXPECT_EQ(copy.Fill(), 0);
  EXPECT_EQ(copy.Get(3), 40);
  EXPECT_EQ(values.Clear(), kOk);
  EXPECT_EQ(values.Count(), 0);
  // Unlike lowering the count with SetCount, Clear gives up the reserve too. The copy keeps its
  // own storage, so its values outlive this.
  EXPECT_EQ(values.ElementCapacity(), 0);
  EXPECT_EQ(copy.Get(3), 40);
}

TEST_F(ContainersTest, PodArrayAppendAllGrowsPastSixteen) {
  PodArray<int32_t> target;
  PodArray<int32_t> source;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(target.Append(i), kOk);
  for (int i = 10; i < 30; ++i) ASSERT_EQ(source.Append(i), kOk);
  ASSERT_EQ(target.AppendAll(source), kOk);
  ASSERT_EQ(target.Count(), 30);
  // Ten and twenty values make 30, for which the reserve of 16 doubles once.
  EXPECT_EQ(target.ElementCapacity(), 32);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(target.Get(i), i);
  PodArray<int32_t> empty;
  ASSERT_EQ(target.AppendAll(empty), kOk);
  EXPECT_EQ(target.Count(), 30);
}

TEST_F(ContainersTest, PodArrayOfPointersAndGrowthFailure) {
  int a = 1, b = 2;
  PodArray<int*> pointers;
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(pointers.Append(&a), kOutOfMemory) << "16 pointers do not fit inline";
  EXPECT_EQ(pointers.Count(), 0);
  memory_test_seam::Reset();
  ASSERT_EQ(pointers.Append(&a), kOk);
  ASSERT_EQ(pointers.Append(&b), kOk);
  EXPECT_EQ(pointers.Get(1), &b);
  // Index 2 is past the count, and the read gives null.
  EXPECT_EQ(pointers.Get(2), nullptr);

  PodArray<int32_t> values;
  ASSERT_EQ(values.SetCount(16), kOk);
  // The sixteen reserved slots are full, so one more value needs a larger block. When that fails,
  // the count and the reserve stay as they were.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(values.SetCount(17), kOutOfMemory);
  EXPECT_EQ(values.Count(), 16);
  EXPECT_EQ(values.ElementCapacity(), 16);
}

// OnDemand makes its element once, reports 200-style absence (null) when
// memory runs out, and wipes the element's storage as it frees it: the key
// schedules held this way leave nothing behind.
TEST_F(ContainersTest, OnDemandMakesOnceAndWipesOnRelease) {
  struct Schedule {
    unsigned char words[64];
  };
  OnDemand<Schedule> slot;
  memory_test_seam::FailAfter(0);
  // A failed Make leaves the slot empty, so a later call can try again.
  EXPECT_EQ(slot.Make(), nullptr);
  memory_test_seam::Reset();
  EXPECT_FALSE(slot.Exists());
  Schedule* made = slot.Make();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(slot.Make(), made);
  // A nonzero pattern, so that zeros seen at the free can only come from the wipe.
  for (unsigned char& w : made->words) w = 0xA5;
  FreedBlock freed;
  memory_test_seam::SetFreeObserver(RecordFreed, &freed);
  slot.Release();
  slot.Release();  // nothing left: no second free
  memory_test_seam::SetFreeObserver(nullptr, nullptr);
  EXPECT_EQ(freed.seen, 1);
  EXPECT_TRUE(freed.zero);
  EXPECT_EQ(slot.Get(), nullptr);
}

// A shared record takes its storage and its shared count from the core's
// allocator: null when either cannot be had (nothing kept), its storage
// wiped as the last owner lets it go, the count kept while a weak reference
// is.
TEST_F(ContainersTest, SharedRecordFailsSoftlyAndWipesWithTheLastOwner) {
  struct Secret {
    unsigned char bytes[48];
  };
  // The value is how many allocations succeed before one fails. With 0 the first one fails and
  // there is nothing to free; with 1 the second one fails and the block already obtained must be
  // freed, so the expected number of frees equals made.
  for (long made : {0L, 1L}) {
    FreedBlock freed;
    memory_test_seam::SetFreeObserver(RecordFreed, &freed);
    memory_test_seam::FailAfter(made);
    EXPECT_EQ(MakeSharedRecord<Secret>(), nullptr) << made;
    memory_test_seam::Reset();
    memory_test_seam::SetFreeObserver(nullptr, nullptr);
    EXPECT_EQ(freed.seen, made) << made;
  }
  std::shared_ptr<Secret> record = MakeSharedRecord<Secret>();
  ASSERT_NE(record, nullptr);
  for (unsigned char& b : record->bytes) b = 0x5A;
  std::shared_ptr<Secret> second = record;
  std::weak_ptr<Secret> watch = record;
  FreedBlock freed;
  memory_test_seam::SetFreeObserver(RecordFreed, &freed);
  record.reset();
  // The second owner still holds the record, so dropping the first frees nothing.
  EXPECT_EQ(freed.seen, 0);
  second.reset();
  // The storage goes with the last owner although a weak reference remains, because the count
  // lives in a block of its own.
  EXPECT_EQ(freed.seen, 1);
  EXPECT_TRUE(freed.zero);
  EXPECT_TRUE(watch.expired());
  watch.reset();
  // The second free is the count block, kept until now so that the weak reference could tell that
  // the record had expired.
  EXPECT_EQ(freed.seen, 2);
  memory_test_seam::SetFreeObserver(nullptr, nullptr);
}

}  // namespace
}  // namespace velquor
