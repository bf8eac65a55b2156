// The two tables of a TCP server: the slots that own its connection objects
// (a connection's id is its slot index + 1, the lowest free id is given
// first) and the open-addressing map from socket handle to connection id.
#pragma once

#include <cstdint>

namespace velquor {

class TcpServerConnection;

class ServerConnectionSlotTable {
 public:
  ServerConnectionSlotTable() = default;
  ServerConnectionSlotTable(const ServerConnectionSlotTable&) = delete;
  ServerConnectionSlotTable& operator=(const ServerConnectionSlotTable&) = delete;
  ~ServerConnectionSlotTable() { Clear(); }

  // Deletes every connection, then makes capacity empty slots. 0 or 200.
  int Resize(int capacity);
  // Stores the connection in the first empty slot and gives it its id; the
  // id, or -1 when every slot is taken.
  int Insert(TcpServerConnection* connection);
  // The connection of an id, null for an id without one.
  TcpServerConnection* At(int id) const;
  // Empties the slot of id without deleting its connection; the high-water
  // mark drops by one when id was the highest.
  void Vacate(int id);
  // Deletes every connection and frees the slots.
  void Clear();

  int Capacity() const { return capacity_; }
  // One more than the highest slot filled since the last Resize, less the
  // drops of Vacate.
  int HighWater() const { return highWater_; }
  int Filled() const { return filled_; }

 private:
  TcpServerConnection** slots_ = nullptr;
  int capacity_ = 0;
  int highWater_ = 0;
  int filled_ = 0;
  int firstFree_ = 0;  // no slot below it is empty
};

// Socket handle to connection id, by double hashing. Keys -1 (empty) and -2
// (deleted) are never sockets.
class SocketSlotHashMap {
 public:
  static constexpr int32_t kEmpty = -1;
  static constexpr int32_t kDeleted = -2;

  SocketSlotHashMap() = default;
  SocketSlotHashMap(const SocketSlotHashMap&) = delete;
  SocketSlotHashMap& operator=(const SocketSlotHashMap&) = delete;
  ~SocketSlotHashMap() { Free(); }

  // Sizes the map for a connection capacity of 1 to 100000 (the prime pair
  // of that range), every entry empty. 0 or 200.
  int Size(int maxConnections);
  void Free();
  // 0 stored, 1 no place after size probes, 2 the socket is already mapped.
  int Insert(int32_t socket, int32_t id);
  // The id mapped to the socket, 0 when none.
  int32_t Find(int32_t socket) const;
  // Marks the socket's entry deleted; false when it is not mapped.
  bool Remove(int32_t socket);

  int32_t TableSize() const { return size_; }
  int32_t StepModulus() const { return step_; }
  // The key of entry i (tests look at tombstones).
  int32_t KeyAt(int32_t i) const { return entries_[i].socket; }

 private:
  struct Entry {
    int32_t socket;
    int32_t id;
  };
  // The entry of the socket, or -1.
  int32_t Locate(int32_t socket) const;

  Entry* entries_ = nullptr;
  int32_t size_ = 0;
  int32_t step_ = 0;
};

// Idle deadlines of the connections, earliest first (a binary heap). An
// entry may be stale: the owner compares it with the connection's current
// deadline when it comes due.
class IdleDeadlineQueue {
 public:
  struct Entry {
    uint64_t deadline;
    int32_t id;
    uint32_t uid;
  };
  IdleDeadlineQueue() = default;
  IdleDeadlineQueue(const IdleDeadlineQueue&) = delete;
  IdleDeadlineQueue& operator=(const IdleDeadlineQueue&) = delete;
  ~IdleDeadlineQueue() { delete[] heap_; }

  int Push(Entry e);  // 0 or 200
  bool Empty() const { return count_ == 0; }
  const Entry& Top() const { return heap_[0]; }
  void Pop();
  void Clear() { count_ = 0; }
  int Count() const { return count_; }

 private:
  Entry* heap_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

}  // namespace velquor
