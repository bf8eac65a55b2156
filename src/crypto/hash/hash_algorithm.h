// HashAlgorithm: the single entry to the message digests. It holds the id of
// the current algorithm, that algorithm's state and the result of the last
// finished digest, and forwards every call to the state.
//
//   id  algorithm    bytes     id  algorithm    bytes
//    0  SHA-1         20        9  MD4           16
//    1  MD5           16       10  MD2           16
//    2  SHA-256       32       11  MD5SHA1       36
//    3  SHA-224       28       12  SHA3-224      28
//    4  SHA-512       64       13  SHA3-256      32
//    5  SHA-512/224   28       14  SHA3-384      48
//    6  SHA-512/256   32       15  SHA3-512      64
//    7  SHA-384       48       16  SHAKE128      32
//    8  RIPEMD-160    20       17  SHAKE256      64
//
// Calling order: SetAlgorithm (or keep SHA-1), optionally SetKeccakPadding,
// Update any number of times, Final, read the result. Final leaves the state
// finished: call Reset (or SetAlgorithm) before hashing the next message.
#pragma once

#include <cstdint>
#include <tuple>

#include "crypto/hash/keccak.h"
#include "crypto/hash/md/md2.h"
#include "crypto/hash/md/md4.h"
#include "crypto/hash/md/md5.h"
#include "crypto/hash/md/md5sha1.h"
#include "crypto/hash/md/ripemd160.h"
#include "crypto/hash/sha/sha1.h"
#include "crypto/hash/sha/sha256.h"
#include "crypto/hash/sha/sha512.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class HashAlgorithm {
 public:
  static constexpr int kAlgorithmCount = 18;

  // SHA-1 with a fresh state, empty result.
  HashAlgorithm();
  ~HashAlgorithm();
  HashAlgorithm(const HashAlgorithm&) = delete;
  HashAlgorithm& operator=(const HashAlgorithm&) = delete;

  // Frees every state and creates the state of `id`; returns 0, also for an id
  // outside 0-17 (then no state exists and Update and Final answer 2001).
  int SetAlgorithm(int id);
  // Selects by name (ASCII case ignored, otherwise exact); 2001 for a name
  // that is not in the table, and then nothing changes; 200 when the name
  // cannot be copied.
  int SetAlgorithm(const char* name);
  // Puts every existing state back to its initial value; the result stays.
  int Reset();
  // Adds bytes to the current state: 2001 for an unknown id, 200 when the
  // state is missing, else 0. Null data or a length below 1 adds nothing.
  int Update(const uint8_t* data, int length);
  // Finishes the current state and replaces the result with the digest:
  // 2001 for an unknown id, 200 when the state is missing or the result
  // cannot be stored, -1 when the SHA-1 bit count overflowed. On failure the
  // previous result stays.
  int Final();
  // Reset, one Update, Final, then `out` receives the digest.
  int Compute(const uint8_t* data, int length, ByteString& out);
  // For ids 12-15, nonzero selects Keccak padding (domain byte 0x01) instead
  // of SHA-3 padding; no effect for other ids. 200 when the state is missing.
  int SetKeccakPadding(int flag);
  // Makes this object continue exactly where `other` stands.
  int CopyFrom(const HashAlgorithm& other);
  // The same for the id and the running state only; the result stays.
  int CopyStateFrom(const HashAlgorithm& other);
  // Frees every existing state.
  void ReleaseStates();

  // Digest length in bytes of `id`; 0 outside 0-17.
  static int DigestLength(int id);

  int AlgorithmId() const { return id_; }
  const ByteString& Result() const { return result_; }
  const uint8_t* ResultData() const { return result_.Bytes(); }
  int ResultLength() const { return result_.Length(); }

  // The state slots in their field order; slot i of an id is SlotOfId(id).
  using States = std::tuple<Md5Digest*, Sha1ByteHash*, Sha256Digest*, Sha224Digest*, Sha512Digest*,
                            Sha512_224Digest*, Sha512_256Digest*, Sha384Digest*, Ripemd160Hash*, Md4Digest*,
                            Md2Digest*, Md5Sha1Hash*, Sha3_224Digest*, Sha3_256Digest*, Sha3_384Digest*,
                            KeccakHash*, Shake128Hash*, Shake256Hash*>;

 private:
  int id_ = 0;
  ByteString result_;
  States states_{};
};

}  // namespace velquor
