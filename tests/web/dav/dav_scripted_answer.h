// The scripted answers of the WebDAV-family tests: a python3 peer (Debian's,
// through ScriptedPeer) that reads one request, logs its request line and
// body, and sends one answer; and the fixture of such tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/client/scripted_peer.h"

namespace velquor {

// Reads one request (head and Content-Length body), logs its request line,
// its header lines (one "HEAD" line, joined by " | ") and body, then sends
// the answer given, with the extra header lines given (each ending in CR LF).
inline std::string OneAnswer(const std::string& status, const std::string& body,
                             const std::string& answerHeaders = "") {
  return "head = []\n"
         "while True:\n"
         "    l = line()\n"
         "    if not l: break\n"
         "    head.append(l)\n"
         "log(head[0])\n"
         "log(b'HEAD ' + b' | '.join(head[1:]))\n"
         "n = 0\n"
         "for h in head:\n"
         "    if h.lower().startswith(b'content-length:'): n = int(h.split(b':')[1])\n"
         "data = pending[0]\n"
         "while len(data) < n:\n"
         "    data += c.recv(4096)\n"
         "log(b'BODY ' + data)\n"
         "body = " + testing::PrintToString(body) + ".encode()\n"
         "extra = " + testing::PrintToString(answerHeaders) + ".encode()\n"
         "c.sendall(b'HTTP/1.1 " + status + "\\r\\n' + extra + b'Content-Type: text/xml\\r\\nContent-Length: ' + str(len(body)).encode() + "
         "b'\\r\\nConnection: close\\r\\n\\r\\n' + body)\n";
}

// A function of the scripts: read_request() reads one request of c, its
// head lines and its Content-Length body, and returns both (no lines when
// the client closed); the bytes after the body stay pending.
inline const std::string kReadRequestFunction =
    "def read_request():\n"
    "    head = []\n"
    "    while True:\n"
    "        l = line()\n"
    "        if not l: break\n"
    "        head.append(l)\n"
    "    n = 0\n"
    "    for h in head:\n"
    "        if h.lower().startswith(b'content-length:'): n = int(h.split(b':')[1])\n"
    "    data = pending[0]\n"
    "    while len(data) < n:\n"
    "        data += c.recv(65536)\n"
    "    pending[0] = data[n:]\n"
    "    return head, data[:n]\n";

// The lines of a script that read one request: its head lines into head,
// then its Content-Length body into data.
inline const std::string kReadRequest = kReadRequestFunction + "head, data = read_request()\n";

// Answers requests one after the other, each on a new connection, with the
// answers given (whole responses, each closing its connection); logs each
// request as OneAnswer does.
inline std::string Answers(const std::vector<std::string>& answers) {
  std::string script = kReadRequestFunction +
      "first = [True]\n"
      "def answer(reply):\n"
      "    global c\n"
      "    if not first[0]:\n"
      "        c, _ = s.accept()\n"
      "        c.settimeout(10)\n"
      "        pending[0] = b''\n"
      "    first[0] = False\n"
      "    head, data = read_request()\n"
      "    log(head[0])\n"
      "    log(b'HEAD ' + b' | '.join(head[1:]))\n"
      "    log(b'BODY ' + data)\n"
      "    c.sendall(reply.encode())\n"
      "    c.close()\n";
  for (const std::string& a : answers) script += "answer(" + testing::PrintToString(a) + ")\n";
  return script;
}

// Reads one request, then sends the bytes of the python expression given
// and closes the connection.
inline std::string RawAnswer(const std::string& bytes) { return kReadRequest + "c.sendall(" + bytes + ")\n"; }

// Reads one request, runs the python lines given, which leave the answer's
// body in body, and sends it as a 207 of text/xml.
inline std::string MultistatusAnswer(const std::string& lines) {
  return kReadRequest + lines +
         "c.sendall(b'HTTP/1.1 207 Multi-Status\\r\\nContent-Type: text/xml\\r\\nContent-Length: ' + "
         "str(len(body)).encode() + b'\\r\\n\\r\\n' + body)\n";
}

// The fixture of the scripted tests of one engine with its event recorder.
template <class Engine, class Recorder>
class DavScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEER_FOLDER(folder_);
    engine.SetEventInterface(&recorder);
    engine.SetTimeout(10, true);
  }
  std::string Url(const peer_test::ScriptedPeer& peer, const char* path) const {
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
  }
  peer_test::PeerFolder folder_;
  Engine engine;
  Recorder recorder;
};

}  // namespace velquor
