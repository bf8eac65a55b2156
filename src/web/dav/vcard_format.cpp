// The contact as vCard text: the writer (fixed property order, TEXT values
// escaped, lines folded) and the reader (the text turned into its XML form,
// then read by path into the fields and lists).
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/carddav_client_engine.h"

namespace velquor {

namespace {

// The lines of a multi-line text (CR LF or LF ends one), each trimmed of
// bytes up to 0x20; empty lines dropped.
int SplitVcardLines(PackedStringList& list, const char* text) {
  list.Clear();
  const char* p = text != nullptr ? text : "";
  int rc = kOk;
  while (rc == kOk && *p != '\0') {
    const char* end = std::strchr(p, '\n');
    if (end == nullptr) end = p + std::strlen(p);
    const char* a = p;
    const char* b = end;
    while (a < b && static_cast<unsigned char>(*a) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(b[-1]) <= 0x20) --b;
    if (b > a) rc = list.AppendBytes(a, static_cast<int>(b - a));
    p = *end != '\0' ? end + 1 : end;
  }
  return rc;
}

int AppendLines(ByteString& out, const char* name, const char* text) {
  PackedStringList lines;
  int rc = SplitVcardLines(lines, text);
  for (int i = 0; rc == kOk && i < lines.Count(); ++i) rc = AppendParameterCarryingLine(out, name, lines.GetItem(i));
  return rc;
}

int AppendList(ByteString& out, const char* name, const PackedStringList& values, const PackedStringList& attributes) {
  int rc = kOk;
  for (int i = 0; rc == kOk && i < values.Count(); ++i) {
    rc = AppendContentLine(out, name, attributes.GetItem(i), values.GetItem(i), ContentValue::kRaw);
  }
  return rc;
}

// out = the attributes of the current element as name=value pairs joined
// by ";".
int XmlAttrsToParamList(ByteString& out, XmlDomReader& reader) {
  out.Clear();
  return AppendParameterPairs(out, reader, false);
}

// out = the parameter-carrying text of the element at path (the current
// element for null): ";" params ":" value, or the bare value. Empty when the
// path does not resolve.
int XmlAttrsToVcardParams(ByteString& out, XmlDomReader& reader, const char* path) {
  out.Clear();
  if (path != nullptr && !DavXmlPath::Select(reader, path)) return kOk;
  XmlCompactDom& dom = reader.parser.Document();
  ByteString params;
  int rc = XmlAttrsToParamList(params, reader);
  // A value that begins with ";" gets the empty parameter list in front,
  // so that it is not taken for parameters, also after the blanks that a
  // line of the multi-line texts is trimmed of.
  const char* value = dom.GetText();
  while (*value != '\0' && static_cast<unsigned char>(*value) <= 0x20) ++value;
  if (rc == kOk && (!params.IsEmpty() || *value == ';')) {
    rc = out.AppendChar(';');
    if (rc == kOk) rc = out.AppendString(params);
    if (rc == kOk) rc = out.AppendChar(':');
  }
  return rc == kOk ? out.AppendText(dom.GetText()) : rc;
}

int AppendToLines(ByteString& field, const ByteString& line) {
  int rc = field.IsEmpty() ? kOk : field.AppendChar('\n');
  return rc == kOk ? field.AppendString(line) : rc;
}

}  // namespace

// ---- Writer ------------------------------------------------------------------------

int CardDavClientEngine::WriteVCardHeader(ByteString& out, bool) {
  int rc = SetContentType("text/vcard");
  if (rc == kOk) rc = out.AppendText("BEGIN:VCARD\r\n");
  if (rc == kOk) rc = AppendContentLine(out, "PRODID", nullptr, ProductId.CStr(), ContentValue::kText);
  // The VERSION read, whose syntax the contact keeps (a 3.0 PHOTO;ENCODING=b
  // read as 4.0 would be a URI), unless the host set one since.
  const ByteString& version = !VersionSet && !ReadVersion.IsEmpty() ? ReadVersion : VCardVersion;
  if (rc == kOk) rc = AppendContentLine(out, "VERSION", nullptr, version.CStr(), ContentValue::kRaw);
  return rc;
}

int CardDavClientEngine::WriteVCardProperties(ByteString& out) {
  constexpr ContentValue kText = ContentValue::kText;
  constexpr ContentValue kRaw = ContentValue::kRaw;
  struct Line {
    const char* name;
    const ByteString* value;
    const ByteString* params;
    ContentValue kind;
    bool carrying;  // a parameter-carrying text
  };
  const Line lines[] = {
      {"UID", &UID, nullptr, kRaw, false},
      {"ANNIVERSARY", &AnniversaryValue, &AnniversaryAttribute, kRaw, false},
      {"BDAY", &BirthDayValue, &BirthDayAttribute, kRaw, false},
      {"FN", &FormattedName, nullptr, kText, false},
      {"GENDER", &Gender, nullptr, kRaw, false},
      {"KIND", &Kind, nullptr, kText, false},
      {"N", &Names, nullptr, kRaw, false},
      {"NICKNAME", &NickName, nullptr, kRaw, false},
      {"NOTE", &Note, nullptr, kText, false},
      {"ORG", &Organization, nullptr, kRaw, false},
      {"ROLE", &Role, nullptr, kText, false},
      {"TITLE", &Title, nullptr, kText, false},
      {"PHOTO", &PhotoValue, &PhotoAttribute, kRaw, false},
      {"AGENT", &Agent, nullptr, kRaw, true},
      {"CATEGORIES", &Categories, nullptr, kRaw, false},
      {"CLASS", &Classification, nullptr, kText, false},
      {"GEO", &GeoLocation, nullptr, kRaw, false},
      {"LOGO", &Logo, nullptr, kRaw, true},
      {"MAILER", &Mailer, nullptr, kText, false},
      {"KEY", &PublicKey, nullptr, kRaw, true},
      {"REV", &RevisionTime, nullptr, kRaw, false},
      {"SORT-STRING", &SortString, nullptr, kText, false},
      {"SOUND", &Sound, nullptr, kRaw, true},
      {"TZ", &Timezone, nullptr, kRaw, true},
      {"URL", &ContactURL, nullptr, kRaw, false},
      {"XML", &XML, nullptr, kText, false},
  };
  int rc = kOk;
  for (const Line& line : lines) {
    if (rc != kOk) break;
    if (line.carrying) {
      rc = AppendParameterCarryingLine(out, line.name, line.value->CStr());
    } else {
      // A property without a parameter member of its own has the
      // parameters read with it.
      const char* params = line.params != nullptr ? line.params->CStr() : PropertyParams.GetValue(line.name);
      rc = AppendContentLine(out, line.name, params, line.value->CStr(), line.kind);
    }
  }
  if (rc == kOk) rc = AppendList(out, "ADR", AddressValue, AddressAttribute);
  if (rc == kOk) rc = AppendList(out, "EMAIL", EMailValue, EMailAttribute);
  if (rc == kOk) rc = AppendList(out, "LANG", LanguageValue, LanguageAttribute);
  if (rc == kOk) rc = AppendList(out, "TEL", PhoneNumberValue, PhoneNumberAttribute);
  if (rc == kOk) rc = AppendLines(out, "LABEL", AddressLabels.CStr());
  if (rc == kOk) rc = AppendLines(out, "IMPP", IMPPs.CStr());
  if (rc == kOk) rc = AppendLines(out, "MEMBER", Member.CStr());
  if (rc == kOk) rc = AppendLines(out, "RELATED", Related.CStr());
  for (int i = 0; rc == kOk && i < CustomPropertyCount(); ++i) {
    rc = AppendContentLine(out, CustomPropertyName.GetItem(i), CustomPropertyAttribute.GetItem(i),
                           CustomPropertyValue.GetItem(i), kRaw);
  }
  return rc == kOk ? out.AppendString(ValuelessLines) : rc;
}

int CardDavClientEngine::WriteVCardEnd(ByteString& out) { return out.AppendText("END:VCARD\r\n"); }

int CardDavClientEngine::WriteVCard(ByteString& out, bool flag) {
  int rc = WriteVCardHeader(out, flag);
  if (rc == kOk) rc = WriteVCardProperties(out);
  if (rc == kOk) rc = WriteVCardEnd(out);
  return rc;
}

int CardDavClientEngine::ExportVCF(const char*& text) {
  text = "";
  if (RawVCard.IsEmpty()) {
    VCardData.Clear();
    const int rc = WriteVCard(VCardData, false);
    if (rc != kOk) return SetOutOfMemoryText(rc);
    text = VCardData.CStr();
    return kOk;
  }
  if (std::strstr(RawVCard.CStr(), "BEGIN:VCARD") == nullptr) {
    return SetError(kDavExportNoBegin, "Unable to export this contact. Missing BEGIN:VCARD.");
  }
  text = RawVCard.CStr();
  return kOk;
}

// ---- Reader ------------------------------------------------------------------------

int CardDavClientEngine::ParseVCard(const char* text, int length, const char* url) {
  ByteString xml;
  int rc = ContentTextToXml(text, length, xml, ContentXmlOptions{});
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if (DebugTrace != 0) FireTransfer(2, 0, 0, xml.CStr(), xml.Length());
  XmlDomReader reader;
  rc = DavXmlPath::Load(reader, xml.CStr(), xml.Length());
  if (rc != kOk) return SetError(rc, reader.lastErrorText.CStr());
  rc = ServerProductId.Assign(DavXmlPath::GetText(reader, "/VCARD/PRODID"));
  if (rc == kOk) rc = ServerVersion.Assign(DavXmlPath::GetText(reader, "/VCARD/VERSION"));
  if (rc == kOk) rc = ReadVersion.CopyFrom(ServerVersion);
  VersionSet = false;
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ReadContactXml(reader, "/VCARD");
  if (rc != kOk) return rc;
  FireContactDetails(url != nullptr ? url : URL.CStr(), ResponseStatus.CStr(), ETag.CStr(), VCardData.CStr());
  return kOk;
}

int CardDavClientEngine::ReadContactXml(XmlDomReader& reader, const char* root) {
  if (!DavXmlPath::Select(reader, root)) {
    return SetError(XmlParser::kNoSuchChild, "No VCARD element in the vCard text.");
  }
  // The properties held once: a TEXT value's escapes are resolved, other
  // values stay in their escaped form, as the writer takes them.
  enum Kind { kPlain, kTextValue, kCarrying, kDated };
  struct Single {
    const char* name;
    ByteString CardDavClientEngine::*field;
    Kind kind;
    ByteString CardDavClientEngine::*params;  // kDated: its parameter text
  };
  static const Single kSingles[] = {
      {"UID", &CardDavClientEngine::UID, kPlain, nullptr},
      {"FN", &CardDavClientEngine::FormattedName, kTextValue, nullptr},
      {"GENDER", &CardDavClientEngine::Gender, kPlain, nullptr},
      {"KIND", &CardDavClientEngine::Kind, kTextValue, nullptr},
      {"N", &CardDavClientEngine::Names, kPlain, nullptr},
      {"NICKNAME", &CardDavClientEngine::NickName, kPlain, nullptr},
      {"NOTE", &CardDavClientEngine::Note, kTextValue, nullptr},
      {"ORG", &CardDavClientEngine::Organization, kPlain, nullptr},
      {"ROLE", &CardDavClientEngine::Role, kTextValue, nullptr},
      {"TITLE", &CardDavClientEngine::Title, kTextValue, nullptr},
      {"CATEGORIES", &CardDavClientEngine::Categories, kPlain, nullptr},
      {"CLASS", &CardDavClientEngine::Classification, kTextValue, nullptr},
      {"GEO", &CardDavClientEngine::GeoLocation, kPlain, nullptr},
      {"MAILER", &CardDavClientEngine::Mailer, kTextValue, nullptr},
      {"PRODID", &CardDavClientEngine::ProductId, kTextValue, nullptr},
      {"REV", &CardDavClientEngine::RevisionTime, kPlain, nullptr},
      {"SORT-STRING", &CardDavClientEngine::SortString, kTextValue, nullptr},
      {"URL", &CardDavClientEngine::ContactURL, kPlain, nullptr},
      {"XML", &CardDavClientEngine::XML, kTextValue, nullptr},
      // Parameter-carrying texts: ";" parameters ":" value.
      {"AGENT", &CardDavClientEngine::Agent, kCarrying, nullptr},
      {"LOGO", &CardDavClientEngine::Logo, kCarrying, nullptr},
      {"KEY", &CardDavClientEngine::PublicKey, kCarrying, nullptr},
      {"SOUND", &CardDavClientEngine::Sound, kCarrying, nullptr},
      {"TZ", &CardDavClientEngine::Timezone, kCarrying, nullptr},
      // Value and parameters; a vCard without them leaves them as they are.
      {"ANNIVERSARY", &CardDavClientEngine::AnniversaryValue, kDated, &CardDavClientEngine::AnniversaryAttribute},
      {"BDAY", &CardDavClientEngine::BirthDayValue, kDated, &CardDavClientEngine::BirthDayAttribute},
      {"PHOTO", &CardDavClientEngine::PhotoValue, kDated, &CardDavClientEngine::PhotoAttribute},
      // Read into ServerVersion above.
      {"VERSION", nullptr, kPlain, nullptr},
  };
  constexpr int kSingleCount = static_cast<int>(sizeof kSingles / sizeof kSingles[0]);
  bool seen[kSingleCount] = {};
  for (const Single& single : kSingles) {
    if (single.field != nullptr && single.kind != kDated) (this->*single.field).Clear();
  }
  PropertyParams.Clear();
  ValuelessLines.Clear();
  // One pass over the lines in document order. A property the record holds
  // once fills its field the first time it comes with a value (a line with
  // nothing to write is no line); what the record holds no field for (a
  // grouped property such as item1.EMAIL, a property of another name, a
  // single property given again) is kept as a custom property, its group
  // and parameters with it, and written back.
  if (reader.SetXPath(root) != kOk) return SetError(reader.lastErrorCode, reader.lastErrorText.CStr());
  XmlCompactDom& dom = reader.parser.Document();
  ByteString params;
  int rc = kOk;
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  for (; rc == kOk && more; more = dom.MoveToNextSibling(true) == kOk) {
    const uint32_t at = dom.Current();
    const char* name = dom.GetQualifiedName();
    struct Group {
      const char* name;
      PackedStringList* values;
      PackedStringList* attributes;
    };
    const Group groups[] = {{"ADR", &AddressValue, &AddressAttribute},
                            {"EMAIL", &EMailValue, &EMailAttribute},
                            {"LANG", &LanguageValue, &LanguageAttribute},
                            {"TEL", &PhoneNumberValue, &PhoneNumberAttribute}};
    bool done = false;
    for (const Group& g : groups) {
      if (std::strcmp(name, g.name) != 0) continue;
      rc = g.values->AppendText(dom.GetText());
      if (rc == kOk) rc = XmlAttrsToParamList(params, reader);
      if (rc == kOk) rc = g.attributes->AppendText(params.CStr());
      done = true;
    }
    struct Lines {
      const char* name;
      ByteString* field;
    };
    const Lines multi[] = {{"LABEL", &AddressLabels}, {"IMPP", &IMPPs}, {"MEMBER", &Member}, {"RELATED", &Related}};
    for (const Lines& m : multi) {
      if (done || std::strcmp(name, m.name) != 0) continue;
      rc = XmlAttrsToVcardParams(params, reader, nullptr);
      if (rc == kOk) rc = AppendToLines(*m.field, params);
      done = true;
    }
    int s = 0;
    while (!done && s < kSingleCount && std::strcmp(name, kSingles[s].name) != 0) ++s;
    const Kind kind = s < kSingleCount ? kSingles[s].kind : kPlain;
    // A nested component (an AGENT's vCard) is no line of this one.
    const bool empty = *dom.GetText() == '\0' && (kind != kCarrying || dom.GetAttributeCount() == 0);
    if (done || dom.GetChildCount() > 0 || IsStructureName(name) || (empty && s < kSingleCount)) {
      // read, or nothing to keep (a BEGIN or END with parameters written
      // back would open or close a component; a property of the record
      // without a value leaves its field empty)
    } else if (empty) {
      // A line without a value (X-EMPTY:), which a custom property would
      // leave out, is kept as read.
      const ByteString property(name);
      rc = XmlAttrsToParamList(params, reader);
      if (rc == kOk) rc = AppendValuelessLine(ValuelessLines, property.CStr(), params.CStr());
    } else if (s < kSingleCount && !seen[s]) {
      seen[s] = true;
      const Single& single = kSingles[s];
      if (single.field != nullptr) {
        ByteString& field = this->*single.field;
        switch (kind) {
          case kPlain:
          case kTextValue:
            field.Clear();
            rc = kind == kPlain ? field.Assign(dom.GetText()) : AppendUnescapedText(field, dom.GetText());
            if (rc == kOk && dom.GetAttributeCount() > 0) rc = XmlAttrsToParamList(params, reader);
            if (rc == kOk && dom.GetAttributeCount() > 0) rc = PropertyParams.SetValue(single.name, params.CStr());
            break;
          case kCarrying: rc = XmlAttrsToVcardParams(field, reader, nullptr); break;
          case kDated:
            rc = field.Assign(dom.GetText());
            if (rc == kOk) rc = XmlAttrsToParamList(this->*single.params, reader);
            break;
        }
      }
    } else {
      const ByteString property(name);
      rc = CustomPropertyName.AppendText(property.CStr());
      if (rc == kOk) rc = CustomPropertyValue.AppendText(dom.GetText());
      if (rc == kOk) rc = XmlAttrsToParamList(params, reader);
      if (rc == kOk) rc = CustomPropertyAttribute.AppendText(params.CStr());
    }
    dom.SetCurrent(at);
  }
  RawVCard.Clear();
  return SetOutOfMemoryText(rc);
}

}  // namespace velquor
