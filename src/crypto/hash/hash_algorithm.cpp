// The digest dispatcher: one state slot per algorithm, every call forwarded
// to the slot of the current id.
#include "crypto/hash/hash_algorithm.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

using States = HashAlgorithm::States;
constexpr int kSlots = HashAlgorithm::kAlgorithmCount;

// Indexed by algorithm id, not by slot: id 0 (SHA-1) gives 20 although slot 0 holds the MD5 state.
constexpr int kDigestLengths[kSlots] = {20, 16, 32, 28, 64, 28, 32, 48, 20, 16, 16, 36, 28, 32, 48, 64, 32, 64};

struct NamedId {
  const char* name;
  int id;
};

constexpr NamedId kNames[] = {
    {"SHA1", 0},        {"SHA-1", 0},        {"MD5", 1},          {"SHA256", 2},       {"SHA-256", 2},
    {"SHA224", 3},      {"SHA-224", 3},      {"SHA512", 4},       {"SHA-512", 4},      {"SHA512/224", 5},
    {"SHA-512/224", 5}, {"SHA512/256", 6},   {"SHA-512/256", 6},  {"SHA384", 7},       {"SHA-384", 7},
    {"RIPEMD160", 8},   {"RIPEMD-160", 8},   {"MD160", 8},        {"MD4", 9},          {"MD2", 10},
    {"MD5SHA1", 11},    {"SHA3_224", 12},    {"SHA-3-224", 12},   {"SHA3_256", 13},    {"SHA-3-256", 13},
    {"SHA3_384", 14},   {"SHA-3-384", 14},   {"SHA3_512", 15},    {"SHA-3-512", 15},   {"SHAKE128", 16},
    {"SHAKE256", 17},
};

bool IsKnownId(int id) { return id >= 0 && id < kSlots; }

// The slots are in field order (MD5 first, then SHA-1); every other id is its own slot.
int SlotOfId(int id) { return id == 0 ? 1 : id == 1 ? 0 : id; }

// Allocation failure comes back as null, not as an exception; callers leave the null in the slot
// or turn it into kOutOfMemory.
template <class T>
T* CreateState() {
  void* block = AllocateBlock(sizeof(T));
  return block != nullptr ? new (block) T() : nullptr;
}

// The destructor runs first, while the members are still intact, then the bytes are wiped before
// the block is given back. Nulling the slot makes a second release do nothing.
template <class T>
void DestroyState(T*& state) {
  if (state == nullptr) return;
  state->T::~T();  // the exact type: the states have no virtual destructor
  SecureZero(state, sizeof(T));
  FreeBlock(state, sizeof(T));
  state = nullptr;
}

// The state classes name their restart differently. The choice is made with `if constexpr` because
// a plain `if` would have to compile both calls for each type.
template <class T>
void InitState(T& state) {
  if constexpr (std::is_base_of_v<KeccakHash, T> || std::is_base_of_v<Sha256Digest, T> ||
                std::is_base_of_v<Sha512Digest, T>) {
    state.Reset();
  } else {
    state.Init();
  }
}

// Adapts one (data, length) pair to the differing Update signatures. The casts to unsigned rely on
// HashAlgorithm::Update having turned away lengths below 1.
template <class T>
void UpdateState(T& state, const uint8_t* data, int length) {
  if constexpr (std::is_base_of_v<KeccakHash, T> || std::is_same_v<T, Md2Digest>) {
    state.Update(data, length);
  } else if constexpr (std::is_same_v<T, Md4Digest>) {
    state.Update(data, 0, static_cast<unsigned>(length));
  } else {
    state.Update(data, static_cast<unsigned>(length));
  }
}

