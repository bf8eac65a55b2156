// A fixture that starts smtp_sink.py (aiosmtpd on 127.0.0.1, every message
// stored in the folder) and points an SMTP engine at it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mail/smtp_client_engine.h"
#include "net/client/scripted_peer.h"

namespace velquor {

class SmtpSinkTest : public ::testing::Test {
 protected:
  // Starts the sink in a mode; false (the test skips) when it cannot start.
  bool StartSink(const char* mode) {
    if (!folder_.ok()) return false;
    std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py";
    if (!sink_.Start({"/usr/bin/python3", script, folder_.Path(), mode}, folder_.File("sink.out"))) return false;
    port_ = sink_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  void Prepare(SmtpClientEngine& e) {
    ASSERT_EQ(e.Reset(), 1);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port_), 0);
    e.startMode = kSslStartNone;
    e.AuthMechanism = 3;
    e.SetHello("client.example");
    e.SetTimeout(10, false);
    e.From.Assign("\"Ann\" <ann@x.example>");
    e.MessageId.Assign("<fixed@x.example>");
    e.MessageDate.Assign("Tue, 14 Nov 2023 22:13:20 GMT");
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess sink_;
  int port_ = 0;
};

#define START_SINK(mode) \
  if (!StartSink(mode)) GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) did not start: " << sink_.Why()

// A sink of its own for one case of a table, in folder and sink, on port_.
#define START_SINK_IN(folder, sink, mode)                                                                      \
  do {                                                                                                         \
    ASSERT_TRUE((folder).ok());                                                                                \
    if (!(sink).Start({"/usr/bin/python3", std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py",          \
                       (folder).Path(), (mode)},                                                               \
                      (folder).File("sink.out"))) {                                                            \
      GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) did not start: " << (sink).Why();                          \
    }                                                                                                          \
    port_ = (sink).WaitForNumberAfter("PORT ");                                                                \
    ASSERT_GT(port_, 0);                                                                                       \
  } while (0)

}  // namespace velquor
