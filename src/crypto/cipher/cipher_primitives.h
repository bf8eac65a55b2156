// The cipher primitives that SymmetricCipher holds side by side.
#pragma once

#include "crypto/cipher/blowfish.h"
#include "crypto/cipher/cast128.h"
#include "crypto/cipher/chacha20.h"
#include "crypto/cipher/des.h"
#include "crypto/cipher/idea.h"
#include "crypto/cipher/ocb.h"
#include "crypto/cipher/rc2.h"
#include "crypto/cipher/rc4.h"
#include "crypto/cipher/salsa20.h"
#include "crypto/cipher/tea.h"
#include "crypto/cipher/twofish.h"
#include "crypto/cipher/xts.h"
