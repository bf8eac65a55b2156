// An XML answer that nests deeper than the XML reader's element tables reach
// the REST component as the reader's own depth error, not as memory running
// out: answers of 256 and 257 nested elements from a scripted peer.
#include <gtest/gtest.h>

#include <string>

#include "velquor/data/xml.h"
#include "velquor/web/rest.h"
#include "web/component_host.h"
#include "web/dav/dav_scripted_answer.h"

namespace velquor {
namespace {

struct Host : peer_test::ComponentHost {
  static int Sink(void*, int, int, void**, int*) { return 0; }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(REST, VELQUOR_REST_METHOD_CONFIG), &Host::Sink, this) {}
};

std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<e>";
  for (int i = 0; i < depth; ++i) doc += "</e>";
  return doc;
}

TEST(RestXmlDepth, NestingPastTheLimitHasItsOwnCode) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    int depth;
    int code;
    const char* text;
  } kCases[] = {
      {VELQUOR_XML_MAX_DEPTH, 0, ""},
      {VELQUOR_XML_MAX_DEPTH + 1, VELQUOR_XML_ERR_TOO_DEEP, "The document nests deeper than 256 levels."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.depth);
    peer_test::ScriptedPeer peer(folder, OneAnswer("200 OK", Nested(c.depth)));
    REQUIRE_PEER(peer);
    Host h;
    ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_TIMEOUT, 10), 0);
    EXPECT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {"http://127.0.0.1:" + std::to_string(peer.port()) + "/deep"}), c.code);
    if (c.code != 0) {
      EXPECT_EQ(h.LastError(), c.text);
    }
  }
}

}  // namespace
}  // namespace velquor