// Finishes `state` and points `digest` at `length` bytes of it; returns 0, or
// the code of a finish that produced nothing.
template <class T>
int FinishState(T& state, int id, const uint8_t** digest, int* length) {
  *digest = state.Final();
  // SHAKE has to be tested before KeccakHash, since a SHAKE state is also a KeccakHash and would
  // match that branch. Its length follows the state's own output bits, not the table. The digest
  // pointer refers to memory of the state, so it must be copied before the state is used again.
  if constexpr (std::is_base_of_v<ShakeHash, T>) {
    *length = state.OutputBits() / 8;
    return *digest != nullptr ? kOk : kOutOfMemory;
  } else if constexpr (std::is_base_of_v<KeccakHash, T>) {
    *length = kDigestLengths[id];
    return *digest != nullptr ? kOk : kOutOfMemory;
  } else {
    *length = kDigestLengths[id];
    return *digest != nullptr ? kOk : kFailed;  // SHA-1 bit count overflowed
  }
}

// Keccak and MD5SHA1 states are copied by their own CopyFrom, whose code is passed on; the Keccak
// one leaves the output buffer out. The other states are plainly assigned.
template <class T>
int CopyState(T& to, const T& from) {
  if constexpr (std::is_base_of_v<KeccakHash, T> || std::is_same_v<T, Md5Sha1Hash>) {
    return to.CopyFrom(from);
  } else {
    to = from;
    return kOk;
  }
}

// An empty source slot leaves the target slot as it is, even if it holds a state; a missing target
// state is created first.
template <class T>
int CopySlot(T*& to, T* const& from) {
  if (from == nullptr) return kOk;
  if (to == nullptr) {
    to = CreateState<T>();
    if (to == nullptr) return kOutOfMemory;
  }
  return CopyState(*to, *from);
}

// Goes through the slots in order and skips the remaining ones after the first error, so slots
// copied before a failure keep their new contents.
template <std::size_t... I>
int CopyAll(States& to, const States& from, std::index_sequence<I...>) {
  int rc = kOk;
  ((rc = rc != kOk ? rc : CopySlot(std::get<I>(to), std::get<I>(from))), ...);
  return rc;
}

// A `keep` of -1 equals no index, so every slot is released.
template <std::size_t... I>
void ReleaseAllBut(States& states, int keep, std::index_sequence<I...>) {
  ((static_cast<int>(I) != keep ? DestroyState(std::get<I>(states)) : void()), ...);
}

// Calls `f` with a reference to the pointer in slot `slot`.
template <std::size_t I = 0, class F>
int VisitSlot(States& states, int slot, F&& f) {
  // Turns a runtime slot number into a compile-time index by trying I = 0, 1, 2 and so on. `f` is
  // therefore compiled for every state type and must return int for each; a slot outside the range
  // ends in kUnsupportedAlgorithm.
  if constexpr (I < static_cast<std::size_t>(kSlots)) {
    if (slot == static_cast<int>(I)) return f(std::get<I>(states));
    return VisitSlot<I + 1>(states, slot, std::forward<F>(f));
  } else {
    return kUnsupportedAlgorithm;
  }
}

}  // namespace

// Slot 1 is SHA-1, matching the initial id_ of 0; the other slots stay null until an algorithm is
// selected.
HashAlgorithm::HashAlgorithm() { std::get<1>(states_) = CreateState<Sha1ByteHash>(); }

HashAlgorithm::~HashAlgorithm() { ReleaseStates(); }

void HashAlgorithm::ReleaseStates() {
  std::apply([](auto*&... state) { (DestroyState(state), ...); }, states_);
}

int HashAlgorithm::DigestLength(int id) { return IsKnownId(id) ? kDigestLengths[id] : 0; }

int HashAlgorithm::SetAlgorithm(int id) {
  id_ = id;
  // An unknown id is still stored in id_, which is how later Update and Final calls recognize it
  // and refuse.
  const int keep = IsKnownId(id) ? SlotOfId(id) : -1;
  ReleaseAllBut(states_, keep, std::make_index_sequence<kSlots>());
  if (keep < 0) return kOk;
  // A state of the same algorithm is rebuilt in its block instead of freed
  // and allocated again (HMAC selects its hash twice per MAC).
  VisitSlot(states_, keep, [](auto*& state) {
    using T = std::remove_reference_t<decltype(*state)>;
    if (state != nullptr) {
      state->T::~T();  // the exact type: the states have no virtual destructor
      new (state) T();
    } else {
      state = CreateState<T>();
    }
    return static_cast<int>(kOk);
  });
  // A failed allocation is not reported here: the slot stays null, and the next Update or Final
  // answers kOutOfMemory.
  return kOk;
}

