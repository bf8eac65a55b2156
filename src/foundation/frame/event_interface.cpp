// Engine side of raising an event.
#include "foundation/frame/event_interface.h"

namespace velquor {

namespace {

bool MatchesSignature(const EventInfo& info, const EventArg* args, int argc) {
  const char* sig = info.signature != nullptr ? info.signature : "";
  if (argc < 0 || argc > kMaxEventArgs) return false;
  if (argc > 0 && args == nullptr) return false;
  // The signature is as long as argc when its first argc letters are the
  // arguments' kinds (none of which is 0) and a 0 follows: a shorter one
  // fails on its terminating 0 before anything past it is read.
  for (int i = 0; i < argc; ++i) {
    if (static_cast<char>(args[i].kind) != sig[i]) return false;
    switch (args[i].kind) {
      case EventArgKind::kIntRef:
        if (args[i].intRef == nullptr) return false;
        break;
      case EventArgKind::kInt64Ref:
        if (args[i].int64Ref == nullptr) return false;
        break;
      case EventArgKind::kStringRef:
        if (args[i].textRef == nullptr) return false;
        break;
      default:
        break;
    }
  }
  return sig[argc] == 0;
}

}  // namespace

char g_emptyEventText[1] = {0};

int ComponentEventInterface::FirePackedEvent(const EventInfo& info, int codePage, void** argv, int argc) {
  if (argc < 0 || argc > kMaxEventArgs || argv == nullptr) return 0;
  EventArg args[kMaxEventArgs];
  const char* texts[kMaxEventArgs];
  for (int i = 0; i < argc; ++i) {
    switch (info.signature[i]) {
      case static_cast<char>(EventArgKind::kInt):
        args[i] = EventArg::Int(static_cast<int32_t>(reinterpret_cast<intptr_t>(argv[i])));
        break;
      case static_cast<char>(EventArgKind::kStringRef):
        texts[i] = static_cast<const char*>(argv[i]);
        args[i] = EventArg::TextRef(&texts[i]);
        break;
      default:
        args[i] = EventArg::Text(static_cast<const char*>(argv[i]));
        break;
    }
  }
  SetEventCodePage(codePage);
  const int r = FireEvent(info, args, argc);
  for (int i = 0; i < argc; ++i) {
    if (args[i].kind == EventArgKind::kStringRef) argv[i] = const_cast<char*>(texts[i]);
  }
  return r;
}

int RaiseEvent(ComponentEventInterface* iface, int codePage, const EventInfo& info, EventArg* args, int argc) {
  if (iface == nullptr || !MatchesSignature(info, args, argc)) return 0;
  char saved[kMaxEventArgs] = {};
  for (int i = 0; i < argc; ++i) {
    EventArg& a = args[i];
    if (a.kind == EventArgKind::kString && a.data == nullptr) {
      a.data = g_emptyEventText;
    } else if (a.kind == EventArgKind::kBytes) {
      if (a.data == nullptr || a.length <= 0) {
        a.data = g_emptyEventText;
        a.length = 0;
      } else {
        saved[i] = a.data[a.length];
        a.data[a.length] = 0;
      }
    } else if (a.kind == EventArgKind::kStringRef && *a.textRef == nullptr) {
      *a.textRef = g_emptyEventText;
    }
  }
  iface->SetEventCodePage(codePage);
  iface->FireEvent(info, args, argc);
  for (int i = 0; i < argc; ++i) {
    EventArg& a = args[i];
    if (a.kind == EventArgKind::kBytes && a.data != g_emptyEventText) a.data[a.length] = saved[i];
    if (a.kind == EventArgKind::kStringRef && *a.textRef == nullptr) *a.textRef = g_emptyEventText;
  }
  return 0;
}

}  // namespace velquor
