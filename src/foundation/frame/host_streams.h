// HostStreams: the component side of the streams that a host passes to a
// component's methods and properties as a pointer-sized value: 0 for none,
// 1 for one of the component object's own callback streams, served by the
// host's sink (CallbackDataStream), anything else a DataStream object of the
// host's. Each callback stream is known by its stream number (the number its
// sink calls carry, so that the host can tell them apart) and made on first
// use. A component whose engine takes such streams uses WithHostStreams<E>
// as its engine type; the component frame hands the host's sink and context
// over when the object is created.
#pragma once

#include "foundation/containers/object_list.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/data_stream_callback.h"
#include "velquor/common.h"

namespace velquor {

class HostStreams {
 public:
  // The sink and context the callback streams call (the frame sets them).
  void AttachHost(VelquorSink sink, void* context);
  // The host is gone: no stream calls its sink any more.
  void DetachHost();
  // The stream for value into stream: null for 0, the callback stream with
  // that stream number for 1, else the host's DataStream. 0, or 200 (stream
  // unchanged) when value is 1 and memory runs out.
  int SelectHostStream(void* value, int streamNumber, DataStream*& stream);

 protected:
  ~HostStreams() = default;

 private:
  VelquorSink sink_ = nullptr;
  void* context_ = nullptr;
  ObjectList<CallbackDataStream> callbackStreams_;
};

// The engine of a component with host streams.
template <class Engine>
class WithHostStreams : public Engine, public HostStreams {
 public:
  // SelectHostStream, with "Out of memory." as the engine's error text when
  // it fails: 0 or 200.
  int TakeHostStream(void* value, int streamNumber, DataStream*& stream) {
    return this->SetOutOfMemoryText(SelectHostStream(value, streamNumber, stream));
  }
};

}  // namespace velquor
