// The XML engine on arbitrary bytes: encoding detection through a stream, the
// parse to a document, Save back through the writer (kept input text, mixed
// content, prefixes), a second parse of what was written, and the path value
// rewriter on the root. Everything must stay in bounds for any input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/io/memory_stream.h"
#include "xml/xml_component_engine.h"
#include "xml/xml_path_value_rewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  velquor::MemoryStream stream;
  stream.Data().Assign(data, static_cast<int>(size));
  velquor::XmlComponentEngine engine;
  engine.reader.parser.buildDom = 1;
  engine.reader.parser.keepOriginalText = 1;
  engine.inputStream = &stream;
  engine.closeInputStream = 0;
  if (engine.Parse() != 0) return 0;
  engine.inputStream = nullptr;
  if (engine.SetXPath("/") != 0) return 0;

  velquor::XmlPathValueRewriter rewriter;
  rewriter.errorTarget = &engine;
  velquor::ByteString rewritten;
  char path[] = "item[2]/name@lang";
  rewriter.WriteWithValueAtPath(engine.reader, rewritten, path, "v&<\"");

  if (engine.Save() != 0) return 0;
  velquor::XmlComponentEngine again;
  again.reader.parser.buildDom = 1;
  again.inputData.Assign(engine.GetOutputData());
  again.Parse();
  return 0;
}
