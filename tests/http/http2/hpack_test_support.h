// Helpers of the HPACK tests: the hpack-test-case stories (gzip-compressed
// JSON), header lists, and libnghttp2's inflater as a second decoder.
#pragma once

#include <nghttp2/nghttp2.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "crypto/cipher_test_util.h"
#include "foundation/strings/packed_string_list.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"

namespace hpack_test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request's worth of headers from a story: the encoded block beside the list it must decode
// to. The cases of a story belong together in file order, because a later block may refer to table
// entries that an earlier one added.
struct StoryCase {
  int tableSize = -1;  // header_table_size, -1 when the case has none
  std::string wire;    // the block's bytes
  Headers headers;
};

// A file that can't be opened gives an empty string. The loop also ends on a read error, where
// gzread returns -1, so the result then holds just the bytes inflated before it.
inline std::string ReadGzip(const std::string& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buffer[65536];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  gzclose(f);
  return out;
}

inline std::vector<StoryCase> LoadStory(const std::string& path) {
  const std::string text = ReadGzip(path);
  cipher_test::Json root;
  cipher_test::JsonReader reader(text);
  std::vector<StoryCase> cases;
  // Bad JSON gives an empty list and no error of its own; EncoderStories asserts that the list is
  // not empty.
  if (!reader.Parse(root)) return cases;
  for (const auto& c : root["cases"].items) {
    StoryCase sc;
    if (c.Has("header_table_size")) sc.tableSize = c["header_table_size"].Int();
    const auto bytes = cipher_test::Hex(c["wire"].str);
    sc.wire.assign(bytes.begin(), bytes.end());
    // A header is a JSON object with one member, so its first key is the name and that key's value
    // is the value. An array of such objects keeps the order and repeated names.
    for (const auto& h : c["headers"].items) sc.headers.emplace_back(h.keys[0], h.values[0].str);
    cases.push_back(std::move(sc));
  }
  return cases;
}

// Probes the numbers 00 to 99 and keeps the files that open, so gaps in the numbering are skipped.
// A missing folder gives an empty list, which callers catch by asserting a minimum count.
inline std::vector<std::string> StoryPaths(const std::string& folder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/story_%02d.json.gz", i);
    const std::string path = cipher_test::DataPath("hpack/" + folder + name);
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      paths.push_back(path);
    }
  }
  return paths;
}

// Lower-case hex without spaces, as python3-hpack prints blocks.
inline std::string PlainHex(const std::string& s) {
  return cipher_test::ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Flattens the pairs: names at even indexes, values at odd ones, so three headers become six
// items. Lengths are passed explicitly, so a zero byte does not end an item here.
inline velquor::PackedStringList ToList(const Headers& headers) {
  velquor::PackedStringList list;
  for (const auto& [n, v] : headers) {
    list.AppendBytes(n.data(), static_cast<int>(n.size()));
    list.AppendBytes(v.data(), static_cast<int>(v.size()));
  }
  return list;
}

inline Headers FromList(const velquor::PackedStringList& list) {
  Headers out;
  // The bound i + 1 < Count() leaves out a last name that has no value: five items give two pairs.
  for (int i = 0; i + 1 < list.Count(); i += 2)
    out.emplace_back(std::string(list.GetItem(i), static_cast<size_t>(list.GetItemLength(i))),
                     std::string(list.GetItem(i + 1), static_cast<size_t>(list.GetItemLength(i + 1))));
  return out;
}

// Decodes one block with our decoder; the result code in *rc.
inline Headers Decode(velquor::Http2Connection& c, const std::string& block, int* rc = nullptr,
                      std::string* error = nullptr) {
  velquor::PackedStringList out;
  velquor::ByteString text;
  const int r = velquor::Http2HeadersFrame::DecodeHeaderBlock(block.data(), 0, static_cast<int>(block.size()), c,
                                                               out, text);
  if (rc != nullptr) *rc = r;
  if (error != nullptr) *error = text.CStr();
  return FromList(out);
}

// Encoding changes the dynamic table in c, so the blocks must reach a decoder in the order they
// were made.
inline std::string Encode(velquor::Http2Connection& c, const Headers& headers, bool huffman = true) {
  velquor::ByteString out;
  velquor::Http2HeadersFrame::EncodeHeaderBlock(huffman, ToList(headers), c, out);
  return std::string(out.Data(), static_cast<size_t>(out.Length()));
}

// libnghttp2's inflater: one decoding context.
class NghttpInflater {
 public:
  NghttpInflater() { nghttp2_hd_inflate_new(&inflater_); }
  ~NghttpInflater() { nghttp2_hd_inflate_del(inflater_); }
  NghttpInflater(const NghttpInflater&) = delete;
  NghttpInflater& operator=(const NghttpInflater&) = delete;

  // False when the inflater refuses the block.
  bool Decode(const std::string& block, Headers* out) {
    out->clear();
    const auto* in = reinterpret_cast<const uint8_t*>(block.data());
    size_t left = block.size();
    // A call consumes rv bytes and emits at most one field, so the loop runs until the inflater
    // reports the end of the block. The last argument, 1, says that the input is the whole block.
    for (;;) {
      nghttp2_nv nv;
      int flags = 0;
      const ssize_t rv = nghttp2_hd_inflate_hd2(inflater_, &nv, &flags, in, left, 1);
      if (rv < 0) return false;
      in += rv;
      left -= static_cast<size_t>(rv);
      // The name and value belong to the inflater and may change with its next call, so they are
      // copied out now.
      if (flags & NGHTTP2_HD_INFLATE_EMIT)
        out->emplace_back(std::string(reinterpret_cast<char*>(nv.name), nv.namelen),
                          std::string(reinterpret_cast<char*>(nv.value), nv.valuelen));
      if (flags & NGHTTP2_HD_INFLATE_FINAL) {
        // Needed before the next block can be inflated in this context; the dynamic table lives
        // on.
        nghttp2_hd_inflate_end_headers(inflater_);
        return true;
      }
      if (left == 0 && (flags & NGHTTP2_HD_INFLATE_EMIT) == 0) return true;
    }
  }

 private:
  // Owned by this object, which is why copying is deleted: two copies would free it twice.
  nghttp2_hd_inflater* inflater_ = nullptr;
};

}  // namespace hpack_test
