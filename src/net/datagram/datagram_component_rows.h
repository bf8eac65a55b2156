// What the UDP and MCast components share above their engines: the rows of
// their method tables (the same methods under each component's numbers) and
// the DataIn event's handling of an empty datagram.
#pragma once

#include <cstring>

#include "foundation/frame/component_api.h"

namespace velquor::datagram_rows {

template <class E>
int Send(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(0, &length);
  return e.Send(data, length);
}

// The text's bytes up to its NUL.
template <class E>
int SendText(E& e, MethodCall& c) {
  const char* text = c.Text(0);
  return e.Send(text, static_cast<int>(std::strlen(text)));
}

// Resolves the stored address again (the name itself is not kept).
template <class E>
int ResolveRemoteHost(E& e, MethodCall&) {
  ByteString current;
  current.Assign(e.GetRemoteHost());
  return e.SetRemoteHost(current.Data());
}

// Raises DataIn; no datagram bytes is an empty buffer.
template <class Ev, class E>
int FireDataIn(const Ev& event, E& e, char* data, int length, const char* address, int port) {
  // On the stack: objects on other threads raise their events at the same time.
  char empty[1] = {0};
  if (data == nullptr || length <= 0) {
    return event.Fire(e, {empty, 0}, address, port);
  }
  return event.Fire(e, {data, length}, address, port);
}

}  // namespace velquor::datagram_rows

// The method rows of a datagram component COMP over engine type E.
#define VELQUOR_DATAGRAM_METHOD_ROWS(COMP, E)                                                                 \
  {VELQUOR_METHOD(COMP, ACTIVATE, "Activate"), [](E& e, MethodCall&) { return e.SetActive(true); }},         \
      {VELQUOR_METHOD(COMP, DEACTIVATE, "Deactivate"), [](E& e, MethodCall&) { return e.SetActive(false); }}, \
      {VELQUOR_METHOD(COMP, DOEVENTS, "DoEvents"),                                                           \
       [](E& e, MethodCall&) {                                                                                \
         e.Wait(e.SelectWaitMillis, nullptr);                                                                 \
         return 0;                                                                                            \
       }},                                                                                                    \
      {VELQUOR_METHOD(COMP, PAUSEDATA, "PauseData"),                                                         \
       [](E& e, MethodCall&) {                                                                                \
         e.SetAcceptData(false);                                                                              \
         return 0;                                                                                            \
       }},                                                                                                    \
      {VELQUOR_METHOD(COMP, PROCESSDATA, "ProcessData"),                                                     \
       [](E& e, MethodCall&) {                                                                                \
         e.SetAcceptData(true);                                                                               \
         return 0;                                                                                            \
       }},                                                                                                    \
      {VELQUOR_METHOD(COMP, RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},      \
      {VELQUOR_METHOD(COMP, RESOLVEREMOTEHOST, "ResolveRemoteHost"), ::velquor::datagram_rows::ResolveRemoteHost<E>}, \
      {VELQUOR_METHOD(COMP, SEND, "Send"), ::velquor::datagram_rows::Send<E>},                               \
      {VELQUOR_METHOD(COMP, SENDBYTES, "SendBytes"), ::velquor::datagram_rows::Send<E>},                     \
      {VELQUOR_METHOD(COMP, SENDTEXT, "SendText"), ::velquor::datagram_rows::SendText<E>}
