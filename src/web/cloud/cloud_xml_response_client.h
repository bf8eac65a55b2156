// CloudXmlResponseClient: the level of the storage engines that parses the
// XML bodies of responses with one XML engine, gives the operations a few
// path helpers to read them, and answers the XML settings ("XPath",
// "XText", ...), which always speak about the last parsed response.
#pragma once

#include <cstdint>

#include "web/cloud/cloud_storage_client_base.h"
#include "xml/xml_component_engine.h"

namespace velquor {

class CloudXmlResponseClient : public CloudStorageClientBase {
 public:
  CloudXmlResponseClient() = default;

  // Prepares the response engine and parses body when it is not empty. 0
  // or the XML engine's code (its text in the last error).
  virtual int LoadXmlResponse(const ByteString& body);
  // A fresh response engine with the document model on, and the settings
  // every response is read with. 0 or the first failing setting's code.
  int PrepareResponseParser();

  // 1 and the position moved when prefix + suffix exists, else 0 with the
  // position kept.
  int MoveToXPath(const char* prefix, const char* suffix);
  int XPathExists(const char* prefix, const char* suffix);
  // Moves to base + "/[" + index + "]" + suffix (index from 1). 0 or the
  // XML engine's code.
  int SetIndexedXPath(const char* base, int32_t index, const char* suffix);
  // 1 and the text at path, the position restored; 0 when it is absent.
  int GetTextAt(const char* path, ByteString& out);
  const char* CurrentText();
  int CurrentTextIsTrue();
  int32_t CurrentTextAsInt();
  int64_t CurrentTextAsInt64();
  int ResponseIsXml() const;

  int Config(ConfigSetting* setting, const char*& result) override;
  int ResetComponent() override;
  // The XML engine and the HTTP level reset, the component reset (twice,
  // around OAuthResetData), XMLPreserveWhitespace off. 1 or 0.
  int Reset();

  ByteString scratch;
  XmlComponentEngine responseXml;
  int32_t XMLPreserveWhitespace = 0;
};

}  // namespace velquor
