// The encodings that HTML form submissions share (the WebForm and WebUpload
// engines): the percent-encoding of names and values, the name=value pair
// list, the name of a part as it stands inside its Content-Disposition
// quotes, and the settings of the MIME engine that writes their bodies.
#pragma once

#include "codec/mime/mime_engine.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

// Appends the text up to its NUL percent-encoded: letters, digits and
// "*-._~" stay, every other byte (the space included) becomes "%" and two
// upper-case hexadecimal digits. 0 or 200.
int AppendFormUrlEncoded(ByteString& out, const char* text);

// Appends "name=value" for item i of names and values, encoded, with "&"
// between two pairs. 0 or 200.
int AppendFormPairs(ByteString& out, const PackedStringList& names, const PackedStringList& values);

// Appends a part's name for a quoted Content-Disposition parameter as
// browsers write it: its bytes as they are but '"', CR and LF as %22, %0D
// and %0A, so that no name ends the quotes or the header line. 0 or 200.
int AppendDispositionName(ByteString& out, const char* name, int length);

// The MIME engine of a form engine as its reset leaves it: no parts, the
// boundary prefix "--boundary", a multipart body whatever the part count,
// no message headers in the output, the boundary counter at 0.
void ResetFormMime(MimeEngine& mime);

}  // namespace velquor
