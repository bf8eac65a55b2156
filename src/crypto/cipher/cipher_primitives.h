// The cipher primitives that SymmetricCipher holds side by side.
#pragma once

#include "crypto/cipher/block/blowfish.h"
#include "crypto/cipher/block/cast128.h"
#include "crypto/cipher/stream/chacha20.h"
#include "crypto/cipher/block/des.h"
#include "crypto/cipher/block/idea.h"
#include "crypto/cipher/aead/ocb.h"
#include "crypto/cipher/block/rc2.h"
#include "crypto/cipher/stream/rc4.h"
#include "crypto/cipher/stream/salsa20.h"
#include "crypto/cipher/block/tea.h"
#include "crypto/cipher/block/twofish.h"
#include "crypto/cipher/modes/xts.h"
