// libFuzzer target of the SOAP engine's response evaluation: the input is a
// response text (after a first control byte) evaluated as EvalPacket does,
// then read every way a host can: the parameters and their lookups, the
// fault fields, the XML views of the current element under each
// ValueFormat, the navigation members of each parameter element, and the
// settings that copy parts of the kept text. The control byte picks the
// parser's options: CacheContent, PreserveWhitespace and strict prefixes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/frame/config_setting.h"
#include "web/services/soap_client_engine.h"

using velquor::SoapClientEngine;

namespace {

void Configure(SoapClientEngine& e, const char* text) {
  const char* answer = nullptr;
  e.Configure(text, answer);
}

// Reads the current element every way; the texts must be C strings.
size_t ReadCurrent(SoapClientEngine& e) {
  size_t n = 0;
  for (int format : {0, 1, 2, 3}) {
    e.ValueFormat = static_cast<uint8_t>(format);
    n += std::string(e.GetXText()).size();
  }
  n += std::string(e.GetSubTree()).size() + std::string(e.GetContents()).size();
  n += std::string(e.NavElement()).size() + std::string(e.NavNamespace()).size() + std::string(e.NavParent()).size() +
       std::string(e.NavPrefix()).size();
  for (int i = -1; i <= e.NavAttributeCount(); ++i) {
    if (e.CheckAttrIndex(i) != 0) continue;
    n += std::string(e.NavAttributeName(i)).size() + std::string(e.NavAttributeValue(i)).size() +
         std::string(e.NavAttributePrefix(i)).size() + std::string(e.NavAttributeNamespace(i)).size();
  }
  for (int i = -1; i <= e.NavChildCount() && i < 64; ++i) {
    if (e.CheckChildIndex(i) != 0) continue;
    n += std::string(e.NavChildName(i)).size() + std::string(e.NavChildText(i)).size() +
         std::string(e.NavChildPrefix(i)).size() + std::string(e.NavChildNamespace(i)).size();
  }
  const char* value = nullptr;
  if (e.FindAttribute("type", value) == 0) n += std::string(value).size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  const uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  SoapClientEngine e;
  if ((control & 1) != 0) Configure(e, "CacheContent=False");
  if ((control & 2) != 0) Configure(e, "PreserveWhitespace=True");
  if ((control & 4) != 0) Configure(e, "IgnoreBadElementPrefixes=False");
  e.AddParam("request", "1");
  e.PostData.Assign(text.data(), static_cast<int>(text.size()));
  const int rc = e.EvalPacket();
  size_t n = std::string(e.GetFaultCode()).size() + std::string(e.GetFaultString()).size() +
             std::string(e.GetFaultActor()).size() + std::string(e.GetReturnValue()).size();
  // Every parameter, then its element in the document.
  for (int i = 0; i < e.ParamCount(); ++i) {
    const std::string name = e.GetParamName(i);
    n += name.size() + std::string(e.GetParamAttrs(i)).size() + std::string(e.GetParamValue(i)).size();
    const char* value = nullptr;
    if (e.FindParamValue(name.c_str(), value) == 0) n += std::string(value).size();
    if (rc == 0 && i < 32 && e.SetXPath(("/Envelope/Body/[1]/[" + std::to_string(i + 1) + "]").c_str()) == 0) {
      n += ReadCurrent(e);
    }
  }
  if (rc == 173) n += ReadCurrent(e);
  // Paths taken from the input itself.
  const size_t cut = text.find('\n');
  if (cut != std::string::npos && cut < 256) {
    const std::string path = text.substr(0, cut);
    if (e.NavHasPath(path.c_str()) && e.NavTryPath(path.c_str())) n += ReadCurrent(e);
  }
  // The envelope of the parameters the response left.
  velquor::ByteString out;
  e.SetMethod("M");
  e.SetMethodURI("urn:m");
  for (uint8_t format : {0, 1, 2}) {
    e.ValueFormat = format;
    if (e.BuildPacket(out) == 0) n += static_cast<size_t>(out.Length());
  }
  return n == SIZE_MAX ? 1 : 0;
}
