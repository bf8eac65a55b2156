// HostEventSink: the host's sink as a component object holds it, with the
// delivery of the usual packed event inline. Event::Fire hands an event of
// integers and texts straight to DeliverPackedEvent when the engine's
// hostEventSink is set (by the component object that holds a sink), so that
// document parsers, which raise an event per element and text, pay no
// virtual call and no argument checks for it.
#pragma once

#include "foundation/frame/component_base.h"
#include "foundation/frame/event_interface.h"
#include "velquor/common.h"

namespace velquor {

class HostEventSink : public ComponentEventInterface {
 public:
  // FirePackedEvent's delivery of an event of argc arguments, refs whether
  // some are by-reference strings; Event::Fire calls it through the engine's
  // hostEventSink, which is set only when there is a sink. The usual event
  // (no event error left by an earlier event and no failed handler earlier in
  // the call) needs nothing prepared before the sink and nothing done after a
  // handler that succeeds.
  template <int argc, bool refs>
  int DeliverPackedEvent(const EventInfo& info, int codePage, void** argv) {
    if (!UsualEvent()) return FirePackedEvent(info, codePage, argv, argc);
    // Integers and strings have no lengths; the host gets its own length
    // slots all the same, the arguments' and the empty one after them.
    int lens[argc + 1] = {};
    const int r = refs ? CallWithStringRefs(info, argv, argc, lens) : sink_(context_, info.id, argc, argv, lens);
    return r == 0 ? 0 : EndFailedEvent(info, r);
  }

 protected:
  HostEventSink(VelquorSink sink, void* context) : sink_(sink), context_(context) {}

  // After a handler returned nonzero or when an earlier one failed in the
  // current call: reports the failure and keeps the call's first one.
  // Returns result.
  virtual int EndFailedEvent(const EventInfo& info, int result) = 0;
  // The sink call of a packed event with by-reference strings: each goes to
  // the host through a slot and argv[i] holds the host's text afterwards.
  // Returns the handler's result.
  virtual int CallWithStringRefs(const EventInfo& info, void** argv, int argc, int* lens) = 0;

  // Tested before every event: the flags and the stored error together.
  bool UsualEvent() const {
    return !(keepEventErrorOnce_ | callFailed_) && (base_->eventErrorCode | base_->eventErrorText.Length()) == 0;
  }

  ComponentBase* base_ = nullptr;
  VelquorSink sink_;
  void* context_;
  bool keepEventErrorOnce_ = false;
  bool callFailed_ = false;  // a handler failed earlier in the current call
};

}  // namespace velquor
