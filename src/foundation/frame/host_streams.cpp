// The streams a host passes to a component: none, the component's own
// callback streams, or the host's stream objects.
#include "foundation/frame/host_streams.h"

#include <cstdint>

#include "foundation/core/result_codes.h"

namespace velquor {

void HostStreams::AttachHost(VelquorSink sink, void* context) {
  sink_ = sink;
  context_ = context;
}

void HostStreams::DetachHost() {
  AttachHost(nullptr, nullptr);
  for (int i = 0; i < callbackStreams_.Count(); ++i) {
    CallbackDataStream* own = callbackStreams_.At(i);
    own->Set(nullptr, nullptr, own->MethodId());
  }
}

int HostStreams::SelectHostStream(void* value, int streamNumber, DataStream*& stream) {
  if (static_cast<int32_t>(reinterpret_cast<intptr_t>(value)) != 1) {
    stream = static_cast<DataStream*>(value);  // null stays null
    return kOk;
  }
  CallbackDataStream* own = nullptr;
  for (int i = 0; i < callbackStreams_.Count() && own == nullptr; ++i) {
    if (callbackStreams_.At(i)->MethodId() == streamNumber) own = callbackStreams_.At(i);
  }
  if (own == nullptr && (own = callbackStreams_.AppendNew()) == nullptr) return kOutOfMemory;
  own->Set(sink_, context_, streamNumber);
  stream = own;
  return kOk;
}

}  // namespace velquor
