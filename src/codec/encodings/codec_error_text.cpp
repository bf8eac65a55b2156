// The texts of the codec result codes.
#include <iterator>

#include "codec/encodings/codec_functions.h"

namespace velquor {

namespace {

// A text's position is its code, so the order is fixed, and the empty entries at 0 and 20 hold the
// later ones in place: index 26 is the text for kCodecInvalidBase64. A new text goes at the end,
// where its index must equal its code.
constexpr const char* kTexts[] = {
    "",
    "Short uuencoded file",
    "The closing `end' was not found",
    "Can't create the file for write (illegal name ?)",
    "Can't open the file for read (doesn't exist?)",
    "Can't read from file",
    "Can't write to file",
    "Please supply a filename for uuencoded data",
    "File exists and Overwrite is set to FALSE.",
    "There's not enough space in output string",
    "The given filenames are insuficent to split all the encoded data",
    "Please supply a filename for the encoded data",
    "Encoded data is required to be written in more than 100 files.",
    "Couldn't write to file. Permission denied.",
    "Couldn't write to file. Media is full!",
    "Too many open files. No more file handles are available; so no more files can be opened.",
    "The given filename doesn't exist",
    "There are no more files where to read from or write to",
    "The starting `begin' was not found. Is this uuencoded data?",
    "The current format does not support decoding.",
    "",
    "Format error when YDecoding.",
    "No '=yend' found when YDecoding.",
    "Escape character found at end of line.",
    "CRC check failed when YDecoding (Corrupt data).",
    "Output buffer length was not calculated.",
    "Invalid character in base64 data.",
    "Invalid base32 data.",
    "Odd number of hexadecimal digits.",
    "No '=ybegin' found when YDecoding.",
    "The size in '=yend' does not match the data when YDecoding.",
};

}  // namespace

// The bound follows the table's size, so an added text needs no change here. Codes outside it,
// such as -1 or 434, give an empty string, so the result is never null; it points to static text
// that the caller must not free.
const char* CodecFunctions::ErrorText(int code) {
  return code >= 1 && code < static_cast<int>(std::size(kTexts)) ? kTexts[code] : "";
}

}  // namespace velquor
