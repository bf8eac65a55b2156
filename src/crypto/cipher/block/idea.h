// IDEA: 52 16-bit subkeys, eight rounds and the output transformation.
#pragma once

#include <cstdint>

namespace velquor {

struct IdeaKey {
  uint16_t subkeys[52];
};

void IdeaExpandKey(const uint8_t* key16, uint16_t subkeys[52]);
void IdeaInvertKey(const uint16_t forward[52], uint16_t inverse[52]);
// Forward subkeys when encrypting or in OFB, CFB and CTR, else the inverse ones; returns 0.
int IdeaSetKey(IdeaKey& schedule, const uint8_t* key, int keyBytes, int encrypting, int mode);
// One block; the direction lies in the subkeys.
void IdeaCrypt(const IdeaKey& schedule, const uint8_t* in, uint8_t* out);

}  // namespace velquor
