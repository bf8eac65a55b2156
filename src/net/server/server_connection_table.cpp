// The connection slots, the socket map and the idle-deadline queue.
#include "net/server/server_connection_table.h"

#include <new>

#include "net/server/tcp_server_connection.h"

namespace velquor {

// ---- Slots -------------------------------------------------------------------

int ServerConnectionSlotTable::Resize(int capacity) {
  Clear();
  if (capacity < 1) return 0;
  // The trailing () makes every slot null, which Insert reads as empty. If the allocation fails,
  // capacity_ keeps the 0 that Clear gave it, so Insert answers -1 and At null.
  slots_ = new (std::nothrow) TcpServerConnection*[static_cast<std::size_t>(capacity)]();
  if (slots_ == nullptr) return 200;
  capacity_ = capacity;
  return 0;
}

// connection must not be null, since its ConnectionId is written here. On -1 the table has not
// taken it and it stays the caller's. The scan starts at firstFree_ and so finds the lowest free
// id: with ids 1 to 3 filled and 2 vacated, firstFree_ is 1 and the next id is 2.
int ServerConnectionSlotTable::Insert(TcpServerConnection* connection) {
  for (int i = firstFree_; i < capacity_; ++i) {
    if (slots_[i] != nullptr) continue;
    slots_[i] = connection;
    connection->ConnectionId = i + 1;
    if (highWater_ < i + 1) highWater_ = i + 1;
    ++filled_;
    firstFree_ = i + 1;
    return i + 1;
  }
  firstFree_ = capacity_;
  return -1;
}

TcpServerConnection* ServerConnectionSlotTable::At(int id) const {
  if (id < 1 || id > highWater_) return nullptr;
  return slots_[id - 1];
}

void ServerConnectionSlotTable::Vacate(int id) {
  if (At(id) == nullptr) return;
  slots_[id - 1] = nullptr;
  --filled_;
  if (id - 1 < firstFree_) firstFree_ = id - 1;
  // Slots below the mark may be empty: with 1 to 3 filled, vacating 2 and then 3 leaves the mark
  // at 2 while slot 2 is empty. A loop up to HighWater() must expect null from At.
  if (id == highWater_) --highWater_;
}

void ServerConnectionSlotTable::Clear() {
  for (int i = 0; i < capacity_; ++i) delete slots_[i];
  delete[] slots_;
  slots_ = nullptr;
  capacity_ = highWater_ = filled_ = firstFree_ = 0;
}

// ---- Socket map --------------------------------------------------------------

namespace {

struct PrimePair {
  int32_t upTo;  // largest capacity of the row
  int32_t step;
  int32_t size;
};
constexpr PrimePair kPrimes[] = {
    {102, 101, 103},         {1020, 1019, 1021},       {2010, 2003, 2011},     {3676, 3673, 3677},
    {6268, 6263, 6269},      {10038, 10037, 10039},    {20022, 20021, 20023},  {31152, 31151, 31153},
    {50122, 50119, 50123},   {75996, 75991, 75997},    {100000, 100103, 100109},
};

}  // namespace

int SocketSlotHashMap::Size(int maxConnections) {
  Free();
  // A capacity above every row's bound keeps this preset, the last row.
  const PrimePair* row = &kPrimes[sizeof(kPrimes) / sizeof(kPrimes[0]) - 1];
  for (const PrimePair& p : kPrimes) {
    if (maxConnections <= p.upTo) {
      row = &p;
      break;
    }
  }
  entries_ = new (std::nothrow) Entry[static_cast<std::size_t>(row->size)];
  if (entries_ == nullptr) return 200;
  size_ = row->size;
  step_ = row->step;
  for (int32_t i = 0; i < size_; ++i) entries_[i] = {kEmpty, 0};
  return 0;
}

void SocketSlotHashMap::Free() {
  delete[] entries_;
  entries_ = nullptr;
  size_ = step_ = 0;
}

int SocketSlotHashMap::Insert(int32_t socket, int32_t id) {
  if (size_ == 0 || socket < 0) return 1;
  int32_t at = socket % size_;
  // The step lies between 1 and step_, below the prime table size, so size_ probes reach every
  // entry once. With size 103 and modulus 101, socket 108 starts at 108 % 103 = 5 and moves by 108
  // % 101 + 1 = 8 to entry 13. Locate must compute the same path.
  const int32_t step = socket % step_ + 1;
  for (int32_t probe = 0; probe < size_; ++probe) {
    Entry& e = entries_[at];
    if (e.socket == socket) return 2;
    if (e.socket == kEmpty || e.socket == kDeleted) {
      e = {socket, id};
      return 0;
    }
    at = (at + step) % size_;
  }
  return 1;
}

int32_t SocketSlotHashMap::Locate(int32_t socket) const {
  if (size_ == 0 || socket < 0) return -1;
  int32_t at = socket % size_;
  const int32_t step = socket % step_ + 1;
  for (int32_t probe = 0; probe < size_; ++probe) {
    const int32_t key = entries_[at].socket;
    if (key == socket) return at;
    if (key == kEmpty) return -1;
    at = (at + step) % size_;
  }
  return -1;
}

int32_t SocketSlotHashMap::Find(int32_t socket) const {
  const int32_t at = Locate(socket);
  return at >= 0 ? entries_[at].id : 0;
}

bool SocketSlotHashMap::Remove(int32_t socket) {
  const int32_t at = Locate(socket);
  if (at < 0) return false;
  // Marking the entry empty instead would stop Locate here and hide sockets stored further along
  // the same path.
  entries_[at].socket = kDeleted;
  return true;
}

// ---- Idle deadlines ----------------------------------------------------------

int IdleDeadlineQueue::Push(Entry e) {
  if (count_ == capacity_) {
    const int grown = capacity_ < 16 ? 16 : capacity_ * 2;
    Entry* bigger = new (std::nothrow) Entry[static_cast<std::size_t>(grown)];
    if (bigger == nullptr) return 200;
    for (int i = 0; i < count_; ++i) bigger[i] = heap_[i];
    delete[] heap_;
    heap_ = bigger;
    capacity_ = grown;
  }
  int i = count_++;
  // Later parents move down into the gap until e fits; among equal deadlines the new entry stays
  // below.
  while (i > 0) {
    const int parent = (i - 1) / 2;
    if (heap_[parent].deadline <= e.deadline) break;
    heap_[i] = heap_[parent];
    i = parent;
  }
  heap_[i] = e;
  return 0;
}

void IdleDeadlineQueue::Pop() {
  if (count_ == 0) return;
  const Entry last = heap_[--count_];
  int i = 0;
  for (;;) {
    int child = 2 * i + 1;
    if (child >= count_) break;
    if (child + 1 < count_ && heap_[child + 1].deadline < heap_[child].deadline) ++child;
    // The last entry refills the root's gap, sinking while the earlier of the two children is due
    // before it.
    if (heap_[child].deadline >= last.deadline) break;
    heap_[i] = heap_[child];
    i = child;
  }
  if (count_ > 0) heap_[i] = last;
}

}  // namespace velquor
