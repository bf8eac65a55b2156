// A scripted HTTP endpoint that answers one request with the bytes of a
// file of its folder ("answer": a whole response, head and body), sent in
// pieces of 1 MiB until the client goes: the answers of hostile size of the
// memory tests.
#pragma once

#include "net/client/scripted_peer.h"

namespace velquor::peer_test {

inline constexpr char kAnswerFileScript[] = R"(
while line() != b"":
    pass
with open(folder + "/answer", "rb") as f:
    while True:
        block = f.read(1 << 20)
        if not block:
            break
        try:
            c.sendall(block)
        except OSError:
            break
)";

// The endpoint for one request; ok() false when python3 cannot start it.
class AnswerFilePeer : public ScriptedPeer {
 public:
  explicit AnswerFilePeer(const PeerFolder& folder) : ScriptedPeer(folder, kAnswerFileScript) {}
};

}  // namespace velquor::peer_test