int HashAlgorithm::SetAlgorithm(const char* name) {
  ByteString upper;
  const int rc = upper.Assign(name != nullptr ? name : "");
  if (rc != kOk) return rc;
  upper.ToUpperAscii();
  for (const NamedId& entry : kNames) {
    if (std::strcmp(upper.CStr(), entry.name) == 0 &&
        static_cast<std::size_t>(upper.Length()) == std::strlen(entry.name)) {
      return SetAlgorithm(entry.id);
    }
  }
  return kUnsupportedAlgorithm;
}

// Walks all slots instead of just the current one, because CopyStateFrom can leave states of other
// algorithms in place. A null slot is skipped, not created.
int HashAlgorithm::Reset() {
  std::apply(
      [](auto*&... state) {
        ((state != nullptr ? InitState(*state) : void()), ...);
      },
      states_);
  return kOk;
}

int HashAlgorithm::Update(const uint8_t* data, int length) {
  if (!IsKnownId(id_)) return kUnsupportedAlgorithm;
  return VisitSlot(states_, SlotOfId(id_), [&](auto*& state) {
    // Checked before the empty-input test, so even an update without data reports a missing state.
    if (state == nullptr) return static_cast<int>(kOutOfMemory);
    if (data == nullptr || length < 1) return static_cast<int>(kOk);
    UpdateState(*state, data, length);
    return static_cast<int>(kOk);
  });
}

int HashAlgorithm::Final() {
  if (!IsKnownId(id_)) return kUnsupportedAlgorithm;
  const int id = id_;
  return VisitSlot(states_, SlotOfId(id), [&](auto*& state) {
    if (state == nullptr) return static_cast<int>(kOutOfMemory);
    const uint8_t* digest = nullptr;
    int length = 0;
    const int rc = FinishState(*state, id, &digest, &length);
    // Leaving before the Assign is what keeps the previous result when finishing fails.
    if (rc != kOk) return rc;
    return result_.Assign(digest, length);
  });
}

// Starts with Reset, so input already fed but not finished is dropped. The first error stops the
// chain, and `out` is then not assigned.
int HashAlgorithm::Compute(const uint8_t* data, int length, ByteString& out) {
  int rc = Reset();
  if (rc == kOk) rc = Update(data, length);
  if (rc == kOk) rc = Final();
  if (rc == kOk) rc = out.Assign(result_.Data(), result_.Length());
  return rc;
}

int HashAlgorithm::SetKeccakPadding(int flag) {
  // SHAKE ids 16 and 17 are left out because their Final uses a fixed domain byte, 0x1F. The flag
  // lives in the state: Reset keeps it, while SetAlgorithm builds a new state, so it must be set
  // after selecting.
  if (id_ < 12 || id_ > 15) return kOk;
  return VisitSlot(states_, SlotOfId(id_), [&](auto*& state) {
    using T = std::remove_reference_t<decltype(*state)>;
    // The lambda is compiled for each slot type, including those without SetPaddingFlag, so the
    // call needs this compile-time guard.
    if constexpr (std::is_base_of_v<KeccakHash, T>) {
      if (state == nullptr) return static_cast<int>(kOutOfMemory);
      state->SetPaddingFlag(flag);
    }
    return static_cast<int>(kOk);
  });
}

int HashAlgorithm::CopyFrom(const HashAlgorithm& other) {
  if (&other == this) return kOk;
  const int rc = result_.CopyFrom(other.result_);
  if (rc != kOk) return rc;
  return CopyStateFrom(other);
}

// Safe to call between different algorithms: after copying a SHA-256 object into a SHA-1 one, the
// old SHA-1 state remains in slot 1, but id_ = 2 directs calls to slot 2. id_ changes even if a
// copy then fails.
int HashAlgorithm::CopyStateFrom(const HashAlgorithm& other) {
  if (&other == this) return kOk;
  id_ = other.id_;
  return CopyAll(states_, other.states_, std::make_index_sequence<kSlots>());
}

}  // namespace velquor
