/*
 * Appends text with its special bytes replaced; the two public functions differ only in the
 * attribute flag that they pass to one shared loop.
 */
#include "xml/xml_text_escape.h"

namespace velquor {

namespace {

int AppendEscaped(ByteString& out, const char* text, bool inAttribute) {
  if (text == nullptr) return kOk;
  // Marks the first byte not yet written: "a<b" goes out as "a", the reference and "b".
  const char* run = text;
  const char* p = text;
  int rc = kOk;
  for (; rc == kOk && *p != 0; ++p) {
    const char* escape = XmlEscapeFor(static_cast<unsigned char>(*p), inAttribute);
    if (escape == nullptr) continue;
    rc = out.AppendBytes(run, static_cast<int>(p - run));
    if (rc == kOk) rc = out.AppendText(escape);
    run = p + 1;
  }
  if (rc == kOk) rc = out.AppendBytes(run, static_cast<int>(p - run));
  return rc;
}

}  // namespace

int AppendXmlMarkupEscaped(ByteString& out, const char* text) { return AppendEscaped(out, text, false); }

int AppendXmlAttributeEscaped(ByteString& out, const char* text) { return AppendEscaped(out, text, true); }

}  // namespace velquor
