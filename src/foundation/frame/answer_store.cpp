#include "foundation/frame/answer_store.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {

namespace {
// Answers are kept in blocks of at least this size, so that most answers of
// one slot in turn fit the block the first one took.
constexpr int32_t kMinimumBlock = 32;
}  // namespace

void AnswerStore::Release(Held& held) {
  if (held.data == nullptr) return;
  // An answer may be a secret (a password read back): wiped when the
  // process asks for it, as the strings of the library are.
  if (ZeroMemoryFlag() != 0) SecureZero(held.data, static_cast<std::size_t>(held.capacity));
  FreeBlock(held.data, static_cast<std::size_t>(held.capacity));
  held = Held{nullptr, 0};
}

bool AnswerStore::Grow(Held& held, const char* data, int length) {
  int64_t capacity = kMinimumBlock;
  while (capacity <= length) capacity *= 2;
  if (capacity > INT32_MAX) return false;
  auto* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(capacity)));
  if (block == nullptr) return false;
  std::memcpy(block, data, static_cast<std::size_t>(length));
  block[length] = 0;
  Release(held);
  held = Held{block, static_cast<int32_t>(capacity)};
  return true;
}

AnswerStore::~AnswerStore() {
  if (rows_ == nullptr) return;
  for (int i = 0; i < slots_; ++i) {
    Row& row = rows_[i];
    Release(row.plain);
    for (int k = 0; k < row.count; ++k) Release(row.byIndex[k]);
    if (row.byIndex != nullptr) FreeBlock(row.byIndex, sizeof(Held) * static_cast<std::size_t>(row.count));
  }
  FreeBlock(rows_, sizeof(Row) * static_cast<std::size_t>(slots_));
}

const char* AnswerStore::HoldNew(int slot, int index, const char* data, int length) {
  if (slot < 0 || slot >= slots_ || length < 0) return nullptr;
  if (rows_ == nullptr) {
    rows_ = static_cast<Row*>(AllocateBlock(sizeof(Row) * static_cast<std::size_t>(slots_)));
    if (rows_ == nullptr) return nullptr;
    std::memset(rows_, 0, sizeof(Row) * static_cast<std::size_t>(slots_));
  }
  Row& row = rows_[slot];
  Held* held = &row.plain;
  if (index >= 0) {
    if (index >= row.count) {
      // The table of the row's indexes grows to twice the index read.
      if (index > (INT32_MAX - 1) / 2) return nullptr;
      const int32_t count = 2 * index + 2;
      auto* table = static_cast<Held*>(AllocateBlock(sizeof(Held) * static_cast<std::size_t>(count)));
      if (table == nullptr) return nullptr;
      std::memset(table, 0, sizeof(Held) * static_cast<std::size_t>(count));
      if (row.count > 0) std::memcpy(table, row.byIndex, sizeof(Held) * static_cast<std::size_t>(row.count));
      if (row.byIndex != nullptr) FreeBlock(row.byIndex, sizeof(Held) * static_cast<std::size_t>(row.count));
      row.byIndex = table;
      row.count = count;
    }
    held = &row.byIndex[index];
  }
  if (length >= held->capacity) return Grow(*held, data, length) ? held->data : nullptr;
  std::memmove(held->data, data, static_cast<std::size_t>(length));
  held->data[length] = 0;
  return held->data;
}

}  // namespace velquor
