// Heap blocks of the core. Every buffer of the library takes its storage here,
// so that tests can fail the Nth allocation and observe blocks as they are
// released (to check that secrets were wiped first).
#pragma once

#include <cstddef>

namespace velquor {

// Returns a block of `size` bytes, or null when memory is exhausted (or when
// the test seam says this allocation fails).
void* AllocateBlock(std::size_t size);

// Releases a block taken from AllocateBlock; `size` is the size it was given.
void FreeBlock(void* block, std::size_t size);

// Resizes a block taken from AllocateBlock (oldSize its size) to newSize
// bytes, its first min(oldSize, newSize) bytes kept; the block may move.
// Returns the block, or null with the old block as it was when memory is
// exhausted (or the test seam fails it). The old block of a move is not
// wiped: blocks that must be go through AllocateBlock, a copy and FreeBlock.
void* ResizeBlock(void* block, std::size_t oldSize, std::size_t newSize);

// Large blocks that are filled front to back (a whole document set as a
// property, a document tree, a parse's records): a released one is kept for
// the next request of about its size, so that a host that parses one
// document after another on fresh objects writes into the same pages again
// instead of having the kernel fault in and zero new ones each time, whatever
// the system allocator does with freed memory. At most kKeptSlots blocks of
// kKeptBlockMinimum to kKeptBlockMaximum bytes are kept, kKeptTotal bytes
// together; the slots are shared by every thread without a lock (atomic
// exchanges), and a block is handed to one taker only.
// AllocateLargeBlock returns a block of at least size bytes and its real
// size in *granted (null when memory is exhausted or the test seam fails it);
// FreeLargeBlock takes a block back with the size it was granted. Sizes
// below kKeptBlockMinimum are plain AllocateBlock / FreeBlock.
constexpr std::size_t kKeptBlockMinimum = std::size_t{1} << 20;
constexpr std::size_t kKeptBlockMaximum = std::size_t{64} << 20;
constexpr std::size_t kKeptTotal = std::size_t{96} << 20;
constexpr int kKeptSlots = 8;
// kept (when given) is set to whether the block is one kept for reuse, its
// pages backed already.
void* AllocateLargeBlock(std::size_t size, std::size_t* granted, bool* kept = nullptr);
void FreeLargeBlock(void* block, std::size_t size);
// Frees the large blocks kept for reuse.
void ReleaseKeptBlocks();

// A hint that [block, block + size) is a large buffer filled front to back:
// where the system has large pages on request, the whole pages inside it are
// asked to be backed by them (fewer page faults as it fills). Changes nothing
// about the contents; nothing happens elsewhere or for small sizes.
void AdviseLargeBuffer(void* block, std::size_t size);

// A hint that [block, block + size) is about to be written: where the system
// can, the whole pages inside it are backed by memory now, in one step,
// instead of one page fault at a time as the writes reach them. Changes
// nothing about the contents; nothing happens elsewhere.
void PrepareForWriting(void* block, std::size_t size);

// Zeroes `size` bytes in a way the compiler may not drop.
void SecureZero(void* data, std::size_t size);

namespace memory_test_seam {

// After `count` further successful allocations, every allocation fails until
// Reset. A negative count disables the failure.
void FailAfter(long count);

// Called with every block just before it is freed.
using FreeObserver = void (*)(const void* block, std::size_t size, void* context);
void SetFreeObserver(FreeObserver observer, void* context);

void Reset();

}  // namespace memory_test_seam
}  // namespace velquor
