// Walks arbitrary bytes as the HTML of a mail (first byte: settings) into
// the plain text, the rewritten HTML and the image lists, then composes the
// message into memory as a queue answer; nothing may read outside the input
// or the lists, and no file outside the (empty) folder is looked at.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/frame/config_setting.h"
#include "mail/html_mailer_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  velquor::HtmlMailerEngine e;
  const uint8_t flags = data[0];
  e.RemoveStyleContent = flags & 1;
  e.ConvertImgData2CID = (flags >> 1) & 1;
  e.SkipEmptyPlaintextPart = (flags >> 2) & 1;
  e.CharsetMode = (flags >> 3) & 1;
  e.ParseHtml = ((flags >> 4) & 1) == 0;
  if ((flags >> 5) & 1) {
    const char* result = nullptr;
    e.Configure("ExcludeTags=script, style,b", result);
  }
  e.SetBaseDirectory("/nonexistent-velquor-fuzz-folder");
  const std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
  e.SetMessageHtml(html.c_str());
  for (int i = 0; i < e.ImageCount(); ++i) {
    (void)e.GetImageFile(i);
    (void)e.GetImageId(i);
    (void)e.GetImageType(i);
    const char* bytes = nullptr;
    int length = 0;
    e.GetImageData(i, bytes, length);
  }
  if ((flags >> 6) & 1) {
    e.From.Assign("a@x.example");
    e.Recipients.AddAddresses("b@y.example", 0);
    velquor::ByteString answer;
    e.QueueHtmlMessage("*", answer);
  }
  return 0;
}
