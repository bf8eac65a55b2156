// HtmlMailerEngine's image and resource lists: Content-IDs, data: URLs,
// the files that references lead to, and the image list of the host.
#include <strings.h>

#include <cstring>

#include "codec/mime/mime_engine.h"
#include "crypto/hash/sha/sha1.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/file_paths.h"
#include "mail/html_mailer_engine.h"

namespace velquor {

namespace {

// Keeps the lists from which a message refers to its images and resources, and turns references
// into Content-IDs. AddReference serves files: it reuses the id stored under a lookup name or has
// one made that neither table uses yet. DataUrlToCid serves data: URLs and derives the id from the
// decoded bytes, so that equal content meets the same entry. ImageTable, ImageTypes and ImageData
// describe one image under one index, and the code here pads the shorter lists to keep that true.
// The host reaches the same three lists by index, through CheckImageIndex.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Letters and digits pass through and other bytes become their decimal number, so "a b" gives
// "a32b". The bytes are read as unsigned: 0xC3 gives "195", where a negative number would bring in
// the "-" that UniqueContentId keeps for its suffixes.
void HtmlMailerEngine::MakeContentId(const char* text, ByteString& out) {
  out.Clear();
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
    if (IsAsciiAlnum(*p)) {
      out.AppendChar(static_cast<char>(*p));
    } else {
      out.AppendFormat("%d", static_cast<int>(*p));
    }
  }
}

bool HtmlMailerEngine::IsImageFile(const char* name) {
  ByteString n;
  n.Assign(name != nullptr ? name : "");
  n.ToLowerAscii();
  n.TrimAny(" ");
  for (const char* ext : {".jpg", ".bmp", ".png", ".gif", ".jpeg"}) {
    if (n.EndsWith(ext)) return true;
  }
  return false;
}

// Both tables are searched, because images and linked resources share the Content-IDs of one
// message.
bool HtmlMailerEngine::ContentIdInUse(const char* cid) const {
  for (const NameValueTable* t : {&ImageTable, &LinkedResources}) {
    for (uint32_t i = 0; i < t->Count(); ++i) {
      if (std::strcmp(t->GetValue(i), cid) == 0) return true;
    }
  }
  return false;
}

int HtmlMailerEngine::UniqueContentId(const char* lookupName, ByteString& cid) {
  ByteString base;
  MakeContentId(lookupName, base);
  // Distinct names can map to one id ("img/a.png" and "img47a46png"): the
  // later one gets a suffix, which holds a "-" that no mapped id contains.
  if (int rc = cid.CopyFrom(base)) return rc;
  // The first repeat of "a46png" becomes "a46png-2", the next "a46png-3". The loop ends because
  // the tables hold a limited number of ids.
  for (int n = 2; ContentIdInUse(cid.CStr()); ++n) {
    if (int rc = cid.Format("%s-%d", base.CStr(), n)) return rc;
  }
  return 0;
}

int HtmlMailerEngine::AddReference(NameValueTable& table, const char* lookupName, bool image, ByteString& cid) {
  const char* found = table.Find(lookupName, 0, nullptr, nullptr);
  // A file referenced twice keeps its first id and gets no second entry.
  if (found != nullptr) return cid.Assign(found);
  if (int rc = UniqueContentId(lookupName, cid)) return rc;
  // A full table: the reference keeps its cid: text but gets no part.
  if (table.Count() >= NameValueTable::kSlots) return 0;
  if (int rc = table.Add(lookupName, cid.CStr())) return rc;
  if (!image) return 0;
  const char* dot = std::strrchr(lookupName, '.');
  const char* type = dot != nullptr ? MimeEngine::ContentTypeForExtension(dot) : nullptr;
  // An unknown extension still appends an empty type. Without it, the types of later images would
  // slip to a lower index than their table entries.
  return ImageTypes.AppendText(type != nullptr ? type : "");
}

// Returns 1 when cid can be used and 0 when the URL was not converted. "data:image/png;base64,..."
// gives "data-image47png-sha1-" followed by the digest as 40 upper-case hex digits.
int HtmlMailerEngine::DataUrlToCid(const char* url, ByteString& cid) {
  ByteString text;
  text.Assign(url != nullptr ? url : "");
  text.TrimAny(" ");
  if (std::strncmp(text.CStr(), "data:", 5) != 0 || text.Length() == 5) return 0;
  const char* rest = text.CStr() + 5;
  const char* semicolon = std::strchr(rest, ';');
  if (semicolon == nullptr) return 0;
  const char* comma = std::strchr(semicolon, ',');
  if (comma == nullptr) return 0;
  ByteString parameters;
  // Only the text between the first semicolon and the comma is searched, so "base64" inside the
  // data itself does not count.
  parameters.Assign(semicolon, static_cast<int>(comma - semicolon));
  if (std::strstr(parameters.CStr(), "base64") == nullptr) return 0;
  ByteString mediaType;
  mediaType.Assign(rest, static_cast<int>(semicolon - rest));
  mediaType.TrimAny(" ");
  ByteString bytes;
  if (bytes.Assign(comma + 1) != kOk || bytes.DecodeBase64(0, 0, 0) != kOk) return 0;
  Sha1ByteHash sha;
  sha.Update(reinterpret_cast<const uint8_t*>(bytes.Data()), static_cast<unsigned>(bytes.Length()));
  const uint8_t* digest = sha.Final();
  if (digest == nullptr) return 0;
  ByteString hex, typeId;
  hex.AppendHex(digest, 20);
  hex.ToUpperAscii();
  MakeContentId(mediaType.CStr(), typeId);
  if (cid.Format("data-%s-sha1-%s", typeId.CStr(), hex.CStr()) != kOk) return 0;
  // The id depends on type and content alone, so finding it means that the same image is already
  // listed.
  if (ImageTable.Find(cid.CStr(), 0, nullptr, nullptr) != nullptr) return 1;
  if (ImageTable.Count() >= NameValueTable::kSlots) return 1;
  if (ImageTable.Add(cid.CStr(), cid.CStr()) != kOk || ImageTypes.AppendText(mediaType.CStr()) != kOk) return 0;
  // Images added by AddReference have no entry in ImageData, so that list may lag behind. It is
  // brought to one item less than ImageTypes, so that the bytes land beside their type: with 3
  // types and no data, two empty items come first and the bytes get index 2.
  if (ImageData.Count() > ImageTypes.Count() - 1) ImageData.Resize(ImageTypes.Count() - 1);
  while (ImageData.Count() < ImageTypes.Count() - 1) {
    if (ImageData.AppendText("") != kOk) return 0;
  }
  return ImageData.AppendBytes(bytes.Data(), bytes.Length()) == kOk ? 1 : 0;
}

// RewriteReference leaves a reference as it stands when this returns kFailed, and passes other
// error codes on to end the walk.
int HtmlMailerEngine::ResolveImagePath(const char* name, ByteString& out) {
  ByteString trimmed;
  if (int rc = trimmed.Assign(name != nullptr ? name : "")) return rc;
  // Bytes 0x00 to 0x20 at both ends.
  int start = 0, end = trimmed.Length();
  while (start < end && static_cast<unsigned char>(trimmed[start]) <= 0x20) ++start;
  while (end > start && static_cast<unsigned char>(trimmed[end - 1]) <= 0x20) --end;
  ByteString piece;
  if (int rc = piece.Assign(trimmed.Data() + start, end - start)) return rc;
  const char* base = BaseDirectory.Length() > 0 ? BaseDirectory.CStr() : ".";
  ByteString joined;
  if (AllowAbsolutePaths) {
    // An absolute name stands as it is: the join would put it under a base
    // of "." (the HTML given as text, not read from a file).
    if (piece.Length() > 0 && piece[0] == '/') return CanonicalizePath(piece.CStr(), out);
    JoinPath(base, piece.CStr(), joined);
    return CanonicalizePath(joined.CStr(), out);
  }
  // The caller's buffer is emptied first, so that a refused join leaves no earlier path in it.
  out.Clear();
  if (int rc = JoinConfinedPath(base, piece.CStr(), joined)) return rc;
  return CanonicalizePath(joined.CStr(), out);
}

// ---- The host's image list ------------------------------------------------------

int HtmlMailerEngine::ImageIndexError(int i) {
  (void)i;
  return SetError(kBadImageIndex, ImageCount() == 0 ? kNoImagesText : kBadImageIndexText);
}

int HtmlMailerEngine::CheckImageIndex(int i) {
  // An earlier error is cleared even when the index is good, so after an accessor the last error
  // belongs to that call.
  ClearLastError();
  if (i < 0 || i >= ImageCount()) return ImageIndexError(i);
  return 0;
}

int HtmlMailerEngine::SetImageCount(int n) {
  if (n < 0) return kArrayIndexOutOfRange;
  if (int rc = ImageTable.SetCount(static_cast<uint32_t>(n))) return rc;
  if (int rc = ImageTypes.Resize(n)) return rc;
  return ImageData.Resize(n);
}

int HtmlMailerEngine::SetImageFile(int i, const char* text) {
  if (int rc = CheckImageIndex(i)) return rc;
  return ImageTable.SetName(static_cast<uint32_t>(i), text != nullptr ? text : "");
}

int HtmlMailerEngine::SetImageId(int i, const char* text) {
  if (int rc = CheckImageIndex(i)) return rc;
  return ImageTable.SetValue(static_cast<uint32_t>(i), text != nullptr ? text : "");
}

int HtmlMailerEngine::SetImageType(int i, const char* text) {
  if (int rc = CheckImageIndex(i)) return rc;
  // The type list can be shorter than the table, so it grows to full length before the item is
  // set.
  if (ImageTypes.Count() < ImageCount()) ImageTypes.Resize(ImageCount());
  return ImageTypes.SetItemText(i, text != nullptr ? text : "");
}

int HtmlMailerEngine::SetImageData(int i, const char* data, int length) {
  if (int rc = CheckImageIndex(i)) return rc;
  if (data == nullptr || length < 0) length = 0;
  // Data made up wholly of hex digits is taken as hex text: "FFD8" is stored as the two bytes 0xFF
  // 0xD8. One other character makes the whole input raw bytes, and empty input stores an empty
  // item.
  bool hex = length > 0;
  for (int k = 0; hex && k < length; ++k) hex = HexValue(data[k]) >= 0;
  ByteString bytes;
  if (hex) {
    for (int k = 0; k < length; k += 2) {
      // An odd last digit makes no valid pair.
      const int value = k + 1 < length ? HexValue(data[k]) * 16 + HexValue(data[k + 1]) : 0xFF;
      if (int rc = bytes.AppendChar(static_cast<char>(value))) return rc;
    }
  } else if (int rc = bytes.Assign(data != nullptr ? data : "", length)) {
    return rc;
  }
  if (ImageData.Count() < ImageCount()) ImageData.Resize(ImageCount());
  return ImageData.SetItemBytes(i, bytes.Data(), bytes.Length());
}

const char* HtmlMailerEngine::GetImageFile(int i) {
  return CheckImageIndex(i) == 0 ? ImageTable.GetName(static_cast<uint32_t>(i)) : "";
}

const char* HtmlMailerEngine::GetImageId(int i) {
  return CheckImageIndex(i) == 0 ? ImageTable.GetValue(static_cast<uint32_t>(i)) : "";
}

const char* HtmlMailerEngine::GetImageType(int i) { return CheckImageIndex(i) == 0 ? ImageTypes.GetItem(i) : ""; }

int HtmlMailerEngine::GetImageData(int i, const char*& data, int& length) {
  // The outputs get their empty values before the index check, so a caller that ignores the error
  // still reads an empty string.
  data = "";
  length = 0;
  if (int rc = CheckImageIndex(i)) return rc;
  data = ImageData.GetItem(i);
  length = ImageData.GetItemLength(i);
  return 0;
}

}  // namespace velquor
