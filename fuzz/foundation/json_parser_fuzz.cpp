// libFuzzer target of the JSON parser. The first byte chooses the options
// (tree or streaming, string processing, record format, value validation)
// and a split point; the rest is the document, fed in two chunks. A parsed
// tree is serialised, both ways, and the compact text must parse again to
// the same text; a tree read with validation must serialise to text that
// validation accepts; a path taken from the input is tried on the tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/json/json_parser.h"

using velquor::ByteString;
using velquor::JsonParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const uint8_t control = data[0];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  const int split = length > 0 ? (data[1] * 7 + control) % (length + 1) : 0;

  JsonParser p;
  p.BuildDOM = (control & 1) != 0;
  p.CacheContent = (control & 2) != 0;
  p.StringProcessingOptions = (control >> 2) & 3;
  p.FireEventsOnBrackets = (control & 0x10) != 0;
  p.ValidateValues = (control & 0x80) != 0;
  int format = (control >> 5) & 3;
  if (!p.BuildDOM) p.SetInputFormat(format);
  p.SetRecordStartDelimiter("<");
  p.SetRecordEndDelimiter(">");
  int rc = p.ParseChunk(text, split);
  if (rc == 0) rc = p.ParseChunk(text + split, length - split);
  if (rc == 0) rc = p.FinishParse();
  if (rc != 0 || !p.BuildDOM || p.Root() == nullptr) return 0;

  ByteString compact;
  ByteString indented;
  if (p.SerializeNode(p.Root(), nullptr, compact) != 0) return 0;
  if (indented.Length() == 0 && length < 4096) p.SerializeNode(p.Root(), "", indented);
  if (p.ValidateValues != 0) {
    JsonParser strict;
    strict.BuildDOM = 1;
    strict.ValidateValues = 1;
    if (strict.ParseChunk(compact.Data(), compact.Length()) != 0 || strict.FinishParse() != 0) std::abort();
  }
  if (p.StringProcessingOptions == 3) {
    JsonParser again;
    again.BuildDOM = 1;
    again.StringProcessingOptions = 3;
    if (again.ParseChunk(compact.Data(), compact.Length()) != 0 || again.FinishParse() != 0) std::abort();
    ByteString twice;
    if (again.SerializeNode(again.Root(), nullptr, twice) != 0 || twice.Length() != compact.Length() ||
        std::memcmp(twice.Data(), compact.Data(), static_cast<size_t>(compact.Length())) != 0) {
      std::abort();
    }
  }
  // The last line of the input, if short, as a path.
  const char* nl = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(length)));
  if (nl != nullptr && length - (nl - text) < 200) {
    ByteString path;
    path.Assign(nl + 1, static_cast<int>(length - (nl + 1 - text)));
    if (p.TrySetXPath(path.Data())) {
      // The text as read of an item or the root is its value: it reads
      // again to the tree the node serialises to.
      const velquor::JsonNode* parent = p.Current()->Parent();
      if (p.CacheContent && (parent == nullptr || parent->Type() != velquor::kJsonObject)) {
        ByteString asRead, written, again;
        p.AppendCurrentJson(asRead);  // NUL bytes of a text read without validation too
        p.SerializeNode(p.Current(), nullptr, written);
        JsonParser reread;
        reread.BuildDOM = 1;
        reread.StringProcessingOptions = p.StringProcessingOptions;
        if (reread.ParseChunk(asRead.Data(), asRead.Length()) != 0 || reread.FinishParse() != 0 ||
            reread.SerializeNode(reread.Root(), nullptr, again) != 0 || again.Length() != written.Length() ||
            std::memcmp(again.Data(), written.Data(), static_cast<size_t>(written.Length())) != 0) {
          std::abort();
        }
      }
      p.GetCurrentValueText();
      p.SetCurrentValue("[1,{\"a\":null}]", 6);
      p.InsertValue("2", 3, 3);
      p.XPathText();
      p.RemoveCurrent();
      p.XPathText();
    }
  }
  return 0;
}
