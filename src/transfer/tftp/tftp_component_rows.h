// What the TFTPClient and TFTPServer tables share: the accessors of the two
// retransmission settings (no range check; a setter row wraps its template in
// a lambda, which the frame can compare with null at compile time under the
// sanitizers) and the DoEvents method.
#pragma once

#include "foundation/frame/component_api.h"

namespace velquor::tftp_rows {

template <class E>
int GetMaxRetransmits(E& e, int, PropertyValue& o) {
  return property_helpers::Number(o, e.MaxRetransmits);
}
template <class E>
int SetMaxRetransmits(E& e, int, const PropertyValue& v) {
  e.MaxRetransmits = static_cast<int32_t>(v.number);
  return 0;
}
template <class E>
int GetRetransmitTimeout(E& e, int, PropertyValue& o) {
  return property_helpers::Number(o, e.RetransmitTimeout);
}
template <class E>
int SetRetransmitTimeout(E& e, int, const PropertyValue& v) {
  e.RetransmitTimeout = static_cast<int32_t>(v.number);
  return 0;
}
// One wait step of SelectWaitMillis (the engine's own, the server's with its timer).
template <class E>
int DoEvents(E& e, MethodCall&) {
  e.Wait(e.SelectWaitMillis, nullptr);
  return 0;
}

}  // namespace velquor::tftp_rows
