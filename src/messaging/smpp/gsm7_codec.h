// GSM 03.38 7-bit text: the default alphabet and its extension table, the
// encoding of character codes into 7-bit codes (one a byte, or packed into
// octets least significant bit first), the splitting of a text into the
// parts of a concatenated message, the decoding of 7-bit codes back into
// 8-bit text, and the CIMD2 user-text form. Character codes are 16-bit; the
// engine hands a text in with each byte widened to one code, and a code 0
// ends a text. Free functions without state; results are 0, 200 (out of
// memory) or the codes named at each.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

// A character that neither table holds.
constexpr int kGsm7NoCode = -1;
// The parts of one message reached 256.
constexpr int kGsm7TooManyParts = 667;
constexpr int kGsm7MaxParts = 256;
constexpr uint8_t kGsm7Escape = 27;
// The concatenation header: 05 00 03 reference count number; with the fill
// bit before the text it takes 7 septets.
constexpr int kGsm7HeaderLength = 6;
constexpr int kGsm7HeaderSeptets = 7;

// The code points of the 128 default-alphabet codes and of the 128 codes
// that follow an escape (0 where the extension table holds nothing).
extern const uint32_t kGsm7DefaultAlphabet[128];
extern const uint32_t kGsm7ExtensionTable[128];

// out[0] the default code, or out[0] 27 and out[1] the extension code;
// out is zeroed first. 0, or -1 when the character has no code.
int Gsm7EncodeChar(uint32_t code, uint8_t out[3]);

// Encodes at most count codes from start (a code 0 ends the text) into
// bytes (replaced): one 7-bit code a byte, or packed octets with fillBits
// leading bits of padding. limit is the room in bytes (octets when packed),
// 0 for none; consumed receives the characters that fit. 0, -1 for a
// character without code (bytes untouched), 200.
int Gsm7EncodeText(const uint16_t* codes, int start, int count, int fillBits, int limit, int& consumed,
                   bool packed, ByteString& bytes);

// Packs 7-bit codes into octets (replaced) after fillBits bits of padding,
// at most octetLimit octets (below 1: no limit). An escape is packed only
// with room for the code after it. consumed: the characters packed (an
// escape does not count). 0 or 200.
int Gsm7PackSeptets(const uint8_t* septets, int count, int fillBits, int octetLimit, int& consumed,
                    ByteString& bytes);

// The reverse of the packing: septetCount codes from octets after fillBits
// bits of padding, one a byte, into septets (replaced). Codes whose bits lie
// past the octets are not produced. 0 or 200.
int Gsm7UnpackSeptets(const uint8_t* octets, int length, int fillBits, int septetCount, ByteString& septets);

// Splits count codes into the parts of a concatenated message whose whole
// user data holds septetLimit septets (160 in 140 octets), appended to
// parts: with headerFlag each part is the header 05 00 03 reference N k and
// then the codes of septetLimit - 7 septets (the header takes 7 with its
// fill bit), packed after that fill bit or one a byte; without it the codes
// of septetLimit septets. An extension character counts two and is never
// cut. 0; -1 for a character without code; 667 when 256 parts are reached
// (or no part can take the next character); 200.
int SmsSplitGsm7Parts(const uint16_t* codes, int count, int septetLimit, int reference, bool headerFlag, bool packed,
                      PackedStringList& parts);

// Decodes count 7-bit codes (one a byte) from start into text (appended):
// an escape takes the next byte as an extension code. Characters below 256
// become one byte of that value, every other character '?'. A byte above
// 127 is '?'; an escape that ends the input is a blank; an escape before a
// code the extension table leaves empty gives that code's default
// character. 0 or 200.
int Gsm7DecodeText(const uint8_t* bytes, int start, int count, ByteString& text);

// The text of CIMD2 user data (appended): each special combination ('_'
// and two characters, such as "_Oa" for '@' and "_XX" for the escape) and
// each character of the default alphabet stand for their 7-bit code, and
// the codes decode as Gsm7DecodeText does ("_XX(" is '{'); other bytes stay
// as they are. 0 or 200.
int Cimd2DecodeUserText(const char* text, int length, ByteString& out);

// The CIMD2 user-data form of the codes from up to to (appended): '@', '"',
// '_', the escape and the extension characters as their CIMD2 combinations,
// every other code as one byte. 0 or 200.
int Cimd2EncodeUserText(const uint16_t* codes, int from, int to, ByteString& bytes);

}  // namespace velquor
